/*
 * Maps order lines to and from rows and works out what a line charges and costs. The amounts build
 * on each other: addonsTotal feeds gross, gross feeds the discount, and itemTotal subtracts that
 * discount from gross. Nothing is rounded or cached, so a caller that needs whole cents has to
 * round the result.
 */
#include "order_item.h"

#include "record_fields.h"

using namespace fields;

namespace {

// One body for both kinds of row: the mapping rules live in one place.
template <class Source>
OrderItem readOrderItem(const Source& row, QList<Addon> addons) {
    OrderItem o;
    o.id = optInt(row, u"id");
    o.order_id = optInt(row, u"order_id");
    o.item_id = reqInt(row, u"item_id");
    o.item_packing_id = optInt(row, u"item_packing_id");
    o.item_name = reqText(row, u"item_name");
    o.price = reqReal(row, u"price");
    o.cost = reqReal(row, u"cost");
    o.quantity = reqReal(row, u"quantity");
    o.notes = optText(row, u"notes");
    // The add-ons come from the caller, because the row has no column for them.
    o.addons = std::move(addons);
    o.discount = realOr(row, u"discount", 0.0);
    o.discount_type = textOr(row, u"discount_type", QStringLiteral("amount"));
    o.pcs_in_packing = realOr(row, u"pcs_in_packing", 1.0);
    return o;
}

}  // namespace

OrderItem OrderItem::fromMap(const Row& row, QList<Addon> addons) {
    return readOrderItem(row, std::move(addons));
}

OrderItem OrderItem::fromResultRow(const ResultRow& row, QList<Addon> addons) {
    return readOrderItem(row, std::move(addons));
}

Row OrderItem::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    if (order_id) r.set(QStringLiteral("order_id"), *order_id);
    r.set(QStringLiteral("item_id"), item_id);
    if (item_packing_id) r.set(QStringLiteral("item_packing_id"), *item_packing_id);
    r.set(QStringLiteral("item_name"), item_name);
    r.set(QStringLiteral("price"), price);
    r.set(QStringLiteral("cost"), cost);
    r.set(QStringLiteral("quantity"), quantity);
    r.set(QStringLiteral("notes"), of(notes));
    r.set(QStringLiteral("discount"), discount);
    r.set(QStringLiteral("discount_type"), discount_type);
    r.set(QStringLiteral("pcs_in_packing"), pcs_in_packing);
    return r;
}

double OrderItem::addonsTotal() const {
    double sum = 0.0;
    for (const Addon& a : addons) sum += a.price;
    return sum;
}

// Add-ons are charged once per sold unit; pieces per packing do not enter.
static double gross(const OrderItem& line) {
    // With price 10, add-ons of 2 and quantity 3 this is (10 + 2) x 3 = 36.
    return (line.price + line.addonsTotal()) * line.quantity;
}

double OrderItem::itemDiscountAmount() const {
    // A percentage is taken from the gross with add-ons: 10 percent of 36 is 3.6, leaving a total
    // of 32.4. Any other discount_type, compared case-sensitively, counts as an amount for the
    // whole line and is not multiplied by quantity.
    if (discount_type == u"percentage") return gross(*this) * (discount / 100.0);
    return discount;
}

double OrderItem::itemTotal() const {
    return gross(*this) - itemDiscountAmount();
}

double OrderItem::itemCostTotal() const {
    // Add-ons and discount do not enter the cost.
    return cost * quantity;
}
