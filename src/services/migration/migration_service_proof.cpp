// The read-back of a run: the tables it wrote into a store of this system are read through
// the application's own reads, so a store that the application cannot open is never called
// a success.
#include <QDate>
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "migration_service.h"
#include "migration_values.h"
#include "models/models.h"
#include "models/record_fields.h"
#include "services/database_helper.h"
#include "store/store.h"

using namespace migration_values;

namespace {

// Orders read at once by one period read of the proof, and the threads that read periods.
constexpr qint64 kOrdersPerPeriod = 2000;
constexpr qsizetype kProofThreads = 3;

// The earliest bound of all time; with allTimeEnd it frames the period list and the expense,
// purchase and collections reads.
DateTime allTimeStart() {
    return DateTime::fromDate(QDate(1, 1, 1));
}

// The parse result is dereferenced unchecked, which holds only because the text is a fixed
// literal; keep it in a form DateTime::parse takes.
DateTime allTimeEnd() {
    return *DateTime::parse(QStringLiteral("9999-12-31T23:59:59.999999"));
}

// A period bound at or before the stored stamp `text` (which may carry a zone): its own
// digits as a local time.
std::optional<DateTime> boundAt(const QString& text) {
    // The cuts end after the milliseconds, the seconds and the date, longest first.
    // "2024-03-05T10:20:30.123456+02:00" is cut to "2024-03-05T10:20:30.123", so the zone is
    // dropped and the bound never lies after the stamp's own digits. A text shorter than a cut
    // skips it, and one that parses at no length gives no bound.
    for (const int n : {23, 19, 10}) {
        if (text.size() < n) continue;
        if (std::optional<DateTime> d = DateTime::parse(QStringView(text).left(n))) return d;
    }
    return std::nullopt;
}

// Reads one stored row as the application's record of `table` does; throws what it throws.
void readRow(const QString& table, const Row& row) {
    // The record built is thrown away, as only the exception matters. Names are matched in lower
    // case, and a table not listed here passes without being read.
    if (table == u"categories") {
        Category::fromMap(row);
    } else if (table == u"items") {
        Item::fromMap(row);
    } else if (table == u"product_packings") {
        ProductPacking::fromMap(row);
    } else if (table == u"addons") {
        Addon::fromMap(row);
    } else if (table == u"customers") {
        Customer::fromMap(row);
    } else if (table == u"users") {
        User::fromMap(row);
    } else if (table == u"suppliers") {
        Supplier::fromMap(row);
    } else if (table == u"accounts") {
        Account::fromMap(row);
    } else if (table == u"orders") {
        Order::fromMap(row);
    } else if (table == u"order_items") {
        OrderItem::fromMap(row);
    } else if (table == u"order_item_addons") {
        (void)fields::reqText(row, u"addon_name");
        (void)fields::reqReal(row, u"price");
        (void)fields::optInt(row, u"addon_id");
        (void)fields::reqInt(row, u"order_item_id");
    } else if (table == u"expenses") {
        Expense::fromMap(row);
    } else if (table == u"purchases") {
        Purchase::fromMap(row);
    } else if (table == u"purchase_items") {
        // The purchase read names the line's item as the record's ingredient.
        Row line = row;
        line.set(QStringLiteral("ingredient_id"), row.value(u"item_id"));
        PurchaseItem::fromMap(line);
    }
}

}  // namespace

// Called once a bulk read has failed, to find the row behind it: each table in the given order is
// read by id, and the first row whose record throws is named. It costs a full read of the tables
// in the worst case, which is acceptable because the run is failing anyway.
QString MigrationService::unreadable(Store& db, const QStringList& tables,
                                     const std::exception& failure) {
    constexpr int kPage = 500;
    for (const QString& table : tables) {
        try {
            // Ordering by id keeps the pages from overlapping. The loop ends on a page shorter
            // than 500 rows, so a table of exactly 500 rows takes one more, empty read.
            for (int offset = 0;; offset += kPage) {
                const Rows page = db.query(
                    table, {.orderBy = QStringLiteral("id"), .limit = kPage, .offset = offset});
                for (const Row& r : page) {
                    try {
                        readRow(table, r);
                    } catch (const std::exception& e) {
                        return QStringLiteral("The application cannot read table ") + table +
                               QStringLiteral(", row id ") + textOf(r.value(u"id")) +
                               QStringLiteral(": ") + errorText(e);
                    }
                }
                if (page.size() < kPage) break;
            }
        } catch (const std::exception&) {
            // The table itself cannot be read row by row: the read's own failure tells.
        }
    }
    // Reached when each row converts on its own or the tables could not be paged; the message then
    // names the tables together and carries the text of the original failure.
    return QStringLiteral("The application cannot read ") + tables.join(QStringLiteral(", ")) +
           QStringLiteral(": ") + errorText(failure);
}

// The result holds at least two bounds in rising order, and period i runs from bound i to bound i
// + 1. With 5,000 orders of distinct, readable stamps the cuts fall at the 2,000th and the
// 4,000th, giving four bounds and three periods.
QList<DateTime> MigrationService::periodsOf(Store& db, bool withOrders) {
    // All time, cut where the stored stamps of the orders pass each 2,000 orders, so that
    // a period read holds few orders at once.
    QList<DateTime> bounds{allTimeStart()};
    if (withOrders) {
        qint64 seenStamps = 0;
        const QString end = allTimeEnd().toIso();
        db.scan(
            QStringLiteral("SELECT created_at FROM orders ORDER BY created_at"), {},
            [&](const ResultRow& r) {
                // The counter goes up for each row, whatever its stamp. A stamp that is not text,
                // or that boundAt cannot read, gives no cut, and the period simply grows until the
                // next multiple of 2,000.
                if (++seenStamps % kOrdersPerPeriod != 0 || r.kind(0) != ResultRow::Kind::Text) {
                    return;
                }
                const std::optional<DateTime> b = boundAt(r.text(0));
                if (!b) return;
                const QString at = b->toIso();
                // Keeps the bounds strictly rising and inside all time. When thousands of orders
                // share one stamp the cut is not repeated, so that period holds more than 2,000
                // orders.
                if (bounds.back().toIso() < at && at < end) bounds << *b;
            });
    }
    bounds << allTimeEnd();
    return bounds;
}

// Reads the orders through getOrders period by period, then fetches by id those that no period
// returned. There are as many workers as periods, but at least one and at most three: two bounds
// give one worker, four or more give three.
void MigrationService::proveOrders(Store& db, const QList<DateTime>& periods, QStringList& proven) {
    const QStringList tables = {QStringLiteral("orders"), QStringLiteral("order_items"),
                                QStringLiteral("order_item_addons")};
    // The periods are read on a few threads at once, each over a connection of its own.
    const int workers =
        static_cast<int>(std::clamp<qsizetype>(periods.size() - 1, 1, kProofThreads));
    // What one worker owns. Each thread touches just its own entry, so the sets need no lock, and
    // they are merged after the join.
    struct Worker {
        std::shared_ptr<Store> store;
        QSet<qint64> read;
        std::exception_ptr failure;
    };
    std::vector<Worker> work(static_cast<size_t>(workers));
    // The stores are opened here on the calling thread, before a worker starts, so a failure to
    // open one leaves no thread running.
    for (Worker& w : work) w.store = _target->readStore();
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto readPeriods = [&](Worker& w) {
        try {
            const std::unique_ptr<DatabaseHelper> helper = DatabaseHelper::over(w.store);
            // The shared counter hands each period to one worker. Period i needs bound i + 1,
            // hence the end test, and a failure in one worker stops the others before their next
            // period.
            for (int i = next++; i + 1 < periods.size() && !failed; i = next++) {
                checkCancelled();
                for (const Order& o : helper->getOrders(periods[i], periods[i + 1])) {
                    if (o.id) w.read.insert(*o.id);
                }
            }
        } catch (...) {
            // An exception that left a thread's function would end the process, so it is kept here
            // and rethrown on the calling thread. A cancel raised by checkCancelled travels the
            // same way.
            w.failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    // Worker 0 runs on the calling thread, so the loop starts at 1 and a single period starts no
    // thread.
    for (int t = 1; t < workers; ++t) threads.emplace_back(readPeriods, std::ref(work[t]));
    readPeriods(work[0]);
    // The sets and failures may be read only after this join. Workers that stopped early have
    // incomplete sets, but these are never used, because the failure that stopped them is thrown
    // below.
    for (std::thread& t : threads) t.join();
    QSet<qint64> read;
    for (Worker& w : work) {
        if (!w.failure) {
            read.unite(w.read);
            continue;
        }
        try {
            std::rethrow_exception(w.failure);
        } catch (const MigrationCancelled&) {
            // A cancel passes on unchanged; in the general handler it would be reported as an
            // unreadable table.
            throw;
        } catch (const std::exception& e) {
            throw AppError(unreadable(db, tables, e));
        }
    }
    // Orders whose stamp no period holds are read one by one, as the invoice search does.
    const std::unique_ptr<DatabaseHelper> helper = DatabaseHelper::over(work[0].store);
    // The ids still to be read singly. The first worker's store can be used again here, since its
    // thread's work has ended.
    QList<qint64> rest;
    db.scan(QStringLiteral("SELECT id FROM orders"), {}, [&](const ResultRow& r) {
        if (r.kind(0) == ResultRow::Kind::Integer && !read.contains(r.integer(0))) {
            rest << r.integer(0);
        }
    });
    for (const qint64 id : rest) {
        checkCancelled();
        try {
            // An order that is listed but not found counts as unreadable. The error is caught just
            // below, so its text reaches the log through unreadable().
            if (!helper->getOrderById(id)) throw AppError(QStringLiteral("Order not found"));
        } catch (const std::exception& e) {
            throw AppError(unreadable(db, tables, e));
        }
    }
    // Adds one entry to the summary line, such as "orders (5000 by period, 2 by id)".
    proven << QStringLiteral("orders (") + QString::number(read.size()) +
                  QStringLiteral(" by period, ") + QString::number(rest.size()) +
                  QStringLiteral(" by id)");
}

// Reads back just the tables that a mapping of this run filled, each through the helper call the
// application uses, and throws at the first one that fails. Counts are reported, not compared with
// the number of rows written.
void MigrationService::proveTarget() {
    // Only a store of this system is read back: it has its configuration table.
    bool store = false;
    for (const QString& t : _target->getTables()) {
        if (t.compare(u"app_config", Qt::CaseInsensitive) == 0) store = true;
    }
    if (!store) return;
    QSet<QString> written;
    for (int i = 0; i < _mappings.size(); ++i) {
        // _stats runs parallel to _mappings. Names are lower-cased because has() compares them
        // with lower-case literals.
        if (_stats[i].run) written.insert(_mappings[i].targetTable.toLower());
    }
    const auto has = [&](std::initializer_list<const char*> tables) {
        for (const char* t : tables) {
            if (written.contains(QLatin1String(t))) return true;
        }
        return false;
    };
    // Without one of these tables there is nothing to read back, and no validation line is logged.
    if (!has({"categories", "items", "product_packings", "addons", "customers", "users",
              "suppliers", "accounts", "orders", "order_items", "order_item_addons", "expenses",
              "purchases", "purchase_items"})) {
        return;
    }

    const std::shared_ptr<Store> db = _target->readStore();
    const std::unique_ptr<DatabaseHelper> helper = DatabaseHelper::over(db);
    QStringList proven;
    // Runs one read after a check for cancel and notes its row count. On failure the listed tables
    // are searched for the row to name, so `tables` must cover all that the read touches.
    const auto prove = [&](const QString& what, const QStringList& tables,
                           const std::function<qsizetype()>& read) {
        checkCancelled();
        qsizetype n = 0;
        try {
            n = read();
        } catch (const MigrationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            throw AppError(unreadable(*db, tables, e));
        }
        proven << what + QStringLiteral(" (") + QString::number(n) + u')';
    };
    const DateTime first = allTimeStart();
    const DateTime last = allTimeEnd();
    if (has({"categories"})) {
        prove(QStringLiteral("categories"), {QStringLiteral("categories")},
              [&] { return helper->getCategories().size(); });
    }
    if (has({"items"})) {
        prove(QStringLiteral("items"), {QStringLiteral("items")},
              [&] { return helper->getItems().size(); });
    }
    if (has({"product_packings"})) {
        prove(QStringLiteral("packings"), {QStringLiteral("product_packings")},
              [&] { return helper->getItemPackings().size(); });
    }
    if (has({"addons"})) {
        prove(QStringLiteral("add-ons"), {QStringLiteral("addons")},
              [&] { return helper->getAddons().size(); });
    }
    if (has({"customers"})) {
        prove(QStringLiteral("customers"), {QStringLiteral("customers")},
              [&] { return helper->getCustomers().size(); });
    }
    if (has({"users"})) {
        prove(QStringLiteral("users"), {QStringLiteral("users")},
              [&] { return helper->getAllUsers().size(); });
    }
    if (has({"suppliers"})) {
        prove(QStringLiteral("suppliers"), {QStringLiteral("suppliers")},
              [&] { return helper->getSuppliers().size(); });
    }
    if (has({"accounts"})) {
        prove(QStringLiteral("accounts"), {QStringLiteral("accounts")},
              [&] { return helper->getAccounts().size(); });
    }
    const QStringList sales = {QStringLiteral("orders"), QStringLiteral("order_items"),
                               QStringLiteral("order_item_addons")};
    const bool orders = has({"orders", "order_items", "order_item_addons"});
    // The scan for period bounds does not go through prove(), so cancel is checked here first.
    checkCancelled();
    const QList<DateTime> periods = periodsOf(*db, orders);
    if (orders) {
        proveOrders(*db, periods, proven);
        prove(QStringLiteral("pending deliveries"), sales,
              [&] { return helper->getPendingDeliveryOrders().size(); });
    }
    if (has({"expenses"})) {
        prove(QStringLiteral("expenses"), {QStringLiteral("expenses")},
              [&] { return helper->getExpenses(first, last).size(); });
    }
    // Either table triggers the read, and both are listed so that a bad line is found as well as a
    // bad header.
    if (has({"purchases", "purchase_items"})) {
        prove(QStringLiteral("purchases"),
              {QStringLiteral("purchases"), QStringLiteral("purchase_items")},
              [&] { return helper->getPurchases(first, last).size(); });
    }
    if (orders) {
        // One report over all time: the sales collections, summed by the store.
        prove(QStringLiteral("sales collections report"), sales, [&] {
            const reports::SalesCollections c = helper->getSalesCollections(first, last);
            return static_cast<qsizetype>(c.invoiceCount);
        });
    }
    // Reached only when no read above has thrown, so the line lists reads that succeeded, for
    // example "categories (12), items (340)."
    log(LogLevel::info, QStringLiteral("Validation - Read back through the application: ") +
                            proven.join(QStringLiteral(", ")) + u'.');
}
