/*
 * Converts the record of a day's close to and from its row. The totals and cash figures are
 * required, whereas the three account balances fall back to zero and the notes may be absent.
 * Nothing is calculated here: each figure passes through as it was given.
 */
#include "daily_closing.h"

#include "record_fields.h"

using namespace fields;

DailyClosing DailyClosing::fromMap(const Row& row) {
    DailyClosing d;
    d.id = optInt(row, u"id");
    d.closed_at = reqDateTime(row, u"closed_at");
    d.total_sales = reqReal(row, u"total_sales");
    d.total_purchases = reqReal(row, u"total_purchases");
    d.total_expenses = reqReal(row, u"total_expenses");
    d.expected_cash = reqReal(row, u"expected_cash");
    d.actual_cash = reqReal(row, u"actual_cash");
    // Read as stored, not worked out again from the two cash figures, so it keeps the value
    // recorded at the close.
    d.difference = reqReal(row, u"difference");
    d.notes = optText(row, u"notes");
    d.main_cash_balance = realOr(row, u"main_cash_balance", 0.0);
    d.petty_cash_balance = realOr(row, u"petty_cash_balance", 0.0);
    d.bank_balance = realOr(row, u"bank_balance", 0.0);
    return d;
}

Row DailyClosing::toMap() const {
    Row r;
    // A close without an id gives a row with no id column.
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("closed_at"), of(closed_at));
    r.set(QStringLiteral("total_sales"), total_sales);
    r.set(QStringLiteral("total_purchases"), total_purchases);
    r.set(QStringLiteral("total_expenses"), total_expenses);
    r.set(QStringLiteral("expected_cash"), expected_cash);
    r.set(QStringLiteral("actual_cash"), actual_cash);
    r.set(QStringLiteral("difference"), difference);
    r.set(QStringLiteral("notes"), of(notes));
    r.set(QStringLiteral("main_cash_balance"), main_cash_balance);
    r.set(QStringLiteral("petty_cash_balance"), petty_cash_balance);
    r.set(QStringLiteral("bank_balance"), bank_balance);
    return r;
}
