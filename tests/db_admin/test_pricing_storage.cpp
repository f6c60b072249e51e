/*
 * Stores and reads back the three sorts of pricing rules: quantity tiers, customer group rules and
 * promotion campaigns. A rule becomes a row through toMap, goes through DatabaseHelper and is
 * rebuilt with fromMap, so a column lost on either way shows in the comparison. Inserts return the
 * new id, updates find their row by the id inside the map, and updates and deletes return the
 * number of rows they hit. The last test deletes an item and a category to see which rules go with
 * them.
 */
#include "admin_fixture.h"

namespace {

// The id stays unset so that the insert assigns it. Both sides name item 1, which must exist in
// the seed.
PromoCampaignRule campaign(const QString& name, qint64 priority) {
    PromoCampaignRule p(name, "BOGO_FREE", "2024-05-01", "2024-05-31");
    p.item_id_buy = 1;
    p.item_id_get = 1;
    p.priority = priority;
    return p;
}

// Keeps the order of getPromotions, on which the tests rely when they read by position.
QList<PromoCampaignRule> promotions(DatabaseHelper& h) {
    QList<PromoCampaignRule> out;
    for (const Row& r : h.getPromotions()) out << PromoCampaignRule::fromMap(r);
    return out;
}

}  // namespace

TEST_F(AdminTest, TiersAreAddedListedAndDeleted) {
    const TieredPriceRule tier(1, 6.0, 40.0, "package");
    // A rule not stored yet must leave the key out entirely, so that the insert gives it an id.
    ASSERT_FALSE(tier.toMap().contains(u"id"));
    const qint64 id = h.insertTieredPricingRule(tier.toMap());
    const qint64 other = h.insertTieredPricingRule(TieredPriceRule(2, 10.0, 4.0, "unit").toMap());

    const Rows rows = h.getTieredPricingRules();
    ASSERT_EQ(rows.size(), 2);
    TieredPriceRule expected = tier;
    // The id is the one member that storing adds; everything else must come back as it was sent.
    expected.id = id;
    EXPECT_EQ(TieredPriceRule::fromMap(rows[0]), expected);
    EXPECT_EQ(rows[1].value(u"id").toLongLong(), other);

    EXPECT_EQ(h.deleteTieredPricingRule(id), 1);
    // Deleting a missing rule is no error, it just hits 0 rows.
    EXPECT_EQ(h.deleteTieredPricingRule(id), 0);
    EXPECT_EQ(h.getTieredPricingRules().size(), 1);
}

TEST_F(AdminTest, GroupRulesAreUpdatedWholeByTheirOwnId) {
    CustomerGroupPriceRule rule("Wholesale", "markup_on_cost");
    rule.markup_percent = 12.5;
    rule.id = h.insertCustomerGroupPricingRule(rule.toMap());
    const qint64 other = h.insertCustomerGroupPricingRule(
        CustomerGroupPriceRule("VIP", "flat_category_discount").toMap());

    // The change of type clears the markup and fills discount and category instead. Comparing the
    // whole rule afterwards shows that the old 12.5 was overwritten too.
    rule.rule_type = "flat_category_discount";
    rule.markup_percent = 0.0;
    rule.discount_percent = 7.0;
    rule.category_id = 3;
    EXPECT_EQ(h.updateCustomerGroupPricingRule(rule.toMap()), 1);
    const Rows rows = h.getCustomerGroupPricingRules();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(CustomerGroupPriceRule::fromMap(rows[0]), rule);
    EXPECT_EQ(rows[1].value(u"id").toLongLong(), other);

    // Without an id, or with a null one, nothing matches.
    const QStringList before = rowsOf("customer_group_pricing");
    Row noId = rule.toMap();
    // A missing key and a null value are different states of the map, so both are tried. The
    // comparison of the table then shows that neither touched a row.
    noId.remove(u"id");
    EXPECT_EQ(h.updateCustomerGroupPricingRule(noId), 0);
    Row nullId = rule.toMap();
    nullId.set("id", QVariant());
    EXPECT_EQ(h.updateCustomerGroupPricingRule(nullId), 0);
    EXPECT_EQ(rowsOf("customer_group_pricing"), before);

    // A null percentage reads as 0.0.
    db()->rawUpdate(
        "UPDATE customer_group_pricing SET markup_percent = NULL, "
        "discount_percent = NULL WHERE id = ?",
        {other});
    const CustomerGroupPriceRule vip =
        CustomerGroupPriceRule::fromMap(h.getCustomerGroupPricingRules()[1]);
    EXPECT_EQ(vip.markup_percent, 0.0);
    EXPECT_EQ(vip.discount_percent, 0.0);

    EXPECT_EQ(h.deleteCustomerGroupPricingRule(*rule.id), 1);
    EXPECT_EQ(h.deleteCustomerGroupPricingRule(*rule.id), 0);
}

TEST_F(AdminTest, CampaignsComeHighestPriorityFirstAndUpdateEveryColumn) {
    const qint64 a = h.insertPromotion(campaign("A", 1).toMap());
    const qint64 b = h.insertPromotion(campaign("B", 5).toMap());
    const qint64 c = h.insertPromotion(campaign("C", 1).toMap());
    QList<qint64> order;
    for (const PromoCampaignRule& p : promotions(h)) order << p.id.value();
    // With priorities 1, 5 and 1, B comes first, and the tie between A and C is settled by the
    // order of insertion.
    EXPECT_EQ(order, (QList<qint64>{b, a, c}));

    PromoCampaignRule changed = promotions(h)[1];  // A
    changed.name = "Mix & Match";
    changed.promo_type = "CATEGORY_PACKAGE";
    // The update must also be able to clear a column: an item id that is reset here has to come
    // back unset.
    changed.item_id_buy.reset();
    changed.item_id_get.reset();
    changed.qty_buy = 2.0;
    changed.qty_get = 3.0;
    changed.discount_percent_get = 50.0;
    changed.category_id = 3;
    changed.category_qty = 3.0;
    changed.category_price = 10.0;
    changed.start_date = "2024-06-01";
    changed.end_date = "2024-06-30";
    changed.start_time = "08:00:00";
    changed.end_time = "12:00:00";
    // 9 is above B's 5, so the campaign moves to the front, which is where it is read back below.
    changed.priority = 9;
    changed.is_exclusive = true;
    EXPECT_EQ(h.updatePromotion(changed.toMap()), 1);
    EXPECT_EQ(promotions(h).front(), changed);
    PromoCampaignRule noId = changed;
    noId.id.reset();
    EXPECT_EQ(h.updatePromotion(noId.toMap()), 0);

    EXPECT_EQ(h.deletePromotion(a), 1);
    EXPECT_EQ(h.deletePromotion(a), 0);
    EXPECT_EQ(promotions(h).size(), 2);
}

TEST_F(AdminTest, CampaignWithOnlyRequiredColumnsReadsItsDefaults) {
    // The row is written by hand because toMap would supply values for the other columns and hide
    // the defaults.
    h.insertPromotion(Row{{"name", "Bare"},
                          {"promo_type", "BOGO_FREE"},
                          {"start_date", "2024-01-01"},
                          {"end_date", "2024-12-31"}});
    const PromoCampaignRule p = promotions(h).front();
    EXPECT_EQ(p.qty_buy, 1.0);
    EXPECT_EQ(p.qty_get, 1.0);
    EXPECT_EQ(p.discount_percent_get, 100.0);
    // A campaign without a category reads as unset, unlike the quantity and price beside it, which
    // read as 0.0.
    EXPECT_FALSE(p.category_id);
    EXPECT_EQ(p.category_qty, 0.0);
    EXPECT_EQ(p.category_price, 0.0);
    EXPECT_EQ(p.start_time, "00:00:00");
    EXPECT_EQ(p.end_time, "23:59:59");
    EXPECT_EQ(p.priority, 1);
    EXPECT_FALSE(p.is_exclusive);
}

// Tiers and campaigns disappear with their item, but a group rule outlives its category when plain
// deleteCategory is used. deleteCategoryWithRules is the call that removes it as well.
TEST_F(AdminTest, RulesFollowTheirItemAndCategory) {
    Item item(6, "Scarf", 20.0, 8.0);
    const qint64 scarf = h.insertItem(item);
    const qint64 cat = h.insertCategory(Category("Seasonal", "star", "FFC107"));
    h.insertTieredPricingRule(TieredPriceRule(scarf, 3.0, 50.0, "package").toMap());
    PromoCampaignRule promo = campaign("Scarves", 1);
    promo.item_id_buy = scarf;
    promo.item_id_get = scarf;
    h.insertPromotion(promo.toMap());
    CustomerGroupPriceRule group("VIP", "flat_category_discount");
    group.category_id = cat;
    h.insertCustomerGroupPricingRule(group.toMap());

    h.deleteItem(scarf);
    h.deleteCategory(cat);

    EXPECT_TRUE(h.getTieredPricingRules().isEmpty());
    EXPECT_TRUE(h.getPromotions().isEmpty());
    const Rows groups = h.getCustomerGroupPricingRules();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups.front().value(u"category_id").isNull());  // now every category
}
