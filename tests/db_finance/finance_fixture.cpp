/*
 * Sets up a seeded store for the finance tests and gives them short ways to read and set the
 * figures they check. The constructor notes the opening balance of the accounts before a test
 * moves any money. expectBooksBalance() later adds the postings to those balances and compares the
 * sum with what the accounts hold. The free functions at the end build purchases, purchase lines
 * and expenses from just the values that matter to a test.
 */
#include "finance_fixture.h"

// The order counts: the configuration is loaded before the database is asked for, and the supplier
// lookups need db to be set. The temporary environment is a member declared ahead of the others,
// so it is in place before this body runs.
FinanceTest::FinanceTest() {
    DatabaseHelper::loadDbConfig();
    db = h.database();
    for (const Row& r : db->rawQuery("SELECT id, balance FROM accounts"))
        opening.insert(r.value(u"id").toLongLong(), r.value(u"balance").toDouble());
    dairy = supplierId("Fresh Dairy Supplies");
    city = supplierId("City Food Distributors");
    // The opening balances are a valid starting point only while no posting exists. A seed that
    // wrote some would have them counted twice.
    EXPECT_EQ(count("account_transactions"), 0);
}

qint64 FinanceTest::itemId(const QString& barcode) {
    const auto row = db->first("items", {.where = "barcode = ?", .args = {barcode}});
    // Throws instead of returning 0, so that a wrong barcode stops the test here and does not turn
    // up later as a puzzling figure.
    if (!row) throw AppError("no item with barcode " + barcode);
    return row->value(u"id").toLongLong();
}

qint64 FinanceTest::supplierId(const QString& name) {
    const auto row = db->first("suppliers", {.where = "name = ?", .args = {name}});
    if (!row) throw AppError("no supplier " + name);
    return row->value(u"id").toLongLong();
}

namespace {
// Gives the first column of the first row. A missing row throws, so it cannot be mistaken for a
// balance or stock of 0.
double valueOf(Store& db, const QString& sql, qint64 id) {
    const Rows rows = db.rawQuery(sql, {id});
    if (rows.isEmpty()) throw AppError(QStringLiteral("no row %1 for %2").arg(id).arg(sql));
    return rows.front().valueAt(0).toDouble();
}
}  // namespace

double FinanceTest::stock(qint64 itemId) {
    return valueOf(*db, "SELECT stock FROM items WHERE id = ?", itemId);
}

double FinanceTest::cost(qint64 itemId) {
    return valueOf(*db, "SELECT cost FROM items WHERE id = ?", itemId);
}

void FinanceTest::setItem(qint64 itemId, double stock, double cost) {
    // Sets both figures directly, without a purchase or sale behind them, to give a test a known
    // starting point.
    db->rawUpdate("UPDATE items SET stock = ?, cost = ? WHERE id = ?", {stock, cost, itemId});
}

double FinanceTest::balance(qint64 accountId) {
    return valueOf(*db, "SELECT balance FROM accounts WHERE id = ?", accountId);
}

double FinanceTest::supplierBalance(qint64 supplierId) {
    return valueOf(*db, "SELECT balance FROM suppliers WHERE id = ?", supplierId);
}

void FinanceTest::setSupplierBalance(qint64 supplierId, double balance) {
    // Writes no payment and no posting. expectBooksBalance() still holds afterwards, as it looks
    // at accounts and not at suppliers.
    db->rawUpdate("UPDATE suppliers SET balance = ? WHERE id = ?", {balance, supplierId});
}

QStringList FinanceTest::postingsOf(const QString& referenceType,
                                    std::optional<qint64> referenceId) {
    QStringList out;
    // Without an id the query needs IS NULL, because in SQL a comparison with = NULL matches no
    // row.
    const QString sql =
        "SELECT account_id, type, amount, reference_type, notes FROM account_transactions "
        "WHERE reference_type = ? AND " +
        QString(referenceId ? "reference_id = ?" : "reference_id IS NULL") + " ORDER BY id";
    Args args{referenceType};
    // Added only when the text above has a second placeholder, so that the values and the question
    // marks agree in number.
    if (referenceId) args << *referenceId;
    for (const Row& r : db->rawQuery(sql, args)) {
        // QString::number drops trailing zeros, so 200.0 reads "200". It keeps six significant
        // digits, so expected texts should use amounts that fit.
        out << QStringList{r.value(u"account_id").toString(), r.value(u"type").toString(),
                           QString::number(r.value(u"amount").toDouble()),
                           r.value(u"reference_type").toString(), r.value(u"notes").toString()}
                   .join(u'|');
    }
    return out;
}

int FinanceTest::count(const QString& table) {
    return rowCount(*db, table);
}

QStringList FinanceTest::snapshot() {
    return storeSnapshot(*db);
}

void FinanceTest::expectBooksBalance() {
    // COALESCE turns the empty sum of an account without postings into 0. CASE subtracts whatever
    // is not Cash-In, so rows of an unknown type are counted separately as odd and fail the test.
    for (const Row& r : db->rawQuery(
             "SELECT a.id, a.balance, "
             "COALESCE((SELECT SUM(CASE t.type WHEN 'Cash-In' THEN t.amount ELSE -t.amount END) "
             "FROM account_transactions t WHERE t.account_id = a.id), 0) AS moved, "
             "(SELECT COUNT(*) FROM account_transactions t WHERE t.account_id = a.id "
             "AND t.type NOT IN ('Cash-In', 'Cash-Out')) AS odd "
             "FROM accounts a ORDER BY a.id")) {
        const qint64 id = r.value(u"id").toLongLong();
        // For example, a drawer opened at 0 with one Cash-Out of 300 has to hold -300. The
        // tolerance absorbs rounding in sums of doubles.
        EXPECT_NEAR(opening.value(id) + r.value(u"moved").toDouble(),
                    r.value(u"balance").toDouble(), 1e-6)
            << "account " << id;
        EXPECT_EQ(r.value(u"odd").toInt(), 0) << "account " << id;
    }
}

Purchase purchaseOf(double total, double paid, double due, qint64 account,
                    std::optional<qint64> supplier, std::optional<QString> notes) {
    // The method follows from the paid part: above 0 it is "Cash", otherwise "Credit". Paid and
    // due are stored as given and are not checked against the total, so a test can pass figures
    // that do not add up.
    Purchase p(total, paid > 0 ? "Cash" : "Credit", account, DateTime::now());
    p.amount_paid = paid;
    p.due_amount = due;
    p.supplier_id = supplier;
    if (supplier) p.supplier_name = QStringLiteral("Supplier %1").arg(*supplier);
    p.notes = std::move(notes);
    return p;
}

Row purchaseLine(qint64 itemId, double quantity, double unitCost,
                 std::optional<double> pcsInPacking, std::optional<qint64> packingId) {
    Row r{{"item_id", itemId}, {"quantity", quantity}, {"unit_cost", unitCost}};
    // A value that was not given leaves its key out of the row altogether, instead of storing a
    // null under it.
    if (packingId) r.set("item_packing_id", *packingId);
    if (pcsInPacking) r.set("pcs_in_packing", *pcsInPacking);
    return r;
}

Expense expenseOf(const QString& title, double amount, double paid, double due, qint64 account,
                  std::optional<qint64> supplier) {
    Expense e(2, title, amount, "Cash", account, DateTime::now());
    // As with purchases, paid and due are taken as they come. The method stays "Cash" even when
    // nothing is paid.
    e.amount_paid = paid;
    e.due_amount = due;
    e.supplier_id = supplier;
    return e;
}
