// The sales screen over a 100,000-item catalogue, measured through its widgets: from the
// scanner's Enter in the barcode field to the new cart line shown, and from a keystroke in
// the search field to the product list showing that text's results.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "screens/pos/cart_table.h"
#include "screens/pos/pos_screen.h"
#include "screens/pos/product_grid.h"
#include "services/database_helper.h"
#include "state/app_state.h"
#include "support.h"
#include "ui_support.h"

namespace {

constexpr int kItems = 100000;

using bench::Clock;
using bench::median;
using bench::msSince;
using bench::spinUntil;
using bench::worst;

using bench::catalogueBarcode;
using bench::catalogueName;

// One transaction holds the whole catalogue, which spares a commit per item.
void fillStore() {
    DatabaseHelper::instance().database()->transaction(
        [](Store& tx) { bench::insertCatalogue(tx, kItems, 6); });
}

void key(QWidget* w, int k, const QString& text) {
    bench::sendKey(w, k, text);
}

// Sends one key event per character. Digits get their own key code, '7' becoming Key_0 + 7; all
// other characters go out as Key_A, and the text of the event carries the real character into the
// field.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) key(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    h.getAppConfig();  // opens and seeds the store

    const auto fillStart = Clock::now();
    fillStore();
    std::printf("catalogue of %d items stored in %.0f ms\n", kItems, msSince(fillStart));

    AppState state;
    QFuture<void> init = state.init();
    // Waits by running the event loop rather than blocking, so work queued to this thread during
    // init can still be delivered.
    spinUntil([&] { return init.isFinished(); });
    // Declared after state, so the window and the screen it owns are destroyed before the state
    // that the screen was given.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new PosScreen(state, &window);
    layout->addWidget(screen);
    window.resize(1280, 720);
    window.show();
    const auto prefetchStart = Clock::now();
    // Both conditions are needed: the flag alone would also hold before a pre-fetch had begun, and
    // the count alone could be reached while one was still running. The limit is ten minutes.
    if (!spinUntil([&] { return !state.isPreFetching && state.items.size() >= kItems + 11; },
                   600000)) {
        std::fprintf(stderr, "the pre-fetch did not finish (%lld items)\n",
                     static_cast<long long>(state.items.size()));
        return 1;
    }
    std::printf("pre-fetch of %lld items ended after %.0f ms\n",
                static_cast<long long>(state.items.size()), msSince(prefetchStart));
    // The condition is never true, so this simply handles events for 200 ms and lets pending work
    // settle before the scans are timed.
    spinUntil([] { return false; }, 200);

    // Scan to cart line: codes all over the catalogue, each a new line at the end.
    QLineEdit* field = screen->barcodeField();
    CartTable* table = screen->cartTable();
    std::vector<double> scans;
    for (int run = 0; run < 300; ++run) {
        // Each scan adds one line, so the cart is emptied after every 30 and new lines land at
        // indexes 0 to 29. This keeps the cart's size from growing over the 300 scans.
        if (state.cart.size() >= 30) {
            state.clearCart();
            spinUntil([] { return false; }, 5);
        }
        // Run 0 takes item 1, run 1 item 7920 and run 13 item 2948, after wrapping past 100,000.
        // 7919 shares no factor with kItems, so the 300 items all differ.
        const int n = 1 + (run * 7919) % kItems;
        const QString name = catalogueName(n);
        typeText(field, catalogueBarcode(n));
        // The count before Enter is also the index the new line will have. The barcode is already
        // typed by now, so only the handling of Enter is timed.
        const qsizetype lines = state.cart.size();
        const auto a = Clock::now();
        key(field, Qt::Key_Return, QStringLiteral("\r"));
        // The cart, the widget row and the item name must all agree, so a line present in the
        // state but not yet visible does not stop the clock.
        const bool shown = spinUntil([&] {
            if (state.cart.size() != lines + 1) return false;
            QWidget* row = table->rowFor(static_cast<int>(lines));
            return row && row->isVisible() && state.cart.last().item_name == name;
        });
        // The frame that shows it.
        QCoreApplication::processEvents();
        scans.push_back(msSince(a));
        if (!shown) {
            std::fprintf(stderr, "scan of %s showed no line\n", qPrintable(catalogueBarcode(n)));
            return 1;
        }
    }
    const double scanMs = median(scans);
    std::printf("scan to cart line: median %.3f ms, worst %.3f ms over %zu scans\n", scanMs,
                worst(scans), scans.size());

    // Search keystrokes: each prefix's results are known beforehand from the store.
    QLineEdit* search = screen->searchField();
    ProductGrid* grid = screen->productGrid();
    // Typed one character at a time, these give 6 + 6 + 12 + 8 = 32 timed keystrokes.
    const QStringList words = {QStringLiteral("Family"), QStringLiteral("077777"),
                               QStringLiteral("Product 0999"), QStringLiteral("SKU-0456")};
    // A keystroke notifies twice: the search starts, then its results are installed.
    int notifications = 0;
    QObject::connect(&state, &AppState::changed, [&notifications] { ++notifications; });
    std::vector<double> keystrokes;
    for (const QString& word : words) {
        std::vector<double> perWord;
        for (int len = 1; len <= word.size(); ++len) {
            const QString prefix = word.left(len);
            // Queried before the clock starts, so the check costs nothing in the measured time.
            const Rows expected = h.searchItemsMaps(prefix, std::nullopt);
            const QString first =
                expected.isEmpty() ? QString() : expected.front().value(u"name").toString();
            const int before = notifications;
            const auto a = Clock::now();
            // Only the last character is sent; the field still holds the earlier ones from the
            // previous passes.
            key(search,
                prefix.back().isDigit() ? Qt::Key_0 + prefix.back().digitValue() : Qt::Key_A,
                QString(prefix.back()));
            const bool shown = spinUntil([&] {
                // Without this test the grid of the previous prefix could pass as the answer when
                // both prefixes give the same count and the same first product.
                if (notifications < before + 2) return false;
                if (!state.isSearching || grid->count() != expected.size()) return false;
                // With no results there is no first tile to compare, and the empty grid is enough.
                if (expected.isEmpty()) return true;
                ProductTile* tile = grid->tileFor(0);
                return tile && tile->name() == first &&
                       state.searchResults.size() == expected.size();
            });
            QCoreApplication::processEvents();
            const double ms = msSince(a);
            if (!shown) {
                std::fprintf(stderr, "search \"%s\" never showed its results\n",
                             qPrintable(prefix));
                return 1;
            }
            perWord.push_back(ms);
            keystrokes.push_back(ms);
        }
        std::printf("search \"%s\": keystrokes median %.3f ms, worst %.3f ms\n", qPrintable(word),
                    median(perWord), worst(perWord));
        // The next word must start from an empty field, or its first prefix would be appended to
        // this word. Waiting for the search to end keeps its notifications out of the next count.
        search->clear();
        spinUntil([&] { return !state.isSearching; });
    }
    const double searchMs = median(keystrokes);
    std::printf("search keystroke to grid: median %.3f ms, worst %.3f ms over %zu keystrokes\n",
                searchMs, worst(keystrokes), keystrokes.size());

    // Pasted texts far longer than any name: a 40,000-character text (which the search field
    // would hold) and a megabyte (which only a direct call can give), each timed with the
    // peak memory of the process after it.
    QString pasted;
    pasted.reserve(1 << 20);
    // The letters step by 15 through the alphabet, a, p, e and so on, repeating every 26
    // characters. The LL suffix matters because i * 7919 reaches about 8.3 billion, beyond a
    // 32-bit int.
    for (int i = 0; i < (1 << 20); ++i) pasted += QChar(char16_t(u'a' + (i * 7919LL) % 26));
    // Times both search calls together, though the printed count is that of the first alone.
    const auto longSearch = [&](qsizetype length) {
        const auto a = Clock::now();
        const Rows found = h.searchItemsMaps(pasted.left(length), std::nullopt);
        h.searchCatalogue(pasted.left(length), 20);
        const double ms = msSince(a);
        std::printf("search of %lld characters: %.3f ms, %lld found, peak memory %.1f MiB\n",
                    static_cast<long long>(length), ms, static_cast<long long>(found.size()),
                    bench::peakMemoryMiB());
        return ms;
    };
    // The shorter text goes first because peak memory never falls: after the megabyte search, its
    // figure would include that search's peak.
    const double long40k = longSearch(40000);
    const double long1m = longSearch(1 << 20);

    // Metrics are printed only here, so a run that gave up earlier with status 1 reports none.
    bench::metric("ui_scan_to_line_ms", scanMs, "ms");
    bench::metric("ui_search_to_grid_ms", searchMs, "ms");
    bench::metric("search_40000_chars_ms", long40k, "ms");
    bench::metric("search_1mib_ms", long1m, "ms");
    bench::metric("search_peak_memory_mib", bench::peakMemoryMiB(), "MiB");
    return 0;
}
