// The catalogue screen: its three lists, the item filter with "Load More", the status
// switches, deletions and the import page.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "inventory_fixture.h"
#include "models/record_fields.h"
#include "screens/inventory/catalogue_filter.h"
#include "screens/inventory/menu_management.h"
#include "screens/inventory/upload_menu_screen.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"

using inv::click;
using inv::clickAction;
using inv::clickSwitch;

namespace {

// Items table columns and actions.
constexpr int kActions = 0, kName = 1, kCategory = 2, kCodes = 3, kCost = 4, kPrice = 5, kStock = 6,
              kStatus = 7;
// Delete is action 4 in an item row, while the category and add-on rows below are clicked with
// action 1, so this number must move with the order of the item row's buttons.
constexpr int kDeleteAction = 4;

// Reads one column from top to bottom, so comparing the result with a list checks the order of the
// rows too. The default column fits the items and add-ons tables; the categories table keeps its
// names in column 2.
QStringList shownNames(DataTable* t, int column = kName) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << t->cellText(r, column);
    return out;
}

// The tests call this repeatedly without emptying the field, so they rely on inv::type replacing
// the old text instead of adding to it.
void search(MenuManagement* m, const QString& text) {
    inv::type(m->itemSearchField(), text);
}

}  // namespace

// One filter gets all 250 items at once and the other gets them in pieces; both must end with the
// same rows and the same hasMore(). The query is set after the first piece, so later pieces must
// be matched against it as they arrive.
TEST(CatalogueFilter, AppendedPagesAreFilteredLikeTheWholeList) {
    QList<Item> items;
    // Categories cycle through 1, 2 and 3, and 36 items (0, 7, ... 245) carry a SKU. The rest have
    // a null one.
    for (int i = 0; i < 250; ++i) {
        Item it(i % 3 + 1, QStringLiteral("Item %1").arg(i), 1.0, 0.5);
        it.sku = i % 7 == 0 ? QStringLiteral("SEVEN-%1").arg(i) : QString();
        items << it;
    }
    // The limits fall on both sides of the match counts: "seven" has 36 matches for 30 places,
    // "SEVEN" in category 2 has 12 for 5 (7, 28, ... 238), "item 1" in category 1 has 36 for 30,
    // and category 3 alone has 83 for 100. So hasMore() is compared both when true and when false.
    const struct {
        const char* search;
        std::optional<qint64> category;
        int limit;
    } cases[] = {{"", std::nullopt, 30}, {"seven", std::nullopt, 30},   {"SEVEN", 2, 5},
                 {"item 1", 1, 30},      {"nothing", std::nullopt, 30}, {"", 3, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        // The whole list at once ...
        CatalogueFilter whole;
        // The second argument is the generation of the list: the same number with a longer list
        // means that pages were added, another number means a new list.
        whole.sync(items, 1);
        whole.setQuery(QString::fromLatin1(c.search), c.category, c.limit);
        // ... and the same list arriving as a first page and pre-fetch pages.
        CatalogueFilter paged;
        QList<Item> loaded = items.mid(0, 50);
        paged.sync(loaded, 7);
        paged.setQuery(QString::fromLatin1(c.search), c.category, c.limit);
        // Two rounds add items 50 to 149 and 150 to 249, so the last page ends exactly at the end
        // of the list.
        for (int from = 50; from < items.size(); from += 100) {
            loaded += items.mid(from, 100);
            paged.sync(loaded, 7);
        }
        EXPECT_EQ(paged.shown(), whole.shown());
        EXPECT_EQ(paged.hasMore(), whole.hasMore());
        // A page not loaded yet is not found.
        CatalogueFilter early;
        early.sync(items.mid(0, 50), 8);
        early.setQuery(QStringLiteral("item 249"), std::nullopt, 30);
        EXPECT_TRUE(early.shown().isEmpty());
    }
    // A match never runs from one field into the next.
    Item two(1, QStringLiteral("Tea Bags"), 1.0, 0.5);
    two.sku = QStringLiteral("GT-01");
    two.barcode = QStringLiteral("5000");
    CatalogueFilter fields;
    const QList<Item> one{two};
    fields.sync(one, 1);
    // "bagsgt" joins the end of the name to the start of the SKU, and "01500" the end of the SKU
    // to the start of the barcode. The middle text puts control character 1 between the parts, so
    // typing such a separator must not bridge two fields either; the escape ends after 01 because
    // g is no hex digit.
    for (const char* text : {"bagsgt", "gs\x01gt", "01500"}) {
        fields.setQuery(QString::fromLatin1(text), std::nullopt, 30);
        EXPECT_TRUE(fields.shown().isEmpty()) << text;
    }
    // Each text lies inside one field: the name, the SKU, then the barcode. shown() gives
    // positions in the list passed to sync(), so the single item is 0.
    for (const char* text : {"tea b", "gt-0", "500"}) {
        fields.setQuery(QString::fromLatin1(text), std::nullopt, 30);
        EXPECT_EQ(fields.shown(), QList<int>{0}) << text;
    }

    // A reload (new generation) starts again from the new list.
    CatalogueFilter f;
    f.sync(items, 1);
    f.setQuery(QStringLiteral("item 2"), std::nullopt, 3);
    // The limit stops after three matches in list order, so 22 to 29 and everything from 200 on
    // are left out.
    ASSERT_EQ(f.shown(), QList<int>({2, 20, 21}));
    const QList<Item> other = items.mid(100, 10);  // "Item 100" .. "Item 109"
    f.sync(other, 2);
    // The query outlives the reload: "item 2" still applies, and none of the names "Item 100" to
    // "Item 109" contains it. Positions kept from the old list would show up here.
    EXPECT_TRUE(f.shown().isEmpty());
    f.setQuery(QStringLiteral("item 10"), std::nullopt, 3);
    // All ten names match "item 10" and three are shown, numbered from the start of the new list.
    EXPECT_EQ(f.shown(), QList<int>({0, 1, 2}));
    EXPECT_TRUE(f.hasMore());
}

TEST_F(InventoryTest, SearchFindsNameSkuOrBarcodeIgnoringCaseAndKeepsBlanks) {
    // "cola" sits in the name of the first and last item, in the SKU of the second and in the
    // barcode of the third.
    addItem("Cola Classic", 3, 1, "111", "X1");
    addItem("Lemon Soda", 3, 1, "222", "SOD-COLA-2");
    addItem("Mint Drink", 3, 1, "55cola77", "M1");
    addItem("Diet Cola", 3, 1, "333", "D1");
    reload();
    MenuManagement* m = showCatalogue();
    // Tab 1 holds the items; tab 0 holds the categories and tab 2 the add-ons.
    m->tabs()->setCurrentIndex(1);
    // "Chocolate Bar" comes with the fixture and belongs in the result because "Chocolate"
    // contains "cola". With a leading blank only "Diet Cola" matches, having a word before it;
    // with a trailing blank only "Cola Classic" does, since "Diet Cola" ends there. Trimming the
    // text would bring all five back.
    const struct {
        const char* text;
        QStringList names;
    } cases[] = {
        {"cola", {"Chocolate Bar", "Cola Classic", "Lemon Soda", "Mint Drink", "Diet Cola"}},
        {"CoLA", {"Chocolate Bar", "Cola Classic", "Lemon Soda", "Mint Drink", "Diet Cola"}},
        {" cola", {"Diet Cola"}},  // the blank counts
        {"cola ", {"Cola Classic"}},
    };
    for (const auto& c : cases) {
        search(m, QString::fromLatin1(c.text));
        EXPECT_EQ(shownNames(m->itemsTable()), c.names) << c.text;
    }
}

TEST_F(InventoryTest, LoadMoreIsOfferedOnlyPastTheLimit) {
    // The number is padded to two digits, giving "Crate 01" to "Crate 30", exactly as many as the
    // first limit allows.
    for (int i = 1; i <= 30; ++i)
        addItem(QStringLiteral("Crate %1").arg(i, 2, 10, QChar(u'0')), 5, 2);
    reload();
    MenuManagement* m = showCatalogue();
    m->tabs()->setCurrentIndex(1);
    search(m, "crate");
    EXPECT_EQ(m->itemsTable()->rowCount(), 30);
    EXPECT_FALSE(m->loadMoreButton()->isVisible());  // 30 of 30

    addItem("Crate 31", 5, 2);
    reload();
    // The reload keeps the search and the limit of 30, so the 31st match shows as the button and
    // not as a row.
    EXPECT_EQ(m->itemsTable()->rowCount(), 30);
    ASSERT_TRUE(m->loadMoreButton()->isVisible());
    EXPECT_EQ(m->loadMoreButton()->text(), "Load More");
    click(m->loadMoreButton());
    // One click raises the limit from 30 to 60, which is more than the 31 matches, so the button
    // goes away again.
    EXPECT_EQ(m->itemsTable()->rowCount(), 31);
    EXPECT_EQ(m->itemsTable()->cellText(30, kName), "Crate 31");
    EXPECT_FALSE(m->loadMoreButton()->isVisible());

    // A new search text starts again at 30.
    search(m, "crat");
    // "crat" still matches all 31 crates, so falling back to 30 rows can only come from the limit
    // being reset.
    EXPECT_EQ(m->itemsTable()->rowCount(), 30);
    EXPECT_TRUE(m->loadMoreButton()->isVisible());
}

TEST_F(InventoryTest, EmptyTextsAndTheCategoryFilter) {
    const qint64 empty = h().insertCategory(Category("Seasonal", "star", "FFC107"));
    reload();
    MenuManagement* m = showCatalogue();
    m->tabs()->setCurrentIndex(1);
    QComboBox* box = m->categoryFilterBox();
    EXPECT_EQ(box->itemText(0), "All Categories");
    // The box keeps the category id as the data of its entry. findData() gives -1 for an unknown
    // id and 0 is "All Categories", so a usable index is above 0.
    const int index = box->findData(QVariant(empty));
    ASSERT_GT(index, 0);
    box->setCurrentIndex(index);
    // Qt sends activated() for a choice made by the user, not for setCurrentIndex(), so the test
    // sends it itself.
    emit box->activated(index);
    EXPECT_EQ(m->itemCategoryFilter, empty);
    EXPECT_TRUE(m->itemsTable()->showsEmptyText());
    // An empty category alone gives the plain text. Once a search text is set the other text is
    // used, although the category filter is still on.
    EXPECT_EQ(m->itemsTable()->emptyText(), "No items added");
    search(m, "zzz");
    EXPECT_EQ(m->itemsTable()->emptyText(), "No matching items found / لا توجد نتائج");

    // Categories: the same two texts.
    m->tabs()->setCurrentIndex(0);
    // Six categories come with the fixture and one was added above.
    EXPECT_EQ(m->categoriesTable()->rowCount(), 7);
    inv::type(m->categorySearchField(), "veg");
    EXPECT_TRUE(m->categoriesTable()->showsEmptyText());
    EXPECT_EQ(m->categoriesTable()->emptyText(), "No matching categories found / لا توجد نتائج");
    inv::type(m->categorySearchField(), "SEA");
    EXPECT_EQ(shownNames(m->categoriesTable(), 2), QStringList{"Seasonal"});
}

TEST_F(InventoryTest, RowsShowCategoryCodesFiguresAndMargin) {
    // The margin is the profit as a share of the selling price: for this tea (10 - 7.5) / 10 =
    // 25.0%, where a share of the cost would give 33.3%. A price of 0 has no such share and shows
    // 0.0%.
    Item tea(1, "Ten Dirham Tea", 10, 7.5);
    tea.barcode = "";  // empty, not absent
    tea.sku = "TEA-10";
    tea.stock = 10;
    h().insertItem(tea);
    addItem("Free Sample", 0, 0, "FS-1");
    // An item whose category is gone (only possible with the foreign keys off).
    db()->execute("PRAGMA foreign_keys = OFF");
    addItem("Orphan Item", 2, 1, "ORPH", "", 99);
    db()->execute("PRAGMA foreign_keys = ON");
    reload();
    MenuManagement* m = showCatalogue();
    m->tabs()->setCurrentIndex(1);
    const struct {
        const char* search;
        const char* category;
        const char* codes;
        const char* cost;
        const char* price;
        const char* stock;
    } cases[] = {
        {"ten dirham", "Grocery", "SKU: TEA-10\nBC: ", "7.50 AED", "10.00 AED\n(25.0%)",
         "10.0 Pcs"},
        {"free sample", "Grocery", "SKU: N/A\nBC: FS-1", "0.00 AED", "0.00 AED\n(0.0%)",
         "10.0 Pcs"},
        {"orphan", "Unknown", "SKU: N/A\nBC: ORPH", "1.00 AED", "2.00 AED\n(50.0%)", "10.0 Pcs"},
    };
    for (const auto& c : cases) {
        search(m, QString::fromLatin1(c.search));
        // Exactly one row must be left, because the checks below read row 0.
        ASSERT_EQ(m->itemsTable()->rowCount(), 1) << c.search;
        DataTable* t = m->itemsTable();
        EXPECT_EQ(t->cellText(0, kCategory), QString::fromUtf8(c.category));
        EXPECT_EQ(t->cellText(0, kCodes), QString::fromUtf8(c.codes));
        EXPECT_EQ(t->cellText(0, kCost), QString::fromUtf8(c.cost));
        EXPECT_EQ(t->cellText(0, kPrice), QString::fromUtf8(c.price));
        EXPECT_EQ(t->cellText(0, kStock), QString::fromUtf8(c.stock));
    }
    // An item without any barcode.
    Item none(1, "No Code", 4, 2);
    // The barcode is left unset here and shows as N/A, while the empty barcode of the tea shows
    // nothing after "BC: ".
    h().insertItem(none);
    reload();
    search(m, "no code");
    EXPECT_EQ(m->itemsTable()->cellText(0, kCodes), "SKU: N/A\nBC: N/A");
}

TEST_F(InventoryTest, StatusSwitchesWriteTheFlagAlone) {
    MenuManagement* m = showCatalogue();
    m->tabs()->setCurrentIndex(1);
    search(m, "bananas");  // weighed, stock 80
    ASSERT_EQ(m->itemsTable()->rowCount(), 1);
    const qint64 id = *m->shownItem(0).id;
    // A sale after the screen loaded the item.
    db()->rawUpdate("UPDATE items SET stock = 71.5 WHERE id = ?", {id});
    clickSwitch(m->itemsTable(), 0, kStatus);
    ASSERT_TRUE(waitFor([&] { return !m->shownItem(0).is_available; }));
    const Item stored = *storedItem(id);
    EXPECT_FALSE(stored.is_available);
    EXPECT_TRUE(stored.is_weighted);
    EXPECT_EQ(stored.stock, 71.5);
    EXPECT_EQ(stored.unit, "Kg");

    // Add-ons: the same, and a switched-off add-on stays off when edited elsewhere.
    m->tabs()->setCurrentIndex(2);
    ASSERT_EQ(m->addonsTable()->rowCount(), 2);
    // Changed behind the screen's back again: the new price must survive the switch, and it must
    // then appear in the table, which shows that the add-on is read afresh from the store.
    db()->rawUpdate("UPDATE addons SET price = 12 WHERE id = 1");
    clickSwitch(m->addonsTable(), 0, 3);
    ASSERT_TRUE(waitFor([&] { return !s->addons.at(0).is_available; }));
    const Row addon = *db()->first("addons", {.where = "id = 1"});
    EXPECT_EQ(addon.value(u"price").toDouble(), 12.0);
    EXPECT_EQ(m->addonsTable()->cellText(0, 2), "12.00 AED");
}

TEST_F(InventoryTest, DeletingAnItemAsksFirstNamingWhatGoesWithIt) {
    const qint64 id = addItem("Party Pack", 30, 20, "PP-1");
    // These rows are what the question must count: two packings, one tier and one wastage entry,
    // the last two in the singular.
    h().insertItemPacking(ProductPacking(id, "Carton", "PP-C", 12, 300));
    h().insertItemPacking(ProductPacking(id, "Half", "PP-H", 6, 160));
    h().insertTieredPricingRule(TieredPriceRule(id, 5, 25, "unit").toMap());
    h().insertWastageLog(WastageLog(id, 1, DateTime::now()));
    const qint64 lone = addItem("Lonely Item", 3, 1, "LI-1");
    reload();
    MenuManagement* m = showCatalogue();
    m->tabs()->setCurrentIndex(1);
    search(m, "party pack");
    clickAction(m->itemsTable(), 0, kActions, kDeleteAction);
    auto* confirm = qobject_cast<ConfirmDialog*>(waitForDialog("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(confirm, "confirmText")->text(),
              "\"Party Pack\" will be deleted together with its 2 packings, 1 quantity tier and 1 "
              "wastage entry. This cannot be undone.");
    click(confirm, "confirmCancel");
    // The dialog is looked up by name, so the old one has to be gone before the same action opens
    // the next.
    ASSERT_TRUE(waitClosed("confirmDialog"));
    EXPECT_TRUE(storedItem(id).has_value());

    clickAction(m->itemsTable(), 0, kActions, kDeleteAction);
    confirm = qobject_cast<ConfirmDialog*>(waitForDialog("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    click(confirm->confirmButton());
    ASSERT_TRUE(waitClosed("confirmDialog"));
    // The search for "party pack" is still active, so the empty text appears once its only match
    // is gone.
    ASSERT_TRUE(waitFor([&] { return m->itemsTable()->showsEmptyText(); }));
    EXPECT_FALSE(storedItem(id).has_value());
    // Zero in the whole table means that both packings went with the item.
    EXPECT_EQ(count("product_packings"), 0);

    search(m, "lonely");
    clickAction(m->itemsTable(), 0, kActions, kDeleteAction);
    confirm = qobject_cast<ConfirmDialog*>(waitForDialog("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    // With nothing attached to the item, the sentence drops the "together with" part instead of
    // listing zeros.
    EXPECT_EQ(inv::visible<QLabel>(confirm, "confirmText")->text(),
              "\"Lonely Item\" will be deleted. This cannot be undone.");
    click(confirm->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !storedItem(lone).has_value(); }));
}

// The categories take three paths: one that holds items is refused, one with a group rule is asked
// about with the rule named, and one with neither gets the plain question.
TEST_F(InventoryTest, DeletingACategoryNamesItsGroupRulesAndRefusesOneInUse) {
    const qint64 seasonal = h().insertCategory(Category("Seasonal", "star", "FFC107"));
    const qint64 spare = h().insertCategory(Category("Spare", "star", "FFC107"));
    CustomerGroupPriceRule vip("VIP", "flat_category_discount");
    vip.category_id = seasonal;
    vip.discount_percent = 10;
    h().insertCustomerGroupPricingRule(vip.toMap());
    // This rule names no category, so it must outlive the deletion of "Seasonal"; it is the one
    // rule left further down.
    h().insertCustomerGroupPricingRule(
        CustomerGroupPriceRule("Wholesale", "markup_on_cost").toMap());
    reload();
    MenuManagement* m = showCatalogue();
    DataTable* t = m->categoriesTable();
    // The row is looked up again at each use, because a deletion moves the rows. indexOf() gives
    // -1 for a missing name, which the waits below read as "gone".
    auto rowOf = [&](const QString& name) {
        return static_cast<int>(shownNames(t, 2).indexOf(name));
    };

    // In use: refused with a sentence, nothing asked.
    clickAction(t, rowOf("Grocery"), 0, 1);
    // Waiting for a fragment lets the comparison below report the actual sentence when the rest of
    // its wording differs.
    ASSERT_TRUE(waitFor([&] { return bar().contains("still holds"); }));
    EXPECT_EQ(bar(),
              "The category \"Grocery\" still holds 2 item(s). Move them to another category "
              "or delete them first. / التصنيف \"Grocery\" يحتوي على 2 صنف؛ انقلها أو "
              "احذفها أولاً");
    // Six categories from the fixture and the two added above: the refusal removed nothing.
    EXPECT_EQ(count("categories"), 8);

    // With a rule limited to it: asked first, naming the rule; both go together.
    clickAction(t, rowOf("Seasonal"), 0, 1);
    auto* confirm = qobject_cast<ConfirmDialog*>(waitForDialog("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(confirm, "confirmText")->text(),
              "\"Seasonal\" has 1 customer-group price rule limited to it (VIP: 10.0% discount). "
              "It will be deleted with the category. This cannot be undone.");
    click(confirm->confirmButton());
    ASSERT_TRUE(waitFor([&] { return rowOf("Seasonal") < 0; }));
    // The categories show again before the rest of the reload, which the dialog waits for.
    ASSERT_TRUE(waitClosed("confirmDialog"));
    const Rows rules = h().getCustomerGroupPricingRules();
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules.front().value(u"customer_group").toString(), "Wholesale");

    // Neither: asked too; cancelling keeps it.
    clickAction(t, rowOf("Spare"), 0, 1);
    confirm = qobject_cast<ConfirmDialog*>(waitForDialog("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(confirm, "confirmText")->text(),
              "\"Spare\" will be deleted. This cannot be undone.");
    click(inv::visible<QPushButton>(confirm, "confirmCancel"));
    ASSERT_TRUE(waitClosed("confirmDialog"));
    // Asks the database and not the table, which could still show a row that is no longer stored.
    EXPECT_TRUE(db()->first("categories", {.where = "id = ?", .args = {spare}}).has_value());
    clickAction(t, rowOf("Spare"), 0, 1);
    confirm = qobject_cast<ConfirmDialog*>(waitForDialog("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    click(confirm->confirmButton());
    ASSERT_TRUE(waitFor([&] { return rowOf("Spare") < 0; }));
    ASSERT_TRUE(waitClosed("confirmDialog"));
    EXPECT_FALSE(db()->first("categories", {.where = "id = ?", .args = {spare}}).has_value());
}

TEST_F(InventoryTest, AddonsAreDeletedAfterAskingAndTheEmptyListSaysSo) {
    MenuManagement* m = showCatalogue();
    m->tabs()->setCurrentIndex(2);
    DataTable* t = m->addonsTable();
    EXPECT_EQ(shownNames(t), QStringList({"Gift Wrapping", "Extended Warranty"}));
    EXPECT_EQ(t->cellText(1, 2), "50.00 AED");
    clickAction(t, 0, 0, 1);
    auto* confirm = qobject_cast<ConfirmDialog*>(waitForDialog("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(confirm, "confirmText")->text(),
              "\"Gift Wrapping\" will be deleted. This cannot be undone.");
    click(inv::visible<QPushButton>(confirm, "confirmCancel"));
    ASSERT_TRUE(waitClosed("confirmDialog"));
    EXPECT_EQ(t->rowCount(), 2);
    // Row 0 is deleted twice; `left` is the number of rows expected after each round.
    for (int left : {1, 0}) {
        clickAction(t, 0, 0, 1);
        confirm = qobject_cast<ConfirmDialog*>(waitForDialog("confirmDialog"));
        ASSERT_NE(confirm, nullptr);
        click(confirm->confirmButton());
        ASSERT_TRUE(waitFor([&] { return t->rowCount() == left; }));
        ASSERT_TRUE(waitClosed("confirmDialog"));
    }
    ASSERT_TRUE(waitFor([&] { return t->showsEmptyText(); }));
    EXPECT_EQ(t->emptyText(), "No addons added");
}

TEST_F(InventoryTest, ImportIsOfferedToManagersAndOpensItsPage) {
    MenuManagement* m = showCatalogue();
    ASSERT_TRUE(m->importButton()->isVisible());
    EXPECT_EQ(m->importButton()->text(), "Import Products");
    click(m->importButton());
    ASSERT_NE(m->importPage(), nullptr);
    EXPECT_TRUE(m->importPage()->isVisible());
    // Either form passes: the page may be the upload screen itself or a frame that holds it.
    EXPECT_TRUE(qobject_cast<UploadMenuScreen*>(m->importPage()) ||
                m->importPage()->findChild<UploadMenuScreen*>());
    EXPECT_EQ(inv::visible<QLabel>(m, "innerPageTitle")->text(),
              "Import Products / استيراد الأصناف");
    click(m, "innerPageBack");
    // A wait of zero still runs the pending events, such as a deferred deletion, before
    // importPage() is asked.
    QTest::qWait(0);
    EXPECT_EQ(m->importPage(), nullptr);
    EXPECT_TRUE(m->tabs()->isVisible());

    // The role changes on the live user, and notifyListeners() makes the open screen follow.
    // "Manager" comes last, so the button must come back after being hidden for the other two.
    for (const char* role : {"Cashier", "Waiter", "Manager"}) {
        s->currentUser->role = QString::fromLatin1(role);
        s->notifyListeners();
        EXPECT_EQ(m->importButton()->isVisible(), QString::fromLatin1(role) == "Manager") << role;
    }
}

TEST_F(InventoryTest, ANewVisitStartsFromTheFirstValues) {
    for (int i = 1; i <= 35; ++i) addItem(QStringLiteral("Crate %1").arg(i), 5, 2);
    reload();
    MenuManagement* m = showCatalogue();
    m->tabs()->setCurrentIndex(1);
    search(m, "crate");
    click(m->loadMoreButton());
    EXPECT_EQ(m->itemDisplayLimit, 60);
    // A reload keeps the screen's state.
    reload();
    // All 35 rows fit only because the limit of 60 survived the reload; at 30, five would be
    // missing.
    EXPECT_EQ(m->itemsTable()->rowCount(), 35);
    EXPECT_EQ(m->itemSearchText, "crate");

    // Hiding and showing the screen stands for leaving it and coming back.
    m->hide();
    m->show();
    QTest::qWait(0);
    EXPECT_EQ(m->tabs()->currentIndex(), 0);
    EXPECT_TRUE(m->itemSearchText.isEmpty());
    EXPECT_TRUE(m->itemSearchField()->text().isEmpty());
    EXPECT_EQ(m->itemDisplayLimit, 30);
    // The store holds more than 35 items, so 30 rows show that the first limit applies again, now
    // to the unfiltered list.
    EXPECT_EQ(m->itemsTable()->rowCount(), 30);
    EXPECT_FALSE(m->itemCategoryFilter.has_value());
}
