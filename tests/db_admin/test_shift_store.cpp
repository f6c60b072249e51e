/*
 * Tests how a shift is summed up and closed, using orders, expenses and shifts written through the
 * database helper. The fixture writes its records at minutes counted from the shift's start, so a
 * test can place them before, at or after that moment. The first test reads the metrics of an open
 * shift. The others close shifts and read them back from the history, where a second close has to
 * leave the stored row alone.
 */
#include <gtest/gtest.h>

#include "admin_fixture.h"

namespace {

// Minute 0 is 08:00, the start of a shift made by open(). Negative minutes fall before it, so
// stamp(-5) is 07:55 and stamp(480) is 16:00.
DateTime stamp(int minutes) {
    return DateTime(QDateTime(QDate(2025, 3, 14), QTime(8, 0))).addSecs(minutes * 60);
}

class ShiftStoreTest : public AdminTest {
protected:
    // A sale of `total` (its cash and card parts given for "Split").
    void sale(const QString& status, const std::optional<QString>& method, double total,
              const DateTime& at, double cash = 0, double card = 0) {
        Order o(QStringLiteral("Takeaway"), status, total, 0, total, at, at);
        o.payment_method = method;
        if (method == u"Credit") o.customer_id = 1;
        // A "Cash" or "Card" sale puts its whole total in one part, whatever the arguments say. An
        // empty method equals none of these names, so both parts stay at the defaults of 0.
        o.cash_amount = method == u"Cash" ? total : cash;
        o.card_amount = method == u"Card" ? total : card;
        o.items = {OrderItem(1, QStringLiteral("Whole Milk 1L"), total, 0.0, 1.0)};
        h.insertOrder(o);
    }
    void expense(double amount, double paid, const DateTime& at) {
        Expense e(1, QStringLiteral("Cleaning"), amount, QStringLiteral("Cash"), 1, at);
        e.amount_paid = paid;
        e.due_amount = amount - paid;
        h.insertExpense(e);
    }
    Shift open(double cash) {
        Shift s(1, QStringLiteral("Super Admin Owner"), stamp(0), cash, QStringLiteral("Open"));
        // The new id goes back into the returned shift because the tests close it through
        // *shift.id.
        s.id = h.insertShift(s);
        return s;
    }
};

}  // namespace

TEST_F(ShiftStoreTest, SumsOfTheShiftWindowFromTheStore) {
    const Shift shift = open(100.0);
    sale("Completed", QStringLiteral("Cash"), 50.0, stamp(10));
    sale("Completed", QStringLiteral("Split"), 50.0, stamp(20), 30.0, 20.0);
    sale("Completed", QStringLiteral("Card"), 40.0, stamp(30));
    sale("Completed", QStringLiteral("Credit"), 70.0, stamp(40));
    expense(20.0, 15.0, stamp(50));
    // Not counted: a delivery not settled, a sale stamped at the very start or before it, one
    // without a method, and an expense before the shift.
    sale("Pending Delivery", QStringLiteral("Cash"), 99.0, stamp(60));
    sale("Completed", QStringLiteral("Cash"), 11.0, stamp(0));
    sale("Completed", QStringLiteral("Card"), 12.0, stamp(-5));
    sale("Completed", std::nullopt, 13.0, stamp(70));
    expense(8.0, 8.0, stamp(-1));

    const ShiftMetrics m = h.getShiftMetrics(shift);
    // Cash is 50 + 30 from the split sale, card is 20 + 40, and the expense counts with the 15
    // paid, not its amount of 20. The credit sale of 70 adds to neither sum.
    EXPECT_EQ(m, (ShiftMetrics{100.0, 80.0, 60.0, 15.0}));
    // 100 starting cash + 80 cash sales - 15 paid out = 165. Card sales stay out because they put
    // nothing in the drawer.
    EXPECT_DOUBLE_EQ(m.expectedCash(), 165.0);

    // A sale months after the start counts too: the sums are not limited to a cached window.
    sale("Completed", QStringLiteral("Cash"), 5.0, stamp(60 * 24 * 90));
    EXPECT_DOUBLE_EQ(h.getShiftMetrics(shift).cashSales, 85.0);
}

TEST_F(ShiftStoreTest, AShiftIsClosedOnlyOnce) {
    const Shift shift = open(100.0);
    EXPECT_EQ(h.closeOpenShift(*shift.id, stamp(480), 160.0), 1);
    // The result is the number of shifts closed. The 0 and the checks below show that the later
    // time and the 999 were dropped.
    EXPECT_EQ(h.closeOpenShift(*shift.id, stamp(490), 999.0), 0);
    const Shift closed = h.getShiftsHistory().first();
    EXPECT_EQ(closed.status, "Closed");
    EXPECT_EQ(closed.ending_cash, 160.0);
    EXPECT_EQ(closed.end_time, stamp(480));
    EXPECT_EQ(closed.starting_cash, 100.0);
    EXPECT_EQ(closed.username, "Super Admin Owner");
    EXPECT_FALSE(h.getActiveShift().has_value());
}

TEST_F(ShiftStoreTest, TheClosingNotesAreKeptWithTheShift) {
    const struct {
        const char* typed;
        std::optional<QString> stored;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"Drawer 5 AED short: coins to the bank / نقص 5 دراهم",
         QStringLiteral("Drawer 5 AED short: coins to the bank / نقص 5 دراهم")},
    };
    // Shifts of earlier cases stay in the history, so the lookup goes by id. The text for a
    // missing shift keeps it apart from a shift stored without notes, which gives nullopt.
    const auto notesOf = [&](qint64 id) {
        for (const Shift& s : h.getShiftsHistory()) {
            if (s.id == id) return s.notes;
        }
        return std::optional<QString>(QStringLiteral("(no such shift)"));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Shift shift = open(50.0);
        ASSERT_EQ(h.closeOpenShift(*shift.id, stamp(480), 50.0, QString::fromUtf8(c.typed)), 1);
        EXPECT_EQ(notesOf(*shift.id), c.stored);
        // A second close never replaces them.
        EXPECT_EQ(h.closeOpenShift(*shift.id, stamp(490), 1.0, QStringLiteral("later")), 0);
        EXPECT_EQ(notesOf(*shift.id), c.stored);
    }
}
