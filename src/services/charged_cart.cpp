#include "charged_cart.h"

#include <algorithm>
#include <cmath>

namespace {

// Equal to well below a cent, whatever binary fractions the two sums went through.
bool sameAmount(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// Takes `amount` (rounded to cents) off `left`, at most what is left; a negative amount (a
// mistyped discount) is taken as it is, as the cart's figures always took it.
double takeOff(double amount, double& left) {
    const double c = toWholeCents(amount);
    const double taken = c > 0 ? std::min(c, std::max(0.0, left)) : c;
    left -= taken;
    return taken;
}

}  // namespace

double toWholeCents(double amount) {
    const double c = std::round(amount * 100.0) / 100.0;
    return c == 0.0 ? 0.0 : c;
}

OrderItem chargedLine(const OrderItem& line, const LineCharge& charge, double total) {
    OrderItem out = line;
    const double quantity = line.quantity;
    // The engine takes no discount of 0 or less; stored, a negative one would add.
    if (!(out.discount > 0)) out.discount = 0.0;
    if (quantity > 0) out.price = charge.base / quantity;
    if (sameAmount(out.itemTotal(), total)) return out;
    const double addons = out.addonsTotal();
    const bool ownDiscount = out.discount > 0;
    if (!ownDiscount && quantity > 0 && std::abs(out.itemTotal() - total) < 0.005 + 1e-9) {
        out.price = total / quantity - addons;  // the rounding to cents
        return out;
    }
    out.discount = (out.price + addons) * quantity - total;
    out.discount_type = QStringLiteral("amount");
    return out;
}

ChargedCart chargeCart(const QList<OrderItem>& cart, const PricingResult& pricing,
                       double cartDiscount, double voucherAmount) {
    ChargedCart c;
    c.lines.reserve(cart.size());
    for (qsizetype i = 0; i < cart.size(); ++i) {
        const LineCharge charge = i < pricing.lines.size() ? pricing.lines.at(i) : LineCharge{};
        const double total = toWholeCents(charge.total);
        c.lines.append(chargedLine(cart.at(i), charge, total));
        c.linesTotal += total;
    }
    c.linesTotal = toWholeCents(c.linesTotal);
    double left = c.linesTotal;
    c.promoDiscount = takeOff(pricing.promoDiscount, left);
    c.voucherDiscount = takeOff(voucherAmount, left);
    c.cartDiscount = takeOff(cartDiscount, left);
    c.net = std::max(0.0, toWholeCents(left));
    return c;
}
