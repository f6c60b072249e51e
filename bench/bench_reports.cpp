// Report reads over a generated year of a busy shop (fixed seed): each tab's read through
// DatabaseHelper (from the report summaries) beside hand-written SQL over the lines on a bare
// SQLite connection that computes the same numbers into the same data sets. Prints per tab the
// time of a year's load and the ratio, the first page of the tabs that list records, the
// rebuild of the summaries, checkouts at a till while report tabs and exports run, and a
// factory reset of the year.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "bare_sqlite.h"
#include "platform/paths.h"
#include "services/database_helper.h"
#include "services/reports/report_loader.h"
#include "services/reports/report_sheets.h"
#include "services/xlsx/xlsx_writer.h"
#include "state/app_state.h"
#include "support.h"

using namespace reports;

namespace {

using bench::die;
using bench::openRaw;

// Sizes of the generated shop. The orders are spread evenly over the year, about 493 a day, and
// item, customer and supplier ids run from 1 up to their count, so a random id in that range
// refers to a row that exists.
constexpr int kOrders = 180000;
constexpr int kItems = 2000;
constexpr int kCustomers = 2000;
constexpr int kSuppliers = 50;
constexpr int kPurchases = 500;
constexpr int kExpenses = 3000;
constexpr int kWastage = 2000;
// First day of the data. 2025 has 365 days, which the day arithmetic in generateYear and the
// period in main both rely on.
const QDate kYear(2025, 1, 1);

// One prepared statement: bind, step, read columns, reset.
class Stmt {
public:
    // Compiles the SQL once, and the destructor frees it. The UTF-8 copy only has to live through
    // the prepare call, since SQLite keeps its own text, which run and next later quote on an
    // error.
    Stmt(sqlite3* db, const QString& sql) : _db(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), -1, &_s, nullptr) != SQLITE_OK)
            die(db, text.constData());
    }
    ~Stmt() { sqlite3_finalize(_s); }
    // A copy would finalize the same statement handle a second time, so copying is ruled out.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // The binders return the statement so that a row can be written as one chain ending in run.
    // Placeholders count from 1, while the column readers below count from 0.
    Stmt& i(int idx, sqlite3_int64 v) {
        sqlite3_bind_int64(_s, idx, v);
        return *this;
    }
    Stmt& d(int idx, double v) {
        sqlite3_bind_double(_s, idx, v);
        return *this;
    }
    Stmt& t(int idx, const QByteArray& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries, such as
        // the result of iso, that may be gone before the statement is stepped.
        sqlite3_bind_text(_s, idx, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& null(int idx) {
        sqlite3_bind_null(_s, idx);
        return *this;
    }
    // Binds the same text to every placeholder.
    Stmt& all(const QByteArray& v) {
        // Serves the balance sheet, where every placeholder is the same date. A statement without
        // placeholders has a count of 0 and passes through untouched.
        for (int k = 1; k <= sqlite3_bind_parameter_count(_s); ++k) t(k, v);
        return *this;
    }
    // For statements that return no rows: even a row counts as an error here. The reset afterwards
    // makes the statement ready for the next set of values.
    void run() {
        if (sqlite3_step(_s) != SQLITE_DONE) die(_db, sqlite3_sql(_s));
        reset();
    }
    // Returns true while there is a row to read and false at the end, and the column readers are
    // meaningful only after true. It does not reset, so a finished query is simply left to the
    // destructor.
    bool next() {
        const int rc = sqlite3_step(_s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) die(_db, sqlite3_sql(_s));
        return false;
    }
    // SQLite refuses new bindings on a statement that is still stepping, so the reset comes first.
    // Clearing then turns every placeholder to NULL, so a value from one row cannot slip into the
    // next.
    void reset() {
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    // SQLite reads NULL as 0 here and in integer, so where NULL has a meaning of its own the
    // caller has to ask isNull first.
    double real(int c) const { return sqlite3_column_double(_s, c); }
    sqlite3_int64 integer(int c) const { return sqlite3_column_int64(_s, c); }
    bool isNull(int c) const { return sqlite3_column_type(_s, c) == SQLITE_NULL; }
    QString text(int c) const {
        // The length is passed along instead of being searched for. A NULL column gives a null
        // pointer and length 0, hence a null string; optText is there to tell that apart from
        // stored text.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(_s, c)),
                                 sqlite3_column_bytes(_s, c));
    }
    std::optional<QString> optText(int c) const {
        if (isNull(c)) return std::nullopt;
        return text(c);
    }
    // Text that does not parse becomes a default DateTime instead of stopping the read.
    DateTime stamp(int c) const { return DateTime::parse(text(c)).value_or(DateTime()); }

private:
    sqlite3* _db;
    sqlite3_stmt* _s = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(db, sql);
}

// Both the generated rows and the bounds of the hand-written queries go through this function, so
// the SQL can compare times as plain text in one format.
QByteArray iso(const DateTime& t) {
    return t.toIso().toUtf8();
}

// ---- The generated year -----------------------------------------------------------------------

struct Generated {
    // The ids with the most completed orders and the most completed lines, used for the two tabs
    // that need one customer or one item. 0 means none was found, as real ids start at 1.
    qint64 busiestCustomer = 0;
    qint64 busiestItem = 0;
};

// Writes the year straight into the tables on a bare connection, going around DatabaseHelper, so
// the caller must have closed the helper's connection before and must open it again afterwards.
// The seed is fixed and every value is drawn in sequence from one generator: an added, removed or
// moved draw changes all the data that follows it.
Generated generateYear(const QString& path) {
    std::mt19937 rng(17);
    // Gives 0 to n - 1, with n above 0. The standard fixes the output of mt19937 but not that of
    // the distributions, so a plain remainder yields the same year with every standard library.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Whole cents from 0 up to just below max: money(40) ends at 39.99.
    auto money = [&](int max) { return pick(max * 100) / 100.0; };
    auto stampOn = [&](int day) {
        // Opening hours: from 07:00:00 to 21:59:59 of the given day.
        return DateTime::fromDate(kYear.addDays(day)).addSecs(7 * 3600 + pick(15 * 3600));
    };

    sqlite3* db = openRaw(path);
    exec(db, "PRAGMA foreign_keys = OFF");
    // One transaction for the whole year; otherwise each of the many inserts would be committed on
    // its own.
    exec(db, "BEGIN");
    // The rows below are inserted under explicit ids from 1 on, so any already in these tables
    // would collide with them.
    exec(db, "DELETE FROM items");
    exec(db, "DELETE FROM customers");
    exec(db, "DELETE FROM suppliers");
    exec(db, "DELETE FROM customer_ledger");
    // Categories are kept, and all items go into the one with the lowest id.
    const qint64 category = [&] {
        Stmt s(db, "SELECT MIN(id) FROM categories");
        s.next();
        return s.integer(0);
    }();

    Stmt item(db,
              "INSERT INTO items (id, category_id, name, price, cost, stock, unit, "
              "low_stock_alert) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Indexed by item id, so slot 0 stays unused. The order lines copy their price and cost from
    // here.
    std::vector<double> price(kItems + 1), cost(kItems + 1);
    for (int i = 1; i <= kItems; ++i) {
        cost[i] = 1 + money(40);
        // A fixed markup of 40 percent: a cost of 10 sells at 14.
        price[i] = cost[i] * 1.4;
        item.i(1, i).i(2, category).t(3, "Item " + QByteArray::number(i)).d(4, price[i]);
        // Each tenth item is sold by weight, which the order loop recognises by the same id % 10
        // test. Stock runs from 0 to 499 and the alert level from 0 to 39, so some items start out
        // low on stock.
        item.d(5, cost[i]).d(6, pick(500)).t(7, i % 10 == 0 ? "Kg" : "Pcs").d(8, pick(40)).run();
    }
    Stmt customer(db,
                  "INSERT INTO customers (id, name, phone, credit_limit, customer_group, "
                  "created_at) VALUES (?, ?, ?, 5000, 'Retail', '2024-01-01T00:00:00.000')");
    for (int c = 1; c <= kCustomers; ++c) {
        customer.i(1, c).t(2, "Customer " + QByteArray::number(c));
        customer.t(3, "050" + QByteArray::number(c)).run();
    }
    Stmt supplier(db, "INSERT INTO suppliers (id, name, balance) VALUES (?, ?, ?)");
    for (int s = 1; s <= kSuppliers; ++s) {
        supplier.i(1, s).t(2, "Supplier " + QByteArray::number(s)).d(3, money(5000)).run();
    }

    Stmt order(db,
               "INSERT INTO orders (customer_id, customer_name, order_type, status, "
               "payment_method, cash_amount, card_amount, subtotal, discount, voucher_discount, "
               "promo_discount, tax, total, vat_rate, vat_type, created_at, updated_at) VALUES "
               "(?, ?, 'Takeaway', ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 5.0, 'inclusive', ?, ?)");
    Stmt line(db,
              "INSERT INTO order_items (order_id, item_id, item_name, price, cost, quantity, "
              "discount, discount_type, pcs_in_packing) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt addon(db,
               "INSERT INTO order_item_addons (order_item_id, addon_id, addon_name, price) "
               "VALUES (?, 1, 'Gift Wrapping', ?)");
    Stmt posting(db,
                 "INSERT INTO account_transactions (account_id, type, amount, reference_id, "
                 "reference_type, notes, created_at) VALUES (?, 'Cash-In', ?, ?, 'order', "
                 "'Sale', ?)");
    Stmt ledger(db,
                "INSERT INTO customer_ledger (customer_id, type, amount, order_id, notes, "
                "created_at) VALUES (?, ?, ?, ?, 'Credit', ?)");

    QHash<qint64, int> perCustomer, perItem;
    for (int n = 0; n < kOrders; ++n) {
        // Integer division walks through the year in order: orders 0 to 493 fall on day 0, order
        // 494 on day 1 and the last on day 364. The product stays below 66 million and fits an
        // int.
        const int day = n * 365 / kOrders;
        const QByteArray at = iso(stampOn(day));
        const int s = pick(100);
        // About 92 percent of the orders are completed, 5 percent await delivery and 3 percent are
        // cancelled, so the status filters of the reports have something to leave out.
        const char* status = s < 92 ? "Completed" : s < 97 ? "Pending Delivery" : "Cancelled";
        const int m = pick(100);
        // 45 percent cash, 35 card, 10 split, 8 credit and 2 with no method at all, which is
        // stored as NULL.
        const char* method = m < 45   ? "Cash"
                             : m < 80 ? "Card"
                             : m < 90 ? "Split"
                             : m < 98 ? "Credit"
                                      : nullptr;
        const bool credit = method && QByteArray(method) == "Credit";
        // A credit sale needs a customer to owe the money, so it gets one without a further draw.
        // Of the others about three in ten get one, and 0 stands for no customer.
        const qint64 cust = credit || pick(10) < 3 ? 1 + pick(kCustomers) : 0;

        struct Line {
            int item;
            double qty, discount;
            bool percent;
            double addon;
        };
        std::vector<Line> lines;
        double total = 0;
        // One to seven lines. The draw sits in the loop's initialiser, so it is made once per
        // order.
        for (int k = 1 + pick(7); k > 0; --k) {
            Line l{1 + pick(kItems), 1.0 + pick(3), 0, false, 0};
            // Goods sold by weight get a fractional quantity, from 0.25 to 2.24, in place of the 1
            // to 3 pieces.
            if (l.item % 10 == 0) l.qty = 0.25 + money(2);
            if (pick(10) == 0) {
                l.percent = true;
                l.discount = 5 + pick(20);
            }
            if (pick(10) == 0) l.addon = 1 + money(5);
            const double gross = (price[l.item] + l.addon) * l.qty;
            // The same arithmetic as the SQL of lineTotal. With price 14, an add-on of 2, quantity
            // 2 and 10 percent off, gross is 32 and the line adds 28.8. Lines without a percentage
            // have a discount of 0 here.
            total += gross - (l.percent ? gross * l.discount / 100 : 0);
            lines.push_back(l);
        }
        const double discount = pick(20) == 0 ? money(5) : 0;
        total -= discount;
        // A split sale is 40 percent cash, and the card part below is the remainder rather than 60
        // percent, so that the two add up to the total. Credit and missing methods leave both at
        // 0.
        const double cash = method && QByteArray(method) == "Split"  ? total * 0.4
                            : method && QByteArray(method) == "Cash" ? total
                                                                     : 0;
        const double card = method && QByteArray(method) == "Split"  ? total - cash
                            : method && QByteArray(method) == "Card" ? total
                                                                     : 0;
        if (cust)
            order.i(1, cust).t(2, "Customer " + QByteArray::number(cust));
        else
            order.null(1).null(2);
        order.t(3, status);
        if (method)
            order.t(4, method);
        else
            order.null(4);
        // Prices include 5 percent VAT, so the net amount is total / 1.05 and the tax is the rest:
        // 105 splits into 100 and 5.
        order.d(5, cash).d(6, card).d(7, total / 1.05).d(8, discount).d(9, total - total / 1.05);
        order.d(10, total).t(11, at).t(12, at).run();
        // Read at once, because the next insert on this connection replaces it, and the lines,
        // ledger and account rows all need the order's id.
        const qint64 id = sqlite3_last_insert_rowid(db);
        for (const Line& l : lines) {
            // Name, price and cost are stored on the line itself, so the sales reports can work
            // without the item's present values.
            line.i(1, id).i(2, l.item).t(3, "Item " + QByteArray::number(l.item));
            line.d(4, price[l.item]).d(5, cost[l.item]).d(6, l.qty).d(7, l.discount);
            line.t(8, l.percent ? "percentage" : "amount").d(9, 1.0).run();
            // The last inserted row is still the order line just written, which is the parent the
            // add-on needs. It has to follow directly on that insert.
            if (l.addon > 0) addon.i(1, sqlite3_last_insert_rowid(db)).d(2, l.addon).run();
            if (QByteArray(status) == "Completed") ++perItem[l.item];
        }
        // Only completed sales move money. A credit sale becomes a debt in the ledger, one with
        // cash or card money is posted to an account, and a sale without a method leaves no
        // posting.
        if (QByteArray(status) == "Completed") {
            if (cust) ++perCustomer[cust];
            if (credit)
                ledger.i(1, cust).t(2, "sale").d(3, total).i(4, id).t(5, at).run();
            else if (cash > 0 || card > 0)
                posting.i(1, cash > 0 ? 1 : 3).d(2, total).i(3, id).t(4, at).run();
        }
    }
    // Customers' payments are spread at random over the year and tied to no order, hence the NULL
    // order id. They bring down the balances that the credit sales built up.
    for (int p = 0; p < 2000; ++p) {
        ledger.i(1, 1 + pick(kCustomers)).t(2, "payment").d(3, money(200)).null(4);
        ledger.t(5, iso(stampOn(pick(365)))).run();
    }

    Stmt purchase(db,
                  "INSERT INTO purchases (supplier_id, supplier_name, total_amount, amount_paid, "
                  "due_amount, payment_method, account_id, created_at) VALUES (?, ?, ?, ?, ?, "
                  "'Cash', 1, ?)");
    Stmt pline(db,
               "INSERT INTO purchase_items (purchase_id, item_id, pcs_in_packing, quantity, "
               "unit_cost, previous_qty, new_qty) VALUES (?, ?, ?, ?, ?, 0, 0)");
    for (int p = 0; p < kPurchases; ++p) {
        const int s = 1 + pick(kSuppliers);
        // About half the purchases are paid in full and half are paid by half: 200 then leaves 100
        // paid and 100 due.
        const double total = 100 + money(3000), paid = pick(2) ? total : total / 2;
        purchase.i(1, s).t(2, "Supplier " + QByteArray::number(s)).d(3, total).d(4, paid);
        purchase.d(5, total - paid).t(6, iso(stampOn(pick(365)))).run();
        const qint64 id = sqlite3_last_insert_rowid(db);
        for (int k = 1 + pick(10); k > 0; --k) {
            // About a third of the lines are packings of 12 pieces, so a read that forgets to
            // multiply by the packing would show up in the stock figures.
            pline.i(1, id).i(2, 1 + pick(kItems)).d(3, pick(3) ? 1.0 : 12.0);
            pline.d(4, 1 + pick(20)).d(5, 1 + money(30)).run();
        }
    }
    Stmt expense(db,
                 "INSERT INTO expenses (category_id, supplier_id, title, amount, amount_paid, "
                 "due_amount, payment_method, account_id, created_at) VALUES (?, ?, ?, ?, ?, ?, "
                 "'Cash', 1, ?)");
    for (int e = 0; e < kExpenses; ++e) {
        // About a quarter of the expenses stay wholly unpaid. Those get a supplier below, as the
        // balance sheet counts a due expense only when it has one.
        const double amount = 10 + money(500), paid = pick(4) ? amount : 0;
        expense.i(1, 1 + pick(5));
        if (paid < amount)
            expense.i(2, 1 + pick(kSuppliers));
        else
            expense.null(2);
        expense.t(3, "Expense " + QByteArray::number(e)).d(4, amount).d(5, paid);
        expense.d(6, amount - paid).t(7, iso(stampOn(pick(365)))).run();
    }
    Stmt wastage(db,
                 "INSERT INTO wastage_logs (item_id, quantity, reason, created_at) VALUES (?, ?, "
                 "'Spoiled', ?)");
    for (int w = 0; w < kWastage; ++w) {
        wastage.i(1, 1 + pick(kItems)).d(2, 1 + pick(5)).t(3, iso(stampOn(pick(365)))).run();
    }
    Stmt payment(db,
                 "INSERT INTO supplier_payments (supplier_id, amount, payment_method, account_id, "
                 "created_at) VALUES (?, ?, 'Cash', 1, ?)");
    for (int p = 0; p < 500; ++p) {
        payment.i(1, 1 + pick(kSuppliers)).d(2, money(500)).t(3, iso(stampOn(pick(365)))).run();
    }
    exec(db, "COMMIT");
    sqlite3_close(db);

    Generated g;
    // The lookup of the current best runs only once there is one. A strict comparison keeps the
    // first of several equal counts.
    for (auto it = perCustomer.begin(); it != perCustomer.end(); ++it) {
        if (!g.busiestCustomer || it.value() > perCustomer.value(g.busiestCustomer))
            g.busiestCustomer = it.key();
    }
    for (auto it = perItem.begin(); it != perItem.end(); ++it) {
        if (!g.busiestItem || it.value() > perItem.value(g.busiestItem)) g.busiestItem = it.key();
    }
    return g;
}

// ---- Hand-written SQL of the same numbers -----------------------------------------------------
// Written directly against SQLite: add-ons by a correlated subquery, no row maps.

const char* const kAddons =
    "COALESCE((SELECT SUM(x.price) FROM order_item_addons x WHERE x.order_item_id = oi.id), 0)";

// Builds the SQL for what one order line brings in, add-ons included and its own discount taken
// off. With price 10, add-ons of 2, quantity 3 and 10 percent, gross is 36 and the result 32.4; a
// discount of 10 as an amount gives 26. The query using it must name the order lines oi.
QString lineTotal() {
    const QString gross = QStringLiteral("((oi.price + %1) * oi.quantity)").arg(kAddons);
    return QStringLiteral(
               "(%1 - CASE WHEN oi.discount_type = 'percentage' THEN %1 * oi.discount / 100.0 "
               "ELSE oi.discount END)")
        .arg(gross);
}

// The period is half open: its start belongs to it and its end does not, so neighbouring periods
// share no sale. Numbered placeholders let a query repeat the bounds while they are bound once,
// and ?3 stays free for an extra filter. The orders table has to be named o.
const char* const kCompleted =
    "o.status = 'Completed' AND o.created_at >= ?1 AND o.created_at < ?2";

// The hand-written side of the comparison. It holds a connection that it does not close and the
// period as text, and each read prepares its own statements, so their compilation is part of the
// measured time. The answers use the report types of DatabaseHelper, which lets the same overloads
// compare both sides.
struct Bare {
    sqlite3* db;
    QByteArray from, to;

    // One grouped query over all lines, with the profit of each line shared out by how its order
    // was paid. For a split order of 100 with 40 in cash, a line profit of 10 counts 4 as cash and
    // 6 as bank. The test for a total above 0 avoids a division by zero, and profit on credit
    // sales goes to neither side.
    ItemWiseReport itemWise() const {
        // Names by their newest line: the latest order first, then its first line.
        const QString total = lineTotal();
        // The sort key is text made of the time, the order id and 999999999999 minus the line id.
        // Padding to twelve digits makes text order agree with number order, and the subtraction
        // lets the lowest line id win within an order. Grouping is by name, so items sharing one
        // are added together.
        Stmt s(db, QStringLiteral("SELECT oi.item_name, SUM(oi.quantity), SUM(") + total +
                       QStringLiteral("), SUM(oi.cost * oi.quantity), SUM((") + total +
                       QStringLiteral(
                           " - oi.cost * oi.quantity) * CASE o.payment_method WHEN 'Cash' THEN "
                           "1.0 WHEN 'Split' THEN CASE WHEN o.total > 0 THEN o.cash_amount / "
                           "o.total ELSE 0 END ELSE 0 END), SUM((") +
                       total +
                       QStringLiteral(
                           " - oi.cost * oi.quantity) * CASE o.payment_method WHEN 'Card' THEN "
                           "1.0 WHEN 'Split' THEN CASE WHEN o.total > 0 THEN o.card_amount / "
                           "o.total ELSE 0 END ELSE 0 END) FROM orders o JOIN order_items oi ON "
                           "oi.order_id = o.id WHERE ") +
                       QLatin1String(kCompleted) +
                       QStringLiteral(" GROUP BY oi.item_name ORDER BY MAX(o.created_at || "
                                      "printf('%012d', o.id) || printf('%012d', 999999999999 - "
                                      "oi.id)) DESC"));
        s.t(1, from).t(2, to);
        ItemWiseReport r;
        while (s.next()) {
            r.rows.append({s.text(0), s.real(1), s.real(2), s.real(3)});
            r.totalQty += s.real(1);
            r.totalSales += s.real(2);
            r.totalCost += s.real(3);
            r.cashProfit += s.real(4);
            r.bankProfit += s.real(5);
        }
        return r;
    }

    // TOTAL returns 0 where SUM would return NULL, so a period without sales still gives one row
    // of zeros. A credit sale counts in the first two figures but in neither cash nor card.
    SalesCollections collections() const {
        Stmt s(db, QStringLiteral(
                       "SELECT COUNT(*), TOTAL(o.total), TOTAL(CASE o.payment_method WHEN 'Cash' "
                       "THEN o.total WHEN 'Split' THEN o.cash_amount ELSE 0 END), TOTAL(CASE "
                       "o.payment_method WHEN 'Card' THEN o.total WHEN 'Split' THEN o.card_amount "
                       "ELSE 0 END) FROM orders o WHERE %1")
                       .arg(QLatin1String(kCompleted)));
        s.t(1, from).t(2, to);
        s.next();
        return {static_cast<int>(s.integer(0)), s.real(1), s.real(2), s.real(3)};
    }

    // Serves both the invoice list and one customer's ledger; the customer filter and its third
    // placeholder exist only when a customer is given, so the value is bound under the same
    // condition. The id settles the order of invoices with equal times, which the comparison by
    // position depends on.
    QList<InvoiceRow> invoices(std::optional<qint64> customer) const {
        Stmt s(
            db,
            QStringLiteral(
                "SELECT o.id, o.created_at, o.order_type, o.table_number, "
                "o.customer_id, o.customer_name, o.payment_method, o.subtotal, "
                "o.discount, o.total, o.tax FROM orders o WHERE %1%2 ORDER BY o.created_at DESC, "
                "o.id DESC")
                .arg(QLatin1String(kCompleted),
                     customer ? QStringLiteral(" AND o.customer_id = ?3") : QString()));
        s.t(1, from).t(2, to);
        if (customer) s.i(3, *customer);
        QList<InvoiceRow> out;
        while (s.next()) {
            InvoiceRow r;
            r.id = s.integer(0);
            r.createdAt = s.stamp(1);
            r.orderType = s.text(2);
            r.tableNumber = s.optText(3);
            // Left unset for NULL, since reading the column as a number would give customer 0.
            if (!s.isNull(4)) r.customerId = s.integer(4);
            r.customerName = s.optText(5);
            r.paymentMethod = s.optText(6);
            r.subtotal = s.real(7);
            r.discount = s.real(8);
            r.total = s.real(9);
            r.tax = s.real(10);
            out << r;
        }
        return out;
    }

    CustomerLedgerReport customerLedger(qint64 customer) const {
        CustomerLedgerReport r;
        r.customerId = customer;
        r.rows = invoices(customer);
        // Adds up the rows already read, so the total and the list cannot cover different
        // invoices.
        for (const InvoiceRow& i : r.rows) r.totalSpent += i.total;
        return r;
    }

    // Two separate passes over the period: one for the list, one for the sums by payment method.
    InvoiceWiseReport invoiceWise() const { return {invoices(std::nullopt), collections()}; }

    // The totals come from sums over each table, and the list of transactions is read separately
    // afterwards. Sales supply the output VAT; purchases and expenses supply a gross figure from
    // which the input VAT is worked out.
    VatReport vat() const {
        VatReport r;
        {
            Stmt s(db, QStringLiteral("SELECT TOTAL(o.total), TOTAL(o.tax) FROM orders o WHERE %1")
                           .arg(QLatin1String(kCompleted)));
            s.t(1, from).t(2, to);
            s.next();
            r.totalSales = s.real(0);
            r.outputVat = s.real(1);
        }
        for (const char* sql :
             {"SELECT TOTAL(total_amount) FROM purchases WHERE created_at >= ?1 AND created_at < "
              "?2",
              "SELECT TOTAL(amount) FROM expenses WHERE created_at >= ?1 AND created_at < ?2"}) {
            Stmt s(db, QString::fromLatin1(sql));
            s.t(1, from).t(2, to);
            s.next();
            r.grossPurchasesExpenses += s.real(0);
        }
        // Three tables are merged into one list, newest first. Equal times are settled by kind and
        // then by id, which is column 2. Terms that sort a compound SELECT have to be result
        // columns, hence the aliases and the position number.
        Stmt s(db, QStringLiteral(
                       "SELECT 0 AS k, o.id, '', o.created_at AS c, o.total, o.tax FROM orders o "
                       "WHERE %1 UNION ALL SELECT 1, id, '', created_at, total_amount, 0 FROM "
                       "purchases WHERE created_at >= ?1 AND created_at < ?2 UNION ALL SELECT 2, "
                       "id, title, created_at, amount, 0 FROM expenses WHERE created_at >= ?1 AND "
                       "created_at < ?2 ORDER BY c DESC, k, 2 DESC")
                       .arg(QLatin1String(kCompleted)));
        s.t(1, from).t(2, to);
        while (s.next()) {
            VatTransaction t;
            // The 0, 1 and 2 written in the SELECT are cast directly, so they have to follow the
            // order of the enum's values.
            t.kind = static_cast<VatTransaction::Kind>(s.integer(0));
            t.id = s.integer(1);
            t.title = s.text(2);
            t.date = s.stamp(3);
            t.total = s.real(4);
            // A sale carries its own stored tax. Purchases and expenses are read with a 0 in that
            // column, and their VAT is derived from the gross amount instead.
            t.vat = t.kind == VatTransaction::Kind::Sale ? s.real(5) : inputVatOf(t.total);
            t.taxable = t.total - t.vat;
            r.rows << t;
        }
        return r;
    }

    // Categories are listed by their newest expense, the padded id deciding between equal times.
    // The count per category is not kept in the row but adds up to the number of expenses in the
    // period.
    ExpensesReport expenses() const {
        Stmt s(db, QStringLiteral("SELECT category_id, COUNT(*), SUM(amount) FROM expenses WHERE "
                                  "created_at >= ?1 AND created_at < ?2 GROUP BY category_id "
                                  "ORDER BY MAX(created_at || printf('%012d', id)) DESC"));
        s.t(1, from).t(2, to);
        ExpensesReport r;
        while (s.next()) {
            r.rows.append({s.integer(0), s.real(2)});
            r.expenseCount += static_cast<int>(s.integer(1));
            r.total += s.real(2);
        }
        return r;
    }

    // Item id -> pieces after and within, from one grouped statement.
    void moves(const char* sql, QHash<qint64, std::array<double, 3>>& out) const {
        // Each statement has to return four columns: the item id, the pieces after the period, the
        // pieces within it and a third figure. Only the sales statement fills the third; the other
        // two return a constant 0.
        Stmt s(db, QString::fromLatin1(sql));
        s.t(1, from).t(2, to);
        while (s.next()) out[s.integer(0)] = {s.real(1), s.real(2), s.real(3)};
    }

    // Works backwards from today's stock. With 50 in stock, and 10 bought, 4 sold and 1 wasted
    // after the period, the closing stock is 50 - 10 + 4 + 1 = 45. With 20 bought, 30 sold and 2
    // wasted within it, the opening stock is 45 - 20 + 30 + 2 = 57.
    InventoryReport inventory() const {
        QHash<qint64, std::array<double, 3>> bought, wasted, sold;
        // There is no upper bound in the filter, because movements after the period are needed to
        // step back from today. CROSS JOIN stops SQLite from swapping the tables, so it starts
        // from the purchases of the period and then looks up their lines.
        moves(
            "SELECT pi.item_id, TOTAL(CASE WHEN p.created_at >= ?2 THEN pi.quantity * "
            "pi.pcs_in_packing END), TOTAL(CASE WHEN p.created_at < ?2 THEN pi.quantity * "
            "pi.pcs_in_packing END), 0 FROM purchases p CROSS JOIN purchase_items pi WHERE "
            "pi.purchase_id = p.id AND p.created_at >= ?1 GROUP BY pi.item_id",
            bought);
        moves(
            "SELECT item_id, TOTAL(CASE WHEN created_at >= ?2 THEN quantity END), TOTAL(CASE "
            "WHEN created_at < ?2 THEN quantity END), 0 FROM wastage_logs WHERE created_at >= "
            "?1 GROUP BY item_id",
            wasted);
        // Two ideas of sold: the first two figures count each order not cancelled, as goods on a
        // pending delivery have left the stock, while the third counts completed orders only and
        // is the quantity the report shows as sold.
        moves(
            "SELECT oi.item_id, TOTAL(CASE WHEN o.created_at >= ?2 THEN oi.quantity * "
            "oi.pcs_in_packing END), TOTAL(CASE WHEN o.created_at < ?2 THEN oi.quantity * "
            "oi.pcs_in_packing END), TOTAL(CASE WHEN o.created_at < ?2 AND o.status = "
            "'Completed' THEN oi.quantity * oi.pcs_in_packing END) FROM orders o CROSS JOIN "
            "order_items oi WHERE oi.order_id = o.id AND o.created_at >= ?1 AND o.status <> "
            "'Cancelled' GROUP BY oi.item_id",
            sold);
        InventoryReport r;
        Stmt s(db, "SELECT id, name, unit, cost, stock, low_stock_alert FROM items ORDER BY id");
        while (s.next()) {
            InventoryReportRow row;
            row.itemId = s.integer(0);
            row.name = s.text(1);
            row.unit = s.text(2);
            row.cost = s.real(3);
            // An item without movements is absent from a hash, and value then yields an array of
            // zeros, so its stock stays the same through the period.
            const auto b = bought.value(row.itemId), w = wasted.value(row.itemId),
                       o = sold.value(row.itemId);
            row.closingStock = s.real(4) - b[0] + o[0] + w[0];
            row.openingStock = row.closingStock - b[1] + o[1] + w[1];
            row.purchasedQty = b[1];
            row.soldQty = o[2];
            row.wastageQty = w[1];
            // Stock at any date is valued at the item's present cost, as the items table holds
            // just the one.
            row.valuation = row.closingStock * row.cost;
            r.inventoryValue += row.valuation;
            r.wastageLoss += row.wastageQty * row.cost;
            // Judged on today's stock, not on the closing stock of the period. Stock equal to the
            // alert level counts as low.
            if (s.real(4) <= s.real(5))
                r.lowStock.append({row.itemId, row.name, s.real(5), s.real(4), row.unit});
            r.rows << row;
        }
        // Purchases without a supplier have no key to be filed under and are left out.
        Stmt p(db,
               "SELECT supplier_id, SUM(total_amount) FROM purchases WHERE created_at >= ?1 "
               "AND created_at < ?2 AND supplier_id IS NOT NULL GROUP BY supplier_id");
        p.t(1, from).t(2, to);
        while (p.next()) r.supplierPurchases.insert(p.integer(0), p.real(1));
        return r;
    }

    // Takes sales and VAT from the orders, the cost of goods from their lines, expenses from their
    // own table and the four stock values from inventory(), which is run again in full here. The
    // net profit is not stored; the comparison asks the report for it.
    ProfitLossReport profitLoss() const {
        ProfitLossReport r;
        Stmt s(db, QStringLiteral("SELECT TOTAL(o.total), TOTAL(o.tax) FROM orders o WHERE %1")
                       .arg(QLatin1String(kCompleted)));
        s.t(1, from).t(2, to);
        s.next();
        r.grossSales = s.real(0);
        r.vatCollected = s.real(1);
        // Uses the cost stored on each line when it was sold, whereas the stock values below use
        // the item's present cost.
        Stmt c(db, QStringLiteral("SELECT TOTAL(oi.cost * oi.quantity) FROM order_items oi JOIN "
                                  "orders o ON o.id = oi.order_id WHERE %1")
                       .arg(QLatin1String(kCompleted)));
        c.t(1, from).t(2, to);
        c.next();
        r.costOfGoodsSold = c.real(0);
        Stmt e(db, "SELECT TOTAL(amount) FROM expenses WHERE created_at >= ?1 AND created_at < ?2");
        e.t(1, from).t(2, to);
        e.next();
        r.grossExpenses = e.real(0);
        // The loop reads a member of a temporary report, which C++ keeps alive until the loop
        // ends.
        for (const InventoryReportRow& row : inventory().rows) {
            r.openingInventory += row.openingStock * row.cost;
            r.purchasesValue += row.purchasedQty * row.cost;
            r.closingInventory += row.closingStock * row.cost;
            r.wastageValue += row.wastageQty * row.cost;
        }
        return r;
    }

    // The position just before the end of the period; the start plays no part. Balances stored as
    // of today are rolled back by what happened from that moment on, while figures with a full
    // history are summed up to it.
    BalanceSheetData balanceSheet() const {
        // Runs a query that yields one number, with the end date bound to each placeholder it has,
        // if any.
        auto one = [&](const char* sql) {
            Stmt s(db, QString::fromLatin1(sql));
            s.all(to);
            s.next();
            return s.real(0);
        };
        BalanceSheetData d;
        // Later movements are undone: a balance of 1000 with 200 paid in and 50 paid out since
        // then was 1000 - 200 + 50 = 850.
        d.cashAndBank = one("SELECT TOTAL(balance) FROM accounts") +
                        one("SELECT TOTAL(CASE type WHEN 'Cash-In' THEN -amount WHEN 'Cash-Out' "
                            "THEN amount END) FROM account_transactions WHERE created_at >= ?");
        // Needs no rolling back, as the ledger holds each debt and payment: sales on credit add,
        // payments subtract.
        d.receivables =
            one("SELECT TOTAL(CASE type WHEN 'sale' THEN amount WHEN 'payment' THEN -amount END) "
                "FROM customer_ledger WHERE created_at < ?");
        // Debts that arose later are taken off and payments made later are put back. A balance of
        // 500 with 120 of new dues and 70 paid since then was 500 - 120 + 70 = 450. Paid-up and
        // supplierless rows never touched this sum, so they are filtered out.
        d.payables = one("SELECT TOTAL(balance) FROM suppliers") -
                     one("SELECT TOTAL(due_amount) FROM purchases WHERE created_at >= ? AND "
                         "due_amount > 0 AND supplier_id IS NOT NULL") -
                     one("SELECT TOTAL(due_amount) FROM expenses WHERE created_at >= ? AND "
                         "due_amount > 0 AND supplier_id IS NOT NULL") +
                     one("SELECT TOTAL(amount) FROM supplier_payments WHERE created_at >= ?");
        // Purchases and expenses from the beginning of the records, because the VAT owed is a
        // running position and not that of one period.
        const double gross = one("SELECT TOTAL(total_amount) FROM purchases WHERE created_at < ?") +
                             one("SELECT TOTAL(amount) FROM expenses WHERE created_at < ?");
        d.vatPayable =
            one("SELECT TOTAL(tax) FROM orders WHERE status = 'Completed' AND created_at < ?") -
            inputVatOf(gross);
        // With both bounds at the end date the period is empty: nothing falls within it, movements
        // from that date on are still undone, and the closing stock is the stock at that moment.
        Bare asOf{db, to, to};
        d.inventoryValue = asOf.inventory().inventoryValue;
        return d;
    }

    // Lists each completed order of the period, also those without a discount. The left join keeps
    // an order that has no lines, and TOTAL then gives 0 for its sums.
    DiscountReport discounts() const {
        const QString gross = QStringLiteral("((oi.price + %1) * oi.quantity)").arg(kAddons);
        // The discounts given on the order as a whole are added into one column, and those given
        // on single lines are summed in another. Grouping by the order's id lets its other columns
        // stand without an aggregate.
        Stmt s(db, QStringLiteral(
                       "SELECT o.id, o.created_at, o.customer_name, o.total, o.discount + "
                       "o.voucher_discount + o.promo_discount, TOTAL(%1), TOTAL(CASE WHEN "
                       "oi.discount_type = 'percentage' THEN %1 * oi.discount / 100.0 ELSE "
                       "oi.discount END) FROM orders o LEFT JOIN order_items oi ON oi.order_id = "
                       "o.id WHERE %2 GROUP BY o.id ORDER BY o.created_at DESC, o.id DESC")
                       .arg(gross, QLatin1String(kCompleted)));
        s.t(1, from).t(2, to);
        DiscountReport r;
        while (s.next()) {
            DiscountRow row;
            row.id = s.integer(0);
            row.createdAt = s.stamp(1);
            row.customerName = s.optText(2);
            row.paid = s.real(3);
            row.globalDiscount = s.real(4);
            row.subtotalBeforeDiscounts = s.real(5);
            row.itemDiscount = s.real(6);
            r.globalDiscount += row.globalDiscount;
            r.itemDiscount += row.itemDiscount;
            r.rows << row;
        }
        return r;
    }

    // Three lists for one item: its sales, purchases and wastage within the period. The item is
    // bound as ?3 beside the usual two bounds.
    ProductMovements product(qint64 itemId) const {
        ProductMovements m;
        m.itemId = itemId;
        // CROSS JOIN makes SQLite begin with the lines of the one item and look up each order by
        // its id, instead of walking through all orders of the period. The line id comes last in
        // the sort for an item that appears twice on one order.
        Stmt s(db, QStringLiteral("SELECT o.id, o.created_at, o.customer_name, oi.quantity, "
                                  "oi.price, oi.cost, %1 FROM order_items oi CROSS JOIN orders o "
                                  "WHERE o.id = oi.order_id AND oi.item_id = ?3 AND %2 ORDER BY "
                                  "o.created_at DESC, o.id DESC, oi.id")
                       .arg(lineTotal(), QLatin1String(kCompleted)));
        s.t(1, from).t(2, to).i(3, itemId);
        while (s.next()) {
            // The values are placed by position, so the columns of the SELECT have to stay in the
            // order of the row's fields.
            m.sales.append({s.integer(0), s.stamp(1), s.optText(2), s.real(3), s.real(4), s.real(5),
                            s.real(6)});
        }
        Stmt p(db,
               "SELECT p.id, p.created_at, p.supplier_name, pi.quantity, pi.unit_cost FROM "
               "purchase_items pi CROSS JOIN purchases p WHERE p.id = pi.purchase_id AND "
               "pi.item_id = ?3 AND p.created_at >= ?1 AND p.created_at < ?2 ORDER BY p.created_at "
               "DESC, p.id DESC, pi.id");
        p.t(1, from).t(2, to).i(3, itemId);
        while (p.next()) {
            m.purchases.append({p.integer(0), p.stamp(1), p.optText(2), p.real(3), p.real(4)});
        }
        Stmt w(db,
               "SELECT id, created_at, quantity FROM wastage_logs WHERE item_id = ?3 AND "
               "created_at >= ?1 AND created_at < ?2 ORDER BY created_at DESC, id DESC");
        w.t(1, from).t(2, to).i(3, itemId);
        while (w.next()) m.wastage.append({w.integer(0), w.stamp(1), w.real(2)});
        return m;
    }

    // Three reads put together by customer id in memory. The customer list leads, so a customer
    // who bought nothing in the period still gets a row, with a count and a sum of 0.
    CustomerSummaryReport customers() const {
        QHash<qint64, std::pair<int, double>> sales;
        Stmt o(db, QStringLiteral("SELECT o.customer_id, COUNT(*), SUM(o.total) FROM orders o "
                                  "WHERE %1 AND o.customer_id IS NOT NULL GROUP BY o.customer_id")
                       .arg(QLatin1String(kCompleted)));
        o.t(1, from).t(2, to);
        while (o.next()) sales.insert(o.integer(0), {static_cast<int>(o.integer(1)), o.real(2)});
        QHash<qint64, double> balance;
        // Has no period: the balance is what the customer owes over the whole ledger, and only the
        // sales figures depend on the dates.
        Stmt l(db,
               "SELECT customer_id, TOTAL(CASE type WHEN 'sale' THEN amount WHEN 'payment' "
               "THEN -amount END) FROM customer_ledger GROUP BY customer_id");
        while (l.next()) balance.insert(l.integer(0), l.real(1));
        CustomerSummaryReport r;
        Stmt c(db,
               "SELECT id, name, phone, customer_group, credit_limit FROM customers ORDER BY "
               "name, id");
        while (c.next()) {
            const qint64 id = c.integer(0);
            r.rows.append({id, c.text(1), c.optText(2), c.text(3), c.real(4), sales.value(id).first,
                           sales.value(id).second, balance.value(id)});
        }
        return r;
    }

    // Reads the purchases first and then all their lines in one statement, instead of one query
    // per purchase. Both statements use the same bounds, so each line finds its purchase in the
    // index.
    PurchaseReport purchases() const {
        PurchaseReport r;
        QHash<qint64, qsizetype> index;
        Stmt s(db,
               "SELECT id, supplier_id, supplier_name, total_amount, amount_paid, due_amount, "
               "payment_method, account_id, notes, created_at FROM purchases WHERE created_at "
               ">= ?1 AND created_at < ?2 ORDER BY created_at DESC, id DESC");
        s.t(1, from).t(2, to);
        while (s.next()) {
            Purchase p(s.real(3), s.text(6), s.integer(7), s.stamp(9));
            p.id = s.integer(0);
            if (!s.isNull(1)) p.supplier_id = s.integer(1);
            p.supplier_name = s.optText(2);
            p.amount_paid = s.real(4);
            p.due_amount = s.real(5);
            p.notes = s.optText(8);
            // Taken before the purchase is appended, when the size of the list is the position it
            // will get. Positions stay right because nothing is added to or removed from the list
            // once the lines are read.
            index.insert(*p.id, r.purchases.size());
            r.totalCost += p.total_amount;
            r.totalPaid += p.amount_paid;
            r.totalDue += p.due_amount;
            r.purchases << p;
        }
        // The names come from the items table, so a line whose item no longer exists there is left
        // out. Sorting by line id keeps the lines of a purchase in the order they were entered.
        Stmt l(db,
               "SELECT pi.purchase_id, pi.item_id, i.name, pi.quantity, pi.unit_cost, "
               "pi.pcs_in_packing, pi.previous_qty, pi.new_qty FROM purchase_items pi JOIN "
               "items i ON i.id = pi.item_id JOIN purchases p ON p.id = pi.purchase_id WHERE "
               "p.created_at >= ?1 AND p.created_at < ?2 ORDER BY pi.id");
        l.t(1, from).t(2, to);
        while (l.next()) {
            PurchaseItem it(l.integer(1), l.real(3), l.real(4));
            it.ingredient_name = l.text(2);
            it.pcs_in_packing = l.real(5);
            it.previous_qty = l.real(6);
            it.new_qty = l.real(7);
            r.purchases[index.value(l.integer(0))].items << it;
        }
        return r;
    }

    // Three grouped queries fill one row per day, found by its date text. The days are passed in
    // besides the stored bounds and have to describe the same period, since the bounds choose the
    // records and the days choose the rows.
    DateWiseReport dateWise(const QDate& first, const QDate& last) const {
        QHash<QString, DateWiseRow> byDay;
        // The first ten characters of a timestamp are its date, such as 2025-03-09, which is the
        // key that the final loop builds from a QDate.
        Stmt o(db, QStringLiteral(
                       "SELECT substr(o.created_at, 1, 10), SUM(o.total), SUM(o.tax), "
                       "SUM(o.discount + o.voucher_discount + o.promo_discount), SUM(CASE "
                       "o.payment_method WHEN 'Cash' THEN o.total WHEN 'Split' THEN o.cash_amount "
                       "ELSE 0 END), SUM(CASE o.payment_method WHEN 'Card' THEN o.total WHEN "
                       "'Split' THEN o.card_amount ELSE 0 END) FROM orders o WHERE %1 GROUP BY 1")
                       .arg(QLatin1String(kCompleted)));
        o.t(1, from).t(2, to);
        while (o.next()) {
            // The hash creates the row on first use, so it does not matter which of the three
            // queries meets a day first, and a day with expenses but no sales gets its row too.
            DateWiseRow& r = byDay[o.text(0)];
            r.totalSales = o.real(1);
            r.vat = o.real(2);
            r.discount = o.real(3);
            r.cashSales = o.real(4);
            r.bankSales = o.real(5);
        }
        // The profit of a line before it is shared between cash and bank by the same rule as in
        // itemWise.
        const QString profit = QStringLiteral("(%1 - oi.cost * oi.quantity)").arg(lineTotal());
        Stmt p(db, QStringLiteral(
                       "SELECT substr(o.created_at, 1, 10), SUM(%1), SUM(%1 * CASE "
                       "o.payment_method WHEN 'Cash' THEN 1.0 WHEN 'Split' THEN CASE WHEN o.total "
                       "> 0 THEN o.cash_amount / o.total ELSE 0 END ELSE 0 END), SUM(%1 * CASE "
                       "o.payment_method WHEN 'Card' THEN 1.0 WHEN 'Split' THEN CASE WHEN o.total "
                       "> 0 THEN o.card_amount / o.total ELSE 0 END ELSE 0 END) FROM orders o JOIN "
                       "order_items oi ON oi.order_id = o.id WHERE %2 GROUP BY 1")
                       .arg(profit, QLatin1String(kCompleted)));
        p.t(1, from).t(2, to);
        while (p.next()) {
            DateWiseRow& r = byDay[p.text(0)];
            r.grossProfit = p.real(1);
            r.cashProfit = p.real(2);
            r.bankProfit = p.real(3);
        }
        // Counts what was paid, not what was billed: an expense of 100 still wholly due adds 0 to
        // its day.
        Stmt e(db,
               "SELECT substr(created_at, 1, 10), SUM(amount_paid) FROM expenses WHERE "
               "created_at >= ?1 AND created_at < ?2 GROUP BY 1");
        e.t(1, from).t(2, to);
        while (e.next()) byDay[e.text(0)].expenses = e.real(1);
        DateWiseReport out;
        // Runs from the last day to the first, so the newest is on top. Each day gets a row, and
        // one without records takes the default row.
        for (QDate d = last; d >= first; d = d.addDays(-1)) {
            DateWiseRow r = byDay.value(d.toString(Qt::ISODate));
            r.day = d;
            out.rows << r;
        }
        return out;
    }
};

// Takes its argument by value because it sorts it. The vector must not be empty, and with an even
// count the upper of the two middle values is returned: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the processor time of the calling thread alone. Time spent waiting, or work done on other
// threads, does not show in it.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// ---- Checks that the two sides computed the same numbers --------------------------------------

bool near(double a, double b) {
    // The two sides add the same amounts in different orders, so the last digits may differ. The
    // tolerance is one millionth of the value, and never less than 0.000001: around 2000000 a
    // difference of 2 passes.
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

// Counted instead of stopping at the first, so that one run names each tab that disagrees; main
// turns the count into the exit code.
int mismatches = 0;

void check(const char* tab, bool same) {
    if (!same) {
        std::fprintf(stderr, "%s: the two reads disagree\n", tab);
        ++mismatches;
    }
}

// The overloads compare row by row in sequence, so they check the sort order as well as the
// contents. The sizes are compared first, which keeps the index valid for both lists. Chosen
// fields and the totals stand for the whole report.
bool same(const ItemWiseReport& a, const ItemWiseReport& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (qsizetype i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].name != b.rows[i].name || !near(a.rows[i].sales, b.rows[i].sales))
            return false;
    }
    return near(a.totalSales, b.totalSales) && near(a.cashProfit, b.cashProfit) &&
           near(a.bankProfit, b.bankProfit);
}
// Ids and times show that both sides chose and ordered the same invoices; the amounts are covered
// by the totals checked beside this call.
bool same(const QList<InvoiceRow>& a, const QList<InvoiceRow>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].createdAt != b[i].createdAt) return false;
    }
    return true;
}
bool same(const SalesCollections& a, const SalesCollections& b) {
    return a.invoiceCount == b.invoiceCount && near(a.cash, b.cash) && near(a.card, b.card);
}
bool same(const VatReport& a, const VatReport& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (qsizetype i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].id != b.rows[i].id || a.rows[i].kind != b.rows[i].kind) return false;
    }
    return near(a.netVat(), b.netVat());
}
bool same(const ExpensesReport& a, const ExpensesReport& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (qsizetype i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].categoryId != b.rows[i].categoryId) return false;
    }
    return near(a.total, b.total) && a.expenseCount == b.expenseCount;
}
// The opening stock is the last step of the calculation back from today, so an error in the
// closing stock or in a movement would usually reach it.
bool same(const InventoryReport& a, const InventoryReport& b) {
    if (a.rows.size() != b.rows.size() || a.lowStock.size() != b.lowStock.size()) return false;
    for (qsizetype i = 0; i < a.rows.size(); ++i) {
        if (!near(a.rows[i].openingStock, b.rows[i].openingStock)) return false;
    }
    return near(a.inventoryValue, b.inventoryValue) && near(a.wastageLoss, b.wastageLoss);
}
// The net profit draws the separate figures together; the opening inventory is compared as well
// because it takes the longest way through the stock movements.
bool same(const ProfitLossReport& a, const ProfitLossReport& b) {
    return near(a.netProfit(), b.netProfit()) && near(a.openingInventory, b.openingInventory);
}
bool same(const BalanceSheetData& a, const BalanceSheetData& b) {
    return near(a.cashAndBank, b.cashAndBank) && near(a.receivables, b.receivables) &&
           near(a.inventoryValue, b.inventoryValue) && near(a.payables, b.payables) &&
           near(a.vatPayable, b.vatPayable);
}
bool same(const DiscountReport& a, const DiscountReport& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (qsizetype i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].id != b.rows[i].id ||
            !near(a.rows[i].subtotalBeforeDiscounts, b.rows[i].subtotalBeforeDiscounts))
            return false;
    }
    return near(a.itemDiscount, b.itemDiscount);
}
bool same(const ProductMovements& a, const ProductMovements& b) {
    return a.sales.size() == b.sales.size() && a.purchases.size() == b.purchases.size() &&
           a.wastage.size() == b.wastage.size() && near(a.totalSold(), b.totalSold());
}
bool same(const CustomerSummaryReport& a, const CustomerSummaryReport& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (qsizetype i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].customerId != b.rows[i].customerId ||
            !near(a.rows[i].spent, b.rows[i].spent) || !near(a.rows[i].balance, b.rows[i].balance))
            return false;
    }
    return true;
}
// Leans on the equality of whole purchases, which makes it stricter than the checks that pick out
// single fields.
bool same(const PurchaseReport& a, const PurchaseReport& b) {
    return a.purchases == b.purchases && near(a.totalCost, b.totalCost);
}
bool same(const DateWiseReport& a, const DateWiseReport& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (qsizetype i = 0; i < a.rows.size(); ++i) {
        if (!near(a.rows[i].totalSales, b.rows[i].totalSales) ||
            !near(a.rows[i].cashProfit, b.rows[i].cashProfit))
            return false;
    }
    return true;
}

// ---- A till beside the reports ------------------------------------------------------------------

struct Checkouts {
    // The slowest checkout of each round. The worst is kept because a single long wait is what a
    // cashier would notice.
    double aloneWorst = 0;
    double besideWorst = 0;
};

// Times `n` checkouts of three lines at the till, each until its future ends (the sale stored),
// the reload that follows let land before the next customer.
std::vector<double> sell(AppState& s, const QList<Item>& items, int n) {
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        // The cart is filled before the clock starts, so only the checkout is timed.
        for (const Item& item : items) s.addToCart(item);
        const auto a = std::chrono::steady_clock::now();
        QFuture<CheckoutOutcome> checkout = s.checkoutCart(
            std::nullopt, QStringLiteral("Cash"), QStringLiteral("Completed"), 0, s.cartTotal());
        // A future can also finish without a result, and asking that one for its result would go
        // wrong, so the result count is checked too. The run ends there, as a failed sale has no
        // time to report.
        if (!bench::spinUntil([&] { return checkout.isFinished(); }) ||
            checkout.resultCount() == 0) {
            std::fprintf(stderr, "a checkout failed\n");
            std::exit(1);
        }
        times.push_back(bench::msSince(a));
        // The time has already been taken, so waiting for the reload does not count. It only keeps
        // one sale's reload from running into the next checkout.
        const QFuture<void> reload = checkout.result().reloaded;
        bench::spinUntil([&] { return reload.isFinished(); });
        // A pause between two customers.
        bench::spinUntil([] { return false; }, 60);
    }
    return times;
}

// Checkouts alone, then while a manager reads every tab of the year in turn and exports the
// largest sheets, on the reports' own worker as the reports centre does.
Checkouts checkoutsBesideReports(const ReportPeriod& year) {
    AppState s;
    s.config = DatabaseHelper::instance().getAppConfig();
    // Both printer addresses are emptied and loyalty is switched off before the first sale, to
    // keep these extras out of the timed checkouts.
    s.config->receipt_printer_address.clear();
    s.config->kot_printer_address.clear();
    s.config->loyalty_enabled = false;
    // The lambda keeps its own copy of the future while it waits. Without the loaded data there is
    // nothing to sell from, so a timeout ends the run.
    if (!bench::spinUntil([f = s.refreshData()] { return f.isFinished(); })) std::exit(1);
    // None of these ids is a multiple of ten, so all three items are sold by the piece.
    const QList<Item> items = DatabaseHelper::instance().getItemsByIds({11, 12, 13});

    Checkouts c;
    // Measured before the reports start, as the figure to hold the second round against.
    c.aloneWorst = bench::worst(sell(s, items, 30));

    // Atomic because the worker and this thread use them at the same time: this side sets stop and
    // watches reads, while the worker does the opposite.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, exports{0};
    // The task refers to local variables of this function, so the function may not return before
    // the task has ended; the wait further down takes care of that.
    QFuture<void> manager = s.onReportsWorker([&] {
        DatabaseHelper& h = DatabaseHelper::instance();
        while (!stop) {
            // Looking at stop before each tab as well ends the task after the tab in hand, not
            // after a whole round.
            for (int t = 0; t < kTabCount && !stop; ++t) {
                const TabRequest r{static_cast<Tab>(t), year, 1, 1};
                ReportData data;
                // The first call returns a function, and calling that one fills data. The object
                // is new for each tab, so the tests below see only what this tab brought.
                readTab(h, r)(data);
                ++reads;
                if (data.invoiceWise) {
                    // The encoder works on data by reference, so it has to finish before data goes
                    // out of scope at the end of this pass.
                    encodeXlsxInBackground(
                        [&](XlsxWriter& w) {
                            invoiceWiseSheet(w.sheet(QStringLiteral("Sheet1")), *data.invoiceWise);
                        },
                        {.constantMemory = true})
                        .waitForFinished();
                    ++exports;
                }
                if (data.discounts) {
                    encodeXlsxInBackground(
                        [&](XlsxWriter& w) {
                            discountSheet(w.sheet(QStringLiteral("Sheet1")), *data.discounts);
                        },
                        {.constantMemory = true})
                        .waitForFinished();
                    ++exports;
                }
            }
        }
    });
    // Waits for the first finished read, so that the second round of sales really runs beside the
    // reports.
    bench::spinUntil([&] { return reads > 0; });
    const std::vector<double> beside = sell(s, items, 60);
    // Stop is set only after the last sale, and the wait is given a far longer limit because a
    // large read or export may still be under way.
    stop = true;
    bench::spinUntil([&] { return manager.isFinished(); }, 120000);
    c.besideWorst = bench::worst(beside);
    std::printf(
        "checkouts alone: worst %.1f ms; beside %d report reads and %d exports: median %.1f ms, "
        "worst %.1f ms\n",
        c.aloneWorst, reads.load(), exports.load(), bench::median(beside), c.besideWorst);
    return c;
}

}  // namespace

// Generates the year, times each tab on both sides, compares the answers, then times first pages,
// an export, checkouts beside reports and a factory reset. The steps that change the store come
// after those that compare it. The first argument sets the least number of rounds, the second
// limits the run to one tab.
int main(int argc, char** argv) {
#ifdef Q_OS_LINUX
    // As the application does: the C library keeps the zone instead of rereading it.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
#endif
    QCoreApplication app(argc, argv);
    // Has to come before the configuration is loaded and the database path is asked for, so that
    // the generated data goes to a temporary place and not among the user's own documents.
    bench::useTemporaryDocuments();
    DatabaseHelper::loadDbConfig();
    DatabaseHelper& h = DatabaseHelper::instance();
    // Opened once so that the helper creates the tables, then closed again, because generateYear
    // writes to the same file through its own connection.
    h.database();
    DatabaseHelper::closeAndReset();

    // VELKA_BENCH_DB names a copy of the generated year to keep for looking at its plans.
    auto started = std::chrono::steady_clock::now();
    const Generated g = generateYear(paths::databaseFile());
    // Copied before the helper opens the file again. QFile::copy does not overwrite, so an older
    // copy is removed first.
    if (const QString keep = qEnvironmentVariable("VELKA_BENCH_DB"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(paths::databaseFile(), keep);
    }
    std::printf(
        "generated a year: %d orders, %d items, %d customers, %d purchases, %d expenses "
        "in %.1f s\n",
        kOrders, kItems, kCustomers, kPurchases, kExpenses,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    // Reopens: the repair finds the indexes in place, and the summaries, which the bare
    // writes went around, are rebuilt (once, at the open).
    auto opened = std::chrono::steady_clock::now();
    h.database();
    std::printf("opened the year, its report summaries rebuilt, in %.1f ms\n",
                bench::msSince(opened));
    // Repeated on its own because the time printed above includes opening the database. This
    // figure becomes the metric.
    const double rebuildMs = bench::medianMs(1, [&] { h.rebuildReportSummaries(); });
    std::printf("report summaries of the year rebuilt in %.1f ms\n", rebuildMs);

    // 364 days after 1 January is 31 December; the last day belongs to the period.
    const ReportPeriod year{kYear, kYear.addDays(364)};
    const DateTime from = year.from(), to = year.to();
    sqlite3* raw = openRaw(paths::databaseFile());
    const Bare bare{raw, iso(from), iso(to)};

    // Local to main, where it hides the report enum of the same name that checkoutsBesideReports
    // casts to. The name also selects the tab on the command line and becomes part of its metric,
    // so a change to it changes both.
    struct Tab {
        const char* name;
        std::function<void()> ours;
        std::function<void()> hand;
    };
    // Each side keeps its last answer so that the two can be compared afterwards.
    ItemWiseReport iw1, iw2;
    CustomerLedgerReport cl1, cl2;
    VatReport v1, v2;
    SalesCollections pm1, pm2;
    ExpensesReport e1, e2;
    InvoiceWiseReport inv1, inv2;
    InventoryReport in1, in2;
    ProfitLossReport pl1, pl2;
    BalanceSheetData bs1, bs2;
    DiscountReport d1, d2;
    ProductMovements ph1, ph2;
    CustomerSummaryReport cs1, cs2;
    PurchaseReport pr1, pr2;
    DateWiseReport dw1, dw2;
    // The lambdas write into the variables above by reference, those ending in 1 for the helper
    // and in 2 for the hand-written side. Both get the same bounds; a difference there would be
    // reported as a disagreement.
    const std::vector<Tab> tabs = {
        {"item_wise", [&] { iw1 = h.getItemWiseReport(from, to); }, [&] { iw2 = bare.itemWise(); }},
        {"customer_ledger", [&] { cl1 = h.getCustomerLedgerReport(g.busiestCustomer, from, to); },
         [&] { cl2 = bare.customerLedger(g.busiestCustomer); }},
        {"vat", [&] { v1 = h.getVatReport(from, to); }, [&] { v2 = bare.vat(); }},
        {"payment_modes", [&] { pm1 = h.getSalesCollections(from, to); },
         [&] { pm2 = bare.collections(); }},
        {"expenses", [&] { e1 = h.getExpensesReport(from, to); }, [&] { e2 = bare.expenses(); }},
        {"invoice_wise", [&] { inv1 = h.getInvoiceWiseReport(from, to); },
         [&] { inv2 = bare.invoiceWise(); }},
        {"inventory", [&] { in1 = h.getInventoryReport(from, to); },
         [&] { in2 = bare.inventory(); }},
        {"profit_loss", [&] { pl1 = h.getProfitLossReport(from, to); },
         [&] { pl2 = bare.profitLoss(); }},
        {"balance_sheet", [&] { bs1 = h.getBalanceSheet(to); }, [&] { bs2 = bare.balanceSheet(); }},
        {"discount", [&] { d1 = h.getDiscountReport(from, to); }, [&] { d2 = bare.discounts(); }},
        {"product_history", [&] { ph1 = h.getProductMovements(g.busiestItem, from, to); },
         [&] { ph2 = bare.product(g.busiestItem); }},
        {"customer_report", [&] { cs1 = h.getCustomerSummaryReport(from, to); },
         [&] { cs2 = bare.customers(); }},
        {"purchase_report", [&] { pr1 = h.getPurchaseReport(from, to); },
         [&] { pr2 = bare.purchases(); }},
        {"date_wise", [&] { dw1 = h.getDateWiseReport(year.first, year.last); },
         [&] { dw2 = bare.dateWise(year.first, year.last); }},
    };

    // The least number of rounds per tab. Text that is not a number gives 0, and the time rule in
    // the loop then decides alone.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    double worstMs = 0, worstRatio = 0;
    std::vector<std::pair<std::string, std::pair<double, double>>> figures;
    // An optional second argument names the one tab to time.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Tab& tab : tabs) {
        if (!only.isEmpty() && only != QLatin1String(tab.name)) continue;
        // Alternating runs, so that both sides see the same load of the machine.
        // Quick reads run more often, until each side has taken a second or 50 runs.
        // The processor time of the reading thread is printed beside the wall time: on a
        // machine shared with other work it varies less.
        std::vector<double> ours, hand, oursCpu, handCpu;
        double spent = 0;
        // With 5 runs, a read of 300 ms gets 5 rounds although 1000 ms are passed after 4, and one
        // of 10 ms stops at 50 rounds with 500 ms spent. Only the helper's time counts towards the
        // limit, and an argument above 50 changes nothing.
        for (int i = 0; i < 50 && (i < runs || spent < 1000); ++i) {
            double cpu = threadCpuMs();
            // Each round times a single call, so that the processor time around it belongs to that
            // call and the median is taken over the rounds afterwards.
            ours.push_back(bench::medianMs(1, tab.ours));
            oursCpu.push_back(threadCpuMs() - cpu);
            cpu = threadCpuMs();
            hand.push_back(bench::medianMs(1, tab.hand));
            handCpu.push_back(threadCpuMs() - cpu);
            spent += ours.back();
        }
        const double ms = median(ours), handMs = median(hand);
        std::printf(
            "%-16s ours %8.1f ms (cpu %7.1f)   hand-written %8.1f ms (cpu %7.1f)   "
            "ratio %.2f\n",
            tab.name, ms, median(oursCpu), handMs, median(handCpu), ms / handMs);
        figures.push_back({tab.name, {ms, ms / handMs}});
        worstMs = std::max(worstMs, ms);
        worstRatio = std::max(worstRatio, ms / handMs);
    }
    sqlite3_close(raw);
    // After a run of one tab the answers of the others are still empty, so the comparisons and the
    // metrics over all tabs would say nothing.
    if (!only.isEmpty()) return 0;

    // The tabs that list records show their first page before the full read.
    std::vector<std::pair<std::string, double>> firstPages;
    double worstFirstPage = 0;
    // Each read reports only whether it got a page, since the helper may return none. The rows
    // themselves are not compared here.
    const std::pair<const char*, std::function<bool()>> pages[] = {
        {"invoice_wise",
         [&] { return h.getInvoiceWiseFirstPage(from, to, kFirstPageRows).has_value(); }},
        {"discount", [&] { return h.getDiscountFirstPage(from, to, kFirstPageRows).has_value(); }},
        {"vat", [&] { return h.getVatFirstPage(from, to, kFirstPageRows).has_value(); }},
    };
    for (const auto& [name, read] : pages) {
        bool had = false;
        const double ms = bench::medianMs(9, [&] { had = read(); });
        // A missing page counts as a mismatch: the time measured would be that of a refusal and
        // not of a read.
        if (!had) {
            std::fprintf(stderr, "%s: no first page\n", name);
            ++mismatches;
        }
        std::printf("%-16s first page of %d rows: %.1f ms\n", name, kFirstPageRows, ms);
        firstPages.push_back({name, ms});
        worstFirstPage = std::max(worstFirstPage, ms);
    }

    // Compares the answers kept from the last round of each tab. Doing it here keeps the
    // comparisons out of the timings.
    check("item_wise", same(iw1, iw2));
    check("customer_ledger", same(cl1.rows, cl2.rows) && near(cl1.totalSpent, cl2.totalSpent));
    check("vat", same(v1, v2));
    check("payment_modes", same(pm1, pm2));
    check("expenses", same(e1, e2));
    check("invoice_wise", same(inv1.rows, inv2.rows) && same(inv1.collections, inv2.collections));
    check("inventory", same(in1, in2));
    check("profit_loss", same(pl1, pl2));
    check("balance_sheet", same(bs1, bs2));
    check("discount", same(d1, d2));
    check("product_history", same(ph1, ph2));
    check("customer_report", same(cs1, cs2));
    check("purchase_report", same(pr1, pr2));
    check("date_wise", same(dw1, dw2));
    std::printf(
        "year: %lld invoices, %lld VAT rows, %lld item names, busiest item %lld sold in "
        "%lld lines\n",
        static_cast<long long>(inv1.rows.size()), static_cast<long long>(v1.rows.size()),
        static_cast<long long>(iw1.rows.size()), static_cast<long long>(g.busiestItem),
        static_cast<long long>(ph1.sales.size()));

    // The export of the year's largest sheet, encoded off this thread as the tab's button does.
    const bool invoices = inv1.rows.size() >= d1.rows.size();
    qint64 exportRows = 0;
    qsizetype exportBytes = 0;
    // The call to result waits for the worker, so the time covers the whole export. It also means
    // that the row count, written on the worker, is complete when it is read here.
    const double exportMs = bench::medianMs(3, [&] {
        const QByteArray bytes = encodeXlsxInBackground(
                                     [&](XlsxWriter& w) {
                                         XlsxWriter::Sheet& sheet =
                                             w.sheet(QStringLiteral("Sheet1"));
                                         if (invoices) {
                                             invoiceWiseSheet(sheet, inv1);
                                         } else {
                                             discountSheet(sheet, d1);
                                         }
                                         exportRows = sheet.rowCount();
                                     },
                                     {.constantMemory = true})
                                     .result();
        exportBytes = bytes.size();
    });
    std::printf("export of the %s sheet: %lld rows, %.1f MB in %.1f ms\n",
                invoices ? "invoice-wise" : "discount", static_cast<long long>(exportRows),
                exportBytes / 1e6, exportMs);

    // Stores new sales, so it comes after the comparisons and the export, which should see the
    // year as it was generated.
    const Checkouts till = checkoutsBesideReports(year);

    // Last, as it empties the store: a factory reset of the whole year.
    const double resetMs = bench::medianMs(1, [&] { h.factoryResetTransactions(); });
    std::printf("factory reset of the year: %.1f ms\n", resetMs);

    DatabaseHelper::closeAndReset();
    // The tabs that sum a period; the others list records.
    const char* const aggregates[] = {"item_wise",     "inventory", "profit_loss",
                                      "balance_sheet", "date_wise", "customer_report",
                                      "payment_modes", "expenses",  "purchase_report"};
    // Found by matching names, so a renamed tab would drop out of this figure unless the list
    // above is changed with it.
    double worstAggregate = 0;
    for (const auto& [name, f] : figures) {
        bench::metric(("report_" + name + "_ms").c_str(), f.first, "ms");
        bench::metric(("report_" + name + "_ratio").c_str(), f.second, "x");
        for (const char* a : aggregates)
            if (name == a) worstAggregate = std::max(worstAggregate, f.first);
    }
    for (const auto& [name, ms] : firstPages)
        bench::metric(("report_" + name + "_first_page_ms").c_str(), ms, "ms");
    bench::metric("report_worst_aggregate_ms", worstAggregate, "ms");
    bench::metric("report_worst_first_page_ms", worstFirstPage, "ms");
    bench::metric("report_worst_ms", worstMs, "ms");
    bench::metric("report_worst_ratio", worstRatio, "x");
    bench::metric("report_summaries_rebuild_ms", rebuildMs, "ms");
    bench::metric("checkout_alone_worst_ms", till.aloneWorst, "ms");
    bench::metric("checkout_beside_reports_worst_ms", till.besideWorst, "ms");
    bench::metric("factory_reset_year_ms", resetMs, "ms");
    bench::metric("export_largest_ms", exportMs, "ms");
    bench::metric("export_largest_rows", static_cast<double>(exportRows), "rows");
    // Only disagreeing answers or missing first pages make the run fail at this point; slow
    // figures are reported but do not change the exit code.
    return mismatches == 0 ? 0 : 1;
}
