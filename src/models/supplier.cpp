/*
 * Converts a supplier to and from a row, where the name is the one required column.
 */
#include "supplier.h"

#include "record_fields.h"

using namespace fields;

Supplier Supplier::fromMap(const Row& row) {
    Supplier s;
    s.id = optInt(row, u"id");
    s.name = reqText(row, u"name");
    s.phone = optText(row, u"phone");
    s.email = optText(row, u"email");
    s.address = optText(row, u"address");
    // An absent or null balance reads as 0.0, but a value that is not a number still throws
    // RecordError.
    s.balance = realOr(row, u"balance", 0.0);
    return s;
}

Row Supplier::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("name"), name);
    r.set(QStringLiteral("phone"), of(phone));
    r.set(QStringLiteral("email"), of(email));
    r.set(QStringLiteral("address"), of(address));
    r.set(QStringLiteral("balance"), balance);
    return r;
}
