/*
 * Opens the seeded store and reads back, straight from its tables, the figures that sale
 * operations change: stock, balances, postings, ledger rows and row counts. The constructor takes
 * the store handle from the database helper, and every reader queries through that handle. The
 * free functions at the end only build order lines and orders in memory; nothing is stored until a
 * test passes them to the helper.
 */
#include "sales_fixture.h"

SalesTest::SalesTest() {
    // The temporary environment is the first member, so it already exists when this body reads the
    // configuration.
    DatabaseHelper::loadDbConfig();
    db = h.database();
}

qint64 SalesTest::itemId(const QString& barcode) {
    const auto row = db->first("items", {.where = "barcode = ?", .args = {barcode}});
    // An unknown barcode throws rather than letting a test run on with id 0.
    if (!row) throw AppError("no item with barcode " + barcode);
    return row->value(u"id").toLongLong();
}

double SalesTest::stock(qint64 itemId) {
    // The id must exist, because the first row is read without a check.
    return db->rawQuery("SELECT stock FROM items WHERE id = ?", {itemId})
        .front()
        .value(u"stock")
        .toDouble();
}

double SalesTest::balance(qint64 accountId) {
    return db->rawQuery("SELECT balance FROM accounts WHERE id = ?", {accountId})
        .front()
        .value(u"balance")
        .toDouble();
}

QStringList SalesTest::postingsOf(qint64 orderId) {
    QStringList out;
    // The type filter keeps out other records that happen to share the number; 'order%' covers the
    // sale, its edits and its deletion.
    for (const Row& r : db->rawQuery(
             "SELECT account_id, type, amount, reference_type, notes FROM account_transactions "
             "WHERE reference_id = ? AND reference_type LIKE 'order%' ORDER BY id",
             {orderId})) {
        out << QStringList{r.value(u"account_id").toString(), r.value(u"type").toString(),
                           QString::number(r.value(u"amount").toDouble()),
                           r.value(u"reference_type").toString(), r.value(u"notes").toString()}
                   .join(u'|');
    }
    return out;
}

QStringList SalesTest::ledgerOf(qint64 orderId) {
    QStringList out;
    for (const Row& r : db->rawQuery("SELECT customer_id, type, amount, notes FROM "
                                     "customer_ledger WHERE order_id = ? ORDER BY id",
                                     {orderId})) {
        out << QStringList{r.value(u"customer_id").toString(), r.value(u"type").toString(),
                           QString::number(r.value(u"amount").toDouble()),
                           r.value(u"notes").toString()}
                   .join(u'|');
    }
    return out;
}

int SalesTest::count(const QString& table) {
    return rowCount(*db, table);
}

QStringList SalesTest::snapshot() {
    return storeSnapshot(*db);
}

OrderItem saleLine(qint64 itemId, double quantity, double price, double pcsInPacking) {
    OrderItem l(itemId, QStringLiteral("Item %1").arg(itemId), price, price * 0.6, quantity);
    l.pcs_in_packing = pcsInPacking;
    return l;
}

Order saleOrder(const QString& method, double total, QList<OrderItem> lines,
                const QString& status) {
    const DateTime at = DateTime::now();
    // The total includes 5 % VAT: 105 gives a subtotal of 100 and a tax of 5.
    const double subtotal = total / 1.05;
    Order o(QStringLiteral("Takeaway"), status, subtotal, total - subtotal, total, at, at);
    if (!method.isEmpty()) o.payment_method = method;
    if (method == u"Cash") o.cash_amount = total;
    if (method == u"Card") o.card_amount = total;
    o.items = std::move(lines);
    return o;
}
