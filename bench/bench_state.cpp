// The application state over a busy store (100,000 items, 15,000 orders with 60,000 lines in
// the last 30 days): the first page at start-up (installed before the rest of the reload), a
// checkout until its future ends (the sale stored; the reload follows), a scanned code of an
// item far beyond the loaded pages into the cart, the first scan right after a checkout
// (while the reload that follows it runs), the totals of a 30-line cart under 50 pricing
// rules, and catalogue searches, indexed beside the plain scan of the same rule.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "services/database_helper.h"
#include "state/app_state.h"
#include "support.h"

namespace {

constexpr int kItems = 100000;
constexpr int kOrders = 15000;
constexpr int kCategories = 6;  // the seeded ones

QString barcodeOf(int i) {
    return QStringLiteral("629%1").arg(i, 10, 10, QChar(u'0'));
}

// Spins the event loop until the future has finished (continuations run on this thread).
template <class T>
void spin(const QFuture<T>& f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // One more turn lets the continuation's own notifications run.
    QCoreApplication::processEvents();
}

template <class T>
void spinChecked(QFuture<T> f) {
    spin(f);
    try {
        f.waitForFinished();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        std::exit(1);
    }
}

double msSince(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void fillStore() {
    auto db = DatabaseHelper::instance().database();
    const DateTime now = DateTime::now();
    db->transaction([&](Store& tx) {
        for (int i = 1; i <= kItems; ++i) {
            Item item(1 + i % kCategories,
                      QStringLiteral("Product %1 %2")
                          .arg(i, 6, 10, QChar(u'0'))
                          .arg(i % 3 ? "Classic" : "Family Pack"),
                      2.0 + i % 97, 1.0 + i % 53);
            item.barcode = barcodeOf(i);
            item.sku = QStringLiteral("SKU-%1").arg(i, 6, 10, QChar(u'0'));
            item.stock = 100;
            item.is_weighted = i % 50 == 0;
            tx.insert(QStringLiteral("items"), item.toMap());
        }
        // 30 days of a busy shop: 15,000 sales of 4 lines each, which every reload reads.
        for (int d = 0; d < kOrders; ++d) {
            const DateTime at = now.addSecs(-static_cast<qint64>(d) * 2592000 / kOrders);
            Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 20, 1, 21, at, at);
            o.payment_method = d % 3 ? QStringLiteral("Cash") : QStringLiteral("Card");
            const qint64 id = tx.insert(QStringLiteral("orders"), o.toMap());
            for (int l = 0; l < 4; ++l) {
                const int n = 12 + (d * 7 + l) % (kItems - 12);
                OrderItem line(n, QStringLiteral("Product %1").arg(n), 7, 3, 1);
                line.order_id = id;
                tx.insert(QStringLiteral("order_items"), line.toMap());
            }
        }
    });
}

// 30 lines over 24 items far into the catalogue, a wholesale customer and 50 rules.
void fillCartAndRules(AppState& s) {
    DatabaseHelper& h = DatabaseHelper::instance();
    s.clearCart();
    for (int i = 0; i < 30; ++i) {
        const int n = 60000 + (i % 24) * 1399;
        const Item item = *h.findItemByBarcode(barcodeOf(n));
        if (i % 5 == 0) {
            ProductPacking box(*item.id, QStringLiteral("Box"), {}, 12, item.price * 11, 1);
            box.id = 900000 + i;
            s.addToCart(item, {}, box, 1 + i % 3);
        } else {
            // Lines of one item stay apart by their add-ons.
            QList<Addon> addons;
            if (i % 4 == 0 || i >= 24) {
                Addon a(QStringLiteral("Extra"), 1.5);
                a.id = i >= 24 ? 2 : 1;
                addons << a;
            }
            s.addToCart(item, addons, std::nullopt, 1 + i % 7);
        }
    }
    if (s.cart.size() != 30) {
        std::fprintf(stderr, "the cart holds %lld lines\n", static_cast<long long>(s.cart.size()));
        std::exit(1);
    }
    Customer wholesale(QStringLiteral("Bench"), DateTime::now());
    wholesale.id = 1;
    wholesale.customer_group = QStringLiteral("Wholesale");
    s.selectedCustomer = wholesale;

    s.customerGroupPricingRules.clear();
    for (int i = 0; i < 10; ++i) {
        CustomerGroupPriceRule r(
            i % 3 ? QStringLiteral("Wholesale") : QStringLiteral("VIP"),
            i % 2 ? QStringLiteral("markup_on_cost") : QStringLiteral("flat_category_discount"));
        r.markup_percent = 20 + i;
        r.discount_percent = 5 + i;
        if (i % 4) r.category_id = 1 + i % kCategories;
        s.customerGroupPricingRules << r;
    }
    s.tieredPricingRules.clear();
    for (int i = 0; i < 25; ++i) {
        const qint64 id = s.cart[i % s.cart.size()].item_id;
        s.tieredPricingRules << TieredPriceRule(
            id, 3 + i % 4, i % 2 ? 2.0 : 9.0,
            i % 2 ? QStringLiteral("unit") : QStringLiteral("package"));
    }
    s.promotions.clear();
    for (int i = 0; i < 15; ++i) {
        PromoCampaignRule p(
            QStringLiteral("Promo %1").arg(i),
            i % 3 == 2 ? QStringLiteral("CATEGORY_PACKAGE") : QStringLiteral("BOGO_FREE"),
            QStringLiteral("2000-01-01"), QStringLiteral("2999-12-31"));
        p.item_id_buy = s.cart[i % s.cart.size()].item_id;
        p.item_id_get = s.cart[(i + 1) % s.cart.size()].item_id;
        p.category_id = 1 + i % kCategories;
        p.category_qty = 3;
        p.category_price = 10;
        p.priority = i;
        s.promotions << p;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    h.getAppConfig();  // opens and seeds the store

    const auto fillStart = std::chrono::steady_clock::now();
    fillStore();
    // Written around the order operations: the report summaries are made once, as after a
    // migration.
    h.rebuildReportSummaries();
    std::printf("catalogue of %d items stored in %.0f ms\n", kItems, msSince(fillStart));

    // First page at start-up: a fresh state each time, timed until the first page is
    // installed and told (the orders and the other lists follow), and until the whole reload.
    std::vector<double> firstPage, wholeReload;
    for (int run = 0; run < 7; ++run) {
        AppState s;
        s.config = h.getAppConfig();
        std::optional<double> shown;
        const auto a = std::chrono::steady_clock::now();
        QObject::connect(&s, &AppState::changed, &s, [&] {
            if (!shown && s.items.size() == 50) shown = msSince(a);
        });
        spinChecked(s.refreshData());
        wholeReload.push_back(msSince(a));
        if (!shown || s.items.size() != 50 || s.orders.size() != kOrders) {
            std::fprintf(stderr, "first page holds %lld items, %lld orders\n",
                         static_cast<long long>(s.items.size()),
                         static_cast<long long>(s.orders.size()));
            return 1;
        }
        firstPage.push_back(*shown);
    }
    std::printf("first page: first run %.3f ms, median %.3f ms; whole reload median %.3f ms\n",
                firstPage.front(), median(firstPage), median(wholeReload));

    AppState s;
    s.config = h.getAppConfig();
    // No printers: the checkouts below print nothing.
    s.config->receipt_printer_address.clear();
    s.config->kot_printer_address.clear();
    spinChecked(s.refreshData());

    // A checkout until its future ends: the sale stored, the cart cleared. Each reload is let
    // land before the next sale, as the time between two customers does.
    std::vector<double> toClose;
    for (int run = 0; run < 20; ++run) {
        for (int k = 0; k < 3; ++k)
            s.addToCart(*h.findItemByBarcode(barcodeOf(40000 + run * 10 + k)));
        const auto a = std::chrono::steady_clock::now();
        QFuture<CheckoutOutcome> checkout = s.checkoutCart(
            std::nullopt, QStringLiteral("Cash"), QStringLiteral("Completed"), 0, s.cartTotal());
        while (!checkout.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        toClose.push_back(msSince(a));
        spinChecked(checkout.result().reloaded);
    }
    const double toCloseMs = median(toClose);
    std::printf("checkout to close: median %.3f ms, worst %.3f ms\n", toCloseMs,
                *std::max_element(toClose.begin(), toClose.end()));

    // Scan to cart line for codes far beyond the loaded pages, with the pre-fetch running.
    std::vector<double> scans;
    for (int run = 0; run < 200; ++run) {
        const QString code = barcodeOf(99000 + run);
        const qsizetype before = s.cart.size();
        const auto a = std::chrono::steady_clock::now();
        QFuture<BarcodeMatch> f = s.lookupBarcode(code);
        spin(f);
        const BarcodeMatch m = f.result();
        if (!m.item) {
            std::fprintf(stderr, "code %s not found\n", qPrintable(code));
            return 1;
        }
        s.addToCart(*m.item, {}, m.packing, m.quantity);
        scans.push_back(msSince(a));
        if (s.cart.size() != before + 1) return 1;
        if (s.cart.size() >= 30) s.clearCart();
    }
    const double scanMs = median(scans);
    std::printf("scan to cart line: median %.3f ms, worst %.3f ms (pre-fetch %s)\n", scanMs,
                *std::max_element(scans.begin(), scans.end()),
                s.isPreFetching ? "running" : "ended");

    // A weighed item's price label, far beyond the loaded pages too.
    std::vector<double> labels;
    for (int run = 0; run < 50; ++run) {
        const int n = 95000 + run * 50;  // every 50th item is weighed
        const Item item = *h.findItemByBarcode(barcodeOf(n));
        // A price label naming the item by its sku, followed by six price digits.
        const QString scan = item.sku + QStringLiteral("012345");
        const auto a = std::chrono::steady_clock::now();
        QFuture<BarcodeMatch> f = s.lookupBarcode(scan);
        spin(f);
        const BarcodeMatch m = f.result();
        if (!m.item || !m.isScale) {
            std::fprintf(stderr, "label %s not read\n", qPrintable(scan));
            return 1;
        }
        s.addToCart(*m.item, {}, m.packing, m.quantity);
        labels.push_back(msSince(a));
        if (s.cart.size() >= 30) s.clearCart();
    }
    std::printf("scale label to cart line: median %.3f ms\n", median(labels));

    // The cart totals: one full pricing run per read.
    fillCartAndRules(s);
    double total = 0;
    const double pricingMs = bench::medianMs(2001, [&] { total = s.cartTotal(); });
    std::printf("pricing %lld lines, %lld rules: median %.4f ms (total %.2f)\n",
                static_cast<long long>(s.cart.size()),
                static_cast<long long>(s.customerGroupPricingRules.size() +
                                       s.tieredPricingRules.size() + s.promotions.size()),
                pricingMs, total);

    // Right after a checkout: the cart has cleared and the reload that follows every checkout
    // runs on the store worker; the next customer's first scan must not wait for it.
    s.clearCart();
    s.selectedCustomer.reset();
    s.customerGroupPricingRules.clear();
    s.tieredPricingRules.clear();
    s.promotions.clear();
    std::vector<double> afterCheckout;
    for (int run = 0; run < 15; ++run) {
        for (int k = 0; k < 3; ++k)
            s.addToCart(*h.findItemByBarcode(barcodeOf(50000 + run * 10 + k)));
        QFuture<CheckoutOutcome> checkout = s.checkoutCart(
            std::nullopt, QStringLiteral("Cash"), QStringLiteral("Completed"), 0, s.cartTotal());
        while (!s.cart.isEmpty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const auto a = std::chrono::steady_clock::now();
        QFuture<BarcodeMatch> f = s.lookupBarcode(barcodeOf(98000 + run));
        while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const BarcodeMatch m = f.result();
        if (!m.item) return 1;
        s.addToCart(*m.item, {}, m.packing, m.quantity);
        afterCheckout.push_back(msSince(a));
        spinChecked(checkout);
        const QFuture<void> reload = checkout.result().reloaded;
        const bool reloading = !reload.isFinished();
        spinChecked(reload);
        if (run == 0)
            std::printf("first scan after a checkout came %s the reload ended\n",
                        reloading ? "before" : "after");
        s.clearCart();
    }
    const double afterCheckoutMs = median(afterCheckout);
    std::printf("scan right after a checkout: median %.3f ms, worst %.3f ms\n", afterCheckoutMs,
                *std::max_element(afterCheckout.begin(), afterCheckout.end()));

    // Search: through the state until the results are installed, and the store's indexed
    // search beside the plain scan of the same rule.
    const auto built = std::chrono::steady_clock::now();
    spinChecked(s.performSearch(QStringLiteral("warm-up"), std::nullopt));
    std::printf("search index of %d items built in %.0f ms (first search of a start)\n", kItems,
                msSince(built));
    auto store = h.database();
    auto plainScan = [&](const QString& text) {
        const QString pattern = u'%' + text + u'%';
        return store->query(QStringLiteral("items"),
                            {.where = QStringLiteral("is_available = 1 AND (name LIKE ? OR sku "
                                                     "LIKE ? OR barcode LIKE ?)"),
                             .args = {pattern, pattern, pattern},
                             .limit = 100});
    };
    const char* const fragments[] = {"077777", "Product 0999", "Family", "nothing-like-this"};
    double searchMs = 0, searchRatio = 0;
    for (const char* frag : fragments) {
        const QString text = QString::fromLatin1(frag);
        std::vector<double> t;
        for (int run = 0; run < 7; ++run) {
            const auto a = std::chrono::steady_clock::now();
            spinChecked(s.performSearch(text, std::nullopt));
            t.push_back(msSince(a));
        }
        qsizetype found = 0;
        const double indexed =
            bench::medianMs(7, [&] { found = h.searchItemsMaps(text, std::nullopt).size(); });
        const double plain = bench::medianMs(7, [&] { plainScan(text); });
        std::printf(
            "search \"%s\": %lld results, state median %.3f ms; store indexed %.3f ms, "
            "plain scan %.3f ms\n",
            frag, static_cast<long long>(found), median(t), indexed, plain);
        if (frag == fragments[0]) {  // few matches
            searchMs = median(t);
            searchRatio = indexed / plain;
        }
    }

    bench::metric("scan_to_cart_ms", scanMs, "ms");
    bench::metric("scan_after_checkout_ms", afterCheckoutMs, "ms");
    bench::metric("pricing_30_lines_ms", pricingMs, "ms");
    bench::metric("first_page_ms", firstPage.front(), "ms");
    bench::metric("checkout_to_close_ms", toCloseMs, "ms");
    bench::metric("search_ms", searchMs, "ms");
    bench::metric("search_ratio", searchRatio, "x");
    return 0;
}
