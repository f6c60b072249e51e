// The close of day: the figures of today, the counted-cash checks, one closing per press, a
// failed close, the difference in cents and the two layouts.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "reports_ui_fixture.h"
#include "screens/reports/eod_screen.h"
#include "support/db_support.h"
#include "support/screenshot.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/two_section_layout.h"

namespace {

// Counts seconds from today's midnight, so a negative hour reaches back: todayAt(-1) is 23:00
// yesterday.
DateTime todayAt(int hour, int minute = 0) {
    return DateTime::fromDate(QDate::currentDate()).addSecs(hour * 3600 + minute * 60);
}

class EodTest : public ReportsUiTest {
protected:
    EodScreen* open() {
        auto* screen = new EodScreen(s);
        place(screen);
        return screen;
    }
    // The price is the item's own and is not multiplied by pcs, so a line of 1 with 6 pieces costs
    // as much as a line of 1 with a single piece.
    OrderItem line(const QString& barcode, double qty, double pcs = 1.0) {
        const Item it = item(barcode);
        OrderItem l(*it.id, it.name, it.price, it.cost, qty);
        l.pcs_in_packing = pcs;
        return l;
    }
};

// One screen takes the cases in turn, so each case has to leave it without an error and without an
// open dialog for the next.
TEST_F(EodTest, TheCountedCashIsCheckedBeforeAnythingIsAsked) {
    setDrawer(150);
    EodScreen* screen = open();
    struct Case {
        const char* typed;
        const char* error;  // a fragment of the error line; empty: the dialog opens
    };
    // Spaces alone count as no input, and 12abc is refused rather than read as 12. 1e17 is a valid
    // number and fails on its size alone.
    const Case cases[] = {
        {"", "Please input the actual drawer cash count"},
        {"   ", "Please input the actual drawer cash count"},
        {"12abc", "is not a number"},
        {"-5", "cannot be negative"},
        {"1e17", "too large"},
        {"150", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        screen->actualCashController->setText(QString::fromLatin1(c.typed));
        ui::click(screen->closeButton());
        if (*c.error) {
            EXPECT_TRUE(screen->errorMessage.contains(QString::fromLatin1(c.error)));
            EXPECT_EQ(ui::visible<ConfirmDialog>(window.get()), nullptr);
            // Typing again takes the error away until the next press.
            screen->actualCashController->setText(QStringLiteral("7"));
            EXPECT_TRUE(screen->errorMessage.isEmpty());
        } else {
            EXPECT_TRUE(screen->errorMessage.isEmpty());
            auto* ask = ui::visible<ConfirmDialog>(window.get());
            ASSERT_NE(ask, nullptr);
            // Rejecting the question stores nothing, which the count of closings after the loop
            // confirms.
            ask->reject();
        }
    }
    EXPECT_EQ(count("daily_closings"), 0);
}

TEST_F(EodTest, TheDifferenceIsReadInCents) {
    setDrawer(150);
    EodScreen* screen = open();
    struct Case {
        const char* typed;
        const char* shown;
        const char* status;
    };
    // The difference is the count less the drawer's 150, rounded to cents before the status is
    // chosen. 149.996 is off by -0.004, which rounds to 0.00 and reads as balanced with no minus
    // sign, while 150.006 is off by 0.006 and becomes a surplus of 0.01. An empty or unreadable
    // count is taken as zero, hence -150.00.
    const Case cases[] = {
        {"", "-150.00 AED", "Deficit / عجز"},         {"150", "0.00 AED", "Balanced / متطابق"},
        {"149.996", "0.00 AED", "Balanced / متطابق"}, {"150.001", "0.00 AED", "Balanced / متطابق"},
        {"150.006", "0.01 AED", "Surplus / زيادة"},   {"149.99", "-0.01 AED", "Deficit / عجز"},
        {"200", "50.00 AED", "Surplus / زيادة"},      {"cash", "-150.00 AED", "Deficit / عجز"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        screen->actualCashController->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(screen->differenceText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(screen->statusText(), QString::fromUtf8(c.status));
    }
}

// 1e17 is 1e19 in cents, more than the 9.2e18 or so a signed 64-bit integer holds. A wrapped value
// could come out negative, so the sign, the size and the status are each checked.
TEST_F(EodTest, AnAbsurdCountShowsItsSurplusWithoutOverflowing) {
    setDrawer(150);
    EodScreen* screen = open();
    screen->actualCashController->setText("1e17");
    EXPECT_GT(screen->difference(), 9.9e16);
    EXPECT_FALSE(screen->differenceText().startsWith(u'-'));
    EXPECT_EQ(screen->statusText(), "Surplus / زيادة");
}

TEST_F(EodTest, AfterAnEarlierCloseTodayTheScreenCountsWhatCameSinceAndAsksInItsOwnWords) {
    // The first sale lies two minutes back and the close one minute back. Shortly after midnight
    // they would fall on yesterday, so the test is skipped then. Comparing the text works because
    // hours and minutes are padded with zeros.
    if (DateTime::now().toIso().mid(11, 5) < "00:03")
        GTEST_SKIP() << "the close would be yesterday's";
    const DateTime earlier = DateTime::now().addSecs(-60);
    // The three moments have to stay in this order: a sale at minus 120 seconds, the close at
    // minus 60 and a second sale now. The close then separates two different items, which shows
    // which sale was counted.
    sale("Completed", earlier.addSecs(-60), QStringLiteral("Cash"), {line("100001", 2)});
    DailyClosing first(earlier, 15, 0, 0, 15, 15, 0);
    h().insertDailyClosing(first);
    sale("Completed", DateTime::now(), QStringLiteral("Cash"), {line("100004", 3)});
    EodScreen* screen = open();
    // The last closing arrives some time after the screen opens, so the notice is read once the
    // state has it and the events have run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.lastClosing.has_value(); }, 5000));
    pumpEvents(20);
    // Characters 11 to 18 of the ISO text are the time with its seconds, as the notice and the
    // question show it.
    const QString at = earlier.toIso().mid(11, 8);
    auto* notice = screen->findChild<QLabel*>("eodPreviousClose");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(at));
    // Only the water sold after the close.
    EXPECT_NEAR(screen->summaryAmounts().at(0), 3 * item("100004").price, 1e-9);
    ASSERT_EQ(screen->itemTable()->rowCount(), 1);

    screen->actualCashController->setText("4.5");
    ui::click(screen->closeButton());
    auto* ask = ui::visible<ConfirmDialog>(window.get());
    ASSERT_NE(ask, nullptr);
    bool named = false;
    // The sentence may be in any label of the dialog, but the time and the explanation must be in
    // the same one.
    for (QLabel* l : ask->findChildren<QLabel*>())
        named = named || (l->text().contains("already closed today at " + at) &&
                          l->text().contains("covers only what happened since then"));
    EXPECT_TRUE(named);
    ask->reject();
}

// Five sales test the edges of the day: exactly midnight and half a millisecond before the next
// midnight count, while a pending delivery and a sale at 23:00 yesterday do not.
TEST_F(EodTest, TodaysFiguresCountCompletedSalesBetweenMidnights) {
    sale("Completed", todayAt(0, 0), QStringLiteral("Cash"), {line("100001", 2)});
    const qint64 splitId = sale("Completed", todayAt(10), QStringLiteral("Split"),
                                {line("100001", 1, 6), line("100004", 3)});
    // The parts 3 and 4 are not tied to the order's total, so the sums below show that a split
    // sale is divided by its stored cash and card amounts.
    db()->rawUpdate("UPDATE orders SET cash_amount = 3, card_amount = 4 WHERE id = ?", {splitId});
    sale("Pending Delivery", todayAt(11), QStringLiteral("Cash"), {line("100004", 9)});
    // 500 microseconds before midnight is later than 23:59:59.999, so a day that ended at its last
    // whole millisecond would lose this sale.
    sale("Completed", DateTime::fromDate(QDate::currentDate().addDays(1)).addMicros(-500),
         QStringLiteral("Card"), {line("100004", 1)});
    sale("Completed", todayAt(-1), QStringLiteral("Cash"), {line("100004", 5)});  // yesterday
    await(s.refreshData());
    EodScreen* screen = open();
    const double milkPrice = item("100001").price, water = item("100004").price;
    const QList<double> sums = screen->summaryAmounts();
    ASSERT_EQ(sums.size(), 7);
    // Milk is 2 from the midnight sale and 1 from the split one; water is 3 from the split sale
    // and 1 by card. The 9 pending and the 5 of yesterday stay out.
    EXPECT_NEAR(sums[0], 3 * milkPrice + 4 * water, 1e-9);  // sales
    EXPECT_NEAR(sums[1], 2 * milkPrice + 3, 1e-9);          // cash
    EXPECT_NEAR(sums[2], 4 + water, 1e-9);                  // bank
    DataTable* items = screen->itemTable();
    ASSERT_EQ(items->rowCount(), 2);
    // One row per item, whatever the packing: the newest order's item comes first.
    EXPECT_EQ(items->cellText(0, 0), item("100004").name);
    EXPECT_EQ(items->cellText(0, 1), "4");
    // Milk sold singly and in a pack of 6 shares a row, and its quantity is 2 + 1 = 3, not the 8
    // pieces.
    EXPECT_EQ(items->cellText(1, 1), "3");
    saveScreenshot(window.get(), "eod_screen");
}

TEST_F(EodTest, OnePressStoresOneClosingAndASecondCloseIsRefused) {
    setDrawer(80);
    EodScreen* screen = open();
    screen->actualCashController->setText("75.5");
    screen->notesController->setText("short");
    ui::click(screen->closeButton());
    auto* ask = ui::visible<ConfirmDialog>(window.get());
    ASSERT_NE(ask, nullptr);
    // The worker is held before the confirmation, so the first close is certain to be still
    // running when the second is asked for.
    auto gate = holdStoreWorker();
    ui::click(ask->confirmButton());
    EXPECT_FALSE(screen->closeButton()->isEnabled());
    // The state refuses a second close while the first runs.
    QFuture<void> second = s.performCloseDay("again", 80, 75.5);
    // The gate has to open before the second close is awaited, or the first could never finish.
    gate->release();
    EXPECT_THROW(await(second), AppError);
    // A finished close also signs the user out, so both the stored row and the empty user are
    // waited for.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return count("daily_closings") == 1 && !s.currentUser; }, 10000));
    const Row closing = db()->query("daily_closings").front();
    // The note is the first close's and not "again", and the difference is 75.5 - 80 = -4.5.
    EXPECT_EQ(closing.value(u"notes").toString(), "short");
    EXPECT_DOUBLE_EQ(closing.value(u"difference").toDouble(), -4.5);
    EXPECT_DOUBLE_EQ(closing.value(u"expected_cash").toDouble(), 80);
    pumpEvents(50);
}

TEST_F(EodTest, AFailedCloseIsShownAndKeepsTheCount) {
    // The trigger makes SQLite itself abort the insert, so the failure comes from the database
    // while the close is being stored.
    db()->execute(
        "CREATE TRIGGER no_closing BEFORE INSERT ON daily_closings BEGIN "
        "SELECT RAISE(ABORT, 'disk full'); END");
    EodScreen* screen = open();
    screen->actualCashController->setText("10");
    ui::click(screen->closeButton());
    auto* ask = ui::visible<ConfirmDialog>(window.get());
    ASSERT_NE(ask, nullptr);
    ui::click(ask->confirmButton());
    // The dialog stays open with the database's text, and the user stays signed in with the typed
    // count in place, so the close can be tried again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ask->errorText().isEmpty(); }, 10000));
    EXPECT_TRUE(ask->errorText().contains("disk full"));
    EXPECT_TRUE(screen->closeButton()->isEnabled());
    EXPECT_EQ(screen->actualCashController->text(), "10");
    EXPECT_TRUE(s.currentUser.has_value());
    ask->reject();
}

TEST_F(EodTest, SideBySideAbove750PixelsElseTwoTabs) {
    EodScreen* screen = open();
    // The two widths lie one pixel either side of the limit; the waits let the resize reach the
    // layout.
    window->resize(751, 700);
    QTest::qWait(20);
    EXPECT_TRUE(screen->sections()->isSideBySide());
    window->resize(750, 700);
    QTest::qWait(20);
    EXPECT_FALSE(screen->sections()->isSideBySide());
    EXPECT_EQ(screen->sections()->tabs()->tabText(0), "Close Day");
    // Qt reads a single & in a tab's text as a shortcut mark, so the doubled one shows as one.
    EXPECT_EQ(screen->sections()->tabs()->tabText(1), "Summary && Reports");
}

}  // namespace
