// A seeded random store of forty days read by every report, each figure and row order checked
// against the rules computed directly over the records; and the report summaries, kept by
// every write of an order, against their rebuild and against the reads over the lines.
#include <QElapsedTimer>
#include <random>

#include "reference.h"
#include "reports_fixture.h"
#include "services/schema.h"

using namespace reports;

namespace {

// The data runs from 1 March to 9 April 2025, day index 39. Later tests spell dates out as text,
// such as '2025-04-09' for the last day, so changing either constant means changing those too.
const QDate kFirstDay(2025, 3, 1);
constexpr int kDays = 40;

// build() runs anew for each test, since googletest makes a fresh fixture object every time. A
// test may therefore change or delete records without disturbing the next one.
class RandomStore : public ReportsTest {
protected:
    void SetUp() override { build(); }

    void build() {
        // The seed is fixed and the standard defines the engine's output, so the sequence of
        // numbers is the same on every run. Each draw moves that sequence on: adding, removing or
        // reordering one changes everything generated after it, and CoversTheCasesItIsMeantTo then
        // tells whether the needed cases still occur.
        std::mt19937 rng(20250301);
        // Gives 0 to n - 1, so n must be above zero. The remainder is used in place of a standard
        // distribution, whose results may differ between library implementations.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // chance(15) holds for the draws 0 to 14 out of 0 to 99.
        auto chance = [&](int percent) { return pick(100) < percent; };
        // Draws whole cents below max: money(3) picks 0 to 299 and gives 0.00 to 2.99, so zero is
        // possible and max itself is not.
        auto money = [&](int max) { return pick(max * 100) / 100.0; };

        // A stamp on `day` (0 = the first day): often on either edge of the day.
        auto stamp = [&](int day) {
            const QDate d = kFirstDay.addDays(day);
            // One draw in ten gives the first moment of the day and one in ten its last half
            // millisecond, 23:59:59.999500, which is the next midnight less 500 microseconds. A
            // report that takes a period's bounds wrongly puts such a record in the neighbouring
            // day.
            const int edge = pick(10);
            if (edge == 0) return DateTime::fromDate(d);
            if (edge == 1) return DateTime::fromDate(d.addDays(1)).addMicros(-500);
            // The widening to qint64 is needed: 86399 seconds in microseconds is about 8.6e10, far
            // beyond a 32-bit int.
            return DateTime::fromDate(d).addMicros(qint64(pick(86400)) * 1000000 + pick(1000000));
        };

        struct ItemSpec {
            const char* name;
            double cost;
            double stock;
            const char* unit;
            double alert;
        };
        // The rows are chosen for their edges: two items share the name Tea at different costs,
        // Bananas are sold by weight with a fractional stock, Rice Bag stands exactly at its alert
        // level, Soap has negative stock, and the last item is deleted at the end of build().
        const ItemSpec specs[] = {{"Tea", 2.0, 40, "Pcs", 50},     {"Tea", 2.5, 10, "Pcs", 5},
                                  {"Milk", 4.0, 100, "Bottle", 0}, {"Bananas", 3.2, 25.5, "Kg", 30},
                                  {"Rice Bag", 30, 12, "Bag", 12}, {"Soap", 1.1, -4, "Pcs", 0},
                                  {"Juice", 3.3, 60, "Bottle", 5}, {"Gone Item", 5, 20, "Pcs", 0}};
        for (const ItemSpec& s : specs) {
            // Appended in the order of specs, so items[i] and specs[i] are the same item. The
            // order lines below rely on this, and the later tests pick items by position, such as
            // items[6] for Juice.
            items << addItem(QString::fromLatin1(s.name), s.cost, s.stock,
                             QString::fromLatin1(s.unit), s.alert);
        }
        // The last customer must stay last, because build() removes customers.last() once the
        // orders exist.
        for (const char* c : {"Alia", "Badr", "Chen", "Dana", "Gone Customer"}) {
            customers << addCustomer(
                QString::fromLatin1(c),
                chance(50) ? std::optional<QString>(QStringLiteral("050")) : std::nullopt);
        }
        for (const char* s : {"North Foods", "South Traders"}) {
            suppliers << addSupplier(QString::fromLatin1(s), money(300));
        }

        // Repeating a value weights the draw: four of six orders are completed, one is pending and
        // one cancelled.
        const QString statuses[] = {"Completed", "Completed",        "Completed",
                                    "Completed", "Pending Delivery", "Cancelled"};
        const std::optional<QString> methods[] = {
            QStringLiteral("Cash"),   QStringLiteral("Card"), QStringLiteral("Split"),
            QStringLiteral("Credit"), std::nullopt,           QStringLiteral("Voucher")};
        for (int i = 0; i < 300; ++i) {
            QList<OrderItem> lines;
            const int n = pick(5);  // some orders have no lines
            for (int k = 0; k < n; ++k) {
                const int it = pick(static_cast<int>(items.size()));
                // The QByteArray makes this a comparison of text; two plain char pointers would be
                // compared by address.
                const bool weighed = specs[it].unit == QByteArray("Kg");
                // The price is 1.00 to 20.99. A weighed item sells 0.10 to 3.09, the others a
                // whole 1 to 4. The last argument, the packing, is 6 or 12 for about a fifth of
                // the lines and 1 for the rest.
                OrderItem l = line(items[it], QString::fromLatin1(specs[it].name), 1 + money(20),
                                   specs[it].cost, weighed ? 0.1 + money(3) : 1 + pick(4),
                                   chance(20) ? (chance(50) ? 6.0 : 12.0) : 1.0);
                // A quarter of the lines get a percentage of 0 to 29. A fifth of the remaining
                // three quarters, 15 in 100, get an amount instead, so a line never has both and
                // about 60 in 100 have neither.
                if (chance(25))
                    withDiscount(l, pick(30), QStringLiteral("percentage"));
                else if (chance(20))
                    withDiscount(l, money(3), QStringLiteral("amount"));
                // pick(3) is drawn once, when the loop starts, so a line gets none, one or two
                // add-ons.
                for (int a = pick(3); a > 0; --a) withAddon(l, money(4));
                lines << l;
            }
            const QString status = statuses[pick(6)];
            std::optional<QString> method = methods[pick(6)];
            // A credit order always gets a customer. chance() stands first so that its number is
            // drawn whatever the method is; the other way round, a credit order would skip the
            // draw and shift all that follow.
            const bool hasCustomer = chance(50) || method == u"Credit";
            if (method == u"Credit" && !hasCustomer) method = QStringLiteral("Cash");
            Order o = order(status, method, stamp(pick(kDays)), lines);
            // This has to come before the split below, which takes its parts from the total. A
            // split order at 0 then has 0 in cash, and 0 or 1 by card.
            if (chance(15)) o.total = 0;  // "Split" at 0 among others
            if (method == u"Split") {
                // pick(101) includes both ends, so a split may be all cash or all card. With a
                // total of 50 and a draw of 30, cash is 15 and card 35; in a fifth of the cases
                // card is 36, and the two parts add up to more than the total.
                o.cash_amount = o.total * pick(101) / 100.0;
                o.card_amount = o.total - o.cash_amount + (chance(20) ? 1.0 : 0.0);
            }
            // These reductions are set after the total and do not lower it here, so a report
            // cannot find them by comparing the total with the lines.
            o.discount = chance(30) ? money(5) : 0.0;
            o.voucher_discount = chance(10) ? money(5) : 0.0;
            o.promo_discount = chance(10) ? money(5) : 0.0;
            o.order_type = chance(20) ? QStringLiteral("Delivery") : QStringLiteral("Takeaway");
            if (hasCustomer) {
                const int c = pick(static_cast<int>(customers.size()));
                o.customer_id = customers[c];
                // The name on the order is built from the customer's position and differs from the
                // one in the customers table, so a report that takes the wrong one of the two is
                // noticed. It also stays on the order when the customer is removed and the id
                // goes.
                o.customer_name = QStringLiteral("Customer %1").arg(c);
            }
            const qint64 id = addOrder(o);
            if (chance(10)) {
                // Money columns left empty, as an older or migrated store may have them.
                db->rawUpdate(
                    "UPDATE orders SET cash_amount = NULL, card_amount = NULL, discount = NULL, "
                    "voucher_discount = NULL, promo_discount = NULL WHERE id = ?",
                    {id});
            }
        }

        for (int i = 0; i < 30; ++i) {
            // None to three lines, so some purchases are empty and have a total of 0.
            QList<PurchaseLineSpec> lines;
            for (int k = pick(4); k > 0; --k) {
                lines << PurchaseLineSpec{items[pick(static_cast<int>(items.size()))],
                                          1.0 + pick(5), 1 + money(10), chance(30) ? 12.0 : 1.0};
            }
            // About 30 in 100 purchases have no supplier; the payment below can fall short only
            // for those that have one.
            const std::optional<qint64> supplier =
                chance(70) ? std::optional<qint64>(suppliers[pick(2)]) : std::nullopt;
            double total = 0;
            for (const auto& l : lines) total += l.quantity * l.unitCost;
            // The last argument is the whole total, except for about half of the purchases with a
            // supplier, where it is 0 to 99 in 100 of it. With a total of 80 and a draw of 25 it
            // is 20.
            addPurchase(stamp(pick(kDays)), lines, supplier,
                        supplier && chance(50) ? total * pick(100) / 100.0 : total);
        }
        const qint64 categories[] = {1, 2, 3, 4, 5, 9};
        for (int i = 0; i < 40; ++i) {
            const double amount = money(200);
            const std::optional<qint64> supplier =
                chance(30) ? std::optional<qint64>(suppliers[pick(2)]) : std::nullopt;
            // An expense without a supplier passes its full amount twice. One with a supplier
            // passes a share of 0 to 99 in 100 as the second figure, so it is never quite the
            // whole unless the amount is 0.
            addExpense(stamp(pick(kDays)), categories[pick(6)], amount,
                       supplier ? amount * pick(100) / 100.0 : amount, supplier,
                       QStringLiteral("Expense %1").arg(i));
        }
        for (int i = 0; i < 25; ++i) {
            addWastage(items[pick(static_cast<int>(items.size()))], 0.5 + pick(4),
                       stamp(pick(kDays)));
        }
        for (int i = 0; i < 15; ++i) {
            h.recordLedgerPayment(1, customers[pick(static_cast<int>(customers.size()))],
                                  QStringLiteral("instalment"), money(80));
            h.recordSupplierPayment(1, QString(), QStringLiteral("Cash"), suppliers[pick(2)],
                                    money(60));
        }
        h.transferFunds(1, QString(), 3, 75.0);
        // Postings, ledger rows and supplier payments are stamped when written; spread them
        // over the forty days and a little beyond.
        for (const char* table : {"account_transactions", "customer_ledger", "supplier_payments"}) {
            for (const Row& r : db->rawQuery(QStringLiteral("SELECT id FROM %1").arg(table))) {
                // pick(kDays + 10) - 5 gives -5 to 44, so the stamps run from 24 February to 14
                // April. Some rows fall before and some after the span of the orders, which the
                // reports with an opening or closing figure have to tell apart.
                db->rawUpdate(
                    QStringLiteral("UPDATE %1 SET created_at = ? WHERE id = ?").arg(table),
                    {stamp(pick(kDays + 10) - 5).toIso(), r.value(u"id")});
            }
        }

        // An item and a customer that are gone: the item's sale lines stay, the customer's
        // orders lose their link.
        h.deleteItem(items.last());
        // With what the foreign keys do: its orders keep no customer (either store).
        schema::removeWithReferences(*db, QStringLiteral("customers"), QStringLiteral("id = ?"),
                                     {customers.last()});
        // The money columns above were emptied around the order operations, as a migration
        // would write them: the summaries are made again from what is stored.
        h.rebuildReportSummaries();
    }

    // The ids of the deleted item and customer stay at the end of their lists. The tests that loop
    // over them therefore also ask for the history of an item and the ledger of a customer that no
    // longer exist.
    QList<qint64> items, customers, suppliers;
};

// Periods: the whole span, single days (one with stamps on both edges), a week, a span
// reaching past the data, one before it, and one whose start lies after its end.
const ReportPeriod kPeriods[] = {
    {kFirstDay, kFirstDay.addDays(kDays - 1)},       {kFirstDay.addDays(3), kFirstDay.addDays(3)},
    {kFirstDay.addDays(10), kFirstDay.addDays(16)},  {kFirstDay.addDays(30), kFirstDay.addDays(60)},
    {kFirstDay.addDays(-20), kFirstDay.addDays(-1)}, {kFirstDay.addDays(12), kFirstDay.addDays(11)},
};

TEST_F(RandomStore, EveryReportMatchesTheRulesOverTheRecords) {
    // Read once for all periods: nothing below writes, so the records stay valid. The reference
    // then applies its rules to these plain records for each period.
    const reference::Records records = reference::Records::read(h, *db);
    // build() adds 300 orders. Were they not read, both sides could agree on empty reports and
    // prove nothing.
    ASSERT_GT(records.orders.size(), 250);
    for (const ReportPeriod& p : kPeriods) {
        SCOPED_TRACE(
            (p.first.toString(Qt::ISODate) + " .. " + p.last.toString(Qt::ISODate)).toStdString());
        const DateTime from = p.from(), to = p.to();
        {
            SCOPED_TRACE("item-wise");
            expectSame(h.getItemWiseReport(from, to), reference::itemWise(records, p));
        }
        // Includes the customer that build() removed, whose ledger must still match.
        for (qint64 c : customers) {
            SCOPED_TRACE("customer ledger");
            expectSame(h.getCustomerLedgerReport(c, from, to),
                       reference::customerLedger(records, c, p));
        }
        {
            SCOPED_TRACE("VAT");
            expectSame(h.getVatReport(from, to), reference::vat(records, p));
        }
        {
            SCOPED_TRACE("payment modes");
            expectSame(h.getSalesCollections(from, to), reference::collections(records, p));
        }
        {
            SCOPED_TRACE("expenses");
            expectSame(h.getExpensesReport(from, to), reference::expenses(records, p));
        }
        {
            SCOPED_TRACE("invoice-wise");
            expectSame(h.getInvoiceWiseReport(from, to), reference::invoiceWise(records, p));
        }
        {
            SCOPED_TRACE("inventory");
            expectSame(h.getInventoryReport(from, to), reference::inventory(records, from, to));
        }
        {
            SCOPED_TRACE("profit and loss");
            expectSame(h.getProfitLossReport(from, to), reference::profitLoss(records, p));
        }
        {
            SCOPED_TRACE("balance sheet");
            // A balance sheet stands at one moment, so only the end of the period is passed. The
            // period whose start lies after its end still gives it a valid moment.
            expectSame(h.getBalanceSheet(to), reference::balanceSheet(records, to));
        }
        {
            SCOPED_TRACE("discounts");
            expectSame(h.getDiscountReport(from, to), reference::discounts(records, p));
        }
        for (qint64 item : items) {
            SCOPED_TRACE(QStringLiteral("product history of item %1").arg(item).toStdString());
            expectSame(h.getProductMovements(item, from, to),
                       reference::productMovements(records, item, p));
        }
        {
            SCOPED_TRACE("customer report");
            expectSame(h.getCustomerSummaryReport(from, to),
                       reference::customerSummary(h, records, p));
        }
        {
            SCOPED_TRACE("purchase report");
            expectSame(h.getPurchaseReport(from, to), reference::purchaseReport(records, p));
        }
        {
            SCOPED_TRACE("date-wise");
            // This report takes calendar days, where the others take the moments that bound them.
            expectSame(h.getDateWiseReport(p.first, p.last), reference::dateWise(records, p));
        }
    }
}

// The store holds what the random run meant to cover, so the comparison above is not vacuous.
TEST_F(RandomStore, CoversTheCasesItIsMeantTo) {
    // The condition is pasted into the SQL text, so it must be a constant written here. It may use
    // the alias o, as the subquery on order_items does. COUNT gives one row even when nothing
    // matches, so front() has a row to read.
    auto count = [&](const char* where) {
        return db
            ->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM orders o WHERE %1")
                           .arg(QString::fromLatin1(where)))
            .front()
            .value(u"n")
            .toInt();
    };
    EXPECT_GT(count("status = 'Pending Delivery'"), 0);
    EXPECT_GT(count("status = 'Cancelled'"), 0);
    EXPECT_GT(count("payment_method IS NULL"), 0);
    // Guaranteed by no single line of build(): it needs a split order that is also completed and
    // either was set to 0 or has no lines.
    EXPECT_GT(count("payment_method = 'Split' AND total = 0 AND status = 'Completed'"), 0);
    EXPECT_GT(count("cash_amount IS NULL"), 0);
    EXPECT_GT(count("NOT EXISTS (SELECT 1 FROM order_items oi WHERE oi.order_id = o.id)"), 0);
    // SUBSTRING counts from 1 and the date with its T takes 11 characters, so position 12 is the
    // start of the time. A whole second is written with three decimals, the last half millisecond
    // with six, hence the two lengths of text.
    EXPECT_GT(count("SUBSTRING(created_at, 12, 20) = '00:00:00.000'"), 0);
    EXPECT_GT(count("SUBSTRING(created_at, 12, 20) = '23:59:59.999500'"), 0);
    // These are the orders of the removed customer: the link is gone, the name written on the
    // order remains.
    EXPECT_GT(count("customer_id IS NULL AND customer_name IS NOT NULL"), 0);
    EXPECT_GT(rowCount(*db, "order_item_addons"), 0);
    EXPECT_GT(db->rawQuery("SELECT COUNT(*) AS n FROM order_items WHERE pcs_in_packing > 1 AND "
                           "discount_type = 'percentage'")
                  .front()
                  .value(u"n")
                  .toInt(),
              0);
    // Sale lines of the deleted item, which reports can no longer join to a row in items.
    EXPECT_GT(db->rawQuery("SELECT COUNT(*) AS n FROM order_items oi WHERE NOT EXISTS (SELECT 1 "
                           "FROM items i WHERE i.id = oi.item_id)")
                  .front()
                  .value(u"n")
                  .toInt(),
              0);
}

// ---- The summaries -----------------------------------------------------------------------------

// Every summary row, in key order, as text and numbers.
struct SummaryDump {
    // Parallel to figures: keys[i] names the row whose numbers are in figures[i]. A key starts
    // with the table's name, so rows of different tables cannot be taken for each other.
    QStringList keys;
    QList<QList<double>> figures;
};

// Reads every column of each summary table by name, so a column added later is compared without a
// change here. It counts as a number unless its name matches the key rule below; a new text column
// has to be added to that rule, since text that is no number turns into 0 and would match
// anything.
SummaryDump dumpSummaries(Store& db) {
    SummaryDump d;
    // The second entry orders the rows. It has to settle their order fully, because two dumps are
    // compared position by position. The item tables need the name as well as the id, since one
    // item can be sold under several names.
    const std::pair<const char*, const char*> tables[] = {
        {"report_days", "day_key"},
        {"report_item_days", "day_key, item_id, item_name"},
        {"report_item_months", "month_key, item_id, item_name"},
        {"report_order_sums", "order_id"},
        {"report_summary_state", "version"},
    };
    for (const auto& [table, key] : tables) {
        for (const Row& r :
             db.rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key))) {
            QString k = QString::fromLatin1(table);
            QList<double> numbers;
            for (qsizetype i = 0; i < r.size(); ++i) {
                const QVariant v = r.valueAt(i);
                const QString name = r.nameAt(i);
                if (name == u"id") continue;  // a row made again has a new one
                // These columns are compared exactly, as text: they identify the row or, like
                // last_at and folded_until, hold a moment or a month that must not be off at all.
                if (name.endsWith(u"_key") || name == u"item_name" || name == u"last_at" ||
                    name.endsWith(u"_id") || name == u"folded_until") {
                    k += u'|' + v.toString();
                } else {
                    numbers << v.toDouble();
                }
            }
            d.keys << k;
            d.figures << numbers;
        }
    }
    return d;
}

// Compares the keys first and stops if they differ, because the loop uses one index for both
// dumps. An ASSERT leaves only this function; the calling test goes on.
void expectSameSummaries(const SummaryDump& kept, const SummaryDump& rebuilt) {
    ASSERT_EQ(kept.keys, rebuilt.keys);
    for (qsizetype i = 0; i < kept.keys.size(); ++i) {
        SCOPED_TRACE(kept.keys[i].toStdString());
        ASSERT_EQ(kept.figures[i].size(), rebuilt.figures[i].size());
        for (qsizetype c = 0; c < kept.figures[i].size(); ++c) {
            // Figures kept by adding and taking away single orders gather other rounding errors
            // than a fresh sum over the same orders, so they agree closely but not bit for bit.
            EXPECT_NEAR(kept.figures[i][c], rebuilt.figures[i][c], 1e-6) << "figure " << c;
        }
    }
}

// The reports that read summaries, over `p`.
struct Aggregates {
    ItemWiseReport itemWise;
    SalesCollections collections;
    VatReport vat;
    InvoiceWiseReport invoices;
    InventoryReport inventory;
    ProfitLossReport profitLoss;
    BalanceSheetData balance;
    DiscountReport discounts;
    DateWiseReport dateWise;

    // Reads all reports either from the summaries or, with fromLines, from the order lines. The
    // switch is static and holds for every helper, so it is set before the first read and put back
    // after the last; otherwise later reads would silently bypass the summaries.
    static Aggregates read(DatabaseHelper& h, const ReportPeriod& p, bool fromLines) {
        DatabaseHelper::readReportsFromLinesForTesting(fromLines);
        const DateTime from = p.from(), to = p.to();
        // The values fill the fields by position and are read from left to right, so a report
        // added here must stand at the same place as its field.
        Aggregates a{h.getItemWiseReport(from, to),
                     h.getSalesCollections(from, to),
                     h.getVatReport(from, to),
                     h.getInvoiceWiseReport(from, to),
                     h.getInventoryReport(from, to),
                     h.getProfitLossReport(from, to),
                     h.getBalanceSheet(to),
                     h.getDiscountReport(from, to),
                     h.getDateWiseReport(p.first, p.last)};
        DatabaseHelper::readReportsFromLinesForTesting(false);
        return a;
    }
};

// Each report has its own trace, so a failure names the report as well as the period and the step
// traced by the caller.
void expectSameAggregates(const Aggregates& a, const Aggregates& b) {
    {
        SCOPED_TRACE("item-wise");
        expectSame(a.itemWise, b.itemWise);
    }
    {
        SCOPED_TRACE("payment modes");
        expectSame(a.collections, b.collections);
    }
    {
        SCOPED_TRACE("VAT");
        expectSame(a.vat, b.vat);
    }
    {
        SCOPED_TRACE("invoice-wise");
        expectSame(a.invoices, b.invoices);
    }
    {
        SCOPED_TRACE("inventory");
        expectSame(a.inventory, b.inventory);
    }
    {
        SCOPED_TRACE("profit and loss");
        expectSame(a.profitLoss, b.profitLoss);
    }
    {
        SCOPED_TRACE("balance sheet");
        expectSame(a.balance, b.balance);
    }
    {
        SCOPED_TRACE("discounts");
        expectSame(a.discounts, b.discounts);
    }
    {
        SCOPED_TRACE("date-wise");
        expectSame(a.dateWise, b.dateWise);
    }
}

// Periods whose ends fall on and between month starts: day rows alone, whole months alone,
// and months with days on either side.
const ReportPeriod kSummaryPeriods[] = {
    {kFirstDay, kFirstDay.addDays(kDays - 1)}, {QDate(2025, 3, 1), QDate(2025, 3, 31)},
    {QDate(2025, 3, 5), QDate(2025, 4, 3)},    {QDate(2025, 2, 10), QDate(2025, 5, 20)},
    {QDate(2025, 3, 31), QDate(2025, 4, 1)},   {QDate(2025, 4, 1), QDate(2025, 4, 9)},
    {QDate(2025, 3, 12), QDate(2025, 3, 12)},  {QDate(2025, 3, 12), QDate(2025, 3, 11)},
};

// Starts from the same random store and adds a way to pick an order by what it is, since its id
// depends on the random run.
class SummaryStore : public RandomStore {
protected:
    // The id of the first order `where` selects, newest first.
    qint64 orderWhere(const char* where) {
        // The id settles ties between equal stamps, which the edge stamps make likely, so the same
        // order is picked each time.
        const Rows rows = db->rawQuery(
            QStringLiteral(
                "SELECT o.id FROM orders o WHERE %1 ORDER BY o.created_at DESC, o.id DESC")
                .arg(QString::fromLatin1(where)));
        // Earlier steps use up or change orders. If none is left for a later step, this makes the
        // test fail there instead of letting the step write nothing and pass.
        if (rows.isEmpty()) throw AppError(QStringLiteral("no order where %1").arg(where));
        return rows.front().valueAt(0).toLongLong();
    }
};

// The steps run in order on one store, each on what the previous ones left. After each, the
// reports from the summaries must equal those from the lines, and the kept summaries must equal a
// rebuild. The folding steps need their order, and the reset has to come after every step that
// picks an existing order.
TEST_F(SummaryStore, AreKeptByEveryWriteAsTheRebuildMakesThemAndReadAsTheLines) {
    // Writes of every kind, on orders chosen for what they touch: the newest sale of an item
    // name (its stamp must step back), a day's only order (its row must go), packings,
    // add-ons and line discounts, and each status.
    const struct {
        const char* name;
        std::function<void()> write;
    } steps[] = {
        {"a new completed split sale at the first moment of a day",
         [this] {
             QList<OrderItem> lines{line(items[0], "Tea", 3.5, 2.0, 2, 6.0),
                                    line(items[2], "Milk", 4.25, 4.0, 1)};
             // Add-ons and discounts go onto the lines before order() gets them, so that the total
             // it sets can take them into account.
             withAddon(lines[1], 0.75);
             withDiscount(lines[0], 12.5, QStringLiteral("percentage"));
             Order o =
                 order("Completed", QStringLiteral("Split"), at("2025-03-12T00:00:00.000"), lines);
             o.cash_amount = o.total * 0.3;
             // Card is what cash leaves of the total, so the two parts add up to it.
             o.card_amount = o.total - o.cash_amount;
             o.discount = 1.25;
             addOrder(o);
         }},
        {"a sale priced before VAT, its tax on top, less a cart discount and a voucher",
         [this] {
             QList<OrderItem> lines{line(items[0], "Tea", 5.0, 2.0, 3),
                                    line(items[6], "Juice", 2.2, 3.3, 2, 6.0)};
             withDiscount(lines[1], 0.4, QStringLiteral("amount"));
             withAddon(lines[0], 0.5);
             Order o =
                 order("Completed", QStringLiteral("Card"), at("2025-03-20T15:45:10.250"), lines);
             // order() has set amounts of its own; for tax on top they are all replaced, in this
             // sequence, because each uses the one before. With a subtotal of 20 the tax is (20 -
             // 1.5 - 2) * 0.05 = 0.825 and the total 16.5 + 0.825 = 17.325.
             o.vat_type = QStringLiteral("exclusive");
             o.subtotal = lines[0].itemTotal() + lines[1].itemTotal();
             o.discount = 1.5;
             o.voucher_discount = 2.0;
             o.tax = (o.subtotal - o.discount - o.voucher_discount) * 0.05;
             o.total = o.subtotal - o.discount - o.voucher_discount + o.tax;
             o.card_amount = o.total;
             addOrder(o);
         }},
        {"a pending delivery of a new day, then settled by card",
         [this] {
             // 20 April lies after the last random order, so this order is the first of its day.
             // Only the period that ends on 20 May reaches it.
             const qint64 id = addOrder(order("Pending Delivery", QStringLiteral("Cash"),
                                              at("2025-04-20T10:00:00.000"),
                                              {line(items[6], "Juice", 2.0, 3.3, 3)}));
             h.updateOrderStatus(id, QStringLiteral("REF"), QStringLiteral("Card"), 0, 0);
         }},
        {"the newest completed sale of the period deleted",
         [this] {
             // The order must have lines, so that the delete has item figures to take back as well
             // as those of the day.
             h.deleteOrder(
                 orderWhere("o.status = 'Completed' AND EXISTS (SELECT 1 FROM "
                            "order_items oi WHERE oi.order_id = o.id)"));
         }},
        {"a completed sale edited into other lines, a new name and credit",
         [this] {
             // Stamps are ISO text, which sorts as time does, so a plain text comparison with a
             // date works.
             const qint64 id = orderWhere(
                 "o.status = 'Completed' AND o.payment_method = 'Cash' AND o.created_at < "
                 "'2025-03-20'");
             // "Rice Bag (Large)" is a name the item was not sold under before, so the item
             // summaries need a row with a new key while the rows of the old lines shrink or go.
             Order edited =
                 order("Completed", QStringLiteral("Credit"), at("2025-01-01T00:00:00.000"),
                       {line(items[4], "Rice Bag (Large)", 40, 30, 2, 12.0),
                        line(items[3], "Bananas", 3.2, 3.2, 0.75)});
             edited.customer_id = customers[0];
             h.updateOrder(id, edited);
         }},
        {"a cancelled order settled in cash",
         [this] {
             h.updateOrderStatus(orderWhere("o.status = 'Cancelled'"), std::nullopt,
                                 QStringLiteral("Cash"), 0, 0);
         }},
        {"a pending delivery edited, still pending",
         [this] {
             const qint64 id = orderWhere("o.status = 'Pending Delivery'");
             h.updateOrder(id,
                           order("Pending Delivery", std::nullopt, at("2025-01-01T00:00:00.000"),
                                 {line(items[1], "Tea", 1.5, 2.5, 4)}));
         }},
        {"every order of one day deleted",
         [this] {
             // The bounds are bare dates: midnight of the 7th is a longer text with the same
             // beginning and so sorts after '2025-03-07', while midnight of the 8th sorts after
             // '2025-03-08' and stays out. The ids are all read before the first delete.
             for (const Row& r : db->rawQuery(
                      "SELECT id FROM orders WHERE created_at >= '2025-03-07' AND created_at < "
                      "'2025-03-08'")) {
                 h.deleteOrder(r.valueAt(0).toLongLong());
             }
         }},
        {"the first sale of a later month, whose months before it the next open folds, then "
         "deleted",
         [this] {
             // The month up to which the summaries are folded: months before it have month rows,
             // later ones are read by day.
             auto fold = [this] {
                 return db->rawQuery("SELECT folded_until FROM report_summary_state")
                     .front()
                     .valueAt(0)
                     .toString();
             };
             EXPECT_EQ(fold(), "2025-04");
             const qint64 id =
                 addOrder(order("Completed", QStringLiteral("Card"), at("2025-05-02T09:30:00.000"),
                                {line(items[2], "Milk", 4.5, 4.0, 3)}));
             EXPECT_EQ(fold(), "2025-04");  // a sale moves its day rows only
             // The shared store is closed and opened again, as at a restart, because folding
             // happens at the open. The old db pointer belongs to the closed store and must be
             // fetched anew before the next query.
             DatabaseHelper::closeAndReset();
             db = h.database();
             EXPECT_EQ(fold(), "2025-05");
             // The mark does not have to return to April with the sale gone, but a rebuild must
             // agree with it: folded_until is part of the keys compared after the step.
             h.deleteOrder(id);
         }},
        {"an April sale once April is folded",
         [this] {
             // April now lies before the mark of 2025-05, so the sale has to reach a month that is
             // already folded, where the May sale above moved day rows only.
             addOrder(order("Completed", QStringLiteral("Cash"), at("2025-04-05T12:00:00.000"),
                            {line(items[6], "Juice", 2.5, 3.3, 2)}));
         }},
        {"an order of the last day settled again by split",
         [this] {
             // 9 April is the last random day; the condition leaves out the earlier ones.
             const qint64 id = orderWhere(
                 "o.status = 'Completed' AND o.created_at >= "
                 "'2025-04-09'");
             // The order is read before the write because its total gives the two halves of the
             // split.
             const Order o = *h.getOrderById(id);
             h.updateOrderStatus(id, std::nullopt, QStringLiteral("Split"), o.total * 0.5,
                                 o.total * 0.5);
         }},
        {"a factory reset, which empties them in its own transaction",
         [this] {
             h.factoryResetTransactions();
             EXPECT_EQ(db->rawQuery("SELECT COUNT(*) FROM report_item_days").front().valueAt(0), 0);
         }},
        {"the first sales after the reset, one of a month before the fold",
         [this] {
             const qint64 tea = addItem("Tea", 2.0, 10);
             addOrder(order("Completed", QStringLiteral("Cash"), at("2025-04-02T08:00:00.000"),
                            {line(tea, "Tea", 3.0, 2.0, 2)}));
             // 30 March is entered after 2 April, so a sale arrives for a month that comes before
             // one already written.
             addOrder(order("Completed", QStringLiteral("Card"), at("2025-03-30T18:00:00.000"),
                            {line(tea, "Tea", 3.5, 2.0, 1)}));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The order of the checks matters: the reports and the dump have to be taken before the
        // rebuild, which would replace the very rows under test. The rebuild also gives the next
        // step a fresh start, so a failure points to the step that caused it.
        step.write();
        for (const ReportPeriod& p : kSummaryPeriods) {
            SCOPED_TRACE((p.first.toString(Qt::ISODate) + " .. " + p.last.toString(Qt::ISODate))
                             .toStdString());
            expectSameAggregates(Aggregates::read(h, p, false), Aggregates::read(h, p, true));
        }
        const SummaryDump kept = dumpSummaries(*db);
        h.rebuildReportSummaries();
        expectSameSummaries(kept, dumpSummaries(*db));
    }
}

// A store whose summaries are missing, from another version or short of orders written
// around them gets them rebuilt when it is opened; one that is up to date is only read.
TEST_F(SummaryStore, AreRebuiltAtOpenWhenAbsentOrOutOfDate) {
    // The state before any damage. Cases that harm only the summaries must come back to it after
    // the open.
    const SummaryDump whole = dumpSummaries(*db);
    const Aggregates read = Aggregates::read(h, kPeriods[0], false);
    // A null sql leaves the store untouched. The cases share one store and run in order, so the
    // inserted order is still there when the next case removes the one with the highest id.
    const struct {
        const char* name;
        const char* sql;
        bool rebuilds;
    } cases[] = {
        {"up to date", nullptr, false},
        {"tables emptied", "DELETE FROM report_days", true},
        {"another version", "UPDATE report_summary_state SET version = version + 1", true},
        {"a table missing, as in a store of an older version", "DROP TABLE report_item_months",
         true},
        {"an order written around them",
         "INSERT INTO orders (order_type, status, subtotal, tax, total, created_at, updated_at) "
         "VALUES ('Takeaway', 'Completed', 10, 0, 10, '2025-03-03T10:00:00.000', "
         "'2025-03-03T10:00:00.000')",
         true},
        {"an order removed around them",
         "DELETE FROM orders WHERE id = (SELECT MAX(id) FROM orders)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs directly on the store, past the helper, so nothing adjusts the summaries and the
        // damage is there to be found at the next open.
        if (c.sql) db->execute(QString::fromLatin1(c.sql));
        DatabaseHelper::closeAndReset();
        // Has to be in place before h.database(), because the message is written while the store
        // opens.
        LogCapture log;
        db = h.database();
        EXPECT_TRUE(DatabaseHelper::reportSummariesReady());
        // Checked both ways: a needless rebuild gives the right figures too, and only the log
        // shows that an up-to-date store was left alone.
        EXPECT_EQ(log.contains("Report summaries rebuilt"), c.rebuilds);
        // What the open made equals a rebuild of the store as it stands; without orders
        // written around them, the summaries of the start.
        const SummaryDump opened = dumpSummaries(*db);
        h.rebuildReportSummaries();
        expectSameSummaries(opened, dumpSummaries(*db));
        // The two cases that change the orders are told apart by the start of their name, so
        // renaming a case can change what is checked. Their summaries rightly differ from the
        // first state.
        if (!QByteArray(c.name).startsWith("an order")) {
            expectSameSummaries(opened, whole);
            expectSameAggregates(Aggregates::read(h, kPeriods[0], false), read);
        }
    }
}

// The first page of a tab that lists records: the newest rows of the full read, in its order,
// with the whole period's figures; complete exactly when it holds every row.
TEST_F(SummaryStore, AFirstPageIsTheHeadOfTheFullReadWithItsWholeFigures) {
    // The whole span, one that crosses a month's end, a single day, and one whose start lies after
    // its end, where the page must be empty yet present.
    const QList<ReportPeriod> periods = {kSummaryPeriods[0], kSummaryPeriods[2], kSummaryPeriods[6],
                                         kSummaryPeriods[7]};
    for (const ReportPeriod& p : periods) {
        // One row, a small page, and 1000, more than the 300 orders build() adds, so that the last
        // page holds everything.
        for (int rows : {1, 7, 1000}) {
            SCOPED_TRACE((p.first.toString(Qt::ISODate) + " .. " + p.last.toString(Qt::ISODate) +
                          QStringLiteral(", %1 rows").arg(rows))
                             .toStdString());
            const DateTime from = p.from(), to = p.to();
            {
                SCOPED_TRACE("invoice-wise");
                const InvoiceWiseReport full = h.getInvoiceWiseReport(from, to);
                const auto page = h.getInvoiceWiseFirstPage(from, to, rows);
                ASSERT_TRUE(page);
                // A page that is exactly full counts as complete: with 7 invoices and 7 rows
                // nothing is left to load, with 8 there is.
                EXPECT_EQ(page->complete, full.rows.size() <= rows);
                // The copy keeps the totals of the full read and only its rows are cut, so the
                // comparison demands a short page that carries the figures of the whole period.
                InvoiceWiseReport head = full;
                head.rows = full.rows.mid(0, std::min<qsizetype>(rows, full.rows.size()));
                expectSame(*page, head);
            }
            {
                SCOPED_TRACE("discounts");
                const DiscountReport full = h.getDiscountReport(from, to);
                const auto page = h.getDiscountFirstPage(from, to, rows);
                ASSERT_TRUE(page);
                EXPECT_EQ(page->complete, full.rows.size() <= rows);
                // The count is that of the period, not of the page: one row out of 50 invoices
                // still has to report 50.
                EXPECT_EQ(page->invoiceCount, full.rows.size());
                EXPECT_EQ(full.invoiceCount, full.rows.size());
                DiscountReport head = full;
                head.rows = full.rows.mid(0, std::min<qsizetype>(rows, full.rows.size()));
                expectSame(*page, head);
            }
            {
                SCOPED_TRACE("VAT");
                const VatReport full = h.getVatReport(from, to);
                const auto page = h.getVatFirstPage(from, to, rows);
                ASSERT_TRUE(page);
                EXPECT_EQ(page->complete, full.rows.size() <= rows);
                VatReport head = full;
                head.rows = full.rows.mid(0, std::min<qsizetype>(rows, full.rows.size()));
                expectSame(*page, head);
            }
        }
    }
    // Without summaries there is no first page: the full read serves.
    DatabaseHelper::readReportsFromLinesForTesting(true);
    // The result is empty, not a page without rows, so a caller can tell "no first page to be had"
    // from "nothing in this period".
    EXPECT_FALSE(h.getInvoiceWiseFirstPage(kPeriods[0].from(), kPeriods[0].to(), 5));
    // The switch is static and would outlast this test, so it is put back for those that follow.
    DatabaseHelper::readReportsFromLinesForTesting(false);
}

}  // namespace
