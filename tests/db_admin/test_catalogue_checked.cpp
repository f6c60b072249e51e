// The checked catalogue writes behind the catalogue and wastage screens: barcodes held by
// another item or packing, column-only updates, category deletion with its group rules,
// wastage against the stock stored at the time, and what goes with a deleted item.
#include "admin_fixture.h"

namespace {

// Seed ids: items 1 "Whole Milk 1L" (barcode 100001, stock 50) and 2 "White Bread Loaf"
// (100002); categories 1 Grocery .. 6 Apparel.
constexpr qint64 kMilk = 1;
// The second item tries to take barcodes that milk or its carton already holds, and it is the one
// deleted where a test needs an item that has gone.
constexpr qint64 kBread = 2;
// The seed keeps one item in this category, which is the 1 that the refusal message for its
// deletion counts.
constexpr qint64 kApparel = 6;

}  // namespace

// A barcode must be unique over items and packings together, not just within one table. Each case
// goes through a checked call and expects the holder by name: an item by its own, a packing by its
// own and that of its item.
TEST_F(AdminTest, ABarcodeHeldByAnotherItemOrPackingIsRefusedNamingTheHolder) {
    // Stored before the snapshot is taken, so that the carton belongs to the state every refused
    // write must leave alone.
    const qint64 carton = h.insertItemPacking(ProductPacking(kMilk, "Carton", "555001", 12, 80));
    // Taken once after the setup. A row written by a case that got through would show in that
    // case's comparison and in those of the cases after it.
    const QString snap = snapshot().join('\n');
    const struct {
        const char* what;
        std::function<void()> write;
        const char* message;
    } cases[] = {
        {"new item with an item's barcode",
         [&] {
             Item i(1, "Milk Copy", 7.0, 5.0);
             i.barcode = "100001";
             h.insertItemChecked(i);
         },
         "Barcode \"100001\" already belongs to the item \"Whole Milk 1L\" / الباركود "
         "\"100001\" مستخدم للصنف \"Whole Milk 1L\""},
        {"new item with a packing's barcode",
         [&] {
             // No item holds 555001, only the carton does, so a check against the item barcodes
             // alone would let this insert through.
             Item i(1, "Carton Copy", 7.0, 5.0);
             i.barcode = "555001";
             h.insertItemChecked(i);
         },
         "Barcode \"555001\" already belongs to the packing \"Carton\" of \"Whole Milk 1L\" / "
         "الباركود \"555001\" مستخدم لتعبئة \"Carton\" من \"Whole Milk 1L\""},
        {"changed barcode of an item",
         [&] {
             // Bread already exists, so this covers the update path: its own row may keep its
             // barcode, but 100001 is held by milk.
             h.updateItemColumns(kBread, Row{{"barcode", "100001"}});
         },
         "Barcode \"100001\" already belongs to the item \"Whole Milk 1L\" / الباركود "
         "\"100001\" مستخدم للصنف \"Whole Milk 1L\""},
        {"packing with an item's barcode",
         [&] { h.insertItemPackingChecked(ProductPacking(kBread, "Tray", "100001", 6, 20)); },
         "Barcode \"100001\" already belongs to the item \"Whole Milk 1L\" / الباركود "
         "\"100001\" مستخدم للصنف \"Whole Milk 1L\""},
        {"packing with a packing's barcode",
         [&] { h.insertItemPackingChecked(ProductPacking(kBread, "Tray", "555001", 6, 20)); },
         "Barcode \"555001\" already belongs to the packing \"Carton\" of \"Whole Milk 1L\" / "
         "الباركود \"555001\" مستخدم لتعبئة \"Carton\" من \"Whole Milk 1L\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One comparison covers both that the write was refused and that the wording is exact, in
        // English and in Arabic.
        EXPECT_EQ(appErrorOf(c.write), QString::fromUtf8(c.message));
        EXPECT_EQ(snapshot().join('\n'), snap);
    }

    // An item keeping its own barcode, and items without one, are fine.
    EXPECT_EQ(h.updateItemColumns(kMilk, Row{{"barcode", "100001"}, {"name", "Milk 1L"}}), 1);
    Item a(1, "No Code A", 1.0, 0.5);
    a.barcode = "";
    Item b(1, "No Code B", 1.0, 0.5);
    b.barcode = "";
    EXPECT_GT(h.insertItemChecked(a), 0);
    // This insert is the telling one: it repeats the empty barcode of the first item, so an empty
    // text must not count as held.
    EXPECT_GT(h.insertItemChecked(b), 0);
    // Confirms the setup, because without a stored carton the cases with 555001 would have no
    // holder to collide with.
    EXPECT_GT(carton, 0);
}

// Guards against lost updates. Writing back a whole item as the editor loaded it would put the
// seed stock of 50 over the 41 stored since, so the update may carry only the columns it is given.
TEST_F(AdminTest, ColumnUpdatesWriteOnlyTheirColumns) {
    // A sale lowered the stock after the editor loaded the item.
    db()->rawUpdate("UPDATE items SET stock = 41, cost = 5.25 WHERE id = ?", {kMilk});
    EXPECT_EQ(h.updateItemColumns(kMilk, Row{{"name", "Milk"}, {"price", 8.0}}), 1);
    const Row milk = *db()->first("items", {.where = "id = ?", .args = {kMilk}});
    EXPECT_EQ(milk.value(u"name").toString(), "Milk");
    EXPECT_EQ(milk.value(u"price").toDouble(), 8.0);
    EXPECT_EQ(milk.value(u"stock").toDouble(), 41.0);
    EXPECT_EQ(milk.value(u"cost").toDouble(), 5.25);
    EXPECT_EQ(milk.value(u"barcode").toString(), "100001");

    // "id" is never written; names that are not the table's are refused before any SQL.
    EXPECT_EQ(h.updateItemColumns(kMilk, Row{{"id", 99}, {"is_available", 0}}), 1);
    // Finding milk under its old id shows that the 99 passed above was left out, although the call
    // still counted one updated row.
    EXPECT_TRUE(db()->first("items", {.where = "id = ?", .args = {kMilk}}).has_value());
    EXPECT_EQ(appErrorOf([&] {
                  // A column name cannot be bound as a parameter and has to stand in the SQL text,
                  // so it is matched against the table's columns. The quote in this one would end
                  // a quoted name, and the dashes would turn the rest, with its WHERE, into a
                  // comment.
                  h.updateItemColumns(kMilk, Row{{"stock\" = 0 --", 1}});
              }),
              "items has no column stock\" = 0 --");

    // Gone meanwhile: said so.
    h.deleteItem(kBread);
    // A missing row raises an error here, whereas updateCustomerGroupPricingRule and
    // updatePromotion return 0, so callers of the column updates learn of it without testing the
    // count.
    EXPECT_EQ(appErrorOf([&] {
                  h.updateItemColumns(kBread, Row{{"is_available", 0}});
              }),
              "This item no longer exists; it was deleted meanwhile / هذا الصنف لم يعد موجوداً");
    EXPECT_EQ(appErrorOf([&] {
                  h.updateAddonColumns(999, Row{{"is_available", 0}});
              }),
              "This add-on no longer exists; it was deleted meanwhile / هذه الإضافة لم تعد موجودة");
    EXPECT_EQ(h.updateAddonColumns(1, Row{{"is_available", 0}}), 1);
    const Row addon = *db()->first("addons", {.where = "id = 1"});
    EXPECT_EQ(addon.value(u"is_available").toInt(), 0);
    EXPECT_EQ(addon.value(u"name").toString(), "Gift Wrapping");
    EXPECT_EQ(h.updateCategoryColumns(kApparel, Row{{"color", "#112233"}}), 1);
    // The list is read by position: id 6 is at index 5 as long as the categories come in the order
    // of their ids. The name stays because only the color was sent.
    EXPECT_EQ(h.getCategories().at(kApparel - 1).name, "Apparel");
}

// deleteCategory leaves a rule of the category behind with a null category_id, which then applies
// to every category. deleteCategoryWithRules removes such a rule instead. Three rules tell the
// outcomes apart: one on the empty category, one without a category and one on Apparel.
TEST_F(AdminTest, DeletingACategoryTakesItsGroupRulesAndRefusesWhileItemsUseIt) {
    const qint64 empty = h.insertCategory(Category("Seasonal", "star", "FFC107"));
    CustomerGroupPriceRule limited("VIP", "flat_category_discount");
    limited.category_id = empty;
    limited.discount_percent = 10;
    h.insertCustomerGroupPricingRule(limited.toMap());
    CustomerGroupPriceRule everywhere("Wholesale", "markup_on_cost");
    h.insertCustomerGroupPricingRule(everywhere.toMap());
    // Same group and type as the first rule, so only the category id can decide which of the two
    // is removed.
    CustomerGroupPriceRule onApparel("VIP", "flat_category_discount");
    onApparel.category_id = kApparel;
    h.insertCustomerGroupPricingRule(onApparel.toMap());

    // Apparel still holds an item: refused with a sentence, nothing changes.
    const QStringList before = snapshot();
    // The refusal must also spare the rule on Apparel, or the VIP discount would be gone while its
    // category stayed.
    EXPECT_EQ(appErrorOf([&] { h.deleteCategoryWithRules(kApparel); }),
              "The category \"Apparel\" still holds 1 item(s). Move them to another category or "
              "delete them first. / التصنيف \"Apparel\" يحتوي على 1 صنف؛ انقلها أو احذفها أولاً");
    EXPECT_EQ(snapshot(), before);

    h.deleteCategoryWithRules(empty);
    EXPECT_EQ(count("categories"), 6);
    const Rows rules = h.getCustomerGroupPricingRules();
    ASSERT_EQ(rules.size(), 2);  // the one limited to it went with it; none became store-wide
    for (const Row& r : rules) {
        // Group and category id are joined into one text. The Apparel rule gives "VIP6", while a
        // VIP rule whose category had been set to null would give plain "VIP".
        EXPECT_NE(r.value(u"customer_group").toString() + r.value(u"category_id").toString(),
                  "VIP");
    }
    h.deleteCategoryWithRules(empty);  // already gone: nothing to do
    EXPECT_EQ(count("categories"), 6);
}

// The limit is the stock in the table at the time of the write, so the test sets it to 3 directly.
// A quantity of 3.5 is refused and exactly 3 is accepted.
TEST_F(AdminTest, CheckedWastageTestsTheStoredStockInItsTransaction) {
    const DateTime at = DateTime::fromDate(QDate(2026, 3, 1));
    db()->rawUpdate("UPDATE items SET stock = 3 WHERE id = ?", {kMilk});
    const QStringList before = snapshot();
    EXPECT_EQ(appErrorOf([&] { h.insertWastageLogChecked(WastageLog(kMilk, 3.5, at)); }),
              "Wasted quantity exceeds current stock level! / الكمية التالفة تفوق المخزون الحالي");
    // An unknown item has its own message and must not be reported as one with too little stock.
    EXPECT_EQ(appErrorOf([&] { h.insertWastageLogChecked(WastageLog(9999, 1, at)); }),
              "This item no longer exists; it was deleted meanwhile / هذا الصنف لم يعد موجوداً");
    EXPECT_EQ(snapshot(), before);

    EXPECT_GT(h.insertWastageLogChecked(WastageLog(kMilk, 3, at)), 0);  // all of it
    // The log entry and the lowered stock belong together: 3 - 3 leaves 0, and one entry is
    // listed.
    EXPECT_EQ(db()->first("items", {.where = "id = 1"})->value(u"stock").toDouble(), 0.0);
    ASSERT_EQ(h.getWastageLogs().size(), 1);
    EXPECT_EQ(h.getWastageLogs().front().quantity, 3.0);
}

TEST_F(AdminTest, CountsWhatGoesWithAnItem) {
    EXPECT_EQ(h.countItemDependents(kMilk), ItemDependents{});
    h.insertItemPacking(ProductPacking(kMilk, "Carton", "555001", 12, 80));
    h.insertItemPacking(ProductPacking(kMilk, "Crate", "555002", 24, 150));
    h.insertTieredPricingRule(TieredPriceRule(kMilk, 10, 7.0, "unit").toMap());
    PromoCampaignRule promo("Milk deal", "BOGO_FREE", "2026-01-01", "2026-12-31");
    // Bread is bought and milk is given, so this one campaign counts for both items, whichever
    // side names them.
    promo.item_id_buy = kBread;
    promo.item_id_get = kMilk;
    h.insertPromotion(promo.toMap());
    h.insertWastageLog(WastageLog(kMilk, 1, DateTime::now()));
    // The purchase is stored before its line, which refers to it as purchase_id 1.
    db()->insert("purchases", Row{{"total_amount", 10.0},
                                  {"payment_method", "Cash"},
                                  {"account_id", 1},
                                  {"created_at", DateTime::now().toIso()}});
    db()->insert("purchase_items",
                 Row{{"purchase_id", 1}, {"item_id", kMilk}, {"quantity", 2}, {"unit_cost", 5}});
    const ItemDependents d = h.countItemDependents(kMilk);
    EXPECT_EQ(d.packings, 2);
    EXPECT_EQ(d.tiers, 1);
    EXPECT_EQ(d.promotions, 1);
    EXPECT_EQ(d.purchaseLines, 1);
    EXPECT_EQ(d.wastageEntries, 1);
    EXPECT_EQ(h.countItemDependents(kBread).promotions, 1);
}
