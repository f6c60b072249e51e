// Purchases and expenses: the stock and average cost of the goods bought, the supplier's
// balance for the unpaid part and the paid part posted to the chosen account.
#include <QHash>
#include <algorithm>

#include "database_helper.h"
#include "finite_amounts.h"
#include "models/record_fields.h"
#include "postings.h"
#include "schema.h"

namespace {

const QString kPurchases = QStringLiteral("purchases");
const QString kPurchaseItems = QStringLiteral("purchase_items");
const QString kExpenses = QStringLiteral("expenses");
const QString kItems = QStringLiteral("items");
const QString kPostings = QStringLiteral("account_transactions");

const QString kPurchaseRef = QStringLiteral("purchase");
const QString kExpenseRef = QStringLiteral("expense");
const QString kExpenseDeletedRef = QStringLiteral("expense_deleted");

// The lines of the purchases whose ids fill the IN list, with the item's and the packing's
// current names; a line whose item is gone drops out.
const QString kLinesSql = QStringLiteral(
    "SELECT pi.id, pi.purchase_id, pi.item_id as ingredient_id, pi.item_packing_id, "
    "pi.pcs_in_packing, pi.quantity, pi.unit_cost, pi.previous_qty, pi.new_qty, "
    "i.name as ingredient_name, pp.name as packing_name "
    "FROM purchase_items pi "
    "JOIN items i ON pi.item_id = i.id "
    "LEFT JOIN product_packings pp ON pi.item_packing_id = pp.id "
    "WHERE pi.purchase_id IN (%1) "
    "ORDER BY pi.id");

std::optional<Row> rowById(Store& db, const QString& table, qint64 id) {
    return db.first(table, {.where = QStringLiteral("id = ?"), .args = {id}});
}

// Half-open period: a record stamped exactly at `end` belongs to the next one.
QueryOptions period(const DateTime& start, const DateTime& end) {
    return {.where = QStringLiteral("created_at >= ? AND created_at < ?"),
            .args = {start.toIso(), end.toIso()},
            .orderBy = QStringLiteral("created_at DESC, id DESC")};
}

// The money side of a purchase or an expense.
struct MoneySide {
    qint64 accountId = 0;
    double paid = 0.0;
    std::optional<qint64> supplierId;
    double due = 0.0;
};

MoneySide moneyOf(const Purchase& p) {
    return {p.account_id, p.amount_paid, p.supplier_id, p.due_amount};
}
MoneySide moneyOf(const Expense& e) {
    return {e.account_id, e.amount_paid, e.supplier_id, e.due_amount};
}

// The due part is owed to a supplier that must exist: nothing may be owed to nobody.
void raiseSupplier(Store& tx, const MoneySide& m) {
    if (!m.supplierId || m.due <= 0) return;
    const int changed =
        tx.rawUpdate(QStringLiteral("UPDATE suppliers SET balance = balance + ? WHERE id = ?"),
                     {m.due, *m.supplierId});
    if (changed == 0) throw AppError(QStringLiteral("Supplier #%1 not found").arg(*m.supplierId));
}

// Takes back what a stored record owed; a supplier deleted since is owed nothing any more.
void lowerSupplier(Store& tx, const MoneySide& m) {
    if (!m.supplierId || m.due <= 0) return;
    tx.rawUpdate(QStringLiteral("UPDATE suppliers SET balance = balance - ? WHERE id = ?"),
                 {m.due, *m.supplierId});
}

// Gives a stored record's paid part back without a posting row: the caller deletes the
// record's earlier posting rows in the same transaction, which keeps rows and balance in step.
void giveBackPaid(Store& tx, const MoneySide& m) {
    if (m.paid <= 0) return;
    tx.rawUpdate(QStringLiteral("UPDATE accounts SET balance = balance + ? WHERE id = ?"),
                 {m.paid, m.accountId});
}

void deletePostings(Store& tx, qint64 id, const QString& referenceType) {
    tx.remove(kPostings, QStringLiteral("reference_id = ? AND reference_type = ?"),
              {id, referenceType});
}

void payOut(Store& tx, const MoneySide& m, qint64 id, const QString& referenceType,
            const QString& notes, const DateTime& now) {
    if (m.paid <= 0) return;
    postings::post(tx, m.accountId, postings::kCashOut, m.paid, id, referenceType, notes, now);
}

// An edit changes the money side only: the stored side is reversed (its posting rows go),
// the new one applied with one fresh posting.
void replaceMoneySide(Store& tx, qint64 id, const MoneySide& stored, const MoneySide& next,
                      const QString& referenceType, const QString& notes, const DateTime& now) {
    giveBackPaid(tx, stored);
    lowerSupplier(tx, stored);
    deletePostings(tx, id, referenceType);
    payOut(tx, next, id, referenceType, notes, now);
    raiseSupplier(tx, next);
}

// A purchase line as the purchase form hands it over.
struct PurchaseLine {
    qint64 itemId = 0;
    double quantity = 0.0;  // purchase units: pieces, or packings
    double unitCost = 0.0;  // cost of one purchase unit
    std::optional<qint64> packingId;
    double pcsInPacking = 1.0;

    double pieces() const { return quantity * pcsInPacking; }
};

PurchaseLine purchaseLineOf(const Row& map) {
    using namespace fields;
    const PurchaseLine line{reqInt(map, u"item_id"), reqReal(map, u"quantity"),
                            reqReal(map, u"unit_cost"), optInt(map, u"item_packing_id"),
                            realOr(map, u"pcs_in_packing", 1.0)};
    finite_amounts::require(line.quantity, QStringLiteral("Quantity"));
    finite_amounts::require(line.unitCost, QStringLiteral("Unit cost"));
    finite_amounts::require(line.pcsInPacking, QStringLiteral("Pieces in packing"));
    return line;
}

// Cost of one piece after a line arrives. Stock below zero was sold before it was bought and
// holds no value to average, so it counts as zero (else the cost could turn negative or
// huge); a line that adds no pieces leaves the cost as it was.
double averageCost(double oldStock, double oldCost, const PurchaseLine& line) {
    const double pieces = line.pieces();
    if (pieces <= 0) return oldCost;
    const double held = std::max(0.0, oldStock);
    return (held * oldCost + line.quantity * line.unitCost) / (held + pieces);
}

// Applies one line: the stored line keeps the stock before and after it; stock moves in SQL,
// the cost is averaged from the item as this transaction sees it (earlier lines included).
void applyPurchaseLine(Store& tx, qint64 purchaseId, const PurchaseLine& line) {
    const auto item = rowById(tx, kItems, line.itemId);
    if (!item) throw AppError(QStringLiteral("Item #%1 not found").arg(line.itemId));
    const double oldStock = fields::realOr(*item, u"stock", 0.0);
    const double oldCost = fields::realOr(*item, u"cost", 0.0);
    tx.insert(kPurchaseItems, Row{{QStringLiteral("purchase_id"), purchaseId},
                                  {QStringLiteral("item_id"), line.itemId},
                                  {QStringLiteral("item_packing_id"), fields::of(line.packingId)},
                                  {QStringLiteral("pcs_in_packing"), line.pcsInPacking},
                                  {QStringLiteral("quantity"), line.quantity},
                                  {QStringLiteral("unit_cost"), line.unitCost},
                                  {QStringLiteral("previous_qty"), oldStock},
                                  {QStringLiteral("new_qty"), oldStock + line.pieces()}});
    tx.rawUpdate(QStringLiteral("UPDATE items SET stock = stock + ?, cost = ? WHERE id = ?"),
                 {line.pieces(), averageCost(oldStock, oldCost, line), line.itemId});
}

QString idText(qint64 id) {
    return QString::number(id);
}

}  // namespace

QList<Purchase> DatabaseHelper::getPurchases(const DateTime& start, const DateTime& end) {
    auto db = database();
    return _purchasesWithLines(*db, db->query(kPurchases, period(start, end)));
}

QList<Purchase> DatabaseHelper::_purchasesWithLines(Store& db, const Rows& purchaseRows) {
    if (purchaseRows.isEmpty()) return {};
    QList<qint64> ids;
    ids.reserve(purchaseRows.size());
    for (const Row& r : purchaseRows) ids << fields::reqInt(r, u"id");

    // The lines of every purchase in a few batched reads, not one read per purchase, each
    // read in place into its record (a year's report holds thousands).
    QHash<qint64, QList<PurchaseItem>> linesByPurchase;
    linesByPurchase.reserve(purchaseRows.size());
    scanIn(db, kLinesSql, ids, [&](const ResultRow& l) {
        linesByPurchase[fields::reqInt(l, u"purchase_id")] << PurchaseItem::fromResultRow(l);
    });
    QList<Purchase> purchases;
    purchases.reserve(purchaseRows.size());
    for (qsizetype i = 0; i < purchaseRows.size(); ++i) {
        purchases << Purchase::fromMap(purchaseRows[i], linesByPurchase.take(ids[i]));
    }
    return purchases;
}

QList<Expense> DatabaseHelper::getExpenses(const DateTime& start, const DateTime& end) {
    return fields::recordsOf<Expense>(database()->query(kExpenses, period(start, end)));
}

qint64 DatabaseHelper::insertMaterialPurchase(const Purchase& purchase, const Rows& lines) {
    finite_amounts::requirePurchase(purchase);
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) {
        const qint64 id = tx.insert(kPurchases, purchase.toMap());
        for (const Row& map : lines) applyPurchaseLine(tx, id, purchaseLineOf(map));
        const MoneySide money = moneyOf(purchase);
        raiseSupplier(tx, money);
        payOut(tx, money, id, kPurchaseRef,
               QStringLiteral("Product Purchase ID #") + idText(id) + QStringLiteral(": ") +
                   purchase.notes.value_or(QString()),
               now);
        return id;
    });
}

void DatabaseHelper::updateMaterialPurchase(const Purchase& purchase) {
    if (!purchase.id) return;
    finite_amounts::requirePurchase(purchase);
    const qint64 id = *purchase.id;
    const DateTime now = DateTime::now();
    auto db = database();
    db->transaction([&](Store& tx) {
        const auto row = rowById(tx, kPurchases, id);
        if (!row) return;
        replaceMoneySide(tx, id, moneyOf(Purchase::fromMap(*row)), moneyOf(purchase), kPurchaseRef,
                         QStringLiteral("Updated Purchase ID #") + idText(id) +
                             QStringLiteral(": ") + purchase.notes.value_or(QString()),
                         now);
        tx.update(kPurchases, purchase.toMap(), QStringLiteral("id = ?"), {id});
    });
}

void DatabaseHelper::deleteMaterialPurchase(qint64 id) {
    auto db = database();
    db->transaction([&](Store& tx) {
        const auto row = rowById(tx, kPurchases, id);
        if (!row) return;
        const MoneySide stored = moneyOf(Purchase::fromMap(*row));
        for (const Row& l :
             tx.query(kPurchaseItems, {.where = QStringLiteral("purchase_id = ?"), .args = {id}})) {
            tx.rawUpdate(
                QStringLiteral("UPDATE items SET stock = stock - ? WHERE id = ?"),
                {fields::reqReal(l, u"quantity") * fields::realOr(l, u"pcs_in_packing", 1.0),
                 fields::reqInt(l, u"item_id")});
        }
        lowerSupplier(tx, stored);
        giveBackPaid(tx, stored);
        deletePostings(tx, id, kPurchaseRef);
        // Its lines go with it; the items keep the cost the purchase gave them.
        schema::removeWithReferences(tx, kPurchases, QStringLiteral("id = ?"), {id});
    });
}

qint64 DatabaseHelper::insertExpense(const Expense& expense) {
    finite_amounts::requireExpense(expense);
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) {
        const qint64 id = tx.insert(kExpenses, expense.toMap());
        const MoneySide money = moneyOf(expense);
        raiseSupplier(tx, money);
        payOut(tx, money, id, kExpenseRef,
               QStringLiteral("Expense ID #") + idText(id) + QStringLiteral(": ") + expense.title,
               now);
        return id;
    });
}

void DatabaseHelper::updateExpense(const Expense& expense) {
    if (!expense.id) return;
    finite_amounts::requireExpense(expense);
    const qint64 id = *expense.id;
    const DateTime now = DateTime::now();
    auto db = database();
    db->transaction([&](Store& tx) {
        const auto row = rowById(tx, kExpenses, id);
        if (!row) return;
        replaceMoneySide(tx, id, moneyOf(Expense::fromMap(*row)), moneyOf(expense), kExpenseRef,
                         QStringLiteral("Updated Expense ID #") + idText(id) +
                             QStringLiteral(": ") + expense.title,
                         now);
        tx.update(kExpenses, expense.toMap(), QStringLiteral("id = ?"), {id});
    });
}

int DatabaseHelper::deleteExpense(qint64 id) {
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) -> int {
        if (const auto row = rowById(tx, kExpenses, id)) {
            const Expense stored = Expense::fromMap(*row);
            const MoneySide money = moneyOf(stored);
            lowerSupplier(tx, money);
            // Its "expense" postings stay; the refund row balances them.
            if (money.paid > 0) {
                postings::post(tx, money.accountId, postings::kCashIn, money.paid, id,
                               kExpenseDeletedRef,
                               QStringLiteral("Deleted Expense Refund: ") + stored.title, now);
            }
        }
        return tx.remove(kExpenses, QStringLiteral("id = ?"), {id});
    });
}
