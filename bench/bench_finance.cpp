// Finance reads over a year of a busy shop: the outstanding amounts of 5,000 credit
// customers over 100,000 ledger rows (one grouped read, beside one ledger read per customer
// as a list of cards would do), and the first page of a cash drawer's 180,000 postings.
#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

#include "services/database_helper.h"
#include "support.h"

namespace {

constexpr int kCustomers = 5000;
constexpr int kLedgerRows = 100000;
constexpr int kDrawerPostings = 180000;
// Together with the drawer's postings this makes 200,000 rows, of which the i % 10 test in seed()
// sends nine in ten to the drawer. The two counts must keep that 9 to 1 ratio, or the printed
// number of drawer postings no longer holds.
constexpr int kOtherPostings = 20000;
constexpr int kPage = 100;  // the accounts screen's page

void seed(Store& store) {
    // A fixed seed gives the same customers and amounts on each run; only the dates move with the
    // clock.
    QRandomGenerator rng(16);
    const DateTime yearAgo = DateTime::now().addDays(-365);
    store.transaction([&](Store& tx) {
        // The ids the store hands out are kept, as the ledger rows below refer to them.
        QList<qint64> customers;
        for (int i = 0; i < kCustomers; ++i) {
            customers << tx.insert("customers", Row{{"name", QStringLiteral("Customer %1").arg(i)},
                                                    {"phone", QStringLiteral("050%1").arg(i)},
                                                    {"credit_limit", 5000.0},
                                                    {"created_at", yearAgo.toIso()}});
        }
        // About twenty rows per customer, two thirds of them sales. Amounts run from 0.01 to
        // 499.99, as the upper bound is excluded. At 315 s apart the last row still falls before
        // now.
        for (int i = 0; i < kLedgerRows; ++i) {
            const bool sale = rng.bounded(3) != 0;
            tx.insert("customer_ledger",
                      Row{{"customer_id", customers[rng.bounded(kCustomers)]},
                          {"type", sale ? "sale" : "payment"},
                          {"amount", double(rng.bounded(1, 50000)) / 100.0},
                          {"notes", sale ? "Credit sale" : "Installment"},
                          {"created_at", yearAgo.addSecs(qint64(i) * 315).toIso()}});
        }
        // The page reads in main() ask for account 1, so the drawer's id here has to stay the same
        // as there.
        const qint64 drawer = 1, bank = 3;
        for (int i = 0; i < kDrawerPostings + kOtherPostings; ++i) {
            // i = 0, 10, 20 and so on go to the bank: 20,000 of the 200,000, which leaves 180,000
            // for the drawer.
            const bool toDrawer = i % 10 != 0;
            tx.insert("account_transactions",
                      Row{{"account_id", toDrawer ? drawer : bank},
                          {"type", i % 7 == 0 ? "Cash-Out" : "Cash-In"},
                          {"amount", double(rng.bounded(1, 90000)) / 100.0},
                          {"reference_id", i},
                          {"reference_type", "order"},
                          {"notes", QStringLiteral("Sale #%1").arg(i)},
                          {"created_at", yearAgo.addSecs(qint64(i) * 157).toIso()}});
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    auto store = h.database();
    seed(*store);
    // Reopen so the repair's indexes and a cold statement cache are what the screens meet.
    DatabaseHelper::closeAndReset();
    // The handle taken before the close is replaced, and opening the store here keeps that cost
    // out of the first measurement.
    store = h.database();

    qsizetype owing = 0;
    const double groupedMs =
        bench::medianMs(7, [&] { owing = h.getCustomerOutstandingBalances().size(); });
    // The list of customers is read untimed, so the figure below holds the ledger reads alone.
    const QList<Customer> customers = h.getCustomers();
    const double perCustomerMs = bench::medianMs(3, [&] {
        // The sum only makes the loop touch each amount, as a card would. It is no balance, since
        // payments are added like sales.
        double sum = 0;
        for (const Customer& c : customers) {
            for (const Row& r : h.getCustomerLedger(*c.id)) sum += r.value(u"amount").toDouble();
        }
        static_cast<void>(sum);
    });
    qsizetype pageRows = 0;
    const double firstPageMs =
        bench::medianMs(9, [&] { pageRows = h.getAccountTransactionsPage(1, kPage).size(); });
    const Rows first = h.getAccountTransactionsPage(1, kPage);
    // The cursor is built from the first page's last row, so this read goes on where that page
    // ended. back() needs a page with rows, which the seeded drawer provides.
    const double nextPageMs = bench::medianMs(
        9, [&] { h.getAccountTransactionsPage(1, kPage, PostingCursor::after(first.back())); });
    // Reads all of the drawer's postings at once, for contrast with the pages; it is printed but
    // not recorded as a metric.
    const double wholeLedgerMs =
        bench::medianMs(3, [&] { static_cast<void>(h.getAccountTransactions(1).size()); });

    std::printf("customers with ledger rows: %lld of %d (%d rows)\n", static_cast<long long>(owing),
                kCustomers, kLedgerRows);
    std::printf("outstanding amounts, one grouped read:     %8.2f ms\n", groupedMs);
    std::printf("outstanding amounts, one read per customer: %8.2f ms\n", perCustomerMs);
    std::printf(
        "drawer postings: %d; first page of %lld: %.2f ms; second page: %.2f ms; whole "
        "ledger: %.2f ms\n",
        kDrawerPostings, static_cast<long long>(pageRows), firstPageMs, nextPageMs, wholeLedgerMs);
    bench::metric("ledger_balances_5000_ms", groupedMs, "ms");
    // Above 1 the grouped read wins: 500 ms against 10 ms would give 50.
    bench::metric("ledger_balances_grouped_speedup", perCustomerMs / groupedMs, "x");
    bench::metric("account_ledger_first_page_ms", firstPageMs, "ms");
    return 0;
}
