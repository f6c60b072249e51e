// Sale storage timings: insertOrder beside a bare SQLite transaction writing the same rows,
// and getOrders over a month of a busy shop.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/paths.h"
#include "services/database_helper.h"
#include "store/sqlite_store.h"
#include "bare_sqlite.h"
#include "support.h"

namespace {

using bench::die;

// Shared by cashSale and BareSale::run, so both sides of the insert timing write the same number
// of lines. The items they name are ids 1 to kLines.
constexpr int kLines = 5;

// One prepared statement, reset after each run.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : _db(db) {
        // The length -1 makes SQLite read the text up to its terminating null. The persistent flag
        // hints that the statement will be kept and run many times.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_s, nullptr) != SQLITE_OK)
            die(db, sql);
    }
    ~Stmt() { sqlite3_finalize(_s); }
    // The binders return the statement so that a whole row can be chained and ended with run().
    // Indexes start at 1 and count only the question marks, not the columns written as NULL or as
    // literals.
    Stmt& i(int idx, sqlite3_int64 v) {
        sqlite3_bind_int64(_s, idx, v);
        return *this;
    }
    Stmt& d(int idx, double v) {
        sqlite3_bind_double(_s, idx, v);
        return *this;
    }
    Stmt& t(int idx, const char* v) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer need
        // not outlive the binding.
        sqlite3_bind_text(_s, idx, v, -1, SQLITE_TRANSIENT);
        return *this;
    }
    sqlite3_stmt* handle() { return _s; }
    // Only for statements that return no rows: a SELECT that finds a row steps to SQLITE_ROW and
    // ends in die. Queries go through handle() and readRows instead.
    void run() {
        if (sqlite3_step(_s) != SQLITE_DONE) die(_db, sqlite3_sql(_s));
        // A statement must be reset before it can be bound again. Clearing the bindings then turns
        // them to NULL, so a parameter forgotten in the next run cannot keep the previous row's
        // value.
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }

private:
    sqlite3* _db;
    sqlite3_stmt* _s = nullptr;
};

sqlite3* openRaw(const QString& path) {
    sqlite3* db = bench::openRaw(path);
    // SQLite keeps this setting per connection, so each raw connection has to turn it on for its
    // inserts to pay for foreign key checks.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    return db;
}

// The rows insertOrder writes for a 5-line cash sale, through prepared statements.
class BareSale {
public:
    explicit BareSale(sqlite3* db)
        : _db(db),
          _begin(db, "BEGIN IMMEDIATE"),
          _commit(db, "COMMIT"),
          _order(db,
                 "INSERT INTO orders (customer_id, customer_name, customer_phone, customer_trn, "
                 "customer_address, table_number, order_type, status, payment_method, "
                 "cash_amount, card_amount, bank_ref, subtotal, discount, voucher_code, "
                 "voucher_discount, promo_discount, tax, total, vat_rate, vat_type, created_at, "
                 "updated_at) VALUES (NULL, NULL, NULL, NULL, NULL, NULL, ?, ?, ?, ?, ?, NULL, ?, "
                 "?, NULL, ?, ?, ?, ?, ?, ?, ?, ?)"),
          _line(db,
                "INSERT INTO order_items (order_id, item_id, item_name, price, cost, quantity, "
                "notes, discount, discount_type, pcs_in_packing) VALUES (?, ?, ?, ?, ?, ?, NULL, "
                "?, ?, ?)"),
          _stock(db, "UPDATE items SET stock = stock - ? WHERE id = ?"),
          _balance(db, "UPDATE accounts SET balance = balance + ? WHERE id = ?"),
          _posting(db,
                   "INSERT INTO account_transactions (account_id, type, amount, reference_id, "
                   "reference_type, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)") {}

    // Writes one sale in a single transaction: the order, its lines with a stock update each, then
    // the account balance and its posting. For a total of 12.5 the price includes 5% tax, so the
    // subtotal is 12.5 / 1.05 = 11.905 and the tax is the remaining 0.595.
    void run(const QByteArray& now, double total) {
        const char* at = now.constData();
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first INSERT.
        _begin.run();
        _order.t(1, "Takeaway").t(2, "Completed").t(3, "Cash").d(4, total).d(5, 0);
        _order.d(6, total / 1.05).d(7, 0).d(8, 0).d(9, 0).d(10, total - total / 1.05);
        _order.d(11, total).d(12, 5.0).t(13, "inclusive").t(14, at).t(15, at).run();
        // Has to be read before the lines go in, because each further insert on this connection
        // replaces the last row id.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(_db);
        for (int k = 0; k < kLines; ++k) {
            _line.i(1, id).i(2, 1 + k).t(3, "Item").d(4, 2.5).d(5, 1.5).d(6, 1).d(7, 0);
            _line.t(8, "amount").d(9, 1).run();
            _stock.d(1, 1).i(2, 1 + k).run();
        }
        // The balance update and the posting below both use account 1 and the same amount, which
        // keeps the two in step.
        _balance.d(1, total).i(2, 1).run();
        const QByteArray notes = "Sale Invoice #" + QByteArray::number(id) + " (Cash)";
        _posting.i(1, 1).t(2, "Cash-In").d(3, total).i(4, id).t(5, "order");
        _posting.t(6, notes.constData()).t(7, at).run();
        _commit.run();
    }

private:
    sqlite3* _db;
    Stmt _begin, _commit, _order, _line, _stock, _balance, _posting;
};

// Builds the order given to insertOrder, with the values BareSale::run binds: the same tax split,
// item ids 1 to 5, and quantity 1 at price 2.5. Five such lines make up the 12.5 that main passes.
Order cashSale(double total) {
    const DateTime now = DateTime::now();
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), total / 1.05,
            total - total / 1.05, total, now, now);
    o.payment_method = QStringLiteral("Cash");
    o.cash_amount = total;
    o.items.resize(kLines);
    for (int k = 0; k < kLines; ++k) {
        OrderItem& l = o.items[k];
        l.item_id = 1 + k;
        l.item_name = QStringLiteral("Item");
        l.price = 2.5;
        l.cost = 1.5;
        l.quantity = 1;
    }
    return o;
}

// Takes a copy so that sorting leaves the caller's samples in order. An even count yields the
// upper of the two middle values: 400 samples give index 200. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

// A month of a busy shop: 500 sales a day with 4 lines each, in one bare transaction.
void seedMonth(const QString& path, const QDate& first, int days, int perDay) {
    sqlite3* db = openRaw(path);
    Stmt begin(db, "BEGIN"), commit(db, "COMMIT");
    Stmt order(db,
               "INSERT INTO orders (customer_name, order_type, status, payment_method, "
               "cash_amount, card_amount, subtotal, discount, voucher_discount, promo_discount, "
               "tax, total, vat_rate, vat_type, created_at, updated_at) VALUES ('Walk-in', "
               "'Takeaway', 'Completed', ?, ?, ?, ?, 0, 0, 0, ?, ?, 5.0, 'inclusive', ?, ?)");
    Stmt line(db,
              "INSERT INTO order_items (order_id, item_id, item_name, price, cost, quantity, "
              "discount, discount_type, pcs_in_packing) VALUES (?, ?, 'Item', 2.5, 1.5, ?, 0, "
              "'amount', 1.0)");
    begin.run();
    for (int d = 0; d < days; ++d) {
        const DateTime day = DateTime::fromDate(first.addDays(d));
        for (int s = 0; s < perDay; ++s) {
            // Sales start at 08:00 and follow 100 seconds apart, so the 500th falls at 21:51:40.
            // From 577 sales a day on they would run past midnight, and those of the last day
            // would leave the period that main reads back.
            const QByteArray at = day.addSecs(8 * 3600 + s * 100).toIso().toUtf8();
            // Every third sale, starting with the first, is paid by card, and the full total goes
            // to just one of the two amount columns.
            const bool cash = s % 3 != 0;
            const double total = 10.0 + s % 40;
            order.t(1, cash ? "Cash" : "Card").d(2, cash ? total : 0).d(3, cash ? 0 : total);
            order.d(4, total / 1.05).d(5, total - total / 1.05).d(6, total);
            order.t(7, at.constData()).t(8, at.constData()).run();
            const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            // Item ids cycle through 1 to 11 and stay distinct within an order: sale 9 gets items
            // 10, 11, 1 and 2, with quantities 1 to 4.
            for (int k = 0; k < 4; ++k) line.i(1, id).i(2, 1 + (s + k) % 11).d(3, 1 + k).run();
        }
    }
    commit.run();
    sqlite3_close(db);
}

// What one typed column read costs: the value as SQLite holds it, texts as bytes, no
// conversion to the program's own types.
struct Tally {
    qint64 ints = 0;
    double reals = 0;
    qint64 textBytes = 0;
    qint64 nulls = 0;
    qint64 rows = 0;
};

// Steps the statement to its end and adds every column to the tally, so each value is really
// fetched. If firstColumn is given, it collects column 0 of each row, which must then be the row's
// id.
void readRows(sqlite3_stmt* s, Tally& t, std::vector<sqlite3_int64>* firstColumn) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++t.rows;
        const int n = sqlite3_column_count(s);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(s, i)) {
                case SQLITE_INTEGER:
                    t.ints += sqlite3_column_int64(s, i);
                    break;
                case SQLITE_FLOAT:
                    t.reals += sqlite3_column_double(s, i);
                    break;
                case SQLITE_TEXT:
                    static_cast<void>(sqlite3_column_text(s, i));
                    // The byte count is asked for after the text, so it is the length of the UTF-8
                    // form just fetched.
                    t.textBytes += sqlite3_column_bytes(s, i);
                    break;
                // Blobs would be counted here too, along with NULLs.
                default:
                    ++t.nulls;
            }
        }
        if (firstColumn) firstColumn->push_back(sqlite3_column_int64(s, 0));
    }
    // The loop ends on errors as well as on the last row, and only SQLITE_DONE means that all rows
    // were read.
    if (rc != SQLITE_DONE) die(sqlite3_db_handle(s), "step");
}

// The rows and columns getOrders reads (the orders of the period, then their lines and the
// lines' add-ons in IN lists of 500), through a bare sqlite3_step loop.
Tally bareOrdersRead(sqlite3* db, const QByteArray& from, const QByteArray& to) {
    Tally t;
    std::vector<sqlite3_int64> orderIds, lineIds;
    {
        // The period includes from and excludes to. The bounds are compared as text, so they need
        // the same ISO form as the stored created_at values.
        Stmt orders(db,
                    "SELECT * FROM orders WHERE created_at >= ? AND created_at < ? ORDER BY "
                    "created_at DESC");
        orders.t(1, from.constData()).t(2, to.constData());
        readRows(orders.handle(), t, &orderIds);
    }
    // Runs one query per block of up to 500 ids, and none at all for an empty list. The 15000
    // seeded orders take 30 queries and their 60000 lines another 120. Here out must not be the
    // same vector as ids, since readRows appends to it while ids is still being read.
    auto inLists = [&](const char* head, const std::vector<sqlite3_int64>& ids,
                       std::vector<sqlite3_int64>* out) {
        for (size_t at = 0; at < ids.size(); at += 500) {
            const size_t n = std::min<size_t>(500, ids.size() - at);
            std::string sql = head;
            // Three ids give "?,?,?", and the bracket opened in head is closed after the loop.
            for (size_t k = 0; k < n; ++k) sql += k ? ",?" : "?";
            sql += ")";
            Stmt s(db, sql.c_str());
            for (size_t k = 0; k < n; ++k) s.i(static_cast<int>(k + 1), ids[at + k]);
            readRows(s.handle(), t, out);
        }
    };
    inLists("SELECT * FROM order_items WHERE order_id IN (", orderIds, &lineIds);
    inLists("SELECT * FROM order_item_addons WHERE order_item_id IN (", lineIds, nullptr);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    auto store = h.database();

    // The bare transaction writes to a copy of the same seeded file, on its own connection.
    const QString barePath = paths::databaseFile() + QStringLiteral(".bare");
    // Copied before the first sale, so both sides start from the same rows and then grow by one
    // sale per round. The cast is unchecked and relies on the store being a SqliteStore.
    std::static_pointer_cast<SqliteStore>(store)->backupTo(barePath);
    sqlite3* bare = openRaw(barePath);
    BareSale bareSale(bare);

    const int warmup = 20, runs = 400;
    std::vector<double> helperMs, bareMs;
    // The two sides take turns, so a slow spell of the machine touches both. The first 20 of the
    // 420 rounds are run but not recorded. The order and the time text are built outside the timed
    // spans.
    for (int i = 0; i < warmup + runs; ++i) {
        const Order o = cashSale(12.5);
        auto a = std::chrono::steady_clock::now();
        h.insertOrder(o);
        const double helper = msSince(a);
        const QByteArray now = DateTime::now().toIso().toUtf8();
        a = std::chrono::steady_clock::now();
        bareSale.run(now, 12.5);
        const double raw = msSince(a);
        if (i >= warmup) {
            helperMs.push_back(helper);
            bareMs.push_back(raw);
        }
    }
    sqlite3_close(bare);
    QFile::remove(barePath);
    const double insertMs = median(helperMs), bareMedian = median(bareMs);
    std::printf("insertOrder, 5-line cash sale: median %.4f ms over %d runs\n", insertMs, runs);
    std::printf("bare SQLite transaction, same rows: median %.4f ms over %d runs\n", bareMedian,
                runs);
    std::printf("ratio: %.3f\n", insertMs / bareMedian);

    const QDate first(2024, 1, 1);
    const int days = 30, perDay = 500;
    auto a = std::chrono::steady_clock::now();
    // Comes after the insert timings, so those ran without the 15000 extra orders in the tables.
    seedMonth(paths::databaseFile(), first, days, perDay);
    std::printf("seeded %d orders with %d lines in %.1f ms\n", days * perDay, days * perDay * 4,
                msSince(a));
    // The end is exclusive: 30 days from 1 January give midnight of 31 January, just after the
    // last seeded day. The sales inserted above carry the current time, not a time in this period.
    const DateTime start = DateTime::fromDate(first), end = DateTime::fromDate(first.addDays(days));
    qsizetype read = 0;
    const double monthMs = bench::medianMs(5, [&] { read = h.getOrders(start, end).size(); });
    std::printf("getOrders over 30 days: %lld orders, median %.4f ms over 5 runs\n",
                static_cast<long long>(read), monthMs);
    // A read that returned any other number of orders would make the timings meaningless, so the
    // run stops with an error before any metric is reported.
    if (read != days * perDay) {
        std::fprintf(stderr, "getOrders read %lld orders\n", static_cast<long long>(read));
        return 1;
    }
    // The same rows and columns through a bare loop on a connection of its own, timed in
    // turns with getOrders so that both see the same machine.
    // Opened as the store opens its reading connections.
    sqlite3* reader = nullptr;
    // NOMUTEX drops the connection's own locking, so only one thread may use it at a time. SQLite
    // normally sets the handle even when opening fails, which lets the error be read from it.
    if (sqlite3_open_v2(paths::databaseFile().toUtf8().constData(), &reader,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        die(reader, "open");
    const QByteArray from = start.toIso().toUtf8(), to = end.toIso().toUtf8();
    std::vector<double> helperRuns, bareRuns;
    Tally tally;
    for (int run = 0; run < 7; ++run) {
        auto t0 = std::chrono::steady_clock::now();
        read = h.getOrders(start, end).size();
        helperRuns.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        // Assigned rather than added up, so the row count printed below is that of a single read.
        tally = bareOrdersRead(reader, from, to);
        bareRuns.push_back(msSince(t0));
    }
    sqlite3_close(reader);
    const double helperRead = median(helperRuns), bareRead = median(bareRuns);
    std::printf(
        "30-day read: getOrders median %.3f ms, bare step loop median %.3f ms "
        "(%lld rows), ratio %.3f\n",
        helperRead, bareRead, static_cast<long long>(tally.rows), helperRead / bareRead);

    // Gives up main's own share of the store first, so that this pointer does not keep it alive
    // past closeAndReset.
    store.reset();
    DatabaseHelper::closeAndReset();
    // Both ratios divide the helper's median by the bare one, so 1 means no overhead and larger
    // values mean a slower helper.
    bench::metric("insert_order_ratio", insertMs / bareMedian, "x");
    bench::metric("insert_order_ms", insertMs, "ms");
    bench::metric("get_orders_30d_ms", monthMs, "ms");
    bench::metric("get_orders_ratio", helperRead / bareRead, "x");
    return 0;
}
