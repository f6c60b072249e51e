/*
 * Converts a user to and from a row. The pin passes through unchanged both ways, so it keeps
 * whatever form the row or the caller gave it.
 */
#include "user.h"

#include "record_fields.h"

using namespace fields;

User User::fromMap(const Row& row) {
    User u;
    u.id = optInt(row, u"id");
    u.username = reqText(row, u"username");
    u.pin = reqText(row, u"pin");
    u.role = reqText(row, u"role");
    return u;
}

Row User::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("username"), username);
    r.set(QStringLiteral("pin"), pin);
    r.set(QStringLiteral("role"), role);
    return r;
}
