// Where the report reads run: beside the till, never behind it. Locally they read on the
// store's read-only connections while a sale's transaction is open; in SQL Server mode on a
// connection of their own, whose longer time-out neither ends a long read at the till's time-out
// nor closes the till's connection.
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <semaphore>
#include <thread>

#include "reports_fixture.h"
#include "services/schema.h"
#include "store/sqlite_store.h"
#include "support/store_variant.h"

using namespace reports;
using namespace std::chrono_literals;

namespace {

const ReportPeriod kMonth = days("2025-03-01", "2025-03-31");

TEST_F(ReportsTest, ReadsRunWhileTheTillHoldsItsTransaction) {
    const qint64 milk = addItem("Milk", 2, 100);
    addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                   {line(milk, "Milk", 3, 2, 2)}));

    // The till is in the middle of a sale: its transaction is open and holds the store.
    std::binary_semaphore entered(0), leave(0);
    std::thread till([&] {
        db->transaction([&](Store& tx) {
            tx.rawUpdate("UPDATE items SET stock = stock - 1 WHERE id = ?", {milk});
            entered.release();
            leave.acquire();
        });
    });
    entered.acquire();
    auto read = std::async(std::launch::async, [&] {
        return std::make_pair(h.getSalesCollections(kMonth.from(), kMonth.to()),
                              h.getItemWiseReport(kMonth.from(), kMonth.to()));
    });
    const bool answered = read.wait_for(20s) == std::future_status::ready;
    leave.release();
    till.join();
    ASSERT_TRUE(answered) << "the report read waited for the till's transaction";
    const auto [collections, itemWise] = read.get();
    EXPECT_EQ(collections.invoiceCount, 1);
    ASSERT_EQ(itemWise.rows.size(), 1);
    EXPECT_EQ(itemWise.rows[0].name, "Milk");
}

// A helper over another store (the migration's read-back of its target) reads that store's
// lines: the summaries are the open store's, and a migrated store has none or stale ones.
TEST_F(ReportsTest, AHelperOverAnotherStoreReadsItsLinesNotTheOpenStoresSummaries) {
    VELKA_SQLITE_ONLY("a copy of the store's file");
    const qint64 milk = addItem("Milk", 2, 100);
    addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                   {line(milk, "Milk", 3, 2, 2)}));
    ASSERT_TRUE(DatabaseHelper::reportSummariesReady());

    // The copy gets a sale written around the helper, and loses its summaries.
    QTemporaryDir dir;
    const QString path = dir.filePath("target.db");
    db->execute(QStringLiteral("VACUUM INTO '%1'").arg(path));
    auto other = SqliteStore::open(path);
    for (const QString& t : schema::summaryTables()) other->execute("DROP TABLE " + t);
    other->rawUpdate(
        "INSERT INTO orders (order_type, status, payment_method, subtotal, tax, total, "
        "card_amount, created_at, updated_at) VALUES ('Takeaway', 'Completed', 'Card', 7, 0, 7, "
        "7, '2025-03-05T09:00:00.000', '2025-03-05T09:00:00.000')");

    const auto helper = DatabaseHelper::over(other);
    const SalesCollections there = helper->getSalesCollections(kMonth.from(), kMonth.to());
    EXPECT_EQ(there.invoiceCount, 2);
    EXPECT_DOUBLE_EQ(there.totalSales, 13.0);
    EXPECT_DOUBLE_EQ(there.card, 7.0);
    EXPECT_EQ(helper->getItemWiseReport(kMonth.from(), kMonth.to()).rows.size(), 1);
    EXPECT_EQ(h.getSalesCollections(kMonth.from(), kMonth.to()).invoiceCount, 1);
    other->close();
}

// Delays the answers to requests whose text holds one of `fragments` (the test server runs
// each client connection on its own thread).
void delayAnswers(QStringList fragments, std::chrono::milliseconds delay) {
    sqlserver_test::server().setInterceptor(
        [fragments, delay](const tdsfixture::Request& r, tdsfixture::Reply&) {
            const QString sql = QString::fromStdU16String(r.sql);
            for (const QString& f : fragments) {
                if (sql.contains(f)) {
                    std::this_thread::sleep_for(delay);
                    break;
                }
            }
            return false;
        });
}

TEST_F(ReportsTest, OnSqlServerReadsOutlastTheTillsTimeOutOnAConnectionOfTheirOwn) {
    if (!sqlServerVariant() || realSqlServerVariant()) {
        GTEST_SKIP() << "the test server's delayed answers, in SQL Server mode";
    }
    const qint64 milk = addItem("Milk", 2, 100);
    addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                   {line(milk, "Milk", 3, 2, 2)}));
    // The till's statements time out after 300 ms, the reports' after 5 s.
    DatabaseHelper::closeAndReset();
    DatabaseHelper::setSqlServerTimeoutsForTesting(0ms, 300ms);
    DatabaseHelper::setReportQueryTimeoutForTesting(5000ms);
    struct Restore {
        ~Restore() {
            sqlserver_test::server().setInterceptor({});
            DatabaseHelper::setSqlServerTimeoutsForTesting(0ms, 0ms);
            DatabaseHelper::setReportQueryTimeoutForTesting(0ms);
            DatabaseHelper::closeAndReset();
        }
    } restore;
    db = h.database();
    ASSERT_TRUE(DatabaseHelper::reportSummariesReady());
    tdsfixture::TdsServer& server = sqlserver_test::server().server();
    const int tillOnly = server.connections();

    // A report read of 800 ms: past the till's time-out, within the reports'.
    delayAnswers({QStringLiteral("FROM report_days")}, 800ms);
    EXPECT_EQ(h.getSalesCollections(kMonth.from(), kMonth.to()).invoiceCount, 1);
    EXPECT_EQ(server.connections(), tillOnly + 1);  // the reports' own connection
    EXPECT_EQ(h.getAccounts().size(), 3u);          // the till's is still open
    EXPECT_EQ(server.connections(), tillOnly + 1);

    // The same wait on the till's connection is its time-out, and closes only that one.
    delayAnswers({QStringLiteral("FROM report_days"), QStringLiteral("FROM [accounts]")}, 800ms);
    EXPECT_THROW(h.getAccounts(), StoreError);
    EXPECT_EQ(h.getSalesCollections(kMonth.from(), kMonth.to()).invoiceCount, 1);
    EXPECT_EQ(server.connections(), tillOnly + 1);
    sqlserver_test::server().setInterceptor({});
    EXPECT_EQ(h.getAccounts().size(), 3u);  // connects again
    EXPECT_EQ(server.connections(), tillOnly + 2);
}

}  // namespace
