// A cart line as charged: what a sale stores and prints for the engine's charge of it.
#include <gtest/gtest.h>

#include "services/charged_cart.h"

namespace {

// Checks how the engine's charge for a line becomes the stored line, and how promotion, voucher
// and order discount are taken off the sum of the lines. The first test hands chargedLine a cart
// line with its charge and total; the second hands chargeCart the whole cart with the engine's
// result. In both, the resulting figures must add up to the whole cents charged.
OrderItem line(double price, double qty, double discount = 0, const char* type = "amount") {
    OrderItem l(1, QStringLiteral("line"), price, 1.0, qty);
    l.discount = discount;
    l.discount_type = QString::fromLatin1(type);
    return l;
}

}  // namespace

// The stored price is the charge before discount, in whole cents, divided by the quantity: 24 for
// 7 units stores 24 / 7. Ten percent off 24 leaves 21.6 and is kept; ten percent off 3.33 leaves
// 2.997, charged as 3.00, so an amount of 0.33 is stored.
TEST(ChargedCart, ALineKeepsItsOwnDiscountWhereItCanAndIsExactToTheCent) {
    const struct {
        const char* what;
        OrderItem line;
        LineCharge charge;
        double price;  // stored
        double discount;
        const char* type;
        double total;
    } cases[] = {
        {"a tier's price", line(2.5, 12), {2.2, 26.4, 26.4}, 2.2, 0, "amount", 26.4},
        {"a package over 7 units keeps the cashier's 10 percent",
         line(4, 7, 10, "percentage"),
         {4, 24, 21.6},
         24.0 / 7,
         10,
         "percentage",
         21.6},
        {"an amount discount is kept", line(4, 7, 1), {4, 24, 23}, 24.0 / 7, 1, "amount", 23},
        {"a weighed line rounds into its price",
         line(7.99, 1.234),
         {7.99, 9.85966, 9.85966},
         9.86 / 1.234,
         0,
         "amount",
         9.86},
        {"a percentage between two cents becomes an amount",
         line(3.33, 1, 10, "percentage"),
         {3.33, 3.33, 2.997},
         3.33,
         0.33,
         "amount",
         3.00},
        {"an amount beyond the line stops at it", line(4, 1, 9), {4, 4, 0}, 4, 4, "amount", 0},
        {"a negative discount, which the engine ignores, is not stored",
         line(4, 1, -2),
         {4, 4, 4},
         4,
         0,
         "amount",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rounded first, because chargedLine takes the total actually charged: 2.997 goes in as
        // 3.00.
        const double total = toWholeCents(c.charge.total);
        const OrderItem out = chargedLine(c.line, c.charge, total);
        EXPECT_NEAR(out.price, c.price, 1e-9);
        EXPECT_NEAR(out.discount, c.discount, 1e-9);
        EXPECT_EQ(out.discount_type, QString::fromLatin1(c.type));
        EXPECT_NEAR(out.itemTotal(), c.total, 1e-9);
        EXPECT_EQ(out.quantity, c.line.quantity);
    }
}

// The lines come to 9 and the promotion to 1.01, which leaves 7.99. A voucher of 10 is cut to that
// 7.99, and nothing is left for the discount of 3.
TEST(ChargedCart, OrderDiscountsComeOffInTurnAndNeverBeyondTheLines) {
    PricingResult pricing;
    pricing.lines = {{2.5, 5, 5}, {4, 4, 4}};
    pricing.promoDiscount = 1.006;  // in whole cents, like every amount
    const struct {
        double voucher, discount;
        double promo, voucherTaken, discountTaken, net;
    } cases[] = {
        {2, 1, 1.01, 2, 1, 4.99},
        {10, 3, 1.01, 7.99, 0, 0},
        {0, 100, 1.01, 0, 7.99, 0},
        {0, -1, 1.01, 0, -1, 8.99},  // a negative discount adds, as it always did
    };
    const QList<OrderItem> cart = {line(2.5, 2), line(4, 1)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discount);
        // The discount goes in before the voucher, the reverse of the table's column order.
        const ChargedCart charged = chargeCart(cart, pricing, c.discount, c.voucher);
        EXPECT_DOUBLE_EQ(charged.linesTotal, 9);
        EXPECT_NEAR(charged.promoDiscount, c.promo, 1e-9);
        EXPECT_NEAR(charged.voucherDiscount, c.voucherTaken, 1e-9);
        EXPECT_NEAR(charged.cartDiscount, c.discountTaken, 1e-9);
        EXPECT_NEAR(charged.net, c.net, 1e-9);
        EXPECT_NEAR(charged.linesTotal - charged.promoDiscount - charged.voucherDiscount -
                        charged.cartDiscount,
                    std::max(0.0, c.net), 1e-9);
    }
}
