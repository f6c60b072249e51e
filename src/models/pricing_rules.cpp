/*
 * Maps the three kinds of pricing rule to and from rows; applying the rules is left to other code.
 * Each fromMap reads columns by name into a default-built rule, and the matching toMap writes the
 * same names back. Rule kinds, dates and times pass through as plain text and are not checked
 * against the known values here. An id is written only when the rule has one.
 */
#include "pricing_rules.h"

#include "record_fields.h"

using namespace fields;

TieredPriceRule TieredPriceRule::fromMap(const Row& row) {
    TieredPriceRule t;
    t.id = optInt(row, u"id");
    t.item_id = reqInt(row, u"item_id");
    t.min_qty = reqReal(row, u"min_qty");
    t.price = reqReal(row, u"price");
    // The type decides how price is meant, so it is read without a fallback: a guessed kind could
    // turn a package total into a unit price.
    t.type = reqText(row, u"type");
    return t;
}

Row TieredPriceRule::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("item_id"), item_id);
    r.set(QStringLiteral("min_qty"), min_qty);
    r.set(QStringLiteral("price"), price);
    r.set(QStringLiteral("type"), type);
    return r;
}

CustomerGroupPriceRule CustomerGroupPriceRule::fromMap(const Row& row) {
    CustomerGroupPriceRule g;
    g.id = optInt(row, u"id");
    g.customer_group = reqText(row, u"customer_group");
    g.rule_type = reqText(row, u"rule_type");
    g.markup_percent = realOr(row, u"markup_percent", 0.0);
    g.discount_percent = realOr(row, u"discount_percent", 0.0);
    // Stays unset when null instead of becoming 0, because unset means every category while 0
    // would be an id to match.
    g.category_id = optInt(row, u"category_id");
    return g;
}

Row CustomerGroupPriceRule::toMap() const {
    Row r;
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("customer_group"), customer_group);
    r.set(QStringLiteral("rule_type"), rule_type);
    r.set(QStringLiteral("markup_percent"), markup_percent);
    r.set(QStringLiteral("discount_percent"), discount_percent);
    // Set even when there is no category, so the key is in the row for a rule that covers all of
    // them.
    r.set(QStringLiteral("category_id"), of(category_id));
    return r;
}

PromoCampaignRule PromoCampaignRule::fromMap(const Row& row) {
    PromoCampaignRule p;
    p.id = optInt(row, u"id");
    p.name = reqText(row, u"name");
    p.promo_type = reqText(row, u"promo_type");
    p.item_id_buy = optInt(row, u"item_id_buy");
    p.qty_buy = realOr(row, u"qty_buy", 1.0);
    p.item_id_get = optInt(row, u"item_id_get");
    p.qty_get = realOr(row, u"qty_get", 1.0);
    // The fallbacks in this function equal the member initialisers of PromoCampaignRule and have
    // to be kept in step with them. This one makes the rewarded units free.
    p.discount_percent_get = realOr(row, u"discount_percent_get", 100.0);
    p.category_id = optInt(row, u"category_id");
    p.category_qty = realOr(row, u"category_qty", 0.0);
    p.category_price = realOr(row, u"category_price", 0.0);
    // Kept as read, with no padding added. The text comparison depends on the zeros: "2024-9-01"
    // would sort after "2024-10-01".
    p.start_date = reqText(row, u"start_date");
    p.end_date = reqText(row, u"end_date");
    // Without stored times the campaign runs from the first to the last second of the day.
    p.start_time = textOr(row, u"start_time", QStringLiteral("00:00:00"));
    p.end_time = textOr(row, u"end_time", QStringLiteral("23:59:59"));
    p.priority = intOr(row, u"priority", 1);
    p.is_exclusive = flagOr(row, u"is_exclusive", false);
    return p;
}

Row PromoCampaignRule::toMap() const {
    Row r;
    // 17 counts the columns set below, id included.
    r.reserve(17);
    if (id) r.set(QStringLiteral("id"), *id);
    r.set(QStringLiteral("name"), name);
    r.set(QStringLiteral("promo_type"), promo_type);
    r.set(QStringLiteral("item_id_buy"), of(item_id_buy));
    r.set(QStringLiteral("qty_buy"), qty_buy);
    r.set(QStringLiteral("item_id_get"), of(item_id_get));
    r.set(QStringLiteral("qty_get"), qty_get);
    r.set(QStringLiteral("discount_percent_get"), discount_percent_get);
    r.set(QStringLiteral("category_id"), of(category_id));
    r.set(QStringLiteral("category_qty"), category_qty);
    r.set(QStringLiteral("category_price"), category_price);
    r.set(QStringLiteral("start_date"), start_date);
    r.set(QStringLiteral("end_date"), end_date);
    r.set(QStringLiteral("start_time"), start_time);
    r.set(QStringLiteral("end_time"), end_time);
    r.set(QStringLiteral("priority"), priority);
    r.set(QStringLiteral("is_exclusive"), flag(is_exclusive));
    return r;
}
