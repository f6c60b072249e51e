// The worked examples of the reports as one table: each case builds a small store and checks
// the figures its report reads.
#include <cstdlib>
#include <ctime>
#include <functional>

#include "reports_fixture.h"

using namespace reports;

namespace {

// Room for the rounding of sums of doubles. Figures that must be exactly zero, or are stored and
// read unchanged, are compared with EXPECT_EQ instead.
constexpr double kTol = 1e-9;

// One row of the table: the sentence that describes the case, and the code that seeds the store
// through the fixture and checks the figures.
struct Example {
    const char* name;
    std::function<void(ReportsTest&)> run;
};

// GoogleTest finds this overload through the type's namespace and prints the sentence for a
// failing case; without it the parameter would show up as raw bytes.
void PrintTo(const Example& e, std::ostream* os) {
    *os << e.name;
}

const ReportPeriod kMarch = days("2025-03-01", "2025-03-31");

// An order paid by `method` of one line: `qty` at `price`, costing `cost` a unit.
Order sale(const std::optional<QString>& method, const char* stamp, double price, double cost,
           double qty = 1, const QString& status = QStringLiteral("Completed")) {
    // The line carries item id 0 rather than an item the example added. Examples that follow stock
    // build their lines with a real id instead.
    return order(status, method, at(stamp), {line(0, QStringLiteral("Thing"), price, cost, qty)});
}

// The cost is worked back from the wanted profit: a total of 100 with a profit of 30 gets a line
// costing 70. Cash and card are stored as given, with no check that they add up to the total.
Order split(const char* stamp, double total, double cash, double card, double profit) {
    Order o = order(QStringLiteral("Completed"), QStringLiteral("Split"), at(stamp),
                    {line(0, QStringLiteral("Thing"), total, total - profit, 1)});
    o.cash_amount = cash;
    o.card_amount = card;
    return o;
}

// The cases do not depend on one another, as each runs on a fixture of its own. An ASSERT inside a
// case returns from that lambda alone, so it guards the row indexing that follows it.
const Example kExamples[] = {
    // ---- Item-wise -----------------------------------------------------------------------
    {"item-wise: Tea sold 1 and 2.6 in two orders is one row of 3.6",
     [](ReportsTest& t) {
         const qint64 tea = t.addItem("Tea", 1, 100);
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                          {line(tea, "Tea", 2, 1, 1)}));
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-03T10:00:00.000"),
                          {line(tea, "Tea", 2, 1, 2.6)}));
         // Both orders carry the same item, so their quantities 1 + 2.6 meet in one row, which
         // then equals the report's total.
         const ItemWiseReport r = t.h.getItemWiseReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 1);
         EXPECT_EQ(r.rows[0].name, "Tea");
         EXPECT_NEAR(r.rows[0].soldQty, 3.6, kTol);
         EXPECT_NEAR(r.totalQty, 3.6, kTol);
     }},
    {"item-wise: names in the order first met, newest order first",
     [](ReportsTest& t) {
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                          {line(1, "Old", 2, 1, 1), line(2, "Both", 2, 1, 1)}));
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-03T10:00:00.000"),
                          {line(2, "Both", 2, 1, 1), line(3, "New", 2, 1, 1)}));
         // The order of 3 March is read first and gives Both and New; the older one then adds Old
         // and raises Both to 2. Entering the orders oldest first shows that the sequence comes
         // from the stamps, not from the order of storing.
         const ItemWiseReport r = t.h.getItemWiseReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 3);
         EXPECT_EQ(r.rows[0].name, "Both");
         EXPECT_EQ(r.rows[1].name, "New");
         EXPECT_EQ(r.rows[2].name, "Old");
         EXPECT_NEAR(r.rows[0].soldQty, 2, kTol);
     }},
    {"item-wise: Split 100 of 60 cash and 40 card with a profit of 30 gives 18 and 12",
     [](ReportsTest& t) {
         // The profit of 30 is shared by how the 100 was paid: 30 x 60 / 100 = 18 to cash and 30 x
         // 40 / 100 = 12 to bank.
         t.addOrder(split("2025-03-02T10:00:00.000", 100, 60, 40, 30));
         const ItemWiseReport r = t.h.getItemWiseReport(kMarch.from(), kMarch.to());
         EXPECT_NEAR(r.cashProfit, 18, kTol);
         EXPECT_NEAR(r.bankProfit, 12, kTol);
         EXPECT_NEAR(r.totalProfit(), 30, kTol);
     }},
    {"item-wise: Credit, no method and Split at 0 add to neither cash nor bank profit",
     [](ReportsTest& t) {
         t.addCustomer("Alia");
         // A Credit order is given a customer in each of these examples, as the amount is owed by
         // somebody.
         Order credit = sale(QStringLiteral("Credit"), "2025-03-02T10:00:00.000", 10, 6);
         credit.customer_id = t.h.getCustomers().front().id;
         t.addOrder(credit);
         t.addOrder(sale(std::nullopt, "2025-03-02T11:00:00.000", 10, 6));
         // Total, cash and card are all 0 while the line still earns 4, its cost being -4. Sharing
         // the profit by amount would divide by zero here, so neither side may receive anything.
         t.addOrder(split("2025-03-02T12:00:00.000", 0, 0, 0, 4));
         t.addOrder(sale(QStringLiteral("Card"), "2025-03-02T13:00:00.000", 10, 7));
         const ItemWiseReport r = t.h.getItemWiseReport(kMarch.from(), kMarch.to());
         EXPECT_NEAR(r.cashProfit, 0, kTol);
         EXPECT_NEAR(r.bankProfit, 3, kTol);
         // The total keeps the profit of all four orders, 15, although just the card sale's 3 went
         // to one of the two sides.
         EXPECT_NEAR(r.totalProfit(), 4 + 4 + 4 + 3, kTol);
     }},
    {"item-wise: price 10, quantity 2, 25 percent off sells for 15.00",
     [](ReportsTest& t) {
         OrderItem l = line(1, "Cup", 10, 4, 2);
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                          {withDiscount(l, 25, "percentage")}));
         // Twice 10 is 20, less 25 percent is 15. The cost of 2 x 4 = 8 is not discounted, which
         // leaves a profit of 7.
         const ItemWiseReport r = t.h.getItemWiseReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 1);
         EXPECT_NEAR(r.rows[0].sales, 15, kTol);
         EXPECT_NEAR(r.rows[0].profit(), 7, kTol);
     }},
    {"item-wise: pending and cancelled orders are left out",
     [](ReportsTest& t) {
         t.addOrder(
             sale(QStringLiteral("Cash"), "2025-03-02T10:00:00.000", 10, 6, 1, "Pending Delivery"));
         t.addOrder(sale(QStringLiteral("Cash"), "2025-03-02T10:00:00.000", 10, 6, 1, "Cancelled"));
         const ItemWiseReport r = t.h.getItemWiseReport(kMarch.from(), kMarch.to());
         EXPECT_TRUE(r.rows.isEmpty());
         // Compared exactly: with no order counted, nothing is added and the sum must still be its
         // initial zero.
         EXPECT_EQ(r.totalSales, 0);
     }},
    // ---- Invoice-wise and payment modes ------------------------------------------------------
    {"payment modes: Cash 80 and Split 100 of 30 cash and 70 card",
     [](ReportsTest& t) {
         t.addOrder(sale(QStringLiteral("Cash"), "2025-03-02T10:00:00.000", 80, 50));
         t.addOrder(split("2025-03-02T11:00:00.000", 100, 30, 70, 10));
         // Cash is 80 + 30 = 110 and card 70. The shares are parts of the collected 180, so 110 /
         // 180 gives 61.11 percent; the wider tolerance matches the seven decimals written out
         // below.
         const SalesCollections c = t.h.getSalesCollections(kMarch.from(), kMarch.to());
         EXPECT_NEAR(c.cash, 110, kTol);
         EXPECT_NEAR(c.card, 70, kTol);
         EXPECT_NEAR(c.total(), 180, kTol);
         EXPECT_NEAR(c.cashShare(), 61.1111111, 1e-6);
         EXPECT_NEAR(c.cardShare(), 38.8888889, 1e-6);
     }},
    {"invoice-wise: a Credit sale of 50 is counted and collected by neither",
     [](ReportsTest& t) {
         Order credit = sale(QStringLiteral("Credit"), "2025-03-02T10:00:00.000", 50, 30);
         credit.customer_id = t.addCustomer("Badr");
         t.addOrder(credit);
         const InvoiceWiseReport r = t.h.getInvoiceWiseReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 1);
         EXPECT_EQ(r.collections.invoiceCount, 1);
         EXPECT_NEAR(r.collections.totalSales, 50, kTol);
         EXPECT_EQ(r.collections.cash, 0);
         EXPECT_EQ(r.collections.card, 0);
         // Nothing was collected, so the share would be 0 / 0; it has to read as 0 and not as NaN.
         EXPECT_EQ(r.collections.cashShare(), 0);
     }},
    {"invoice-wise: an order without a method or amounts reads as none and zeros",
     [](ReportsTest& t) {
         const qint64 id = t.addOrder(sale(std::nullopt, "2025-03-02T10:00:00.000", 10, 5));
         // Sets the two columns to NULL directly, so that the report has to read missing amounts
         // and not stored zeros.
         t.db->rawUpdate("UPDATE orders SET cash_amount = NULL, card_amount = NULL WHERE id = ?",
                         {id});
         const InvoiceWiseReport r = t.h.getInvoiceWiseReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 1);
         // A missing method stays missing; it must not turn into an empty text or a default such
         // as Cash.
         EXPECT_EQ(r.rows[0].paymentMethod, std::nullopt);
         EXPECT_EQ(r.collections.cash + r.collections.card, 0);
     }},
    // ---- VAT -----------------------------------------------------------------------------------
    {"VAT: purchases of 105 hold 5.00 input VAT on 100.00; an expense of 21 is 20 + 1",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Flour", 1, 0);
         // Prices include VAT: 105 holds 105 x 5 / 105 = 5 of tax on a base of 100.
         t.addPurchase(at("2025-03-02T10:00:00.000"), {{item, 1, 105}});
         t.addExpense(at("2025-03-03T10:00:00.000"), 2, 21, std::nullopt, std::nullopt, "Power");
         // A period of one day leaves out the expense of the 3rd, so the input VAT is the
         // purchase's alone.
         const VatReport r = t.h.getVatReport(days("2025-03-02", "2025-03-02").from(),
                                              days("2025-03-02", "2025-03-02").to());
         EXPECT_NEAR(r.inputVat(), 5, kTol);
         EXPECT_NEAR(r.taxablePurchases(), 100, kTol);
         const VatReport both = t.h.getVatReport(kMarch.from(), kMarch.to());
         // Over the whole month the expense, being newer, comes before the purchase, and its given
         // title is kept.
         ASSERT_EQ(both.rows.size(), 2);
         EXPECT_EQ(both.rows[0].kind, VatTransaction::Kind::Expense);
         EXPECT_EQ(both.rows[0].title, "Power");
         EXPECT_NEAR(both.rows[0].taxable, 20, kTol);
         EXPECT_NEAR(both.rows[0].vat, 1, kTol);
         EXPECT_NEAR(both.rows[0].total, 21, kTol);
     }},
    {"VAT: tax 10 against purchases of 210 nets 0.00; against 420 it is -10.00",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Flour", 1, 0);
         Order o = sale(QStringLiteral("Cash"), "2025-03-02T10:00:00.000", 210, 100);
         // The order's output VAT is set on the order itself. The purchase of 210 holds 210 x 5 /
         // 105 = 10, so the two cancel out.
         o.tax = 10;
         t.addOrder(o);
         t.addPurchase(at("2025-03-02T11:00:00.000"), {{item, 1, 210}});
         EXPECT_NEAR(t.h.getVatReport(kMarch.from(), kMarch.to()).netVat(), 0, kTol);
         // Nothing is paid on this second purchase, and it still adds its full 10 of input VAT,
         // taking the net from 0 to -10.
         t.addPurchase(at("2025-03-02T12:00:00.000"), {{item, 1, 210}}, std::nullopt, 0.0);
         EXPECT_NEAR(t.h.getVatReport(kMarch.from(), kMarch.to()).netVat(), -10, kTol);
     }},
    {"VAT: a pending order is left out; an unpaid purchase counts in full; newest first",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Flour", 1, 0);
         // The pending order has the same stamp and amount as nothing else needs here: counted by
         // mistake, it would add a fourth row and raise the sales from 50 to 100.
         t.addOrder(sale(QStringLiteral("Cash"), "2025-03-02T10:01:00.000", 50, 10, 1,
                         "Pending Delivery"));
         t.addOrder(sale(QStringLiteral("Cash"), "2025-03-02T10:00:00.000", 50, 10));
         t.addPurchase(at("2025-03-02T10:01:00.000"), {{item, 2, 30}}, std::nullopt, 0.0);
         t.addExpense(at("2025-03-02T10:02:00.000"), 1, 5);
         const VatReport r = t.h.getVatReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 3);
         EXPECT_EQ(r.rows[0].kind, VatTransaction::Kind::Expense);
         EXPECT_EQ(r.rows[1].kind, VatTransaction::Kind::Purchase);
         EXPECT_EQ(r.rows[2].kind, VatTransaction::Kind::Sale);
         // The unpaid purchase enters with its full 2 x 30 = 60 and the expense with 5.
         EXPECT_NEAR(r.grossPurchasesExpenses, 65, kTol);
         EXPECT_NEAR(r.totalSales, 50, kTol);
     }},
    // ---- Expenses ------------------------------------------------------------------------------
    {"expenses: categories 3, 1, 3 of 100, 50, 30 give Staff Salary 130 and Kitchen 50",
     [](ReportsTest& t) {
         t.addExpense(at("2025-03-04T10:00:00.000"), 3, 100);
         t.addExpense(at("2025-03-03T10:00:00.000"), 1, 50);
         // Nothing of this expense is paid, yet its 30 joins the 100 of the same category.
         t.addExpense(at("2025-03-02T10:00:00.000"), 3, 30, 0.0);
         const ExpensesReport r = t.h.getExpensesReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 2);
         EXPECT_EQ(expenseCategoryName(r.rows[0].categoryId), "Staff Salary");
         EXPECT_NEAR(r.rows[0].amount, 130, kTol);
         // The share is a percentage of all expenses: 130 / 180 gives 72.22 and 50 / 180 gives
         // 27.78.
         EXPECT_NEAR(r.shareOf(r.rows[0]), 72.2222222, 1e-6);
         EXPECT_EQ(expenseCategoryName(r.rows[1].categoryId), "Kitchen Operations");
         EXPECT_NEAR(r.shareOf(r.rows[1]), 27.7777778, 1e-6);
         EXPECT_EQ(r.expenseCount, 3);
     }},
    {"expenses: ids 1 and 9 are two rows, both named Kitchen Operations; zero sums share 0",
     [](ReportsTest& t) {
         t.addExpense(at("2025-03-03T10:00:00.000"), 1, 0);
         t.addExpense(at("2025-03-02T10:00:00.000"), 9, 0);
         const ExpensesReport r = t.h.getExpensesReport(kMarch.from(), kMarch.to());
         // Rows are grouped by category id, not by the name shown, so two ids with the same name
         // stay apart.
         ASSERT_EQ(r.rows.size(), 2);
         EXPECT_EQ(expenseCategoryName(r.rows[0].categoryId), "Kitchen Operations");
         EXPECT_EQ(expenseCategoryName(r.rows[1].categoryId), "Kitchen Operations");
         // With all amounts at 0 the share would divide by zero, and it has to read as 0.
         EXPECT_EQ(r.shareOf(r.rows[0]), 0);
     }},
    // ---- Inventory -----------------------------------------------------------------------------
    {"inventory: an item that never moved opens and closes at its stock",
     [](ReportsTest& t) {
         t.addItem("Still", 2, 7);
         const InventoryReport r = t.h.getInventoryReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 1);
         EXPECT_EQ(r.rows[0].openingStock, 7);
         // Without any movement there is nothing to roll back, so both ends equal the stored
         // stock, and the value is 7 x 2 = 14.
         EXPECT_EQ(r.rows[0].closingStock, 7);
         EXPECT_EQ(r.rows[0].purchasedQty + r.rows[0].soldQty + r.rows[0].wastageQty, 0);
         EXPECT_NEAR(r.inventoryValue, 14, kTol);
     }},
    {"inventory: 2 packings of 6 move 12 pieces; a weighed 1.25 moves 1.25",
     [](ReportsTest& t) {
         const qint64 box = t.addItem("Eggs", 1, 100);
         const qint64 kg = t.addItem("Cheese", 10, 5, "Kg");
         // The last argument of the first line is the number of pieces in a packing: 2 x 6 = 12
         // leave the stock. The second line gives none, and its 1.25 counts as it is.
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                          {line(box, "Eggs x6", 6, 3, 2, 6), line(kg, "Cheese", 20, 10, 1.25)}));
         const InventoryReport r = t.h.getInventoryReport(kMarch.from(), kMarch.to());
         EXPECT_NEAR(r.rows[0].soldQty, 12, kTol);
         // The stock is 88 once the order is stored. Closing takes that figure, and opening adds
         // the 12 sold within the period back to it.
         EXPECT_NEAR(r.rows[0].openingStock, 100, kTol);
         EXPECT_NEAR(r.rows[0].closingStock, 88, kTol);
         EXPECT_NEAR(r.rows[1].soldQty, 1.25, kTol);
     }},
    {"inventory: a pending delivery moved stock but is no sale; a cancelled order moved none",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Crate", 1, 100);
         t.addOrder(order("Pending Delivery", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                          {line(item, "Crate", 5, 1, 3)}));
         t.addOrder(order("Cancelled", QStringLiteral("Cash"), at("2025-03-02T11:00:00.000"),
                          {line(item, "Crate", 5, 1, 4)}));
         // The stock now is 100 - 3 = 97, as the cancelled order's 4 were not taken. Opening still
         // reads 100, so the pending order's pieces are rolled back even though they do not count
         // as sold.
         const InventoryReport r = t.h.getInventoryReport(kMarch.from(), kMarch.to());
         EXPECT_EQ(r.rows[0].soldQty, 0);
         EXPECT_NEAR(r.rows[0].closingStock, 97, kTol);
         EXPECT_NEAR(r.rows[0].openingStock, 100, kTol);
         // Seen from before the order: it is rolled back as stored after the period.
         const InventoryReport before = t.h.getInventoryReport(
             days("2025-02-01", "2025-02-28").from(), days("2025-02-01", "2025-02-28").to());
         EXPECT_NEAR(before.rows[0].closingStock, 100, kTol);
     }},
    {"inventory: a stamp of 23:59:59.999500 on the last day lies within the period",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Late", 1, 0);
         // The stamp lies half a millisecond before midnight, so an end of period held at whole
         // milliseconds, 23:59:59.999, would miss it.
         t.addPurchase(at("2025-03-31T23:59:59.999500"), {{item, 5, 1}});
         t.addWastage(item, 1, at("2025-04-01T00:00:00.000"));
         const InventoryReport r = t.h.getInventoryReport(kMarch.from(), kMarch.to());
         EXPECT_NEAR(r.rows[0].purchasedQty, 5, kTol);
         EXPECT_NEAR(r.rows[0].wastageQty, 0, kTol);
         // The stock now is 5 - 1 = 4. The wastage falls in April and is added back for the
         // closing 5; taking off the purchase of 5 gives the opening 0.
         EXPECT_NEAR(r.rows[0].closingStock, 5, kTol);
         EXPECT_NEAR(r.rows[0].openingStock, 0, kTol);
     }},
    {"inventory: low stock at 3 of 5 and 5 of 5, not at 5.01; every stored item in store order",
     [](ReportsTest& t) {
         t.addItem("Under", 1, 3, "Pcs", 5);
         t.addItem("At", 1, 5, "Pcs", 5);
         t.addItem("Over", 1, 5.01, "Pcs", 5);
         // The limit is inclusive, so a stock of 0 with a level of 0 counts as low.
         t.addItem("Empty", 1, 0, "Pcs", 0);
         const InventoryReport r = t.h.getInventoryReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 4);
         // The item that is not low keeps its place among the rows, while the list of low stock
         // skips it and otherwise follows the same order.
         EXPECT_EQ(r.rows[2].name, "Over");
         ASSERT_EQ(r.lowStock.size(), 3);
         EXPECT_EQ(r.lowStock[0].name, "Under");
         EXPECT_EQ(r.lowStock[1].name, "At");
         EXPECT_EQ(r.lowStock[2].name, "Empty");
     }},
    {"inventory: 2 packings of 12 bought add 24 pieces; the supplier's range purchases",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Cans", 1, 0);
         const qint64 supplier = t.addSupplier("North");
         t.addPurchase(at("2025-03-02T10:00:00.000"), {{item, 2, 12, 12}}, supplier);
         // A February purchase from the same supplier: it may add neither to the item's purchased
         // pieces nor to the supplier's figure.
         t.addPurchase(at("2025-02-02T10:00:00.000"), {{item, 1, 5}}, supplier);
         const InventoryReport r = t.h.getInventoryReport(kMarch.from(), kMarch.to());
         EXPECT_NEAR(r.rows[0].purchasedQty, 24, kTol);
         EXPECT_NEAR(r.supplierPurchases.value(supplier), 24, kTol);
     }},
    {"inventory: wastage loss at the item's current cost; a deleted item's entries are gone",
     [](ReportsTest& t) {
         const qint64 kept = t.addItem("Kept", 2, 10);
         const qint64 gone = t.addItem("Gone", 9, 10);
         t.addWastage(kept, 3, at("2025-03-02T10:00:00.000"));
         t.addWastage(gone, 1, at("2025-03-02T10:00:00.000"));
         // Changes the cost after the wastage was logged. The loss is then 3 x 2.5 = 7.5; at the
         // cost of the day it was logged it would be 6.
         t.db->rawUpdate("UPDATE items SET cost = 2.5 WHERE id = ?", {kept});
         t.h.deleteItem(gone);
         const InventoryReport r = t.h.getInventoryReport(kMarch.from(), kMarch.to());
         // The deleted item's entry would have added 9, so 7.5 also shows that its wastage is no
         // longer counted.
         EXPECT_NEAR(r.wastageLoss, 7.5, kTol);
         ASSERT_EQ(r.rows.size(), 1);
     }},
    // ---- Profit and loss -----------------------------------------------------------------------
    {"profit and loss: expenses of 105 net 100; 2 packings at a line cost of 10 cost 20",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Box", 10, 50);
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                          {line(item, "Box x6", 30, 10, 2, 6)}));
         t.addExpense(at("2025-03-02T11:00:00.000"), 2, 105);
         const ProfitLossReport r = t.h.getProfitLossReport(kMarch.from(), kMarch.to());
         // The expense of 105 includes its VAT of 5, which is taken out to give the net 100.
         EXPECT_NEAR(r.inputVatOnExpenses(), 5, kTol);
         EXPECT_NEAR(r.netExpenses(), 100, kTol);
         EXPECT_NEAR(r.costOfGoodsSold, 20, kTol);
         EXPECT_NEAR(r.grossSales, 60, kTol);
         // Inventory is valued per piece at the item's cost of 10: 50 - 12 = 38 pieces at the
         // close and 50 at the opening.
         EXPECT_NEAR(r.closingInventory, 38 * 10, kTol);
         EXPECT_NEAR(r.openingInventory, 50 * 10, kTol);
     }},
    // ---- Balance sheet -------------------------------------------------------------------------
    {"balance sheet: as of today every figure is the current one",
     [](ReportsTest& t) {
         t.addItem("Jar", 2, 10);
         t.addSupplier("North", 40);
         // Writes the balance directly, with no transaction behind it, so the sheet has to start
         // from the stored balance and not from a sum of movements.
         t.db->rawUpdate("UPDATE accounts SET balance = 100 WHERE id = 1");
         // A date one day ahead leaves no record after it, so nothing is rolled back and the
         // stored balances stand.
         const BalanceSheetData d = t.h.getBalanceSheet(DateTime::now().addDays(1));
         EXPECT_NEAR(d.cashAndBank, 100, kTol);
         EXPECT_NEAR(d.payables, 40, kTol);
         EXPECT_NEAR(d.inventoryValue, 20, kTol);
         // Assets are 100 + 20 = 120. Whatever the 40 of payables leaves over is equity, so the
         // two sides must agree.
         EXPECT_NEAR(d.totalLiabilitiesAndEquity(), d.totalAssets(), kTol);
     }},
    {"balance sheet: a due of 300 and a payment of 100 after the date lower payables by 200",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Jar", 2, 0);
         const qint64 supplier = t.addSupplier("North");
         t.addPurchase(at("2025-04-02T10:00:00.000"), {{item, 1, 300}}, supplier, 0.0);
         // The payment takes no date and counts as made after March, so it is undone together with
         // the purchase.
         t.h.recordSupplierPayment(1, QString(), "Cash", supplier, 100);
         t.addPurchase(at("2025-04-03T10:00:00.000"), {{item, 1, 50}}, supplier);
         const BalanceSheetData d = t.h.getBalanceSheet(kMarch.to());
         // The supplier is owed 300 - 100 = 200 now. Taking back the later due of 300 and adding
         // back the later payment of 100 removes the same 200 and leaves 0 as of the end of March.
         EXPECT_NEAR(d.payables, 200 - 200, kTol);
     }},
    {"balance sheet: an expense owed to a supplier after the date is undone too",
     [](ReportsTest& t) {
         const qint64 supplier = t.addSupplier("North", 10);
         t.addExpense(at("2025-04-02T10:00:00.000"), 4, 50, 0.0, supplier);
         t.addExpense(at("2025-03-02T10:00:00.000"), 4, 20, 0.0, supplier);
         // The balance now is 10 + 50 + 20 = 80. The April expense of 50 is undone, while the
         // March one, already owed on the date, stays.
         EXPECT_NEAR(t.h.getBalanceSheet(kMarch.to()).payables, 30, kTol);
     }},
    {"balance sheet: a transfer after the date leaves cash and bank unchanged",
     [](ReportsTest& t) {
         t.db->rawUpdate("UPDATE accounts SET balance = 500 WHERE id = 1");
         // Moves 200 from one account to another. The sheet adds the accounts together, so undoing
         // both halves, or neither, gives the same 500; undoing one half would not.
         t.h.transferFunds(1, "move", 3, 200);
         EXPECT_NEAR(t.h.getBalanceSheet(kMarch.to()).cashAndBank, 500, kTol);
     }},
    {"balance sheet: purchases of 210 against output VAT of 4 leave -6.00 VAT payable",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Jar", 2, 0);
         t.addPurchase(at("2025-03-02T10:00:00.000"), {{item, 1, 210}});
         Order o = sale(QStringLiteral("Cash"), "2025-03-02T11:00:00.000", 84, 10);
         o.tax = 4;
         t.addOrder(o);
         // The order's stored tax of 4 less the purchase's 210 x 5 / 105 = 10.
         EXPECT_NEAR(t.h.getBalanceSheet(kMarch.to()).vatPayable, -6, kTol);
     }},
    {"balance sheet: a credit sale on the last day counts until the end of that day",
     [](ReportsTest& t) {
         const qint64 c = t.addCustomer("Alia");
         // Half a millisecond before the end of the day still belongs to the date, while the row
         // at midnight on 1 April does not: 70 - 20 = 50.
         t.addLedgerRow(c, "sale", 70, at("2025-03-31T23:59:59.999500"));
         t.addLedgerRow(c, "payment", 20, at("2025-03-31T08:00:00.000"));
         t.addLedgerRow(c, "sale", 99, at("2025-04-01T00:00:00.000"));
         EXPECT_NEAR(t.h.getBalanceSheet(kMarch.to()).receivables, 50, kTol);
     }},
    // ---- Discounts -----------------------------------------------------------------------------
    {"discounts: 2 x 10 at 10 percent and 1 x 5 with an add-on of 1, 3 off and a voucher of 2",
     [](ReportsTest& t) {
         OrderItem a = line(1, "A", 10, 5, 2);
         OrderItem b = line(2, "B", 5, 2, 1);
         Order o = order("Completed", QStringLiteral("Cash"), at("2025-03-02T10:00:00.000"),
                         {withDiscount(a, 10, "percentage"), withAddon(b, 1)});
         o.discount = 3;
         o.voucher_discount = 2;
         t.addOrder(o);
         t.addOrder(
             order("Completed", QStringLiteral("Cash"), at("2025-03-01T10:00:00.000"), {}, 12.0));
         const DiscountReport r = t.h.getDiscountReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 2);
         // Before discounts the lines come to 2 x 10 + (5 + 1) x 1 = 26, add-on included. The line
         // discount is 10 percent of 20, which is 2, so all reductions make 7.
         EXPECT_NEAR(r.rows[0].subtotalBeforeDiscounts, 26, kTol);
         EXPECT_NEAR(r.rows[0].globalDiscount, 5, kTol);
         EXPECT_NEAR(r.rows[0].itemDiscount, 2, kTol);
         EXPECT_NEAR(r.rows[0].totalDiscount(), 7, kTol);
         // An order without lines and without discounts is listed with zeros.
         EXPECT_EQ(r.rows[1].subtotalBeforeDiscounts, 0);
         EXPECT_EQ(r.rows[1].totalDiscount(), 0);
         EXPECT_NEAR(r.rows[1].paid, 12, kTol);
         EXPECT_NEAR(r.grandTotalDiscount(), 7, kTol);
     }},
    // ---- Product history and product detail ----------------------------------------------------
    {"product history: one period for sales, purchases and wastage; packings count as sold",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Eggs", 1.5, 100);
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-01T09:00:00.000"),
                          {line(item, "Eggs x6", 6, 3, 2, 6)}));
         // The sale has left 88 pieces at 1.5. The packing brings 12 pieces for 12, so the new
         // average is (88 x 1.5 + 12) / 100 = 1.44. The sale must be stored first for this figure
         // to hold.
         t.addPurchase(at("2025-03-01T09:00:00.000"), {{item, 1, 12, 12}});
         t.addWastage(item, 3, at("2025-03-01T09:00:00.000"));
         // An hour later than the rest, so it would head the list if pending orders were shown.
         t.addOrder(order("Pending Delivery", QStringLiteral("Cash"), at("2025-03-01T10:00:00.000"),
                          {line(item, "Eggs", 1, 1, 1)}));
         const ProductMovements m = t.h.getProductMovements(item, kMarch.from(), kMarch.to());
         const QList<ProductHistoryEvent> e = m.events();
         // The three movements share one stamp, which pins the order between equals: sale,
         // purchase, wastage.
         ASSERT_EQ(e.size(), 3);
         EXPECT_EQ(e[0].type, ProductHistoryEvent::Type::Sale);
         // Two packings are shown as -2 and not as the 12 pieces they hold; wastage below is in
         // pieces.
         EXPECT_NEAR(e[0].qtyChange, -2, kTol);
         EXPECT_EQ(e[1].type, ProductHistoryEvent::Type::Purchase);
         EXPECT_NEAR(e[1].qtyChange, 1, kTol);
         EXPECT_EQ(e[2].type, ProductHistoryEvent::Type::Wastage);
         EXPECT_NEAR(e[2].qtyChange, -3, kTol);
         // Wastage is rated at the item's current cost, which the purchase re-averaged.
         ASSERT_TRUE(m.item.has_value());
         EXPECT_NEAR(m.item->cost, (88 * 1.5 + 12) / 100, kTol);
         EXPECT_NEAR(e[2].rate, m.item->cost, kTol);
         EXPECT_NEAR(m.totalSold(), 2, kTol);
     }},
    {"product detail: price 10 with an add-on of 2, quantity 3, 10 percent off: 32.40, 11.40",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Cake", 7, 10);
         OrderItem l = line(item, "Cake", 10, 7, 3);
         // Changes the line in place, so the returned value can be dropped. The discount below
         // then covers the add-on as well.
         withAddon(l, 2);
         t.addOrder(order("Completed", std::nullopt, at("2025-03-05T10:00:00.000"),
                          {withDiscount(l, 10, "percentage")}));
         const ProductMovements m = t.h.getProductMovements(item, kMarch.from(), kMarch.to());
         ASSERT_EQ(m.sales.size(), 1);
         // (10 + 2) x 3 = 36, less 10 percent is 32.4. The cost of 3 x 7 = 21 is untouched by
         // add-on and discount, which leaves 11.4.
         EXPECT_NEAR(m.sales[0].total, 32.4, kTol);
         EXPECT_NEAR(m.sales[0].profit(), 11.4, kTol);
         EXPECT_EQ(m.sales[0].customerName, std::nullopt);
     }},
    {"product detail: a deleted item has no record; its sale lines are still found by id",
     [](ReportsTest& t) {
         const qint64 item = t.addItem("Gone", 1, 10);
         t.addOrder(order("Completed", QStringLiteral("Cash"), at("2025-03-05T10:00:00.000"),
                          {line(item, "Gone", 3, 1, 1)}));
         // Deleting the item leaves its past order lines in place with their item id. A caller
         // must therefore expect sales without an item record to go with them.
         t.h.deleteItem(item);
         const ProductMovements m = t.h.getProductMovements(item, kMarch.from(), kMarch.to());
         EXPECT_EQ(m.item, std::nullopt);
         EXPECT_EQ(m.sales.size(), 1);
         EXPECT_EQ(m.events().size(), 1);
     }},
    // ---- Customer report -----------------------------------------------------------------------
    {"customer report: 50 and 30 completed and one pending give 2 invoices of 80.00",
     [](ReportsTest& t) {
         const qint64 alia = t.addCustomer("Alia", QStringLiteral("050 1"));
         const qint64 badr = t.addCustomer("Badr");
         // Two completed orders and a pending one for the same customer; the pending 20 would
         // otherwise make it three invoices of 100.
         for (auto [stamp, total, status] :
              {std::tuple{"2025-03-02T10:00:00.000", 50.0, "Completed"},
               std::tuple{"2025-03-03T10:00:00.000", 30.0, "Completed"},
               std::tuple{"2025-03-04T10:00:00.000", 20.0, "Pending Delivery"}}) {
             Order o = sale(QStringLiteral("Cash"), stamp, total, 1, 1, status);
             o.customer_id = alia;
             t.addOrder(o);
         }
         t.addOrder(sale(QStringLiteral("Cash"), "2025-03-02T11:00:00.000", 99, 1));  // walk-in
         // Both ledger rows date from the year before the period. Invoices and spending are
         // limited to the period, but the balance is not, so both rows still count.
         t.addLedgerRow(badr, "sale", 120, at("2024-05-01T10:00:00.000"));
         t.addLedgerRow(alia, "payment", 15, at("2024-05-01T10:00:00.000"));
         const CustomerSummaryReport r = t.h.getCustomerSummaryReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 2);
         EXPECT_EQ(r.rows[0].name, "Alia");
         EXPECT_EQ(r.rows[0].invoices, 2);
         EXPECT_NEAR(r.rows[0].spent, 80, kTol);
         // A payment with no sale on account to set it against gives a negative balance, a credit
         // in the customer's favour.
         EXPECT_NEAR(r.rows[0].balance, -15, kTol);
         // A customer without orders in the period is still listed, with zeros beside the balance.
         EXPECT_EQ(r.rows[1].invoices, 0);
         EXPECT_EQ(r.rows[1].spent, 0);
         EXPECT_NEAR(r.rows[1].balance, 120, kTol);
         EXPECT_EQ(r.rows[1].phone, std::nullopt);
         EXPECT_EQ(r.rows[1].group, "Retail");
     }},
    {"customer ledger: one completed and one pending order list one invoice",
     [](ReportsTest& t) {
         const qint64 c = t.addCustomer("Alia");
         for (const char* status : {"Completed", "Pending Delivery"}) {
             // Both orders are alike but for their status, so the single row and the total of 40
             // come down to that difference.
             Order o = sale(QStringLiteral("Card"), "2025-03-02T10:00:00.000", 40, 1, 1, status);
             o.customer_id = c;
             t.addOrder(o);
         }
         const CustomerLedgerReport r = t.h.getCustomerLedgerReport(c, kMarch.from(), kMarch.to());
         ASSERT_EQ(r.rows.size(), 1);
         EXPECT_NEAR(r.totalSpent, 40, kTol);
     }},
    // ---- Purchase report -----------------------------------------------------------------------
    {"purchase report: three lines are three lines; a line of 2 packings of 12 adds 24",
     [](ReportsTest& t) {
         const qint64 a = t.addItem("A", 1, 10);
         const qint64 b = t.addItem("B", 1, 0);
         // The last two arguments are the amount paid, 20, and the total, 10. The total is given
         // outright and is not the sum of the lines, 2 + 24 + 3 = 29.
         t.addPurchase(at("2025-03-02T10:00:00.000"), {{a, 1, 2}, {b, 2, 12, 12}, {a, 3, 1}},
                       std::nullopt, 20.0, 10.0);
         const PurchaseReport r = t.h.getPurchaseReport(kMarch.from(), kMarch.to());
         ASSERT_EQ(r.purchases.size(), 1);
         // Item a stands on two lines, and they are not merged.
         ASSERT_EQ(r.purchases[0].items.size(), 3);
         const PurchaseItem& packs = r.purchases[0].items[1];
         EXPECT_NEAR(packs.quantity * packs.pcs_in_packing, 24, kTol);
         // The stock before and after is kept on the line and counts pieces, so it moves by 2 x 12
         // = 24 and not by 2.
         EXPECT_NEAR(packs.new_qty, packs.previous_qty + 24, kTol);
         // Paid above the total: the stored due is 0.
         EXPECT_NEAR(r.totalDue, 0, kTol);
         // The overpayment shows in the paid sum, 20 against 10, and does not make the due
         // negative.
         EXPECT_NEAR(r.totalPaid - r.totalCost, 10, kTol);
     }},
    // ---- Date-wise -----------------------------------------------------------------------------
    {"date-wise: 1 to 3 March gives the rows of the 3rd, 2nd and 1st, also days without sales",
     [](ReportsTest& t) {
         t.addOrder(sale(QStringLiteral("Cash"), "2025-03-02T10:00:00.000", 10, 4));
         const DateWiseReport r = t.h.getDateWiseReport(QDate(2025, 3, 1), QDate(2025, 3, 3));
         ASSERT_EQ(r.rows.size(), 3);
         EXPECT_EQ(r.rows[0].day, QDate(2025, 3, 3));
         EXPECT_EQ(r.rows[2].day, QDate(2025, 3, 1));
         EXPECT_NEAR(r.rows[1].totalSales, 10, kTol);
         EXPECT_EQ(r.rows[0].totalSales, 0);
         // A range whose first day is after its last gives no rows and no error.
         EXPECT_TRUE(t.h.getDateWiseReport(QDate(2025, 3, 3), QDate(2025, 3, 1)).rows.isEmpty());
     }},
    {"date-wise: Split 200 of 50 and 150 with a profit of 40; Credit is in neither column",
     [](ReportsTest& t) {
         t.addOrder(split("2025-03-01T10:00:00.000", 200, 50, 150, 40));
         Order credit = sale(QStringLiteral("Credit"), "2025-03-01T11:00:00.000", 30, 20);
         credit.customer_id = t.addCustomer("Alia");
         t.addOrder(credit);
         const DateWiseRow r = t.h.getDateWiseReport(QDate(2025, 3, 1), QDate(2025, 3, 1)).rows[0];
         EXPECT_NEAR(r.cashSales, 50, kTol);
         EXPECT_NEAR(r.bankSales, 150, kTol);
         // The split order's 40 is shared as 40 x 50 / 200 = 10 and 40 x 150 / 200 = 30. Gross
         // profit adds the Credit sale's 10, and total sales its 30.
         EXPECT_NEAR(r.cashProfit, 10, kTol);
         EXPECT_NEAR(r.bankProfit, 30, kTol);
         EXPECT_NEAR(r.grossProfit, 50, kTol);
         EXPECT_NEAR(r.totalSales, 230, kTol);
     }},
    {"date-wise: 23:59:59.5 on the 1st counts on the 1st, 00:00:00.000 on the 2nd on the 2nd",
     [](ReportsTest& t) {
         t.addOrder(sale(QStringLiteral("Cash"), "2025-03-01T23:59:59.500", 10, 4));
         t.addOrder(sale(QStringLiteral("Cash"), "2025-03-02T00:00:00.000", 20, 4));
         // Of 300 just 100 is paid, and the paid amount is what the day's expenses show.
         t.addExpense(at("2025-03-01T12:00:00.000"), 2, 300, 100.0);
         const DateWiseReport r = t.h.getDateWiseReport(QDate(2025, 3, 1), QDate(2025, 3, 2));
         // Rows run newest first, so index 1 is the 1st and index 0 the 2nd.
         EXPECT_NEAR(r.rows[1].totalSales, 10, kTol);
         EXPECT_NEAR(r.rows[0].totalSales, 20, kTol);
         EXPECT_NEAR(r.rows[1].expenses, 100, kTol);
     }},
    {"date-wise: across a change of clocks every calendar day has a row",
     [](ReportsTest&) {
         // British time, spelled as a rule so that no zone file is needed.
         const QByteArray saved = qgetenv("TZ");
         // The rule moves the clocks on the last Sundays of March and October, in 2025 the 30th
         // and the 26th. Both ranges below contain such a day, which has 23 or 25 hours, so
         // stepping by 24 hours could skip or repeat a date.
         qputenv("TZ", "GMT0BST,M3.5.0/1,M10.5.0");
         // Makes the C library take up the changed variable; setting TZ alone may not reach its
         // time functions.
         tzset();
         DatabaseHelper& h = DatabaseHelper::instance();
         const DateWiseReport r = h.getDateWiseReport(QDate(2025, 3, 29), QDate(2025, 3, 31));
         const DateWiseReport autumn =
             h.getDateWiseReport(QDate(2025, 10, 25), QDate(2025, 10, 27));
         // Restored before the checks, because a failing ASSERT leaves the lambda at once and the
         // zone would stay set for the cases that follow. A variable that was unset is removed
         // again instead of being left empty.
         if (saved.isNull())
             qunsetenv("TZ");
         else
             qputenv("TZ", saved);
         tzset();
         ASSERT_EQ(r.rows.size(), 3);
         EXPECT_EQ(r.rows[0].day, QDate(2025, 3, 31));
         EXPECT_EQ(r.rows[1].day, QDate(2025, 3, 30));
         ASSERT_EQ(autumn.rows.size(), 3);
         EXPECT_EQ(autumn.rows[2].day, QDate(2025, 10, 25));
     }},
    // ---- Failures ------------------------------------------------------------------------------
    {"a read whose table cannot be read fails instead of counting 0",
     [](ReportsTest& t) {
         t.addItem("A", 1, 1);
         // With the table gone, a report that took the failed read for an empty result would show
         // plausible figures with no wastage in them. The error has to reach the caller.
         t.db->execute("DROP TABLE wastage_logs");
         EXPECT_THROW(t.h.getInventoryReport(kMarch.from(), kMarch.to()), AppError);
         EXPECT_THROW(t.h.getProfitLossReport(kMarch.from(), kMarch.to()), AppError);
         t.db->execute("DROP TABLE supplier_payments");
         EXPECT_THROW(t.h.getBalanceSheet(kMarch.to()), AppError);
     }},
};

// Joins the seeded-store fixture with the table's row, so each example gets a store of its own.
class WorkedExample : public ReportsTest, public ::testing::WithParamInterface<Example> {};

TEST_P(WorkedExample, Holds) {
    // Hands the fixture itself to the example, which reaches the store and the seeding helpers
    // through it.
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(Reports, WorkedExample, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             // Test names may hold just letters, digits and underscores, which
                             // rules out the sentences. The number is the position in the table
                             // from 0, so a case inserted higher up renumbers those after it.
                             return "case" + std::to_string(info.index);
                         });

}  // namespace
