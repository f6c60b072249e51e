// The cart operations and its money figures.
#include <QSignalSpy>
#include <limits>

#include "cart_fixture.h"

namespace {

// The id is set by hand and nothing is stored, which is enough because add-ons are compared by id.
Addon addon(qint64 id, double price) {
    Addon a(QStringLiteral("Addon %1").arg(id), price, true);
    a.id = id;
    return a;
}

ProductPacking packing(qint64 id, qint64 itemId, double pieces, double price, double cost) {
    ProductPacking p(itemId, "Box", QStringLiteral("PK%1").arg(id), pieces, price, cost);
    p.id = id;
    return p;
}

}  // namespace

TEST_F(CartTest, LinesMergeOnlyWhenItemPackingAddonsAndNotesAgree) {
    const Item milk = item("100001");
    const Item bananas = item("200001");  // weighed
    QSignalSpy spy(&s, &AppState::changed);

    s.addToCart(milk);
    s.addToCart(milk);
    ASSERT_EQ(s.cart.size(), 1);
    EXPECT_DOUBLE_EQ(s.cart[0].quantity, 2.0);
    EXPECT_EQ(s.cart[0].item_name, "Whole Milk 1L");
    EXPECT_DOUBLE_EQ(s.cart[0].price, 7.5);
    EXPECT_DOUBLE_EQ(s.cart[0].cost, 5.0);
    EXPECT_EQ(s.cart[0].discount_type, "amount");
    EXPECT_DOUBLE_EQ(s.cart[0].pcs_in_packing, 1.0);
    EXPECT_FALSE(s.cart[0].id || s.cart[0].order_id || s.cart[0].item_packing_id);

    // The box has the same item id as the two milks, so the packing alone must keep it off their
    // line.
    const ProductPacking box = packing(7, *milk.id, 12, 80.0, 55.0);
    s.addToCart(milk, {}, box);
    s.addToCart(milk, {}, box, 2);
    ASSERT_EQ(s.cart.size(), 2);
    EXPECT_EQ(s.cart[1].item_name, "Whole Milk 1L (Box)");
    EXPECT_EQ(s.cart[1].item_packing_id, 7);
    EXPECT_DOUBLE_EQ(s.cart[1].price, 80.0);
    EXPECT_DOUBLE_EQ(s.cart[1].cost, 55.0);
    EXPECT_DOUBLE_EQ(s.cart[1].pcs_in_packing, 12.0);
    EXPECT_DOUBLE_EQ(s.cart[1].quantity, 3.0);

    // The two weighings stay at indexes 2 and 3 instead of adding up to 1.25 on one line.
    s.addToCart(bananas, {}, std::nullopt, 0.5);
    s.addToCart(bananas, {}, std::nullopt, 0.75);
    ASSERT_EQ(s.cart.size(), 4);  // weighed goods never merge
    EXPECT_DOUBLE_EQ(s.cart[3].quantity, 0.75);

    // Add-ons must agree by id and position; a line with notes stands alone.
    s.addToCart(milk, {addon(1, 10), addon(2, 50)});
    // The reversed order opens a line of its own at index 5; the next add has the first order
    // again and returns to index 4.
    s.addToCart(milk, {addon(2, 50), addon(1, 10)});
    s.addToCart(milk, {addon(1, 10), addon(2, 50)});
    ASSERT_EQ(s.cart.size(), 6);
    EXPECT_DOUBLE_EQ(s.cart[4].quantity, 2.0);
    s.cart[0].notes = "no ice";
    s.addToCart(milk);
    EXPECT_EQ(s.cart.size(), 7);
    // Two milks, two boxes, two bananas, three with add-ons and the last milk make ten; writing
    // the note straight into the line emits nothing.
    EXPECT_EQ(spy.count(), 10);  // once per add
}

TEST_F(CartTest, ListEqualsComparesIdsInOrder) {
    const struct {
        QList<Addon> a, b;
        bool equal;
    } cases[] = {
        {{}, {}, true},
        {{addon(1, 1)}, {addon(1, 9)}, true},  // prices are not compared
        {{addon(1, 1)}, {}, false},
        {{addon(1, 1), addon(2, 1)}, {addon(2, 1), addon(1, 1)}, false},
        {{addon(1, 1)}, {addon(1, 1), addon(1, 1)}, false},
    };
    // Both argument orders are tried because a comparison that walks just its first list would
    // call one add-on equal to the longer list that starts with it.
    for (const auto& c : cases) {
        EXPECT_EQ(AppState::_listEquals(c.a, c.b), c.equal);
        EXPECT_EQ(AppState::_listEquals(c.b, c.a), c.equal);
    }
}

TEST_F(CartTest, QuantityRemovalClearAndOrderType) {
    const Item milk = item("100001");
    const Item bread = item("100002");
    s.addToCart(milk);
    s.addToCart(bread);
    // Created after the two adds, so the counts below start from zero.
    QSignalSpy spy(&s, &AppState::changed);

    // An index outside the cart and an unknown order type are ignored without a signal, so
    // listeners do not refresh for nothing.
    s.updateCartQty(5, 3);  // beyond the last line
    s.removeFromCart(-1);
    s.switchOrderType("Dine-In");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(s.orderType, "Takeaway");

    s.updateCartQty(0, 4);
    EXPECT_DOUBLE_EQ(s.cart[0].quantity, 4.0);
    // A quantity below zero removes the line, as zero does further down. The bread moves up to
    // index 0, so an index held from before a removal may point to another line.
    s.updateCartQty(0, -1);
    ASSERT_EQ(s.cart.size(), 1);
    EXPECT_EQ(s.cart[0].item_id, *bread.id);
    s.updateCartQty(0, 0);
    EXPECT_TRUE(s.cart.isEmpty());
    EXPECT_EQ(spy.count(), 3);

    s.addToCart(milk);
    s.switchOrderType("Delivery");
    EXPECT_EQ(s.orderType, "Delivery");
    // Turned off by hand so that two things can be seen: clearing the cart leaves it off, and
    // switching to Takeaway turns it on again.
    s.isQuickService = false;
    s.selectedCustomer = s.customers.front();
    s.tableNumber = "T4";
    s.cartDiscount = 3;
    s.voucherCode = "VCH-123456";
    s.voucherAmount = 5;
    // An empty order will do, since the check is just whether one is still set.
    s.editingOrder = Order();
    s.clearCart();
    EXPECT_TRUE(s.cart.isEmpty());
    EXPECT_FALSE(s.selectedCustomer || s.tableNumber || s.voucherCode || s.editingOrder);
    EXPECT_EQ(s.cartDiscount, 0.0);
    EXPECT_EQ(s.voucherAmount, 0.0);
    EXPECT_EQ(s.orderType, "Delivery");  // the order type and the service mode stay
    EXPECT_FALSE(s.isQuickService);
    s.switchOrderType("Takeaway");
    EXPECT_TRUE(s.isQuickService);
}

TEST_F(CartTest, FiguresForInclusiveAndExclusiveVat) {
    const qint64 id = insertItem("Hundred", 100.0, 60.0, "HUNDRED");
    Item hundred = *h().findItemByBarcode("HUNDRED");
    ASSERT_EQ(hundred.id, id);
    // One piece at 100 is sold in each row. With inclusive VAT the 90 left after a discount of 10
    // already contains the tax and splits into 85.71 and 4.29; exclusive VAT puts 4.50 on top and
    // makes 94.50. The last two rows take off 100.01 and 110, more than the goods cost, and the
    // figures must stop at zero instead of going negative.
    const struct {
        bool inclusive;
        double discount, voucher;
        double subtotal, tax, total;
    } cases[] = {
        {true, 10, 0, 90 / 1.05, 90 - 90 / 1.05, 90},
        {false, 10, 0, 90, 4.5, 94.5},
        {true, 4, 6, 90 / 1.05, 90 - 90 / 1.05, 90},  // the voucher comes off before VAT
        {true, 100.01, 0, 0, 0, 0},
        {false, 60, 50, 0, 0, 0},
    };
    // The line is added once and serves all the rows, so the figures must follow the
    // configuration, discount and voucher in force at each call.
    s.addToCart(hundred);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discount);
        configure([&](AppConfig& cfg) {
            cfg.is_vat_inclusive = c.inclusive;
            cfg.vat_percentage = 5;
        });
        s.cartDiscount = c.discount;
        s.voucherAmount = c.voucher;
        EXPECT_NEAR(s.cartSubtotal(), c.subtotal, 1e-9);
        EXPECT_NEAR(s.cartTax(), c.tax, 1e-9);
        EXPECT_NEAR(s.cartTotal(), c.total, 1e-9);
    }
    // Without a configuration record: 5 percent, inclusive.
    s.config.reset();
    s.cartDiscount = 10;
    s.voucherAmount = 0;
    // The store still holds the last row's exclusive VAT, which would give 94.50 here; 90 shows
    // that the built-in defaults are used.
    EXPECT_NEAR(s.cartTotal(), 90, 1e-9);
    EXPECT_NEAR(s.cartTax(), 90 - 90 / 1.05, 1e-9);
}

TEST_F(CartTest, PromotionDiscountComesOffBeforeVat) {
    const Item water = item("100004");  // 1.50
    PromoCampaignRule bogo;
    bogo.promo_type = "BOGO_FREE";
    bogo.item_id_buy = water.id;
    bogo.item_id_get = water.id;
    bogo.qty_buy = 1;
    bogo.qty_get = 1;
    bogo.discount_percent_get = 100;
    // The range is wide enough to include the day of the test run.
    bogo.start_date = "2000-01-01";
    bogo.end_date = "2999-12-31";
    s.promotions = {bogo};
    // Four pieces form two pairs of one bought and one free: 6.00 less 2 x 1.50 leaves 3.00.
    s.addToCart(water, {}, std::nullopt, 4);
    EXPECT_DOUBLE_EQ(s.pricingResult().promoDiscount, 3.0);
    EXPECT_NEAR(s.cartTotal(), 3.0, 1e-9);
}

TEST_F(CartTest, PackingLinesGetGroupAndTierPricesPerPacking) {
    // One piece costs 1 and sells at 2; a box holds 12 and sells at 22.
    const qint64 id = insertItem("Juice Can", 2.0, 1.0, "CAN-1");
    const Item can = *h().findItemByBarcode("CAN-1");
    const ProductPacking box = packing(3, id, 12, 22.0, 12.0);

    // The markup works on the cost of a piece, 1.00 x 1.20, and not on the selling price of 22 for
    // the box.
    CustomerGroupPriceRule markup;
    markup.customer_group = "Wholesale";
    markup.rule_type = "markup_on_cost";
    markup.markup_percent = 20;
    s.customerGroupPricingRules = {markup};
    Customer wholesale = s.customers.front();
    wholesale.customer_group = "Wholesale";
    s.selectedCustomer = wholesale;

    s.addToCart(can, {}, box);
    // 1.20 a piece for the group: 14.40 a box.
    EXPECT_NEAR(s.pricingResult().lineTotal(id), 14.4, 1e-9);

    // A tier of 1.00 a piece from 24 pieces: two boxes reach it.
    TieredPriceRule tier;
    tier.item_id = id;
    tier.min_qty = 24;
    tier.price = 1.0;
    tier.type = "unit";
    s.tieredPricingRules = {tier};
    // One box is 12 pieces, short of the tier's 24, so the group price still holds.
    EXPECT_NEAR(s.pricingResult().lineTotal(id), 14.4, 1e-9);
    s.updateCartQty(0, 2);
    // Two boxes are 24 pieces at 1.00. The tier replaces the group price, which would have made
    // 28.80.
    EXPECT_NEAR(s.pricingResult().lineTotal(id), 24.0, 1e-9);
}

TEST_F(CartTest, PricingKeepsTheRecordsOfItemsFromBeyondTheLoadedPages) {
    const qint64 id = insertItem("Far Item", 10.0, 4.0, "FAR-1", "", false, 2);
    const Item far = *h().findItemByBarcode("FAR-1");
    CustomerGroupPriceRule discount;
    discount.customer_group = "VIP";
    discount.rule_type = "flat_category_discount";
    discount.discount_percent = 10;
    // A category rule can be applied only if the item's category is known, which is what makes it
    // a good probe for the item's record.
    discount.category_id = 2;
    s.customerGroupPricingRules = {discount};
    Customer vip = s.customers.front();
    vip.customer_group = "VIP";
    s.selectedCustomer = vip;

    s.items.clear();  // the item is not among the loaded pages
    s.addToCart(far);
    // With the loaded list empty, the category has to come from the record handed to addToCart:
    // 10.00 less 10 percent.
    EXPECT_NEAR(s.pricingResult().lineTotal(id), 9.0, 1e-9);

    // A line put into the cart directly is priced from the loaded catalogue.
    const Item milk = item("100001");
    s.items = {milk};
    // This line bypasses addToCart, so no record came with it and the category must be looked up
    // in the loaded items.
    OrderItem direct(*milk.id, milk.name, milk.price, milk.cost, 1);
    s.cart << direct;
    CustomerGroupPriceRule grocery = discount;
    grocery.category_id = milk.category_id;
    // Added beside the first rule, which covers category 2; this one takes 10 percent off the
    // milk's 7.50 and leaves 6.75.
    s.customerGroupPricingRules << grocery;
    EXPECT_NEAR(s.pricingResult().lineTotal(*milk.id), 6.75, 1e-9);
}

TEST_F(CartTest, SizeVariantsStandOnTheirOwnLinesAndArePricedAsThemselves) {
    // A cup at 10 (cost 6) whose medium is 15 (cost 8), for a VIP customer.
    Item cup(1, QStringLiteral("Latte"), 10.0, 6.0);
    cup.price_medium = 15.0;
    cup.cost_medium = 8.0;
    // The id is set before the variant is made, so both sizes carry it and lineTotal for that id
    // adds up their lines.
    cup.id = h().insertItem(cup);
    const Item medium = sizeVariantOf(cup, ItemSize::Medium);
    Customer vip = s.customers.front();
    vip.customer_group = QStringLiteral("VIP");

    CustomerGroupPriceRule flat;
    flat.customer_group = QStringLiteral("VIP");
    flat.rule_type = QStringLiteral("flat_category_discount");
    flat.discount_percent = 10;  // every category
    CustomerGroupPriceRule markup;
    markup.customer_group = QStringLiteral("VIP");
    markup.rule_type = QStringLiteral("markup_on_cost");
    markup.markup_percent = 50;

    // Both sizes are added in either order, and the medium also alone, to show that neither line
    // borrows the other's record. With the flat discount, pricing both as the cup would give 18.00
    // and both as the medium 27.00, where 22.50 is right.
    const struct {
        const char* rule;
        QList<Item> added;
        QStringList lines;
        double total;
    } cases[] = {
        // 10 less 10 % and 15 less 10 %.
        {"flat_category_discount", {cup, medium}, {"Latte", "Latte (Medium)"}, 9.0 + 13.5},
        {"flat_category_discount", {medium}, {"Latte (Medium)"}, 13.5},
        {"flat_category_discount", {medium, cup}, {"Latte (Medium)", "Latte"}, 13.5 + 9.0},
        // 6 and 8 raised by 50 %.
        {"markup_on_cost", {cup, medium}, {"Latte", "Latte (Medium)"}, 9.0 + 12.0},
        {"markup_on_cost", {medium}, {"Latte (Medium)"}, 12.0},
        {"markup_on_cost", {medium, cup}, {"Latte (Medium)", "Latte"}, 12.0 + 9.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + c.lines.join(" + ").toStdString());
        s.clearCart();
        s.customerGroupPricingRules = {std::string(c.rule) == "markup_on_cost" ? markup : flat};
        // Clearing the cart has dropped the customer, and without one the group's rule would not
        // apply, so the link is made again in each round.
        s.selectedCustomer = vip;
        for (const Item& i : c.added) s.addToCart(i);
        QStringList names;
        for (const OrderItem& line : s.cart) names << line.item_name;
        EXPECT_EQ(names, c.lines);
        for (const OrderItem& line : s.cart) {
            EXPECT_DOUBLE_EQ(line.quantity, 1.0);
            // The line keeps its list price; the group's price appears in the pricing result
            // alone.
            EXPECT_DOUBLE_EQ(line.price, line.item_name == "Latte" ? 10.0 : 15.0);
        }
        EXPECT_NEAR(s.pricingResult().lineTotal(*cup.id), c.total, 1e-9);
    }
}

TEST_F(CartTest, ALineKeepsItsPricesWhenTheCatalogueChangesAndTakesTheNextScan) {
    Item cup(1, QStringLiteral("Mocha"), 10.0, 6.0);
    cup.price_large = 18.0;
    cup.id = h().insertItem(cup);
    CustomerGroupPriceRule flat;
    flat.customer_group = QStringLiteral("VIP");
    flat.rule_type = QStringLiteral("flat_category_discount");
    flat.discount_percent = 10;
    s.customerGroupPricingRules = {flat};
    Customer vip = s.customers.front();
    vip.customer_group = QStringLiteral("VIP");
    s.selectedCustomer = vip;

    s.addToCart(cup);
    s.addToCart(sizeVariantOf(cup, ItemSize::Large));
    // 10.00 and 18.00, each less 10 percent.
    EXPECT_NEAR(s.pricingResult().lineTotal(*cup.id), 9.0 + 16.2, 1e-9);

    // The catalogue is reloaded with new prices: the lines stay as they were sold.
    Item dearer = cup;
    dearer.price = 40.0;
    dearer.price_large = 50.0;
    h().updateItem(dearer);
    // The reload puts the dearer record into the loaded catalogue, so a line that looked its price
    // up there would now change.
    await(s.refreshData());
    s.customerGroupPricingRules = {flat};  // the reload reads the stored rules (none)
    // From the new prices the two lines would come to 36.00 + 45.00.
    EXPECT_NEAR(s.pricingResult().lineTotal(*cup.id), 9.0 + 16.2, 1e-9);

    // A line whose price was edited still takes the next scan of its item.
    s.cart[0].price = 8.0;
    // The scanned record still says 10.00 while the line says 8.00; a difference in price does not
    // keep them apart.
    s.addToCart(cup);
    ASSERT_EQ(s.cart.size(), 2);
    EXPECT_DOUBLE_EQ(s.cart[0].quantity, 2.0);
    // The edited 8.00 is charged as it stands, without the group's 10 percent, while the large cup
    // keeps its group price of 16.20.
    EXPECT_NEAR(s.pricingResult().lineTotal(*cup.id), 2 * 8.0 + 16.2, 1e-9);
}

TEST_F(CartTest, AnInvoiceLoadedForEditingPricesItsSizeLinesFromTheirSizes) {
    Item cup(1, QStringLiteral("Flat White"), 10.0, 6.0);
    cup.price_small = 7.0;
    cup.id = h().insertItem(cup);
    await(s.refreshData());
    CustomerGroupPriceRule flat;
    flat.customer_group = QStringLiteral("VIP");
    flat.rule_type = QStringLiteral("flat_category_discount");
    flat.discount_percent = 10;
    s.customerGroupPricingRules = {flat};

    // The order exists in memory only, and its zero totals do not matter because just the prices
    // of its lines are checked.
    Order stored(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 0, 0, 0, DateTime::now(),
                 DateTime::now());
    stored.id = 5;
    // Both lines have the same item id, so the id alone cannot tell the small cup from the regular
    // one.
    stored.items = {OrderItem(*cup.id, QStringLiteral("Flat White (Small)"), 7.0, 4.0, 1),
                    OrderItem(*cup.id, QStringLiteral("Flat White"), 10.0, 6.0, 1)};
    s.loadOrderForEditing(stored);
    Customer vip = s.customers.front();
    vip.customer_group = QStringLiteral("VIP");
    // Linked after the load, so the discount is worked out on lines already in the cart: 7.00
    // becomes 6.30 and 10.00 becomes 9.00.
    s.selectedCustomer = vip;
    EXPECT_NEAR(s.pricingResult().lineTotal(*cup.id), 6.3 + 9.0, 1e-9);
}

TEST_F(CartTest, AQuantityThatIsNotAPositiveNumberIsRefused) {
    const Item milk = item("100001");
    const Item bananas = item("200001");  // weighed: a line of its own each time
    ASSERT_TRUE(s.addToCart(milk));
    // Infinity passes a plain check for being above zero, and NaN makes every ordered comparison
    // false, so a test for "zero or less" would let it through. Either would spoil all sums over
    // the cart.
    const double refused[] = {0.0, -1.0, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    LogCapture log;
    QSignalSpy spy(&s, &AppState::changed);
    for (const double quantity : refused) {
        SCOPED_TRACE(quantity);
        // The milk would merge into the line that exists and the bananas would open a new one, so
        // both ways into the cart are tried.
        EXPECT_FALSE(s.addToCart(milk, {}, std::nullopt, quantity));
        EXPECT_FALSE(s.addToCart(bananas, {}, std::nullopt, quantity));
    }
    ASSERT_EQ(s.cart.size(), 1);
    EXPECT_DOUBLE_EQ(s.cart[0].quantity, 1.0);
    EXPECT_EQ(spy.count(), 0);
    // Five quantities for two items, one log line for each refusal.
    EXPECT_EQ(log.lines().size(), 10);
    EXPECT_TRUE(s.addToCart(bananas, {}, std::nullopt, 0.25));
    EXPECT_EQ(s.cart.size(), 2);
}
