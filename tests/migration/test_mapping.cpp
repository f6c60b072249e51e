/*
 * Checks how a migration decides which source table and column feed which target one. The first
 * tests call the matching, conversion and default rules directly with small tables of cases, so
 * each rule can fail on its own. The automap test then runs the same rules together over two
 * connected SQLite files, where matched columns land in the field mappings and unmatched ones in
 * the default values. The last test covers the fixed Quillmark presets, which automap returns
 * instead of matched mappings once the source holds a TblCategory table.
 */
#include <gtest/gtest.h>

#include "migration_fixture.h"
#include "models/qt_printers.h"
#include "services/migration/mapping_service.h"

namespace {

// The defaults describe a nullable text column that is no key, so a case spells out only what
// matters to it. The flags follow the order key, nullable, identity.
ColumnMetadata col(const QString& name, const QString& type = "TEXT", bool pk = false,
                   bool nullable = true, bool identity = false) {
    return ColumnMetadata{name, type, pk, nullable, identity};
}

// The expected values fit twice the shared letter pairs over all pairs, with case and underscores
// dropped. "customer" has 7 pairs, "customers" 8, and they share 7, giving 14/15 = 0.9333;
// "unitcost" and "cost" give 6/10 = 0.6. "ab" and "ba" share letters but no pair, hence 0.
TEST(MappingService, StringSimilarity) {
    const struct {
        const char *a, *b;
        double expected;
    } cases[] = {{"customer", "customers", 0.9333},
                 {"unit_cost", "cost", 0.6},
                 {"SaleDate", "sale_date", 1.0},
                 {"a", "b", 0.0},
                 {"ab", "ba", 0.0},
                 {"", "", 1.0},
                 {"x", "", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // The tolerance absorbs the rounding of 14/15 to four digits.
        EXPECT_NEAR(MappingService::stringSimilarity(c.a, c.b), c.expected, 0.0001);
    }
}

// Synonyms are tried before likeness of names, so "Clients" finds "customers" although the words
// differ. For "product" the answer is "items" even though "stock" stands first among the targets,
// so the order of the targets does not decide there.
TEST(MappingService, FindMatchingTable) {
    const QStringList ours = {"categories", "items", "customers", "orders", "order_items"};
    const struct {
        const char* source;
        QStringList targets;
        std::optional<QString> expected;
    } cases[] = {
        {"Clients", ours, QString("customers")},
        {"tbl_sales", ours, QString("orders")},
        {"Staff", ours, std::nullopt},
        {"Order_Items2", ours, QString("order_items")},  // table forms drop digits
        {"product", {"stock", "items"}, QString("items")},
        // A group holding the source but none of the targets passes to the next rules.
        {"vendor", {"vendor_list"}, QString("vendor_list")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The comparison is between optionals, so "Staff" must give no value at all, not an empty
        // name.
        EXPECT_EQ(MappingService::findMatchingTable(c.source, c.targets), c.expected);
    }
}

// The cases follow the order of precedence. A key target takes the only source key whatever its
// name; with two keys the names decide, and "category_id" wins over an exact "id". The two barcode
// cases offer the same columns in opposite order and expect the first one each time, so the order
// of the source columns matters.
TEST(MappingService, FindMatchingColumn) {
    const ColumnMetadata id = col("id", "INTEGER", true, true, true);
    const struct {
        const char* what;
        ColumnMetadata target;
        QList<ColumnMetadata> source;
        std::optional<QString> expected;
    } cases[] = {
        {"the only source key",
         id,
         {col("Name"), col("ProductID", "INTEGER", true)},
         QString("ProductID")},
        {"two keys: the id group, suffix first",
         id,
         {col("category_id", "INTEGER", true), col("id", "INTEGER", true)},
         QString("category_id")},
        {"code group before barcode group",
         col("barcode"),
         {col("code"), col("barcode")},
         QString("code")},
        {"contains a synonym of four letters",
         col("barcode"),
         {col("barcode"), col("code")},
         QString("barcode")},
        {"name group", col("name"), {col("CustomerName")}, QString("CustomerName")},
        {"normalised names", col("is_weighted"), {col("IsWeighted")}, QString("IsWeighted")},
        {"similar enough", col("credit_limit"), {col("creditlimits")}, QString("creditlimits")},
        {"nothing alike", col("loyalty_points"), {col("zzz")}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MappingService::_findMatchingColumn(c.target, c.source), c.expected);
    }
}

// The target type comes first and the source type second, and swapping them changes the answer:
// BIT from INTEGER is IntToBoolBit, INTEGER from BIT is BoolToInt. An empty result means that no
// conversion is applied, as for REAL from TEXT. Lower-case type names must give the same choice.
TEST(MappingService, ConversionsAndDefaults) {
    const struct {
        const char *target, *source, *expected;
    } conversions[] = {{"DATETIME", "NVARCHAR", "StringToIsoDateTime"},
                       {"BIT", "INTEGER", "IntToBoolBit"},
                       {"BOOLEAN", "NUMBER", "IntToBoolBit"},
                       {"INTEGER", "TEXT", "StringToNum"},
                       {"decimal", "varchar", "StringToNum"},
                       {"INTEGER", "BIT", "BoolToInt"},
                       {"REAL", "TEXT", ""},
                       {"TEXT", "INTEGER", ""}};
    for (const auto& c : conversions) {
        SCOPED_TRACE(std::string(c.target) + " <- " + c.source);
        EXPECT_EQ(MappingService::chooseConversion(c.target, c.source), c.expected);
    }
    // A fixed moment is passed in, so the default for a DATETIME column can be compared as exact
    // text, milliseconds included.
    const DateTime moment = *DateTime::parse(u"2024-03-05T10:00:00");
    const struct {
        const char* type;
        QVariant expected;
    } defaults[] = {
        {"INTEGER", 0},     {"decimal(10,2)", 0}, {"DATETIME", QString("2024-03-05T10:00:00.000")},
        {"BIT", false},     {"boolean", false},   {"REAL", QString()},
        {"TEXT", QString()}};
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.type);
        const QVariant v = MappingService::_deduceDefaultValue(d.type, moment);
        EXPECT_EQ(v, d.expected);
        // QVariant compares numbers of different kinds by value, so 0 equals false. Only the type
        // id tells an INTEGER default from a BIT one.
        EXPECT_EQ(v.typeId(), d.expected.typeId());
    }
}

class AutomapTest : public MigrationTest {};

TEST_F(AutomapTest, MatchesTablesAndColumnsOrTakesThePresets) {
    const QString src = path("src.db"), dst = path("dst.db");
    execSql(src,
            "CREATE TABLE Clients (ClientID INTEGER PRIMARY KEY, FullName TEXT, Mobile TEXT, "
            "Joined TEXT);"
            "CREATE TABLE Staff (id INTEGER);");
    // The target mixes columns with a counterpart in Clients (name, phone, joined) and columns
    // without one (credit_limit, is_vip, visits), which have to end up with defaults.
    execSql(dst,
            "CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
            "phone TEXT, credit_limit REAL NOT NULL DEFAULT 5000.0, joined DATETIME NOT NULL, "
            "is_vip BIT NOT NULL, visits INTEGER NOT NULL);");
    auto source = connectedSource(src);
    auto target = connectedTarget(dst);
    const QList<TableMapping> maps = MappingService::automap(*source, *target);
    // Staff resembles no target table, so it is left out and Clients gives the only mapping.
    ASSERT_EQ(maps.size(), 1);
    const TableMapping& m = maps[0];
    EXPECT_EQ(m.sourceTable, "Clients");
    EXPECT_EQ(m.targetTable, "customers");
    EXPECT_EQ(m.fieldMappings.value("id"), "ClientID");
    EXPECT_EQ(m.fieldMappings.value("name"), "FullName");
    EXPECT_EQ(m.fieldMappings.value("phone"), "Mobile");
    EXPECT_EQ(m.fieldMappings.value("joined"), "Joined");
    EXPECT_EQ(m.typeTransformations.value("joined"), "StringToIsoDateTime");
    EXPECT_FALSE(m.fieldMappings.contains("credit_limit"));
    // The default follows from the REAL type alone and is an empty string; the 5000.0 declared in
    // the target schema is not taken over.
    EXPECT_EQ(m.defaultValues.value("credit_limit"), QVariant(QString()));
    EXPECT_EQ(m.defaultValues.value("is_vip"), QVariant(false));
    EXPECT_EQ(m.defaultValues.value("visits"), QVariant(0));

    // A TblCategory table (any case) gives the presets and nothing else.
    source->disconnect();
    // The table is added while the source engine is disconnected, and reconnecting lets the next
    // call see the changed schema.
    execSql(src, "CREATE TABLE tblCATEGORY (id INTEGER PRIMARY KEY, Name TEXT);");
    source->connect();
    // The target holds only customers, which no preset fills from TblCategory, so the result is
    // empty. Clients, matched a moment ago, is no longer considered.
    EXPECT_TRUE(MappingService::automap(*source, *target).isEmpty());
}

// A preset row appears only when both its tables exist, compared without regard to case and
// reported with the spelling each side uses, as in "tblproducts>ITEMS". TblAccounts feeds three
// targets and TblSettings none, so eight source tables give nine rows.
TEST(QuillmarkPresets, RowsFollowTheTablesBothSidesHold) {
    const QStringList ours = {"app_config", "users",  "categories",  "ITEMS",     "addons",
                              "customers",  "orders", "order_items", "suppliers", "accounts"};
    const QStringList all = {
        "TblCategory", "tblproducts", "TblAccounts", "TblTransactions", "TblTransactionsDetails",
        "TblAdons",    "TblUsers",    "TblSettings"};
    const QList<TableMapping> maps = MappingService::_getQuillmarkMappings(all, ours);
    QStringList pairs;
    // The order of the rows is part of the check, because the assertions below pick rows by index.
    for (const TableMapping& m : maps) pairs << m.sourceTable + ">" + m.targetTable;
    EXPECT_EQ(
        pairs,
        QStringList({"TblCategory>categories", "tblproducts>ITEMS", "TblAccounts>customers",
                     "TblAccounts>suppliers", "TblAccounts>accounts", "TblTransactions>orders",
                     "TblTransactionsDetails>order_items", "TblAdons>addons", "TblUsers>users"}));
    // Row 4 is TblAccounts to accounts. The filter is needed because the same source table also
    // feeds customers and suppliers.
    EXPECT_EQ(maps[4].sourceFilter, QString("AType = 'CASH' OR AType = 'BANK'"));
    // Integer and decimal defaults stay distinct kinds.
    EXPECT_EQ(maps[1].defaultValues.value("is_available").typeId(), QMetaType::Int);
    EXPECT_EQ(maps[1].defaultValues.value("low_stock_alert").typeId(), QMetaType::Double);
    EXPECT_EQ(maps[5].defaultValues.value("vat_rate").typeId(), QMetaType::Double);
    EXPECT_EQ(maps[8].defaultValues.value("role"), QVariant(QString("Cashier")));
    EXPECT_TRUE(maps[2].defaultValues.value("created_at").toString().endsWith(u'Z'));

    EXPECT_EQ(MappingService::_getQuillmarkMappings({"TblCategory", "TblProducts"}, ours).size(),
              2);
    QStringList noUsers = ours;
    noUsers.removeAll("users");
    // Without users on the target side only the TblUsers row drops out, leaving 8 of the 9.
    EXPECT_EQ(MappingService::_getQuillmarkMappings(all, noUsers).size(), 8);
    EXPECT_TRUE(MappingService::_getQuillmarkMappings(all, {"other"}).isEmpty());
}

}  // namespace
