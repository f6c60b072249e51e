/*
 * Converts an add-on between record and row under the same column names both ways, so a row
 * written by toMap can be read back.
 */
#include "addon.h"

#include "record_fields.h"

using namespace fields;

Addon Addon::fromMap(const Row& row) {
    Addon a;
    a.id = optInt(row, u"id");
    a.name = reqText(row, u"name");
    a.price = reqReal(row, u"price");
    a.is_available = flagOr(row, u"is_available", true);
    return a;
}

Row Addon::toMap() const {
    Row r;
    // An add-on without an id gives a row with no id column.
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("name"), name);
    r.set(QStringLiteral("price"), price);
    r.set(QStringLiteral("is_available"), flag(is_available));
    return r;
}
