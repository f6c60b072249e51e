/*
 * Runs the SQLite store against real database files in temporary folders, from single statements
 * and transactions to threads, backups, opening and closing. One fixture turns foreign keys on and
 * links two tables; the other uses the write-ahead log, so that reads can run while a transaction
 * is open. Each fixture test starts on a new, empty database, which is why ids can be expected to
 * start at 1. The tests of opening use no fixture, because they decide themselves what the first
 * and second open of one path do.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <atomic>
#include <chrono>
#include <thread>

#include "models/app_error.h"
#include "store/sqlite_store.h"

namespace {

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SqliteOpenCallbacks cb;
        // SQLite keeps this setting per connection, not in the file, and ignores it inside a
        // transaction. The cascade test and the failing child inserts depend on it.
        cb.configure = [](Store& db) { db.execute("PRAGMA foreign_keys = ON"); };
        cb.create = [](Store& db) {
            db.execute(
                "CREATE TABLE parent (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                "qty REAL DEFAULT 0.0)");
            db.execute(
                "CREATE TABLE child (id INTEGER PRIMARY KEY AUTOINCREMENT, parent_id INTEGER NOT "
                "NULL, FOREIGN KEY (parent_id) REFERENCES parent (id) ON DELETE CASCADE)");
        };
        store = SqliteStore::open(path(), cb);
    }
    QString path() const { return dir.filePath("t.db"); }
    int count(const QString& table) {
        // A table name cannot be a bound argument, so it is joined into the text. COUNT yields one
        // row even for an empty table, so front() has a row to return.
        return store->rawQuery("SELECT COUNT(*) AS n FROM " + table).front().value(u"n").toInt();
    }

    // Members are destroyed in reverse order: the store pointer is released before the folder that
    // holds its file is removed.
    QTemporaryDir dir;
    std::shared_ptr<SqliteStore> store;
};

TEST_F(SqliteStoreTest, InsertQueryUpdateDeleteWithBoundArguments) {
    const qint64 a = store->insert("parent", Row{{"name", "milk"}, {"qty", 2.5}});
    // The quotes and the SQL inside the name must arrive as plain data. The row leaves qty out, so
    // the column default of 0.0 applies.
    const qint64 b = store->insert("parent", Row{{"name", "it's \"quoted\"; DROP TABLE parent"}});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);

    Rows rows = store->query("parent",
                             {.where = "name = ?", .args = {"it's \"quoted\"; DROP TABLE parent"}});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].names(), (QStringList{"id", "name", "qty"}));
    EXPECT_EQ(rows[0].value(u"qty").toDouble(), 0.0);

    EXPECT_EQ(store->update("parent", Row{{"qty", 7}}, "id = ?", {a}), 1);
    // No row has id 99: an update that matches nothing reports 0 and does not throw.
    EXPECT_EQ(store->update("parent", Row{{"qty", 7}}, "id = ?", {99}), 0);
    EXPECT_EQ(store->first("parent", {.where = "id = ?", .args = {a}})->value(u"qty").toInt(), 7);

    // In descending order the ids are 2, 1; the offset skips 2 and the limit keeps 1, which is the
    // first row.
    rows = store->query("parent", {.orderBy = "id DESC", .limit = 1, .offset = 1});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(u"id").toLongLong(), a);

    EXPECT_EQ(store->remove("parent", "id = ?", {b}), 1);
    EXPECT_EQ(count("parent"), 1);
}

TEST_F(SqliteStoreTest, ValueKindsRoundTrip) {
    store->execute(
        "CREATE TABLE v (id INTEGER PRIMARY KEY, i INTEGER, r REAL, t TEXT, b BLOB, n TEXT)");
    // 1 << 40 is 1099511627776, whose low 32 bits are all zero, so a value cut to 32 bits anywhere
    // on the way would come back as 0.
    store->insert("v", Row{{"i", qint64(1) << 40},
                           {"r", 1.25},
                           {"t", QString::fromUtf8("حليب")},
                           {"b", QByteArray("\x00\x01", 2)},
                           {"n", QVariant()}});
    const Row r = store->query("v").front();
    EXPECT_EQ(r.value(u"i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(r.value(u"i").toLongLong(), qint64(1) << 40);
    EXPECT_EQ(r.value(u"r").typeId(), QMetaType::Double);
    EXPECT_EQ(r.value(u"t").toString(), QString::fromUtf8("حليب"));
    EXPECT_EQ(r.value(u"b").toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_TRUE(r.value(u"n").isNull());
    // A column that is not in the row reads as null too, so isNull() alone does not tell a missing
    // column from a stored NULL.
    EXPECT_TRUE(r.value(u"absent").isNull());
}

TEST_F(SqliteStoreTest, TransactionCommitsOrRollsBackAsAWhole) {
    // The callback's return value becomes the result of transaction(), which is how the new id
    // gets out.
    const qint64 id = store->transaction([](Store& tx) {
        const qint64 p = tx.insert("parent", Row{{"name", "a"}});
        tx.insert("child", Row{{"parent_id", p}});
        return p;
    });
    EXPECT_EQ(id, 1);

    // The first insert succeeds before the second one fails, so a count that stays at 1 proves
    // that the parent row was undone as well.
    EXPECT_THROW(store->transaction([](Store& tx) {
        tx.insert("parent", Row{{"name", "b"}});
        tx.insert("child", Row{{"parent_id", 999}});  // foreign key fails
    }),
                 StoreError);
    EXPECT_EQ(count("parent"), 1);

    // An exception from the callback's own code, with no database error involved, also rolls back
    // and still reaches the caller.
    EXPECT_THROW(store->transaction([](Store& tx) {
        tx.insert("parent", Row{{"name", "c"}});
        throw AppError("business failure");
    }),
                 AppError);
    EXPECT_EQ(count("parent"), 1);
    EXPECT_EQ(count("child"), 1);
}

TEST_F(SqliteStoreTest, NestedTransactionRollsBackOnlyItsPart) {
    store->transaction([](Store& tx) {
        tx.insert("parent", Row{{"name", "outer"}});
        // The exception is caught inside the outer callback, which then returns normally and
        // commits. Left uncaught, it would undo the outer row too.
        try {
            tx.transaction([](Store& inner) {
                inner.insert("parent", Row{{"name", "inner"}});
                throw AppError("inner fails");
            });
        } catch (const AppError&) {
        }
    });
    const Rows rows = store->query("parent");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(u"name").toString(), "outer");
}

TEST_F(SqliteStoreTest, ForeignKeysAreEnforcedWithCascade) {
    const qint64 p = store->insert("parent", Row{{"name", "a"}});
    store->insert("child", Row{{"parent_id", p}});
    EXPECT_THROW(store->insert("child", Row{{"parent_id", 42}}), StoreError);
    // Only the parent is removed here; its child row goes through ON DELETE CASCADE.
    store->remove("parent", "id = ?", {p});
    EXPECT_EQ(count("child"), 0);
}

TEST_F(SqliteStoreTest, TransactionsFromManyThreadsDoNotInterleave) {
    // Each transaction writes a pair of rows; with interleaving, a reader or a rollback
    // would see or lose half pairs.
    constexpr int kThreads = 8, kPerThread = 50;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                try {
                    store->transaction([&](Store& tx) {
                        const qint64 p = tx.insert("parent", Row{{"name", QString::number(t)}});
                        tx.insert("child", Row{{"parent_id", p}});
                        // Thrown after both inserts, so a rollback has a whole pair to undo. i is
                        // 0, 5, ... 45, which makes 10 of the 50 rounds in each thread.
                        if (i % 5 == 0) throw AppError("undo");
                    });
                } catch (const AppError&) {
                    ++failures;
                }
                // A read outside the transaction, mixed in with the transactions of the other
                // threads.
                store->query("parent", {.limit = 1});
            }
        });
    }
    for (auto& th : threads) th.join();
    // 8 * 50 / 5 = 80 transactions are undone, which leaves 400 - 80 = 320 pairs.
    EXPECT_EQ(failures.load(), kThreads * kPerThread / 5);
    EXPECT_EQ(count("parent"), kThreads * kPerThread * 4 / 5);
    EXPECT_EQ(count("child"), count("parent"));
}

TEST_F(SqliteStoreTest, ErrorsCarryTheStoreMessage) {
    try {
        store->rawQuery("SELECT * FROM missing_table");
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("no such table")) << e.message().toStdString();
    }
    // SQLite itself reads an unbound placeholder as NULL, so the mismatch has to be detected by
    // the store.
    EXPECT_THROW(store->rawQuery("SELECT ?", {}), StoreError);  // argument count
}

TEST_F(SqliteStoreTest, BackupIsAConsistentCopy) {
    store->insert("parent", Row{{"name", "kept"}});
    const QString copy = dir.filePath("copy.db");
    store->backupTo(copy);
    // Opened without callbacks: the table and its row must both come from the copied file.
    auto other = SqliteStore::open(copy);
    EXPECT_EQ(other->query("parent").size(), 1);
}

// ---- Reads beside the writer (WAL) ----------------------------------------------------

// The store as the system opens its own: write-ahead log, so reads run on connections of
// their own beside the writer.
class WalStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SqliteOpenCallbacks cb;
        cb.configure = [](Store& db) { db.execute("PRAGMA journal_mode = WAL"); };
        cb.create = [](Store& db) {
            db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, qty REAL, data BLOB)");
        };
        store = SqliteStore::open(dir.filePath("wal.db"), cb);
        // Stops here if the mode did not take hold, since the tests below rely on reads that do
        // not need the writer.
        ASSERT_TRUE(store->readsBeside());
    }
    // Takes the base type, so the same query can run through a transaction or through the store
    // itself.
    QStringList names(Store& db) {
        QStringList out;
        for (const Row& r : db.rawQuery("SELECT name FROM t ORDER BY id"))
            out << r.valueAt(0).toString();
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<SqliteStore> store;
};

// Waits (at most 20 s) until `done` holds.
template <class Pred>
bool waitUntil(Pred done) {
    // The steady clock is not moved by changes to the system time, so the limit holds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(WalStoreTest, AReadNeitherWaitsForAnOpenTransactionNorSeesItsWrites) {
    store->insert("t", Row{{"name", "committed"}});
    // These two flags fix the order: the writer sets inside once its row is pending, then keeps
    // the transaction open until the main thread sets readDone.
    std::atomic<bool> inside = false, readDone = false;
    QStringList seenByWriter, seenThroughStore;
    std::thread writer([&] {
        store->transaction([&](Store& tx) {
            tx.insert("t", Row{{"name", "pending"}});
            seenByWriter = names(tx);
            seenThroughStore = names(*store);  // the same thread: its own writes
            inside = true;
            // A failed assertion returns from this callback only, so the transaction would still
            // end and the thread could be joined.
            ASSERT_TRUE(waitUntil([&] { return readDone.load(); }));
        });
    });
    ASSERT_TRUE(waitUntil([&] { return inside.load(); }));
    // The transaction still holds the writer: this read would wait forever on it.
    EXPECT_EQ(names(*store), QStringList{"committed"});
    // Must come before join(), or the writer would sit in its wait until the time limit.
    readDone = true;
    writer.join();
    EXPECT_EQ(seenByWriter, (QStringList{"committed", "pending"}));
    EXPECT_EQ(seenThroughStore, seenByWriter);
    EXPECT_EQ(names(*store), (QStringList{"committed", "pending"}));
}

TEST_F(WalStoreTest, ScanReadsEachRowInPlaceAsARowHoldsIt) {
    // The four rows cover a blob, columns left out, a whole number in a REAL column, explicit
    // nulls, text outside ASCII and a negative number.
    store->insert("t", Row{{"name", "milk"}, {"qty", 2.5}, {"data", QByteArray("\x01\x02", 2)}});
    store->insert("t", Row{{"name", "milk"}, {"qty", 3}});
    store->insert("t", Row{{"name", QVariant()}, {"qty", QVariant()}});
    store->insert("t", Row{{"name", "حليب"}, {"qty", -1.25}});
    const Rows rows = store->rawQuery("SELECT * FROM t ORDER BY id");
    int n = 0;
    QStringList texts;
    store->scan("SELECT * FROM t ORDER BY id", {}, [&](const ResultRow& r) {
        // Keeps the index below in range if the scan delivers more rows than the query did.
        ASSERT_LT(n, rows.size());
        const Row& row = rows[n++];
        ASSERT_EQ(r.columnCount(), row.size());
        for (int i = 0; i < r.columnCount(); ++i) {
            EXPECT_EQ(r.columnName(i), row.nameAt(i));
            // n has already moved on, so the message counts rows from 1 and columns from 0: "2:1"
            // is the name in the second row.
            EXPECT_EQ(r.value(i), row.valueAt(i)) << n << ":" << i;
        }
        const int name = r.indexOf(u"name");
        EXPECT_EQ(name, 1);
        EXPECT_EQ(r.indexOf(u"no_such_column"), -1);
        // The kind is checked first because the third row holds a null name.
        texts << (r.kind(name) == ResultRow::Kind::Text ? r.text(name) : QStringLiteral("(null)"));
    });
    EXPECT_EQ(n, rows.size());
    EXPECT_EQ(texts, (QStringList{"milk", "milk", "(null)", "حليب"}));
}

TEST_F(WalStoreTest, CloseWaitsForAReadInFlightAndLaterReadsFailCleanly) {
    for (int i = 0; i < 5; ++i) store->insert("t", Row{{"name", QString::number(i)}});
    std::atomic<bool> reading = false, release = false;
    std::atomic<int> rowsRead = 0;
    std::thread reader([&] {
        store->scan("SELECT * FROM t", {}, [&](const ResultRow&) {
            reading = true;
            // Holds the scan at its first row; once release is set, the later rows pass straight
            // through.
            waitUntil([&] { return release.load(); });
            ++rowsRead;
        });
    });
    ASSERT_TRUE(waitUntil([&] { return reading.load(); }));
    std::atomic<bool> closed = false;
    std::thread closer([&] {
        store->close();
        closed = true;
    });
    // The reader is known to be inside its scan by now, so close() meets a read in flight whether
    // it has begun already or begins after this.
    release = true;
    closer.join();
    reader.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(rowsRead.load(), 5);  // the read ended whole before the connection went
    EXPECT_THROW(store->rawQuery("SELECT * FROM t"), StoreError);
    EXPECT_FALSE(QFile::exists(dir.filePath("wal.db-wal")));  // folded back into the file
}

TEST(SqliteStoreOpen, CreateRunsOnceAndOpenEveryTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.db");
    int creates = 0, opens = 0;
    SqliteOpenCallbacks cb;
    cb.create = [&](Store& db) {
        ++creates;
        db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    };
    cb.open = [&](Store&) { ++opens; };
    // Closed at once, so the second open has to judge by the file whether it is new.
    SqliteStore::open(path, cb)->close();
    SqliteStore::open(path, cb)->close();
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(opens, 2);
}

TEST(SqliteStoreOpen, FailedCreateLeavesNothingAndOpenFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.db");
    SqliteOpenCallbacks cb;
    cb.create = [](Store& db) {
        db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
        throw StoreError("seed failed");
    };
    EXPECT_THROW(SqliteStore::open(path, cb), StoreError);
    // The empty create callback makes no table, so a table t found here could only be left over
    // from the failed open.
    auto plain = SqliteStore::open(path, SqliteOpenCallbacks{.create = [](Store&) {}});
    EXPECT_TRUE(plain->rawQuery("SELECT name FROM sqlite_master WHERE name = 't'").isEmpty());
}

TEST(SqliteStoreOpen, FileThatIsNoDatabaseIsRefusedAndLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.db");
    // 42 characters repeated 40 times give 1680 bytes, well past the 100-byte header of a database
    // file. An empty file would not do, as SQLite accepts it as a new database.
    const QByteArray junk = QByteArray("this is not a database at all, just text. ").repeated(40);
    {
        // The inner scope closes the file, so the bytes are written out before the store opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    bool created = false;
    SqliteOpenCallbacks cb;
    cb.create = [&](Store&) { created = true; };
    EXPECT_THROW(SqliteStore::open(path, cb), StoreError);
    EXPECT_FALSE(created);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

TEST(QuoteIdentifier, DoublesInnerQuotes) {
    // The name a"b becomes "a""b": the inner quote is doubled and the whole is wrapped in quotes.
    EXPECT_EQ(quoteIdentifier("a\"b"), "\"a\"\"b\"");
}

}  // namespace
