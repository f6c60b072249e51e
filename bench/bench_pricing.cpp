// Pricing a 30-line cart with 50 rules over a 100,000-item catalogue, as every read of the
// cart totals does.
#include <QCoreApplication>
#include <cstdio>

#include "services/pricing_engine.h"
#include "support.h"

// Times PricingEngine::calculate over one cart and one rule set computed from loop counters
// instead of random numbers, so every run prices the same lines. The catalogue comes first, the
// index is built from it, and the cart and the tiers then look their items up through that index,
// so this order has to stay. Group rules, tiers and campaigns are filled next and passed together
// to each call. After the timed batches one more call supplies the totals that are printed, which
// shows when a change to the rules has altered the prices themselves.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    constexpr int kItems = 100000;
    QList<Item> items;
    items.reserve(kItems);
    for (int i = 1; i <= kItems; ++i) {
        Item item(i % 50 + 1, QStringLiteral("Item %1").arg(i), 2.0 + i % 97, 1.0 + i % 53);
        item.id = i;
        items.append(item);
    }
    PricingEngine::ItemIndex index;
    // Later loops dereference what the index returns without a null check, so an id used below has
    // to lie within 1 to kItems.
    const double indexMs = bench::medianMs(5, [&] { index = PricingEngine::indexItems(items); });

    // 30 lines over 24 items: some items twice, a few packings, add-ons and discounts.
    QList<OrderItem> cart;
    for (int i = 0; i < 30; ++i) {
        const qint64 id = 1 + (i % 24) * 4099;
        const Item& item = *index.value(id);
        OrderItem line(id, item.name, item.price, item.cost, 1 + i % 7);
        if (i % 5 == 0) {
            line.item_packing_id = 500000 + i;
            line.pcs_in_packing = 12;
            // A packing of 12 is priced at 11 pieces, so its price is not simply a multiple of the
            // pieces it holds.
            line.price = item.price * 11;
        }
        if (i % 4 == 0) line.addons.append(Addon(QStringLiteral("Extra"), 1.5));
        if (i % 6 == 0) {
            line.discount = 10;
            line.discount_type = QStringLiteral("percentage");
        }
        cart.append(line);
    }

    Customer customer(QStringLiteral("Bench"), DateTime::now());
    customer.customer_group = QStringLiteral("Wholesale");
    const char* groups[] = {"VIP", "Wholesale", "Distributor"};
    QList<CustomerGroupPriceRule> groupRules;
    for (int i = 0; i < 10; ++i) {
        CustomerGroupPriceRule r(
            QString::fromLatin1(groups[i % 3]),
            i % 2 ? QStringLiteral("markup_on_cost") : QStringLiteral("flat_category_discount"));
        r.markup_percent = 20 + i;
        r.discount_percent = 5 + i;
        // Rules 0, 4 and 8 keep no category. Only rules 1, 4 and 7 name the customer's group.
        if (i % 4) r.category_id = i % 50 + 1;
        groupRules.append(r);
    }
    QList<TieredPriceRule> tiers;
    for (int i = 0; i < 25; ++i) {
        const qint64 id = 1 + (i % 24) * 4099 + (i >= 20 ? 7 : 0);  // a few not in the cart
        const Item& item = *index.value(id);
        tiers.append(TieredPriceRule(id, 3 + i % 4, i % 2 ? item.price * 0.9 : item.price * 2.5,
                                     i % 2 ? QStringLiteral("unit") : QStringLiteral("package")));
    }
    QList<PromoCampaignRule> promotions;
    // A fixed moment keeps the campaigns independent of the day of the run: 6 and 13 ended on 10
    // June, the others are still running.
    const QDateTime now(QDate(2024, 6, 15), QTime(12, 0, 0));
    for (int i = 0; i < 15; ++i) {
        const char* type = i % 3 == 0 ? "BOGO_FREE" : i % 3 == 1 ? "BOGO_HALF" : "CATEGORY_PACKAGE";
        PromoCampaignRule p(
            QStringLiteral("Promo %1").arg(i), QString::fromLatin1(type),
            QStringLiteral("2024-06-01"),
            i % 7 == 6 ? QStringLiteral("2024-06-10") : QStringLiteral("2024-06-30"));
        p.item_id_buy = 1 + (i % 24) * 4099;
        p.item_id_get = 1 + ((i + 1) % 24) * 4099;
        p.qty_buy = 1 + i % 2;
        p.discount_percent_get = i % 3 == 0 ? 100 : 50;
        // Repeats the catalogue's own formula, id % 50 + 1, so the category is that of the item to
        // buy.
        p.category_id = (1 + (i % 24) * 4099) % 50 + 1;
        p.category_qty = 3;
        p.category_price = 15;
        p.priority = 15 - i;  // highest first, as loaded
        promotions.append(p);
    }
    std::printf(
        "catalogue %d items, cart %lld lines, rules: %lld group, %lld tiers, %lld "
        "campaigns\n",
        kItems, static_cast<long long>(cart.size()), static_cast<long long>(groupRules.size()),
        static_cast<long long>(tiers.size()), static_cast<long long>(promotions.size()));

    // Volatile, so the compiler cannot drop calls whose results nobody else reads.
    volatile double sink = 0;
    // One call is short beside the clock's overhead, so 200 are timed together and divided
    // afterwards.
    constexpr int kBatch = 200;
    const double batchMs = bench::medianMs(51, [&] {
        for (int i = 0; i < kBatch; ++i) {
            const PricingResult r =
                PricingEngine::calculate(cart, customer, groupRules, index, promotions, tiers, now);
            sink = sink + r.lineTotalsSum() - r.promoDiscount;
        }
    });
    const double callMs = batchMs / kBatch;
    const PricingResult r =
        PricingEngine::calculate(cart, customer, groupRules, index, promotions, tiers, now);
    std::printf("line totals %.2f, promotion discount %.2f\n", r.lineTotalsSum(), r.promoDiscount);
    std::printf("index of the catalogue (once): %.3f ms\n", indexMs);
    std::printf("calculate: %.4f ms per call (median of 51 batches of %d)\n", callMs, kBatch);

    bench::metric("pricing_30_lines_ms", callMs, "ms");
    return 0;
}
