// Loyalty vouchers: points become a voucher in one step, so the same points cannot be spent
// twice.
#include "database_helper.h"
#include "finite_amounts.h"

namespace {

constexpr int kCodeAttempts = 5;

const QString kInvalidPoints = QStringLiteral("Invalid points amount!");

}  // namespace

QString DatabaseHelper::redeemLoyaltyPoints(qint64 customerId, double points, double amount,
                                            const std::function<QString()>& drawCode) {
    if (!(points > 0)) throw AppError(kInvalidPoints);  // NaN included
    finite_amounts::require(points, QStringLiteral("Points"));
    finite_amounts::require(amount, QStringLiteral("Voucher amount"));
    auto db = database();
    for (int attempt = 1;; ++attempt) {
        const QString code = drawCode();
        const DateTime now = DateTime::now();
        try {
            db->transaction([&](Store& tx) {
                // The balance is tested and lowered by one statement: a second redemption of
                // the same points finds them gone.
                const int changed = tx.rawUpdate(
                    QStringLiteral("UPDATE customers SET loyalty_points = loyalty_points - ? "
                                   "WHERE id = ? AND loyalty_points >= ?"),
                    {points, customerId, points});
                if (changed == 0) throw AppError(kInvalidPoints);
                tx.insert(QStringLiteral("vouchers"),
                          Row{{QStringLiteral("code"), code},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("is_used"), 0},
                              {QStringLiteral("created_at"), now.toIso()}});
            });
            return code;
        } catch (const StoreError&) {
            // The codes are random, not checked beforehand: a repeat fails on the unique code
            // (the points went back with the rollback) and is drawn again.
            if (attempt >= kCodeAttempts || !getVoucher(code)) throw;
        }
    }
}
