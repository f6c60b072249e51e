/*
 * Computes a day's money figures from lists of orders, purchases and expenses and lays them out as
 * plain text for a receipt printer. The X and Z reports share one path: completedOn picks the
 * orders, salesFigures adds them up and summary writes the common lines. The X report sums its
 * purchases and expenses itself, while the Z report takes them and the sales total from the stored
 * closing. The item report starts from completedOn too, but groups order lines by item name.
 */
#include "day_reports.h"

#include <QHash>
#include <QStringList>

#include "string_formatter.h"
#include "text_document.h"

namespace day_reports {

namespace {

using SF = StringFormatter;

// The day reports' rules are narrower than the receipt's.
constexpr int kReportWidth = 28;
// Built during static initialisation, so the separator functions must not depend on static objects
// of other source files.
const QString kHyphens = SF::hyphenSeparator(kReportWidth);
const QString kEquals = SF::equalsSeparator(kReportWidth);

// The pointers lead into the caller's list, which must stay alive and unchanged while the result
// is in use. The status has to match exactly, capitals included.
QList<const Order*> completedOn(const QList<Order>& orders, const QDate& day) {
    QList<const Order*> out;
    for (const Order& o : orders) {
        if (o.status == u"Completed" && inDay(o.created_at, day)) out << &o;
    }
    return out;
}

struct SalesFigures {
    double total = 0.0;
    double cash = 0.0;
    double card = 0.0;
    double vat = 0.0;
    double cogs = 0.0;
};

SalesFigures salesFigures(const QList<const Order*>& sales) {
    SalesFigures f;
    for (const Order* o : sales) {
        f.total += o->total;
        f.vat += o->tax;
        // An order without a payment method, or with one not named below, still counts in total,
        // VAT and cost of goods, so cash and card together can be less than the total.
        const QString method = o->payment_method.value_or(QString());
        if (method == u"Cash") {
            f.cash += o->total;
        } else if (method == u"Card") {
            f.card += o->total;
        } else if (method == u"Split") {
            // A split order uses its stored parts, where the two branches above put the whole
            // total on one side.
            f.cash += o->cash_amount;
            f.card += o->card_amount;
        }
        for (const OrderItem& item : o->items) f.cogs += item.cost * item.quantity;
    }
    return f;
}

// The lines shared by the X and Z reports, from the sales summary to the net profit.
void summary(TextDocument& d, const SalesFigures& f, double purchases, double expenses,
             const QString& cardLabel) {
    // Paid amounts contain a fixed 5 percent, whatever the configured rate.
    const double outflow = purchases + expenses;
    // Takes the tax out of a gross amount: 105 paid holds 105 - 105 / 1.05 = 5.
    const double vatPaid = outflow - outflow / 1.05;
    d.line(kHyphens);
    d.line(QStringLiteral("SALES SUMMARY / ملخص المبيعات:"));
    d.line(QStringLiteral("Total Sales: ") + SF::money(f.total));
    d.line(QStringLiteral("  Cash Sales: ") + SF::money(f.cash));
    d.line(cardLabel + SF::money(f.card));
    d.line(QStringLiteral("Cost of Goods Sold (COGS): ") + SF::money(f.cogs));
    d.line(QStringLiteral("Gross Profit: ") + SF::money(f.total - f.cogs));
    d.line(kHyphens);
    d.line(QStringLiteral("VAT SUMMARY / ملخص الضريبة:"));
    d.line(QStringLiteral("VAT Collected (5%): ") + SF::money(f.vat));
    d.line(QStringLiteral("VAT Paid (Purchases/Exp): ") + SF::money(vatPaid));
    d.line(QStringLiteral("Net VAT Payable: ") + SF::money(f.vat - vatPaid));
    d.line(kHyphens);
    d.line(QStringLiteral("OUTFLOW SUMMARY / المصاريف والمشتريات:"));
    d.line(QStringLiteral("Total Purchases: ") + SF::money(purchases));
    d.line(QStringLiteral("Total Expenses: ") + SF::money(expenses));
    // With sales of 1000, goods costing 400, expenses of 105 and purchases of 210 this gives 285;
    // a loss comes out negative.
    d.line(QStringLiteral("Net Profit: ") + SF::money(f.total - f.cogs - expenses - purchases));
}

}  // namespace

bool inDay(const DateTime& createdAt, const QDate& day) {
    // A record without a timestamp belongs to no day.
    if (createdAt.isNull() || !day.isValid()) return false;
    return createdAt >= DateTime::fromDate(day) && createdAt < DateTime::fromDate(day.addDays(1));
}

QString generateXReportText(const QList<Order>& orders, const QList<Purchase>& purchases,
                            const QList<Expense>& expenses, const DateTime& printedAt) {
    // The day comes from printedAt and not from the clock, so the caller decides which day is
    // reported.
    const QDate today = printedAt.date();
    double bought = 0.0;
    for (const Purchase& p : purchases) {
        if (inDay(p.created_at, today)) bought += p.amount_paid;
    }
    double spent = 0.0;
    for (const Expense& e : expenses) {
        if (inDay(e.created_at, today)) spent += e.amount_paid;
    }
    TextDocument d;
    d.line(QStringLiteral("========= X REPORT ========="));
    d.line(QStringLiteral("====== تقرير اليوم المالي ======"));
    d.line(QStringLiteral("Printed At: ") + SF::dateTimeWithFraction(printedAt));
    summary(d, salesFigures(completedOn(orders, today)), bought, spent,
            QStringLiteral("  Bank/Card Sales: "));
    d.line(kEquals);
    return d.text();
}

QString generateZReportText(const DailyClosing& closing, const QList<Order>& orders,
                            const std::optional<DateTime>& since) {
    QList<const Order*> sales = completedOn(orders, closing.closed_at.date());
    // The comparison is strict: an order stamped at exactly `since` is left out.
    if (since) sales.removeIf([&](const Order* o) { return !(o->created_at > *since); });
    SalesFigures f = salesFigures(sales);
    // Replaces the total alone, so both profit lines set the stored sales against cost of goods
    // recomputed from the orders, and cash plus card need not add up to it.
    f.total = closing.total_sales;
    TextDocument d;
    d.line(QStringLiteral("========= Z REPORT ========="));
    d.line(QStringLiteral("====== تقرير إغلاق اليوم ======"));
    d.line(QStringLiteral("Closed At: ") + SF::dateTimeWithFraction(closing.closed_at));
    if (since) d.line(QStringLiteral("Since / منذ: ") + SF::dateTimeWithFraction(*since));
    summary(d, f, closing.total_purchases, closing.total_expenses,
            QStringLiteral("  Card Sales: "));
    d.line(kHyphens);
    d.line(QStringLiteral("CASH DRAWER / درج النقدية:"));
    d.line(QStringLiteral("Expected Cash Drawer: ") + SF::money(closing.expected_cash));
    d.line(QStringLiteral("Actual Cash Count: ") + SF::money(closing.actual_cash));
    d.line(QStringLiteral("Difference/Variance: ") + SF::money(closing.difference));
    // The close of day always passes its notes field, empty when nothing was typed.
    const bool noNotes = !closing.notes || closing.notes->isEmpty();
    d.line(QStringLiteral("Notes/ملاحظات: ") + (noNotes ? QStringLiteral("None") : *closing.notes));
    d.line(kEquals);
    return d.text();
}

QString generateItemWiseTodayText(const QList<Order>& orders, const DateTime& printedAt) {
    QStringList names;  // in order of first appearance
    QHash<QString, double> quantities;
    QHash<QString, double> sales;
    for (const Order* o : completedOn(orders, printedAt.date())) {
        for (const OrderItem& item : o->items) {
            // The test must come before the += below, which inserts the name; the list keeps the
            // order that a QHash does not.
            if (!quantities.contains(item.item_name)) names << item.item_name;
            // Keyed by name, so different items with one name share a row. A new key starts at 0.
            quantities[item.item_name] += item.quantity;
            sales[item.item_name] += item.itemTotal();
        }
    }
    TextDocument d;
    d.line(QStringLiteral("=== TODAY ITEM-WISE SALES ==="));
    d.line(QStringLiteral("=== تقرير مبيعات الأصناف اليوم ==="));
    d.line(QStringLiteral("Printed At: ") + SF::dateTimeWithFraction(printedAt));
    d.line(kHyphens);
    d.line(SF::formatBilingual(QStringLiteral("Item / الصنف"), QStringLiteral("Qty / السعر")));
    d.line(kHyphens);
    for (const QString& name : names) {
        d.line(name + QStringLiteral(" x ") + SF::quantity(quantities.value(name)));
        d.line(QStringLiteral("  Total: ") + SF::plainNumber(sales.value(name)) +
               QStringLiteral(" AED"));
    }
    d.line(kEquals);
    return d.text();
}

}  // namespace day_reports
