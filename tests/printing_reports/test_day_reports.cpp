/*
 * Checks the X report, the Z report and the item-wise sales list, mostly as whole documents. Small
 * builders make the records, Figures holds the expected amounts, and summaryLines, xReport and
 * itemWise turn them into the full text that sameText compares. The reports find their day from
 * the printing or closing time they are given, so the results don't depend on the clock.
 * busyDayOrders feeds all three kinds of report: a change to one of its orders moves expected
 * numbers in several tests.
 */
#include <gtest/gtest.h>

#include "printing/text_compare.h"
#include "services/printing/day_reports.h"

namespace {

const QString kHy(28, u'-');
const QString kEq(28, u'=');
const QDate kDay(2025, 3, 1);

// QTime ends at milliseconds, so the microseconds beyond them travel separately: 40 ms and 7 extra
// make .040007.
DateTime at(const QDate& day, int h, int m, int s, int ms = 0, int extraMicros = 0) {
    return DateTime(QDateTime(day, QTime(h, m, s, ms)), extraMicros);
}

OrderItem line(const QString& name, double price, double cost, double qty) {
    return OrderItem(1, name, price, cost, qty);
}

// total includes the tax, and the constructor gets the net amount as well: 50 with 2.38 tax is
// 47.62 net. Both timestamps of the order are set to created.
Order sale(const QString& method, double total, double tax, const DateTime& created,
           QList<OrderItem> items, const QString& status = QStringLiteral("Completed")) {
    Order o(QStringLiteral("Takeaway"), status, total - tax, tax, total, created, created);
    o.payment_method = method;
    o.items = std::move(items);
    return o;
}

// Whatever isn't paid is due, so the two amounts add up to the total. The reports count the paid
// part, which lets a case with paid = 0 show that a debt alone adds nothing.
Purchase purchase(double total, double paid, const DateTime& created) {
    Purchase p(total, QStringLiteral("Cash"), 1, created);
    p.amount_paid = paid;
    p.due_amount = total - paid;
    return p;
}

Expense expense(double amount, double paid, const DateTime& created) {
    Expense e(1, QStringLiteral("Rent"), amount, QStringLiteral("Cash"), 1, created);
    e.amount_paid = paid;
    e.due_amount = amount - paid;
    return e;
}

// The figures of one X report, as printed.
struct Figures {
    // Kept as text so that signs and decimals are compared as printed. The cases fill these by
    // position, so their order must match the braces there.
    QString total, cash, card, cogs, gross, vat, vatPaid, netVat, purchases, expenses, net;
};

// The X and Z reports share this block word for word except for the label of the card line, which
// is why the caller passes it in.
QStringList summaryLines(const Figures& f, const QString& cardLabel) {
    const auto aed = [](const QString& v) { return v + " AED"; };
    return {kHy,
            "SALES SUMMARY / ملخص المبيعات:",
            "Total Sales: " + aed(f.total),
            "  Cash Sales: " + aed(f.cash),
            cardLabel + aed(f.card),
            "Cost of Goods Sold (COGS): " + aed(f.cogs),
            "Gross Profit: " + aed(f.gross),
            kHy,
            "VAT SUMMARY / ملخص الضريبة:",
            "VAT Collected (5%): " + aed(f.vat),
            "VAT Paid (Purchases/Exp): " + aed(f.vatPaid),
            "Net VAT Payable: " + aed(f.netVat),
            kHy,
            "OUTFLOW SUMMARY / المصاريف والمشتريات:",
            "Total Purchases: " + aed(f.purchases),
            "Total Expenses: " + aed(f.expenses),
            "Net Profit: " + aed(f.net)};
}

QString lines(const QStringList& l) {
    return l.join(u'\n') + u'\n';
}

QString xReport(const QString& printedAt, const Figures& f) {
    return lines(QStringList{"========= X REPORT =========", "====== تقرير اليوم المالي ======",
                             "Printed At: " + printedAt} +
                 summaryLines(f, "  Bank/Card Sales: ") + QStringList{kEq});
}

QString itemWise(const QString& printedAt, const QStringList& items) {
    // The column heading is 12 + 15 + 11 = 38 characters wide and so runs past the rules of 28.
    return lines(QStringList{"=== TODAY ITEM-WISE SALES ===", "=== تقرير مبيعات الأصناف اليوم ===",
                             "Printed At: " + printedAt, kHy,
                             "Item / الصنف" + QString(15, u' ') + "Qty / السعر", kHy} +
                 items + QStringList{kEq});
}

// A busy day: every payment method, line discounts and add-ons, the day's edges, a pending
// delivery and records of the days around it.
QList<Order> busyDayOrders() {
    OrderItem wrap = line("Falafel Wrap", 30, 12, 1);
    wrap.addons = {Addon("Extra Cheese", 2)};
    wrap.discount = 10;
    wrap.discount_type = "percentage";  // (30 + 2) x 1 - 3.2 = 28.8
    // Half a portion with a fixed amount off: the discount is taken once from the line's 12.5, not
    // scaled by the quantity.
    OrderItem discounted = line("Chicken Shawarma", 25, 10, 0.5);
    discounted.discount = 2.5;  // 12.5 - 2.5 = 10
    // Five orders count for the day: 50 + 30 + 100 + 20 + 10 = 210 in sales, with VAT of 2.38 +
    // 1.43 + 4.76 + 0.95 + 0.48 = 10.00. The pending delivery of 999 and the orders of the days
    // before and after must stay out; each has an amount large enough to show up if it slips in.
    return {
        sale("Cash", 50, 2.38, at(kDay, 9, 15, 0), {line("Chicken Shawarma", 25, 10, 2)}),
        sale("Card", 30, 1.43, at(kDay, 11, 0, 0), {wrap}),
        [&] {
            // The lines come to 10 + 10 + 5 = 25 while the order says 100. Sales figures must
            // therefore come from the order's total, and cost and item figures from its lines.
            Order o = sale("Split", 100, 4.76, at(kDay, 13, 30, 0),
                           {discounted, line("Tea", 5, 1, 2), line("tea", 5, 1, 1)});
            // The two parts are reported apart, 60 under cash and 40 under card; together they
            // make up the order's total.
            o.cash_amount = 60;
            o.card_amount = 40;
            return o;
        }(),
        // Credit counts towards total, VAT and cost, never towards cash or card.
        sale("Credit", 20, 0.95, at(kDay, 23, 59, 59, 500), {line("Dates Khalas", 20, 8, 1)}),
        sale("Cash", 10, 0.48, at(kDay, 0, 0, 0), {line("Water", 10, 4, 1)}),
        sale("Cash", 999, 47.57, at(kDay, 12, 0, 0), {line("Party Tray", 999, 400, 1)},
             "Pending Delivery"),
        sale("Cash", 70, 3.33, at(kDay.addDays(-1), 23, 59, 59, 999, 999),
             {line("Yesterday", 70, 30, 1)}),
        sale("Card", 80, 3.81, at(kDay.addDays(1), 0, 0, 0), {line("Tomorrow", 80, 30, 1)}),
    };
}

}  // namespace

TEST(DayReports, DayIsHalfOpenFromMidnightToMidnight) {
    const struct {
        DateTime t;
        bool in;
    } cases[] = {
        {at(kDay, 0, 0, 0), true},
        {at(kDay, 12, 0, 0), true},
        {at(kDay, 23, 59, 59), true},
        {at(kDay, 23, 59, 59, 500), true},
        {at(kDay, 23, 59, 59, 999, 999), true},
        {at(kDay.addDays(1), 0, 0, 0), false},
        {at(kDay.addDays(-1), 23, 59, 59, 999, 999), false},
        {DateTime(), false},
    };
    for (const auto& c : cases) {
        // The last instant of a day is in and the next midnight is out, down to the microsecond. A
        // default-constructed DateTime belongs to no day.
        EXPECT_EQ(day_reports::inDay(c.t, kDay), c.in) << c.t.toIso().toStdString();
    }
}

TEST(DayReports, XReportOverDays) {
    const struct {
        const char* name;
        QList<Order> orders;
        QList<Purchase> purchases;
        QList<Expense> expenses;
        // For the busy day, gross profit is 210 - 52 = 158 and net profit 158 - 1050 = -892. VAT
        // paid is the tax contained in the paid outflow, 1050 - 1050 / 1.05 = 50, and net VAT is
        // 10 - 50 = -40. In the outflow case 200 + 10 was paid, of which 210 - 210 / 1.05 = 10 is
        // tax. Net VAT doesn't enter into the profit.
        Figures figures;
    } cases[] = {
        {"empty day",
         {},
         {},
         {},
         {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}},
        {"busy day: cash 50 + 60 + 10, card 30 + 40, VAT 10, cost 20 + 12 + 5 + 3 + 8 + 4",
         busyDayOrders(),
         // Paid in full; owed only (adds nothing); another day.
         {purchase(1050, 1050, at(kDay, 10, 0, 0)), purchase(1050, 0, at(kDay, 10, 5, 0)),
          purchase(500, 500, at(kDay.addDays(-1), 18, 0, 0))},
         {},
         {"210.00", "120.00", "70.00", "52.00", "158.00", "10.00", "50.00", "-40.00", "1050.00",
          "0.00", "-892.00"}},
        {"outflow only: expenses paid in part, one of them at the day's last instant",
         {},
         {},
         {expense(300, 200, at(kDay, 8, 0, 0)), expense(10, 10, at(kDay, 23, 59, 59, 999)),
          expense(99, 99, at(kDay.addDays(1), 0, 0, 0))},
         {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "10.00", "-10.00", "0.00", "210.00",
          "-210.00"}},
    };
    // Gives the report its day as well as its heading. The sale of 23:59:59.5 is later than this
    // and is still expected in the figures, so the whole calendar day counts, not just the time up
    // to printing.
    const DateTime printedAt = at(kDay, 18, 30, 15, 250);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(
            sameText(day_reports::generateXReportText(c.orders, c.purchases, c.expenses, printedAt),
                     xReport("2025-03-01 18:30:15.250", c.figures)));
    }
}

TEST(DayReports, PrintedAtCarriesMicrosecondsOnlyWhenThereAreSome) {
    const QString withMicros =
        day_reports::generateXReportText({}, {}, {}, at(kDay, 7, 5, 3, 40, 7));
    // The time is the third line, after the two titles. Any microseconds bring six decimals, with
    // zeros kept in front; otherwise there are three, even when they are all zero.
    EXPECT_EQ(withMicros.split(u'\n')[2], "Printed At: 2025-03-01 07:05:03.040007");
    const QString whole = day_reports::generateItemWiseTodayText({}, at(kDay, 7, 5, 3));
    EXPECT_EQ(whole.split(u'\n')[2], "Printed At: 2025-03-01 07:05:03.000");
}

TEST(DayReports, ZReportTakesTotalsFromTheClosingAndTheRestFromItsDay) {
    struct Case {
        const char* name;
        // Supplies total sales, purchases, expenses and the drawer amounts; cash, card, cost and
        // VAT collected are worked out from the orders.
        DailyClosing closing;
        QList<Order> orders;
        Figures figures;
        QStringList drawer;
        const char* closedAt;
    };
    // Sales 205, purchases 1050, expenses 210, then the drawer: 500 expected, 485 counted, -15
    // difference. Gross profit follows from the closing's sales, 205 - 52 = 153, although the
    // orders add up to 210; net profit is 153 - 1050 - 210 = -1107.
    DailyClosing busy(at(kDay, 23, 10, 5, 123, 456), 205, 1050, 210, 500, 485, -15);
    // Empty notes must print None, just as absent ones do in the last case.
    busy.notes = QString();  // the end-of-day screen's empty notes field
    // Closing a day later picks the order stamped at that midnight and no other. The closing says
    // 0 in sales while the order brings a cost of 30, hence the gross profit of -30 next to card
    // sales of 80.
    DailyClosing quiet(at(kDay.addDays(1), 21, 0, 0), 0, 0, 0, 100, 100, 0);
    quiet.notes = QStringLiteral("Quiet day / يوم هادئ");
    DailyClosing none(at(kDay, 22, 0, 0), 0, 0, 0, 0, 0, 0);
    const Case cases[] = {
        {"busy day, drawer short",
         busy,
         busyDayOrders(),
         // Total sales 205 is the closing's own; VAT paid (1050 + 210) - 1260 / 1.05 = 60.
         {"205.00", "120.00", "70.00", "52.00", "153.00", "10.00", "60.00", "-50.00", "1050.00",
          "210.00", "-1107.00"},
         {"Expected Cash Drawer: 500.00 AED", "Actual Cash Count: 485.00 AED",
          "Difference/Variance: -15.00 AED", "Notes/ملاحظات: None"},
         "2025-03-01 23:10:05.123456"},
        {"the next day: only the order stamped at its midnight",
         quiet,
         busyDayOrders(),
         {"0.00", "0.00", "80.00", "30.00", "-30.00", "3.81", "0.00", "3.81", "0.00", "0.00",
          "-30.00"},
         {"Expected Cash Drawer: 100.00 AED", "Actual Cash Count: 100.00 AED",
          "Difference/Variance: 0.00 AED", "Notes/ملاحظات: Quiet day / يوم هادئ"},
         "2025-03-02 21:00:00.000"},
        {"no notes at all",
         none,
         {},
         {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
         {"Expected Cash Drawer: 0.00 AED", "Actual Cash Count: 0.00 AED",
          "Difference/Variance: 0.00 AED", "Notes/ملاحظات: None"},
         "2025-03-01 22:00:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected =
            lines(QStringList{"========= Z REPORT =========", "====== تقرير إغلاق اليوم ======",
                              QString("Closed At: ") + c.closedAt} +
                  summaryLines(c.figures, "  Card Sales: ") +
                  QStringList{kHy, "CASH DRAWER / درج النقدية:"} + c.drawer + QStringList{kEq});
        // The busy closing is at 23:10:05, yet the credit sale of 23:59:59.5 is part of the
        // expected cost and VAT: the closing time selects the day but doesn't cut it short.
        EXPECT_TRUE(sameText(day_reports::generateZReportText(c.closing, c.orders), expected));
    }
}

TEST(DayReports, ASecondZReportOfTheDayCountsOnlyWhatCameAfterTheFirstClose) {
    // The 120 is again the closing's own figure; here it agrees with the two orders that remain,
    // 100 + 20.
    DailyClosing second(at(kDay, 23, 30, 0), 120, 0, 0, 60, 60, 0);
    // The third argument is the time of the earlier close. It moves the start of the counted
    // period from midnight to 13:00 and adds the Since line.
    const QStringList lines =
        day_reports::generateZReportText(second, busyDayOrders(), at(kDay, 13, 0, 0)).split(u'\n');
    // Stops the test before the fixed indexes below could reach past the end of a short report.
    ASSERT_GT(lines.size(), 8);
    EXPECT_EQ(lines[2], "Closed At: 2025-03-01 23:30:00.000");
    EXPECT_EQ(lines[3], "Since / منذ: 2025-03-01 13:00:00.000");
    // The split sale of 13:30 and the credit sale of 23:59:59.5; nothing of the morning.
    EXPECT_TRUE(lines.contains("Total Sales: 120.00 AED"));
    // Cash and card come from the split sale alone. The credit sale adds to neither, so 60 + 40
    // stays 20 below the total.
    EXPECT_TRUE(lines.contains("  Cash Sales: 60.00 AED"));
    EXPECT_TRUE(lines.contains("  Card Sales: 40.00 AED"));
    // 4.76 + 0.95 from the two remaining orders; the cost below is 5 + 3 for the split sale and 8
    // for the dates.
    EXPECT_TRUE(lines.contains("VAT Collected (5%): 5.71 AED"));
    EXPECT_TRUE(lines.contains("Cost of Goods Sold (COGS): 16.00 AED"));
    // Without a first close the report has no such line.
    EXPECT_FALSE(day_reports::generateZReportText(second, {}).contains("Since"));
}

TEST(DayReports, ItemWiseSalesOverDays) {
    const struct {
        const char* name;
        QList<Order> orders;
        DateTime printedAt;
        // Two lines per item name, in the order in which the names first appear. Quantities drop
        // needless decimals, while totals keep at least one: 1 but 10.0.
        QStringList items;
    } cases[] = {
        {"empty day", {}, at(kDay, 20, 0, 0), {}},
        {"busy day",
         busyDayOrders(),
         at(kDay, 20, 0, 0),
         {"Chicken Shawarma x 2.5", "  Total: 60.0 AED",  // 50 + (12.5 - 2.5)
          "Falafel Wrap x 1", "  Total: 28.8 AED",        // (30 + 2) - 10 %
          "Tea x 2", "  Total: 10.0 AED",                 // letter case keeps names apart
          "tea x 1", "  Total: 5.0 AED",                  //
          "Dates Khalas x 1", "  Total: 20.0 AED",        // 23:59:59.500 belongs to the day
          "Water x 1", "  Total: 10.0 AED"}},             // so does 00:00:00.000
        {"weighed quantities add up across orders",
         {sale("Cash", 4.5, 0, at(kDay, 9, 0, 0), {line("Dates", 12, 6, 0.375)}),
          sale("Cash", 3, 0, at(kDay, 9, 5, 0), {line("Dates", 12, 6, 0.25)})},
         at(kDay, 20, 0, 0),
         {"Dates x 0.625", "  Total: 7.5 AED"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Party Tray is missing from the expected items because its order is still pending. For
        // the weighed dates, 0.375 + 0.25 = 0.625 and 4.5 + 3 = 7.5.
        EXPECT_TRUE(sameText(day_reports::generateItemWiseTodayText(c.orders, c.printedAt),
                             itemWise("2025-03-01 20:00:00.000", c.items)));
    }
}
