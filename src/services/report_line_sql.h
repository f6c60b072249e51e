#pragma once

#include <QString>

// An order line's report figures and the shares of an order's money, in SQL over "oi" (the
// line), "a" (its add-ons summed as addons_total) and "o" (the order). The report reads and
// the summaries kept for them both take these, so the two always count alike.
namespace report_line_sql {

// OrderItem's amounts: gross, itemDiscountAmount, itemTotal and the line's profit.
inline const QString kLineGross =
    QStringLiteral("((oi.price + COALESCE(a.addons_total, 0)) * oi.quantity)");
inline const QString kLineDiscount =
    QStringLiteral("(CASE WHEN oi.discount_type = 'percentage' THEN ") + kLineGross +
    QStringLiteral(" * (COALESCE(oi.discount, 0) / 100.0) ELSE COALESCE(oi.discount, 0) END)");
inline const QString kLineTotal = u'(' + kLineGross + QStringLiteral(" - ") + kLineDiscount + u')';
inline const QString kLineProfit = u'(' + kLineTotal + QStringLiteral(" - oi.cost * oi.quantity)");
// The share of an order's money that came in as cash, and through the bank.
inline const QString kCashShare = QStringLiteral(
    "(CASE WHEN o.payment_method = 'Cash' THEN 1.0 WHEN o.payment_method = 'Split' AND "
    "o.total > 0 THEN COALESCE(o.cash_amount, 0) / o.total ELSE 0 END)");
inline const QString kBankShare = QStringLiteral(
    "(CASE WHEN o.payment_method = 'Card' THEN 1.0 WHEN o.payment_method = 'Split' AND "
    "o.total > 0 THEN COALESCE(o.card_amount, 0) / o.total ELSE 0 END)");

}  // namespace report_line_sql
