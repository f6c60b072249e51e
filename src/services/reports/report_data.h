#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

#include "models/date_time.h"
#include "models/item.h"
#include "models/purchase.h"

// The figures of the reports centre's tabs, one plain data set per tab, as the store reads
// them for a period (DatabaseHelper's report reads). The screens show them and the printouts
// and spreadsheet exports are written from them; nothing here is recomputed from cached lists.
//
// Conventions of every data set:
// - A period is half-open, [from, to): from the first day's 00:00 to 00:00 of the day after
//   the last, so a record stamped 23:59:59.999500 on the last day is still inside.
// - Sales figures count "Completed" orders only; purchases and expenses count whatever their
//   payment state. Sums are not rounded.
// - "Newest first" is created_at descending, then id descending; lines in stored order.
// - Cash is "Cash" and the cash part of "Split"; bank is "Card" and the card part of "Split";
//   "Credit", no method or any other method is neither.
namespace reports {

// The fourteen tabs, in the order of the tab bar; the index is the tab's report number.
enum class Tab {
    ItemWise = 0,
    CustomerLedger,
    Vat,
    PaymentModes,
    Expenses,
    InvoiceWise,
    Inventory,
    ProfitLoss,
    BalanceSheet,
    Discount,
    ProductHistory,
    CustomerReport,
    PurchaseReport,
    DateWise,
};
constexpr int kTabCount = 14;

// The whole days a report covers. Empty when the first day lies after the last.
struct ReportPeriod {
    QDate first;
    QDate last;

    // 00:00 of the first day.
    DateTime from() const;
    // 00:00 of the day after the last: the first moment outside the period.
    DateTime to() const;
    bool isEmpty() const { return first > last; }
    bool operator==(const ReportPeriod&) const = default;
};

// ---- Tab 0: item-wise sales ------------------------------------------------------------------

// One item name's sales; lines of two items that share a name share a row.
struct ItemSalesRow {
    QString name;
    double soldQty = 0.0;  // as sold: packings count their number, weighed goods their weight
    double sales = 0.0;    // sum of the lines' itemTotal
    double cost = 0.0;     // sum of cost x quantity
    double profit() const { return sales - cost; }
};

struct ItemWiseReport {
    QList<ItemSalesRow> rows;  // in the order the names are first met, newest order first
    double totalQty = 0.0;
    double totalSales = 0.0;
    double totalCost = 0.0;
    double cashProfit = 0.0;  // each order's profit in the share of its cash part
    double bankProfit = 0.0;
    double totalProfit() const { return totalSales - totalCost; }
};

// ---- Completed invoices (tabs 1 and 5) --------------------------------------------------------

struct InvoiceRow {
    qint64 id = 0;
    DateTime createdAt;
    QString orderType;
    std::optional<QString> tableNumber;
    std::optional<qint64> customerId;
    std::optional<QString> customerName;
    std::optional<QString> paymentMethod;
    double subtotal = 0.0;
    double discount = 0.0;  // the order's own discount, without voucher and promotion
    double total = 0.0;
    double tax = 0.0;
};

// Counts and collections of the completed sales of a period (tabs 3 and 5).
struct SalesCollections {
    int invoiceCount = 0;
    double totalSales = 0.0;
    double cash = 0.0;
    double card = 0.0;
    double total() const { return cash + card; }
    // Share of the collection in percent, 0 when nothing was collected.
    double cashShare() const { return total() > 0 ? cash / total() * 100.0 : 0.0; }
    double cardShare() const { return total() > 0 ? card / total() * 100.0 : 0.0; }
};

// Tab 1: one customer's completed invoices of the period.
struct CustomerLedgerReport {
    qint64 customerId = 0;
    QList<InvoiceRow> rows;  // newest first
    double totalSpent = 0.0;
};

// Tab 5.
struct InvoiceWiseReport {
    QList<InvoiceRow> rows;  // newest first
    SalesCollections collections;
    // False while only the first page of rows is here (the totals are whole); the full read
    // follows. Printouts and sheets are made from complete data sets only.
    bool complete = true;
};

// ---- Tab 2: VAT ------------------------------------------------------------------------------

struct VatTransaction {
    enum class Kind { Sale, Purchase, Expense };
    Kind kind = Kind::Sale;
    qint64 id = 0;
    QString title;  // the expense's title; empty for the other kinds
    DateTime date;
    double taxable = 0.0;
    double vat = 0.0;
    double total = 0.0;
};

// Input VAT at a fixed 5 percent contained in `gross`.
double inputVatOf(double gross);

// "Invoice #_12", "Purchase #_3" or "Expense: " and the title.
QString vatReference(const VatTransaction& t);
// A breakdown row's type: "Sale / بيع", ...; the Arabic word alone under the Arabic interface.
QString vatTypeLabel(VatTransaction::Kind kind, QStringView language);

struct VatReport {
    double totalSales = 0.0;              // S
    double outputVat = 0.0;               // V
    double grossPurchasesExpenses = 0.0;  // G
    QList<VatTransaction> rows;  // newest first; on equal stamps sales, purchases, expenses
    bool complete = true;        // as InvoiceWiseReport::complete
    double taxableSales() const { return totalSales - outputVat; }
    double inputVat() const { return inputVatOf(grossPurchasesExpenses); }
    double taxablePurchases() const { return grossPurchasesExpenses - inputVat(); }
    double netVat() const { return outputVat - inputVat(); }
};

// ---- Tab 4: expenses by category --------------------------------------------------------------

struct ExpenseCategoryRow {
    qint64 categoryId = 0;
    double amount = 0.0;
};

// The report's own names of the expense categories (English only).
QString expenseCategoryName(qint64 categoryId);

struct ExpensesReport {
    int expenseCount = 0;
    QList<ExpenseCategoryRow> rows;  // in the order each category is first met, newest first
    double total = 0.0;
    // Share of `row` in percent, 0 when the total is not above 0.
    double shareOf(const ExpenseCategoryRow& row) const {
        return total > 0 ? row.amount / total * 100.0 : 0.0;
    }
};

// ---- Tab 6: inventory -------------------------------------------------------------------------

// One stored item's stock movement over the period, in single pieces.
struct InventoryReportRow {
    qint64 itemId = 0;
    QString name;
    double openingStock = 0.0;
    double purchasedQty = 0.0;
    double soldQty = 0.0;  // pieces of completed sales
    double wastageQty = 0.0;
    double closingStock = 0.0;
    QString unit;
    double cost = 0.0;  // the item's current cost per piece
    double valuation = 0.0;
};

struct LowStockRow {
    qint64 itemId = 0;
    QString name;
    double alertLimit = 0.0;
    double stock = 0.0;
    QString unit;
};

struct InventoryReport {
    // Every stored item, in store order. Opening and closing stock are rolled back from the
    // current stock through every order that holds stock (all but "Cancelled"), purchases and
    // wastage after and within the period; soldQty counts completed sales only.
    QList<InventoryReportRow> rows;
    QList<LowStockRow> lowStock;  // stored items whose stock is at or below their alert limit
    double inventoryValue = 0.0;  // sum of valuation
    double wastageLoss = 0.0;     // the period's wastage at the items' current cost
    // Purchases of the period (total_amount) per supplier id.
    QHash<qint64, double> supplierPurchases;
};

// ---- Tab 7: profit and loss -------------------------------------------------------------------

struct ProfitLossReport {
    double grossSales = 0.0;
    double vatCollected = 0.0;
    double costOfGoodsSold = 0.0;  // sale lines' cost x quantity
    double openingInventory = 0.0;
    double purchasesValue = 0.0;
    double closingInventory = 0.0;
    double wastageValue = 0.0;
    double grossExpenses = 0.0;

    double netSales() const { return grossSales - vatCollected; }
    double inputVatOnExpenses() const { return inputVatOf(grossExpenses); }
    double netExpenses() const { return grossExpenses - inputVatOnExpenses(); }
    double grossProfit() const { return netSales() - costOfGoodsSold; }
    double netProfit() const { return grossProfit() - netExpenses() - wastageValue; }
};

// ---- Tab 8: balance sheet ---------------------------------------------------------------------

struct BalanceSheetData {
    double cashAndBank = 0.0;
    double receivables = 0.0;
    double inventoryValue = 0.0;
    double payables = 0.0;
    double vatPayable = 0.0;

    double totalAssets() const { return cashAndBank + receivables + inventoryValue; }
    double totalLiabilities() const { return payables + vatPayable; }
    double equity() const { return totalAssets() - totalLiabilities(); }
    double totalLiabilitiesAndEquity() const { return totalLiabilities() + equity(); }
};

// ---- Tab 9: discounts -------------------------------------------------------------------------

struct DiscountRow {
    qint64 id = 0;
    DateTime createdAt;
    std::optional<QString> customerName;
    double subtotalBeforeDiscounts = 0.0;  // (price + add-ons) x quantity over the lines
    double globalDiscount = 0.0;           // discount + voucher + promotion
    double itemDiscount = 0.0;             // the lines' itemDiscountAmount
    double paid = 0.0;                     // the order's total
    double totalDiscount() const { return globalDiscount + itemDiscount; }
};

struct DiscountReport {
    QList<DiscountRow> rows;  // every completed sale, newest first
    int invoiceCount = 0;     // the completed sales of the period
    double globalDiscount = 0.0;
    double itemDiscount = 0.0;
    bool complete = true;  // as InvoiceWiseReport::complete
    double grandTotalDiscount() const { return globalDiscount + itemDiscount; }
};

// ---- Tab 10 and the product detail dialog: one item's movements -------------------------------

struct ProductSaleLine {
    qint64 orderId = 0;
    DateTime createdAt;
    std::optional<QString> customerName;
    double quantity = 0.0;  // as sold
    double price = 0.0;
    double cost = 0.0;
    double total = 0.0;  // the line's itemTotal
    double profit() const { return total - cost * quantity; }
};

struct ProductPurchaseLine {
    qint64 purchaseId = 0;
    DateTime createdAt;
    std::optional<QString> supplierName;
    double quantity = 0.0;  // as bought
    double unitCost = 0.0;
    double total() const { return quantity * unitCost; }
};

struct ProductWastage {
    qint64 id = 0;
    DateTime createdAt;
    double quantity = 0.0;
};

struct ProductHistoryEvent {
    enum class Type { Sale, Purchase, Wastage };
    DateTime date;
    Type type = Type::Sale;
    double qtyChange = 0.0;  // negative for sales and wastage
    double rate = 0.0;
    qint64 referenceId = 0;
};

// "Sale / بيع", "Purchase / شراء" or "Wastage / تالف".
QString eventTypeLabel(ProductHistoryEvent::Type type);
// "Order #12", "Purchase #3" or "Wastage Log #7".
QString eventReference(const ProductHistoryEvent& e);

// The sales (completed), purchases and wastage of one item within one period.
struct ProductMovements {
    qint64 itemId = 0;
    std::optional<Item> item;              // none when the item is no longer stored
    QList<ProductSaleLine> sales;          // newest first
    QList<ProductPurchaseLine> purchases;  // newest first
    QList<ProductWastage> wastage;         // newest first

    double totalSold() const;
    double totalPurchased() const;
    double totalWasted() const;
    // Every movement as one dated list, newest first (on equal stamps: sales, purchases,
    // wastage). Wastage is rated at the item's current cost.
    QList<ProductHistoryEvent> events() const;
};

// ---- Tab 11: customers ------------------------------------------------------------------------

struct CustomerSummaryRow {
    qint64 customerId = 0;
    QString name;
    std::optional<QString> phone;
    QString group;
    double creditLimit = 0.0;
    int invoices = 0;      // completed sales of the period
    double spent = 0.0;    // their totals
    double balance = 0.0;  // the whole ledger: "sale" rows less "payment" rows
};

struct CustomerSummaryReport {
    QList<CustomerSummaryRow> rows;  // every stored customer, by name
};

// ---- Tab 12: purchases ------------------------------------------------------------------------

struct PurchaseReport {
    QList<Purchase> purchases;  // newest first, each with its lines
    double totalCost = 0.0;
    double totalPaid = 0.0;
    double totalDue = 0.0;
};

// ---- Tab 13: day by day -----------------------------------------------------------------------

struct DateWiseRow {
    QDate day;
    double totalSales = 0.0;
    double grossProfit = 0.0;
    double cashProfit = 0.0;
    double bankProfit = 0.0;
    double cashSales = 0.0;
    double bankSales = 0.0;
    double expenses = 0.0;  // amount_paid of the day's expenses
    double vat = 0.0;
    double discount = 0.0;  // discount + voucher + promotion
};

struct DateWiseReport {
    QList<DateWiseRow> rows;  // every calendar day of the period, newest first
};

}  // namespace reports
