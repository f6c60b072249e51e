/*
 * Runs whole migrations between two small SQLite files and checks the rows, the page reads, the
 * progress snapshots and the exact log lines. A test first fills the source and target with SQL,
 * may set a prepare step, then calls run(), which builds the service and executes it; results are
 * read from the recorder and the target afterwards. Wrapped engines let a test refuse a count or
 * cancel at a chosen page, insert or sum. Two tests call the service's sorting and value
 * conversion directly. Together they fix what is rolled back, skipped, repaired or kept when data
 * does not fit.
 */
#include <gtest/gtest.h>

#include "migration_fixture.h"
#include "models/qt_printers.h"
#include "services/migration/migration_values.h"
#include "support/db_support.h"

namespace {

// Holds what one run leaves behind. The files outlive a run() call while the engines, service and
// recorder are replaced by it, so a test can change the data and run again.
class RunTest : public MigrationTest {
protected:
    // Just chooses the paths; the tables come from the execSql calls of each test, which must
    // precede run().
    void SetUp() override {
        src = path("src.db");
        dst = path("dst.db");
    }
    // Runs the mappings from src to dst; the source may be wrapped by a hook.
    void run(const QList<TableMapping>& mappings) {
        auto s = connectedSource(src);
        hook = std::make_shared<HookEngine>(s);
        target = connectedTarget(dst);
        // The wrapper and the plain engine share one target. The service writes through the
        // wrapper, so hooks fire for it, while tests read through the plain engine and set none
        // off.
        targetHook = std::make_shared<HookEngine>(target);
        service = std::make_unique<MigrationService>(hook, targetHook, mappings);
        // Attached before execute(), otherwise the first snapshot and the opening messages would
        // be lost.
        recorder = std::make_unique<ProgressRecorder>(*service);
        // Called once the hooks and the service exist, because the steps set here reach for both,
        // for instance to cancel from inside a page read.
        if (prepare) prepare();
        service->execute();
    }
    Rows rows(const QString& table) { return target->fetchRecords(table); }

    QString src, dst;
    std::shared_ptr<HookEngine> hook, targetHook;
    std::shared_ptr<SqliteEngine> target;
    std::unique_ptr<MigrationService> service;
    std::unique_ptr<ProgressRecorder> recorder;
    // Has to be set before run(); left empty, the run goes ahead without it.
    std::function<void()> prepare;
};

// Puts the filter last, unlike TableMapping itself, so that most calls can leave it out along with
// the defaults and conversions.
TableMapping map(const QString& s, const QString& t, FieldMap fields, DefaultMap defaults = {},
                 FieldMap conversions = {}, std::optional<QString> filter = std::nullopt) {
    return TableMapping{s, t, filter, fields, defaults, conversions};
}

// Ids are even and the text repeats the id: row 2 is id 4 with 'r4'. As position and id differ, a
// target row with id 2 and 'r4' proves that the target numbered it anew.
QString rowsSql(const QString& table, int n) {
    QString sql;
    for (int i = 1; i <= n; ++i) {
        sql += QStringLiteral("INSERT INTO %1 (id, v) VALUES (%2, 'r%2');").arg(table).arg(i * 2);
    }
    return sql;
}

TEST_F(RunTest, CopiesInPagesAndPublishesEachStep) {
    execSql(src, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);" + rowsSql("t", 600));
    execSql(dst, "CREATE TABLE d (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT NOT NULL);");
    run({map("t", "d", {{"id", "id"}, {"v", "v"}})});

    // A page takes 250 rows. With the count of 600 known, the third page, holding the last 100,
    // ends the reading without a further empty one.
    EXPECT_EQ(hook->pages, QStringList({"t@0", "t@250", "t@500"}));
    QList<qint64> migrated;
    for (const MigrationProgress& p : recorder->snapshots) {
        // Keeps the snapshots published while rows are being copied: those before the first page
        // have no migrated rows, and those after the table have it counted as completed.
        if (p.currentTable == "d" && p.currentTableMigratedRecords > 0 && p.completedTables == 0) {
            migrated << p.currentTableMigratedRecords;
        }
    }
    EXPECT_EQ(migrated, QList<qint64>({250, 500, 600}));
    // The first snapshot comes before a table is chosen: it is running and knows the total, but
    // its table name is still empty.
    const MigrationProgress& first = recorder->snapshots.front();
    EXPECT_TRUE(first.isRunning);
    EXPECT_EQ(first.totalTables, 1);
    EXPECT_EQ(first.currentTable, "");
    EXPECT_EQ(recorder->last().completedTables, 1);
    EXPECT_FALSE(recorder->last().isRunning);
    EXPECT_FALSE(recorder->last().error.has_value());
    EXPECT_EQ(target->getRecordCount("d"), 600);
    // The identity key is the target's own; the values follow in source order.
    EXPECT_EQ(rows("d")[1], (Row{{"id", qint64(2)}, {"v", "r4"}}));
    const QStringList m = recorder->messages();
    // The opening messages are checked in order: the sorting is reported before the first table
    // starts, and the count before its rows.
    EXPECT_EQ(m.mid(0, 5),
              QStringList({"Starting database migration process...",
                           "Analyzing foreign key dependencies...",
                           "Topological sorting completed. Migration order: d",
                           "Migrating table: t -> d", "Found 600 records in source table t."}));
    EXPECT_TRUE(m.contains("Successfully migrated 600 records into d."));
    EXPECT_TRUE(m.contains("Database migration completed successfully!"));
    EXPECT_TRUE(
        m.contains("Validation - Table [d]: Source count = 600, Target count = 600 (Diff: 0)"));
    EXPECT_EQ(m.back(), "Migration Summary: Total records written: 600, Total warnings raised: 0");
}

TEST_F(RunTest, AFailedCountReadsUntilAnEmptyPage) {
    execSql(src, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);" + rowsSql("t", 300));
    execSql(dst, "CREATE TABLE d (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);");
    prepare = [&] { hook->failCount = true; };
    run({map("t", "d", {{"v", "v"}})});
    // Without a count a short page does not end the reading. The offset grows by the rows
    // received, so after 250 and 50 rows the next read is at 300, and its empty page stops the
    // loop.
    EXPECT_EQ(hook->pages, QStringList({"t@0", "t@250", "t@300"}));
    // The total stays 0 for a listener, meaning unknown here, rather than growing with the rows
    // read.
    for (const MigrationProgress& p : recorder->snapshots) {
        EXPECT_EQ(p.currentTableTotalRecords, 0);
    }
    EXPECT_TRUE(
        recorder->messages().contains("Failed to fetch source record count for t: count refused"));
    // The copy was finished before the validation failed, so its rows stay although the run ends
    // with an error.
    EXPECT_EQ(target->getRecordCount("d"), 300);
    // The validation count fails the same way and ends the run.
    EXPECT_EQ(recorder->last().error, QString("count refused"));
}

TEST_F(RunTest, OrdersReferencedTablesFirst) {
    // Covers the shapes the sort must handle: lines that need two parents, a and b referring to
    // each other, and tree referring to itself.
    execSql(dst,
            "CREATE TABLE orders (id INTEGER PRIMARY KEY);"
            "CREATE TABLE items (id INTEGER PRIMARY KEY);"
            "CREATE TABLE order_items (id INTEGER PRIMARY KEY, order_id INTEGER REFERENCES "
            "orders, item_id INTEGER REFERENCES items);"
            "CREATE TABLE a (id INTEGER PRIMARY KEY, b_id INTEGER REFERENCES b);"
            "CREATE TABLE b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a);"
            "CREATE TABLE tree (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES tree);");
    // One source table serves all mappings, since nothing is copied here and the order depends on
    // the target's foreign keys.
    execSql(src, "CREATE TABLE s (id INTEGER)");
    // Tables in a cycle come after the free ones in the order given, so a, b, orders becomes
    // orders, a, b. A self reference holds nothing back, names match in any case but keep the
    // mapping's spelling, and a target named twice comes out once.
    const struct {
        QStringList given, expected;
    } cases[] = {
        {{"order_items", "orders", "items"}, {"orders", "items", "order_items"}},
        {{"a", "b", "orders"}, {"orders", "a", "b"}},
        {{"tree", "orders"}, {"tree", "orders"}},
        {{"order_items", "ORDERS"}, {"ORDERS", "order_items"}},
        {{"items", "items"}, {"items"}},
        // A table mapped twice frees what refers to it once: the lines wait for the orders.
        {{"order_items", "order_items", "items", "customers", "orders"},
         {"items", "customers", "orders", "order_items"}},
    };
    auto s = connectedSource(src);
    auto t = connectedTarget(dst);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.join(",").toStdString());
        QList<TableMapping> maps;
        for (const QString& n : c.given) maps << map("s", n, {});
        MigrationService service(s, t, maps);
        QStringList order;
        // Calls the sort directly on a new service for each case, so no case depends on an earlier
        // one.
        for (const TableMapping& m : service._sortMappingsTopologically()) order << m.targetTable;
        EXPECT_EQ(order, c.expected);
    }
}

TEST_F(RunTest, RemapsReferencesAndRepairsOrSkipsOrphans) {
    // Products 2 and 3 name categories that do not exist, sale 102 names a missing product, and
    // sale 100 names a customer whose table is not mapped.
    execSql(src,
            "CREATE TABLE cats (id INTEGER PRIMARY KEY, name TEXT);"
            "INSERT INTO cats VALUES (4, 'Drinks'), (9, 'Food');"
            "CREATE TABLE prods (id INTEGER PRIMARY KEY, cat INTEGER, name TEXT);"
            "INSERT INTO prods VALUES (1, 9, 'Tea'), (2, 77, 'Lost'), (3, 78, 'Lost too');"
            "CREATE TABLE sales (id INTEGER PRIMARY KEY, prod INTEGER, cust INTEGER);"
            "INSERT INTO sales VALUES (100, 1, 5), (101, 2, NULL), (102, 50, NULL);");
    // The existing category 40 pushes the new keys to 41 and 42, so Drinks goes from 4 to 41 and
    // Food from 9 to 42. A reference copied without translation would then stand out.
    execSql(dst,
            "CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
            "icon TEXT, Color TEXT);"
            "INSERT INTO categories (id, name) VALUES (40, 'Existing');"
            "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, category_id INTEGER NOT "
            "NULL REFERENCES categories (id), name TEXT NOT NULL);"
            "CREATE TABLE sales (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL "
            "REFERENCES items, customer_id INTEGER REFERENCES customers);"
            "CREATE TABLE customers (id INTEGER PRIMARY KEY);");
    // The mappings are given children first. The run must turn them round, since a product can be
    // pointed at its new category only after that category has its new id.
    run({map("sales", "sales", {{"id", "id"}, {"item_id", "prod"}, {"customer_id", "cust"}}),
         map("prods", "items", {{"id", "id"}, {"category_id", "cat"}, {"name", "name"}}),
         map("cats", "categories", {{"id", "id"}, {"name", "name"}})});

    ASSERT_FALSE(recorder->last().error) << recorder->last().error->toStdString();
    EXPECT_EQ(rows("categories"),
              Rows({Row{{"id", qint64(40)}, {"name", "Existing"}, {"icon", {}}, {"Color", {}}},
                    Row{{"id", qint64(41)}, {"name", "Drinks"}, {"icon", {}}, {"Color", {}}},
                    Row{{"id", qint64(42)}, {"name", "Food"}, {"icon", {}}, {"Color", {}}},
                    Row{{"id", qint64(43)},
                        {"name", "Uncategorized"},
                        {"icon", "category"},
                        {"Color", "#4F46E5"}}}));
    // Tea's category 9 became 42; the two lost ones share one fallback category.
    EXPECT_EQ(rows("items"),
              Rows({Row{{"id", qint64(1)}, {"category_id", qint64(42)}, {"name", "Tea"}},
                    Row{{"id", qint64(2)}, {"category_id", qint64(43)}, {"name", "Lost"}},
                    Row{{"id", qint64(3)}, {"category_id", qint64(43)}, {"name", "Lost too"}}}));
    // A nullable reference to a table not copied is cleared; a missing NOT NULL parent skips.
    EXPECT_EQ(rows("sales"),
              Rows({Row{{"id", qint64(1)}, {"item_id", qint64(1)}, {"customer_id", {}}},
                    Row{{"id", qint64(2)}, {"item_id", qint64(2)}, {"customer_id", {}}}}));
    const QStringList w = recorder->warnings();
    // The second of the two like warnings is counted, not written again.
    const QString orphaned =
        "Orphaned Record Warning: Table items row with PK (id: null) has foreign key "
        "[category_id = 43] pointing to non-existent primary key in [categories].";
    // The source ids 77 and 78 differ, but both warnings name the repaired id 43. That makes their
    // texts the same, so the second is folded into the repeat count.
    EXPECT_EQ(w.count(orphaned), 1);
    EXPECT_TRUE(w.contains("Repeated warning: 1 more like this in items: " + orphaned));
    EXPECT_TRUE(
        w.contains("Orphan Skip: Table sales row skipped. Non-nullable foreign key "
                   "[item_id = 50] points to non-existent parent in items."));
    EXPECT_EQ(recorder->messages().filter("Migration order").front(),
              "Topological sorting completed. Migration order: categories -> items -> sales");
}

TEST_F(RunTest, CancelInsideATableRollsItBack) {
    execSql(src, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);" + rowsSql("t", 600));
    execSql(dst,
            "CREATE TABLE a (id INTEGER PRIMARY KEY, v TEXT);"
            "CREATE TABLE b (id INTEGER PRIMARY KEY, v TEXT);");
    prepare = [&] {
        hook->beforePage = [&](const QString&, int) {
            // Three pages fill a, so by the fifth read b is partly copied and there is something
            // to roll back.
            if (hook->pages.size() == 5) service->cancel();  // second page of the second table
        };
    };
    run({map("t", "a", {{"v", "v"}}), map("t", "b", {{"v", "v"}})});
    // Each table stands or falls by itself: a was complete before b began and keeps its 600 rows,
    // while the rows already put into b are undone.
    EXPECT_EQ(target->getRecordCount("a"), 600);
    EXPECT_EQ(target->getRecordCount("b"), 0);
    const MigrationProgress& last = recorder->last();
    EXPECT_FALSE(last.isRunning);
    EXPECT_FALSE(last.error.has_value());
    // A cancel inside a table reports 0 completed tables even though a stays filled; the total and
    // the cleared running flag are still published, and no error is set.
    EXPECT_EQ(last.completedTables, 0);
    EXPECT_EQ(last.totalTables, 2);
    EXPECT_EQ(recorder->messages().back(), "Migration cancelled.");
}

TEST_F(RunTest, CancelBetweenTablesKeepsTheCount) {
    execSql(src, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);" + rowsSql("t", 3));
    execSql(dst,
            "CREATE TABLE a (id INTEGER PRIMARY KEY, v TEXT);"
            "CREATE TABLE b (id INTEGER PRIMARY KEY, v TEXT);");
    prepare = [&] {
        targetHook->beforeInsert = [&](const QString& t) {
            // Cancels just before the third and last insert. The count goes through the same
            // engine that does the inserting, so it sees the two rows written so far.
            if (t == "a" && target->getRecordCount("a") == 2) service->cancel();
        };
    };
    run({map("t", "a", {{"v", "v"}}), map("t", "b", {{"v", "v"}})});
    // All three rows fit in one page, and the cancel is not acted on between its inserts. Table a
    // is therefore finished, and the run stops before b.
    EXPECT_EQ(target->getRecordCount("a"), 3);
    EXPECT_EQ(target->getRecordCount("b"), 0);
    // Stopping between tables keeps the count of 1 and ends with a message of its own, unlike the
    // cancel inside a table.
    EXPECT_EQ(recorder->last().completedTables, 1);
    EXPECT_FALSE(recorder->last().isRunning);
    EXPECT_EQ(recorder->messages().back(), "Migration cancelled by user.");
}

TEST_F(RunTest, AFailedInsertEndsTheRunWithItsError) {
    // The bad row has the highest id and so is read last: three good rows go in before the
    // failure, and the empty target shows that they were undone.
    execSql(src, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);" + rowsSql("t", 3) +
                     "INSERT INTO t VALUES (99, 'bad');");
    execSql(dst, "CREATE TABLE a (id INTEGER PRIMARY KEY, v TEXT CHECK (v <> 'bad'));");
    run({map("t", "a", {{"v", "v"}})});
    EXPECT_EQ(target->getRecordCount("a"), 0);
    const MigrationProgress& last = recorder->last();
    // The progress carries the engine's bare message; the log line puts its own words in front of
    // it. Both are compared exactly.
    EXPECT_EQ(last.error, QString("CHECK constraint failed: v <> 'bad'"));
    EXPECT_EQ(last.completedTables, 0);
    EXPECT_FALSE(last.completed);
    EXPECT_EQ(recorder->messages().back(),
              "An error occurred during migration: CHECK constraint failed: v <> 'bad'");
    EXPECT_FALSE(recorder->messages().contains("Database migration completed successfully!"));
}

TEST_F(RunTest, ARowThatClashesOnAUniqueColumnIsLeftOutAndTheRunGoesOn) {
    // Person 3 repeats the name of person 1. The notes follow as a second table to show that the
    // run gets past the clash.
    execSql(src,
            "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT);"
            "INSERT INTO people VALUES (1, 'ann'), (2, 'bob'), (3, 'ann'), (4, 'cy');"
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, who INTEGER, body TEXT);"
            "INSERT INTO notes VALUES (1, 4, 'later table');");
    execSql(dst,
            "CREATE TABLE a (id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
            "CREATE TABLE b (id INTEGER PRIMARY KEY, body TEXT);");
    run({map("people", "a", {{"name", "name"}}), map("notes", "b", {{"body", "body"}})});
    const MigrationProgress& last = recorder->last();
    ASSERT_FALSE(last.error) << last.error->toStdString();
    EXPECT_EQ(last.completedTables, 2);
    // A row left out is not an error: the run still counts as completed, and rowsNotMigrated is
    // what tells a caller that something is missing.
    EXPECT_TRUE(last.completed);
    EXPECT_EQ(last.rowsNotMigrated, 1);
    QStringList names;
    for (const Row& r : rows("a")) names << r.value(u"name").toString();
    EXPECT_EQ(names, QStringList({"ann", "bob", "cy"}));
    EXPECT_EQ(target->getRecordCount("b"), 1);  // the later table is still copied
    const QStringList m = recorder->messages();
    // The warning names the source id 3, which is how the row can be found again. A UNIQUE clash
    // costs one row, whereas the failed CHECK in the test above ends the run.
    EXPECT_TRUE(recorder->warnings().contains(
        "Unique Skip: Table a row [id = 3] skipped. It clashes with a row already in a: "
        "UNIQUE constraint failed: a.name."));
    EXPECT_TRUE(
        m.contains("Validation - Rows of [people -> a]: 4 read, 3 migrated (0 with "
                   "defaulted values), 1 left out"));
    // This closing line takes the place of the success message, so just one of the two may appear.
    EXPECT_TRUE(recorder->warnings().contains(
        "Database migration completed with warnings: 1 source row was not migrated."));
    EXPECT_FALSE(m.contains("Database migration completed successfully!"));
}

TEST_F(RunTest, ConvertsAndCompletesValuesForTheTargetColumns) {
    // The columns price and flag have no type, so SQLite keeps what it is given: the text 'abc',
    // the text '4.5' and a BLOB all reach the conversion unchanged.
    execSql(src,
            "CREATE TABLE s (id INTEGER PRIMARY KEY, price, seen TEXT, n TEXT, flag);"
            "INSERT INTO s VALUES (1, 'abc', '2024-03-05 10:00:00', '12', 'yes'),"
            " (2, '4.5', 'soon', 'x1', 0), (3, x'01', '05/03/2024', '2.5', NULL);");
    execSql(dst,
            "CREATE TABLE d (id INTEGER PRIMARY KEY AUTOINCREMENT, price REAL NOT NULL, seen "
            "DATETIME, n INTEGER, flag BIT, qty INTEGER NOT NULL, label TEXT NOT NULL, at "
            "DATETIME NOT NULL, note TEXT);");
    // The columns qty, label, at and note are not mapped. The first three are NOT NULL and get a
    // value that suits their type; note is nullable and stays null.
    run({map("s", "d", {{"price", "price"}, {"seen", "seen"}, {"n", "n"}, {"flag", "flag"}}, {},
             {{"seen", "StringToIsoDateTime"}, {"n", "StringToNum"}, {"flag", "IntToBoolBit"}})});
    ASSERT_FALSE(recorder->last().error) << recorder->last().error->toStdString();
    const Rows r = rows("d");
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].value(u"price"), 0.0);
    EXPECT_EQ(r[0].value(u"seen"), "2024-03-05T06:00:00.000Z");  // local UTC+4
    EXPECT_EQ(r[0].value(u"n"), qint64(12));
    // The text 'yes' counts as true. In the third row the flag is NULL and the column nullable, so
    // it stays null instead of becoming 0.
    EXPECT_EQ(r[0].value(u"flag"), qint64(1));
    EXPECT_EQ(r[0].value(u"qty"), qint64(0));
    EXPECT_EQ(r[0].value(u"label"), "");
    EXPECT_TRUE(r[0].value(u"at").toString().endsWith(u'Z'));
    EXPECT_EQ(r[0].value(u"note"), QVariant());
    EXPECT_EQ(r[1].value(u"price"), 4.5);
    // A date that cannot be read is kept as it was, with a warning, while an unreadable number
    // such as 'x1' becomes 0.
    EXPECT_EQ(r[1].value(u"seen"), "soon");
    EXPECT_EQ(r[1].value(u"n"), qint64(0));
    EXPECT_EQ(r[1].value(u"flag"), qint64(0));
    EXPECT_EQ(r[2].value(u"price"), 0.0);  // a BLOB is no number
    // The form with slashes is read day first and taken as midnight UTC, so the four hours are not
    // subtracted as they are in the first row.
    EXPECT_EQ(r[2].value(u"seen"), "2024-03-05T00:00:00.000Z");
    // SQLite leaves 2.5 a real number in an INTEGER column, because turning it into an integer
    // would lose the fraction.
    EXPECT_EQ(r[2].value(u"n"), 2.5);
    EXPECT_EQ(r[2].value(u"flag"), QVariant());
    const QStringList w = recorder->warnings();
    EXPECT_TRUE(
        w.contains("Sanitize warning: Failed to convert \"abc\" to double for column "
                   "\"price\". Defaulting to 0.0."));
    EXPECT_TRUE(
        w.contains("Transform warning: Failed to convert string \"soon\" to ISO "
                   "datetime for column \"seen\". Keeping raw."));
    EXPECT_TRUE(
        w.contains("Transform warning: Failed to convert \"x1\" to number for column "
                   "\"n\". Defaulting to 0."));
    // The summary counts the warnings written before it.
    EXPECT_TRUE(recorder->messages().back().endsWith(
        QStringLiteral("Total warnings raised: %1").arg(w.size())));
}

TEST(MigrationValues, TransformValue) {
    QStringList logged;
    const MigrationService::LogFn log = [&](LogLevel, const QString& m) { logged << m; };
    // The bare date 2024-03-05 is local midnight and moves to 20:00 UTC the day before; 05/03/2024
    // does not move. IntToBoolBit takes a number above zero as true, so 7 gives 1 and -1 gives 0,
    // while BoolToInt turns 2 into 0. Text is trimmed and its case ignored for BoolToInt.
    const struct {
        QVariant value;
        const char* conversion;
        QVariant expected;
    } cases[] = {
        {QString(" 05/03/2024 "), "StringToIsoDateTime", QString("2024-03-05T00:00:00.000Z")},
        {QString("31/02/2024"), "StringToIsoDateTime", QString("31/02/2024")},
        {QString("2024-03-05T10:00:00.123456+04:00"), "StringToIsoDateTime",
         QString("2024-03-05T06:00:00.123456Z")},
        {QString("2024-03-05"), "StringToIsoDateTime", QString("2024-03-04T20:00:00.000Z")},
        {true, "IntToBoolBit", 1},
        {qint64(7), "IntToBoolBit", 1},
        {qint64(-1), "IntToBoolBit", 0},
        {QString("Y"), "IntToBoolBit", 1},
        {QString("1.0"), "IntToBoolBit", 0},
        {false, "BoolToInt", 0},
        {QString(" TRUE "), "BoolToInt", 1},
        {qint64(1), "BoolToInt", 1},
        {qint64(2), "BoolToInt", 0},
        {QString("42"), "StringToNum", qint64(42)},
        {QString("4.25"), "StringToNum", 4.25},
        {QString("nan"), "StringToNum", 0},
        {QString("as is"), "Other", QString("as is")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " " + c.conversion);
        const QVariant v = MigrationService::_transformValue(c.value, c.conversion, "col", log);
        EXPECT_EQ(v, c.expected);
        // QVariant compares numbers by value, so the type is checked apart: "42" must give a
        // 64-bit integer, while the fallback for "nan" is a plain int.
        EXPECT_EQ(v.typeId(), c.expected.typeId());
    }
    // Two inputs fail and are logged: 31/02/2024, which is no real day, and "nan", which is no
    // usable number. An unknown conversion name passes its value through silently.
    EXPECT_EQ(logged.size(), 2);

    const struct {
        const char* type;
        QVariant expected;
    } defaults[] = {{"INTEGER", 0}, {"REAL", 0},         {"decimal", 0}, {"BIT", 0},
                    {"boolean", 0}, {"TEXT", QString()}, {"", QString()}};
    for (const auto& d : defaults) {
        EXPECT_EQ(MigrationService::_deduceSanitizedDefaultValue(d.type), d.expected) << d.type;
    }
    // This default is not a fixed text, so the check is limited to its closing Z, the UTC form
    // used for stored dates.
    EXPECT_TRUE(
        MigrationService::_deduceSanitizedDefaultValue("DATETIME").toString().endsWith('Z'));
}

TEST_F(RunTest, SalesTakeTheirPaymentFromTheSourceColumns) {
    // Each sale takes a different path: 1 has both split amounts, 2 names a bank account as the
    // decimal 2.0, 3 names a customer account and a delivery account, and 4 has nothing but its
    // total.
    execSql(src,
            "CREATE TABLE TblAccounts (id INTEGER PRIMARY KEY, AType TEXT);"
            "INSERT INTO TblAccounts VALUES (1, 'cash'), (2, 'BANK'), (3, 'CUSTOMER');"
            "CREATE TABLE s (id INTEGER PRIMARY KEY, total REAL, CashSplit, BankSplit, "
            "ModeAccountID, DeliveryAccountID, status TEXT);"
            "INSERT INTO s VALUES (1, 50, 30, 20, 1, 0, 'completed'), (2, 12, 0, 0, 2.0, NULL, "
            "'Completed'), (3, 8, 0, 0, 3, 4, 'pending'), (4, 9, NULL, NULL, NULL, NULL, NULL);");
    // The capital in Orders matters: the payment rules must apply whatever the case of the table's
    // name.
    execSql(dst,
            "CREATE TABLE Orders (id INTEGER PRIMARY KEY AUTOINCREMENT, total REAL, "
            "payment_method TEXT, cash_amount REAL, card_amount REAL, order_type TEXT, status "
            "TEXT);");
    // No payment column is mapped. The run fills them itself from the split amounts and account
    // columns of the source row.
    run({map("s", "Orders", {{"total", "total"}, {"status", "status"}})});
    ASSERT_FALSE(recorder->last().error) << recorder->last().error->toStdString();
    QStringList got;
    for (const Row& r : rows("Orders")) {
        got << QStringLiteral("%1 %2/%3 %4 %5")
                   .arg(r.value(u"payment_method").toString())
                   .arg(r.value(u"cash_amount").toDouble())
                   .arg(r.value(u"card_amount").toDouble())
                   .arg(r.value(u"order_type").toString(), r.value(u"status").toString());
    }
    // Sale 1 keeps its amounts of 30 and 20. Sale 2 finds account 2 to be a bank, so its whole 12
    // is card; sales 3 and 4 fall back to cash for the full total. A delivery account of 0 or NULL
    // means Takeaway, 4 means Delivery. The status 'completed' gains its capital, 'pending' is
    // left alone.
    EXPECT_EQ(got, QStringList({"Split 30/20 Takeaway Completed", "Card 0/12 Takeaway Completed",
                                "Cash 8/0 Delivery pending", "Cash 9/0 Takeaway "}));

    // A delivery account that is not a number fails the table.
    execSql(src, "UPDATE s SET DeliveryAccountID = 'x' WHERE id = 4");
    // Clears the first run's rows, so that the count of 0 below shows what the second run left.
    // The source keeps its change to sale 4.
    execSql(dst, "DELETE FROM Orders");
    run({map("s", "Orders", {{"total", "total"}})});
    EXPECT_EQ(recorder->last().error, QString("DeliveryAccountID \"x\" is not a number"));
    EXPECT_EQ(target->getRecordCount("Orders"), 0);
}

TEST_F(RunTest, ValidationSumsMappedMoneyColumnsAndWarnsOfDroppedMappings) {
    // Row 2 has the text 'x' as its amount and kind B: the filter drops it from the first mapping,
    // and the second mapping meets it in its sum.
    execSql(src,
            "CREATE TABLE acc (id INTEGER PRIMARY KEY, kind TEXT, amt, price TEXT);"
            "INSERT INTO acc VALUES (1, 'A', 10.5, '1'), (2, 'B', 'x', '2'), (3, 'A', 4, '3');");
    // The row of 100 is there before the run. Validation counts and sums the whole target table,
    // so it appears as a difference of one row and 100.00.
    execSql(dst,
            "CREATE TABLE d (id INTEGER PRIMARY KEY AUTOINCREMENT, total_amount REAL, price "
            "TEXT, subtotal REAL);"
            "INSERT INTO d (total_amount) VALUES (100);");
    // Both mappings fill d. The first is run and the second is dropped with a message, yet both
    // are validated against the same target.
    run({map("acc", "d", {{"total_amount", "amt"}, {"price", "price"}}, {}, {},
             QString("kind = 'A'")),
         map("acc", "d", {{"total_amount", "amt"}})});
    const QStringList m = recorder->messages();
    EXPECT_TRUE(m.contains("Mapping acc -> d is not run: the table is filled from acc."));
    EXPECT_TRUE(m.contains("Validation - Table [d]: Source count = 2, Target count = 3 (Diff: 1)"));
    EXPECT_TRUE(m.contains(
        "Validation - Column [d.total_amount] Mapped Sum: Source = 14.50, Target = 114.50 "
        "(Diff: 100.00)"));
    // The dropped mapping has no filter and counts all 3 source rows. Its sum is still 10.5 + 4 =
    // 14.50, since 'x' adds nothing.
    EXPECT_TRUE(m.contains("Validation - Table [d]: Source count = 3, Target count = 3 (Diff: 0)"));
    EXPECT_TRUE(m.contains(
        "Validation - Column [d.total_amount] Mapped Sum: Source = 14.50, Target = 114.50 "
        "(Diff: 100.00)"));
    // The column price is mapped but is TEXT in d, so it gets no sum.
    EXPECT_TRUE(m.filter("[d.price]").isEmpty());
    // The copy reads its rows once and sums them as they go; the mapping that is not run is
    // read once for its sums.
    EXPECT_EQ(hook->pages, QStringList({"acc@0", "acc@0", "acc@3"}));
    // The column subtotal could hold money but no mapping fills it, so there is no source sum to
    // compare it with.
    EXPECT_TRUE(m.filter("[d.subtotal]").isEmpty());
    EXPECT_EQ(m.back(), "Migration Summary: Total records written: 6, Total warnings raised: 1");
}

// Names holding %1 or %2 would be filled in again if a message were built by chained arg() calls,
// putting one name inside another. The exact lines below catch that.
TEST_F(RunTest, NamesWithPlaceholdersPrintAsTheyAre) {
    // The first value is itself '%1', so the data is tested along with the names; the prices 1, 2
    // and 3 give the sum of 6.00.
    execSql(src,
            "CREATE TABLE \"%2 src\" (id INTEGER PRIMARY KEY, v TEXT, price REAL);"
            "INSERT INTO \"%2 src\" VALUES (1, '%1', 1), (2, 'b', 2), (3, 'c', 3);");
    execSql(dst,
            "CREATE TABLE \"%1 t%2\" (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT, "
            "\"%1 price\" REAL);");
    run({map("%2 src", "%1 t%2", {{"v", "v"}, {"%1 price", "price"}})});
    ASSERT_FALSE(recorder->last().error) << recorder->last().error->toStdString();
    const QStringList m = recorder->messages();
    for (const char* line : {
             "Topological sorting completed. Migration order: %1 t%2",
             "Migrating table: %2 src -> %1 t%2",
             "Found 3 records in source table %2 src.",
             "Successfully migrated 3 records into %1 t%2.",
             "Validation - Table [%1 t%2]: Source count = 3, Target count = 3 (Diff: 0)",
             "Validation - Rows of [%2 src -> %1 t%2]: 3 read, 3 migrated (0 with defaulted "
             "values), 0 left out",
             "Validation - Column [%1 t%2.%1 price] Mapped Sum: Source = 6.00, Target = 6.00 "
             "(Diff: 0.00)",
             "Migration Summary: Total records written: 3, Total warnings raised: 0",
         }) {
        EXPECT_TRUE(m.contains(QString(line))) << line;
    }
    // The text must arrive untouched: values are not to pass through the formatting of messages or
    // statements.
    EXPECT_EQ(rows("%1 t%2").front().value(u"v"), "%1");
}

TEST_F(RunTest, CancelDuringTheValidationEndsWithoutError) {
    // rowsSql leaves price NULL. The column is there because a mapped money column is what makes
    // the validation ask for a sum.
    execSql(src,
            "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT, price REAL);" + rowsSql("t", 300));
    execSql(dst, "CREATE TABLE d (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT, price REAL);");
    // Cancels at the first sum the validation asks of the target, a point reached after the rows
    // are copied.
    prepare = [&] {
        // The sum check reads the target's sums (the source's come from the copy).
        targetHook->beforeSum = [&](const QString&) { service->cancel(); };
    };
    run({map("t", "d", {{"v", "v"}, {"price", "price"}})});
    // The copied table was already complete, so a cancel this late takes none of its 300 rows
    // back.
    EXPECT_EQ(target->getRecordCount("d"), 300);
    // This heading proves that the cancel came during the validation and not before it. The ending
    // is the same message as for a cancel inside a table.
    EXPECT_TRUE(recorder->messages().contains("--- Post-Migration Validation Summary ---"));
    EXPECT_EQ(recorder->messages().back(), "Migration cancelled.");
    EXPECT_FALSE(recorder->last().error.has_value());
    EXPECT_FALSE(recorder->last().isRunning);
}

}  // namespace
