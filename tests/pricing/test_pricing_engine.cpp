// The pricing of a cart: group prices, tiers, add-ons, line discounts, campaigns, packings.

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include "models/qt_printers.h"
#include "services/pricing_engine.h"

namespace {

using Totals = QList<std::pair<qint64, double>>;

// Item 6 is also sold in packing 60: 12 pieces for 30. Item 7 is weighed.
QList<Item> catalogue() {
    // The expected numbers of the tests rest on this table. Items 1 and 2 share category 10, items
    // 3, 4 and 5 share category 20, and 6 and 7 have a category each. Cart lines bring a price of
    // their own, so the price here matters for group discounts and the cost for markups.
    const struct {
        qint64 id;
        qint64 category;
        double price;
        double cost;
    } rows[] = {{1, 10, 4, 2}, {2, 10, 5, 3}, {3, 20, 10, 6}, {4, 20, 8, 5},
                {5, 20, 9, 5}, {6, 30, 3, 2}, {7, 40, 20, 12}};
    QList<Item> items;
    for (const auto& r : rows) {
        Item item(r.category, QStringLiteral("item %1").arg(r.id), r.price, r.cost);
        item.id = r.id;
        item.is_weighted = r.id == 7;
        items.append(item);
    }
    return items;
}

// Noon on a day inside the window campaign() gives its rules, 1 to 30 June, so those are active
// unless a test moves the dates.
const QDateTime kNow(QDate(2024, 6, 15), QTime(12, 0, 0));

// The line's own cost is 0. A markup result such as 13.2 for two of item 3 therefore has to come
// from the catalogue's cost: 6 x 1.1 x 2.
OrderItem line(qint64 item, double price, double qty) {
    return OrderItem(item, QStringLiteral("line"), price, 0.0, qty);
}

// Price and quantity are per packing, and pcs is the number of pieces in one. Both the packing id
// and the pieces are needed for the scaling that PackingLines checks.
OrderItem packing(qint64 item, qint64 packingId, double price, double qty, double pcs) {
    OrderItem l = line(item, price, qty);
    l.item_packing_id = packingId;
    l.pcs_in_packing = pcs;
    return l;
}

OrderItem discounted(OrderItem l, const char* type, double discount) {
    l.discount_type = QString::fromLatin1(type);
    l.discount = discount;
    return l;
}

OrderItem withAddons(OrderItem l, const QList<double>& prices) {
    for (double p : prices) l.addons.append(Addon(QStringLiteral("extra"), p));
    return l;
}

CustomerGroupPriceRule markup(const char* group, double percent) {
    CustomerGroupPriceRule r(QString::fromLatin1(group), QStringLiteral("markup_on_cost"));
    r.markup_percent = percent;
    return r;
}

// Takes a percentage off the catalogue price, for one category or, without one, for all of them:
// 25 percent off item 3 gives 7.5.
CustomerGroupPriceRule flat(const char* group, double percent,
                            std::optional<qint64> category = std::nullopt) {
    CustomerGroupPriceRule r(QString::fromLatin1(group), QStringLiteral("flat_category_discount"));
    r.discount_percent = percent;
    r.category_id = category;
    return r;
}

// The price means one piece for a "unit" tier and a whole group of minQty pieces for a "package",
// so tier(1, 3, 10, "package") is three for 10 and tier(1, 5, 3.5, "unit") is 3.5 each from five
// on.
TieredPriceRule tier(qint64 item, double minQty, double price, const char* type) {
    return TieredPriceRule(item, minQty, price, QString::fromLatin1(type));
}

PromoCampaignRule campaign(const char* type, qint64 priority, bool exclusive) {
    PromoCampaignRule c(QStringLiteral("promo"), QString::fromLatin1(type),
                        QStringLiteral("2024-06-01"), QStringLiteral("2024-06-30"));
    c.priority = priority;
    c.is_exclusive = exclusive;
    return c;
}

// In each pass qtyBuy pieces are paid for and qtyGet pieces get percent off. When buy and get are
// one item, a pass uses up both: buy 2 get 1 takes 3 pieces.
PromoCampaignRule bogo(qint64 buy, double qtyBuy, qint64 get, double qtyGet, double percent,
                       qint64 priority = 1, bool exclusive = false) {
    PromoCampaignRule c = campaign(percent >= 100 ? "BOGO_FREE" : "BOGO_HALF", priority, exclusive);
    c.item_id_buy = buy;
    c.qty_buy = qtyBuy;
    c.item_id_get = get;
    c.qty_get = qtyGet;
    c.discount_percent_get = percent;
    return c;
}

// A group of qty pieces of the category goes for price, and the discount is what they would cost
// beyond it: 8 + 8 + 9 = 25 for 20 saves 5. A campaign without a category is skipped.
PromoCampaignRule categoryPackage(std::optional<qint64> category, double qty, double price,
                                  qint64 priority = 1, bool exclusive = false) {
    PromoCampaignRule c = campaign("CATEGORY_PACKAGE", priority, exclusive);
    c.category_id = category;
    c.category_qty = qty;
    c.category_price = price;
    return c;
}

struct Case {
    const char* what;
    QList<OrderItem> cart;
    // The linked customer's group; none for no customer.
    std::optional<QString> group;
    QList<CustomerGroupPriceRule> groupRules;
    QList<TieredPriceRule> tiers;
    QList<PromoCampaignRule> promotions;
    // One entry per item id in order of first appearance, not one per line; two lines of an item
    // share an entry.
    Totals totals;
    double promoDiscount;
};

void run(const Case& c) {
    // Has to live as long as the index, which holds pointers into this list.
    const QList<Item> items = catalogue();
    const PricingEngine::ItemIndex index = PricingEngine::indexItems(items);
    std::optional<Customer> customer;
    if (c.group) {
        customer = Customer(QStringLiteral("Customer"), DateTime());
        customer->customer_group = *c.group;
    }
    const PricingResult r = PricingEngine::calculate(c.cart, customer, c.groupRules, index,
                                                     c.promotions, c.tiers, kNow);
    // Stops this case when the counts differ, since the loop reads both lists by the same index.
    // It returns from run alone, so the caller goes on with its next case.
    ASSERT_EQ(r.lineTotals.size(), c.totals.size()) << c.what;
    for (qsizetype i = 0; i < c.totals.size(); ++i) {
        EXPECT_EQ(r.lineTotals[i].first, c.totals[i].first) << c.what << " entry " << i;
        EXPECT_NEAR(r.lineTotals[i].second, c.totals[i].second, 1e-9) << c.what << " entry " << i;
    }
    EXPECT_NEAR(r.promoDiscount, c.promoDiscount, 1e-9) << c.what;
}

TEST(PricingEngine, EmptyCart) {
    const QList<Item> items = catalogue();
    const PricingResult r = PricingEngine::calculate(
        {}, std::nullopt, {markup("VIP", 10)}, PricingEngine::indexItems(items),
        {bogo(1, 1, 1, 1, 100)}, {tier(1, 1, 1, "unit")}, kNow);
    EXPECT_TRUE(r.lineTotals.isEmpty());
    EXPECT_EQ(r.promoDiscount, 0.0);
    EXPECT_EQ(r.lineTotalsSum(), 0.0);
}

// A piece costs the lowest of the line price, the marked-up cost and the discounted catalogue
// price. A rule can therefore lower a price but not raise it: a 100 percent markup on item 3 makes
// 12, and the line keeps 10. The discount is worked out from the catalogue, not from the line: a
// line edited to 5 stays at 5, because 25 percent off 10 is 7.5.
TEST(PricingEngine, CustomerGroupPrices) {
    // In the lowest-candidate case item 3 could cost 6 x 1.5 = 9 or 10 x 0.8 = 8 and gets 8, while
    // item 1 could cost 2 x 1.5 = 3 or 4 x 0.8 = 3.2 and gets 3: each item picks its own rule.
    // Item 99 has no catalogue entry, hence no cost or category, and keeps its line price.
    const Case cases[] = {
        {"no customer", {line(3, 10, 2)}, std::nullopt, {markup("VIP", 10)}, {}, {}, {{3, 20}}, 0},
        {"Retail gets none, even from Retail rules",
         {line(3, 10, 2)},
         "Retail",
         {markup("Retail", 10), flat("Retail", 50)},
         {},
         {},
         {{3, 20}},
         0},
        {"markup on cost, whatever the category",
         {line(3, 10, 2), line(1, 4, 1)},
         "VIP",
         {markup("VIP", 10)},
         {},
         {},
         {{3, 13.2}, {1, 2.2}},
         0},
        {"rules of another group",
         {line(3, 10, 2)},
         "VIP",
         {markup("Wholesale", 10)},
         {},
         {},
         {{3, 20}},
         0},
        {"flat discount of one category",
         {line(3, 10, 2), line(1, 4, 1)},
         "VIP",
         {flat("VIP", 25, 20)},
         {},
         {},
         {{3, 15}, {1, 4}},
         0},
        {"flat discount of every category",
         {line(3, 10, 2), line(1, 4, 1)},
         "VIP",
         {flat("VIP", 25)},
         {},
         {},
         {{3, 15}, {1, 3}},
         0},
        {"the lowest candidate wins",
         {line(3, 10, 1), line(1, 4, 1)},
         "Wholesale",
         {markup("Wholesale", 50), flat("Wholesale", 20)},
         {},
         {},
         {{3, 8}, {1, 3}},
         0},
        {"equal to the line price",
         {line(3, 10, 1)},
         "VIP",
         {flat("VIP", 0)},
         {},
         {},
         {{3, 10}},
         0},
        {"never above the line price",
         {line(3, 10, 1)},
         "VIP",
         {markup("VIP", 100)},
         {},
         {},
         {{3, 10}},
         0},
        {"an edited lower line price stays",
         {line(3, 5, 1)},
         "VIP",
         {flat("VIP", 25)},
         {},
         {},
         {{3, 5}},
         0},
        {"unknown rule type",
         {line(3, 10, 1)},
         "VIP",
         {CustomerGroupPriceRule("VIP", "fixed_price")},
         {},
         {},
         {{3, 10}},
         0},
        {"item missing from the catalogue",
         {line(99, 6, 2)},
         "VIP",
         {markup("VIP", 10)},
         {},
         {},
         {{99, 12}},
         0},
    };
    for (const Case& c : cases) run(c);
}

// Each tier whose minimum the line reaches is compared by its total with the untiered one, and a
// tier has to be cheaper to win. A package tier fills whole groups and charges the rest at the
// unit price; a unit tier applies its price to the whole quantity. Group prices come first, so the
// left-over piece of the VIP case costs 3 and not 4.
TEST(PricingEngine, QuantityTiers) {
    // Seven pieces at 4 are 28. Three for 10 gives 24, a unit price of 3.5 gives 24.5 and loses,
    // 3.4 gives 23.8 and wins. Three for 12 gives 28 again, so the base stays. The campaigns in
    // the later cases free one piece and so show its price: 3.4 after the unit tier, 4 after the
    // package. In the two cases of four pieces both tiers give 14, and the earlier in the list
    // decides between 4 and 3.5.
    const Case cases[] = {
        {"package beats the base: 2 x 10 + 1 x 4",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 3, 10, "package")},
         {},
         {{1, 24}},
         0},
        {"a dearer unit tier loses",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 3, 10, "package"), tier(1, 5, 3.5, "unit")},
         {},
         {{1, 24}},
         0},
        {"a cheaper unit tier wins",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 3, 10, "package"), tier(1, 5, 3.4, "unit")},
         {},
         {{1, 23.8}},
         0},
        {"minimum above the quantity",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 8, 1, "unit")},
         {},
         {{1, 28}},
         0},
        {"tier of another item",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(2, 1, 1, "unit")},
         {},
         {{1, 28}},
         0},
        {"package of minimum 0 is no candidate",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 0, 1, "package")},
         {},
         {{1, 28}},
         0},
        {"unknown type is priced as a package",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 3, 10, "bundle")},
         {},
         {{1, 24}},
         0},
        {"a tier equal to the base leaves the base",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 3, 12, "package")},
         {},
         {{1, 28}},
         0},
        {"left-over pieces at the group price: 2 x 8 + 1 x 3",
         {line(1, 4, 7)},
         "VIP",
         {flat("VIP", 25)},
         {tier(1, 3, 8, "package")},
         {},
         {{1, 19}},
         0},
        // The unit price the promotions see tells which of two equal tiers won.
        {"winning unit tier sets the promotion price",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 3, 10, "package"), tier(1, 5, 3.4, "unit")},
         {bogo(1, 6, 1, 1, 100)},
         {{1, 23.8}},
         3.4},
        {"winning package keeps the line's unit price",
         {line(1, 4, 7)},
         std::nullopt,
         {},
         {tier(1, 3, 10, "package"), tier(1, 5, 3.5, "unit")},
         {bogo(1, 6, 1, 1, 100)},
         {{1, 24}},
         4},
        {"equal totals: the earlier package stays",
         {line(1, 4, 4)},
         std::nullopt,
         {},
         {tier(1, 2, 7, "package"), tier(1, 2, 3.5, "unit")},
         {bogo(1, 3, 1, 1, 100)},
         {{1, 14}},
         4},
        {"equal totals: the earlier unit tier stays",
         {line(1, 4, 4)},
         std::nullopt,
         {},
         {tier(1, 2, 3.5, "unit"), tier(1, 2, 7, "package")},
         {bogo(1, 3, 1, 1, 100)},
         {{1, 14}},
         3.5},
    };
    for (const Case& c : cases) run(c);
}

// The line is built up in a fixed order: the price for the quantity, then the add-ons, then the
// discount on that sum, held at 0. Ten percent off 12 + 6 leaves 16.2. A type other than the exact
// text percentage is an amount, so 10 of type Percentage leaves 8. Campaigns are worked out apart,
// from the undiscounted piece price: two pieces of 4 with 1 off total 7, and the free piece still
// counts 4.
TEST(PricingEngine, AddOnsAndLineDiscounts) {
    const OrderItem withExtras = withAddons(line(1, 4, 3), {1.5, 0.5});  // 12 + 6
    const Case cases[] = {
        {"add-ons once per unit", {withExtras}, std::nullopt, {}, {}, {}, {{1, 18}}, 0},
        {"a percentage covers the add-ons",
         {discounted(withExtras, "percentage", 10)},
         std::nullopt,
         {},
         {},
         {},
         {{1, 16.2}},
         0},
        {"an amount is taken once",
         {discounted(withExtras, "amount", 5)},
         std::nullopt,
         {},
         {},
         {},
         {{1, 13}},
         0},
        {"an amount above the line gives 0",
         {discounted(withExtras, "amount", 50)},
         std::nullopt,
         {},
         {},
         {},
         {{1, 0}},
         0},
        {"a percentage above 100 gives 0",
         {discounted(withExtras, "percentage", 150)},
         std::nullopt,
         {},
         {},
         {},
         {{1, 0}},
         0},
        {"a negative discount is ignored",
         {discounted(withExtras, "amount", -5)},
         std::nullopt,
         {},
         {},
         {},
         {{1, 18}},
         0},
        {"any other type is an amount",
         {discounted(withExtras, "Percentage", 10)},
         std::nullopt,
         {},
         {},
         {},
         {{1, 8}},
         0},
        {"discount after the tier",
         {discounted(line(1, 4, 7), "percentage", 50)},
         std::nullopt,
         {},
         {tier(1, 3, 10, "package")},
         {},
         {{1, 12}},
         0},
        {"promotions leave the line totals alone",
         {discounted(line(1, 4, 2), "amount", 1)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 1, 100)},
         {{1, 7}},
         4},
    };
    for (const Case& c : cases) run(c);
}

// Tiers, discounts and the floor of 0 work line by line, and the sum per item comes after. Two
// lines of 2 do not reach a minimum of 3, and a line held at 0 leaves the other line's 4 whole,
// where 8 - 20 + 4 would be below 0. Campaigns do the opposite: they see one quantity per item,
// with the unit price of the item's last line.
TEST(PricingEngine, SeveralLinesOfOneItem) {
    const Case cases[] = {
        {"a weighed item scanned twice is summed, in order of first appearance",
         {line(7, 20, 0.5), line(1, 4, 1), line(7, 20, 0.25)},
         std::nullopt,
         {},
         {},
         {},
         {{7, 15}, {1, 4}},
         0},
        {"each line is held at 0 before the sum",
         {discounted(line(1, 4, 2), "amount", 20), line(1, 4, 1)},
         std::nullopt,
         {},
         {},
         {},
         {{1, 4}},
         0},
        {"tiers look at one line at a time",
         {line(1, 4, 2), line(1, 4, 2)},
         std::nullopt,
         {},
         {tier(1, 3, 1, "unit")},
         {},
         {{1, 16}},
         0},
        {"the last line sets the promotion price; quantities add up",
         {line(1, 4, 1), line(1, 3, 1)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 1, 100)},
         {{1, 7}},
         3},
    };
    for (const Case& c : cases) run(c);
}

// Active campaigns run one after another, exclusive ones first, then by falling priority, with
// ties in list order. They draw on the same pieces, so what one uses is gone for the next. An
// exclusive campaign that runs ends the list even when it gives nothing; one that is inactive, of
// unknown type, or lacks its item ids or category is passed over and ends nothing.
TEST(PricingEngine, Campaigns) {
    PromoCampaignRule noItems = campaign("BOGO_FREE", 9, true);
    PromoCampaignRule otherType = campaign("PERCENT_OFF", 9, true);
    PromoCampaignRule expired = bogo(1, 1, 1, 1, 100, 9, true);
    expired.end_date = QStringLiteral("2024-06-14");
    const PromoCampaignRule buy2get1 = bogo(1, 2, 1, 1, 100);  // 8 off a line of 7 x 4
    const QList<OrderItem> seven = {line(1, 4, 7)};
    // Both items are in category 20 at different prices, so the order in which a package takes its
    // pieces shows in the discount: 8, 8, 9 saves 5 and 9, 9, 8 saves 6.
    const QList<OrderItem> mixAndMatch = {line(4, 8, 2), line(5, 9, 2)};
    // A campaign repeats while there are pieces for another pass: four 8s with two 9s make a
    // package of 24 and one of 26, saving 4 + 6. Order shows where two campaigns want the same two
    // pieces: half price at priority 5 uses them for 2 before the free one at priority 1 can give
    // 4. The exclusive campaign for item 2 finds none in the cart, yet still stops the one of
    // priority 9, so the result is 0.
    const Case cases[] = {
        {"buy 2 get 1 of one item: two passes",
         seven,
         std::nullopt,
         {},
         {},
         {buy2get1},
         {{1, 28}},
         8},
        {"buy 1 of A, get 1 of B at half: one pass",
         {line(1, 4, 3), line(2, 5, 1)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 2, 1, 50)},
         {{1, 12}, {2, 5}},
         2.5},
        {"rewarded item not in the cart",
         {line(1, 4, 3)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 2, 1, 100)},
         {{1, 12}},
         0},
        {"bought item not in the cart",
         {line(2, 5, 3)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 2, 1, 100)},
         {{2, 15}},
         0},
        {"nothing to buy",
         {line(2, 5, 3)},
         std::nullopt,
         {},
         {},
         {bogo(1, 0, 2, 1, 100)},
         {{2, 15}},
         15},
        {"quantity to get of 0 gives nothing",
         seven,
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 0, 100)},
         {{1, 28}},
         0},
        {"negative quantity to buy gives nothing",
         seven,
         std::nullopt,
         {},
         {},
         {bogo(1, -1, 1, 1, 100)},
         {{1, 28}},
         0},
        {"exclusive without item ids is skipped and stops nothing",
         seven,
         std::nullopt,
         {},
         {},
         {noItems, buy2get1},
         {{1, 28}},
         8},
        {"unknown type is ignored and stops nothing",
         seven,
         std::nullopt,
         {},
         {},
         {otherType, buy2get1},
         {{1, 28}},
         8},
        {"an inactive exclusive campaign stops nothing",
         seven,
         std::nullopt,
         {},
         {},
         {expired, buy2get1},
         {{1, 28}},
         8},
        {"category package: 2 x 8 + 1 x 9 = 25 for 20",
         mixAndMatch,
         std::nullopt,
         {},
         {},
         {categoryPackage(20, 3, 20)},
         {{4, 16}, {5, 18}},
         5},
        {"category package takes items in order of first appearance",
         {line(5, 9, 2), line(4, 8, 2)},
         std::nullopt,
         {},
         {},
         {categoryPackage(20, 3, 20)},
         {{5, 18}, {4, 16}},
         6},
        {"package worth no more than its price",
         mixAndMatch,
         std::nullopt,
         {},
         {},
         {categoryPackage(20, 3, 30)},
         {{4, 16}, {5, 18}},
         0},
        {"whole packages of one item, then a mixed one: 4 + 6",
         {line(4, 8, 4), line(5, 9, 2)},
         std::nullopt,
         {},
         {},
         {categoryPackage(20, 3, 20)},
         {{4, 32}, {5, 18}},
         10},
        {"other categories and unknown items do not count",
         {line(4, 8, 2), line(1, 4, 5), line(99, 1, 5)},
         std::nullopt,
         {},
         {},
         {categoryPackage(20, 3, 1)},
         {{4, 16}, {1, 20}, {99, 5}},
         0},
        {"package of 0 pieces gives nothing and, exclusive, ends the campaigns",
         seven,
         std::nullopt,
         {},
         {},
         {categoryPackage(10, 0, 20, 9, true), buy2get1},
         {{1, 28}},
         0},
        {"package without a category is skipped and stops nothing",
         seven,
         std::nullopt,
         {},
         {},
         {categoryPackage(std::nullopt, 3, 1, 9, true), buy2get1},
         {{1, 28}},
         8},
        {"exclusive of priority 1 goes before priority 9 and stops it, giving nothing",
         {line(1, 4, 2)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 1, 100, 9, false), bogo(2, 1, 2, 1, 100, 1, true)},
         {{1, 8}},
         0},
        {"exclusive goes first and uses the quantity",
         {line(1, 4, 2)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 1, 50, 9, false), bogo(1, 1, 1, 1, 100, 1, true)},
         {{1, 8}},
         4},
        {"higher priority first",
         {line(1, 4, 2)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 1, 100, 1), bogo(1, 1, 1, 1, 50, 5)},
         {{1, 8}},
         2},
        {"equal priority keeps the list order",
         {line(1, 4, 2)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 1, 100, 3), bogo(1, 1, 1, 1, 50, 3)},
         {{1, 8}},
         4},
        {"non-exclusive campaigns add up",
         {line(1, 4, 2), line(2, 5, 2)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 1, 100), bogo(2, 1, 2, 1, 50)},
         {{1, 8}, {2, 10}},
         6.5},
        {"promotions use the group price",
         {line(1, 4, 2)},
         "VIP",
         {flat("VIP", 25)},
         {},
         {bogo(1, 1, 1, 1, 100)},
         {{1, 6}},
         3},
    };
    for (const Case& c : cases) run(c);
}

// The number of passes has to be calculated, since a loop over 5 x 10^11 of them would not finish
// in a test's time. Doubles of this size lie more than 0.0001 apart, so the tolerance of 1e-9 in
// run asks for the exact value.
TEST(PricingEngine, HugeQuantitiesAreCountedNotLooped) {
    run({"buy 1 get 1 over 10^12 pieces",
         {line(1, 4, 1e12)},
         std::nullopt,
         {},
         {},
         {bogo(1, 1, 1, 1, 100)},
         {{1, 4e12}},
         2e12});
    // 10^12 / 3 gives 333333333333 packages with one piece over, each saving 3 x 8 - 20 = 4.
    run({"packages of 3 over 10^12 pieces",
         {line(4, 8, 1e12)},
         std::nullopt,
         {},
         {},
         {categoryPackage(20, 3, 20)},
         {{4, 8e12}},
         333333333333.0 * 4});
}

// A packing line is priced per packing; the rules count and price pieces.
TEST(PricingEngine, PackingLines) {
    const OrderItem box2 = packing(6, 60, 30, 2, 12);  // 24 pieces at 2.5
    // Says 12 pieces but has no packing id, so it must be priced as two pieces, not as 24.
    OrderItem piecesWithoutPacking = line(6, 3, 2);
    piecesWithoutPacking.pcs_in_packing = 12;
    // Group prices are found per piece and multiplied up, then compared with the packing's own
    // price. Ten percent off 3 gives 2.7 x 12 = 32.4, above 30, so 30 stays; 20 percent gives 28.8
    // and wins. Tiers take their minimum in pieces: three packings are 36, of which 24 cost 50 and
    // 12 remain at 30 / 12 = 2.5. Add-ons go by packing instead, so two packings with an add-on of
    // 1 cost 62.
    const Case cases[] = {
        {"no rules: the packing's price", {box2}, std::nullopt, {}, {}, {}, {{6, 60}}, 0},
        {"scaled group price above the packing price: 2.7 x 12",
         {box2},
         "VIP",
         {flat("VIP", 10)},
         {},
         {},
         {{6, 60}},
         0},
        {"scaled group price below it: 2.4 x 12",
         {box2},
         "VIP",
         {flat("VIP", 20)},
         {},
         {},
         {{6, 57.6}},
         0},
        {"scaled markup on cost: 2.2 x 12",
         {box2},
         "VIP",
         {markup("VIP", 10)},
         {},
         {},
         {{6, 52.8}},
         0},
        {"unit tier reached by pieces",
         {box2},
         std::nullopt,
         {},
         {tier(6, 24, 2.2, "unit")},
         {},
         {{6, 52.8}},
         0},
        {"unit tier not reached by one packing of 12",
         {packing(6, 60, 30, 1, 12)},
         std::nullopt,
         {},
         {tier(6, 24, 2.2, "unit")},
         {},
         {{6, 30}},
         0},
        {"minimum counts pieces, not packings",
         {packing(6, 60, 30, 1, 12)},
         std::nullopt,
         {},
         {tier(6, 2, 2.2, "unit")},
         {},
         {{6, 26.4}},
         0},
        {"package tier, left-over at the packing's piece price: 50 + 12 x 2.5",
         {packing(6, 60, 30, 3, 12)},
         std::nullopt,
         {},
         {tier(6, 24, 50, "package")},
         {},
         {{6, 80}},
         0},
        {"group price, then package tier: 50 + 12 x 2.4",
         {packing(6, 60, 30, 3, 12)},
         "VIP",
         {flat("VIP", 20)},
         {tier(6, 24, 50, "package")},
         {},
         {{6, 78.8}},
         0},
        {"add-ons once per packing",
         {withAddons(box2, {1})},
         std::nullopt,
         {},
         {},
         {},
         {{6, 62}},
         0},
        {"a packing of one piece is a piece",
         {packing(6, 60, 2.9, 2, 1)},
         "VIP",
         {flat("VIP", 20)},
         {},
         {},
         {{6, 4.8}},
         0},
        {"pieces per packing without a packing are not scaled",
         {piecesWithoutPacking},
         "VIP",
         {flat("VIP", 20)},
         {},
         {},
         {{6, 4.8}},
         0},
        {"packing and single pieces of one item",
         {packing(6, 60, 30, 1, 12), line(6, 3, 2)},
         std::nullopt,
         {},
         {},
         {},
         {{6, 36}},
         0},
        {"campaign counts the pieces of a packing: 6 x 2.5",
         {packing(6, 60, 30, 1, 12)},
         std::nullopt,
         {},
         {},
         {bogo(6, 1, 6, 1, 100)},
         {{6, 30}},
         15},
        {"piece price of the last line after a packing",
         {packing(6, 60, 30, 1, 12), line(6, 3, 1)},
         std::nullopt,
         {},
         {},
         {bogo(6, 12, 6, 1, 100)},
         {{6, 33}},
         3},
        {"unit tier's piece price reaches the promotions",
         {box2},
         std::nullopt,
         {},
         {tier(6, 24, 2.2, "unit")},
         {bogo(6, 23, 6, 1, 100)},
         {{6, 52.8}},
         2.2},
        {"category package of 24 pieces for 50",
         {box2},
         std::nullopt,
         {},
         {},
         {categoryPackage(30, 24, 50)},
         {{6, 60}},
         10},
    };
    // The campaign cases count pieces as well: one packing of 12 makes 6 passes of buy 1 get 1,
    // worth 6 x 2.5 = 15. With a single piece at 3 after it there are 13 pieces, and the one that
    // is free is worth 3, the piece price of the last line.
    for (const Case& c : cases) run(c);
}

// A campaign is active when the day lies from the start date to the end date and the time of day
// from the start time to the end time, ends included: 12:00:00 is in, 12:00:01 is out. The times
// apply to each day and not just to the first and last, as the happy hour shows. A window from
// 22:00 to 02:00 matches neither 23:00 nor 01:00. Empty times mean the whole day, but an empty
// date or an invalid moment means inactive.
TEST(PricingEngine, CampaignWindows) {
    const auto at = [](int h, int m, int s, int day = 15) {
        return QDateTime(QDate(2024, 6, day), QTime(h, m, s));
    };
    const struct {
        const char* what;
        const char* startDate;
        const char* endDate;
        const char* startTime;
        const char* endTime;
        QDateTime at;
        bool active;
    } cases[] = {
        {"inside both windows", "2024-06-01", "2024-06-30", "00:00:00", "23:59:59", at(12, 0, 0),
         true},
        {"last day, at its end time", "2024-06-01", "2024-06-15", "00:00:00", "12:00:00",
         at(12, 0, 0), true},
        {"last day, past its end time", "2024-06-01", "2024-06-15", "00:00:00", "12:00:00",
         at(12, 0, 1), false},
        {"first day, before its start time", "2024-06-15", "2024-06-30", "12:00:00", "23:59:59",
         at(11, 59, 59), false},
        {"ended yesterday", "2024-06-01", "2024-06-14", "00:00:00", "23:59:59", at(12, 0, 0),
         false},
        {"starts tomorrow", "2024-06-16", "2024-06-30", "00:00:00", "23:59:59", at(12, 0, 0),
         false},
        {"happy hour on a middle day", "2024-06-01", "2024-06-30", "17:00:00", "19:00:00",
         at(18, 0, 0), true},
        {"after the happy hour", "2024-06-01", "2024-06-30", "17:00:00", "19:00:00", at(20, 0, 0),
         false},
        {"over midnight, late evening", "2024-06-01", "2024-06-30", "22:00:00", "02:00:00",
         at(23, 0, 0), false},
        {"over midnight, small hours", "2024-06-01", "2024-06-30", "22:00:00", "02:00:00",
         at(1, 0, 0), false},
        {"empty times are the whole day", "2024-06-01", "2024-06-30", "", "", at(23, 59, 59), true},
        {"no end date", "2024-06-01", "", "00:00:00", "23:59:59", at(12, 0, 0), false},
        {"no start date", "", "2024-06-30", "00:00:00", "23:59:59", at(12, 0, 0), false},
        {"no moment", "2024-06-01", "2024-06-30", "00:00:00", "23:59:59", QDateTime(), false},
    };
    for (const auto& c : cases) {
        PromoCampaignRule p(QStringLiteral("p"), QStringLiteral("BOGO_FREE"),
                            QString::fromLatin1(c.startDate), QString::fromLatin1(c.endDate));
        p.start_time = QString::fromLatin1(c.startTime);
        p.end_time = QString::fromLatin1(c.endTime);
        EXPECT_EQ(PricingEngine::isCampaignActive(p, c.at), c.active) << c.what;

        // calculate tests its campaigns against the moment it is given.
        p.item_id_buy = 1;
        // The quantities and the percentage stay at the rule's defaults, which give buy one, get
        // one free: one of the two pieces at 4.
        p.item_id_get = 1;
        const QList<Item> items = catalogue();
        const PricingResult r = PricingEngine::calculate(
            {line(1, 4, 2)}, std::nullopt, {}, PricingEngine::indexItems(items), {p}, {}, c.at);
        EXPECT_EQ(r.promoDiscount, c.active ? 4.0 : 0.0) << c.what;
    }
}

// calculate must ask once per distinct item id, even though the group prices and the category
// campaign both need the item. Four lines with three ids, 4, 5 and 99, make three lookups, and the
// one that finds nothing counts too.
TEST(PricingEngine, LooksUpEachCartItemOnce) {
    const QList<Item> items = catalogue();
    const PricingEngine::ItemIndex index = PricingEngine::indexItems(items);
    int lookups = 0;
    const auto find = [&](qint64 id) {
        ++lookups;
        return index.value(id, nullptr);
    };
    Customer vip(QStringLiteral("V"), DateTime());
    vip.customer_group = QStringLiteral("VIP");
    const PricingResult r = PricingEngine::calculate(
        {line(4, 8, 1), line(5, 9, 1), line(4, 8, 1), line(99, 1, 1)}, vip,
        {flat("VIP", 50, 20), markup("VIP", 10)}, find, {categoryPackage(20, 3, 1)}, {}, kNow);
    EXPECT_EQ(lookups, 3);
    EXPECT_DOUBLE_EQ(r.lineTotal(4), 8.0);  // two lines at 4
    EXPECT_DOUBLE_EQ(r.lineTotal(5), 4.5);
    EXPECT_DOUBLE_EQ(r.lineTotal(99), 1.0);
    EXPECT_DOUBLE_EQ(r.lineTotal(1), 0.0);
    EXPECT_DOUBLE_EQ(r.lineTotalsSum(), 13.5);
    // The package takes the three pieces of category 20 at their group prices, 12.5 in all, for 1.
    // Item 99 has no known category and stays out.
    EXPECT_DOUBLE_EQ(r.promoDiscount, 4 + 4 + 4.5 - 1.0);
}

TEST(PricingEngine, IndexOfItems) {
    QList<Item> items = catalogue();
    Item noId(99, QStringLiteral("unsaved"), 1, 1);
    Item again(77, QStringLiteral("second with id 1"), 100, 100);
    again.id = 1;
    items.append(noId);
    items.append(again);
    // Built after the last append, because the index points into the list and growing it could
    // move the items.
    const PricingEngine::ItemIndex index = PricingEngine::indexItems(items);
    // Nine items went in. The one without an id is left out, and of the two with id 1 the first is
    // kept, which the category 10 below confirms.
    EXPECT_EQ(index.size(), 7);
    ASSERT_TRUE(index.contains(1));
    EXPECT_EQ(index.value(1)->category_id, 10);
}

}  // namespace

// Checks the charge recorded for each line. Its three figures are the price of one unit, the line
// before add-ons and discount, and the line as charged. Item 3 shows them apart: unit price 10,
// two packages of 25 and one single for 60, and 54 after ten percent. The group rule covers
// category 30 alone, so it touches just the packing line.
TEST(PricingEngine, EachLineSaysWhatItWasCharged) {
    const QList<Item> items = catalogue();
    const PricingEngine::ItemIndex index = PricingEngine::indexItems(items);
    Customer vip(QStringLiteral("Customer"), DateTime());
    vip.customer_group = QStringLiteral("VIP");
    // Item 1 twice: the unit tier reaches only the line of 12.
    const QList<OrderItem> cart = {
        line(1, 4, 12),
        discounted(line(3, 10, 7), "percentage", 10),
        withAddons(line(1, 4, 2), {0.5}),
        packing(6, 60, 30, 2, 12),
    };
    const PricingResult r =
        PricingEngine::calculate(cart, vip, {flat("VIP", 25, 30)}, index, {},
                                 {tier(1, 12, 3.5, "unit"), tier(3, 3, 25, "package")}, kNow);
    const struct {
        double unitPrice, base, total;
    } expected[] = {
        {3.5, 42, 42},          // the tier's price
        {10, 2 * 25 + 10, 54},  // two packages and one at 10, less 10 percent
        {4, 8, 9},              // below the tier; add-ons after it
        {2.25 * 12, 54, 54},    // the group's piece price, per packing of 12
    };
    ASSERT_EQ(r.lines.size(), cart.size());
    for (qsizetype i = 0; i < cart.size(); ++i) {
        SCOPED_TRACE(i);
        // For a packing this is the price of a whole packing, 2.25 x 12 = 27, not of a piece.
        EXPECT_NEAR(r.lines[i].unitPrice, expected[i].unitPrice, 1e-9);
        EXPECT_NEAR(r.lines[i].base, expected[i].base, 1e-9);
        EXPECT_NEAR(r.lines[i].total, expected[i].total, 1e-9);
    }
    // The total per item still joins both lines of item 1, which r.lines keeps apart.
    EXPECT_NEAR(r.lineTotal(1), 42 + 9, 1e-9);
}
