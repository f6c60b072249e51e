// A seeded random store of forty days read by every report, each figure and row order checked
// against the rules computed directly over the records.
#include <random>

#include "reference.h"
#include "reports_fixture.h"
#include "services/schema.h"

using namespace reports;

namespace {

const QDate kFirstDay(2025, 3, 1);
constexpr int kDays = 40;

class RandomStore : public ReportsTest {
protected:
    void SetUp() override { build(); }

    void build() {
        std::mt19937 rng(20250301);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto chance = [&](int percent) { return pick(100) < percent; };
        auto money = [&](int max) { return pick(max * 100) / 100.0; };

        // A stamp on `day` (0 = the first day): often on either edge of the day.
        auto stamp = [&](int day) {
            const QDate d = kFirstDay.addDays(day);
            const int edge = pick(10);
            if (edge == 0) return DateTime::fromDate(d);
            if (edge == 1) return DateTime::fromDate(d.addDays(1)).addMicros(-500);
            return DateTime::fromDate(d).addMicros(qint64(pick(86400)) * 1000000 + pick(1000000));
        };

        struct ItemSpec {
            const char* name;
            double cost;
            double stock;
            const char* unit;
            double alert;
        };
        const ItemSpec specs[] = {{"Tea", 2.0, 40, "Pcs", 50},     {"Tea", 2.5, 10, "Pcs", 5},
                                  {"Milk", 4.0, 100, "Bottle", 0}, {"Bananas", 3.2, 25.5, "Kg", 30},
                                  {"Rice Bag", 30, 12, "Bag", 12}, {"Soap", 1.1, -4, "Pcs", 0},
                                  {"Juice", 3.3, 60, "Bottle", 5}, {"Gone Item", 5, 20, "Pcs", 0}};
        for (const ItemSpec& s : specs) {
            items << addItem(QString::fromLatin1(s.name), s.cost, s.stock,
                             QString::fromLatin1(s.unit), s.alert);
        }
        for (const char* c : {"Alia", "Badr", "Chen", "Dana", "Gone Customer"}) {
            customers << addCustomer(
                QString::fromLatin1(c),
                chance(50) ? std::optional<QString>(QStringLiteral("050")) : std::nullopt);
        }
        for (const char* s : {"North Foods", "South Traders"}) {
            suppliers << addSupplier(QString::fromLatin1(s), money(300));
        }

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
                const bool weighed = specs[it].unit == QByteArray("Kg");
                OrderItem l = line(items[it], QString::fromLatin1(specs[it].name), 1 + money(20),
                                   specs[it].cost, weighed ? 0.1 + money(3) : 1 + pick(4),
                                   chance(20) ? (chance(50) ? 6.0 : 12.0) : 1.0);
                if (chance(25))
                    withDiscount(l, pick(30), QStringLiteral("percentage"));
                else if (chance(20))
                    withDiscount(l, money(3), QStringLiteral("amount"));
                for (int a = pick(3); a > 0; --a) withAddon(l, money(4));
                lines << l;
            }
            const QString status = statuses[pick(6)];
            std::optional<QString> method = methods[pick(6)];
            const bool hasCustomer = chance(50) || method == u"Credit";
            if (method == u"Credit" && !hasCustomer) method = QStringLiteral("Cash");
            Order o = order(status, method, stamp(pick(kDays)), lines);
            if (chance(15)) o.total = 0;  // "Split" at 0 among others
            if (method == u"Split") {
                o.cash_amount = o.total * pick(101) / 100.0;
                o.card_amount = o.total - o.cash_amount + (chance(20) ? 1.0 : 0.0);
            }
            o.discount = chance(30) ? money(5) : 0.0;
            o.voucher_discount = chance(10) ? money(5) : 0.0;
            o.promo_discount = chance(10) ? money(5) : 0.0;
            o.order_type = chance(20) ? QStringLiteral("Delivery") : QStringLiteral("Takeaway");
            if (hasCustomer) {
                const int c = pick(static_cast<int>(customers.size()));
                o.customer_id = customers[c];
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
            QList<PurchaseLineSpec> lines;
            for (int k = pick(4); k > 0; --k) {
                lines << PurchaseLineSpec{items[pick(static_cast<int>(items.size()))],
                                          1.0 + pick(5), 1 + money(10), chance(30) ? 12.0 : 1.0};
            }
            const std::optional<qint64> supplier =
                chance(70) ? std::optional<qint64>(suppliers[pick(2)]) : std::nullopt;
            double total = 0;
            for (const auto& l : lines) total += l.quantity * l.unitCost;
            addPurchase(stamp(pick(kDays)), lines, supplier,
                        supplier && chance(50) ? total * pick(100) / 100.0 : total);
        }
        const qint64 categories[] = {1, 2, 3, 4, 5, 9};
        for (int i = 0; i < 40; ++i) {
            const double amount = money(200);
            const std::optional<qint64> supplier =
                chance(30) ? std::optional<qint64>(suppliers[pick(2)]) : std::nullopt;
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
    }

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
    const reference::Records records = reference::Records::read(h, *db);
    ASSERT_GT(records.orders.size(), 250);
    for (const ReportPeriod& p : kPeriods) {
        SCOPED_TRACE(
            (p.first.toString(Qt::ISODate) + " .. " + p.last.toString(Qt::ISODate)).toStdString());
        const DateTime from = p.from(), to = p.to();
        {
            SCOPED_TRACE("item-wise");
            expectSame(h.getItemWiseReport(from, to), reference::itemWise(records, p));
        }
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
            expectSame(h.getDateWiseReport(p.first, p.last), reference::dateWise(records, p));
        }
    }
}

// The store holds what the random run meant to cover, so the comparison above is not vacuous.
TEST_F(RandomStore, CoversTheCasesItIsMeantTo) {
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
    EXPECT_GT(count("payment_method = 'Split' AND total = 0 AND status = 'Completed'"), 0);
    EXPECT_GT(count("cash_amount IS NULL"), 0);
    EXPECT_GT(count("NOT EXISTS (SELECT 1 FROM order_items oi WHERE oi.order_id = o.id)"), 0);
    EXPECT_GT(count("SUBSTRING(created_at, 12, 20) = '00:00:00.000'"), 0);
    EXPECT_GT(count("SUBSTRING(created_at, 12, 20) = '23:59:59.999500'"), 0);
    EXPECT_GT(count("customer_id IS NULL AND customer_name IS NOT NULL"), 0);
    EXPECT_GT(rowCount(*db, "order_item_addons"), 0);
    EXPECT_GT(db->rawQuery("SELECT COUNT(*) AS n FROM order_items WHERE pcs_in_packing > 1 AND "
                           "discount_type = 'percentage'")
                  .front()
                  .value(u"n")
                  .toInt(),
              0);
    EXPECT_GT(db->rawQuery("SELECT COUNT(*) AS n FROM order_items oi WHERE NOT EXISTS (SELECT 1 "
                           "FROM items i WHERE i.id = oi.item_id)")
                  .front()
                  .value(u"n")
                  .toInt(),
              0);
}

}  // namespace
