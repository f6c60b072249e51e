/*
 * Converts a customer to and from its row. Phone, trn and address stay optional in both
 * directions, while the credit limit, points and group have fallbacks.
 */
#include "customer.h"

#include "record_fields.h"

using namespace fields;

Customer Customer::fromMap(const Row& row) {
    Customer c;
    c.id = optInt(row, u"id");
    c.name = reqText(row, u"name");
    c.phone = optText(row, u"phone");
    c.trn = optText(row, u"trn");
    c.address = optText(row, u"address");
    // The same figure as the member initialiser in the header; the two must be changed together.
    c.credit_limit = realOr(row, u"credit_limit", 5000.0);
    c.created_at = reqDateTime(row, u"created_at");
    c.loyalty_points = realOr(row, u"loyalty_points", 0.0);
    // Also repeats the header's default, and must stay spelled as the group prices expect.
    c.customer_group = textOr(row, u"customer_group", QStringLiteral("Retail"));
    return c;
}

Row Customer::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("name"), name);
    r.set(QStringLiteral("phone"), of(phone));
    r.set(QStringLiteral("trn"), of(trn));
    r.set(QStringLiteral("address"), of(address));
    r.set(QStringLiteral("credit_limit"), credit_limit);
    r.set(QStringLiteral("created_at"), of(created_at));
    r.set(QStringLiteral("loyalty_points"), loyalty_points);
    r.set(QStringLiteral("customer_group"), customer_group);
    return r;
}
