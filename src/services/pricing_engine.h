#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <functional>
#include <optional>
#include <utility>

#include "models/customer.h"
#include "models/item.h"
#include "models/order_item.h"
#include "models/pricing_rules.h"

// What the engine charged for one cart line.
struct LineCharge {
    // Per sold unit, after the customer-group price and a winning "unit" tier.
    double unitPrice = 0.0;
    // The line's units after group price and tiers (a "package" tier included), before its
    // add-ons and its own discount.
    double base = 0.0;
    // The line's total: base, add-ons, less its own discount; never below 0.
    double total = 0.0;
};

// The money of a cart before tax.
struct PricingResult {
    // One per cart line, in cart order.
    QList<LineCharge> lines;
    // One entry per distinct item id of the cart, in the order the ids first appear; an item
    // on several lines has the sum of their totals. No entry is below 0.
    QList<std::pair<qint64, double>> lineTotals;
    // Of all campaigns together, for the whole cart; not spread over the lines.
    double promoDiscount = 0.0;

    // 0 for an item that is not in the cart.
    double lineTotal(qint64 itemId) const;
    double lineTotalsSum() const;
};

// Customer-group prices, quantity tiers, add-ons and line discounts per line, then the
// campaigns over the whole cart. Stateless; reads no storage.
//
// Every quantity a rule counts (tier minimums, campaign quantities) is in pieces and every
// rule price is per piece. A packing line (a packing id and more than one piece per packing)
// is priced per packing, so its group and tier prices are the per-piece prices times the
// pieces per packing, and it brings quantity times pieces per packing to tiers and campaigns.
class PricingEngine {
public:
    // The catalogue item with that id, or nullptr.
    using ItemLookup = std::function<const Item*(qint64 itemId)>;
    // The item a cart line was made from (a size variant for a size line), or nullptr.
    using LineSource = std::function<const Item*(const OrderItem& line)>;
    // Pointers into the caller's item list; valid while that list is left unchanged.
    using ItemIndex = QHash<qint64, const Item*>;

    PricingEngine() = delete;

    // Items without an id are left out; of two items with one id the first counts.
    static ItemIndex indexItems(const QList<Item>& items);

    // Group prices are worked out per line from the item that made it, so a size variant is
    // priced from its own price and cost; the other overloads look every line up by item id.
    static PricingResult calculate(const QList<OrderItem>& cart,
                                   const std::optional<Customer>& customer,
                                   const QList<CustomerGroupPriceRule>& groupRules,
                                   const LineSource& sourceOf,
                                   const QList<PromoCampaignRule>& promotions,
                                   const QList<TieredPriceRule>& tiers,
                                   const QDateTime& now = QDateTime::currentDateTime());
    static PricingResult calculate(const QList<OrderItem>& cart,
                                   const std::optional<Customer>& customer,
                                   const QList<CustomerGroupPriceRule>& groupRules,
                                   const ItemLookup& findItem,
                                   const QList<PromoCampaignRule>& promotions,
                                   const QList<TieredPriceRule>& tiers,
                                   const QDateTime& now = QDateTime::currentDateTime());
    static PricingResult calculate(const QList<OrderItem>& cart,
                                   const std::optional<Customer>& customer,
                                   const QList<CustomerGroupPriceRule>& groupRules,
                                   const ItemIndex& items,
                                   const QList<PromoCampaignRule>& promotions,
                                   const QList<TieredPriceRule>& tiers,
                                   const QDateTime& now = QDateTime::currentDateTime());

    // Whether `at` (taken as local time) falls within the campaign's days and, on each of
    // them, within its daily times; both ends included.
    static bool isCampaignActive(const PromoCampaignRule& campaign, const QDateTime& at);
};
