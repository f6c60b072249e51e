/*
 * Runs the SQLite engine against real files in the fixture's directory and checks what each call
 * returns, throws or leaves on disk. The tests share one pattern: execSql prepares a file through
 * its own connection, then an engine is connected to that file, read-only for a source or writable
 * for a target. Later checks build on earlier calls in the same test, since inserts change the
 * counts and ids expected afterwards. Failures are checked twice, for the error itself and for the
 * file, rows or connection they must leave intact.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "migration_fixture.h"
#include "models/qt_printers.h"
#include "support/db_support.h"

namespace {

// Adds nothing to the base fixture; the separate name groups these tests in the gtest report.
class SqliteEngineTest : public MigrationTest {};

TEST_F(SqliteEngineTest, ConnectOpensSourcesReadOnlyAndRefusesWhatIsNoDatabase) {
    // A target is created when missing; a source must exist.
    const QString fresh = path("new.db");
    SqliteEngine target(fresh);
    target.connect();
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(target.getTables().isEmpty());
    EXPECT_EQ(target.displayName(), "SQLite (" + fresh + ")");
    target.disconnect();
    target.disconnect();  // a second disconnect is harmless

    // SQLite would create a missing file when opened for writing, so a mistyped source path could
    // pass as an empty database. The read-only open must throw and leave no file behind.
    SqliteEngine missing(path("missing.db"), SqliteEngine::Access::ReadOnly);
    EXPECT_THROW(missing.connect(), StoreError);
    EXPECT_FALSE(missing.isConnected());
    EXPECT_FALSE(QFile::exists(path("missing.db")));

    const QString junk = path("junk.db");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content must not be empty, because SQLite accepts a zero-length file as a new
        // database. SQLite also opens files lazily and notices a wrong header at the first read,
        // so connect() has to read something to fail here and not at a later call.
        f.write(QByteArray(4096, 'x'));
    }
    for (auto access : {SqliteEngine::Access::ReadOnly, SqliteEngine::Access::ReadWrite}) {
        SqliteEngine e(junk, access);
        EXPECT_EQ(appErrorOf([&] { e.connect(); }), "file is not a database");
        EXPECT_FALSE(e.isConnected());
    }
    EXPECT_EQ(fileBytes(junk), QByteArray(4096, 'x'));

    // A read-only source refuses writes.
    execSql(fresh, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    // Taken after the table is created, so the comparison below covers nothing but the refused
    // insert.
    const QByteArray before = fileBytes(fresh);
    auto source = connectedSource(fresh);
    EXPECT_THROW(source->insertRecord("t", Row{{"v", "x"}}), StoreError);
    source->disconnect();
    EXPECT_EQ(fileBytes(fresh), before);
}

TEST_F(SqliteEngineTest, EveryCallNeedsAConnection) {
    SqliteEngine e(path("a.db"));
    // The file holds no table t, so getting this text and not an SQL error shows that the
    // connection is checked before the statement runs.
    const QString expected = "Database is not connected. Call connect() first.";
    EXPECT_EQ(appErrorOf([&] { e.getTables(); }), expected);
    EXPECT_EQ(appErrorOf([&] { e.getColumns("t"); }), expected);
    EXPECT_EQ(appErrorOf([&] { e.getRecordCount("t"); }), expected);
    EXPECT_EQ(appErrorOf([&] { e.fetchRecords("t"); }), expected);
    EXPECT_EQ(appErrorOf([&] { e.insertRecord("t", Row{{"a", 1}}); }), expected);
    EXPECT_EQ(appErrorOf([&] { e.executeInTransaction([] {}); }), expected);
    EXPECT_EQ(appErrorOf([&] { e.db(); }), expected);
}

TEST_F(SqliteEngineTest, MetadataOfTablesColumnsAndForeignKeys) {
    const QString p = path("m.db");
    execSql(
        p,
        "CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, total REAL NOT NULL);"
        "CREATE TABLE lines (id INT PRIMARY KEY, order_id INTEGER REFERENCES orders, "
        "item TEXT, FOREIGN KEY (item) REFERENCES items (code));"
        "CREATE TABLE sqlitedata (x); CREATE TABLE sqlite (x); CREATE TABLE android_metadata (x);"
        "CREATE TABLE pair (a INTEGER, b INTEGER, PRIMARY KEY (a, b));");
    auto e = connectedTarget(p);
    // Tables come in order of creation. AUTOINCREMENT makes SQLite add its own sqlite_sequence
    // table, which must stay hidden. The name sqlitedata is left out as well while plain sqlite is
    // kept, the split a LIKE pattern sqlite_% gives, where the underscore stands for one character
    // of any kind.
    EXPECT_EQ(e->getTables(), QStringList({"orders", "lines", "sqlite", "pair"}));
    EXPECT_EQ(e->getColumns("orders"),
              QList<ColumnMetadata>(
                  {{"id", "INTEGER", true, true, true}, {"total", "REAL", false, false, false}}));
    const QList<ColumnMetadata> lines = e->getColumns("lines");
    EXPECT_TRUE(lines[0].isPrimaryKey);
    EXPECT_FALSE(lines[0].isIdentity);  // INT is not the rowid
    const QList<ColumnMetadata> pair = e->getColumns("pair");
    EXPECT_FALSE(pair[0].isIdentity);  // part of a two-column key
    // An unknown table gives an empty list and no error, so a caller has to tell a missing table
    // by the missing columns.
    EXPECT_TRUE(e->getColumns("nope").isEmpty());
    // Sorted by column so that the check does not depend on the order in which SQLite lists the
    // keys. The reference to orders names no column and comes back with an empty one; the
    // reference to items is reported although no such table exists.
    QList<ForeignKeyMetadata> fks = e->getForeignKeys("lines");
    std::sort(fks.begin(), fks.end(),
              [](const auto& a, const auto& b) { return a.columnName < b.columnName; });
    EXPECT_EQ(fks,
              QList<ForeignKeyMetadata>({{"item", "items", "code"}, {"order_id", "orders", ""}}));
}

TEST_F(SqliteEngineTest, StatementsQuoteNamesAndBindValues) {
    const QString p = path("q.db");
    execSql(p,
            "CREATE TABLE items (id INTEGER PRIMARY KEY, status TEXT);"
            "INSERT INTO items VALUES (5, 'Completed'), (11, 'Completed'), (12, 'Open');"
            "CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);");
    auto e = connectedTarget(p);
    // Attached after connecting, so statements run by connect() are not in the list compared
    // below.
    auto trace = traceStatements(*e);

    EXPECT_EQ(e->getRecordCount("items"), 3);
    EXPECT_EQ(e->getRecordCount("items", "status = 'Completed'"), 2);
    // The last two arguments are limit and offset. Of the ids 5, 11 and 12 the filter keeps two,
    // and ordering by rowid puts 11 first.
    const Rows rows = e->fetchRecords("items", "id > 10", 250, 0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (Row{{"id", qint64(11)}, {"status", "Completed"}}));
    // A row that brings its key returns that key; without one, the generated id is returned, here
    // 4 because 3 was the highest used.
    EXPECT_EQ(e->insertRecord("categories", Row{{"id", 3}, {"name", "Drinks"}}), QVariant(3));
    EXPECT_EQ(e->insertRecord("categories", Row{{"name", "Snacks"}}), QVariant(qint64(4)));
    // An empty row returns an invalid QVariant, and the trace below has no statement for it.
    EXPECT_EQ(e->insertRecord("categories", Row{}), QVariant());
    // Values appear as placeholders, never as text. The key of categories is looked up once for
    // two inserts, so it is remembered between calls. The conflict clause is added when the row
    // carries its key; the row without an id gets a plain INSERT.
    EXPECT_EQ(
        *trace,
        QStringList({
            R"(SELECT COUNT(*) AS cnt FROM "items")",
            R"(SELECT COUNT(*) AS cnt FROM "items" WHERE (status = 'Completed'))",
            R"(SELECT name, pk FROM pragma_table_info(?) ORDER BY pk)",
            R"(SELECT * FROM "items" WHERE (id > 10) ORDER BY rowid LIMIT ? OFFSET ?)",
            R"(SELECT name, pk FROM pragma_table_info(?) ORDER BY pk)",
            R"(INSERT INTO "categories" ("id", "name") VALUES (?, ?) ON CONFLICT ("id") DO UPDATE SET "name" = excluded."name")",
            R"(INSERT INTO "categories" ("name") VALUES (?))",
        }));

    // Names from outside are quoted: quotes, brackets, dots, blanks and Arabic.
    for (const QString& name : {QString(R"(we"ird)"), QString("a]b"), QString("x.y"),
                                QString("with space"), QString("الأصناف")}) {
        SCOPED_TRACE(name.toStdString());
        // A double quote inside a name has to be doubled: we"ird is written "we""ird". The same
        // quoted text serves as table and key column, so both places are tried.
        const QString q = quoteIdentifier(name);
        execSql(p, "CREATE TABLE " + q + " (" + q + " INTEGER PRIMARY KEY, " +
                       quoteIdentifier(name + "2") + " TEXT)");
        e->disconnect();
        e->connect();
        EXPECT_EQ(e->getColumns(name).size(), 2);
        EXPECT_EQ(e->insertRecord(name, Row{{name, 7}, {name + "2", "v"}}), QVariant(7));
        EXPECT_EQ(e->getRecordCount(name), 1);
        PageCursor cursor;
        EXPECT_EQ(e->fetchPage(name, {}, 10, cursor).size(), 1);
    }
    // A filter is the source's own SQL; a malformed one fails unchanged.
    EXPECT_THROW(e->getRecordCount("items", "status ="), StoreError);
    // A failed statement must not cost the connection, which the next line checks.
    EXPECT_THROW(e->fetchRecords("missing", {}, 10, 0), StoreError);
    EXPECT_TRUE(e->isConnected());
}

TEST_F(SqliteEngineTest, UpsertReplacesOnlyTheRowWithTheSameKey) {
    const QString p = path("u.db");
    execSql(p,
            "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT "
            "NULL, role TEXT);"
            "CREATE TABLE shifts (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES "
            "users (id) ON DELETE CASCADE);"
            "INSERT INTO users VALUES (1, 'ann', 'Manager'), (2, 'bob', 'Cashier');"
            "INSERT INTO shifts VALUES (10, 1);");
    // INSERT OR REPLACE would delete user 1 and insert it anew, and with foreign keys enforced the
    // cascade would take shift 10 along. The upsert changes the row in place.
    auto e = connectedTarget(p);
    // Same key: updated in place, the child row stays.
    EXPECT_EQ(e->insertRecord("users", Row{{"id", 1}, {"username", "ann"}, {"role", "Waiter"}}),
              QVariant(1));
    EXPECT_EQ(e->getRecordCount("shifts"), 1);
    EXPECT_EQ(e->fetchRecords("users", "id = 1").front().value(u"role"), "Waiter");
    // A clash on another unique column fails instead of deleting the other row.
    EXPECT_THROW(e->insertRecord("users", Row{{"id", 3}, {"username", "bob"}}), StoreError);
    // Without an id there is no conflict clause at all, and with one it names id alone, so the
    // taken username stays an error in both calls.
    EXPECT_THROW(e->insertRecord("users", Row{{"username", "bob"}}), StoreError);
    EXPECT_EQ(e->getRecordCount("users"), 2);
    EXPECT_EQ(e->getRecordCount("users", "username = 'bob' AND id = 2"), 1);
}

TEST_F(SqliteEngineTest, TransactionRollsBackAFailedAction) {
    const QString p = path("t.db");
    execSql(p, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL)");
    auto e = connectedTarget(p);
    // Both inserts succeed before the throw, so a count of 0 can come from the rollback alone. The
    // exception also has to reach the caller.
    EXPECT_THROW(e->executeInTransaction([&] {
        e->insertRecord("t", Row{{"v", "a"}});
        e->insertRecord("t", Row{{"v", "b"}});
        throw AppError("stop");
    }),
                 AppError);
    EXPECT_EQ(e->getRecordCount("t"), 0);
    // The action's return value is passed through. The id is 1 again because the rolled back rows
    // left the table empty and it has no AUTOINCREMENT.
    EXPECT_EQ(e->executeInTransaction([&] {
        return e->insertRecord("t", Row{{"v", "c"}});
    }),
              QVariant(qint64(1)));
    EXPECT_EQ(e->getRecordCount("t"), 1);
    // Disconnected meanwhile: the commit fails with the state error.
    EXPECT_EQ(appErrorOf([&] { e->executeInTransaction([&] { e->disconnect(); }); }),
              "Database is not connected. Call connect() first.");
}

TEST_F(SqliteEngineTest, PagesContinueAfterTheLastKeyWhileRowsAreDeleted) {
    const QString p = path("p.db");
    QString sql = "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);";
    // Ids run 3, 6, 9 up to 30, so gaps exist from the start and an id cannot be mistaken for a
    // row number.
    for (int i = 1; i <= 10; ++i)
        sql += QStringLiteral("INSERT INTO t VALUES (%1, 'r');").arg(i * 3);
    sql +=
        "CREATE TABLE k (code TEXT PRIMARY KEY, v) WITHOUT ROWID;"
        "INSERT INTO k VALUES ('c', 1), ('a', 2), ('b', 3);"
        "CREATE TABLE n (v TEXT); INSERT INTO n VALUES ('x'), ('y'), ('z');";
    execSql(p, sql);
    auto e = connectedSource(p);
    PageCursor cursor;
    QList<qint64> seen;
    for (Row r : e->fetchPage("t", {}, 4, cursor)) seen << r.value(u"id").toLongLong();
    // Another connection deletes rows already read: nothing is skipped.
    execSql(p, "DELETE FROM t WHERE id IN (3, 6)");
    // The cursor stands at 12 after the first page, so the next page starts at 15. Paging by
    // OFFSET 4 would count the remaining rows 9, 12, 15 and 18 and go on at 21, losing 15 and 18.
    // The pages hold 4, 4 and 2 rows, and an empty one ends the loop.
    for (Rows page; !(page = e->fetchPage("t", {}, 4, cursor)).isEmpty();) {
        for (const Row& r : page) seen << r.value(u"id").toLongLong();
    }
    EXPECT_EQ(seen, QList<qint64>({3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
    EXPECT_EQ(cursor.rowsRead, 10);

    // A WITHOUT ROWID table pages by its key; rows carry only their own columns.
    PageCursor kc;
    // The rows were inserted as c, a, b, but the first page must hold a and b, in key order, and
    // the second c.
    const Rows first = e->fetchPage("k", {}, 2, kc);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0], (Row{{"code", "a"}, {"v", qint64(2)}}));
    EXPECT_EQ(e->fetchPage("k", {}, 2, kc).front().value(u"code"), "c");
    PageCursor nc;
    // A table with no declared key pages too, and its rows show v alone, without any helper column
    // used for the position.
    EXPECT_EQ(e->fetchPage("n", "v <> 'y'", 5, nc), Rows({Row{{"v", "x"}}, Row{{"v", "z"}}}));
}

}  // namespace
