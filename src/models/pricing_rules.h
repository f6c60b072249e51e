#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "row.h"

// A quantity tier of one item.
struct TieredPriceRule {
    std::optional<qint64> id;
    qint64 item_id = 0;
    double min_qty = 0.0;
    // "unit": the price of each unit once a line holds min_qty;
    // "package": the total price of each full package of min_qty units.
    double price = 0.0;
    QString type;

    TieredPriceRule() = default;
    TieredPriceRule(qint64 item_id, double min_qty, double price, QString type)
        : item_id(item_id), min_qty(min_qty), price(price), type(std::move(type)) {}

    static TieredPriceRule fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const TieredPriceRule&) const = default;
};

// A price rule for one customer group.
struct CustomerGroupPriceRule {
    std::optional<qint64> id;
    // Matched exactly against the customer's group.
    QString customer_group;
    // "markup_on_cost" or "flat_category_discount".
    QString rule_type;
    double markup_percent = 0.0;
    double discount_percent = 0.0;
    // Null: every category.
    std::optional<qint64> category_id;

    CustomerGroupPriceRule() = default;
    CustomerGroupPriceRule(QString customer_group, QString rule_type)
        : customer_group(std::move(customer_group)), rule_type(std::move(rule_type)) {}

    static CustomerGroupPriceRule fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const CustomerGroupPriceRule&) const = default;
};

// A promotional campaign. Dates ("yyyy-MM-dd") and times ("HH:mm:ss") are compared as text,
// so they are kept zero-padded in exactly these forms.
struct PromoCampaignRule {
    std::optional<qint64> id;
    QString name;
    // "BOGO_FREE", "BOGO_HALF" or "CATEGORY_PACKAGE".
    QString promo_type;
    std::optional<qint64> item_id_buy;
    double qty_buy = 1.0;
    // May be the bought item itself.
    std::optional<qint64> item_id_get;
    double qty_get = 1.0;
    // Off each rewarded unit; 100 means free.
    double discount_percent_get = 100.0;
    std::optional<qint64> category_id;
    double category_qty = 0.0;
    double category_price = 0.0;
    QString start_date;
    QString end_date;
    QString start_time = QStringLiteral("00:00:00");
    QString end_time = QStringLiteral("23:59:59");
    // Higher first.
    qint64 priority = 1;
    bool is_exclusive = false;

    PromoCampaignRule() = default;
    PromoCampaignRule(QString name, QString promo_type, QString start_date, QString end_date)
        : name(std::move(name)),
          promo_type(std::move(promo_type)),
          start_date(std::move(start_date)),
          end_date(std::move(end_date)) {}

    static PromoCampaignRule fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const PromoCampaignRule&) const = default;
};
