// Storage of the pricing rules: quantity tiers, customer-group rules and campaigns. The
// rules travel as plain row maps; the application state turns them into records.
#include "database_helper.h"

namespace {

const QString kTiers = QStringLiteral("tiered_pricing");
const QString kGroups = QStringLiteral("customer_group_pricing");
const QString kPromotions = QStringLiteral("promotions");
const QString kById = QStringLiteral("id = ?");

// The whole map is written back, its own id included; a map without an id (or with a null
// one) matches no row.
int updateWhole(Store& db, const QString& table, const Row& rule) {
    return db.update(table, rule, kById, {rule.value(u"id")});
}

}  // namespace

Rows DatabaseHelper::getTieredPricingRules() {
    auto db = database();
    return db->query(kTiers);
}

qint64 DatabaseHelper::insertTieredPricingRule(const Row& rule) {
    auto db = database();
    return db->insert(kTiers, rule);
}

int DatabaseHelper::deleteTieredPricingRule(qint64 id) {
    auto db = database();
    return db->remove(kTiers, kById, {id});
}

Rows DatabaseHelper::getCustomerGroupPricingRules() {
    auto db = database();
    return db->query(kGroups);
}

qint64 DatabaseHelper::insertCustomerGroupPricingRule(const Row& rule) {
    auto db = database();
    return db->insert(kGroups, rule);
}

int DatabaseHelper::updateCustomerGroupPricingRule(const Row& rule) {
    auto db = database();
    return updateWhole(*db, kGroups, rule);
}

int DatabaseHelper::deleteCustomerGroupPricingRule(qint64 id) {
    auto db = database();
    return db->remove(kGroups, kById, {id});
}

Rows DatabaseHelper::getPromotions() {
    auto db = database();
    // Equal priorities keep the store's own (id) order.
    return db->query(kPromotions, {.orderBy = QStringLiteral("priority DESC, id ASC")});
}

qint64 DatabaseHelper::insertPromotion(const Row& rule) {
    auto db = database();
    return db->insert(kPromotions, rule);
}

int DatabaseHelper::updatePromotion(const Row& rule) {
    auto db = database();
    return updateWhole(*db, kPromotions, rule);
}

int DatabaseHelper::deletePromotion(qint64 id) {
    auto db = database();
    return db->remove(kPromotions, kById, {id});
}
