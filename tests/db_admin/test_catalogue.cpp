/*
 * Runs the catalogue calls of the database helper `h` against a seeded store: search, paging,
 * barcode and id lookups, record writes, category sales and wastage. Tests write through the
 * helper or straight into the store behind it, then read back through the helper and compare. The
 * expected counts and ids rest on a seed of 11 items and 6 categories, so a change to the seed
 * moves them. Small functions turn rows into string lists: sorted names where order does not
 * matter, whole rows in their given order where it does.
 */
#include <QSet>

#include "admin_fixture.h"
#include "platform/paths.h"
#include "store/sqlite_store.h"
#include "support/db_support.h"

namespace {

// Seed category ids: 1 Grocery, 2 Beverages, 3 Snacks, 4 Produce (Weighted), 5 Electronics,
// 6 Apparel.
constexpr qint64 kSnacks = 3;
constexpr qint64 kBeverages = 2;

// Sorted, so a comparison does not depend on the order the store returns rows in. Duplicate names
// are kept, so a row returned twice still fails a test.
QStringList namesOf(const Rows& rows) {
    QStringList out;
    for (const Row& r : rows) out << r.value(u"name").toString();
    out.sort();
    return out;
}

// Sets optional fields as well as the required ones, so a column lost on the way to or from the
// store breaks an equality check. The id stays unset; callers fill it from the insert's result
// before comparing.
Item fullItem() {
    Item it(kSnacks, "Trail Mix", 9.0, 6.0);
    it.image = "aW1n";
    it.price_small = 5.0;
    it.price_large = 12.5;
    it.cost_large = 8.0;
    it.barcode = "300100";
    it.stock = 12.0;
    it.unit = "Bag";
    it.sku = "SNA-MIX-12";
    it.low_stock_alert = 2.0;
    it.supplier_id = 2;
    return it;
}

}  // namespace

// "cola" also finds the seed's Chocolate Bar, because the text may sit anywhere in the name
// ("Cho-cola-te").
TEST_F(AdminTest, SearchFiltersAvailableItemsByTextAndCategory) {
    h.insertItem(Item(kSnacks, "Cola Can", 2.0, 1.0));
    h.insertItem(Item(kBeverages, "Cola Zero", 2.5, 1.2));
    Item old(kSnacks, "Cola Old", 1.0, 0.5);
    old.is_available = false;
    h.insertItem(old);

    // A null category searches all categories, and an unknown one such as 99 finds nothing.
    // Wildcards in the text stay active: the "_" in "Cola_Can" stands for the space in "Cola Can".
    // The quote in "' OR 1=1 --" must be taken as plain text, or that case would return rows.
    const struct {
        const char* text;
        std::optional<qint64> category;
        QStringList expected;
    } cases[] = {
        {"cola", kSnacks, {"Chocolate Bar", "Cola Can"}},  // never the unavailable one
        {"COLA", std::nullopt, {"Chocolate Bar", "Cola Can", "Cola Zero"}},
        {"BEV-WAT", std::nullopt, {"Mineral Water 500ml"}},  // sku
        {"20000",
         std::nullopt,
         {"Bulk Bananas", "Deli Cheddar Cheese", "Roma Tomatoes"}},  // barcode
        {"Whole%1L", std::nullopt, {"Whole Milk 1L"}},               // "%" matches any run
        {"Cola_Can", std::nullopt, {"Cola Can"}},
        {"", 4, {"Bulk Bananas", "Deli Cheddar Cheese", "Roma Tomatoes"}},
        {"' OR 1=1 --", std::nullopt, {}},
        {"cola", 99, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(namesOf(h.searchItemsMaps(QString::fromUtf8(c.text), c.category)), c.expected);
    }
    // 11 seed items plus the 3 inserted above, less the unavailable one, make 13.
    EXPECT_EQ(h.searchItemsMaps("", std::nullopt).size(), 13);
}

// What the plain scan of the search rule gives: every column, in storage order.
QStringList plainSearch(Store& db, const QString& text, std::optional<qint64> category) {
    // Builds the condition piece by piece. The values in `args` must be added in the order of
    // their question marks: the category first, then the same pattern three times for name, sku
    // and barcode.
    QString where = QStringLiteral("is_available = 1");
    Args args;
    if (category) {
        where += QStringLiteral(" AND category_id = ?");
        args << *category;
    }
    if (!text.isEmpty()) {
        where += QStringLiteral(" AND (name LIKE ? OR sku LIKE ? OR barcode LIKE ?)");
        args << u'%' + text + u'%' << u'%' + text + u'%' << u'%' + text + u'%';
    }
    QStringList out;
    // With no ORDER BY, the limit keeps the first hundred matches as the scan meets them. The
    // indexed search must therefore agree on which hundred rows it returns and on their order, not
    // just on what matches.
    for (const Row& r : db.rawQuery("SELECT * FROM items WHERE " + where + " LIMIT 100", args))
        out << rowToDebugString(r);
    return out;
}

// Unlike namesOf, this keeps the row order and every column, so it can be compared directly with
// the result of plainSearch.
QStringList rowsText(const Rows& rows) {
    QStringList out;
    for (const Row& r : rows) out << rowToDebugString(r);
    return out;
}

// plainSearch is the yardstick here: whatever it returns, including its treatment of case and
// wildcards, is what the indexed search has to return, row for row.
TEST_F(AdminTest, IndexedSearchFindsExactlyWhatThePlainScanFinds) {
    VELKA_SQLITE_ONLY("the search index belongs to the local store's connection");
    // A catalogue with the cases a case rule can get wrong: Latin letters in both cases,
    // accented letters (whose case the plain scan does not fold), Arabic, quotes, digits.
    const QStringList words = {"Café Latte",   "CAFÉ NOIR",        "café crème",
                               "Milk 1L",      "MILK Fresh",       "حليب طازج",
                               "خبز أبيض",     "حليب بالشوكولاتة", "\"Special\" Blend",
                               "Tea 100 bags", "Ærø Cheese",       "ærø butter"};
    auto db = h.database();
    // The rows go straight into the store, not through the helper's insertItem, so the search must
    // also cover rows the helper did not write.
    db->transaction([&](Store& tx) {
        for (int i = 0; i < 1500; ++i) {
            // There are 12 words and 6 categories, so a word keeps one category: word index 1
            // ("CAFÉ NOIR") is always in category 2. Each word gives 125 rows, enough for common
            // fragments to pass the limit of 100. The "#i" suffix makes each name unique.
            Item it(1 + i % 6, words[i % words.size()] + QStringLiteral(" #%1").arg(i), 1, 1);
            // Even rows get "SKU" and odd rows "sku", so a sku fragment has to match in both
            // cases. Row 12 becomes "SKU-00012".
            it.sku = QStringLiteral("%1-%2").arg(i % 2 ? "sku" : "SKU").arg(i, 5, 10, QChar('0'));
            it.barcode = QStringLiteral("629%1").arg(i, 6, 10, QChar('0'));
            // Every ninth row is unavailable. Because 9 and 12 share the factor 3, only the words
            // at indexes 0, 3, 6 and 9 have such rows; row 12 is available, which the rename below
            // relies on.
            it.is_available = i % 9 != 0;
            tx.insert("items", it.toMap());
        }
    });
    // Mixes letter case, scripts, very short texts, a text with no match and both wildcards. For
    // example "1_0" finds "Tea 100 bags" through "100", and "a%b" finds it from the "a" of "Tea"
    // to the "b" of "bags".
    const char* const fragments[] = {
        "caf",    "CAF",      "café",  "CAFÉ",    "afé",   "Milk 1",     "milk",
        "حليب",   "ليب ط",    "خبز أ", "ærø",     "ÆRØ",   "\"Special",  "Blend\"",
        "sku-00", "SKU-0014", "62900", "6290012", "#1499", "zz-nothing", "ab",
        "a%b",    "1_0",      "ca",    "Tea 1",   " #1",
    };
    // Runs each fragment twice, without a category and within category 2. It is called again after
    // each round of changes, since an index can be right when built and go stale later.
    auto compareAll = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const char* f : fragments) {
            for (const std::optional<qint64> category :
                 {std::optional<qint64>(), std::optional<qint64>(2)}) {
                const QString text = QString::fromUtf8(f);
                // The trace shows 0 when no category was given.
                SCOPED_TRACE(testing::Message() << f << " in " << category.value_or(0));
                EXPECT_EQ(rowsText(h.searchItemsMaps(text, category)),
                          plainSearch(*db, text, category));
            }
        }
    };
    compareAll("as stored");

    // Changes after the index is made: through the helper, and by another connection.
    Item renamed =
        Item::fromMap(*db->first("items", {.where = "name LIKE ?", .args = {"Café Latte #12"}}));
    // The old name and sku must stop matching and the new ones must start, so an update has to
    // remove the old index entries as well as add new ones.
    renamed.name = "Espresso Doppio";
    renamed.sku = "ESP-2";
    h.updateItem(renamed);
    h.insertItem(Item(2, "Café Mocha (new)", 4, 2));
    h.deleteItem(
        *Item::fromMap(*db->first("items", {.where = "name = ?", .args = {"CAFÉ NOIR #1"}})).id);
    db->rawUpdate("UPDATE items SET stock = stock - 1");  // a sale's update: no index change
    // No fragment in the list occurs in the new name, so compareAll alone would not show that it
    // can be found.
    EXPECT_EQ(namesOf(h.searchItemsMaps("doppio", std::nullopt)), QStringList{"Espresso Doppio"});
    compareAll("after edits");
    {
        // A second connection to the same database file writes without the helper's knowledge, so
        // the search cannot rely on the helper's own writes to keep its index current.
        auto other = SqliteStore::open(paths::databaseFile());
        other->insert("items", Item(3, "Café from elsewhere", 1, 1).toMap());
        other->close();
    }
    EXPECT_EQ(namesOf(h.searchItemsMaps("elsewhere", std::nullopt)),
              QStringList{"Café from elsewhere"});
    compareAll("after another connection wrote");
}

// With the 120 added here the table holds 131 items, more than one page and more than the search
// limit.
TEST_F(AdminTest, PagesFollowStorageOrderAndSearchStopsAtOneHundred) {
    for (int i = 0; i < 120; ++i) h.insertItem(Item(1, QStringLiteral("Extra %1").arg(i), 1, 1));

    const Rows first = h.getItemsMaps(50, 0);
    ASSERT_EQ(first.size(), 50);
    EXPECT_EQ(first.front().value(u"name"), "Whole Milk 1L");
    const Rows second = h.getItemsMaps(100, 50);
    // 131 items less the 50 skipped leave 81, so a page may be shorter than the size asked for.
    ASSERT_EQ(second.size(), 81);
    // The seed and added ids run without gaps, so consecutive ids across the boundary show that no
    // item is skipped or repeated between pages.
    EXPECT_EQ(second.front().value(u"id").toLongLong(), first.back().value(u"id").toLongLong() + 1);
    EXPECT_EQ(second.back().value(u"name"), "Extra 119");
    EXPECT_TRUE(h.getItemsMaps(100, 150).isEmpty());

    // Only the search stops at 100; getItems below returns all 131.
    EXPECT_EQ(h.searchItemsMaps("", std::nullopt).size(), 100);
    EXPECT_EQ(h.searchItemsMaps("Extra", 1).size(), 100);
    EXPECT_EQ(h.getItems().size(), 131);
}

// Each case checks the cut text itself, then that the long and the cut text give the same results
// in both the item search and the catalogue search.
TEST_F(AdminTest, HugeOrNulSearchTextsFindWhatTheirBoundedTextFinds) {
    // A name as long as the bound (and as SQL Server's column), so that a text cut to it
    // still finds something.
    const QString longName = QStringLiteral("Assorted ") + QString(191, u'z');
    h.insertItem(Item(kSnacks, longName, 3, 1));
    QString junk;
    // The factor is a long long because i * 7919 passes the 32-bit range well before the loop
    // ends.
    for (int i = 0; i < (1 << 20); ++i) junk += QChar(char16_t(u'a' + (i * 7919LL) % 26));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\x8E");  // two UTF-16 units
    // One unit short of the limit, so an emoji placed after it straddles the bound: its first unit
    // would fit and its second would not. The cut must then drop the whole emoji, not leave half a
    // surrogate pair.
    const QString beforeEmoji = longName.left(DatabaseHelper::kSearchTextLimit - 1);

    // A text that starts with NUL becomes empty, and an empty text matches every available item
    // instead of none.
    const struct {
        const char* label;
        QString text;
        QString bounded;  // what the search looks for
    } cases[] = {
        {"40,000 characters", longName + junk.left(40000 - longName.size()),
         longName.left(DatabaseHelper::kSearchTextLimit)},
        {"1 MiB", longName + junk, longName.left(DatabaseHelper::kSearchTextLimit)},
        {"a NUL ends the text", QStringLiteral("Milk") + QChar(u'\0') + QStringLiteral("zz"),
         QStringLiteral("Milk")},
        {"a NUL first", QChar(u'\0') + QStringLiteral("Milk"), QString()},
        {"no half character at the bound", beforeEmoji + emoji + junk.left(50), beforeEmoji},
        {"short texts stay", QStringLiteral("cola"), QStringLiteral("cola")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DatabaseHelper::boundedSearchText(c.text), c.bounded);
        Rows found, expected;
        ASSERT_NO_THROW(found = h.searchItemsMaps(c.text, std::nullopt));
        expected = h.searchItemsMaps(c.bounded, std::nullopt);
        EXPECT_EQ(namesOf(found), namesOf(expected));
        CatalogueMatches picked;
        ASSERT_NO_THROW(picked = h.searchCatalogue(c.text, 20));
        const CatalogueMatches wanted = h.searchCatalogue(c.bounded, 20);
        EXPECT_EQ(picked.items, wanted.items);
        EXPECT_EQ(picked.packings.size(), wanted.packings.size());
    }
    // The comparisons in the loop would also hold if both searches found nothing, so this shows
    // that an over-long text really finds its item.
    EXPECT_EQ(namesOf(h.searchItemsMaps(longName + junk, std::nullopt)), QStringList{longName});
    EXPECT_EQ(namesOf(h.searchItemsMaps(QStringLiteral("Milk") + QChar(u'\0'), std::nullopt)),
              namesOf(h.searchItemsMaps(QStringLiteral("Milk"), std::nullopt)));
}

// Item and packing barcodes are looked up separately: neither call finds the other kind's code.
// The match is exact, so "30010" does not find "300100".
TEST_F(AdminTest, BarcodeLookupsFindAnyStoredItemOrPacking) {
    for (int i = 0; i < 120; ++i) h.insertItem(Item(1, QStringLiteral("Extra %1").arg(i), 1, 1));
    Item late = fullItem();
    late.id = h.insertItem(late);  // far beyond the first page
    ProductPacking carton(late.id.value(), "Carton of 12", "C-300100", 12.0, 100.0, 70.0);
    carton.id = h.insertItemPacking(carton);

    EXPECT_EQ(h.findItemByBarcode("300100"), late);
    EXPECT_EQ(h.findItemByBarcode("100003")->name, "Organic Apple Juice");
    EXPECT_FALSE(h.findItemByBarcode("30010"));
    EXPECT_FALSE(h.findItemByBarcode("C-300100"));
    EXPECT_EQ(h.findPackingByBarcode("C-300100"), carton);
    EXPECT_FALSE(h.findPackingByBarcode("300100"));

    // An empty code finds nothing, even where an item holds an empty barcode.
    Item blank(1, "No Code", 1, 1);
    blank.barcode = "";
    h.insertItem(blank);
    EXPECT_FALSE(h.findItemByBarcode(""));
    EXPECT_FALSE(h.findPackingByBarcode(""));

    // The lookup is an indexed search, not a scan of the table.
    if (sqlServerVariant()) return;  // SQLite's query plan
    const Rows plan = db()->rawQuery("EXPLAIN QUERY PLAN SELECT * FROM items WHERE barcode = ?",
                                     {QStringLiteral("300100")});
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.front().value(u"detail").toString().contains("idx_items_barcode"));
}

TEST_F(AdminTest, ItemsByIdsAreReadAcrossEveryBatchOfIds) {
    // 1300 ids make batches of 1 to 500, 501 to 1000 and 1001 to 1300, so id 1234 is read only if
    // the last, partly filled batch is queried too.
    Item far = fullItem();
    far.id = 1234;  // beyond the first two batches of 500 ids
    insertWithId(*db(), "items", far.toMap());
    QList<qint64> ids;
    for (qint64 id = 1; id <= 1300; ++id) ids << id;  // mostly ids no item has

    QSet<qint64> found;
    // Collected in a set, so the comparison does not depend on the order in which batches return
    // their items.
    for (const Item& it : h.getItemsByIds(ids)) found.insert(it.id.value());
    QSet<qint64> expected{1234};
    for (qint64 id = 1; id <= 11; ++id) expected.insert(id);  // the seed catalogue
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(h.getItemsByIds({}).isEmpty());
}

// Follows each kind of record through insert, update and delete. The update and delete calls
// return the number of rows changed, so 0 means that nothing matched. The back() checks rely on
// lists ending with the newest record.
TEST_F(AdminTest, CatalogueRecordsAreWrittenAndReadWhole) {
    EXPECT_EQ(h.getCategories().size(), 6);
    EXPECT_EQ(h.getAddons().size(), 2);
    EXPECT_TRUE(h.getItemPackings().isEmpty());

    // Items.
    Item it = fullItem();
    it.id = h.insertItem(it);
    EXPECT_EQ(h.getItems().back(), it);
    it.price = 9.5;
    // Clearing an optional field must overwrite the stored 5.0. An update that left out empty
    // fields would keep the old price and fail the comparison below.
    it.price_small.reset();
    it.is_available = false;
    EXPECT_EQ(h.updateItem(it), 1);
    EXPECT_EQ(h.getItems().back(), it);
    // Without an id there is no row to address, so the update changes nothing and reports 0
    // instead of inserting.
    Item noId = it;
    noId.id.reset();
    EXPECT_EQ(h.updateItem(noId), 0);

    // Categories: one in use cannot go.
    Category cat("Frozen", "ac_unit", "#00BCD4");
    cat.id = h.insertCategory(cat);
    EXPECT_EQ(h.getCategories().back(), cat);
    cat.color = "0097A7";
    EXPECT_EQ(h.updateCategory(cat), 1);
    EXPECT_EQ(h.getCategories().back(), cat);
    EXPECT_EQ(h.updateCategory(Category("X", "y", "z")), 0);
    // Taken before the refused delete, to show that the error leaves the category table unchanged.
    const QStringList categories = rowsOf("categories");
    EXPECT_THROW(h.deleteCategory(kSnacks), StoreError);
    EXPECT_EQ(rowsOf("categories"), categories);
    EXPECT_EQ(h.deleteCategory(*cat.id), 1);
    EXPECT_EQ(h.deleteCategory(*cat.id), 0);

    // Add-ons.
    Addon bag("Paper Bag", 0.5, false);
    bag.id = h.insertAddon(bag);
    EXPECT_EQ(h.getAddons().back(), bag);
    bag.price = 0.75;
    EXPECT_EQ(h.updateAddon(bag), 1);
    EXPECT_EQ(h.getAddons().back(), bag);
    EXPECT_EQ(h.deleteAddon(*bag.id), 1);
    EXPECT_EQ(h.deleteAddon(*bag.id), 0);

    // Packings: added and deleted only; barcodes are unique.
    ProductPacking six(*it.id, "Six Pack", "P-1", 6.0, 50.0, 33.0);
    six.id = h.insertItemPacking(six);
    EXPECT_EQ(h.getItemPackings(), QList<ProductPacking>{six});
    EXPECT_THROW(h.insertItemPacking(ProductPacking(*it.id, "Dup", "P-1", 2.0, 1.0)), StoreError);
    EXPECT_EQ(h.deleteItemPacking(*six.id), 1);
    EXPECT_EQ(h.deleteItemPacking(*six.id), 0);

    EXPECT_EQ(h.deleteItem(*it.id), 1);
    EXPECT_EQ(h.deleteItem(*it.id), 0);
}

// The milk item gets a packing and a price tier first, so the clearing has to deal with rows that
// refer to an item.
TEST_F(AdminTest, ClearingTheCatalogueTakesItsDependentRowsAlong) {
    const qint64 milk = h.findItemByBarcode("100001")->id.value();
    h.insertItemPacking(ProductPacking(milk, "Crate", "CR-1", 12.0, 80.0));
    db()->insert("tiered_pricing", TieredPriceRule(milk, 10, 7.0, QStringLiteral("unit")).toMap());

    h.clearMenuData();

    for (const char* t : {"items", "categories", "addons", "product_packings", "tiered_pricing"}) {
        EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
    }
}

TEST_F(AdminTest, CategorySalesStatsSumSoldQuantitiesOfExistingItems) {
    EXPECT_TRUE(h.getCategorySalesStats().isEmpty());

    const DateTime now = DateTime::now();
    const qint64 order = db()->insert("orders", Row{{"order_type", "Takeaway"},
                                                    {"status", "Completed"},
                                                    {"subtotal", 10.0},
                                                    {"tax", 0.5},
                                                    {"total", 10.5},
                                                    {"created_at", now.toIso()},
                                                    {"updated_at", now.toIso()}});
    // Adds one sold line to the order. The price stays at 1.0 because the statistics sum
    // quantities, not money.
    auto line = [&](qint64 itemId, double quantity) {
        db()->insert("order_items", Row{{"order_id", order},
                                        {"item_id", itemId},
                                        {"item_name", "x"},
                                        {"price", 1.0},
                                        {"cost", 0.5},
                                        {"quantity", quantity}});
    };
    const qint64 milk = h.findItemByBarcode("100001")->id.value();    // Grocery
    const qint64 bread = h.findItemByBarcode("100002")->id.value();   // Grocery
    const qint64 banana = h.findItemByBarcode("200001")->id.value();  // Produce
    line(milk, 2);
    line(bread, 3);
    line(banana, 1.25);  // weighed
    line(9999, 40);      // the item is gone
    // Written around the order operations, as a migration writes: the report summaries,
    // which hold the quantities, are made again.
    h.rebuildReportSummaries();

    const QMap<qint64, double> stats = h.getCategorySalesStats();
    // Milk 2 and bread 3 add up to 5.0 in category 1, and the bananas give 1.25 in category 4. The
    // 40 sold of item 9999 count nowhere, as that item has no row to give a category.
    EXPECT_EQ(stats, (QMap<qint64, double>{{1, 5.0}, {4, 1.25}}));
}

TEST_F(AdminTest, WastageLowersStockInOneTransactionAndListsNewestFirst) {
    const Item milk = *h.findItemByBarcode("100001");
    db()->rawUpdate("UPDATE items SET stock = 1.0 WHERE id = ?", {*milk.id});

    WastageLog older(*milk.id, 0.5, *DateTime::parse(u"2024-05-01T10:00:00"));
    older.reason = "Expired";
    h.insertWastageLog(older);
    // Puts the stock back to 1.0 after the first log lowered it, so the next check depends on the
    // second log alone.
    db()->rawUpdate("UPDATE items SET stock = 1.0 WHERE id = ?", {*milk.id});

    WastageLog spill(*milk.id, 2.5, DateTime::now());
    spill.reason = "Broken";
    const qint64 id = h.insertWastageLog(spill);
    // 1.0 less 2.5 gives -1.5: stock may go below zero and is not held at it.
    EXPECT_DOUBLE_EQ(h.findItemByBarcode("100001")->stock, -1.5);

    const QList<WastageLog> logs = h.getWastageLogs();
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[0].id, id);
    EXPECT_EQ(logs[0].reason, "Broken");
    EXPECT_EQ(logs[0].item_name, "Whole Milk 1L");
    EXPECT_EQ(logs[0].item_unit, "Bottle");
    // The loss is the wasted quantity times the item's cost, here 2.5 times the milk's cost.
    EXPECT_DOUBLE_EQ(logs[0].cost_loss.value(), 2.5 * milk.cost);
    EXPECT_EQ(logs[1].reason, "Expired");

    // Valued at the cost of today.
    db()->rawUpdate("UPDATE items SET cost = 10.0 WHERE id = ?", {*milk.id});
    // The same log now shows 2.5 times 10.0, or 25.0, so the loss is worked out when the logs are
    // read and not fixed when they are written.
    EXPECT_DOUBLE_EQ(h.getWastageLogs()[0].cost_loss.value(), 25.0);

    // A failing stock change takes the log row back with it.
    const FailingTrigger fail(*db(), "BEFORE UPDATE OF stock ON items");
    const QStringList before = snapshot();
    EXPECT_THROW(h.insertWastageLog(WastageLog(*milk.id, 1.0, DateTime::now())), StoreError);
    EXPECT_EQ(snapshot(), before);
}
