/*
 * Checks the value types a migration run passes around: table mappings, progress snapshots,
 * metadata, log entries, the shared log, and the keys that translate old ids into new ones. No
 * database is opened; values are built, copied or changed, then compared with each other or with
 * exact JSON and text. Most cases guard independence between copies, since a listener may hold a
 * log snapshot while the run goes on appending. The key tests settle when two source values count
 * as the same id, and the map and set tests rest on that rule.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "models/qt_printers.h"
#include "services/migration/db_engine.h"
#include "services/migration/migration_key.h"
#include "services/migration/migration_records.h"

namespace {

// Gives each caller a fresh mapping. Its defaults hold an integer 1 and a decimal 0.0 on purpose,
// so the JSON and equality checks can tell the two kinds of number apart.
TableMapping sample() {
    return TableMapping{"TblProducts",
                        "items",
                        std::nullopt,
                        {{"id", "id"}, {"name", "Name"}},
                        {{"is_available", 1}, {"low_stock_alert", 0.0}},
                        {{"is_weighted", "BoolToInt"}}};
}

TEST(MigrationRecords, CopyWithCopiesTheMapsItIsNotGiven) {
    const TableMapping a = sample();
    TableMapping b = a.copyWith();
    EXPECT_EQ(b, a);
    // The change comes after the equality check: b starts equal to a, then gains a field that a
    // must not see.
    b.fieldMappings.set("price", "Price");
    EXPECT_FALSE(a.fieldMappings.contains("price"));

    // The first argument is left out and keeps the field mappings; the given defaults replace the
    // old map whole rather than merging, so two defaults become one.
    const TableMapping c = a.copyWith(std::nullopt, DefaultMap{{"unit", QString("Pcs")}});
    EXPECT_EQ(c.fieldMappings, a.fieldMappings);
    EXPECT_EQ(c.typeTransformations, a.typeTransformations);
    EXPECT_EQ(c.sourceFilter, a.sourceFilter);
    EXPECT_EQ(c.defaultValues.size(), 1);
}

TEST(MigrationRecords, MappingJsonKeepsKeyOrderAndValueKinds) {
    TableMapping m = sample();
    // The dump is compared as exact text, so a changed key order fails here, as does 0.0 printed
    // as 0. An absent filter is written as null, not dropped.
    EXPECT_EQ(m.toJson().dump(),
              R"({"sourceTable":"TblProducts","targetTable":"items","sourceFilter":null,)"
              R"("fieldMappings":{"id":"id","name":"Name"},)"
              R"("defaultValues":{"is_available":1,"low_stock_alert":0.0},)"
              R"("typeTransformations":{"is_weighted":"BoolToInt"}})");
    m.sourceFilter = "AType = 'CUSTOMER'";
    EXPECT_EQ(m.toJson()["sourceFilter"], "AType = 'CUSTOMER'");
    // An integer default and a decimal default of the same value are different mappings.
    EXPECT_FALSE(sample().copyWith(std::nullopt, DefaultMap{{"is_available", 1.0},
                                                            {"low_stock_alert", 0.0}}) == sample());
}

TEST(MigrationRecords, ProgressCopyWithKeepsWhatItIsNotGiven) {
    MigrationProgress p{9, 3, "items", 600, 250, {}, true, QString("boom")};
    // The sixth argument is the one that lands on isRunning. Stopping a run through such a copy
    // must keep its counts and its error.
    const MigrationProgress q =
        p.copyWith({}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_FALSE(q.isRunning);
    EXPECT_EQ(q.totalTables, 9);
    EXPECT_EQ(q.completedTables, 3);
    EXPECT_EQ(q.currentTable, "items");
    EXPECT_EQ(q.currentTableTotalRecords, 600);
    EXPECT_EQ(q.currentTableMigratedRecords, 250);
    EXPECT_EQ(q.error, QString("boom"));
}

TEST(MigrationRecords, TextForms) {
    EXPECT_EQ((MigrationLogEntry{LogLevel::error, "x", {}}).toString(), "[ERROR] x");
    EXPECT_EQ((MigrationLogEntry{LogLevel::warning, "w", {}}).toString(), "[WARNING] w");
    EXPECT_EQ(logLevelText(LogLevel::info), "LogLevel.info");
    // Primary key and nullable are both true here: the record repeats the flags it was given and
    // does not derive one from the other.
    const ColumnMetadata c{"id", "INTEGER", true, true, true};
    EXPECT_EQ(c.toString(),
              "ColumnMetadata(name: id, type: INTEGER, isPrimaryKey: true, "
              "isNullable: true, isIdentity: true)");
    EXPECT_EQ(c.toJson().dump(),
              R"({"name":"id","type":"INTEGER","isPrimaryKey":true,"isNullable":true,)"
              R"("isIdentity":true})");
    // An empty referenced column stays in both text forms as an empty value instead of being left
    // out.
    const ForeignKeyMetadata fk{"order_id", "orders", ""};
    EXPECT_EQ(fk.toString(),
              "ForeignKeyMetadata(columnName: order_id, referencedTable: orders, "
              "referencedColumn: )");
    EXPECT_EQ(fk.toJson().dump(),
              R"({"columnName":"order_id","referencedTable":"orders","referencedColumn":""})");
}

QStringList messagesOf(const MigrationLog& log) {
    QStringList out;
    for (const MigrationLogEntry& e : log) out << e.message;
    return out;
}

MigrationLogEntry entry(const QString& message) {
    return MigrationLogEntry{LogLevel::info, message, {}};
}

TEST(MigrationLog, CopiesShareTheEntriesAndStayValues) {
    MigrationLog run;
    for (int i = 0; i < 2500; ++i) run.append(entry(QString::number(i)));  // three chunks
    const MigrationLog snapshot = run;
    run.append(entry("later"));
    EXPECT_EQ(snapshot.size(), 2500);
    EXPECT_EQ(snapshot.last().message, "2499");
    EXPECT_EQ(run.size(), 2501);
    // A log continues another when it was grown from it: run holds the snapshot's 2500 entries
    // plus one, so the reverse is false. An empty log is continued by run as well.
    EXPECT_TRUE(run.continues(snapshot));
    EXPECT_FALSE(snapshot.continues(run));
    EXPECT_TRUE(run.continues(MigrationLog()));

    // Appending to the shorter copy leaves the longer one as it was.
    MigrationLog branch = snapshot;
    // Index 2500 is already taken by "later" in run, so the branch needs entries of its own from
    // here. It then no longer continues the snapshot, although its first 2500 entries are still
    // equal in content.
    branch.append(entry("branch"));
    EXPECT_EQ(branch.last().message, "branch");
    EXPECT_EQ(run.last().message, "later");
    EXPECT_EQ(run.at(2500).message, "later");
    EXPECT_FALSE(branch.continues(snapshot));
    EXPECT_FALSE(branch == run);
    EXPECT_TRUE(branch.toList().mid(0, 2500) == snapshot.toList());

    MigrationLog cleared = run;
    cleared.clear();
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_EQ(run.size(), 2501);
    EXPECT_EQ(messagesOf(MigrationLog{entry("a"), entry("b")}), QStringList({"a", "b"}));
    // Two logs built apart are equal when their entries are; shared storage is not required.
    EXPECT_TRUE((MigrationLog{entry("a")}) == (MigrationLog{entry("a")}));
}

// The run appends on its thread while a listener reads the snapshots it was handed.
TEST(MigrationLog, SnapshotsReadWhileTheRunAppends) {
    MigrationLog run;
    // Starts with one empty log, so back() is valid even if the reader gets there before the first
    // snapshot is pushed.
    std::vector<MigrationLog> handed(1);
    std::mutex mutex;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            run.append(entry(QString::number(i)));
            // Hands over 80 snapshots, at i = 0, 250 and so on up to 19750; the first holds one
            // entry.
            if (i % 250 == 0) {
                // The mutex guards the vector of snapshots, not the log: append runs outside it,
                // which is the overlap under test.
                std::lock_guard lock(mutex);
                handed.push_back(run);
            }
        }
        done = true;
    });
    while (!done) {
        MigrationLog latest;
        {
            std::lock_guard lock(mutex);
            latest = handed.back();
        }
        // Reads after the lock is released. Each message is its own index, so an entry from a
        // wrong place shows at once; steps of 97 reach into all chunks cheaply.
        for (qsizetype i = 0; i < latest.size(); i += 97) {
            ASSERT_EQ(latest.at(i).message, QString::number(i));
        }
    }
    writer.join();
    EXPECT_EQ(run.size(), 20000);
}

TEST(MigrationKey, NumbersByValueTextsApart) {
    // Dereferences the optional, so it suits non-null values; a null has no key, as the last check
    // shows.
    auto key = [](const QVariant& v) { return *MigrationKey::from(v); };
    const struct {
        QVariant a, b;
        bool equal;
    } cases[] = {
        {qint64(5), 5.0, true},
        {5, qint64(5), true},
        {qint64(5), QString("5"), false},
        {5.5, 5.5, true},
        {5.5, qint64(5), false},
        {QString("A1"), QString("A1"), true},
        {QString("a1"), QString("A1"), false},
        // 2^53 + 1 is no double; it must stay apart from 2^53.
        {qint64(9007199254740993LL), qint64(9007199254740992LL), false},
        {qint64(9007199254740992LL), 9007199254740992.0, true},
        {QByteArray("k"), QString("k"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.a.toString() + " vs " + c.b.toString()).toStdString());
        EXPECT_EQ(key(c.a) == key(c.b), c.equal);
        if (c.equal) {
            // Equal keys must hash alike or a lookup of 5.0 would miss an entry stored under 5.
            // Unequal keys may collide, so their hashes are not compared.
            EXPECT_EQ(qHash(key(c.a)), qHash(key(c.b)));
        }
    }
    EXPECT_FALSE(MigrationKey::from(QVariant()).has_value());
}

// Key maps and sets answer alike whether their integer keys are dense, sparse, coming down
// or mixed with other kinds of keys.
TEST(MigrationKey, MapsAndSetsOfKeys) {
    const struct {
        const char* name;
        QList<QVariant> keys;
    } cases[] = {
        {"dense", {qint64(1), qint64(2), qint64(3), qint64(5)}},
        {"coming down", {qint64(9000), qint64(8000), qint64(10), qint64(3)}},
        {"sparse", {qint64(1), qint64(1) << 40, qint64(-7), qint64(77)}},
        {"mixed", {qint64(4), QString("A1"), 5.0, QByteArray("b"), qint64(6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyMap map;
        KeySet set;
        qint64 target = 100;
        for (const QVariant& k : c.keys) {
            map.insert(k, QVariant(++target));
            set.insert(k);
        }
        // Restarts the count so that the second pass expects the same targets: the first key maps
        // to 101, the second to 102.
        target = 100;
        for (const QVariant& k : c.keys) {
            EXPECT_EQ(map.value(k), QVariant(++target)) << k.toString().toStdString();
            EXPECT_TRUE(set.contains(k)) << k.toString().toStdString();
        }
        // Keys that must miss: 2000 lies inside the span of the "coming down" keys without being
        // one, and the text "5" is not the number 5.
        for (const QVariant& k : {QVariant(qint64(2000)), QVariant(QString("5")), QVariant(0)}) {
            if (c.keys.contains(k)) continue;
            EXPECT_TRUE(map.value(k).isNull()) << k.toString().toStdString();
            EXPECT_FALSE(set.contains(k)) << k.toString().toStdString();
        }
    }
    // The same key again is mapped anew; 5 and 5.0 are one key; a text target is kept too.
    KeyMap map;
    map.insert(qint64(5), QVariant(qint64(50)));
    map.insert(5.0, QVariant(qint64(51)));
    EXPECT_EQ(map.value(qint64(5)), QVariant(qint64(51)));
    map.insert(qint64(5), QVariant(QString("t5")));
    EXPECT_EQ(map.value(5.0), QVariant(QString("t5")));
}

}  // namespace
