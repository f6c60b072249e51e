/*
 * Reads purchases and their lines from rows, and writes the purchase itself back. Lines can come
 * from either kind of row through one template, while a purchase is read from a Row only and
 * receives its finished lines from the caller. Amounts and stock figures are taken as stored and
 * never recomputed from one another.
 */
#include "purchase.h"

#include "record_fields.h"

using namespace fields;

namespace {

// One body for both kinds of row: the mapping rules live in one place.
template <class Source>
PurchaseItem readPurchaseItem(const Source& row) {
    // Carried by the row but not kept; still they must be integers when present.
    (void)optInt(row, u"id");
    (void)optInt(row, u"purchase_id");

    PurchaseItem p;
    p.item_packing_id = optInt(row, u"item_packing_id");
    // Left unset when null, while ingredient_name below falls back to empty text because its field
    // is not optional.
    p.packing_name = optText(row, u"packing_name");
    p.ingredient_id = reqInt(row, u"ingredient_id");
    p.ingredient_name = textOr(row, u"ingredient_name", QStringLiteral(""));
    p.quantity = reqReal(row, u"quantity");
    p.unit_cost = reqReal(row, u"unit_cost");
    p.pcs_in_packing = realOr(row, u"pcs_in_packing", 1.0);
    p.previous_qty = realOr(row, u"previous_qty", 0.0);
    p.new_qty = realOr(row, u"new_qty", 0.0);
    return p;
}

}  // namespace

PurchaseItem PurchaseItem::fromMap(const Row& row) {
    return readPurchaseItem(row);
}

PurchaseItem PurchaseItem::fromResultRow(const ResultRow& row) {
    return readPurchaseItem(row);
}

Purchase Purchase::fromMap(const Row& row, QList<PurchaseItem> items) {
    Purchase p;
    p.id = optInt(row, u"id");
    p.supplier_id = optInt(row, u"supplier_id");
    p.supplier_name = optText(row, u"supplier_name");
    p.total_amount = reqReal(row, u"total_amount");
    p.amount_paid = realOr(row, u"amount_paid", 0.0);
    // Not derived from the other two amounts: with a total of 100, 40 paid and no stored due
    // amount, this reads 0 and not 60.
    p.due_amount = realOr(row, u"due_amount", 0.0);
    p.payment_method = reqText(row, u"payment_method");
    p.account_id = reqInt(row, u"account_id");
    p.notes = optText(row, u"notes");
    p.created_at = reqDateTime(row, u"created_at");
    p.items = std::move(items);
    return p;
}

Row Purchase::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    // The supplier columns and notes are set even when empty, so of these fields only id can be
    // absent from the row.
    r.set(QStringLiteral("supplier_id"), of(supplier_id));
    r.set(QStringLiteral("supplier_name"), of(supplier_name));
    r.set(QStringLiteral("total_amount"), total_amount);
    r.set(QStringLiteral("amount_paid"), amount_paid);
    r.set(QStringLiteral("due_amount"), due_amount);
    r.set(QStringLiteral("payment_method"), payment_method);
    r.set(QStringLiteral("account_id"), account_id);
    r.set(QStringLiteral("notes"), of(notes));
    r.set(QStringLiteral("created_at"), of(created_at));
    return r;
}
