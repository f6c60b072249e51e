// Opening an existing store (configure + repair on open), the cost of the PIN hash, the
// supervisor check against many users, and a restore while the till keeps selling.
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <thread>

#include "screens/admin/pin_verify_dialog.h"
#include "services/database_helper.h"
#include "support.h"

namespace {

// The metric name supervisor_pin_50_users_ms spells this number out, so changing the count means
// renaming the metric too.
constexpr int kUsers = 50;
constexpr int kOrders = 15000;

// Counts on from the users already stored, so the total comes to kUsers, seeded ones included, and
// a second call adds nothing. Clerk 7 gets PIN 6007; these PINs all begin with 6, so none of them
// equals the wrong PIN 9731 tried in main.
void addUsers() {
    DatabaseHelper& h = DatabaseHelper::instance();
    for (int i = int(h.getAllUsers().size()); i < kUsers; ++i) {
        h.insertUser(User(QStringLiteral("Clerk %1").arg(i),
                          QStringLiteral("6%1").arg(i, 3, 10, QChar('0')),
                          QStringLiteral("Cashier")));
    }
}

Order sale(const DateTime& at) {
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 20, 1, 21, at, at);
    o.payment_method = QStringLiteral("Card");
    o.card_amount = 21;
    return o;
}

// 30 days of 15,000 sales of 4 lines each.
void addOrders() {
    auto db = DatabaseHelper::instance().database();
    const DateTime now = DateTime::now();
    db->transaction([&](Store& tx) {
        for (int d = 0; d < kOrders; ++d) {
            // 2,592,000 is 30 days in seconds, so sales lie about 172.8 s apart going back from
            // now: d = 1 gives -172 after truncation and d = 14999 gives -2,591,827. The product
            // passes the 32-bit range, hence the qint64 cast before multiplying.
            const DateTime at = now.addSecs(-static_cast<qint64>(d) * 2592000 / kOrders);
            const qint64 id = tx.insert(QStringLiteral("orders"), sale(at).toMap());
            for (int l = 0; l < 4; ++l) {
                // Product ids cycle through 1 to 5: d = 3, l = 2 gives 1.
                OrderItem line(1 + (d + l) % 5, QStringLiteral("Product %1").arg(l), 5, 3, 1);
                line.order_id = id;
                tx.insert(QStringLiteral("order_items"), line.toMap());
            }
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    h.database();  // create and seed once
    // Closing here makes every timed run below open a store that already exists.
    DatabaseHelper::closeAndReset();

    const double openMs = bench::medianMs(21, [] {
        DatabaseHelper::instance().database();
        DatabaseHelper::closeAndReset();
    });
    std::printf("open and repair an existing store: %.3f ms (median of 21)\n", openMs);

    // Hashed once outside the timing, so the pinMatches figure holds no hashing by protectPin.
    const QString stored = DatabaseHelper::protectPin(QStringLiteral("3749"));
    const double protectMs =
        bench::medianMs(11, [] { DatabaseHelper::protectPin(QStringLiteral("1234")); });
    const double matchMs =
        bench::medianMs(11, [&] { DatabaseHelper::pinMatches(QStringLiteral("3749"), stored); });
    std::printf("protectPin: %.3f ms, pinMatches: %.3f ms (median of 11)\n", protectMs, matchMs);

    addUsers();
    const double supervisorMs = bench::medianMs(11, [] {
        // A search that ended early on a match would look faster than a full one, so any other
        // answer aborts the run.
        if (checkSupervisorPin(QStringLiteral("9731")) != SupervisorCheck::NoMatch) std::abort();
    });
    std::printf(
        "wrong supervisor PIN against %d users: %.3f ms (median of 11; one PIN test "
        "after another would take about %.0f ms)\n",
        int(h.getAllUsers().size()), supervisorMs, (kUsers + 1) * matchMs);

    addOrders();
    // Taken before the till thread starts, so its sales are not in the backup.
    const std::optional<QString> backup = h.backupDatabase(true);
    if (!backup) return 1;
    // The till sells throughout: the restore waits for the sale in progress and the sales
    // after it wait for the restore.
    std::atomic<bool> stop = false;
    std::atomic<int> sold = 0;
    // A sale that throws is not counted and the loop goes on; an exception leaving the thread
    // would end the process. The restores begin only after 20 sales have succeeded, so the till is
    // known to be running.
    std::thread till([&] {
        while (!stop) {
            try {
                h.insertOrder(sale(DateTime::now()));
                ++sold;
            } catch (const std::exception&) {
            }
        }
    });
    while (sold < 20) QThread::yieldCurrentThread();
    std::vector<double> restores;
    for (int run = 0; run < 3; ++run) {
        const auto start = bench::Clock::now();
        if (!h.restoreDatabase(*backup)) return 1;
        restores.push_back(bench::msSince(start));
    }
    // Must come before join, since the till loops until it sees this flag.
    stop = true;
    till.join();
    const double restoreMs = bench::median(restores);
    std::printf("restore of %d orders while selling: %.1f ms (median of 3, %d sales meanwhile)\n",
                kOrders, restoreMs, sold.load());

    bench::metric("open_repair_ms", openMs, "ms");
    bench::metric("pin_match_ms", matchMs, "ms");
    bench::metric("supervisor_pin_50_users_ms", supervisorMs, "ms");
    bench::metric("restore_ms", restoreMs, "ms");
    return 0;
}
