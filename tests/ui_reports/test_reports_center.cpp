// The reports centre's frame: its period, loading one tab at a time, overlapping and failed
// loads, leaving mid-load, the tab buttons' outputs and the product detail dialog.
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "reports_ui_fixture.h"
#include "screens/reports/product_detail_dialog.h"
#include "screens/reports/report_tab.h"
#include "screens/reports/report_ui.h"
#include "screens/reports/reports_center_screen.h"
#include "support/db_support.h"
#include "support/screenshot.h"
#include "widgets/app_typeahead.h"
#include "widgets/data_table.h"
#include "widgets/message_bar.h"
#include "widgets/summary_card.h"
#include "widgets/tab_strip.h"

using reports::Tab;
using Showing = ReportsCenterScreen::Showing;

namespace {

// Gives the ISO text of the day `daysBack` days ago: on 2025-03-10, today(7) is "2025-03-03". The
// period label joins two such texts with " ~ ", so the tests build their expected labels from it.
QString today(int daysBack = 0) {
    return QDate::currentDate().addDays(-daysBack).toString(Qt::ISODate);
}

// Counts from the start of the day, so the tests can place a sale on the edge of a period:
// dayAt(8, 23, 59) adds 23 * 3600 + 59 * 60 = 86340 seconds and lands in the last minute of the
// day eight days back.
DateTime dayAt(int daysBack, int hour, int minute = 0) {
    return DateTime::fromDate(QDate::currentDate().addDays(-daysBack))
        .addSecs(hour * 3600 + minute * 60);
}

// A label that is not found gives "(none)", so a comparison fails with a readable text instead of
// dereferencing null.
QString visibleText(QWidget* root, const char* name) {
    QLabel* label = ui::visible<QLabel>(root, QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(none)");
}

// Sales are written before open() wherever the first tab is to show them: that tab is read while
// open() waits and is not read again for the same period.
class ReportsCenterTest : public ReportsUiTest {
protected:
    // The result of the wait is not checked here, so the screen also comes back when its first
    // read failed; the test of the failed read relies on that. A test that needs the data has to
    // check showing() or the table itself.
    ReportsCenterScreen* open() {
        auto* screen = new ReportsCenterScreen(s);
        place(screen);
        waitLoaded(screen);
        return screen;
    }
    // Waits until the shown tab is on screen (or has failed).
    static bool waitLoaded(ReportsCenterScreen* screen) {
        // Runs the event loop until the condition holds and gives false after 20 seconds. A
        // failure ends the wait too, so a true result does not mean that the figures are there.
        // The condition is also tested at once: the wait covers a new load only if the call that
        // began it has already moved the screen off Showing::Tab.
        return QTest::qWaitFor(
            [&] {
                return screen->showing() == Showing::Tab || screen->showing() == Showing::Failure;
            },
            20000);
    }
    static QStringList column(DataTable* table, int c) {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) out << table->cellText(r, c);
        return out;
    }
    // Looks inside the body of the given tab only and gives null when no table there has that
    // object name.
    static DataTable* tableOf(ReportsCenterScreen* screen, Tab tab, const QString& name) {
        return screen->tabBody(tab)->findChild<DataTable*>(name);
    }
    // One order line of the seeded item 100001. Price and cost come from the stored item, so a
    // test can derive its expected total as quantity times item("100001").price.
    OrderItem milk(double qty = 1) {
        const Item it = item(QStringLiteral("100001"));
        return OrderItem(*it.id, it.name, it.price, it.cost, qty);
    }
};

// The default period runs from seven days ago to today, both whole, which makes eight calendar
// days. The three sales sit on its edges: the first minute of the first day, the minute before
// that, and the last minute of today.
TEST_F(ReportsCenterTest, OpensOnTheLastSevenDaysAndReadsThoseEightWholeDays) {
    sale("Completed", dayAt(7, 0), QStringLiteral("Cash"), {milk(2)});
    sale("Completed", dayAt(8, 23, 59), QStringLiteral("Cash"), {milk(5)});
    sale("Completed", dayAt(0, 23, 59), QStringLiteral("Cash"), {milk(1)});
    auto* screen = new ReportsCenterScreen(s);
    EXPECT_EQ(screen->showing(), Showing::Waiting);  // until the first frame
    place(screen);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->periodLabel(), today(7) + " ~ " + today());
    EXPECT_EQ(visibleText(screen, "reportPeriodLabel"), today(7) + " ~ " + today());
    DataTable* rows = tableOf(screen, Tab::ItemWise, "itemWiseTable");
    // Both sales inside the period are of the same item and merge into one row, whose quantity is
    // 2 + 1 = 3. A count of 8 would mean the sale of 23:59 on the day before had slipped in.
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->cellText(0, 1), "3");  // the sale of eight days ago is outside
    saveScreenshot(window.get(), "reports_item_wise");
}

// The sale is made at 09:00 and the shift begins at 22:00 of the same day. It still counts,
// because the period starts with the day of the shift and not with its hour; the open shift also
// replaces the seven-day default.
TEST_F(ReportsCenterTest, AnOpenShiftStartsThePeriodOnItsWholeFirstDay) {
    sale("Completed", dayAt(1, 9), QStringLiteral("Cash"), {milk(4)});
    // Written straight into the table, so the state does not know of the shift until refreshData()
    // has read it. Without the refresh the screen would open on its default period.
    db()->insert("shifts", Row{{"user_id", 1},
                               {"username", "Owner"},
                               {"start_time", dayAt(1, 22).toIso()},
                               {"starting_cash", 0.0},
                               {"status", "Open"}});
    await(s.refreshData());
    ASSERT_TRUE(s.activeShift);
    ReportsCenterScreen* screen = open();
    EXPECT_EQ(screen->periodLabel(), today(1) + " ~ " + today());
    EXPECT_EQ(tableOf(screen, Tab::ItemWise, "itemWiseTable")->cellText(0, 1), "4");
}

TEST_F(ReportsCenterTest, APickedRangeLoadsItsWholeDaysAndKeepsTheTab) {
    // The first and the last minute of one day, thirty days back: outside the default period, and
    // both inside a range that names only that day.
    sale("Completed", dayAt(30, 0, 0), QStringLiteral("Card"), {milk(1)});
    sale("Completed", dayAt(30, 23, 59), QStringLiteral("Cash"), {milk(2)});
    ReportsCenterScreen* screen = open();
    screen->setCurrentTab(Tab::InvoiceWise);
    ASSERT_TRUE(waitLoaded(screen));
    // No rows before the pick, so the two found at the end can only come from the picked range.
    EXPECT_EQ(tableOf(screen, Tab::InvoiceWise, "invoiceWiseTable")->rowCount(), 0);

    screen->_selectDateRange();
    QDialog* picker = dialog("dateRangePicker");
    ASSERT_NE(picker, nullptr);
    const QDate day = QDate::currentDate().addDays(-30);
    picker->findChild<QCalendarWidget*>("dateRangeStart")->setSelectedDate(day);
    // Start and end are the same day, which makes a period of one whole day and not an empty one.
    picker->findChild<QCalendarWidget*>("dateRangeEnd")->setSelectedDate(day);
    ui::click(picker, "dateRangeOk");
    ASSERT_TRUE(gone("dateRangePicker"));
    ASSERT_TRUE(waitLoaded(screen));
    // The tab was changed before the pick; a new period must reload it where it stands and not
    // send the user back to the first tab.
    EXPECT_EQ(screen->currentTab(), Tab::InvoiceWise);
    EXPECT_EQ(screen->periodLabel(), day.toString(Qt::ISODate) + " ~ " + day.toString(Qt::ISODate));
    EXPECT_EQ(tableOf(screen, Tab::InvoiceWise, "invoiceWiseTable")->rowCount(), 2);
}

TEST_F(ReportsCenterTest, CancellingThePickerKeepsThePeriodAndTheData) {
    ReportsCenterScreen* screen = open();
    const QString before = screen->periodLabel();
    // Held to compare with what the screen has after the dialog closes.
    const auto data = screen->reportData.itemWise;
    screen->_selectDateRange();
    QDialog* picker = dialog("dateRangePicker");
    ASSERT_NE(picker, nullptr);
    // The selection is changed before cancelling, so a picker that applied its dates without OK
    // would show in the label.
    picker->findChild<QCalendarWidget*>("dateRangeStart")->setSelectedDate(QDate(2025, 3, 5));
    ui::click(picker, "dateRangeCancel");
    ASSERT_TRUE(gone("dateRangePicker"));
    EXPECT_EQ(screen->periodLabel(), before);
    EXPECT_EQ(screen->reportData.itemWise, data);
    // Checked without a wait: Cancel starts no load, so the screen never leaves the tab.
    EXPECT_EQ(screen->showing(), Showing::Tab);
}

TEST_F(ReportsCenterTest, TheNewestLoadStartedWins) {
    // The quantities tell the periods apart: 7 belongs to the load started first, 3 to the one
    // started last.
    sale("Completed", dayAt(40, 10), QStringLiteral("Cash"), {milk(7)});
    sale("Completed", dayAt(20, 10), QStringLiteral("Cash"), {milk(3)});
    ReportsCenterScreen* screen = open();
    QList<Tab> loaded;
    // Connected after open(), so the load of the opening is not counted and `loaded` holds just
    // what the two setPeriod() calls bring.
    QObject::connect(screen, &ReportsCenterScreen::tabLoaded, screen, [&](Tab t) { loaded << t; });
    // Both reads queue behind a held worker; the older one then finishes first.
    auto gate = holdReportsWorker();
    // One-day periods, each around one of the two sales, so the quantity in the table names the
    // load that was kept.
    const QDate a = QDate::currentDate().addDays(-40), b = QDate::currentDate().addDays(-20);
    screen->setPeriod(a, a);
    screen->setPeriod(b, b);
    EXPECT_EQ(screen->showing(), Showing::Spinner);
    gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 20000));
    // A second tabLoaded could still be on its way when the first arrives. The extra 50 ms give it
    // time to come before the count is checked.
    pumpEvents(50);
    EXPECT_EQ(loaded.size(), 1);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(tableOf(screen, Tab::ItemWise, "itemWiseTable")->cellText(0, 1), "3");
}

// Renaming the table makes the read fail with a real database error and keeps the rows, so that
// renaming it back is enough for the retry to succeed.
TEST_F(ReportsCenterTest, AFailedReadFailsItsTabWithTheErrorAndATryAgain) {
    // The item-wise tab reads the item summaries of the period.
    db()->execute("ALTER TABLE report_item_days RENAME TO report_item_days_gone");
    // Has to exist before open(), because the error is logged while the first tab loads.
    LogCapture log;
    ReportsCenterScreen* screen = open();
    EXPECT_EQ(screen->showing(), Showing::Failure);
    EXPECT_FALSE(screen->failure(Tab::ItemWise).isEmpty());
    EXPECT_TRUE(log.contains("Error loading report data: "));
    EXPECT_TRUE(ui::visible<QLabel>(screen, "reportFailure")->text().contains("Could not load"));
    // Another tab reads on its own.
    screen->setCurrentTab(Tab::Expenses);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->showing(), Showing::Tab);
    screen->setCurrentTab(Tab::ItemWise);
    // There is no wait before this check: the failure is kept for its tab, and coming back shows
    // it again instead of a spinner. It is the retry button that reads anew.
    EXPECT_EQ(screen->showing(), Showing::Failure);
    db()->execute("ALTER TABLE report_item_days_gone RENAME TO report_item_days");
    ui::click(screen, "reportRetry");
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->showing(), Showing::Tab);
}

// With the store's worker held, a tab that needed it could not finish, and the wait below would
// run into its 20 seconds.
TEST_F(ReportsCenterTest, ATabIsReadWhileTheTillsWorkWaits) {
    sale("Completed", dayAt(1, 10), QStringLiteral("Cash"), {milk(2)});
    ReportsCenterScreen* screen = open();
    // A sale or a reload of the till holds its worker: the reports have their own.
    auto gate = holdStoreWorker();
    screen->setCurrentTab(Tab::DateWise);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->showing(), Showing::Tab);
    EXPECT_TRUE(screen->reportData.dateWise);
    gate->release();
}

TEST_F(ReportsCenterTest, LeavingWhileAReadRunsRaisesNothing) {
    auto gate = holdReportsWorker();
    auto* screen = new ReportsCenterScreen(s);
    place(screen);
    // The spinner shows that the read has been started, so the delete falls in the middle of a
    // load and not before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->showing() == Showing::Spinner; }, 5000));
    delete screen;
    // Released after the delete, so the read ends when its screen is already gone.
    gate->release();
    // Nothing is asserted after this. The 200 ms let the late result be delivered, and the test
    // holds as long as that delivery does not touch the deleted screen.
    pumpEvents(200);
}

TEST_F(ReportsCenterTest, ATabIsReadWhenFirstShownAndOnceAPeriod) {
    ReportsCenterScreen* screen = open();
    EXPECT_TRUE(screen->reportData.itemWise);
    // Opening reads the shown tab alone; the balance sheet stays empty until its tab is first
    // chosen.
    EXPECT_FALSE(screen->reportData.balanceSheet);
    screen->setCurrentTab(Tab::BalanceSheet);
    ASSERT_TRUE(waitLoaded(screen));
    const auto first = screen->reportData.balanceSheet;
    ASSERT_TRUE(first);
    // A notification of the state rebuilds the tab from the same figures, without a read.
    s.notifyListeners();
    screen->setCurrentTab(Tab::ItemWise);
    screen->setCurrentTab(Tab::BalanceSheet);
    EXPECT_EQ(screen->reportData.balanceSheet, first);
    // Checked right after the switch, without waitLoaded(): a second read in the same period would
    // show the spinner here.
    EXPECT_EQ(screen->showing(), Showing::Tab);
}

TEST_F(ReportsCenterTest, EveryTabShowsAnEmptyStoreWithoutFailing) {
    ReportsCenterScreen* screen = open();
    // A day long before the seeded and newly made records, used as both ends of the period, so the
    // tabs are built from empty results.
    const QDate old(2001, 1, 1);
    screen->setPeriod(old, old);
    // The tab values run from 0 to kTabCount - 1, so the cast reaches each of them. The index and
    // the tab's own failure text go into the message, because the loop alone would not tell which
    // tab broke.
    for (int i = 0; i < reports::kTabCount; ++i) {
        screen->setCurrentTab(static_cast<Tab>(i));
        ASSERT_TRUE(waitLoaded(screen)) << i;
        EXPECT_EQ(screen->showing(), Showing::Tab)
            << i << " " << screen->failure(static_cast<Tab>(i)).toStdString();
    }
    screen->setCurrentTab(Tab::DateWise);
    // The period is one day, and the table has one row though nothing was sold on it.
    EXPECT_EQ(tableOf(screen, Tab::DateWise, "dateWiseTable")->rowCount(), 1);
    // Nothing sold, wasted or spent: the lines taken off read 0.00, not -0.00.
    auto* statement = screen->tabBody(Tab::ProfitLoss)
                          ->findChild<reportui::Statement*>(QStringLiteral("profitLossStatement"));
    ASSERT_NE(statement, nullptr);
    // Negating a zero double gives -0.0, which prints as "-0.00" with two decimals. A line that is
    // taken off has to lose that sign when its amount is nothing.
    for (int r = 0; r < statement->rowCount(); ++r) {
        EXPECT_FALSE(statement->amountText(r).startsWith(QStringLiteral("-0.00")))
            << statement->titleText(r).toStdString();
    }
}

TEST_F(ReportsCenterTest, TheButtonsHandTheirTabsContextToItsOutputs) {
    sale("Completed", dayAt(2, 10), QStringLiteral("Cash"), {milk(2)});
    ReportsCenterScreen* screen = open();
    // Swaps the outputs of the tab and gives back those it had. They are kept outside the screen,
    // so the real ones must be put in again before the test ends. With empty outputs the button
    // reports that it cannot print.
    const ReportOutput real = ReportOutputs::setForTesting(Tab::ItemWise, {});
    ui::click(screen->tabBody(Tab::ItemWise)->printButton());
    EXPECT_TRUE(MessageBar::currentText(screen).contains("cannot be printed"));

    std::optional<double> printedSales;
    QString printedPeriod;
    // Only the first output, the printing one, is replaced. It notes what it is handed: the loaded
    // figures and the period of the screen.
    ReportOutputs::setForTesting(Tab::ItemWise, {[&](QWidget*, const ReportContext& c) {
                                                     printedSales = c.data.itemWise->totalSales;
                                                     printedPeriod =
                                                         c.period.first.toString(Qt::ISODate);
                                                 },
                                                 {}});
    ui::click(screen->tabBody(Tab::ItemWise)->printButton());
    // Put back before the first ASSERT that could leave the test, since the replacement refers to
    // local variables that die with it.
    ReportOutputs::setForTesting(Tab::ItemWise, real);
    ASSERT_TRUE(printedSales);
    // The single sale in the period is two pieces, so the total is twice the item's price.
    EXPECT_NEAR(*printedSales, 2 * item("100001").price, 1e-9);
    EXPECT_EQ(printedPeriod, today(7));
}

// Two sales are made and only the cash one is given to the customer, so a ledger that ignored the
// choice would show two rows instead of one.
TEST_F(ReportsCenterTest, TheCustomerLedgerReadsTheChosenCustomerAndKeepsItAcrossPeriods) {
    const Customer c = s.customers.front();
    sale("Completed", dayAt(1, 10), QStringLiteral("Card"), {milk(1)});
    qint64 id = sale("Completed", dayAt(1, 11), QStringLiteral("Cash"), {milk(2)});
    db()->rawUpdate("UPDATE orders SET customer_id = ? WHERE id = ?", {*c.id, id});
    ReportsCenterScreen* screen = open();
    screen->setCurrentTab(Tab::CustomerLedger);
    // No wait is needed: without a chosen customer the tab has nothing to read and shows its
    // notice at once.
    EXPECT_EQ(screen->showing(), Showing::Tab);
    EXPECT_TRUE(ui::visible<QLabel>(screen, "customerLedgerNotice"));
    auto* picker = screen->findChild<AppTypeAheadField<Customer>*>("customerLedgerPicker");
    ASSERT_NE(picker, nullptr);
    // As a user picks: into the field, a few letters, a tap on the row; the list closes and
    // stays closed over the report that comes.
    picker->lineEdit()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isListOpen(); }, 2000));
    // The first three letters of the name narrow the list, and the first entry left is the one
    // chosen below.
    QTest::keyClicks(picker->lineEdit(), c.name.left(3));
    ASSERT_FALSE(picker->listedTexts().isEmpty());
    picker->chooseListed(0);
    EXPECT_FALSE(picker->isListOpen());
    ASSERT_TRUE(waitLoaded(screen));
    // Gives a late focus or rebuild event the time to open the list again, if one were to.
    QTest::qWait(50);
    EXPECT_FALSE(picker->isListOpen());
    DataTable* rows = tableOf(screen, Tab::CustomerLedger, "customerLedgerTable");
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->cellText(0, 0), "Invoice #_" + QString::number(id));
    const QDate day = QDate::currentDate().addDays(-1);
    // `day` is yesterday, so the new period covers the days four and three back and ends before
    // the sale. The ledger empties while the chosen customer stays.
    screen->setPeriod(day.addDays(-3), day.addDays(-2));
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->selectedCustomerId, c.id);
    // `rows` was fetched before the period changed; the table lives on through the reload and is
    // filled anew.
    EXPECT_EQ(rows->rowCount(), 0);
}

TEST_F(ReportsCenterTest, ALedgerRowOpensTheProductDetailOfItsItem) {
    const Item it = item("100001");
    sale("Completed", dayAt(1, 10), QStringLiteral("Cash"), {milk(3)});
    ReportsCenterScreen* screen = open();
    screen->setCurrentTab(Tab::Inventory);
    ASSERT_TRUE(waitLoaded(screen));
    DataTable* ledger = tableOf(screen, Tab::Inventory, "stockLedgerTable");
    int row = -1;
    // The cell may hold more than the name, so its start is compared.
    for (int r = 0; r < ledger->rowCount(); ++r) {
        if (ledger->cellText(r, 0).startsWith(it.name)) row = r;
    }
    ASSERT_GE(row, 0);
    // The row is scrolled into view first, since a click on a rectangle outside the viewport would
    // reach nothing. viewRow() turns the table's row number into the view's own.
    ledger->view()->scrollTo(ledger->view()->model()->index(ledger->viewRow(row), 0));
    QTest::qWait(20);
    QTest::mouseClick(ledger->view()->viewport(), Qt::LeftButton, {},
                      ledger->cellRect(row, 0).center());
    auto* detail = dynamic_cast<ProductDetailDialog*>(dialog("productDetailDialog"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->isLoaded(); }, 10000));
    EXPECT_EQ(detail->header(), it.name);
    // The 1 in brackets is the single sale made above. The left-to-right mark before it keeps the
    // brackets in order after the Arabic words.
    EXPECT_EQ(detail->tabs()->tabText(0), QStringLiteral("Sales History / سجل المبيعات \u200E(1)"));
    EXPECT_EQ(detail->salesTable()->cellText(0, 3), "3 " + it.unit);
    saveScreenshot(window.get(), "reports_product_detail", detail);
    ui::click(detail, "productDetailClose");
    EXPECT_TRUE(gone("productDetailDialog"));
}

// The fourteen tabs are all in sight, wrapped into rows inside the screen, at a wide and a
// narrow width and in both directions; one click reaches the last, which stays in sight.
TEST_F(ReportsCenterTest, EveryTabIsInSightAndOneClickAway) {
    ReportsCenterScreen* screen = open();
    TabStrip* tabs = screen->tabBar();
    ASSERT_EQ(tabs->count(), 14);
    EXPECT_EQ(tabs->tabText(7), "Profit & Loss / الأرباح والخسائر");
    // A push button takes a single "&" as the mark of a shortcut key, so its text doubles it while
    // tabText() keeps the plain title.
    EXPECT_EQ(tabs->tabButton(7)->text(), "Profit && Loss / الأرباح والخسائر");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const int width : {1280, 800}) {
            SCOPED_TRACE(QStringLiteral("%1 wide, %2").arg(width).arg(direction).toStdString());
            window->setLayoutDirection(direction);
            window->resize(width, 760);
            QTest::qWait(30);
            const QRect shown = screen->rect();
            int rows = 0;
            // No visible button has its top at -1, so the first one always begins a row.
            int lastTop = -1;
            for (int i = 0; i < tabs->count(); ++i) {
                QPushButton* tab = tabs->tabButton(i);
                // The button's rectangle in the screen's coordinates, so that it can be compared
                // with the screen's own.
                const QRect r(tab->mapTo(screen, QPoint(0, 0)), tab->size());
                EXPECT_TRUE(tab->isVisible()) << i;
                EXPECT_TRUE(shown.contains(r)) << i;
                // Bold text is wider, so each button is measured as if it were the chosen one;
                // otherwise a title could be cut off once its tab is clicked.
                QFont bold = tab->font();  // the chosen one's title is bold
                bold.setBold(true);
                EXPECT_GE(r.width(), QFontMetrics(bold).horizontalAdvance(tabs->tabText(i)) + 28)
                    << i;  // its whole title
                // The buttons are walked in order, so a change of the top edge means that a new
                // row began.
                if (r.top() != lastTop) ++rows;
                lastTop = r.top();
            }
            EXPECT_GT(rows, 1);
            // The rows of tabs take height from the report; even at the narrow width more than 300
            // pixels must be left for it.
            EXPECT_GT(screen->tabBody(Tab::ItemWise)->height(), 300);
        }
    }
    // The window still has the last combination of the loops, 800 wide and right to left, and the
    // picture below is taken in it.
    QTest::mouseClick(tabs->tabButton(13), Qt::LeftButton);
    EXPECT_EQ(screen->currentTab(), Tab::DateWise);
    EXPECT_TRUE(tabs->tabButton(13)->isChecked());
    ASSERT_TRUE(waitLoaded(screen));
    saveScreenshot(window.get(), "reports_tabs_rtl_narrow");
    window->setLayoutDirection(Qt::LeftToRight);
}

// Hiding and showing the same screen object counts as a new visit: the chosen tab and the set
// period are both dropped.
TEST_F(ReportsCenterTest, ShowingTheScreenAgainStartsANewVisit) {
    ReportsCenterScreen* screen = open();
    screen->setCurrentTab(Tab::Expenses);
    ASSERT_TRUE(waitLoaded(screen));
    screen->setPeriod(QDate(2025, 1, 1), QDate(2025, 1, 2));
    ASSERT_TRUE(waitLoaded(screen));
    screen->hide();
    screen->show();
    // The tab is reset as soon as the screen is shown; the figures follow with the load that is
    // waited for next.
    EXPECT_EQ(screen->currentTab(), Tab::ItemWise);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->periodLabel(), today(7) + " ~ " + today());
}

}  // namespace

namespace {

TEST_F(ReportsCenterTest, ScreenshotsOfEveryTab) {
    const Item water = item("100004");
    const Customer c = s.customers.front();
    sale("Completed", dayAt(1, 9), QStringLiteral("Cash"), {milk(2)});
    // Six pieces with ten percent off, so the pictures include a discounted line.
    OrderItem discounted(*water.id, water.name, water.price, water.cost, 6);
    discounted.discount = 10;
    discounted.discount_type = QStringLiteral("percentage");
    sale("Completed", dayAt(2, 12), QStringLiteral("Card"), {discounted, milk(1)}, 1.5);
    // Stored as a cash sale first and turned into a customer's credit sale by the update below,
    // which needs its id.
    const qint64 credit = sale("Completed", dayAt(3, 15), QStringLiteral("Cash"), {milk(4)});
    db()->rawUpdate(
        "UPDATE orders SET customer_id = ?, customer_name = ?, payment_method = "
        "'Credit' WHERE id = ?",
        {*c.id, c.name, credit});
    // The parts agree with each other: the one line of 2 at 30.0 makes the total of 60, of which
    // 40 are paid and 20 stay due to the supplier.
    Purchase p(60, QStringLiteral("Cash"), 1, dayAt(2, 8));
    p.amount_paid = 40;
    p.due_amount = 20;
    p.supplier_id = s.suppliers.front().id;
    p.supplier_name = s.suppliers.front().name;
    h().insertMaterialPurchase(p, {Row{{"item_id", *water.id},
                                       {"quantity", 2},
                                       {"unit_cost", 30.0},
                                       {"pcs_in_packing", 12.0}}});
    h().insertExpense(Expense(3, "Wages", 300, "Cash", 1, dayAt(1, 18)));
    h().insertWastageLog(WastageLog(*water.id, 3, dayAt(1, 19)));
    // The rows above went straight into the store, so the state is read again before the screen is
    // built on it.
    await(s.refreshData());

    ReportsCenterScreen* screen = open();
    // Chosen before the loop, so that the tabs that depend on a customer or a product show figures
    // and not a notice.
    screen->selectCustomer(*c.id);
    screen->selectProduct(*water.id);
    for (int i = 0; i < reports::kTabCount; ++i) {
        screen->setCurrentTab(static_cast<Tab>(i));
        ASSERT_TRUE(waitLoaded(screen)) << i;
        ASSERT_EQ(screen->showing(), Showing::Tab) << i;
        QTest::qWait(30);
        // The number is padded to two digits, 2 becoming "02", so the pictures sort in the order
        // of the tabs.
        saveScreenshot(window.get(), QStringLiteral("reports_tab_%1").arg(i, 2, 10, QChar(u'0')));
    }
    screen->setCurrentTab(Tab::Vat);
    await(s.toggleLanguage());
    QTest::qWait(30);
    saveScreenshot(window.get(), "reports_tab_02_ar");
}

}  // namespace
