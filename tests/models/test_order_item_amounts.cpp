// The computed amounts of a sale line.

#include <gtest/gtest.h>

#include "models/order_item.h"
#include "qt_printers.h"

// Each case fills one line from its inputs and checks the four computed amounts, with the case's
// text naming the row in a failure.
TEST(OrderItemAmounts, AddOnsDiscountsAndWeighedLines) {
    struct Case {
        const char* what;
        double price;
        double cost;
        double quantity;
        QList<double> addonPrices;
        const char* discountType;
        double discount;
        double pcsInPacking;
        // From here on the fields are expected results; those above are inputs.
        double addonsTotal;
        double discountAmount;
        double total;
        double costTotal;
    };
    // The gross is (price + add-ons) × quantity, so the first row gives (20 + 5) × 2 = 50, and 10
    // percent off leaves 45. An amount comes off the line once, not per piece: 50 - 10 = 40. It
    // isn't capped at the gross, so 60 leaves -10. Cost ignores add-ons: 10 × 2 = 20.
    const Case cases[] = {
        {"percentage with add-on", 20, 10, 2, {5}, "percentage", 10, 1, 5, 5, 45, 20},
        {"amount with add-on", 20, 10, 2, {5}, "amount", 10, 1, 5, 10, 40, 20},
        {"amount above the gross", 20, 10, 2, {5}, "amount", 60, 1, 5, 60, -10, 20},
        {"unknown type is an amount", 20, 10, 2, {5}, "", 10, 1, 5, 10, 40, 20},
        {"type is compared exactly", 20, 10, 2, {5}, "Percentage", 10, 1, 5, 10, 40, 20},
        {"weighed line", 8, 5, 1.25, {}, "amount", 0, 1, 0, 0, 10, 6.25},
        {"pieces per packing stay out", 3, 3, 4, {1, 0.5}, "amount", 0, 12, 1.5, 0, 18, 12},
        {"no add-ons", 7, 2, 3, {}, "percentage", 0, 1, 0, 0, 21, 6},
        {"full percentage", 10, 1, 1, {2}, "percentage", 100, 1, 2, 12, 0, 1},
    };
    for (const Case& c : cases) {
        OrderItem line(1, QStringLiteral("x"), c.price, c.cost, c.quantity);
        for (double p : c.addonPrices) line.addons.append(Addon(QStringLiteral("a"), p));
        line.discount_type = QString::fromLatin1(c.discountType);
        line.discount = c.discount;
        // Twelve pieces per packing change nothing: (3 + 1.5) × 4 = 18, and the cost is 3 × 4 =
        // 12.
        line.pcs_in_packing = c.pcsInPacking;
        EXPECT_DOUBLE_EQ(line.addonsTotal(), c.addonsTotal) << c.what;
        EXPECT_DOUBLE_EQ(line.itemDiscountAmount(), c.discountAmount) << c.what;
        EXPECT_DOUBLE_EQ(line.itemTotal(), c.total) << c.what;
        EXPECT_DOUBLE_EQ(line.itemCostTotal(), c.costTotal) << c.what;
    }
}

TEST(OrderItemAmounts, DefaultsOfALineBuiltInCode) {
    const OrderItem line(1, QStringLiteral("Tea"), 3.0, 1.0, 2.0);
    EXPECT_EQ(line.discount, 0.0);
    EXPECT_EQ(line.discount_type, QStringLiteral("amount"));
    EXPECT_EQ(line.pcs_in_packing, 1.0);
    EXPECT_FALSE(line.item_packing_id.has_value());
    EXPECT_FALSE(line.notes.has_value());
    EXPECT_TRUE(line.addons.isEmpty());
}

// Totals follow the current fields, so nothing has to be refreshed after an edit: (3 + 0.5) × 4 =
// 14.
TEST(OrderItemAmounts, AmountsFollowChangesInPlace) {
    OrderItem line(1, QStringLiteral("Tea"), 3.0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(line.itemTotal(), 3.0);
    line.quantity = 4;
    line.addons.append(Addon(QStringLiteral("Milk"), 0.5));
    EXPECT_DOUBLE_EQ(line.itemTotal(), 14.0);
    EXPECT_DOUBLE_EQ(line.itemCostTotal(), 4.0);
}
