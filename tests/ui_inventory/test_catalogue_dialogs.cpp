// The catalogue's dialogs: the item editor, categories and add-ons, packings and quantity
// tiers, and the label dialog with the loopback label printer.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "inventory_fixture.h"
#include "screens/inventory/category_addon_dialogs.h"
#include "screens/inventory/item_dialog.h"
#include "screens/inventory/label_dialog.h"
#include "screens/inventory/menu_management.h"
#include "screens/inventory/packing_tier_dialogs.h"
#include "widgets/busy_button.h"
#include "widgets/data_table.h"
#include "widgets/toggle_switch.h"

using inv::click;
using inv::type;

namespace {

constexpr qint64 kMilk = 1;  // "Whole Milk 1L", barcode 100001, stock 50, cost 5

// Gives an empty string both for a missing label and for a hidden one, so old text left in a
// hidden label does not count as a refusal. isHidden asks for the label's own state, not whether
// its parents are on screen.
QString errorLine(QDialog* d) {
    auto* l = d->findChild<QLabel*>("dialogError");
    return l && !l->isHidden() ? l->text() : QString();
}

void choose(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user, so it is emitted by hand for slots that listen to it.
    emit box->activated(i);
}

// GS v 0 raster images in a job's bytes: one per label copy.
int labelCopies(const QByteArray& job) {
    // Only the three bytes that start the command are matched, so labels of any size count alike.
    return static_cast<int>(job.count(QByteArray("\x1d\x76\x30", 3)));
}

}  // namespace

// Puts the catalogue on screen before each test body, then opens and saves the item dialog through
// it. The base class is built first, so the store is loaded by the time the catalogue is made.
class ItemDialogTest : public InventoryTest {
protected:
    ItemDialogTest() : m(showCatalogue()) {}
    // Without an item the dialog adds a new one, with an item it edits that one. The cast gives
    // null for a dialog of another class, so a test that must have one asserts on the result.
    ItemDialog* open(const std::optional<Item>& item = std::nullopt) {
        m->_showItemDialog(item);
        return qobject_cast<ItemDialog*>(waitForDialog("itemDialog"));
    }
    void save(ItemDialog* dialog) {
        // The pointer turns null when the dialog is deleted, which lets the wait below end without
        // touching a dead widget. After a successful save the caller's raw pointer may dangle, so
        // use it again only when the save was refused.
        QPointer<ItemDialog> d(dialog);
        click(d->saveButton());
        // The write and its reload, then the dialog closes (or shows why not).
        static_cast<void>(waitFor([&] { return !d || !d->saveButton()->isBusy(); }));
        // One more turn of the event loop lets queued work run before the test looks at the
        // dialog.
        QTest::qWait(0);
    }
    // Reads the table itself and not the loaded lists, so a test sees what was really written. If
    // several rows share the name only one comes back, so this cannot show a duplicate.
    std::optional<Item> itemNamed(const QString& name) {
        const auto row = db()->first("items", {.where = "name = ?", .args = {name}});
        return row ? std::optional<Item>(Item::fromMap(*row)) : std::nullopt;
    }
    MenuManagement* m;
};

// Only the name and the price are typed; every other value checked at the end comes from the
// dialog's defaults or is filled in when it saves.
TEST_F(ItemDialogTest, ANewItemTakesTheFirstCategoryAndSupplierAndTheNextBarcode) {
    m->tabs()->setCurrentIndex(1);
    click(m, "catalogueAddItem");
    auto* d = qobject_cast<ItemDialog*>(waitForDialog("itemDialog"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(d, "dialogTitle")->text(), "Add Retail Item");
    EXPECT_EQ(inv::visible<QLineEdit>(d, "stockCtrl")->text(), "0.0");
    EXPECT_EQ(inv::visible<QLineEdit>(d, "lowStockAlertCtrl")->text(), "0.0");
    EXPECT_EQ(d->findChild<QComboBox*>("itemSupplier")->currentText(), "City Food Distributors");
    type(d, "itemNameCtrl", "Falafel Wrap");
    type(d, "priceCtrl", "12");
    save(d);
    ASSERT_TRUE(waitClosed("itemDialog"));
    const auto stored = itemNamed("Falafel Wrap");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->category_id, s->categories.first().id);
    EXPECT_EQ(stored->supplier_id, 2);  // first by name
    EXPECT_TRUE(stored->is_available);
    EXPECT_EQ(stored->unit, "Pcs");
    EXPECT_EQ(stored->stock, 0.0);
    EXPECT_EQ(stored->low_stock_alert, 0.0);
    EXPECT_EQ(stored->price, 12.0);
    EXPECT_EQ(stored->cost, 0.0);
    EXPECT_EQ(stored->barcode, "200004");  // one above the seeded 200003
    EXPECT_FALSE(stored->price_small || stored->price_medium || stored->price_large);
}

// Each case spoils one input, saves, and then checks four things: the dialog is still open, its
// line gives the exact reason, the typed text is untouched and the number of items has not moved.
TEST_F(ItemDialogTest, RefusalsSayWhyKeepTheDialogAsTypedAndStoreNothing) {
    const int before = count("items");
    const struct {
        const char* what;
        const char* name;
        const char* field;  // a numeric field typed into, beside the name
        const char* typed;
        bool sizes;
        const char* message;
    } cases[] = {
        {"empty name", "", "priceCtrl", "5", false, "Enter the item's name / أدخل اسم الصنف"},
        {"blank name", "   ", "priceCtrl", "5", false, "Enter the item's name / أدخل اسم الصنف"},
        {"price 0", "Tea", "priceCtrl", "0", false,
         "The sales price must be more than 0 / يجب أن يكون سعر البيع أكبر من 0"},
        {"negative price", "Tea", "priceCtrl", "-3", false,
         "The sales price must be more than 0 / يجب أن يكون سعر البيع أكبر من 0"},
        {"empty price", "Tea", "priceCtrl", "", false,
         "The sales price must be more than 0 / يجب أن يكون سعر البيع أكبر من 0"},
        {"unreadable price", "Tea", "priceCtrl", "abc", false,
         "Sales price \"abc\" is not a number / سعر البيع \"abc\" ليس رقماً"},
        {"infinite price", "Tea", "priceCtrl", "inf", false,
         "Sales price \"inf\" is not a number / سعر البيع \"inf\" ليس رقماً"},
        {"unreadable cost", "Tea", "costCtrl", "5,5", false,
         "Cost price \"5,5\" is not a number / سعر التكلفة \"5,5\" ليس رقماً"},
        // A typo in the stock would wipe it.
        {"letters in stock", "Tea", "stockCtrl", "1O", false,
         "Current stock \"1O\" is not a number / المخزون الحالي \"1O\" ليس رقماً"},
        {"letters in the alert level", "Tea", "lowStockAlertCtrl", "ten", false,
         "Low stock alert level \"ten\" is not a number / حد تنبيه المخزون \"ten\" ليس رقماً"},
        {"sizes without a price", "Tea", "", "", true,
         "Please define at least one size / الرجاء تحديد حجم واحد على الأقل"},
        {"unreadable size price", "Tea", "priceMediumCtrl", "x", true,
         "Medium price \"x\" is not a number / سعر الحجم المتوسط \"x\" ليس رقماً"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case keeps the text and the error of one from leaking into the
        // next.
        ItemDialog* d = open();
        ASSERT_NE(d, nullptr);
        type(d, "itemNameCtrl", c.name);
        if (c.sizes) click(d->findChild<ToggleSwitch*>("itemHasSizes"));
        // Gives the other cases a valid price of 5, so that the refusal can come only from the
        // field under test. With sizes on this is skipped, because the plain price field is then
        // not visible and typing into it would fail.
        if (QString::fromLatin1(c.field) != u"priceCtrl" && !c.sizes) type(d, "priceCtrl", "5");
        // An empty field name marks the case with nothing more to type: sizes switched on and no
        // size priced.
        if (*c.field) type(d, c.field, QString::fromUtf8(c.typed));
        save(d);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(errorLine(d), QString::fromUtf8(c.message));
        EXPECT_EQ(d->findChild<QLineEdit*>("itemNameCtrl")->text(), c.name);
        if (*c.field) {
            EXPECT_EQ(d->findChild<QLineEdit*>(c.field)->text(), QString::fromUtf8(c.typed));
        }
        EXPECT_EQ(count("items"), before);
        click(d, "itemCancel");
        ASSERT_TRUE(waitClosed("itemDialog"));
    }

    // An edit with letters in the stock keeps the stored stock.
    ItemDialog* d = open(*storedItem(kMilk));
    // Reading "abc" as 0 would wipe the 50 in stock, so the save has to be refused as a whole.
    type(d, "stockCtrl", "abc");
    save(d);
    EXPECT_EQ(errorLine(d),
              "Current stock \"abc\" is not a number / المخزون الحالي \"abc\" ليس رقماً");
    EXPECT_EQ(storedItem(kMilk)->stock, 50.0);
}

// A long category name is cut in its drop-down, shown whole in the tooltip, and never widens
// the editor past its card nor pushes its fields out of sight.
TEST_F(ItemDialogTest, ALongCategoryNameKeepsTheEditorsWidth) {
    // The 120 characters hold no space, so the name has no place to wrap and is far wider than the
    // box.
    const QString longName = QString(u'W').repeated(60) + QString(u'm').repeated(60);
    ASSERT_EQ(longName.size(), 120);
    h().insertCategory(Category(longName, "star", "FFC107"));
    reload();
    // Both directions are tried because the layout is mirrored: a box that grows too wide may
    // stick out on the right in one and on the left in the other.
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        window->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        ItemDialog* d = open();
        ASSERT_NE(d, nullptr);
        auto* category = d->findChild<QComboBox*>("itemCategory");
        choose(category, longName);
        QTest::qWait(0);
        QWidget* card = d->findChild<QFrame*>("DialogCard");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->width(), 600);
        // The corner is mapped into the card's coordinates, so that it can be compared with the
        // card's own rectangle, which starts at 0,0. The same is done for the fields below, which
        // a wide box could push out.
        const QRect inCard(category->mapTo(card, QPoint(0, 0)), category->size());
        EXPECT_TRUE(card->rect().contains(inCard)) << inCard.x() << " " << inCard.width();
        for (const char* name : {"priceCtrl", "costCtrl", "itemNameCtrl"}) {
            QWidget* f = d->findChild<QLineEdit*>(name);
            const QRect r(f->mapTo(card, QPoint(0, 0)), f->size());
            EXPECT_TRUE(card->rect().contains(r)) << name;
        }
        EXPECT_EQ(category->toolTip(), longName);
        click(d, "itemCancel");
        ASSERT_TRUE(waitClosed("itemDialog"));
    }
    // The last pass leaves the window right to left, so it is set back.
    window->setLayoutDirection(Qt::LeftToRight);
}

// The item's own price and cost are searched for separately through the sizes. Here the small size
// has no price, so the price is the medium 8, while the first cost found is the small 3, although
// the two belong to different sizes.
TEST_F(ItemDialogTest, SizesTakeTheFirstPriceAndTheFirstCostEachByItself) {
    ItemDialog* d = open();
    type(d, "itemNameCtrl", "Iced Latte");
    click(d->findChild<ToggleSwitch*>("itemHasSizes"));
    EXPECT_TRUE(inv::visible<QLineEdit>(d, "priceMediumCtrl") != nullptr);
    EXPECT_EQ(inv::visible<QLineEdit>(d, "priceCtrl"), nullptr);
    type(d, "priceMediumCtrl", "8");
    // The spaces around the number are dropped when it is read: 3.0 is stored.
    type(d, "costSmallCtrl", " 3 ");
    save(d);
    ASSERT_TRUE(waitClosed("itemDialog"));
    const Item stored = *itemNamed("Iced Latte");
    EXPECT_EQ(stored.price, 8.0);
    EXPECT_EQ(stored.cost, 3.0);
    EXPECT_EQ(stored.price_medium, 8.0);
    EXPECT_EQ(stored.cost_small, 3.0);
    EXPECT_FALSE(stored.price_small || stored.price_large || stored.cost_medium ||
                 stored.cost_large);

    // Sizes switched off again: all six go.
    d = open(stored);
    ASSERT_TRUE(d->findChild<ToggleSwitch*>("itemHasSizes")->isChecked());
    click(d->findChild<ToggleSwitch*>("itemHasSizes"));
    type(d, "priceCtrl", "9");
    save(d);
    ASSERT_TRUE(waitClosed("itemDialog"));
    const Item plain = *itemNamed("Iced Latte");
    EXPECT_EQ(plain.price, 9.0);
    // Only the two size values that were filled before can show that switching off clears them.
    EXPECT_FALSE(plain.price_medium || plain.cost_small);
}

// The margin is the profit as a share of the price: for 10 and 7 it is 3 / 10, or 30%, and a cost
// of 12 gives -2 / 10, or -20%. An empty price or "nan" leaves nothing to divide by and shows 0.0%
// as bad. The rows fix one point in each tone, not the limits between them.
TEST_F(ItemDialogTest, TheMarginFollowsPriceAndCost) {
    ItemDialog* d = open();
    const struct {
        const char* price;
        const char* cost;
        const char* text;
        const char* tone;
    } cases[] = {{"10", "7", "30.0%", "good"},
                 {"10", "9.5", "5.0%", "warning"},
                 {"10", "12", "-20.0%", "bad"},
                 {"", "3", "0.0%", "bad"},
                 {"nan", "1", "0.0%", "bad"}};
    for (const auto& c : cases) {
        type(d, "priceCtrl", c.price);
        type(d, "costCtrl", c.cost);
        EXPECT_EQ(d->marginText(), c.text) << c.price << " " << c.cost;
        // The tone is kept as a property of the label, apart from its text, so both are checked.
        EXPECT_EQ(d->findChild<QLabel*>("itemMargin")->property("level").toString(), c.tone);
    }
}

TEST_F(ItemDialogTest, WeighedTicksTurnTheUnitToKgAndNoSupplierStoresNone) {
    ItemDialog* d = open();
    type(d, "itemNameCtrl", "Loose Dates");
    type(d, "priceCtrl", "30");
    auto* weighed = d->findChild<QCheckBox*>("itemWeighted");
    auto* unit = d->findChild<QComboBox*>("itemUnit");
    EXPECT_EQ(unit->count(), 6);
    weighed->setChecked(true);
    EXPECT_EQ(unit->currentText(), "Kg");
    // Unticking does not bring the earlier unit back: Kg stays until another one is chosen.
    weighed->setChecked(false);
    EXPECT_EQ(unit->currentText(), "Kg");
    weighed->setChecked(true);
    // A new item starts with the first supplier selected, so having none must be chosen on
    // purpose, and it is stored as no value.
    choose(d->findChild<QComboBox*>("itemSupplier"), "No Supplier / لا يوجد");
    save(d);
    ASSERT_TRUE(waitClosed("itemDialog"));
    const Item stored = *itemNamed("Loose Dates");
    EXPECT_TRUE(stored.is_weighted);
    EXPECT_EQ(stored.unit, "Kg");
    EXPECT_FALSE(stored.supplier_id.has_value());
}

TEST_F(ItemDialogTest, AnEditWritesOnlyWhatChangedAndKeepsNewerStockAndCost) {
    // The dialog gets a copy of the row as it is now, with stock 50 and cost 5, and goes on
    // showing these while the row changes under it.
    ItemDialog* d = open(*storedItem(kMilk));
    EXPECT_EQ(inv::visible<QLabel>(d, "dialogTitle")->text(), "Edit Retail Item");
    EXPECT_EQ(inv::visible<QLineEdit>(d, "priceCtrl")->text(), "7.5");
    EXPECT_EQ(inv::visible<QLineEdit>(d, "stockCtrl")->text(), "50.0");
    // Meanwhile a sale, a purchase and a switch elsewhere.
    db()->rawUpdate("UPDATE items SET stock = 41, cost = 5.25, is_available = 0 WHERE id = 1");
    type(d, "itemNameCtrl", "Whole Milk 1 Litre");
    type(d, "priceCtrl", "7.75");
    save(d);
    ASSERT_TRUE(waitClosed("itemDialog"));
    Item stored = *storedItem(kMilk);
    EXPECT_EQ(stored.name, "Whole Milk 1 Litre");
    EXPECT_EQ(stored.price, 7.75);
    EXPECT_EQ(stored.stock, 41.0);
    EXPECT_EQ(stored.cost, 5.25);
    EXPECT_FALSE(stored.is_available);
    EXPECT_EQ(stored.barcode, "100001");

    // Stock and cost typed in are written.
    d = open(stored);
    type(d, "stockCtrl", "60");
    type(d, "costCtrl", "5.1");
    save(d);
    ASSERT_TRUE(waitClosed("itemDialog"));
    stored = *storedItem(kMilk);
    EXPECT_EQ(stored.stock, 60.0);
    EXPECT_EQ(stored.cost, 5.1);
}

// Items and packings share one set of barcodes: a code held by a packing is refused for an item,
// and the message names both the packing and the item it belongs to.
TEST_F(ItemDialogTest, AHeldBarcodeIsRefusedNamingItsHolderAndOnePressIsOneWrite) {
    h().insertItemPacking(ProductPacking(kMilk, "Crate", "777000", 24, 160));
    reload();
    ItemDialog* d = open();
    type(d, "itemNameCtrl", "Copy Cat");
    type(d, "priceCtrl", "2");
    type(d, "barcodeCtrl", "777000");
    save(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(errorLine(d),
              "Barcode \"777000\" already belongs to the packing \"Crate\" of \"Whole Milk 1L\" / "
              "الباركود \"777000\" مستخدم لتعبئة \"Crate\" من \"Whole Milk 1L\"");
    EXPECT_EQ(d->findChild<QLineEdit*>("barcodeCtrl")->text(), "777000");
    EXPECT_FALSE(itemNamed("Copy Cat").has_value());

    // Two quick presses: one item.
    type(d, "barcodeCtrl", "");
    // The button is clicked directly because save() would wait for the first write to end before a
    // second press could happen.
    click(d->saveButton());
    click(d->saveButton());
    ASSERT_TRUE(waitClosed("itemDialog"));
    // Counts the rows, since itemNamed would return one of them and hide a second.
    EXPECT_EQ(db()->rawQuery("SELECT COUNT(*) AS n FROM items WHERE name = 'Copy Cat'")
                  .front()
                  .value(u"n")
                  .toInt(),
              1);

    // The generate button fills the field with the next free number.
    d = open();
    click(d, "itemGenerateBarcode");
    ASSERT_TRUE(
        waitFor([&] { return !d->findChild<QLineEdit*>("barcodeCtrl")->text().isEmpty(); }));
    // Copy Cat was saved with an empty barcode and took 200004, so 200005 is next. The 777000 on
    // the packing does not move the series.
    EXPECT_EQ(d->findChild<QLineEdit*>("barcodeCtrl")->text(), "200005");
}

TEST_F(InventoryTest, CategoryAndAddonDialogs) {
    MenuManagement* m = showCatalogue();
    // A category with only its name: the default icon and red.
    click(m, "catalogueAddCategory");
    QDialog* d = waitForDialog("categoryDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(inv::visible<QLineEdit>(d, "catIconCtrl")->text(), "restaurant");
    EXPECT_EQ(inv::visible<QLineEdit>(d, "catColorCtrl")->text(), "E74C3C");
    // Refused names: what the line says, and nothing stored.
    const int categories = count("categories");
    const struct {
        const char* name;
        const char* message;
    } refusedNames[] = {
        {"", "Enter the category's name / أدخل اسم التصنيف"},
        {"   ", "Enter the category's name / أدخل اسم التصنيف"},
        {"Grocery",
         "The name \"Grocery\" is already used by the category \"Grocery\" / الاسم "
         "\"Grocery\" مستخدم للتصنيف \"Grocery\""},
        {" grocery ",
         "The name \"grocery\" is already used by the category \"Grocery\" / "
         "الاسم \"grocery\" مستخدم للتصنيف \"Grocery\""},
    };
    // Names are compared without outer spaces and without regard to case, so " grocery " clashes
    // with "Grocery". The message quotes the trimmed name, while the field keeps the spaces as
    // typed. All four cases go through the same open dialog.
    for (const auto& c : refusedNames) {
        type(d, "catNameCtrl", QString::fromUtf8(c.name));
        click(d, "categorySave");
        ASSERT_TRUE(waitFor([&] { return !errorLine(d).isEmpty(); })) << c.name;
        EXPECT_EQ(errorLine(d), QString::fromUtf8(c.message));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->findChild<QLineEdit*>("catNameCtrl")->text(), c.name);
    }
    EXPECT_EQ(count("categories"), categories);
    type(d, "catNameCtrl", "Bakery");
    click(d, "categorySave");
    ASSERT_TRUE(waitClosed("categoryDialog"));
    DataTable* t = m->categoriesTable();
    ASSERT_EQ(t->cellText(t->rowCount() - 1, 2), "Bakery");
    const QModelIndex badge = t->view()->model()->index(t->rowCount() - 1, 1);
    const QImage picture = badge.data(Qt::DecorationRole).value<QPixmap>().toImage();
    // The point lies an eighth of the width in from the left at half height, away from the middle
    // of the picture. The expected value is the default colour E74C3C with a full alpha of FF in
    // front.
    EXPECT_EQ(picture.pixelColor(picture.width() / 8, picture.height() / 2).rgba(), 0xFFE74C3C);
    EXPECT_EQ(t->cellText(t->rowCount() - 1, 3), "Icon: restaurant | Color: #E74C3C");

    // An edit writes what changed: a "#" colour kept as typed, the icon changed meanwhile kept.
    const Category bakery = s->categories.last();
    db()->rawUpdate("UPDATE categories SET icon = 'bread' WHERE id = ?", {*bakery.id});
    m->_showCategoryDialog(bakery);
    d = waitForDialog("categoryDialog");
    EXPECT_EQ(inv::visible<QLabel>(d, "dialogTitle")->text(), "Edit Category");
    type(d, "catColorCtrl", "#E74C3C");
    click(d, "categorySave");
    ASSERT_TRUE(waitClosed("categoryDialog"));
    // The row puts its own "#" before the stored colour, so a colour typed with one shows two.
    EXPECT_EQ(t->cellText(t->rowCount() - 1, 3), "Icon: bread | Color: ##E74C3C");

    // Another category's name is refused on an edit too; its own name is kept.
    m->_showCategoryDialog(bakery);
    d = waitForDialog("categoryDialog");
    type(d, "catNameCtrl", "SNACKS");
    click(d, "categorySave");
    ASSERT_TRUE(waitFor([&] { return !errorLine(d).isEmpty(); }));
    EXPECT_EQ(errorLine(d),
              "The name \"SNACKS\" is already used by the category \"Snacks\" / "
              "الاسم \"SNACKS\" مستخدم للتصنيف \"Snacks\"");
    // Trimmed and compared without case this equals the category's own name, which must not count
    // as a clash with itself.
    type(d, "catNameCtrl", " bakery");
    click(d, "categorySave");
    ASSERT_TRUE(waitClosed("categoryDialog"));
    // Trimming serves only the comparison: the name is stored with its leading space.
    EXPECT_EQ(s->categories.last().name, " bakery");

    // Add-ons: what each refusal says; an empty price is 0.
    const struct {
        const char* name;
        const char* price;
        const char* message;
    } cases[] = {
        {"", "5", "Enter the add-on's name / أدخل اسم الإضافة"},
        {"  ", "5", "Enter the add-on's name / أدخل اسم الإضافة"},
        {"Sauce", "-1",
         "The extra price cannot be below 0 / لا يمكن أن يكون السعر الإضافي أقل من 0"},
        {"Sauce", "abc", "Extra price \"abc\" is not a number / السعر الإضافي \"abc\" ليس رقماً"},
        {"Sauce", "", nullptr},
    };
    // A null message marks the one case that must be accepted and close the dialog; the others
    // must leave it open with the price as typed, and are then cancelled.
    for (const auto& c : cases) {
        m->_showAddonDialog(std::nullopt);
        d = waitForDialog("addonDialog");
        type(d, "addonNameCtrl", c.name);
        type(d, "addonPriceCtrl", c.price);
        click(d, "addonSave");
        if (!c.message) {
            ASSERT_TRUE(waitClosed("addonDialog"));
        } else {
            EXPECT_TRUE(d->isVisible()) << c.name << c.price;
            EXPECT_EQ(errorLine(d), QString::fromUtf8(c.message));
            EXPECT_EQ(d->findChild<QLineEdit*>("addonPriceCtrl")->text(), c.price);
            click(d, "addonCancel");
            ASSERT_TRUE(waitClosed("addonDialog"));
        }
    }
    // The four refused cases added nothing: the third add-on is the Sauce saved with an empty
    // price.
    ASSERT_EQ(s->addons.size(), 3);
    EXPECT_EQ(s->addons.last().price, 0.0);

    // Editing an add-on that is off keeps it off.
    db()->rawUpdate("UPDATE addons SET is_available = 0 WHERE id = 1");
    // Loads the changed row, so the add-on handed to the dialog is already off and a save that
    // switched it on would show.
    reload();
    m->_showAddonDialog(s->addons.first());
    d = waitForDialog("addonDialog");
    EXPECT_EQ(inv::visible<QLineEdit>(d, "addonPriceCtrl")->text(), "10.0");
    type(d, "addonNameCtrl", "Gift Wrap");
    click(d, "addonSave");
    ASSERT_TRUE(waitClosed("addonDialog"));
    EXPECT_EQ(s->addons.first().name, "Gift Wrap");
    EXPECT_FALSE(s->addons.first().is_available);
}

TEST_F(InventoryTest, PackingsAreListedAddedAndRefused) {
    MenuManagement* m = showCatalogue();
    m->_showPackingDialog(*storedItem(kMilk));
    auto* d = qobject_cast<PackingDialog*>(waitForDialog("packingDialog"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(d, "dialogTitle")->text(),
              "Packings for / تعبئة لـ : Whole Milk 1L");
    EXPECT_EQ(inv::visible<QLabel>(d, "listEmpty")->text(),
              "No packings defined / لا توجد تعبئة معرفة");

    const char* fillAll = "Please fill all required fields / الرجاء ملء الحقول المطلوبة";
    const char* noPieces =
        "A packing holds more than 0 pieces / يجب أن يكون عدد القطع في التعبئة أكبر من 0";
    const char* noPrice =
        "The packing's price must be more than 0 / يجب أن يكون سعر التعبئة أكبر من 0";
    const struct {
        const char* name;
        const char* pieces;
        const char* price;
        const char* cost;
        const char* message;
    } refused[] = {
        {"Carton", "0", "20", "", noPieces},
        {"Carton", "-2", "20", "", noPieces},
        {"Carton", "12", "", "", fillAll},
        {"Carton", "", "20", "", fillAll},
        {" ", "12", "20", "", fillAll},
        {"Carton", "inf", "20", "",
         "Pieces in packing \"inf\" is not a number / عدد القطع في التعبئة \"inf\" ليس رقماً"},
        {"Carton", "12", "-3", "", noPrice},
        {"Carton", "12", "0", "", noPrice},
        {"Carton", "12", "abc", "", "Price \"abc\" is not a number / السعر \"abc\" ليس رقماً"},
        {"Carton", "12", "20", "x1", "Cost \"x1\" is not a number / التكلفة \"x1\" ليس رقماً"},
    };
    // A missing name, piece count or price is reported before the values are judged, and a name of
    // one space counts as missing. The cost may stay empty, but once filled it must be a number,
    // so "x1" is refused.
    for (const auto& c : refused) {
        type(d, "packingName", c.name);
        type(d, "packingPcs", c.pieces);
        type(d, "packingPrice", c.price);
        type(d, "packingCost", c.cost);
        click(d->addButton());
        // Read right after the click without waiting, so these refusals must come at once. The
        // barcode clash further down is waited for instead.
        EXPECT_EQ(errorLine(d), QString::fromUtf8(c.message)) << c.name << c.pieces << c.price;
        EXPECT_EQ(d->findChild<QLineEdit*>("packingPcs")->text(), c.pieces);
    }
    EXPECT_EQ(count("product_packings"), 0);

    // Carton of 12 at 20 with no cost and no barcode; then a second one numbered after it.
    type(d, "packingName", "Carton");
    type(d, "packingPcs", "12");
    type(d, "packingPrice", "20");
    type(d, "packingCost", "");
    click(d->addButton());
    ASSERT_TRUE(waitFor([&] { return d->listedTexts().size() == 1; }));
    // The empty barcode was filled from the same series items use: 200003 is the highest seeded,
    // so the carton gets 200004 and the tray after it 200005.
    EXPECT_EQ(d->listedTexts().first(),
              "Carton\nBarcode: 200004 | Pcs: 12.0\nPrice: 20.0 AED | Cost: 0.0 AED");
    EXPECT_TRUE(d->findChild<QLineEdit*>("packingName")->text().isEmpty());
    // The form was cleared by the first add, so the tray starts with an empty barcode and cost.
    type(d, "packingName", "Tray");
    type(d, "packingPcs", "6");
    type(d, "packingPrice", "11");
    click(d->addButton());
    EXPECT_FALSE(d->addButton()->isEnabled());  // while it writes
    click(d->addButton());                      // so a second press adds nothing
    ASSERT_TRUE(waitFor([&] { return d->listedTexts().size() == 2; }));
    // The list could reach two entries before a doubled write showed up in it, so the table is
    // counted as well.
    EXPECT_EQ(count("product_packings"), 2);
    EXPECT_TRUE(d->listedTexts().at(1).startsWith("Tray\nBarcode: 200005 |"));

    // A barcode an item holds: refused naming it, the form kept.
    type(d, "packingName", "Pallet");
    type(d, "packingBarcode", "100002");
    type(d, "packingPcs", "100");
    type(d, "packingPrice", "300");
    click(d->addButton());
    ASSERT_TRUE(waitFor([&] { return !errorLine(d).isEmpty(); }));
    EXPECT_EQ(errorLine(d),
              "Barcode \"100002\" already belongs to the item \"White Bread Loaf\" / "
              "الباركود \"100002\" مستخدم للصنف \"White Bread Loaf\"");
    EXPECT_EQ(d->findChild<QLineEdit*>("packingName")->text(), "Pallet");

    // Deleting asks nothing.
    click(d, "entryDelete_0");
    // Entry 0 is the carton, the first one added, so the tray is what remains. There is no
    // question to answer between the click and the removal.
    ASSERT_TRUE(waitFor([&] { return d->listedTexts().size() == 1; }));
    EXPECT_TRUE(d->listedTexts().first().startsWith("Tray"));
}

TEST_F(InventoryTest, TiersAreListedAddedAndRefused) {
    MenuManagement* m = showCatalogue();
    m->_showTieredPricingDialog(*storedItem(kMilk));
    auto* d = qobject_cast<TieredPricingDialog*>(waitForDialog("tierDialog"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(d, "dialogTitle")->text(),
              "Tiers for / أسعار الكميات لـ : Whole Milk 1L");
    // Each refusal says what is wrong.
    const char* noQty =
        "The minimum quantity must be more than 0 / يجب أن يكون الحد الأدنى للكمية أكبر من 0";
    const char* noPrice = "The tier's price must be more than 0 / يجب أن يكون سعر الكمية أكبر من 0";
    const struct {
        const char* minQty;
        const char* price;
        const char* message;
    } refused[] = {
        {"10", "", "Please fill all required fields / الرجاء ملء الحقول المطلوبة"},
        {"", "4", "Please fill all required fields / الرجاء ملء الحقول المطلوبة"},
        {"abc", "4", "Min Qty \"abc\" is not a number / الحد الأدنى للكمية \"abc\" ليس رقماً"},
        {"0", "4", noQty},
        {"10", "-2", noPrice},
        {"10", "0", noPrice}};
    // As with packings, an empty field is reported first, then text that is not a number, then a
    // value that is not above 0.
    for (const auto& c : refused) {
        type(d, "tierMinQty", c.minQty);
        type(d, "tierPrice", c.price);
        click(d->addButton());
        EXPECT_EQ(errorLine(d), QString::fromUtf8(c.message)) << c.minQty << " " << c.price;
    }
    EXPECT_TRUE(s->tieredPricingRules.isEmpty());

    type(d, "tierMinQty", "10");
    type(d, "tierPrice", "4.5");
    click(d->addButton());
    ASSERT_TRUE(waitFor([&] { return d->listedTexts().size() == 1; }));
    // The quantity is shown with one decimal and the price with two, so 10 and 4.5 read 10.0 and
    // 4.50.
    EXPECT_EQ(d->listedTexts().first(), "Qty >= 10.0\n4.50 AED (each / للقطعة الواحدة)");
    EXPECT_TRUE(d->findChild<QLineEdit*>("tierMinQty")->text().isEmpty());
    EXPECT_TRUE(d->findChild<QLineEdit*>("tierPrice")->text().isEmpty());

    choose(d->findChild<QComboBox*>("tierType"), "Total Package Price");
    type(d, "tierMinQty", "6");
    type(d, "tierPrice", "40");
    click(d->addButton());
    ASSERT_TRUE(waitFor([&] { return d->listedTexts().size() == 2; }));
    // The tier from 6 stands after the one from 10: entries follow the order of adding here, not
    // the quantity.
    EXPECT_EQ(d->listedTexts().at(1), "Qty >= 6.0\n40.00 AED (total package / إجمالي الحزمة)");
    // Unlike the quantity and the price, the chosen type is not reset after an add, so the next
    // tier starts with the same type.
    EXPECT_EQ(d->chosenType(), "package");  // the type stays
    EXPECT_EQ(d->findChild<QComboBox*>("tierType")->currentText(), "Total Package Price");
}

TEST_F(InventoryTest, LabelsReachTheLoopbackPrinterOnlyForACountThatMakesSense) {
    // copiesOf only reads the text: empty means 1, outer spaces are dropped, and a fraction,
    // letters or a number too large give no value. It does not check the range, which is why -2
    // comes back as it is; the dialog refuses it further down.
    EXPECT_EQ(PrintLabelDialog::copiesOf(""), 1);
    EXPECT_EQ(PrintLabelDialog::copiesOf("2.5"), std::nullopt);
    EXPECT_EQ(PrintLabelDialog::copiesOf("abc"), std::nullopt);
    EXPECT_EQ(PrintLabelDialog::copiesOf(" 3 "), 3);
    EXPECT_EQ(PrintLabelDialog::copiesOf("-2"), -2);
    EXPECT_EQ(PrintLabelDialog::copiesOf("99999999999999999999"), std::nullopt);

    MenuManagement* m = showCatalogue();
    m->tabs()->setCurrentIndex(1);
    // The search narrows the table so that the milk is in row 0, where the next click expects it.
    inv::type(m->itemSearchField(), "whole milk");
    // The labels action of the row.
    inv::clickAction(m->itemsTable(), 0, 0, 2);
    QDialog* d = waitForDialog("labelDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(d, "labelItem")->text(), "Item: Whole Milk 1L");
    EXPECT_EQ(inv::visible<QLabel>(d, "labelBarcode")->text(), "Barcode: 100001");
    EXPECT_EQ(inv::visible<QLineEdit>(d, "labelQuantity")->text(), "1");
    // Besides unreadable text the list holds 0 and 1000, the nearest values on either side of the
    // allowed 1 to 999.
    for (const char* count : {"abc", "2.5", "0", "-2", "1000", "99999999999999999999"}) {
        type(d, "labelQuantity", count);
        click(d, "labelPrint");
        EXPECT_EQ(errorLine(d),
                  "Enter a label quantity from 1 to 999 / أدخل عدد ملصقات من 1 إلى 999")
            << count;
        EXPECT_TRUE(d->isVisible());
    }
    type(d, "labelQuantity", "3");
    click(d, "labelPrint");
    ASSERT_TRUE(waitClosed("labelDialog"));
    EXPECT_EQ(bar(), "Barcode label(s) print command sent!");
    // The refused counts sent nothing: the one job is the three labels.
    const QList<QByteArray> jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(labelCopies(jobs.first()), 3);

    // An item without a printable barcode, and no label printer: refused in the dialog.
    Item noCode(1, "Loose Candy", 1, 0.5);
    Item arabicCode(1, "Dates", 1, 0.5);
    arabicCode.barcode = QStringLiteral("١٢٣");
    for (const Item& item : {noCode, arabicCode}) {
        m->_showPrintLabelDialog(item);
        d = waitForDialog("labelDialog");
        if (!item.barcode) {
            EXPECT_EQ(inv::visible<QLabel>(d, "labelBarcode")->text(), "Barcode: N/A");
        }
        click(d, "labelPrint");
        EXPECT_TRUE(errorLine(d).endsWith(": its label cannot be printed."))
            << errorLine(d).toStdString();
        click(d, "labelCancel");
        ASSERT_TRUE(waitClosed("labelDialog"));
    }
    // Both addresses are emptied, so that neither printer is left to take a label. The milk has a
    // printable barcode, so the missing printer is the only reason to refuse.
    s->config->barcode_printer_address.clear();
    s->config->receipt_printer_address.clear();
    m->_showPrintLabelDialog(*storedItem(kMilk));
    d = waitForDialog("labelDialog");
    click(d, "labelPrint");
    EXPECT_EQ(errorLine(d), "No label printer is set: choose one in the settings.");
    // The single connection is the one that carried the three labels, so the refused prints did
    // not even connect.
    EXPECT_EQ(printer.connections(), 1);
}
