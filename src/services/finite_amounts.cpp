/*
 * Stops a record with an infinite or NaN number by throwing, so a caller that checks before
 * writing has stored nothing. The record checks pass their fields one at a time to require, which
 * puts the field's label into the message, and the first bad value ends the check. Only finiteness
 * is tested: zero and negative amounts pass, and totals are not compared with their parts.
 */
#include "finite_amounts.h"

#include <cmath>

#include "models/app_error.h"

namespace finite_amounts {

void require(double value, const QString& what) {
    if (!std::isfinite(value)) throw AppError(what + QStringLiteral(" is not a finite number"));
}

void requireOrder(const Order& order) {
    const std::pair<const char16_t*, double> amounts[] = {
        {u"Cash amount", order.cash_amount},
        {u"Card amount", order.card_amount},
        {u"Subtotal", order.subtotal},
        {u"Discount", order.discount},
        {u"Voucher discount", order.voucher_discount},
        {u"Promotion discount", order.promo_discount},
        {u"Tax", order.tax},
        {u"Total", order.total},
        {u"VAT rate", order.vat_rate},
    };
    // Amounts of the order itself come before its lines, so with several bad values the message
    // names the order's.
    for (const auto& [what, value] : amounts) require(value, QString::fromUtf16(what));
    for (const OrderItem& line : order.items) {
        // Names the line in the message, as in "Price of Tea is not a finite number".
        const QString of = QStringLiteral(" of ") + line.item_name;
        require(line.price, QStringLiteral("Price") + of);
        require(line.cost, QStringLiteral("Cost") + of);
        require(line.quantity, QStringLiteral("Quantity") + of);
        require(line.discount, QStringLiteral("Discount") + of);
        require(line.pcs_in_packing, QStringLiteral("Pieces in packing") + of);
        for (const Addon& addon : line.addons) {
            require(addon.price, QStringLiteral("Price of add-on ") + addon.name);
        }
    }
}

void requireExpense(const Expense& expense) {
    require(expense.amount, QStringLiteral("Amount"));
    require(expense.amount_paid, QStringLiteral("Amount paid"));
    require(expense.due_amount, QStringLiteral("Amount due"));
}

void requirePurchase(const Purchase& purchase) {
    require(purchase.total_amount, QStringLiteral("Total amount"));
    require(purchase.amount_paid, QStringLiteral("Amount paid"));
    require(purchase.due_amount, QStringLiteral("Amount due"));
    // A purchase without lines passes on its three totals alone.
    for (const PurchaseItem& line : purchase.items) {
        require(line.quantity, QStringLiteral("Quantity"));
        require(line.unit_cost, QStringLiteral("Unit cost"));
        require(line.pcs_in_packing, QStringLiteral("Pieces in packing"));
    }
}

}  // namespace finite_amounts
