// Administration reads over a year of a busy shop (180,000 orders, 100,000 items): the sums of
// a shift of 2,000 sales read from the store, and a keystroke in the promotions' item picker
// to its list (the picker's typing delay left out: the search is started at the key).
#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <vector>

#include "services/database_helper.h"
#include "state/app_state.h"
#include "support.h"
#include "ui_support.h"
#include "widgets/store_picker.h"

namespace {

// Changing the order count changes the spacing of the orders too, since seed() always spreads them
// over one year.
constexpr int kOrders = 180000;
constexpr int kItems = 100000;
constexpr int kShiftSales = 2000;
constexpr int kExpenses = 3000;

using bench::Clock;
using bench::msSince;

// seed() takes these in turn by i % 4, so each method gets a quarter of the orders.
const char* const kMethods[] = {"Cash", "Card", "Split", "Credit"};

// A year of orders, one every ~175 s, ending now; the shift starts before the last kShiftSales.
DateTime seed(Store& store) {
    const DateTime start = DateTime::now().addDays(-365);
    // Whole-number division: 31,536,000 s / 180,000 gives 175, not 175.2. The remainder adds up,
    // so the last order falls about ten hours before now and none lies in the future.
    const qint64 step = 365LL * 24 * 3600 / kOrders;
    DateTime shiftStart;
    // One transaction around all the inserts; otherwise SQLite would commit each row on its own
    // and the fill would take far longer.
    store.transaction([&](Store& tx) {
        bench::insertCatalogue(tx, kItems, 1);
        const QString order = QStringLiteral(
            "INSERT INTO orders (order_type, status, payment_method, cash_amount, card_amount, "
            "subtotal, tax, total, created_at, updated_at) VALUES ('Takeaway', ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)");
        for (int i = 0; i < kOrders; ++i) {
            const DateTime at = start.addSecs(qint64(i) * step);
            // Order 178,000 is the first of the shift. The start is put one second before it, so
            // the order counts whether the reader compares with > or >=.
            if (i == kOrders - kShiftSales) shiftStart = at.addSecs(-1);
            const QString method = QString::fromLatin1(kMethods[i % 4]);
            // Totals run from 5 to 204 and repeat every 200 orders, so the shift's 2,000 sales
            // hold ten full rounds of them.
            const double total = 5.0 + i % 200;
            // The cash and card columns are filled only for Split, half each: a total of 7 stores
            // 3.5 and 3.5. The other methods store 0 in both, so their amount has to come from the
            // total. Every 50th order is left pending.
            tx.execute(
                order,
                {i % 50 == 0 ? QStringLiteral("Pending Delivery") : QStringLiteral("Completed"),
                 method, method == u"Split" ? total / 2 : 0.0, method == u"Split" ? total / 2 : 0.0,
                 total, total * 0.05, total, at.toIso(), at.toIso()});
        }
        // One expense every 10,512 s, paid in full; 36 of the 3,000 fall after the shift's start.
        for (int i = 0; i < kExpenses; ++i) {
            const DateTime at = start.addSecs(qint64(i) * (365LL * 24 * 3600 / kExpenses));
            tx.execute(
                QStringLiteral("INSERT INTO expenses (category_id, account_id, title, amount, "
                               "amount_paid, payment_method, created_at) "
                               "VALUES (1, 1, 'Supplies', ?, ?, 'Cash', ?)"),
                {12.5, 12.5, at.toIso()});
        }
    });
    return shiftStart;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this has to be set
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    h.getAppConfig();  // opens and seeds the store
    const auto fillStart = Clock::now();
    // The shift exists only in memory; getShiftMetrics() is handed the object itself.
    Shift shift;
    shift.id = 1;
    shift.user_id = 1;
    shift.username = QStringLiteral("Owner");
    shift.start_time = seed(*h.database());
    shift.starting_cash = 100.0;
    shift.status = QStringLiteral("Open");
    std::printf("%d orders, %d items and %d expenses stored in %.0f ms\n", kOrders, kItems,
                kExpenses, msSince(fillStart));

    ShiftMetrics m;
    // Each run overwrites m, so the sums printed below are those of the last run.
    const double shiftMs = bench::medianMs(41, [&] { m = h.getShiftMetrics(shift); });
    std::printf("shift sums over %d sales: cash %.2f, card %.2f, expenses %.2f; median %.3f ms\n",
                kShiftSales, m.cashSales, m.cardSales, m.paidExpenses, shiftMs);

    AppState state;
    // Declared after the state so that it is destroyed first, taking the picker, its child, with
    // it while the state is still alive.
    QWidget window;
    auto* picker = new StorePicker(state, QStringLiteral("Buy Item"),
                                   {.withPackings = false, .limit = 50}, &window);
    picker->setParent(&window);
    window.resize(600, 400);
    window.show();
    QLineEdit* field = picker->lineEdit();
    field->setFocus();
    bool answered = false;
    QObject::connect(picker, &StorePicker::searched, [&] { answered = true; });
    std::vector<double> keys;
    for (const QString& word : {QStringLiteral("Family Pack 09"), QStringLiteral("SKU-0777"),
                                QStringLiteral("zqx"), QStringLiteral("62900000123")}) {
        // Clearing the field and handling what follows from it stay outside the timed part.
        field->clear();
        QCoreApplication::processEvents();
        for (const QChar c : word) {
            // Lowered before the key is sent, so an answer to an earlier text cannot end this wait
            // and an immediate one is not missed.
            answered = false;
            const auto a = Clock::now();
            // Only digits get their true key code; other characters go as Key_A. The field inserts
            // the event's text, so the code does not matter there.
            bench::sendKey(field, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
            picker->searchNow();
            if (!bench::spinUntil([&] { return answered; })) {
                std::fprintf(stderr, "no answer for \"%s\"\n", qPrintable(field->text()));
                return 1;
            }
            QCoreApplication::processEvents();  // the frame
            // One sample per character, 36 over the four words.
            keys.push_back(msSince(a));
        }
    }
    const double keyMs = bench::median(keys);
    std::printf("item picker keystroke to list: median %.3f ms, worst %.3f ms over %zu keys\n",
                keyMs, bench::worst(keys), keys.size());

    bench::metric("shift_metrics_ms", shiftMs, "ms");
    bench::metric("item_picker_search_ms", keyMs, "ms");
    return 0;
}
