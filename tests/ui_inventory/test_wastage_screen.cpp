// The wastage screen: its checks, the stored stock tested in the write, the date of an
// entry, the log, and the two layouts.
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

#include "inventory_fixture.h"
#include "screens/inventory/wastage_screen.h"
#include "widgets/app_typeahead.h"
#include "widgets/busy_button.h"
#include "widgets/form_fields.h"
#include "widgets/two_section_layout.h"

using inv::click;
using inv::type;

namespace {

constexpr qint64 kMilk = 1;  // stock 50, cost 5, unit "Bottle"
const char* const kInvalid =
    "Please select an item and enter a valid quantity / الرجاء اختيار الصنف وتحديد الكمية";
const char* const kTooMuch =
    "Wasted quantity exceeds current stock level! / الكمية التالفة تفوق المخزون الحالي";
const char* const kLogged = "Wastage logged successfully! / تم تسجيل التالف بنجاح";

}  // namespace

class WastageTest : public InventoryTest {
protected:
    WastageTest() : w(showWastage()) {}

    void pick(const QString& fragment, const QString& option) {
        AppTypeAheadField<Item>* picker = w->itemPicker();
        type(picker->lineEdit(), fragment);
        const int row = static_cast<int>(picker->listedTexts().indexOf(option));
        ASSERT_GE(row, 0) << option.toStdString();
        picker->chooseListed(row);
    }
    // Presses "Log Wastage" and waits for its outcome on the message bar.
    QString logWith(const QString& quantity, const QString& reason = {}) {
        type(w->quantityField()->edit(), quantity);
        w->reasonField()->setText(reason);
        click(w->logButton());
        static_cast<void>(waitFor([&] { return !w->logButton()->isBusy(); }));
        QTest::qWait(0);
        return bar();
    }
    double stock(qint64 id) { return storedItem(id)->stock; }

    WastageScreen* w;
};

TEST_F(WastageTest, RefusesWhatIsNoWastageAndKeepsTheForm) {
    const struct {
        bool chooseItem;
        const char* quantity;
        const char* message;
    } cases[] = {{true, "0", kInvalid},   {true, "-1", kInvalid},  {true, "", kInvalid},
                 {true, "abc", kInvalid}, {true, "nan", kInvalid}, {true, "inf", kInvalid},
                 {false, "2", kInvalid},  {true, "50.5", kTooMuch}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        w->resetForm();
        if (c.chooseItem) pick("milk", "Whole Milk 1L (Current Stock: 50.0 Bottle)");
        EXPECT_EQ(logWith(c.quantity, "spilt"), c.message);
        EXPECT_EQ(w->quantityField()->text(), c.quantity);
        EXPECT_EQ(w->reasonField()->text(), "spilt");
        EXPECT_EQ(count("wastage_logs"), 0);
    }
    EXPECT_EQ(stock(kMilk), 50.0);
}

TEST_F(WastageTest, AllTheStockCanGoAndTheLogShowsTheEntry) {
    pick("milk", "Whole Milk 1L (Current Stock: 50.0 Bottle)");
    EXPECT_EQ(logWith("50", "   "), kLogged);
    EXPECT_EQ(stock(kMilk), 0.0);
    // The form is empty again, and the picker shows the new stock.
    EXPECT_FALSE(w->selectedItemId.has_value());
    EXPECT_TRUE(w->quantityField()->text().isEmpty());
    EXPECT_TRUE(w->itemPicker()->text().isEmpty());
    type(w->itemPicker()->lineEdit(), "milk");
    EXPECT_EQ(w->itemPicker()->listedTexts(),
              QStringList{"Whole Milk 1L (Current Stock: 0.0 Bottle)"});

    ASSERT_EQ(w->logList()->model()->rowCount(), 1);
    const QStringList lines = w->logTexts(0);
    EXPECT_EQ(lines.at(0), "Whole Milk 1L  -50.0 Bottle");
    EXPECT_TRUE(lines.at(1).endsWith("  Loss: 250.00 AED"));
    EXPECT_TRUE(lines.at(2).isEmpty());  // a reason of blanks is stored empty: no line
    EXPECT_EQ(s->wastageLogs.first().reason, "");

    // The loss follows the item's cost of today.
    db()->rawUpdate("UPDATE items SET cost = 6 WHERE id = 1");
    reload();
    EXPECT_TRUE(w->logTexts(0).at(1).endsWith("  Loss: 300.00 AED"));
}

TEST_F(WastageTest, TheStoredStockDecidesAndADeletedItemIsSaid) {
    pick("milk", "Whole Milk 1L (Current Stock: 50.0 Bottle)");
    // Sold since the screen loaded: 45 of the 50 are gone.
    db()->rawUpdate("UPDATE items SET stock = 5 WHERE id = 1");
    EXPECT_EQ(logWith("6"), QString("Error logging wastage: ") + kTooMuch);
    EXPECT_EQ(count("wastage_logs"), 0);
    EXPECT_EQ(w->quantityField()->text(), "6");

    const qint64 gone = addItem("Short Lived", 2, 1, "SL-1");
    reload();
    pick("short lived", "Short Lived (Current Stock: 10.0 Pcs)");
    h().deleteItem(gone);
    EXPECT_EQ(logWith("1"),
              "Error logging wastage: This item no longer exists; it was deleted "
              "meanwhile / هذا الصنف لم يعد موجوداً");
    EXPECT_EQ(count("wastage_logs"), 0);
}

TEST_F(WastageTest, AnEntryIsDatedWhenSavedOrAtTheStartOfThePickedDay) {
    // The screen has been open a while: the entry still gets the moment of saving.
    const DateTime opened = DateTime::now();
    QTest::qWait(30);
    pick("milk", "Whole Milk 1L (Current Stock: 50.0 Bottle)");
    const DateTime before = DateTime::now();
    EXPECT_EQ(logWith("1", "Broken seal"), kLogged);
    const DateTime after = DateTime::now();
    ASSERT_EQ(s->wastageLogs.size(), 1);
    EXPECT_GE(s->wastageLogs.first().created_at, before);
    EXPECT_LE(s->wastageLogs.first().created_at, after);
    EXPECT_GT(s->wastageLogs.first().created_at, opened);
    EXPECT_EQ(w->logTexts(0).at(2), "Reason: Broken seal");

    // A picked day: its 00:00, so it sorts below the entries recorded later that day.
    pick("bread", "White Bread Loaf (Current Stock: 30.0 Pack)");
    w->dateField()->openPicker();
    ASSERT_TRUE(waitFor([&] { return w->dateField()->pickerCalendar() != nullptr; }));
    const QDate day = QDate::currentDate();
    w->dateField()->pickerCalendar()->setSelectedDate(day);
    click(window.get(), "datePickerOk");
    EXPECT_EQ(w->pickedDay, day);
    EXPECT_EQ(logWith("2"), kLogged);
    ASSERT_EQ(s->wastageLogs.size(), 2);
    EXPECT_EQ(s->wastageLogs.at(1).created_at, DateTime::fromDate(day));
    EXPECT_EQ(s->wastageLogs.at(1).item_name, "White Bread Loaf");
    // A successful save forgets the picked day.
    EXPECT_FALSE(w->pickedDay.has_value());
    EXPECT_EQ(w->dateField()->date(), QDate::currentDate());
}

TEST_F(WastageTest, SideBySideAbove750ElseTwoTabs) {
    EXPECT_TRUE(w->sections()->isSideBySide());
    resize(751, 700);
    EXPECT_FALSE(w->sections()->isSideBySide());  // the screen is narrower than its window
    resize(700, 700);
    ASSERT_FALSE(w->sections()->isSideBySide());
    EXPECT_EQ(w->sections()->tabs()->tabText(0), "Record Waste");
    EXPECT_EQ(w->sections()->tabs()->tabText(1), "Wastage Logs");
    // Typed input survives the change of layout.
    type(w->quantityField()->edit(), "3");
    resize(1280, 700);
    EXPECT_TRUE(w->sections()->isSideBySide());
    EXPECT_EQ(w->quantityField()->text(), "3");

    // Arabic titles.
    s->config->language = "ar";
    s->notifyListeners();
    resize(700, 700);
    EXPECT_EQ(w->sections()->tabs()->tabText(0), "تسجيل تالف");
    EXPECT_EQ(w->sections()->tabs()->tabText(1), "سجل التالف");
}

TEST_F(WastageTest, ANewVisitStartsWithAnEmptyForm) {
    pick("milk", "Whole Milk 1L (Current Stock: 50.0 Bottle)");
    type(w->quantityField()->edit(), "4");
    w->hide();
    w->show();
    QTest::qWait(0);
    EXPECT_FALSE(w->selectedItemId.has_value());
    EXPECT_TRUE(w->quantityField()->text().isEmpty());
    // And the log says when there is nothing in it.
    EXPECT_EQ(inv::visible<QWidget>(w, "wastageLogEmpty") != nullptr, true);
}

TEST_F(WastageTest, OnePressLogsOneEntry) {
    pick("milk", "Whole Milk 1L (Current Stock: 50.0 Bottle)");
    type(w->quantityField()->edit(), "1");
    click(w->logButton());
    EXPECT_FALSE(w->logButton()->isEnabled());  // while the write runs
    click(w->logButton());
    ASSERT_TRUE(waitFor([&] { return bar() == kLogged; }));
    EXPECT_EQ(count("wastage_logs"), 1);
    EXPECT_EQ(stock(kMilk), 49.0);
}

TEST_F(WastageTest, ItemsOfLaterPagesJoinThePicker) {
    for (int i = 1; i <= 120; ++i) addItem(QStringLiteral("Bulk Jar %1").arg(i), 3, 1);
    reload();  // the first 50 items, then pages of 100 until all are loaded
    ASSERT_EQ(s->items.size(), 131);
    pick("bulk jar 120", "Bulk Jar 120 (Current Stock: 10.0 Pcs)");
    EXPECT_EQ(w->selectedItemId, s->items.last().id);
}
