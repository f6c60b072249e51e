/*
 * Works out report figures from plain lists in memory and compares them with another result of the
 * same type. Records::read loads whole tables once; the functions in reference then filter and add
 * up those lists with simple loops. completedIn and inPeriod decide which rows count, and the
 * small cash and bank helpers keep the split of money the same across reports. inventory also
 * feeds the profit and loss and the balance sheet, so a change there shows in all three. The
 * expectSame overloads compare field by field, money within a tolerance and lists by position, so
 * row order is part of the result.
 */
#include "reference.h"

#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>

#include "models/qt_printers.h"
#include "models/record_fields.h"

using namespace reports;

namespace reference {
namespace {

// The end is exclusive: a row stamped exactly at to belongs to the next period, so neighbouring
// periods never count it twice.
bool inPeriod(const DateTime& t, const DateTime& from, const DateTime& to) {
    return t >= from && t < to;
}

// A pending order is not yet a sale in these reports, although inventory does count the stock it
// holds.
bool completed(const Order& o) {
    return o.status == u"Completed";
}

// Keeps the order in which the orders were loaded. Reports that append one row per order inherit
// it, and the list comparison depends on it.
QList<Order> completedIn(const Records& r, const ReportPeriod& p) {
    QList<Order> out;
    for (const Order& o : r.orders) {
        if (completed(o) && inPeriod(o.created_at, p.from(), p.to())) out << o;
    }
    return out;
}

// Line totals less line costs: a line total of 30 with 2 units at a cost of 8 yields 14. Discounts
// on the whole order and tax are not taken off here.
double profitOf(const Order& o) {
    double profit = 0.0;
    for (const OrderItem& l : o.items) profit += l.itemTotal() - l.cost * l.quantity;
    return profit;
}

// The share of an order's money taken as cash and through the bank.
double cashShare(const Order& o) {
    if (o.payment_method == u"Cash") return 1.0;
    // A Split of 40 with 10 in cash has a cash share of 0.25. The check on the total avoids
    // dividing by zero, and a Split order without a total gets no share.
    if (o.payment_method == u"Split" && o.total > 0) return o.cash_amount / o.total;
    return 0.0;
}
// The counterpart of cashShare. A Credit order gets 0 from both, so its profit appears neither as
// cash nor as bank profit.
double bankShare(const Order& o) {
    if (o.payment_method == u"Card") return 1.0;
    if (o.payment_method == u"Split" && o.total > 0) return o.card_amount / o.total;
    return 0.0;
}
// Gives money where cashShare gives a fraction. A Split uses its stored amount directly, so no
// division or guard is needed.
double cashIn(const Order& o) {
    if (o.payment_method == u"Cash") return o.total;
    if (o.payment_method == u"Split") return o.cash_amount;
    return 0.0;
}
double bankIn(const Order& o) {
    if (o.payment_method == u"Card") return o.total;
    if (o.payment_method == u"Split") return o.card_amount;
    return 0.0;
}

// Dereferences the id, so the order must be one that was read from the store.
InvoiceRow invoiceOf(const Order& o) {
    InvoiceRow row;
    row.id = *o.id;
    row.createdAt = o.created_at;
    row.orderType = o.order_type;
    row.tableNumber = o.table_number;
    row.customerId = o.customer_id;
    row.customerName = o.customer_name;
    row.paymentMethod = o.payment_method;
    row.subtotal = o.subtotal;
    row.discount = o.discount;
    row.total = o.total;
    row.tax = o.tax;
    return row;
}

// For the tables kept as raw rows, which have no model object with a parsed stamp.
DateTime stampOf(const Row& r) {
    return fields::reqDateTime(r, u"created_at");
}

}  // namespace

// Loads everything once so that the reports share one snapshot. Changes made to the store
// afterwards are not seen until the records are read again.
Records Records::read(DatabaseHelper& h, Store& db) {
    Records r;
    // These getters need a period, so one of a hundred years stands for all time. Rows stamped
    // outside it would be missing from the totals.
    const DateTime ever = DateTime::fromDate(QDate(2000, 1, 1));
    const DateTime never = DateTime::fromDate(QDate(2100, 1, 1));
    r.orders = h.getOrders(ever, never);
    r.purchases = h.getPurchases(ever, never);
    r.expenses = h.getExpenses(ever, never);
    r.wastage = h.getWastageLogs();
    r.items = h.getItems();
    r.customers = h.getCustomers();
    r.suppliers = h.getSuppliers();
    r.accounts = h.getAccounts();
    // Postings, ledger entries and supplier payments stay raw rows; the balance sheet reads their
    // type, amount and stamp by column name.
    r.postings = db.query(QStringLiteral("account_transactions"));
    r.ledger = db.query(QStringLiteral("customer_ledger"));
    r.supplierPayments = db.query(QStringLiteral("supplier_payments"));
    return r;
}

// Credit sales raise the count and the total but neither cash nor card. A cash sale of 50 and a
// credit sale of 30 give a total of 80 with 50 in cash.
SalesCollections collections(const Records& r, const ReportPeriod& p) {
    SalesCollections c;
    for (const Order& o : completedIn(r, p)) {
        ++c.invoiceCount;
        c.totalSales += o.total;
        c.cash += cashIn(o);
        c.card += bankIn(o);
    }
    return c;
}

// Groups lines by the name stored on the line, not by item id, so two items with the same name
// share a row and a renamed item gets two. Rows appear in the order in which names are first met.
ItemWiseReport itemWise(const Records& r, const ReportPeriod& p) {
    ItemWiseReport report;
    // Holds positions and not pointers, because appending to the list may move its rows in memory.
    QHash<QString, qsizetype> rowOf;
    for (const Order& o : completedIn(r, p)) {
        for (const OrderItem& l : o.items) {
            if (!rowOf.contains(l.item_name)) {
                rowOf.insert(l.item_name, report.rows.size());
                report.rows << ItemSalesRow{l.item_name};
            }
            // Taken after the possible append above, so the reference is still valid while the
            // sums are added.
            ItemSalesRow& row = report.rows[rowOf.value(l.item_name)];
            row.soldQty += l.quantity;
            row.sales += l.itemTotal();
            row.cost += l.itemCostTotal();
            report.totalQty += l.quantity;
            report.totalSales += l.itemTotal();
            report.totalCost += l.itemCostTotal();
        }
        // Per order: Split in the shares of its parts, Cash to cash, Card to the bank.
        const double profit = profitOf(o);
        // Half cash and half card on a profit of 14 adds 7 to each side. Profit on credit sales is
        // in the rows but in neither of these sums.
        report.cashProfit += profit * cashShare(o);
        report.bankProfit += profit * bankShare(o);
    }
    return report;
}

// Built from completed orders and not from ledger entries, so it lists the customer's purchases
// under any payment method and no instalments.
CustomerLedgerReport customerLedger(const Records& r, qint64 customerId, const ReportPeriod& p) {
    CustomerLedgerReport report;
    report.customerId = customerId;
    for (const Order& o : completedIn(r, p)) {
        // An order without a customer compares as different from any id, so walk-in sales are
        // skipped here.
        if (o.customer_id != customerId) continue;
        report.rows << invoiceOf(o);
        report.totalSpent += o.total;
    }
    return report;
}

InvoiceWiseReport invoiceWise(const Records& r, const ReportPeriod& p) {
    InvoiceWiseReport report;
    for (const Order& o : completedIn(r, p)) report.rows << invoiceOf(o);
    // Uses the same records and period as the rows, so the count in the summary equals the number
    // of rows.
    report.collections = collections(r, p);
    return report;
}

// Sales carry the tax stored on the order, while purchases and expenses have theirs worked out
// from the gross amount. Their VAT is shown per row, but only the gross is totalled.
VatReport vat(const Records& r, const ReportPeriod& p) {
    VatReport report;
    using Kind = VatTransaction::Kind;
    for (const Order& o : completedIn(r, p)) {
        report.totalSales += o.total;
        report.outputVat += o.tax;
        report.rows << VatTransaction{Kind::Sale,      *o.id, {},     o.created_at,
                                      o.total - o.tax, o.tax, o.total};
    }
    for (const Purchase& pu : r.purchases) {
        if (!inPeriod(pu.created_at, p.from(), p.to())) continue;
        const double a = pu.total_amount;
        report.grossPurchasesExpenses += a;
        // The amount includes 5% VAT: 105 gives a VAT of 5 and a taxable part of 100.
        report.rows << VatTransaction{Kind::Purchase,     *pu.id,       {}, pu.created_at,
                                      a - (a - a / 1.05), a - a / 1.05, a};
    }
    for (const Expense& e : r.expenses) {
        if (!inPeriod(e.created_at, p.from(), p.to())) continue;
        const double a = e.amount;
        report.grossPurchasesExpenses += a;
        // Only expenses carry a title; sales and purchases leave it empty and are told apart by
        // kind and id.
        report.rows << VatTransaction{Kind::Expense,      *e.id,        e.title, e.created_at,
                                      a - (a - a / 1.05), a - a / 1.05, a};
    }
    // Newest first. The stable sort keeps rows with equal stamps in the order they were added:
    // sales, purchases, then expenses. A plain sort could swap them and upset the comparison by
    // position.
    std::stable_sort(
        report.rows.begin(), report.rows.end(),
        [](const VatTransaction& a, const VatTransaction& b) { return a.date > b.date; });
    return report;
}

// Counts the full amount of an expense, paid or not, unlike the expenses column of dateWise.
// Categories appear in the order in which they are first met, and those without an expense get no
// row.
ExpensesReport expenses(const Records& r, const ReportPeriod& p) {
    ExpensesReport report;
    QHash<qint64, qsizetype> rowOf;
    for (const Expense& e : r.expenses) {
        if (!inPeriod(e.created_at, p.from(), p.to())) continue;
        if (!rowOf.contains(e.category_id)) {
            rowOf.insert(e.category_id, report.rows.size());
            report.rows << ExpenseCategoryRow{e.category_id, 0.0};
        }
        report.rows[rowOf.value(e.category_id)].amount += e.amount;
        report.total += e.amount;
        ++report.expenseCount;
    }
    return report;
}

// Works backwards from today's stock, since no past level is stored. With 50 now and 20 bought, 5
// sold and 1 wasted since the end, closing is 36. With 10 bought, 4 sold and 1 wasted within the
// period, opening is 31.
InventoryReport inventory(const Records& r, const DateTime& from, const DateTime& to) {
    InventoryReport report;
    for (const Item& item : r.items) {
        // After means from the end of the period on, within means inside it; earlier rows are
        // already contained in the opening figure. Held covers each order that took stock, sold
        // only the completed ones.
        double boughtAfter = 0, boughtWithin = 0, heldAfter = 0, heldWithin = 0, soldWithin = 0,
               wastedAfter = 0, wastedWithin = 0;
        for (const Purchase& pu : r.purchases) {
            for (const PurchaseItem& l : pu.items) {
                if (l.ingredient_id != *item.id) continue;
                // Stock is kept in pieces, so a line of 3 packs of 12 counts as 36.
                const double pieces = l.quantity * l.pcs_in_packing;
                // The end is tested first. When from equals to, nothing can fall within the period
                // and opening equals closing; the balance sheet relies on this.
                if (pu.created_at >= to)
                    boughtAfter += pieces;
                else if (pu.created_at >= from)
                    boughtWithin += pieces;
            }
        }
        for (const Order& o : r.orders) {
            // Every order but a cancelled one lowered the stock when it was stored.
            if (o.status == u"Cancelled") continue;
            for (const OrderItem& l : o.items) {
                if (l.item_id != *item.id) continue;
                const double pieces = l.quantity * l.pcs_in_packing;
                if (o.created_at >= to) {
                    heldAfter += pieces;
                } else if (o.created_at >= from) {
                    heldWithin += pieces;
                    // A pending order lowers the closing stock without showing as sold. Opening
                    // plus purchased less sold less wasted can therefore exceed closing by what
                    // pending orders hold.
                    if (completed(o)) soldWithin += pieces;
                }
            }
        }
        for (const WastageLog& w : r.wastage) {
            if (w.item_id != *item.id) continue;
            if (w.created_at >= to)
                wastedAfter += w.quantity;
            else if (w.created_at >= from)
                wastedWithin += w.quantity;
        }
        InventoryReportRow row;
        row.itemId = *item.id;
        row.name = item.name;
        // Undoes later movements: purchases are taken off, while orders and wastage are put back.
        row.closingStock = item.stock - boughtAfter + heldAfter + wastedAfter;
        row.openingStock = row.closingStock - boughtWithin + heldWithin + wastedWithin;
        row.purchasedQty = boughtWithin;
        row.soldQty = soldWithin;
        row.wastageQty = wastedWithin;
        row.unit = item.unit;
        row.cost = item.cost;
        // Past stock is valued at the item's present cost, not at the cost of that time.
        row.valuation = row.closingStock * item.cost;
        report.inventoryValue += row.valuation;
        report.rows << row;
        // Looks at the stock of today, whatever the period. Reaching the limit is enough: with an
        // alert at 5, a stock of 5 is listed.
        if (item.stock <= item.low_stock_alert) {
            report.lowStock << LowStockRow{*item.id, item.name, item.low_stock_alert, item.stock,
                                           item.unit};
        }
    }
    // Runs outside the item loop and uses the loss recorded with each entry, so wastage of an item
    // no longer listed still counts. An entry without a recorded loss adds 0.
    for (const WastageLog& w : r.wastage) {
        if (inPeriod(w.created_at, from, to)) report.wastageLoss += w.cost_loss.value_or(0.0);
    }
    for (const Purchase& pu : r.purchases) {
        // Purchases without a supplier have no key to be added under. The full total counts here,
        // not just the part still due.
        if (pu.supplier_id && inPeriod(pu.created_at, from, to)) {
            report.supplierPurchases[*pu.supplier_id] += pu.total_amount;
        }
    }
    return report;
}

// Sales, tax and cost of goods come from completed orders, expenses from their full amounts, and
// the stock values from inventory for the same period.
ProfitLossReport profitLoss(const Records& r, const ReportPeriod& p) {
    ProfitLossReport report;
    for (const Order& o : completedIn(r, p)) {
        report.grossSales += o.total;
        report.vatCollected += o.tax;
        // Uses the cost stored on the order line, while the stock values below use the item's
        // present cost. A change of cost therefore affects only the latter.
        for (const OrderItem& l : o.items) report.costOfGoodsSold += l.cost * l.quantity;
    }
    for (const Expense& e : r.expenses) {
        if (inPeriod(e.created_at, p.from(), p.to())) report.grossExpenses += e.amount;
    }
    // Quantities are multiplied by one cost per item, so purchases are valued at that cost and not
    // at the price paid.
    for (const InventoryReportRow& row : inventory(r, p.from(), p.to()).rows) {
        report.openingInventory += row.openingStock * row.cost;
        report.purchasesValue += row.purchasedQty * row.cost;
        report.closingInventory += row.closingStock * row.cost;
        report.wastageValue += row.wastageQty * row.cost;
    }
    return report;
}

// Cash and payables start from today's balances and undo what happened from asOf on. Receivables
// are added up from the first ledger entry to just before asOf, so the two date filters point in
// opposite directions.
BalanceSheetData balanceSheet(const Records& r, const DateTime& asOf) {
    BalanceSheetData data;
    for (const Account& a : r.accounts) data.cashAndBank += a.balance;
    for (const Row& t : r.postings) {
        // An entry stamped exactly at asOf counts as later and is undone. With 500 now and a
        // Cash-In of 80 since then, the balance was 420.
        if (stampOf(t) < asOf) continue;
        const QString type = fields::reqText(t, u"type");
        const double amount = fields::reqReal(t, u"amount");
        if (type == u"Cash-In") data.cashAndBank -= amount;
        if (type == u"Cash-Out") data.cashAndBank += amount;
    }
    for (const Row& l : r.ledger) {
        // The opposite test: later entries are left out, as this sum starts from zero.
        if (stampOf(l) >= asOf) continue;
        const QString type = fields::reqText(l, u"type");
        const double amount = fields::reqReal(l, u"amount");
        if (type == u"sale") data.receivables += amount;
        if (type == u"payment") data.receivables -= amount;
    }
    // With 100 owed now, a purchase since then with 30 due and a payment since then of 20, the
    // amount owed at asOf was 90.
    for (const Supplier& s : r.suppliers) data.payables += s.balance;
    // What was owed to a supplier from the as-of moment on, and what was paid to one since.
    for (const Purchase& pu : r.purchases) {
        // Only a due amount with a supplier is part of a supplier's balance, so nothing else may
        // be taken off again.
        if (pu.created_at >= asOf && pu.due_amount > 0 && pu.supplier_id)
            data.payables -= pu.due_amount;
    }
    for (const Expense& e : r.expenses) {
        if (e.created_at >= asOf && e.due_amount > 0 && e.supplier_id)
            data.payables -= e.due_amount;
    }
    for (const Row& pay : r.supplierPayments) {
        if (stampOf(pay) >= asOf) data.payables += fields::reqReal(pay, u"amount");
    }
    // Tax on sales less the 5% contained in purchases and expenses, all before asOf. With 50 on
    // sales and 630 gross, the contained tax is 30 and 20 is payable.
    double output = 0.0, gross = 0.0;
    for (const Order& o : r.orders) {
        if (completed(o) && o.created_at < asOf) output += o.tax;
    }
    for (const Purchase& pu : r.purchases) {
        if (pu.created_at < asOf) gross += pu.total_amount;
    }
    for (const Expense& e : r.expenses) {
        if (e.created_at < asOf) gross += e.amount;
    }
    data.vatPayable = output - (gross - gross / 1.05);
    // An empty period at asOf makes the closing stock the stock at that moment, which is then
    // valued at present cost.
    data.inventoryValue = inventory(r, asOf, asOf).inventoryValue;
    return data;
}

// Lists each completed order of the period, even one without any discount, so zero rows are
// expected in the result.
DiscountReport discounts(const Records& r, const ReportPeriod& p) {
    DiscountReport report;
    for (const Order& o : completedIn(r, p)) {
        DiscountRow row;
        row.id = *o.id;
        row.createdAt = o.created_at;
        row.customerName = o.customer_name;
        row.paid = o.total;
        // Combines the three discounts given on the order as a whole; those on single lines are
        // kept apart in itemDiscount.
        row.globalDiscount = o.discount + o.voucher_discount + o.promo_discount;
        for (const OrderItem& l : o.items) {
            // Add-ons are priced per unit: a price of 10 with add-ons of 2 and a quantity of 3
            // gives 36 before discounts.
            row.subtotalBeforeDiscounts += (l.price + l.addonsTotal()) * l.quantity;
            row.itemDiscount += l.itemDiscountAmount();
        }
        report.globalDiscount += row.globalDiscount;
        report.itemDiscount += row.itemDiscount;
        report.rows << row;
    }
    return report;
}

// Lists single movements of one item. Quantities are those written on the lines, not multiplied by
// the packing as in inventory, so the two reports can show different numbers for pack lines.
ProductMovements productMovements(const Records& r, qint64 itemId, const ReportPeriod& p) {
    ProductMovements m;
    m.itemId = itemId;
    for (const Item& item : r.items) {
        // If the id is not found, the item keeps its default value while the movements are still
        // collected.
        if (item.id == itemId) m.item = item;
    }
    // Only completed orders appear, so stock held by a pending order has no line here.
    for (const Order& o : completedIn(r, p)) {
        for (const OrderItem& l : o.items) {
            if (l.item_id != itemId) continue;
            m.sales << ProductSaleLine{*o.id,   o.created_at, o.customer_name, l.quantity,
                                       l.price, l.cost,       l.itemTotal()};
        }
    }
    for (const Purchase& pu : r.purchases) {
        if (!inPeriod(pu.created_at, p.from(), p.to())) continue;
        for (const PurchaseItem& l : pu.items) {
            if (l.ingredient_id != itemId) continue;
            m.purchases << ProductPurchaseLine{*pu.id, pu.created_at, pu.supplier_name, l.quantity,
                                               l.unit_cost};
        }
    }
    for (const WastageLog& w : r.wastage) {
        if (w.item_id == itemId && inPeriod(w.created_at, p.from(), p.to())) {
            m.wastage << ProductWastage{*w.id, w.created_at, w.quantity};
        }
    }
    // getWastageLogs orders by stamp only; newest first with the id breaking ties.
    std::stable_sort(
        m.wastage.begin(), m.wastage.end(), [](const ProductWastage& a, const ProductWastage& b) {
            return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
        });
    return m;
}

// Gives each customer a row, including those without a sale in the period. Invoices and spending
// follow the period, but the balance covers the whole ledger. That ledger is read anew through the
// helper, so the store must not have changed since the records were loaded.
CustomerSummaryReport customerSummary(DatabaseHelper& h, const Records& r, const ReportPeriod& p) {
    CustomerSummaryReport report;
    // Filtered once before the loop, as the list is the same for each customer.
    const QList<Order> sales = completedIn(r, p);
    for (const Customer& c : r.customers) {
        CustomerSummaryRow row{*c.id, c.name, c.phone, c.customer_group, c.credit_limit};
        for (const Order& o : sales) {
            if (o.customer_id != c.id) continue;
            ++row.invoices;
            row.spent += o.total;
        }
        for (const Row& l : h.getCustomerLedger(*c.id)) {
            const QString type = fields::reqText(l, u"type");
            // A sale raises the debt and a payment lowers it: sales of 90 and a payment of 40
            // leave 50. Other entry types are ignored.
            if (type == u"sale") row.balance += fields::reqReal(l, u"amount");
            if (type == u"payment") row.balance -= fields::reqReal(l, u"amount");
        }
        report.rows << row;
    }
    return report;
}

// Keeps the whole purchase as the row and adds up cost, paid and due from the stored header
// fields, without working due out again.
PurchaseReport purchaseReport(const Records& r, const ReportPeriod& p) {
    PurchaseReport report;
    for (const Purchase& pu : r.purchases) {
        if (!inPeriod(pu.created_at, p.from(), p.to())) continue;
        report.purchases << pu;
        report.totalCost += pu.total_amount;
        report.totalPaid += pu.amount_paid;
        report.totalDue += pu.due_amount;
    }
    return report;
}

// Runs from the last day back to the first, both included, and adds a row even for a day without
// business. Seven days give seven rows; a first day after the last gives none.
DateWiseReport dateWise(const Records& r, const ReportPeriod& p) {
    DateWiseReport report;
    for (QDate d = p.last; d >= p.first; d = d.addDays(-1)) {
        // A period of one day, so the same filters as in the other reports decide what belongs to
        // it.
        const ReportPeriod day{d, d};
        DateWiseRow row;
        row.day = d;
        for (const Order& o : completedIn(r, day)) {
            const double profit = profitOf(o);
            row.totalSales += o.total;
            row.grossProfit += profit;
            row.cashProfit += profit * cashShare(o);
            row.bankProfit += profit * bankShare(o);
            row.cashSales += cashIn(o);
            row.bankSales += bankIn(o);
            row.vat += o.tax;
            row.discount += o.discount + o.voucher_discount + o.promo_discount;
        }
        for (const Expense& e : r.expenses) {
            // Counts what was actually paid, so an expense of 50 with 20 paid adds 20 here but 50
            // in the expenses report.
            if (inPeriod(e.created_at, day.from(), day.to())) row.expenses += e.amount_paid;
        }
        report.rows << row;
    }
    return report;
}

}  // namespace reference

// ---- Comparisons ------------------------------------------------------------------------------

namespace {

// The two sides may add the same numbers in a different order, which changes the last digits of a
// double.
constexpr double kTol = 1e-6;

// A macro and not a function, so that a failure shows the line and field names of the place where
// it is used.
#define EXPECT_MONEY(a, b) EXPECT_NEAR(a, b, kTol)

// Uses checks that do not stop at the first failure, so all differing fields of a row are reported
// together.
void expectSameRow(const InvoiceRow& a, const InvoiceRow& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.createdAt, b.createdAt);
    EXPECT_EQ(a.orderType, b.orderType);
    EXPECT_EQ(a.tableNumber, b.tableNumber);
    EXPECT_EQ(a.customerId, b.customerId);
    EXPECT_EQ(a.customerName, b.customerName);
    EXPECT_EQ(a.paymentMethod, b.paymentMethod);
    EXPECT_MONEY(a.subtotal, b.subtotal);
    EXPECT_MONEY(a.discount, b.discount);
    EXPECT_MONEY(a.total, b.total);
    EXPECT_MONEY(a.tax, b.tax);
}

// Compares by position and passes each pair to the callback. The trace adds the row number to
// failures inside it, which would otherwise look the same for each row.
template <class T, class F>
void expectSameList(const QList<T>& a, const QList<T>& b, F each) {
    // Stops this function when the lengths differ, so the loop never reads past the shorter list.
    // The caller goes on and still compares its totals.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("row %1").arg(i).toStdString());
        each(a[i], b[i]);
    }
}

}  // namespace

void expectSame(const SalesCollections& a, const SalesCollections& b) {
    EXPECT_EQ(a.invoiceCount, b.invoiceCount);
    EXPECT_MONEY(a.totalSales, b.totalSales);
    EXPECT_MONEY(a.cash, b.cash);
    EXPECT_MONEY(a.card, b.card);
}

void expectSame(const ItemWiseReport& a, const ItemWiseReport& b) {
    // Name and position must both match, so a different grouping order fails even when the totals
    // agree.
    expectSameList(a.rows, b.rows, [](const ItemSalesRow& x, const ItemSalesRow& y) {
        EXPECT_EQ(x.name, y.name);
        EXPECT_MONEY(x.soldQty, y.soldQty);
        EXPECT_MONEY(x.sales, y.sales);
        EXPECT_MONEY(x.cost, y.cost);
    });
    EXPECT_MONEY(a.totalQty, b.totalQty);
    EXPECT_MONEY(a.totalSales, b.totalSales);
    EXPECT_MONEY(a.totalCost, b.totalCost);
    EXPECT_MONEY(a.cashProfit, b.cashProfit);
    EXPECT_MONEY(a.bankProfit, b.bankProfit);
}

void expectSame(const CustomerLedgerReport& a, const CustomerLedgerReport& b) {
    EXPECT_EQ(a.customerId, b.customerId);
    expectSameList(a.rows, b.rows, expectSameRow);
    EXPECT_MONEY(a.totalSpent, b.totalSpent);
}

void expectSame(const InvoiceWiseReport& a, const InvoiceWiseReport& b) {
    expectSameList(a.rows, b.rows, expectSameRow);
    // Hands the nested summary to its own overload, so its fields are compared in one place only.
    expectSame(a.collections, b.collections);
}

void expectSame(const VatReport& a, const VatReport& b) {
    EXPECT_MONEY(a.totalSales, b.totalSales);
    EXPECT_MONEY(a.outputVat, b.outputVat);
    EXPECT_MONEY(a.grossPurchasesExpenses, b.grossPurchasesExpenses);
    expectSameList(a.rows, b.rows, [](const VatTransaction& x, const VatTransaction& y) {
        // Ids of sales, purchases and expenses can coincide, so the kind is compared along with
        // the id.
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.title, y.title);
        EXPECT_EQ(x.date, y.date);
        EXPECT_MONEY(x.taxable, y.taxable);
        EXPECT_MONEY(x.vat, y.vat);
        EXPECT_MONEY(x.total, y.total);
    });
}

void expectSame(const ExpensesReport& a, const ExpensesReport& b) {
    EXPECT_EQ(a.expenseCount, b.expenseCount);
    EXPECT_MONEY(a.total, b.total);
    expectSameList(a.rows, b.rows, [](const ExpenseCategoryRow& x, const ExpenseCategoryRow& y) {
        EXPECT_EQ(x.categoryId, y.categoryId);
        EXPECT_MONEY(x.amount, y.amount);
    });
}

void expectSame(const InventoryReport& a, const InventoryReport& b) {
    expectSameList(a.rows, b.rows, [](const InventoryReportRow& x, const InventoryReportRow& y) {
        EXPECT_EQ(x.itemId, y.itemId);
        EXPECT_EQ(x.name, y.name);
        EXPECT_MONEY(x.openingStock, y.openingStock);
        EXPECT_MONEY(x.purchasedQty, y.purchasedQty);
        EXPECT_MONEY(x.soldQty, y.soldQty);
        EXPECT_MONEY(x.wastageQty, y.wastageQty);
        EXPECT_MONEY(x.closingStock, y.closingStock);
        EXPECT_EQ(x.unit, y.unit);
        EXPECT_MONEY(x.cost, y.cost);
        EXPECT_MONEY(x.valuation, y.valuation);
    });
    expectSameList(a.lowStock, b.lowStock, [](const LowStockRow& x, const LowStockRow& y) {
        EXPECT_EQ(x.itemId, y.itemId);
        EXPECT_EQ(x.name, y.name);
        EXPECT_MONEY(x.alertLimit, y.alertLimit);
        EXPECT_MONEY(x.stock, y.stock);
        EXPECT_EQ(x.unit, y.unit);
    });
    EXPECT_MONEY(a.inventoryValue, b.inventoryValue);
    EXPECT_MONEY(a.wastageLoss, b.wastageLoss);
    // Equal key counts together with the lookup of each key of b below prove that both sides have
    // the same suppliers.
    EXPECT_EQ(a.supplierPurchases.keys().size(), b.supplierPurchases.keys().size());
    for (auto it = b.supplierPurchases.begin(); it != b.supplierPurchases.end(); ++it) {
        // A supplier missing from a reads as -1, which cannot pass for a real total of zero.
        EXPECT_MONEY(a.supplierPurchases.value(it.key(), -1.0), it.value());
    }
}

void expectSame(const ProfitLossReport& a, const ProfitLossReport& b) {
    EXPECT_MONEY(a.grossSales, b.grossSales);
    EXPECT_MONEY(a.vatCollected, b.vatCollected);
    EXPECT_MONEY(a.costOfGoodsSold, b.costOfGoodsSold);
    EXPECT_MONEY(a.openingInventory, b.openingInventory);
    EXPECT_MONEY(a.purchasesValue, b.purchasesValue);
    EXPECT_MONEY(a.closingInventory, b.closingInventory);
    EXPECT_MONEY(a.wastageValue, b.wastageValue);
    EXPECT_MONEY(a.grossExpenses, b.grossExpenses);
}

void expectSame(const BalanceSheetData& a, const BalanceSheetData& b) {
    EXPECT_MONEY(a.cashAndBank, b.cashAndBank);
    EXPECT_MONEY(a.receivables, b.receivables);
    EXPECT_MONEY(a.inventoryValue, b.inventoryValue);
    EXPECT_MONEY(a.payables, b.payables);
    EXPECT_MONEY(a.vatPayable, b.vatPayable);
}

void expectSame(const DiscountReport& a, const DiscountReport& b) {
    expectSameList(a.rows, b.rows, [](const DiscountRow& x, const DiscountRow& y) {
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.createdAt, y.createdAt);
        EXPECT_EQ(x.customerName, y.customerName);
        EXPECT_MONEY(x.subtotalBeforeDiscounts, y.subtotalBeforeDiscounts);
        EXPECT_MONEY(x.globalDiscount, y.globalDiscount);
        EXPECT_MONEY(x.itemDiscount, y.itemDiscount);
        EXPECT_MONEY(x.paid, y.paid);
    });
    EXPECT_MONEY(a.globalDiscount, b.globalDiscount);
    EXPECT_MONEY(a.itemDiscount, b.itemDiscount);
}

void expectSame(const ProductMovements& a, const ProductMovements& b) {
    EXPECT_EQ(a.itemId, b.itemId);
    // Uses the item's own equality, without the money tolerance applied to the movement lines.
    EXPECT_EQ(a.item, b.item);
    expectSameList(a.sales, b.sales, [](const ProductSaleLine& x, const ProductSaleLine& y) {
        EXPECT_EQ(x.orderId, y.orderId);
        EXPECT_EQ(x.createdAt, y.createdAt);
        EXPECT_EQ(x.customerName, y.customerName);
        EXPECT_MONEY(x.quantity, y.quantity);
        EXPECT_MONEY(x.price, y.price);
        EXPECT_MONEY(x.cost, y.cost);
        EXPECT_MONEY(x.total, y.total);
    });
    expectSameList(a.purchases, b.purchases,
                   [](const ProductPurchaseLine& x, const ProductPurchaseLine& y) {
                       EXPECT_EQ(x.purchaseId, y.purchaseId);
                       EXPECT_EQ(x.createdAt, y.createdAt);
                       EXPECT_EQ(x.supplierName, y.supplierName);
                       EXPECT_MONEY(x.quantity, y.quantity);
                       EXPECT_MONEY(x.unitCost, y.unitCost);
                   });
    expectSameList(a.wastage, b.wastage, [](const ProductWastage& x, const ProductWastage& y) {
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.createdAt, y.createdAt);
        EXPECT_MONEY(x.quantity, y.quantity);
    });
}

void expectSame(const CustomerSummaryReport& a, const CustomerSummaryReport& b) {
    expectSameList(a.rows, b.rows, [](const CustomerSummaryRow& x, const CustomerSummaryRow& y) {
        EXPECT_EQ(x.customerId, y.customerId);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.phone, y.phone);
        EXPECT_EQ(x.group, y.group);
        EXPECT_MONEY(x.creditLimit, y.creditLimit);
        EXPECT_EQ(x.invoices, y.invoices);
        EXPECT_MONEY(x.spent, y.spent);
        EXPECT_MONEY(x.balance, y.balance);
    });
}

void expectSame(const PurchaseReport& a, const PurchaseReport& b) {
    // Compares the lists as a whole, order included, by the purchases' own equality. Only the
    // three totals below are given a tolerance.
    EXPECT_EQ(a.purchases, b.purchases);
    EXPECT_MONEY(a.totalCost, b.totalCost);
    EXPECT_MONEY(a.totalPaid, b.totalPaid);
    EXPECT_MONEY(a.totalDue, b.totalDue);
}

void expectSame(const DateWiseReport& a, const DateWiseReport& b) {
    expectSameList(a.rows, b.rows, [](const DateWiseRow& x, const DateWiseRow& y) {
        // The day is compared first among the fields, so a shifted or missing day is visible ahead
        // of the money differences it causes.
        EXPECT_EQ(x.day, y.day);
        EXPECT_MONEY(x.totalSales, y.totalSales);
        EXPECT_MONEY(x.grossProfit, y.grossProfit);
        EXPECT_MONEY(x.cashProfit, y.cashProfit);
        EXPECT_MONEY(x.bankProfit, y.bankProfit);
        EXPECT_MONEY(x.cashSales, y.cashSales);
        EXPECT_MONEY(x.bankSales, y.bankSales);
        EXPECT_MONEY(x.expenses, y.expenses);
        EXPECT_MONEY(x.vat, y.vat);
        EXPECT_MONEY(x.discount, y.discount);
    });
}
