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

constexpr int kLines = 5;

// One prepared statement, reset after each run.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_s, nullptr) != SQLITE_OK)
            die(db, sql);
    }
    ~Stmt() { sqlite3_finalize(_s); }
    Stmt& i(int idx, sqlite3_int64 v) {
        sqlite3_bind_int64(_s, idx, v);
        return *this;
    }
    Stmt& d(int idx, double v) {
        sqlite3_bind_double(_s, idx, v);
        return *this;
    }
    Stmt& t(int idx, const char* v) {
        sqlite3_bind_text(_s, idx, v, -1, SQLITE_TRANSIENT);
        return *this;
    }
    void run() {
        if (sqlite3_step(_s) != SQLITE_DONE) die(_db, sqlite3_sql(_s));
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }

private:
    sqlite3* _db;
    sqlite3_stmt* _s = nullptr;
};

sqlite3* openRaw(const QString& path) {
    sqlite3* db = bench::openRaw(path);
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

    void run(const QByteArray& now, double total) {
        const char* at = now.constData();
        _begin.run();
        _order.t(1, "Takeaway").t(2, "Completed").t(3, "Cash").d(4, total).d(5, 0);
        _order.d(6, total / 1.05).d(7, 0).d(8, 0).d(9, 0).d(10, total - total / 1.05);
        _order.d(11, total).d(12, 5.0).t(13, "inclusive").t(14, at).t(15, at).run();
        const sqlite3_int64 id = sqlite3_last_insert_rowid(_db);
        for (int k = 0; k < kLines; ++k) {
            _line.i(1, id).i(2, 1 + k).t(3, "Item").d(4, 2.5).d(5, 1.5).d(6, 1).d(7, 0);
            _line.t(8, "amount").d(9, 1).run();
            _stock.d(1, 1).i(2, 1 + k).run();
        }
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
            const QByteArray at = day.addSecs(8 * 3600 + s * 100).toIso().toUtf8();
            const bool cash = s % 3 != 0;
            const double total = 10.0 + s % 40;
            order.t(1, cash ? "Cash" : "Card").d(2, cash ? total : 0).d(3, cash ? 0 : total);
            order.d(4, total / 1.05).d(5, total - total / 1.05).d(6, total);
            order.t(7, at.constData()).t(8, at.constData()).run();
            const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            for (int k = 0; k < 4; ++k) line.i(1, id).i(2, 1 + (s + k) % 11).d(3, 1 + k).run();
        }
    }
    commit.run();
    sqlite3_close(db);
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
    std::static_pointer_cast<SqliteStore>(store)->backupTo(barePath);
    sqlite3* bare = openRaw(barePath);
    BareSale bareSale(bare);

    const int warmup = 20, runs = 400;
    std::vector<double> helperMs, bareMs;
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
    seedMonth(paths::databaseFile(), first, days, perDay);
    std::printf("seeded %d orders with %d lines in %.1f ms\n", days * perDay, days * perDay * 4,
                msSince(a));
    const DateTime start = DateTime::fromDate(first), end = DateTime::fromDate(first.addDays(days));
    qsizetype read = 0;
    const double monthMs = bench::medianMs(5, [&] { read = h.getOrders(start, end).size(); });
    std::printf("getOrders over 30 days: %lld orders, median %.4f ms over 5 runs\n",
                static_cast<long long>(read), monthMs);
    if (read != days * perDay) {
        std::fprintf(stderr, "getOrders read %lld orders\n", static_cast<long long>(read));
        return 1;
    }

    store.reset();
    DatabaseHelper::closeAndReset();
    bench::metric("insert_order_ratio", insertMs / bareMedian, "x");
    bench::metric("insert_order_ms", insertMs, "ms");
    bench::metric("get_orders_30d_ms", monthMs, "ms");
    return 0;
}
