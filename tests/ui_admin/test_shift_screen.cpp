// The shift screen over a real store: the float and the count it refuses, the figures of an
// open shift read from the store, and a close with its printed report.
#include "support/admin_ui_test.h"
#include "screens/admin/shift_management_screen.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/message_bar.h"

namespace {

// Writes sales and expenses straight into the store as if they had happened during the open shift,
// and starts shifts through the form. sale() and expense() read the active shift, so a shift must
// be open before either is called.
class ShiftUiTest : public AdminUiTest {
protected:
    void sale(const QString& status, const QString& method, double total, double cash = 0,
              double card = 0) {
        // Each record is dated one second after the one before, counted from the start of the
        // shift: the first at +1 s, the second at +2 s. They all lie inside the shift and no two
        // share a time.
        const DateTime at = s.activeShift->start_time.addSecs(++_seconds);
        Order o(QStringLiteral("Takeaway"), status, total, 0, total, at, at);
        o.payment_method = method;
        if (method == u"Credit") o.customer_id = 1;
        // A cash or card sale puts its whole total on its own side and takes the other from the
        // arguments, 0 by default. A split passes both parts, such as 30 and 20 of 50, and a
        // credit sale leaves both at 0.
        o.cash_amount = method == u"Cash" ? total : cash;
        o.card_amount = method == u"Card" ? total : card;
        // A single line carries the whole total, so the line and the order agree. At least one
        // item must be loaded, because first() needs a list that is not empty.
        o.items = {OrderItem(*s.items.first().id, s.items.first().name, total, 0.0, 1.0)};
        h().insertOrder(o);
    }
    void expense(double amount, double paid) {
        const DateTime at = s.activeShift->start_time.addSecs(++_seconds);
        Expense e(1, QStringLiteral("Cleaning"), amount, QStringLiteral("Cash"), 1, at);
        e.amount_paid = paid;
        // An expense of 20 with 15 paid leaves 5 due; the drawer is reduced by the 15.
        e.due_amount = amount - paid;
        h().insertExpense(e);
    }
    QLabel* fieldError(ShiftManagementScreen* screen, const char* name) {
        // Gives null if the screen has no label of that name, and the callers use the result
        // unchecked.
        return screen->findChild<QLabel*>(QString::fromLatin1(name));
    }
    // Starts a shift with `text` as the float, waiting for the start to end.
    void start(ShiftManagementScreen* screen, const QString& text) {
        screen->floatField()->setText(text);
        QTest::mouseClick(screen->startButton(), Qt::LeftButton);
        // The button becomes idle after a refusal as well as after a start, so the caller has to
        // check which of the two happened.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->startButton()->isBusy(); }, 10000));
        settle();
    }

private:
    // Shared by sale() and expense(), which keeps their times apart as well.
    int _seconds = 0;
};

}  // namespace

TEST_F(ShiftUiTest, StartingFloatMustBeANumberNotBelowZero) {
    auto* screen = open<ShiftManagementScreen>();
    ASSERT_FALSE(s.activeShift.has_value());
    // Blanks alone are an invalid number, not an empty field, so they get a different message from
    // "".
    const struct {
        const char* text;
        const char* error;
    } cases[] = {{"", "Required"},
                 {"   ", "Invalid number"},
                 {"12a", "Invalid number"},
                 {"-5", "Cannot be negative"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        start(screen, QString::fromLatin1(c.text));
        EXPECT_EQ(fieldError(screen, "shiftFloatError")->text(), c.error);
        EXPECT_FALSE(s.activeShift.has_value());
        // A refusal must leave no row behind, not merely no active shift.
        EXPECT_EQ(count("shifts"), 0);
    }
    start(screen, QStringLiteral("100"));
    ASSERT_TRUE(s.activeShift.has_value());
    EXPECT_EQ(messageBar(), "Shift opened successfully");
    EXPECT_EQ(s.activeShift->starting_cash, 100.0);
}

TEST_F(ShiftUiTest, ExampleShiftExpectsItsCashAndClosesOnceWithItsReport) {
    auto* screen = open<ShiftManagementScreen>();
    start(screen, QStringLiteral("100"));
    ASSERT_TRUE(s.activeShift.has_value());
    // Cash comes to 50 + 30 = 80 and card to 20 + 40 = 60. The credit sale of 70 counts in
    // neither, and the pending delivery of 99 is left out although its method is cash.
    sale("Completed", QStringLiteral("Cash"), 50.0);
    sale("Completed", QStringLiteral("Split"), 50.0, 30.0, 20.0);
    sale("Completed", QStringLiteral("Card"), 40.0);
    sale("Completed", QStringLiteral("Credit"), 70.0);
    sale("Pending Delivery", QStringLiteral("Cash"), 99.0);
    expense(20.0, 15.0);
    // The records went directly into the store, so the session has to load them before the screen
    // can show them.
    await(s.refreshData());
    // The figures arrive later and are unset at first, hence the test for a value before the cash
    // is compared.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->metrics() && screen->metrics()->cashSales == 80.0; }, 10000));
    EXPECT_EQ(*screen->metrics(), (ShiftMetrics{100.0, 80.0, 60.0, 15.0}));
    // 100 float + 80 cash - 15 paid out = 165; card sales do not touch the drawer.
    EXPECT_EQ(screen->expectedLabel()->text(), "165.00 AED");
    // The count is prefilled with the expected amount.
    EXPECT_EQ(screen->actualCashField()->text(), "165.00");

    // A count that is no number, or below zero, is refused before anything is asked.
    for (const char* bad : {"abc", "-1"}) {
        SCOPED_TRACE(bad);
        screen->actualCashField()->setText(QString::fromLatin1(bad));
        QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
        settle();
        EXPECT_FALSE(fieldError(screen, "shiftActualError")->text().isEmpty());
        EXPECT_EQ(ui::visible<QDialog>(window.get(), QStringLiteral("ConfirmShiftClose")), nullptr);
        EXPECT_TRUE(s.activeShift.has_value());
    }

    // Cancelled: nothing printed, the shift stays open.
    screen->actualCashField()->setText(QStringLiteral("160"));
    // Starting the shift may already have printed something, so later checks compare with this
    // number and not with 0.
    const int printedBefore = static_cast<int>(printed().size());
    QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
    auto* ask = qobject_cast<FormDialog*>(dialog("ConfirmShiftClose"));
    ASSERT_NE(ask, nullptr);
    ask->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->closeButton()->isBusy(); }, 10000));
    settle();
    EXPECT_TRUE(s.activeShift.has_value());
    EXPECT_EQ(static_cast<int>(printed().size()), printedBefore);

    // Confirmed: the close is stored once, with its notes, and the report shows the shortfall
    // and the notes.
    const qint64 id = *s.activeShift->id;
    screen->notesField()->setText(QStringLiteral("5 AED in coins went to the bank"));
    QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
    // Busy from the click on, before the question is answered, which keeps a second click from
    // starting another close.
    EXPECT_TRUE(screen->closeButton()->isBusy());
    confirm(qobject_cast<FormDialog*>(dialog("ConfirmShiftClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->closeButton()->isBusy(); }, 10000));
    settle();
    EXPECT_EQ(messageBar(), "Shift closed and drawer balance reconciled successfully");
    EXPECT_FALSE(s.activeShift.has_value());
    const Shift closed = h().getShiftsHistory().first();
    EXPECT_EQ(closed.id, id);
    EXPECT_EQ(closed.status, "Closed");
    EXPECT_EQ(closed.ending_cash, 160.0);
    EXPECT_EQ(closed.notes, "5 AED in coins went to the bank");
    EXPECT_TRUE(screen->notesField()->text().isEmpty());
    // Asks for one document more than before the close; the last one is then the report.
    const QStringList docs = printedAtLeast(printedBefore + 1);
    EXPECT_TRUE(docs.last().contains("   Notes / ملاحظات: 5 AED in coins went to the bank\n"))
        << docs.last().toStdString();
    EXPECT_TRUE(docs.last().contains("   Expected Drawer / المتوقع بالدرج: 165.00 AED\n"));
    // Counted minus expected: 160 - 165 = -5.00, so a shortfall is negative.
    EXPECT_TRUE(docs.last().contains("   Difference / الفارق: -5.00 AED\n"))
        << docs.last().toStdString();
    // Either way, the old count of 160 must not remain in the field.
    EXPECT_TRUE(screen->actualCashField()->text().isEmpty() ||
                screen->actualCashField()->text() == "100.00");  // the next shift's prefill
}
