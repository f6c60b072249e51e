// The catalogue import over a real SQLite store.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "import_fixture.h"
#include "models/pricing_rules.h"
#include "services/xlsx/xlsx_error.h"
#include "support/await.h"
#include "support/openpyxl.h"

namespace {

// The rows in these tests follow this column order: {"", "Whole Milk 1L", "9", ...} has no
// barcode, a name and a price of 9.
const QStringList kHeader = {"Barcode", "Name",     "Price",  "Cost",
                             "Stock",   "Category", "Weight", "Add-ons"};

QByteArray sampleBytes(AppState& state) {
    return await(state.getSampleMenuExcel());
}

}  // namespace

// Imports with clearFirst set, so the seeded items go and the counts below are the sample's alone:
// three rows, three items, three categories.
TEST_F(ImportTest, TheSampleImportsIntoAnEmptyCatalogue) {
    const QByteArray sample = sampleBytes(*state);
    EXPECT_EQ(import(sample, true), 3);

    EXPECT_EQ(count("items"), 3);
    QStringList categories;
    for (const Row& r : db()->query("categories", {.orderBy = "id"})) {
        categories << r.value(u"name").toString();
    }
    // Ordered by id, the names show that categories are created in the order the sample's rows
    // first mention them: drink, apple, chips.
    EXPECT_EQ(categories, QStringList({"Beverages", "Fruits & Veggies", "Snacks"}));
    const Item apple = item("Fresh Apple / تفاح طازج");
    EXPECT_TRUE(apple.is_weighted);
    // The unit comes from the weight flag: 1 on the apple gives "Kg", 0 on the drink gives "Pcs".
    EXPECT_EQ(apple.unit, "Kg");
    EXPECT_EQ(apple.barcode, QString(""));
    EXPECT_EQ(apple.price, 8.0);
    EXPECT_EQ(apple.cost, 3.5);
    EXPECT_EQ(apple.stock, 50.0);
    const Item drink = item("Soft Drink Can 330 ml / مشروب غازي علبة 330 مل");
    EXPECT_EQ(drink.barcode, QString("6901234567890"));
    EXPECT_EQ(drink.unit, "Pcs");
    EXPECT_EQ(categoryOf(drink), "Beverages");
    // The state reloaded its lists.
    EXPECT_EQ(state->categories.size(), 3);

    // Importing it again updates the same three items.
    EXPECT_EQ(import(sample), 3);
    // The number returned counts the rows applied, not the items created: it is 3 again while the
    // table still holds three items.
    EXPECT_EQ(count("items"), 3);
    EXPECT_EQ(count("categories"), 3);
}

// Reads the file with a second, independent library, so an error shared by this program's own
// writer and reader would still show. The types matter too: barcodes must stay text, a price of 8
// must read as an integer and 2.5 as a float.
TEST_F(ImportTest, OpenpyxlReadsTheSampleWithItsTypes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sample_menu.xlsx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sampleBytes(*state));
    // Closing flushes the bytes to disk before openpyxlCells opens the same path.
    f.close();
    const QJsonObject got = openpyxlCells(path);
    const QJsonObject want = QJsonDocument::fromJson(R"json({"sheets": ["Sheet1"], "Sheet1": [
        [["str", "Barcode / باركود"], ["str", "Item Name / اسم المنتج"], ["str", "Price / السعر"],
         ["str", "Cost / التكلفة"], ["str", "Current Stock / المخزون الحالي"],
         ["str", "Category / الفئة"], ["str", "Is Weight Item / ميزان (1/0)"]],
        [["str", "6901234567890"], ["str", "Soft Drink Can 330 ml / مشروب غازي علبة 330 مل"],
         ["float", 2.5], ["float", 1.2], ["int", 100], ["str", "Beverages"], ["int", 0]],
        [["none", null], ["str", "Fresh Apple / تفاح طازج"], ["int", 8], ["float", 3.5],
         ["int", 50], ["str", "Fruits & Veggies"], ["int", 1]],
        [["str", "8801234567891"], ["str", "Potato Chips / رقائق البطاطس"], ["int", 5],
         ["int", 2], ["int", 30], ["str", "Snacks"], ["int", 0]]]})json")
                                 .object();
    // Comparing compact JSON text makes a failure print both documents whole. QJsonObject keeps
    // its keys sorted, so the order in which the sheets were listed has no effect.
    EXPECT_EQ(QJsonDocument(got).toJson(QJsonDocument::Compact).toStdString(),
              QJsonDocument(want).toJson(QJsonDocument::Compact).toStdString());
}

// Rows are applied in sheet order and each can match an item that an earlier row created or
// renamed. A barcode or a name finds the item, and a blank cell leaves the stored value alone.
TEST_F(ImportTest, RowsMatchTheWholeStoreAndKeepWhatTheyLeaveBlank) {
    const Item milkBefore = item("Whole Milk 1L");  // barcode 100001, a "Bottle", stock 50
    const Item bread = item("White Bread Loaf");
    const int itemsBefore = count("items");
    const int addonsBefore = count("addons");

    const QByteArray workbook = textWorkbook({
        kHeader,
        // By barcode: a new name and price; stock, cost, category and unit stay.
        {"100001", "Milk 1L", "8.25", "", "", "", "", ""},
        // By name, ignoring case and spaces: the barcode is added, the rest is the row's.
        {"B-77", "  white bread LOAF ", "5", "3.25", "12", "Bakery", "0", "Butter; ;butter;Jam"},
        // A new barcode twice: one new item, updated by the second row.
        {"NEW-1", "Dates", "20", "12", "5", "", "1", ""},
        {"NEW-1", "Dates Premium", "", "", "9", "", "", "gift wrapping"},
        // A new item found again by the name the first row gave it.
        {"", "Milk 1l", "", "", "", "Dairy", "", ""},
    });
    // Five rows touch three items: sheet rows 2 and 6 the milk, row 3 the bread, rows 4 and 5 the
    // dates.
    EXPECT_EQ(import(workbook), 5);

    // Looked up as the last matching row spells it, since that row's name replaces "Milk 1L" from
    // row 2.
    const Item milk = item("Milk 1l");
    EXPECT_EQ(milk.id, milkBefore.id);
    EXPECT_EQ(milk.price, 8.25);
    EXPECT_EQ(milk.cost, milkBefore.cost);
    EXPECT_EQ(milk.stock, milkBefore.stock);
    // Both milk rows leave the weight cell blank, so the unit is not recomputed and "Bottle"
    // survives.
    EXPECT_EQ(milk.unit, "Bottle");
    EXPECT_EQ(milk.sku, milkBefore.sku);
    EXPECT_EQ(milk.supplier_id, milkBefore.supplier_id);
    EXPECT_EQ(milk.barcode, QString("100001"));
    EXPECT_EQ(categoryOf(milk), "Dairy");

    // The spaces around the name in the sheet are not stored, so the trimmed text finds the item.
    const Item loaf = item("white bread LOAF");
    EXPECT_EQ(loaf.id, bread.id);
    EXPECT_EQ(loaf.barcode, QString("B-77"));
    EXPECT_EQ(loaf.price, 5.0);
    EXPECT_EQ(loaf.cost, 3.25);
    EXPECT_EQ(loaf.stock, 12.0);
    EXPECT_EQ(loaf.unit, "Pcs");  // the flag is given, so the unit follows it
    EXPECT_EQ(categoryOf(loaf), "Bakery");

    const Item dates = item("Dates Premium");
    EXPECT_EQ(dates.barcode, QString("NEW-1"));
    // The second row leaves the price blank, so 20 stays from the first, while its stock of 9
    // replaces 5. The weight flag of the first row holds in the same way.
    EXPECT_EQ(dates.price, 20.0);
    EXPECT_EQ(dates.stock, 9.0);
    EXPECT_TRUE(dates.is_weighted);
    EXPECT_EQ(dates.unit, "Kg");
    EXPECT_EQ(categoryOf(dates), "General");  // a blank category on a new row

    // The dates are the only new item; the other rows matched items already in the store.
    EXPECT_EQ(count("items"), itemsBefore + 1);
    // "Butter" once, "Jam"; "gift wrapping" is the seeded "Gift Wrapping".
    EXPECT_EQ(count("addons"), addonsBefore + 2);
    const auto butter = db()->first("addons", {.where = "name = 'Butter'"});
    ASSERT_TRUE(butter);
    // The sheet carries only the names of add-ons, so a new one gets its price from the import: 5
    // for Butter.
    EXPECT_EQ(butter->value(u"price").toDouble(), 5.0);
}

TEST_F(ImportTest, APriceOnlySheetChangesOnlyPrices) {
    const Item before = item("Bulk Bananas");  // 200001, weighed in "Kg"
    EXPECT_EQ(import(textWorkbook(
                  {{"Barcode", "Item Name", "Selling Price"}, {"200001", "Bulk Bananas", "7.25"}})),
              1);
    // Comparing the whole item with a copy that differs only in price also covers the columns the
    // sheet does not have, such as stock, unit and category.
    Item want = before;
    want.price = 7.25;
    EXPECT_EQ(item("Bulk Bananas"), want);
}

// Covers three ways an import ends without a change: a clash found in a late row, a workbook that
// cannot be read, and one that has nothing to import.
TEST_F(ImportTest, AFailedImportLeavesEveryTableAsItWas) {
    const qint64 milk = item("Whole Milk 1L").id.value();
    // Gives the seeded store a packing whose barcode the third data row will claim for a product.
    h.insertItemPacking(ProductPacking(milk, "Crate", "CR-12", 12.0, 80.0));
    const QStringList before = storeSnapshot(*db());

    // The first two data rows are good and bring a new item, category and add-on and a changed
    // price. An equal snapshot afterwards shows that none of these stay when row 4 is refused.
    const QByteArray packingClash = textWorkbook({
        kHeader,
        {"NEW-2", "Figs", "10", "5", "1", "Fruit", "0", "Honey"},
        {"", "Whole Milk 1L", "9", "", "", "", "", ""},
        {"CR-12", "Milk crate", "80", "", "", "", "", ""},
    });
    EXPECT_EQ(appErrorOf([&] { import(packingClash); }),
              "Row 4: the barcode CR-12 belongs to the packing \"Crate\"; give the product a "
              "barcode of its own.");
    EXPECT_EQ(storeSnapshot(*db()), before);

    // A damaged workbook with the catalogue to be emptied first: nothing is emptied.
    const QByteArray sample = sampleBytes(*state);
    // An xlsx file is a zip archive that ends with a directory record of at least 22 bytes, so
    // cutting 30 bytes damages it.
    EXPECT_THROW(import(sample.left(sample.size() - 30), true), XlsxError);
    EXPECT_EQ(storeSnapshot(*db()), before);
    EXPECT_THROW(import("not a workbook", true), XlsxError);
    EXPECT_EQ(storeSnapshot(*db()), before);

    // A workbook without a row to import never empties the catalogue.
    EXPECT_EQ(import(textWorkbook({kHeader}), true), 0);
    // The only data row has no name and is left out, so there is nothing to import and the request
    // to empty the catalogue is not carried out.
    EXPECT_EQ(import(textWorkbook({kHeader, {"1", "", "2"}}), true), 0);
    EXPECT_EQ(import(textWorkbook({}), true), 0);
    EXPECT_EQ(storeSnapshot(*db()), before);
}

TEST_F(ImportTest, NothingIsImportedThatWouldSellAtZero) {
    const QStringList before = storeSnapshot(*db());
    const struct {
        QStringList row;
        const char* message;
    } cases[] = {
        {{"NEW-5", "Figs", "abc", "5", "1", "Fruit", "0", ""},
         "Row 3, column C (Price): \"abc\" is not a number; nothing was imported"},
        {{"NEW-5", "Figs", "", "5", "1", "Fruit", "0", ""},
         "Row 3: \"Figs\" needs a price above 0; nothing was imported"},
        {{"NEW-5", "Figs", "0", "5", "1", "Fruit", "0", ""},
         "Row 3: \"Figs\" needs a price above 0; nothing was imported"},
        {{"", "Whole Milk 1L", "-1", "", "", "", "", ""},
         "Row 3: \"Whole Milk 1L\" needs a price above 0; nothing was imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A good row first: it is not kept either.
        const QByteArray workbook =
            textWorkbook({kHeader, {"NEW-4", "Dates", "20", "12", "5", "", "0", ""}, c.row});
        // The header is row 1 and the good row is row 2, so each bad row is reported as row 3.
        // Only the start of the message is compared, as it may go on after it.
        EXPECT_TRUE(appErrorOf([&] { import(workbook); }).startsWith(QString::fromUtf8(c.message)));
        EXPECT_EQ(storeSnapshot(*db()), before);
    }
    // A matched item without a price cell keeps its own price.
    EXPECT_EQ(import(textWorkbook({kHeader, {"", "Whole Milk 1L", "", "", "7", "", "", ""}})), 1);
    EXPECT_GT(item("Whole Milk 1L").price, 0.0);
}

// With clearFirst set, whatever hangs on the old items goes with them: packings, price tiers and
// the rules tied to one category. The import then fills the empty catalogue.
TEST_F(ImportTest, EmptyingFirstTakesTheCatalogueAndItsCategoryRulesAlong) {
    const qint64 milk = item("Whole Milk 1L").id.value();
    h.insertItemPacking(ProductPacking(milk, "Crate", "CR-12", 12.0, 80.0));
    db()->insert("tiered_pricing", TieredPriceRule(milk, 10, 7.0, "unit").toMap());
    // Adds a customer group rule; without a category it stores null, which makes the rule count
    // for every category.
    auto rule = [&](std::optional<qint64> category) {
        Row r{{"customer_group", "VIP"},
              {"rule_type", "flat_category_discount"},
              {"discount_percent", 10.0}};
        r.set("category_id", category ? QVariant(*category) : QVariant());
        db()->insert("customer_group_pricing", r);
    };
    rule(item("Whole Milk 1L").category_id);
    rule(std::nullopt);

    // CR-12 was the barcode of a packing until now. The second row may use it for a product
    // because the packings are emptied before the rows are applied.
    EXPECT_EQ(
        import(textWorkbook({kHeader,
                             {"100001", "Whole Milk 1L", "7", "5", "1", "Grocery", "", ""},
                             {"CR-12", "Crate of milk", "80", "", "", "", "", "Gift Wrapping"}}),
               true),
        2);
    EXPECT_EQ(count("items"), 2);
    EXPECT_EQ(count("product_packings"), 0);
    EXPECT_EQ(count("tiered_pricing"), 0);
    // Every category and add-on named is made anew.
    QStringList categories;
    for (const Row& r : db()->query("categories", {.orderBy = "id"})) {
        categories << r.value(u"name").toString();
    }
    // The second row's blank category becomes "General", created after "Grocery" from the first
    // row.
    EXPECT_EQ(categories, QStringList({"Grocery", "General"}));
    // The seeded add-ons are gone; the one left is the "Gift Wrapping" that the second row names.
    EXPECT_EQ(count("addons"), 1);
    // The rule limited to a category went with it; the one for every category stays.
    const Rows rules = db()->query("customer_group_pricing");
    // Checked with ASSERT because front() on an empty list would be undefined.
    ASSERT_EQ(rules.size(), 1);
    EXPECT_TRUE(rules.front().value(u"category_id").isNull());
}
