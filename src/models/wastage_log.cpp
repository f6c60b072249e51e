/*
 * Converts a wastage entry to and from a row.
 */
#include "wastage_log.h"

#include "record_fields.h"

using namespace fields;

WastageLog WastageLog::fromMap(const Row& row) {
    WastageLog w;
    w.id = optInt(row, u"id");
    w.item_id = reqInt(row, u"item_id");
    w.quantity = reqReal(row, u"quantity");
    w.reason = optText(row, u"reason");
    w.created_at = reqDateTime(row, u"created_at");
    // These three are absent from a row read without the join, so they stay optional. toMap drops
    // them, so an entry that had them does not compare equal after a round trip.
    w.item_name = optText(row, u"item_name");
    w.item_unit = optText(row, u"item_unit");
    w.cost_loss = optReal(row, u"cost_loss");
    return w;
}

Row WastageLog::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("item_id"), item_id);
    r.set(QStringLiteral("quantity"), quantity);
    r.set(QStringLiteral("reason"), of(reason));
    r.set(QStringLiteral("created_at"), of(created_at));
    return r;
}
