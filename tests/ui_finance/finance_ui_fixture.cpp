/*
 * Reads suppliers and accounts straight from the store for the finance tests. Both supplier
 * lookups dereference the first match, so the name must exist. The balance check recomputes each
 * account from its opening figure and its postings, so a posting missed or doubled shows as a
 * difference.
 */
#include "finance_ui_fixture.h"

qint64 FinanceUiTest::supplierId(const QString& name) {
    return db()
        ->first("suppliers", {.where = "name = ?", .args = {name}})
        ->value(u"id")
        .toLongLong();
}

double FinanceUiTest::supplierBalance(const QString& name) {
    return db()
        ->first("suppliers", {.where = "name = ?", .args = {name}})
        ->value(u"balance")
        .toDouble();
}

void FinanceUiTest::expectBooksBalance() {
    const QHash<QString, double> opening{{kDrawer, 0.0}, {kPetty, 500.0}, {kBank, 25000.0}};
    // The left join keeps accounts without postings: their sum is NULL, which COALESCE turns into
    // 0. An account missing from the opening table starts at 0.
    for (const Row& a : db()->rawQuery(
             "SELECT a.name, a.balance, COALESCE(SUM(CASE WHEN t.type = 'Cash-In' THEN t.amount "
             "ELSE -t.amount END), 0) AS moved FROM accounts a LEFT JOIN account_transactions t "
             "ON t.account_id = a.id GROUP BY a.id")) {
        const QString name = a.value(u"name").toString();
        EXPECT_NEAR(a.value(u"balance").toDouble(),
                    opening.value(name) + a.value(u"moved").toDouble(), 1e-6)
            << name.toStdString();
    }
}
