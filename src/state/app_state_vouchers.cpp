// Loyalty redemption: points of the linked customer become a discount voucher.
#include <QDebug>
#include <QRandomGenerator>
#include <exception>

#include "app_state.h"

// bounded(900000u) gives 0 to 899999, so the number runs from 100000 to 999999 and has six digits
// in every case. Whether a code is already taken is not tested here.
QString AppState::generateVoucherCode() {
    const quint32 number = 100000 + QRandomGenerator::global()->bounded(900000u);
    return QStringLiteral("VCH-") + QString::number(number);
}

// Redeems on the store worker, reloads, then selects the customer again with the new balance and
// answers with the voucher code. A redemption that fails skips all of this.
QFuture<QString> AppState::redeemLoyaltyPoints(const Customer& customer, double points,
                                               double amount) {
    if (!customer.id) {
        return QtFuture::makeExceptionalFuture<QString>(
            std::make_exception_ptr(AppError(QStringLiteral("Customer not found"))));
    }
    const qint64 customerId = *customer.id;
    return onStoreWorker([customerId, points, amount] {
               return DatabaseHelper::instance().redeemLoyaltyPoints(
                   customerId, points, amount, &AppState::generateVoucherCode);
           })
        .then(this,
              [this, customer, points](const QString& code) {
                  // The voucher is stored: a failed reload must not make it look refused.
                  return refreshData().then(
                      this, [this, customer, points, code](QFuture<void> reload) {
                          // The continuation takes the future itself, so it runs after a failed
                          // reload too; waitForFinished rethrows that failure here.
                          try {
                              reload.waitForFinished();
                          } catch (const std::exception& e) {
                              qWarning().noquote() << "Reload after redemption failed: " +
                                                          QString::fromUtf8(e.what());
                          }
                          std::optional<Customer> updated;
                          for (const Customer& c : std::as_const(customers)) {
                              if (c.id == customer.id) {
                                  updated = c;
                                  break;
                              }
                          }
                          // A customer not in the list gets a computed balance from the record
                          // passed in: 250 points less 100 redeemed shows 150.
                          if (!updated) {
                              updated = customer;
                              updated->loyalty_points -= points;
                          }
                          selectedCustomer = updated;
                          notifyListeners();
                          return code;
                      });
              })
        .unwrap();
}
