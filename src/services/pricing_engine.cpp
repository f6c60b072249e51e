/*
 * Prices a cart in two stages: first each line by itself, then campaigns across the whole cart.
 * The first two calculate overloads only adapt their item source and end in the third, which does
 * the work. That one collects one CartItem per distinct item id, prices each line from its group
 * price, tiers, add-ons and discount, and adds the line's pieces to the CartItem. Active campaigns
 * then draw on those shared remaining pieces in order, so a piece used by one is gone for the
 * next. Their discount is reported separately and does not lower the line totals.
 */
#include "services/pricing_engine.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// An id that is not in the cart gives 0.0, the same as a line priced at nothing.
double PricingResult::lineTotal(qint64 itemId) const {
    for (const auto& [id, total] : lineTotals)
        if (id == itemId) return total;
    return 0.0;
}

double PricingResult::lineTotalsSum() const {
    double sum = 0.0;
    for (const auto& entry : lineTotals) sum += entry.second;
    return sum;
}

namespace {

// What one call keeps per distinct item id of the cart.
struct CartItem {
    qint64 id = 0;
    // The item of the id's first line that has one: its category is the id's.
    const Item* item = nullptr;
    // These point into the caller's tier list, which has to stay unchanged during the call.
    QVarLengthArray<const TieredPriceRule*, 4> tiers;
    double total = 0.0;
    // Per piece, from the item's last line.
    double promoPiecePrice = 0.0;
    // Pieces not yet used by a campaign.
    double remaining = 0.0;
};

// Pieces that one sold unit of the line stands for.
double piecesPerUnit(const OrderItem& line) {
    // Never below 1, so callers can divide by it to get a per-piece price. Two units of a 12-piece
    // packing stand for 24 pieces; without a packing id the count is ignored.
    return line.item_packing_id && line.pcs_in_packing > 1.0 ? line.pcs_in_packing : 1.0;
}

// Takes the lowest price any matching rule offers. With cost 10 and a markup of 20 % the candidate
// is 12; with price 15 and a discount of 10 % it is 13.5; the answer is 12. A discount rule
// without a category applies to every item, and no matching rule gives none.
std::optional<double> groupPiecePrice(const Item& item,
                                      const QList<const CustomerGroupPriceRule*>& rules) {
    std::optional<double> best;
    for (const CustomerGroupPriceRule* rule : rules) {
        double candidate;
        if (rule->rule_type == u"markup_on_cost") {
            candidate = item.cost * (1.0 + rule->markup_percent / 100.0);
        } else if (rule->rule_type == u"flat_category_discount") {
            if (rule->category_id && *rule->category_id != item.category_id) continue;
            candidate = item.price * (1.0 - rule->discount_percent / 100.0);
        } else {
            continue;
        }
        if (!best || candidate < *best) best = candidate;
    }
    return best;
}

// How many whole times `need` fits into `have`. Counted rather than subtracted pass by pass,
// so a mistyped huge quantity cannot stall the totals.
double wholeTimes(double have, double need) {
    // Written as a negated comparison so that NaN also gives 0. The caller must pass a need above
    // zero, as it is the divisor below.
    if (!(have >= need)) return 0.0;
    return std::floor(have / need);
}

bool isActive(const PromoCampaignRule& c, const QString& date, const QString& time) {
    // A campaign without its dates is never in force; empty times mean the whole day.
    if (c.start_date.isEmpty() || c.end_date.isEmpty() || date.isEmpty()) return false;
    const QString startTime = c.start_time.isEmpty() ? QStringLiteral("00:00:00") : c.start_time;
    const QString endTime = c.end_time.isEmpty() ? QStringLiteral("23:59:59") : c.end_time;
    // Zero-padded year-first dates and 24-hour times sort as text in time order, so plain string
    // comparison is enough. Date and time are tested separately: 1 to 3 May with 17:00:00 to
    // 19:00:00 means those hours on each of the three days.
    return c.start_date <= date && date <= c.end_date && startTime <= time && time <= endTime;
}

void applyBuyGet(const PromoCampaignRule& c, CartItem* buy, CartItem* get, double& promoDiscount) {
    if (!(c.qty_get > 0.0) || !(c.qty_buy >= 0.0) || !get) return;
    double passes;
    if (buy == get) {
        // One item plays both parts, so a pass uses up both quantities from the same pieces: buy 2
        // get 1 on 7 pieces makes 2 passes and leaves 1 piece.
        passes = wholeTimes(get->remaining, c.qty_buy + c.qty_get);
        get->remaining -= passes * (c.qty_buy + c.qty_get);
    } else {
        const double buyRemaining = buy ? buy->remaining : 0.0;
        double buyPasses;
        // With nothing to buy, the buy side sets no limit and infinity leaves the get side to
        // decide. An item missing from the cart counts as 0 pieces, so a real buy quantity then
        // allows no pass.
        if (c.qty_buy > 0.0)
            buyPasses = wholeTimes(buyRemaining, c.qty_buy);
        else
            buyPasses = buyRemaining >= 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
        // The scarcer side decides: buy 2 of A, get 1 of B, with 5 A and 1 B gives min(2, 1) = 1
        // pass and leaves 3 A.
        passes = std::min(buyPasses, wholeTimes(get->remaining, c.qty_get));
        if (buy) buy->remaining -= passes * c.qty_buy;
        get->remaining -= passes * c.qty_get;
    }
    if (passes > 0.0)
        promoDiscount +=
            passes * (get->promoPiecePrice * c.qty_get * c.discount_percent_get / 100.0);
}

// Forms packages from the category's remaining pieces, in cart order, until too few are left. For
// 3 pieces at 10, with 4 A at 5 and 2 B at 4, the first package is 3 A worth 15 and saves 5. The
// second is 1 A and 2 B worth 13 and saves 3, so 8 in all. category_id must be set; calculate
// skips campaigns without one.
void applyCategoryPackage(const PromoCampaignRule& c, std::vector<CartItem>& items,
                          double& promoDiscount) {
    const double size = c.category_qty;
    if (!(size > 0.0)) return;
    QVarLengthArray<CartItem*, 32> members;
    for (;;) {
        // Collected afresh each round, because the previous round changed the remaining counts and
        // may have used an item up.
        members.clear();
        double available = 0.0;
        for (CartItem& ci : items) {
            if (ci.item && ci.item->category_id == *c.category_id && ci.remaining > 0.0) {
                members.append(&ci);
                available += ci.remaining;
            }
        }
        if (available < size) return;
        CartItem* first = members.front();
        if (first->remaining >= size) {
            // Every pass until the first item runs short takes its pieces from that item
            // alone, so those passes are alike and are counted at once.
            const double passes = wholeTimes(first->remaining, size);
            // The max keeps rounding in the product from leaving a tiny negative count.
            first->remaining = std::max(0.0, first->remaining - passes * size);
            const double value = size * first->promoPiecePrice;
            if (value > c.category_price) promoDiscount += passes * (value - c.category_price);
            continue;
        }
        double needed = size;
        double value = 0.0;
        for (CartItem* ci : members) {
            if (needed <= 0.0) break;
            const double taken = std::min(needed, ci->remaining);
            value += taken * ci->promoPiecePrice;
            ci->remaining -= taken;
            needed -= taken;
        }
        // A package that would cost more than its pieces adds no discount, but the pieces were
        // already taken above and stay used for later campaigns.
        if (value > c.category_price) promoDiscount += value - c.category_price;
    }
}

}  // namespace

// The index holds pointers into the given list, so that list must outlive it and not be changed
// meanwhile. When an id occurs twice the first item wins, and items without an id are left out.
PricingEngine::ItemIndex PricingEngine::indexItems(const QList<Item>& items) {
    ItemIndex index;
    index.reserve(items.size());
    for (const Item& item : items)
        if (item.id && !index.contains(*item.id)) index.insert(*item.id, &item);
    return index;
}

bool PricingEngine::isCampaignActive(const PromoCampaignRule& campaign, const QDateTime& at) {
    // Campaign dates and times are compared in local time, whatever zone the moment came in.
    const QDateTime local = at.toLocalTime();
    return isActive(campaign, local.toString(u"yyyy-MM-dd"), local.toString(u"HH:mm:ss"));
}

PricingResult PricingEngine::calculate(const QList<OrderItem>& cart,
                                       const std::optional<Customer>& customer,
                                       const QList<CustomerGroupPriceRule>& groupRules,
                                       const ItemIndex& items,
                                       const QList<PromoCampaignRule>& promotions,
                                       const QList<TieredPriceRule>& tiers, const QDateTime& now) {
    return calculate(
        cart, customer, groupRules, [&items](qint64 id) { return items.value(id, nullptr); },
        promotions, tiers, now);
}

PricingResult PricingEngine::calculate(const QList<OrderItem>& cart,
                                       const std::optional<Customer>& customer,
                                       const QList<CustomerGroupPriceRule>& groupRules,
                                       const ItemLookup& findItem,
                                       const QList<PromoCampaignRule>& promotions,
                                       const QList<TieredPriceRule>& tiers, const QDateTime& now) {
    // Each item looked up once, however many lines it stands on.
    QHash<qint64, const Item*> found;
    // Stays empty when no lookup was given. Lines are then priced without a source item, which
    // means no group price and no category package.
    LineSource byId;
    if (findItem) {
        byId = [&findItem, &found](const OrderItem& line) {
            auto it = found.constFind(line.item_id);
            // A null answer is stored too, so an unknown id is not looked up again.
            if (it == found.cend()) it = found.insert(line.item_id, findItem(line.item_id));
            return it.value();
        };
    }
    return calculate(cart, customer, groupRules, byId, promotions, tiers, now);
}

PricingResult PricingEngine::calculate(const QList<OrderItem>& cart,
                                       const std::optional<Customer>& customer,
                                       const QList<CustomerGroupPriceRule>& groupRules,
                                       const LineSource& sourceOf,
                                       const QList<PromoCampaignRule>& promotions,
                                       const QList<TieredPriceRule>& tiers, const QDateTime& now) {
    PricingResult result;
    if (cart.isEmpty()) return result;
    result.lines.reserve(cart.size());

    QList<const CustomerGroupPriceRule*> rulesOfGroup;
    // Customers of the Retail group, like a sale without a customer, get no group rules.
    if (customer && customer->customer_group != u"Retail") {
        for (const CustomerGroupPriceRule& rule : groupRules)
            if (rule.customer_group == customer->customer_group) rulesOfGroup.append(&rule);
    }

    // Distinct item ids in order of first appearance, and each line's group price from the
    // item that made it (worked out once per item: the result is the same as for the whole
    // catalogue).
    std::vector<CartItem> cartItems;
    // Maps an id to an index and not a pointer, because cartItems can move its elements as it
    // grows.
    QHash<qint64, qsizetype> position;
    std::vector<qsizetype> lineItem;
    std::vector<std::optional<double>> lineGroupPrice;
    lineItem.reserve(static_cast<size_t>(cart.size()));
    lineGroupPrice.reserve(static_cast<size_t>(cart.size()));
    // Keyed by the item object and not its id, since the source function may give two lines with
    // one id different items.
    QHash<const Item*, std::optional<double>> groupPriceOf;
    for (const OrderItem& line : cart) {
        const Item* source = sourceOf ? sourceOf(line) : nullptr;
        auto it = position.constFind(line.item_id);
        if (it == position.cend()) {
            it = position.insert(line.item_id, static_cast<qsizetype>(cartItems.size()));
            CartItem ci;
            ci.id = line.item_id;
            cartItems.push_back(std::move(ci));
        }
        CartItem& ci = cartItems[static_cast<size_t>(it.value())];
        // A later line fills the item in only if earlier lines of that id had none.
        if (!ci.item) ci.item = source;
        std::optional<double> group;
        if (source && !rulesOfGroup.isEmpty()) {
            auto known = groupPriceOf.constFind(source);
            if (known == groupPriceOf.cend())
                known = groupPriceOf.insert(source, groupPiecePrice(*source, rulesOfGroup));
            group = known.value();
        }
        lineItem.push_back(it.value());
        lineGroupPrice.push_back(group);
    }
    // Runs once all ids are known; tiers for items outside the cart are dropped here.
    for (const TieredPriceRule& tier : tiers) {
        const auto it = position.constFind(tier.item_id);
        if (it != position.cend()) cartItems[static_cast<size_t>(it.value())].tiers.append(&tier);
    }

    for (qsizetype i = 0; i < cart.size(); ++i) {
        const OrderItem& line = cart.at(i);
        CartItem& ci = cartItems[static_cast<size_t>(lineItem[static_cast<size_t>(i)])];
        const double perUnit = piecesPerUnit(line);
        // Tier thresholds are tested against this line alone: two lines of 5 pieces do not reach a
        // minimum of 10 together.
        const double pieces = line.quantity * perUnit;

        double unitPrice = line.price;
        const std::optional<double>& group = lineGroupPrice[static_cast<size_t>(i)];
        // The group price is per piece, so it is scaled to the sold unit, and it can only lower
        // the line's price: 0.9 per piece in a packing of 12 gives 10.8 against a line price of
        // 12.
        if (group && *group * perUnit < unitPrice) unitPrice = *group * perUnit;

        double best = unitPrice * line.quantity;
        const TieredPriceRule* winner = nullptr;
        // Each tier competes with the plain total. For 7 pieces at 5 that is 35; a unit tier at 4
        // gives 28; a package tier of 3 for 12 gives 2 x 12 plus one piece at 5, so 29. The unit
        // tier wins with 28. On equal totals the earlier choice stays.
        for (const TieredPriceRule* tier : ci.tiers) {
            if (!(pieces >= tier->min_qty)) continue;
            double total;
            if (tier->type == u"unit") {
                total = tier->price * pieces;
            } else {
                // The minimum is the package size and the divisor below, so zero or less cannot be
                // used.
                if (!(tier->min_qty > 0.0)) continue;
                const double packages = std::floor(pieces / tier->min_qty);
                const double rest = std::max(0.0, pieces - packages * tier->min_qty);
                total = packages * tier->price + rest * (unitPrice / perUnit);
            }
            if (total < best) {
                best = total;
                winner = tier;
            }
        }
        // Only a unit tier has a new price per unit to report. After a package tier unitPrice
        // stays as it was, so the line's best total can be lower than unitPrice times quantity.
        if (winner && winner->type == u"unit") unitPrice = winner->price * perUnit;

        // Add-ons count per sold unit, not per piece, and join after the tiers are compared, so
        // they do not influence which tier wins. The discount then covers both: 28 plus 7 x 0.5 is
        // 31.5, and 10 % off leaves 28.35. A fixed discount is taken once per line.
        double total = best + line.addonsTotal() * line.quantity;
        if (line.discount > 0.0) {
            if (line.discount_type == u"percentage")
                total *= 1.0 - line.discount / 100.0;
            else
                total -= line.discount;
        }
        // A discount larger than the line, or a NaN total, ends as 0.
        if (!(total >= 0.0)) total = 0.0;

        ci.total += total;
        ci.promoPiecePrice = unitPrice / perUnit;
        // Pieces add up over all lines of the id, so campaigns see the item's whole quantity.
        ci.remaining += pieces;
        result.lines.append({unitPrice, best, total});
    }

    result.lineTotals.reserve(static_cast<qsizetype>(cartItems.size()));
    for (const CartItem& ci : cartItems) result.lineTotals.append({ci.id, ci.total});

    // Campaigns: exclusive ones first, then higher priority; ties keep the list order.
    const QDateTime local = now.toLocalTime();
    const QString date = local.toString(u"yyyy-MM-dd");
    const QString time = local.toString(u"HH:mm:ss");
    QVarLengthArray<const PromoCampaignRule*, 16> active;
    for (const PromoCampaignRule& c : promotions)
        if (isActive(c, date, time)) active.append(&c);
    std::stable_sort(active.begin(), active.end(),
                     [](const PromoCampaignRule* a, const PromoCampaignRule* b) {
                         if (a->is_exclusive != b->is_exclusive) return a->is_exclusive;
                         return a->priority > b->priority;
                     });

    const auto find = [&](qint64 id) -> CartItem* {
        const auto it = position.constFind(id);
        // The pointers stay valid because cartItems no longer grows at this point.
        return it == position.cend() ? nullptr : &cartItems[static_cast<size_t>(it.value())];
    };
    double promoDiscount = 0.0;
    for (const PromoCampaignRule* c : active) {
        if (c->promo_type == u"BOGO_FREE" || c->promo_type == u"BOGO_HALF") {
            if (!c->item_id_buy || !c->item_id_get) continue;
            applyBuyGet(*c, find(*c->item_id_buy), find(*c->item_id_get), promoDiscount);
        } else if (c->promo_type == u"CATEGORY_PACKAGE") {
            if (!c->category_id) continue;
            applyCategoryPackage(*c, cartItems, promoDiscount);
        } else {
            continue;
        }
        // Exclusive campaigns sort first, so the first one applied ends the loop, even if it found
        // nothing to discount. One skipped by a continue above does not.
        if (c->is_exclusive) break;
    }
    result.promoDiscount = promoDiscount;
    return result;
}
