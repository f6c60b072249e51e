// The catalogue and wastage screens over 100,000 loaded items: the filter of one keystroke
// that matches nothing (every item looked at), a keystroke in the catalogue's search field to
// its table, the screen's work for each page the pre-fetch appends (it must not grow with the
// items already loaded), and a fragment typed into the wastage screen's item picker to its
// list.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "screens/inventory/catalogue_filter.h"
#include "screens/inventory/menu_management.h"
#include "screens/inventory/wastage_screen.h"
#include "services/database_helper.h"
#include "state/app_state.h"
#include "support.h"
#include "ui_support.h"
#include "widgets/app_typeahead.h"
#include "widgets/data_table.h"

namespace {

constexpr int kItems = 100000;

using bench::Clock;
using bench::median;
using bench::msSince;
using bench::spinUntil;
using bench::worst;

void fillStore() {
    DatabaseHelper::instance().database()->transaction(
        [](Store& tx) { bench::insertCatalogue(tx, kItems, 6); });
}

// One typed character, as the keyboard sends it.
void key(QWidget* w, QChar c) {
    bench::sendKey(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
}

// Each keystroke of each word, from the key to the frame that shows its result.
std::vector<double> typeWords(QLineEdit* field, const QStringList& words,
                              const std::function<bool(const QString&)>& shows) {
    std::vector<double> out;
    for (const QString& word : words) {
        field->clear();
        QCoreApplication::processEvents();
        for (int len = 1; len <= word.size(); ++len) {
            const auto a = Clock::now();
            key(field, word.at(len - 1));
            const bool shown = spinUntil([&] { return shows(word.left(len)); });
            QCoreApplication::processEvents();  // the frame
            out.push_back(msSince(a));
            if (!shown) {
                std::fprintf(stderr, "\"%s\" never showed\n", qPrintable(word.left(len)));
                std::exit(1);
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper::instance().getAppConfig();  // opens and seeds the store
    const auto fillStart = Clock::now();
    fillStore();
    std::printf("catalogue of %d items stored in %.0f ms\n", kItems, msSince(fillStart));

    // The catalogue screen is there before the lists load, so that each pre-fetch page's
    // notification is timed around the screen's own handler.
    AppState state;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    Clock::time_point handlerStart;
    QObject::connect(&state, &AppState::changed, [&] { handlerStart = Clock::now(); });
    auto* catalogue = new MenuManagement(state, &window);
    std::vector<std::pair<qsizetype, double>> pages;
    quint64 generation = 0;
    QObject::connect(&state, &AppState::changed, [&] {
        const double ms = msSince(handlerStart);
        if (state.catalogueGeneration() == generation && state.items.size() > 50) {
            pages.push_back({state.items.size(), ms});
        }
        generation = state.catalogueGeneration();
    });
    layout->addWidget(catalogue);
    window.resize(1280, 760);
    window.show();
    catalogue->tabs()->setCurrentIndex(1);

    const auto loadStart = Clock::now();
    QFuture<void> init = state.init();
    spinUntil([&] { return init.isFinished(); });
    if (!spinUntil([&] { return !state.isPreFetching && state.items.size() >= kItems + 11; },
                   600000)) {
        std::fprintf(stderr, "the pre-fetch did not finish\n");
        return 1;
    }
    std::printf("%lld items loaded in %.0f ms (%zu pages)\n",
                static_cast<long long>(state.items.size()), msSince(loadStart), pages.size());
    std::vector<double> all, first, last;
    for (size_t i = 0; i < pages.size(); ++i) {
        all.push_back(pages[i].second);
        if (i < 50) first.push_back(pages[i].second);
        if (i + 50 >= pages.size()) last.push_back(pages[i].second);
    }
    const double pageMs = median(all);
    std::printf(
        "screen's work per pre-fetch page: median %.4f ms, worst %.4f ms; first 50 "
        "pages %.4f ms, last 50 pages (%lld items loaded) %.4f ms\n",
        pageMs, worst(all), median(first), static_cast<long long>(state.items.size()),
        median(last));

    // The filter alone, for a text nothing holds: every item is looked at.
    CatalogueFilter filter;
    filter.sync(state.items, state.catalogueGeneration());
    int flip = 0;
    const double filterMs = bench::medianMs(41, [&] {
        filter.setQuery(++flip % 2 ? QStringLiteral("zqx") : QStringLiteral("zqy"), std::nullopt,
                        30);
        if (!filter.shown().isEmpty()) std::exit(1);
    });
    std::printf("filter with no match over %lld items: median %.3f ms\n",
                static_cast<long long>(state.items.size()), filterMs);

    // Keystrokes in the catalogue's search field, to the table showing their rows.
    DataTable* table = catalogue->itemsTable();
    const std::vector<double> keys =
        typeWords(catalogue->itemSearchField(),
                  {QStringLiteral("Family"), QStringLiteral("zqxw"), QStringLiteral("SKU-0999"),
                   QStringLiteral("6290000077")},
                  [&](const QString& text) {
                      if (catalogue->itemSearchText != text) return false;
                      if (table->rowCount() == 0) return table->showsEmptyText();
                      return table->cellText(0, 1).toLower().contains(text.toLower()) ||
                             table->cellText(0, 3).toLower().contains(text.toLower());
                  });
    const double keystrokeMs = median(keys);
    std::printf("catalogue keystroke to table: median %.3f ms, worst %.3f ms over %zu keystrokes\n",
                keystrokeMs, worst(keys), keys.size());

    // The wastage screen's picker: a fragment typed, to the list of matching items.
    auto* wastageWindow = new QWidget;
    auto* wastageLayout = new QVBoxLayout(wastageWindow);
    const auto buildStart = Clock::now();
    auto* wastage = new WastageScreen(state, wastageWindow);
    std::printf("wastage screen built over the loaded items in %.1f ms\n", msSince(buildStart));
    wastageLayout->addWidget(wastage);
    wastageWindow->resize(1280, 760);
    wastageWindow->show();
    wastageWindow->activateWindow();
    QLineEdit* pickerField = wastage->itemPicker()->lineEdit();
    pickerField->setFocus();
    QCoreApplication::processEvents();
    const std::vector<double> picks = typeWords(
        pickerField,
        {QStringLiteral("0777"), QStringLiteral("Family Pack 1"), QStringLiteral("zq")},
        [&](const QString& text) {
            const QStringList listed = wastage->itemPicker()->listedTexts();
            return wastage->itemPicker()->text() == text &&
                   (listed.isEmpty() || listed.first().toLower().contains(text.toLower()));
        });
    const double pickMs = median(picks);
    std::printf(
        "wastage picker fragment to list: median %.3f ms, worst %.3f ms over %zu "
        "keystrokes\n",
        pickMs, worst(picks), picks.size());
    delete wastageWindow;

    bench::metric("catalogue_filter_ms", filterMs, "ms");
    bench::metric("ui_catalogue_keystroke_ms", keystrokeMs, "ms");
    bench::metric("catalogue_page_redraw_ms", pageMs, "ms");
    bench::metric("ui_wastage_pick_ms", pickMs, "ms");
    return 0;
}
