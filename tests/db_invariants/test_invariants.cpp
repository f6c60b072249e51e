// A long seeded random run of every kind of business operation; afterwards every balance,
// ledger and stock figure must be explained by the rows that the operations wrote.
#include <gtest/gtest.h>

#include <QHash>
#include <cmath>
#include <random>

#include "services/database_helper.h"
#include "support/store_variant.h"
#include "support/temp_env.h"

namespace {

// The checks compare sums of thousands of doubles, so tiny rounding differences are normal; a
// missing posting of even one cent is still far above this limit.
constexpr double kTolerance = 1e-6;

// Reads the first column of the first row as a number and gives 0 when no row comes back. A SUM
// over nothing still returns one row holding NULL, which is why the sums below wrap it in
// COALESCE.
double sumOf(Store& db, const QString& sql, const Args& args = {}) {
    const Rows r = db.rawQuery(sql, args);
    return r.isEmpty() ? 0.0 : r.front().valueAt(0).toDouble();
}

// Draws one operation at a time and sends it to DatabaseHelper, keeping only the figures that the
// tables cannot give back later. All choices come from one generator, so adding, removing or
// reordering a draw changes every operation after it.
class RandomRun {
public:
    explicit RandomRun(unsigned seed) : _rng(seed) {}

    // Sales take three of the fourteen outcomes, so that orders pile up faster than single edits
    // and deletions touch them.
    void step() {
        switch (pick(14)) {
            case 0:
            case 1:
            case 2:
                sale();
                break;
            case 3:
                editSale();
                break;
            case 4:
                deleteSale();
                break;
            case 5:
                settle();
                break;
            case 6:
                purchase();
                break;
            case 7:
                editOrDeletePurchase();
                break;
            case 8:
                expense();
                break;
            case 9:
                editOrDeleteExpense();
                break;
            case 10:
                transfer();
                break;
            case 11:
                payments();
                break;
            case 12:
                wastage();
                break;
            case 13:
                // A close of day needs a second draw and comes about once in 112 steps, or some 22
                // times in 2500. The test relies on at least one.
                if (pick(8) == 0) closeDay();
                break;
        }
    }

    // The test fills this and openingBalance before the first step; once operations have run, the
    // starting figures can no longer be read from the tables.
    std::map<qint64, double> seedStock;
    QHash<qint64, double> openingBalance;
    double closingDifferences = 0.0;  // per close of day: counted minus expected drawer cash
    // Lets the test prove that the rare closing branch ran at all.
    int closings = 0;

private:
    // Both bounds of the distribution are inclusive, so the result is 0 to n - 1. n must be at
    // least 1, as an empty range is undefined behaviour.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }
    // Rounds to whole cents: 12.3456 becomes 1234.56, then 1235, then 12.35.
    double money(double lo, double hi) {
        return std::round(std::uniform_real_distribution<double>(lo, hi)(_rng) * 100) / 100;
    }
    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }

    // The sort by id gives each position a fixed meaning, without which the same draw could pick
    // another row. The condition is pasted into the SQL as text, so callers pass fixed fragments.
    std::optional<qint64> randomId(const QString& table, const QString& where = {}) {
        // Chosen by the run's own generator, so a seed replays the same run on either store.
        const Rows r =
            db()->rawQuery("SELECT id FROM " + table +
                           (where.isEmpty() ? QString() : " WHERE " + where) + " ORDER BY id");
        // Leaves before drawing, because pick(0) would ask for an empty range. An empty table
        // therefore uses up no random number.
        if (r.isEmpty()) return std::nullopt;
        return r[pick(static_cast<int>(r.size()))].value(u"id").toLongLong();
    }

    // Builds a complete order for both inserting and editing. Lines come first, then the total
    // from the lines, then tax and payment parts from the total, so the figures agree with each
    // other.
    Order randomOrder() {
        static const QStringList methods = {"Cash", "Card", "Split", "Credit"};
        Order o("Takeaway", pick(6) == 0 ? "Pending Delivery" : "Completed", 0, 0, 0,
                DateTime::now(), DateTime::now());
        o.payment_method = methods[pick(4)];
        // Credit gets a customer in every case, since the sale has to be charged to someone; other
        // methods get one about a third of the time.
        if (o.payment_method == "Credit" || pick(3) == 0) {
            o.customer_id = 1 + pick(3);
            o.customer_name = QString("Customer %1").arg(*o.customer_id);
        }
        if (o.payment_method == "Credit" && !o.customer_id) o.payment_method = "Cash";
        const int lines = 1 + pick(4);
        double total = 0;
        for (int i = 0; i < lines; ++i) {
            const qint64 item = 1 + pick(11);
            // Items 9 to 11 are sold in fractional quantities, the others in whole units from 1 to
            // 3.
            const bool weighed = item >= 9;
            OrderItem line(item, QString("Item %1").arg(item), money(1, 50), money(0.5, 20),
                           weighed ? money(0.1, 3) : 1 + pick(3));
            // A pack line moves quantity times six pieces of stock, so 2 packs count as 12 in the
            // stock check at the end.
            if (!weighed && pick(5) == 0) {
                line.pcs_in_packing = 6;
            }
            total += line.itemTotal();
            o.items << line;
        }
        o.total = std::round(total * 100) / 100;
        // The total already contains 5% tax: 105.00 splits into 100.00 and 5.00. Tax is the
        // remainder, so the two parts add up to the total without a rounding gap.
        o.subtotal = o.total / 1.05;
        o.tax = o.total - o.subtotal;
        if (o.payment_method == "Split") {
            // Cash takes half or all of the total and card takes the rest, so a Split with a card
            // part of zero is covered too. A Credit order sets neither amount.
            o.cash_amount = std::round(o.total * (pick(2) ? 0.5 : 1.0) * 100) / 100;
            o.card_amount = o.total - o.cash_amount;
        } else if (o.payment_method == "Cash") {
            o.cash_amount = o.total;
        } else if (o.payment_method == "Card") {
            o.card_amount = o.total;
        }
        return o;
    }

    void sale() { h().insertOrder(randomOrder()); }

    // The replacement has nothing in common with the stored order: status, customer, method and
    // lines may all change at once. The books balance afterwards only if the old order's effects
    // are undone and the new ones applied.
    void editSale() {
        if (auto id = randomId("orders")) h().updateOrder(*id, randomOrder());
    }

    void deleteSale() {
        // Two of three deletions are dropped so that the order table keeps growing.
        if (pick(3) == 0) {
            if (auto id = randomId("orders")) h().deleteOrder(*id);
        }
    }

    void settle() {
        static const QStringList methods = {"Cash", "Card", "Split", "Credit"};
        // Three times in four a pending order is settled; otherwise any order may be chosen,
        // including one already completed, which exercises settling twice.
        auto id = randomId("orders", pick(4) ? "status = 'Pending Delivery'" : QString());
        if (!id) return;
        const auto order = h().getOrderById(*id);
        QString method = methods[pick(4)];
        // A credit settlement needs a customer to charge, so an order without one is settled by
        // card.
        if (method == "Credit" && !order->customer_id) method = "Card";
        // The parts are drawn without regard to the order's total. The account check still holds,
        // because it compares balances with postings and not with order totals.
        const double cash = method == "Split" ? money(0, 30) : 0;
        const double card = method == "Split" ? money(0, 30) : 0;
        // Card goes before cash here. Both are doubles, so swapping them would compile unnoticed.
        h().updateOrderStatus(*id, std::optional<QString>("REF"), method, card, cash);
    }

    // Covers purchases that are unpaid, half paid and fully paid. Half is rounded to cents, so
    // 80.25 gives 40.13 paid and 40.12 due.
    Purchase randomPurchaseHeader() {
        static const QStringList methods = {"Cash", "Card", "Bank", "Credit"};
        Purchase p(money(10, 500), methods[pick(4)], 1 + pick(3), DateTime::now());
        if (p.payment_method == "Credit") {
            p.amount_paid = 0;
        } else {
            p.amount_paid = pick(3) == 0 ? std::round(p.total_amount * 50) / 100 : p.total_amount;
        }
        p.due_amount = p.total_amount - p.amount_paid;
        // An amount due must be owed to somebody, so it forces a supplier; a fully paid purchase
        // has one about half the time.
        if (p.due_amount > 0 || pick(2)) {
            p.supplier_id = 1 + pick(2);
            p.supplier_name = "Supplier";
        } else {
            p.due_amount = 0;
        }
        return p;
    }

    // The header's total is drawn apart from the line costs. The supplier check uses only the
    // header's due amount and the stock check only the lines, so the two need not agree.
    void purchase() {
        Rows lines;
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            Row line{{"item_id", 1 + pick(11)},
                     {"quantity", double(1 + pick(10))},
                     {"unit_cost", money(0.5, 30)}};
            if (pick(4) == 0) line.set("pcs_in_packing", 12.0);
            lines << line;
        }
        h().insertMaterialPurchase(randomPurchaseHeader(), lines);
    }

    // An edit passes a new header without lines, while a deletion removes the purchase. The stock
    // check reads whatever lines are stored at the end.
    void editOrDeletePurchase() {
        auto id = randomId("purchases");
        if (!id) return;
        if (pick(2)) {
            Purchase p = randomPurchaseHeader();
            p.id = *id;
            h().updateMaterialPurchase(p);
        } else {
            h().deleteMaterialPurchase(*id);
        }
    }

    Expense randomExpense() {
        static const QStringList methods = {"Cash", "Card", "Bank"};
        Expense e(1 + pick(5), "Expense", money(5, 200), methods[pick(3)], 1 + pick(3),
                  DateTime::now());
        // One expense in three is paid at 40%: of 50.00, 20.00 is paid and 30.00 stays due, which
        // then requires a supplier.
        e.amount_paid = pick(3) == 0 ? std::round(e.amount * 40) / 100 : e.amount;
        e.due_amount = e.amount - e.amount_paid;
        if (e.due_amount > 0) e.supplier_id = 1 + pick(2);
        return e;
    }

    void expense() { h().insertExpense(randomExpense()); }

    void editOrDeleteExpense() {
        auto id = randomId("expenses");
        if (!id) return;
        if (pick(2)) {
            Expense e = randomExpense();
            e.id = *id;
            h().updateExpense(e);
        } else {
            h().deleteExpense(*id);
        }
    }

    void transfer() {
        const qint64 from = 1 + pick(3);
        // Steps one or two places round the ring of three accounts, so the target never equals the
        // source: from 3 it gives 1 or 2.
        const qint64 to = 1 + (from + pick(2)) % 3;
        h().transferFunds(from, "move", to, money(1, 100));
    }

    void payments() {
        if (pick(2)) {
            // The payment is not limited to what is owed, so a supplier's balance may fall below
            // zero; the supplier check allows for that.
            h().recordSupplierPayment(1 + pick(3), "pay", "Cash", 1 + pick(2), money(1, 80));
        } else {
            h().recordLedgerPayment(1 + pick(3), 1 + pick(3), "instalment", money(1, 80));
        }
    }

    void wastage() {
        WastageLog w(1 + pick(11), pick(4) + 0.5, DateTime::now());
        w.reason = "damaged";
        h().insertWastageLog(w);
    }

    void closeDay() {
        const double expected =
            db()->first("accounts", {.where = "is_default = 1"})->value(u"balance").toDouble();
        // A drawer cannot hold less than nothing. With 5 expected and a draw of -20, the count is
        // 0 and the difference -5, which is why the difference is taken from counted and not from
        // the draw.
        const double counted = std::max(0.0, expected + money(-20, 20));
        DailyClosing c(DateTime::now(), 0, 0, 0, expected, counted, counted - expected);
        h().insertDailyClosing(c);
        // Added only after the insert has succeeded, so a refused closing does not disturb the
        // expected sum.
        closingDifferences += counted - expected;
        ++closings;
    }

    std::mt19937 _rng;
};

// Takes a snapshot of the opening figures, runs the operations, then rebuilds each balance and
// stock figure from the stored rows. The checks look only at the final state, so a failure names
// the account or item but not the step that caused it.
TEST(BusinessInvariants, ThousandsOfRandomOperationsKeepTheBooksExplained) {
    TempEnv env;
    DatabaseHelper::loadDbConfig();
    auto db = DatabaseHelper::instance().database();

    RandomRun run(20261221);
    for (const Row& r : db->query("items")) {
        run.seedStock[r.value(u"id").toLongLong()] = r.value(u"stock").toDouble();
    }
    for (const Row& r : db->query("accounts")) {
        run.openingBalance.insert(r.value(u"id").toLongLong(), r.value(u"balance").toDouble());
    }

    int failures = 0;
    for (int i = 0; i < 2500; ++i) {
        // Only AppError counts as a refusal; an exception of another type ends the test as a
        // failure.
        try {
            run.step();
        } catch (const AppError& e) {
            // Refusals are allowed (for example a settlement by credit of a walk-in sale);
            // they must leave nothing behind, which the checks below would show.
            ++failures;
        }
    }
    // With more than about 4% refusals the run would exercise too little to prove much.
    EXPECT_LT(failures, 100);
    EXPECT_GT(run.closings, 0);

    // Accounts: opening + Cash-In - Cash-Out. What each close of day counted beyond (or
    // below) the drawer's balance is a posting of its own, beside the counted cash's.
    const qint64 drawer =
        db->first("accounts", {.where = "is_default = 1"})->value(u"id").toLongLong();
    // Nets the drawer's count postings, surplus as plus and shortage as minus. The note's prefix
    // separates them from other postings with the same reference type.
    const double counts = sumOf(*db,
                                "SELECT COALESCE(SUM(CASE WHEN type = 'Cash-In' THEN amount "
                                "ELSE -amount END), 0) FROM account_transactions WHERE "
                                "account_id = ? AND reference_type = 'eod_reset' AND notes LIKE ?",
                                {drawer, "End-of-Day Count %"});
    EXPECT_NEAR(counts, run.closingDifferences, kTolerance);
    // An account opened with 100 that took in 50 and paid out 30 must stand at 120. One that was
    // absent from the snapshot starts from 0.
    for (const Row& a : db->query("accounts")) {
        const qint64 id = a.value(u"id").toLongLong();
        const double in = sumOf(*db,
                                "SELECT COALESCE(SUM(amount), 0) FROM account_transactions "
                                "WHERE account_id = ? AND type = 'Cash-In'",
                                {id});
        const double out = sumOf(*db,
                                 "SELECT COALESCE(SUM(amount), 0) FROM account_transactions "
                                 "WHERE account_id = ? AND type = 'Cash-Out'",
                                 {id});
        // Every change of a balance is a posting, the close of day's count included.
        const double expected = run.openingBalance.value(id) + in - out;
        EXPECT_NEAR(a.value(u"balance").toDouble(), expected, kTolerance) << "account " << id;
    }

    // Customers: ledger sales are the completed credit sales; payments are instalments.
    for (const Row& c : db->query("customers")) {
        const qint64 id = c.value(u"id").toLongLong();
        const double ledgerSales =
            sumOf(*db,
                  "SELECT COALESCE(SUM(amount), 0) FROM customer_ledger "
                  "WHERE customer_id = ? AND type = 'sale' AND order_id IS NOT NULL",
                  {id});
        // Uses each order's present customer, status and method, so an edit that moves a credit
        // sale to another customer must move its ledger entry as well.
        const double creditSales =
            sumOf(*db,
                  "SELECT COALESCE(SUM(total), 0) FROM orders WHERE customer_id = ? "
                  "AND status = 'Completed' AND payment_method = 'Credit'",
                  {id});
        EXPECT_NEAR(ledgerSales, creditSales, kTolerance) << "customer " << id;
        // Equal sums could hide a leftover entry that makes up for a missing one, so entries whose
        // order is gone are counted separately.
        const int orphanRows =
            static_cast<int>(sumOf(*db,
                                   "SELECT COUNT(*) FROM customer_ledger l WHERE customer_id = ? "
                                   "AND type = 'sale' AND order_id IS NOT NULL AND NOT EXISTS "
                                   "(SELECT 1 FROM orders o WHERE o.id = l.order_id)",
                                   {id}));
        EXPECT_EQ(orphanRows, 0);
    }

    // Suppliers: what is owed on stored purchases and expenses, less what was paid.
    for (const Row& s : db->query("suppliers")) {
        const qint64 id = s.value(u"id").toLongLong();
        const double owed =
            sumOf(*db, "SELECT COALESCE(SUM(due_amount), 0) FROM purchases WHERE supplier_id = ?",
                  {id}) +
            sumOf(*db, "SELECT COALESCE(SUM(due_amount), 0) FROM expenses WHERE supplier_id = ?",
                  {id}) -
            sumOf(*db,
                  "SELECT COALESCE(SUM(amount), 0) FROM supplier_payments WHERE supplier_id = ?",
                  {id});
        EXPECT_NEAR(s.value(u"balance").toDouble(), owed, kTolerance) << "supplier " << id;
    }

    // Stock: seed + purchased - sold (orders that hold stock) - wasted.
    for (const auto& [id, seed] : run.seedStock) {
        const double bought = sumOf(*db,
                                    "SELECT COALESCE(SUM(quantity * pcs_in_packing), 0) FROM "
                                    "purchase_items WHERE item_id = ?",
                                    {id});
        // Pending orders count as sold here, since they take stock before they are completed.
        const double sold = sumOf(
            *db,
            "SELECT COALESCE(SUM(l.quantity * l.pcs_in_packing), 0) FROM order_items l "
            "JOIN orders o ON o.id = l.order_id WHERE l.item_id = ? AND o.status != 'Cancelled'",
            {id});
        const double wasted = sumOf(
            *db, "SELECT COALESCE(SUM(quantity), 0) FROM wastage_logs WHERE item_id = ?", {id});
        const double stock = sumOf(*db, "SELECT stock FROM items WHERE id = ?", {id});
        // In pieces: seed 100, plus 3 packs of 12, less 2 packs of 6, less 1.5 wasted, must leave
        // 122.5.
        EXPECT_NEAR(stock, seed + bought - sold - wasted, kTolerance) << "item " << id;
    }

    if (sqlServerVariant()) return;  // the file's own checks
    EXPECT_EQ(db->rawQuery("PRAGMA integrity_check").front().valueAt(0).toString(), "ok");
    EXPECT_TRUE(db->rawQuery("PRAGMA foreign_key_check").isEmpty());
}

}  // namespace
