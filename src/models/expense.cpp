/*
 * Converts an expense to and from its row. Category, title, amount, payment method, account and
 * creation time are required; supplier and notes may be absent.
 */
#include "expense.h"

#include "record_fields.h"

using namespace fields;

Expense Expense::fromMap(const Row& row) {
    Expense e;
    e.id = optInt(row, u"id");
    e.category_id = reqInt(row, u"category_id");
    e.supplier_id = optInt(row, u"supplier_id");
    e.title = reqText(row, u"title");
    e.amount = reqReal(row, u"amount");
    // Paid and due amounts fall back to 0 independently. Neither is derived from the amount, so
    // the two need not add up to it after reading.
    e.amount_paid = realOr(row, u"amount_paid", 0.0);
    e.due_amount = realOr(row, u"due_amount", 0.0);
    e.payment_method = reqText(row, u"payment_method");
    e.account_id = reqInt(row, u"account_id");
    e.notes = optText(row, u"notes");
    e.created_at = reqDateTime(row, u"created_at");
    return e;
}

Row Expense::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("category_id"), category_id);
    // An expense may have no supplier, so the optional goes through of().
    r.set(QStringLiteral("supplier_id"), of(supplier_id));
    r.set(QStringLiteral("title"), title);
    r.set(QStringLiteral("amount"), amount);
    r.set(QStringLiteral("amount_paid"), amount_paid);
    r.set(QStringLiteral("due_amount"), due_amount);
    r.set(QStringLiteral("payment_method"), payment_method);
    r.set(QStringLiteral("account_id"), account_id);
    r.set(QStringLiteral("notes"), of(notes));
    r.set(QStringLiteral("created_at"), of(created_at));
    return r;
}
