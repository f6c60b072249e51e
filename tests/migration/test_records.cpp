#include <gtest/gtest.h>

#include "models/qt_printers.h"
#include "services/migration/db_engine.h"
#include "services/migration/migration_key.h"
#include "services/migration/migration_records.h"

namespace {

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
    b.fieldMappings.set("price", "Price");
    EXPECT_FALSE(a.fieldMappings.contains("price"));

    const TableMapping c = a.copyWith(std::nullopt, DefaultMap{{"unit", QString("Pcs")}});
    EXPECT_EQ(c.fieldMappings, a.fieldMappings);
    EXPECT_EQ(c.typeTransformations, a.typeTransformations);
    EXPECT_EQ(c.sourceFilter, a.sourceFilter);
    EXPECT_EQ(c.defaultValues.size(), 1);
}

TEST(MigrationRecords, MappingJsonKeepsKeyOrderAndValueKinds) {
    TableMapping m = sample();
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
    const ColumnMetadata c{"id", "INTEGER", true, true, true};
    EXPECT_EQ(c.toString(),
              "ColumnMetadata(name: id, type: INTEGER, isPrimaryKey: true, "
              "isNullable: true, isIdentity: true)");
    EXPECT_EQ(c.toJson().dump(),
              R"({"name":"id","type":"INTEGER","isPrimaryKey":true,"isNullable":true,)"
              R"("isIdentity":true})");
    const ForeignKeyMetadata fk{"order_id", "orders", ""};
    EXPECT_EQ(fk.toString(),
              "ForeignKeyMetadata(columnName: order_id, referencedTable: orders, "
              "referencedColumn: )");
    EXPECT_EQ(fk.toJson().dump(),
              R"({"columnName":"order_id","referencedTable":"orders","referencedColumn":""})");
}

TEST(MigrationKey, NumbersByValueTextsApart) {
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
            EXPECT_EQ(qHash(key(c.a)), qHash(key(c.b)));
        }
    }
    EXPECT_FALSE(MigrationKey::from(QVariant()).has_value());
}

}  // namespace
