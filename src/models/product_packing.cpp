/*
 * Maps a packing to and from a row. Only item_id is read without a default or an unset state,
 * since a packing has to belong to an item.
 */
#include "product_packing.h"

#include "record_fields.h"

using namespace fields;

ProductPacking ProductPacking::fromMap(const Row& row) {
    ProductPacking p;
    p.id = optInt(row, u"id");
    p.item_id = reqInt(row, u"item_id");
    p.name = textOr(row, u"name", QStringLiteral(""));
    p.barcode = textOr(row, u"barcode", QStringLiteral(""));
    // Falls back to one piece, not zero, so that a pack without a count still moves stock.
    p.pcs_in_packing = realOr(row, u"pcs_in_packing", 1.0);
    p.price = realOr(row, u"price", 0.0);
    p.cost = realOr(row, u"cost", 0.0);
    return p;
}

Row ProductPacking::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("item_id"), item_id);
    r.set(QStringLiteral("name"), name);
    r.set(QStringLiteral("barcode"), barcode);
    r.set(QStringLiteral("pcs_in_packing"), pcs_in_packing);
    r.set(QStringLiteral("price"), price);
    r.set(QStringLiteral("cost"), cost);
    return r;
}
