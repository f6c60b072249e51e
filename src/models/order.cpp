/*
 * Converts between order rows and Order values, one column at a time by name. Both factories feed
 * the same template, so a row held in memory and a row still in the store's result set follow one
 * mapping. The order's lines are not in the row: the caller reads them separately and passes them
 * in. toMap repeats the column names as literals, so a column that is added or renamed has to
 * change in the template and in toMap together.
 */
#include "order.h"

#include "record_fields.h"

using namespace fields;

namespace {

// One body for both kinds of row: the mapping rules live in one place.
template <class Source>
Order readOrder(const Source& row, QList<OrderItem> items) {
    Order o;
    o.id = optInt(row, u"id");
    o.customer_id = optInt(row, u"customer_id");
    o.customer_name = optText(row, u"customer_name");
    o.customer_phone = optText(row, u"customer_phone");
    o.customer_trn = optText(row, u"customer_trn");
    o.customer_address = optText(row, u"customer_address");
    o.table_number = optText(row, u"table_number");
    o.order_type = reqText(row, u"order_type");
    o.status = reqText(row, u"status");
    o.payment_method = optText(row, u"payment_method");
    o.cash_amount = realOr(row, u"cash_amount", 0.0);
    o.card_amount = realOr(row, u"card_amount", 0.0);
    o.bank_ref = optText(row, u"bank_ref");
    o.subtotal = reqReal(row, u"subtotal");
    o.discount = realOr(row, u"discount", 0.0);
    o.voucher_code = optText(row, u"voucher_code");
    o.voucher_discount = realOr(row, u"voucher_discount", 0.0);
    o.promo_discount = realOr(row, u"promo_discount", 0.0);
    o.tax = reqReal(row, u"tax");
    o.total = reqReal(row, u"total");
    // These two fallbacks repeat the member initialisers of Order. Change them in both places, or
    // a row without the columns would read differently from a newly built Order.
    o.vat_rate = realOr(row, u"vat_rate", 5.0);
    o.vat_type = textOr(row, u"vat_type", QStringLiteral("inclusive"));
    o.created_at = reqDateTime(row, u"created_at");
    o.updated_at = reqDateTime(row, u"updated_at");
    // The list is a by-value parameter, so it can be moved out here without touching the caller's
    // own list.
    o.items = std::move(items);
    return o;
}

}  // namespace

Order Order::fromMap(const Row& row, QList<OrderItem> items) {
    return readOrder(row, std::move(items));
}

Order Order::fromResultRow(const ResultRow& row, QList<OrderItem> items) {
    return readOrder(row, std::move(items));
}

Row Order::toMap() const {
    Row r;
    // 24 is the number of columns set below, id included.
    r.reserve(24);
    if (id) r.set(QStringLiteral("id"), *id);
    // Unlike id, the optional columns are set even when they hold nothing, so their keys are in
    // the row for every order.
    r.set(QStringLiteral("customer_id"), of(customer_id));
    r.set(QStringLiteral("customer_name"), of(customer_name));
    r.set(QStringLiteral("customer_phone"), of(customer_phone));
    r.set(QStringLiteral("customer_trn"), of(customer_trn));
    r.set(QStringLiteral("customer_address"), of(customer_address));
    r.set(QStringLiteral("table_number"), of(table_number));
    r.set(QStringLiteral("order_type"), order_type);
    r.set(QStringLiteral("status"), status);
    r.set(QStringLiteral("payment_method"), of(payment_method));
    r.set(QStringLiteral("cash_amount"), cash_amount);
    r.set(QStringLiteral("card_amount"), card_amount);
    r.set(QStringLiteral("bank_ref"), of(bank_ref));
    r.set(QStringLiteral("subtotal"), subtotal);
    r.set(QStringLiteral("discount"), discount);
    r.set(QStringLiteral("voucher_code"), of(voucher_code));
    r.set(QStringLiteral("voucher_discount"), voucher_discount);
    r.set(QStringLiteral("promo_discount"), promo_discount);
    r.set(QStringLiteral("tax"), tax);
    r.set(QStringLiteral("total"), total);
    r.set(QStringLiteral("vat_rate"), vat_rate);
    r.set(QStringLiteral("vat_type"), vat_type);
    r.set(QStringLiteral("created_at"), of(created_at));
    r.set(QStringLiteral("updated_at"), of(updated_at));
    return r;
}
