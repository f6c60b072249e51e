// Point-of-sale work over the whole store: the lookups behind a scanned code, the catalogue
// records of a cart, and the checkout transaction that stores a sale with its loyalty points
// and its voucher.
#include <QHash>

#include "database_helper.h"
#include "models/money.h"
#include "models/record_fields.h"

namespace {

const QString kItems = QStringLiteral("items");
const QString kOrders = QStringLiteral("orders");
const QString kCompleted = QStringLiteral("Completed");

// A credit sale may take the customer's outstanding balance up to the credit limit, to the
// cent, and no further. The balance is the customer's ledger as stored, less the rows of the
// invoice being corrected, which the correction replaces.
void requireCreditRoom(Store& tx, const Order& order, std::optional<qint64> editedOrderId) {
    if (order.payment_method != u"Credit" || !order.customer_id) return;
    const auto customer =
        tx.first(QStringLiteral("customers"), {.where = QStringLiteral("id = ?"),
                                               .args = {*order.customer_id},
                                               .columns = {QStringLiteral("credit_limit")}});
    if (!customer) return;  // the sale's own write names the missing customer
    QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(CASE WHEN type = 'sale' THEN amount WHEN type = 'payment' THEN "
        "-amount ELSE 0 END), 0) AS balance FROM customer_ledger WHERE customer_id = ?");
    Args args{*order.customer_id};
    if (editedOrderId) {
        sql += QStringLiteral(" AND (order_id IS NULL OR order_id <> ?)");
        args << *editedOrderId;
    }
    const Rows rows = tx.rawQuery(sql, args);
    const double balance = rows.isEmpty() ? 0.0 : rows.front().value(u"balance").toDouble();
    const double limit = customer->value(u"credit_limit").toDouble();
    if (Money::toCents(balance) + Money::toCents(order.total) > Money::toCents(limit)) {
        throw AppError(QStringLiteral("Credit limit exceeded! Checkout blocked."));
    }
}

}  // namespace

std::optional<Item> DatabaseHelper::findItemByCode(const QStringList& codes) {
    Args args;
    for (const QString& c : codes) {
        if (!c.isEmpty() && !args.contains(c)) args << c;
    }
    if (args.isEmpty()) return std::nullopt;
    const QString in = placeholders(args.size());
    // Each half can use its column's index; the union keeps only the first by id.
    const Rows rows = database()->rawQuery(
        QStringLiteral("SELECT * FROM items WHERE id = (SELECT MIN(id) FROM ("
                       "SELECT id FROM items WHERE barcode IN (%1) "
                       "UNION ALL SELECT id FROM items WHERE sku IN (%1)) AS found)")
            .arg(in),
        args + args);
    if (rows.isEmpty()) return std::nullopt;
    return Item::fromMap(rows.front());
}

QList<Item> DatabaseHelper::getItemsByIds(const QList<qint64>& ids) {
    QList<Item> out;
    if (ids.isEmpty()) return out;
    for (const Row& r : selectIn(*database(), kItems, QStringLiteral("id"), ids)) {
        out << Item::fromMap(r);
    }
    return out;
}

qint64 DatabaseHelper::storeCheckout(Order& order, std::optional<qint64> editedOrderId,
                                     std::optional<double> pointsPerAed,
                                     const std::optional<QString>& voucherCode) {
    const DateTime now = DateTime::now();
    auto db = database();
    // The sale, the points and the voucher commit together. Every statement goes through
    // this transaction's handle: reaching for the store again from inside the body would
    // take the helper's lock while holding the store's, the reverse of closeAndReset.
    return db->transaction([&](Store& tx) -> qint64 {
        requireCreditRoom(tx, order, editedOrderId);
        std::optional<Order> stored;
        if (editedOrderId) {
            const auto row =
                tx.first(kOrders, {.where = QStringLiteral("id = ?"), .args = {*editedOrderId}});
            if (!row) throw AppError(QStringLiteral("Order not found"));
            stored = Order::fromMap(*row);
            // A settled invoice stays settled when it is corrected.
            if (stored->status == kCompleted) order.status = kCompleted;
        }

        qint64 id;
        if (editedOrderId) {
            _updateOrder(tx, *editedOrderId, order, now);
            id = *editedOrderId;
            // The corrected total was made with the cart's own promotion and voucher, worked
            // out again: the invoice records them, so that its lines less its discounts still
            // make its total.
            tx.rawUpdate(
                QStringLiteral("UPDATE orders SET voucher_code = ?, voucher_discount = "
                               "?, promo_discount = ? WHERE id = ?"),
                {fields::of(order.voucher_code), order.voucher_discount, order.promo_discount, id});
        } else {
            id = _insertOrder(tx, order, now);
        }

        if (pointsPerAed) {
            // Points follow what each customer bought on this invoice: an edit moves them by
            // the change of its total (in cents), and a customer's balance never goes below 0.
            QHash<qint64, qint64> cents;
            if (order.customer_id) cents[*order.customer_id] += Money::toCents(order.total);
            if (stored && stored->customer_id)
                cents[*stored->customer_id] -= Money::toCents(stored->total);
            for (auto it = cents.cbegin(); it != cents.cend(); ++it) {
                if (it.value() == 0) continue;
                const double points = *pointsPerAed * static_cast<double>(it.value()) / 100.0;
                if (points >= 0) {
                    tx.rawUpdate(QStringLiteral("UPDATE customers SET loyalty_points = "
                                                "loyalty_points + ? WHERE id = ?"),
                                 {points, it.key()});
                } else {
                    tx.rawUpdate(QStringLiteral("UPDATE customers SET loyalty_points = CASE WHEN "
                                                "loyalty_points + ? < 0 THEN 0 ELSE "
                                                "loyalty_points + ? END WHERE id = ?"),
                                 {points, points, it.key()});
                }
            }
        }

        // The invoice's own voucher was spent when it was first stored.
        if (voucherCode && !(stored && stored->voucher_code == voucherCode)) {
            const int marked = tx.rawUpdate(
                QStringLiteral("UPDATE vouchers SET is_used = 1 WHERE code = ? AND is_used = 0"),
                {*voucherCode});
            if (marked == 0) {
                const bool exists =
                    tx.first(QStringLiteral("vouchers"),
                             {.where = QStringLiteral("code = ?"), .args = {*voucherCode}})
                        .has_value();
                throw AppError(exists ? QStringLiteral("Voucher has already been used!")
                                      : QStringLiteral("Voucher not found!"));
            }
        }
        return id;
    });
}
