/*
 * Builds an account from a row, with false as the fallback for the default flag.
 */
#include "account.h"

#include "record_fields.h"

using namespace fields;

Account Account::fromMap(const Row& row) {
    Account a;
    a.id = optInt(row, u"id");
    a.name = reqText(row, u"name");
    a.balance = reqReal(row, u"balance");
    a.is_default = flagOr(row, u"is_default", false);
    return a;
}
