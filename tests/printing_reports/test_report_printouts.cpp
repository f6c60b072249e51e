// The fourteen report printouts over one small set of figures, character for character.
#include <gtest/gtest.h>

#include <functional>

#include "models/app_error.h"
#include "printing/text_compare.h"
#include "services/reports/report_printouts.h"

using namespace reports;

namespace {

// Both ends belong to the period, and the balance sheet takes its date from the last day.
const ReportPeriod kPeriod{QDate(2025, 3, 1), QDate(2025, 3, 3)};
const QString kPeriodLine = QStringLiteral("Period: 2025-03-01 to 2025-03-03");

DateTime at(int day, int h, int m) {
    return DateTime(QDateTime(QDate(2025, 3, day), QTime(h, m)));
}

// Creation time is fixed to 2 March 14:05, so a case that needs another date overwrites it
// afterwards. A missing payment method is printed as N/A.
InvoiceRow invoice(qint64 id, const QString& type, const std::optional<QString>& method,
                   double total) {
    InvoiceRow r;
    r.id = id;
    r.createdAt = at(2, 14, 5);
    r.orderType = type;
    r.paymentMethod = method;
    r.total = total;
    return r;
}

VatReport vatFixture() {
    using K = VatTransaction::Kind;
    VatReport r;
    // Sales include their tax: 105 less 5 gives the 100.00 printed as taxable.
    r.totalSales = 105;
    r.outputVat = 5;
    // This is the gross of the purchase and the expense, 210 + 21. The tax in it is 231 x 5 / 105
    // = 11, which also equals the rows' 10 + 1, leaving 220 taxable. Net tax is then 5 - 11 = -6,
    // so the sign of a refund is covered.
    r.grossPurchasesExpenses = 231;
    // The expense's text holds an ampersand and angle brackets because the printout is plain text
    // and must pass them on unescaped. The other two rows have no text and are named by their
    // number.
    r.rows = {{K::Sale, 12, {}, at(2, 14, 5), 100, 5, 105},
              {K::Purchase, 3, {}, at(2, 10, 0), 200, 10, 210},
              {K::Expense, 4, QStringLiteral("Rent & <Water>"), at(1, 9, 30), 20, 1, 21}};
    return r;
}

InventoryReport inventoryFixture() {
    InventoryReport r;
    InventoryReportRow milk;
    milk.itemId = 1;
    milk.name = QStringLiteral("حليب Milk 1L");
    milk.openingStock = 10;
    milk.purchasedQty = 24;
    milk.soldQty = 3.5;
    milk.wastageQty = 1;
    // The figures agree with each other: 10 + 24 - 3.5 - 1 = 29.5 in stock, and at a cost of 2
    // that is worth 59. The half piece shows that quantities keep their fraction while whole ones
    // print without decimals.
    milk.closingStock = 29.5;
    milk.unit = QStringLiteral("Pcs");
    milk.cost = 2;
    milk.valuation = 59;
    r.rows = {milk};
    // The printout gives just the number of these rows, so the name Bread does not appear in it.
    r.lowStock = {LowStockRow{2, QStringLiteral("Bread"), 5, 3, QStringLiteral("Pcs")}};
    r.inventoryValue = 59;
    r.wastageLoss = 2;
    // Keyed by supplier id. Supplier 7 is in the supplier fixture; supplier 8 has no entry here
    // and therefore prints purchases of 0.00.
    r.supplierPurchases.insert(7, 120.5);
    return r;
}

QList<Supplier> suppliersFixture() {
    Supplier dairy(QStringLiteral("Dubai Dairy"));
    dairy.id = 7;
    dairy.balance = 150.5;
    Supplier other(QStringLiteral("مورد الخبز"));
    // No balance is set for this supplier, so its line shows a due of 0.00 and proves that
    // suppliers without dealings are still listed.
    other.id = 8;
    return {dairy, other};
}

ProductMovements productFixture() {
    ProductMovements m;
    m.itemId = 1;
    Item milk;
    milk.id = 1;
    milk.name = QStringLiteral("Milk 1L");
    // Wastage carries no price of its own, so its rate in the history is this cost.
    milk.cost = 2;
    m.item = milk;
    // The times of the three movements, 14:05, 10:00 and 18:30, are not in the order of the lists.
    // The printout has to merge them by time, newest first: wastage, sale, purchase.
    m.sales = {ProductSaleLine{12, at(2, 14, 5), std::nullopt, 2, 10, 7, 20}};
    m.purchases = {ProductPurchaseLine{3, at(2, 10, 0), QStringLiteral("Dubai Dairy"), 24, 1.5}};
    m.wastage = {ProductWastage{7, at(2, 18, 30), 3}};
    return m;
}

PurchaseReport purchaseFixture() {
    Purchase bought(300, QStringLiteral("Cash"), 1, at(2, 10, 0));
    bought.id = 5;
    bought.supplier_name = QStringLiteral("Dubai Dairy");
    bought.amount_paid = 350;  // paid above the total: its due is 0
    PurchaseItem line;
    line.ingredient_name = QStringLiteral("Milk");
    line.quantity = 2;
    line.pcs_in_packing = 12;
    line.previous_qty = 10;
    // Two packings of 12 pieces add 24 to the previous 10, which makes 34. The printout shows the
    // 24 pieces as added and not the 2 packings.
    line.new_qty = 34;
    line.unit_cost = 12.5;
    bought.items = {line};
    // Has neither a supplier name nor lines, so it prints N/A and leaves out the heading for
    // items.
    Purchase open(100, QStringLiteral("Credit"), 1, at(1, 9, 0));
    open.id = 4;
    open.due_amount = 100;
    PurchaseReport r;
    r.purchases = {bought, open};
    r.totalCost = 400;
    r.totalPaid = 350;
    // Adds the dues of the single purchases, where the overpaid one counts as 0. The printout does
    // not use it: its grand total is cost less paid, 400 - 350 = 50. The two values differ on
    // purpose of the comparison, so a switch between them would show.
    r.totalDue = 100;
    return r;
}

// The printout is kept as a function so that it runs inside its own test and not while the cases
// are collected. The name becomes part of the test's name, so it has to be unique and made of
// letters and digits.
struct Case {
    const char* name;
    std::function<QString()> print;
    QString expected;
};

class Printouts : public ::testing::TestWithParam<Case> {};

// One body serves all cases; adding a printout means adding a Case with its full expected text.
TEST_P(Printouts, AreTheirReportsLineForLine) {
    EXPECT_TRUE(sameText(GetParam().print(), GetParam().expected));
}

// Rules are part of the compared text, so their length matters. The narrow reports use 33 columns
// and the bilingual invoice and inventory reports 48; cases with 36, 38, 39 or 41 columns build
// theirs in place.
const QString kHy33(33, u'-'), kEq33(33, u'=');
const QString kHy48(48, u'-'), kEq48(48, u'=');

INSTANTIATE_TEST_SUITE_P(
    Reports, Printouts,
    ::testing::Values(
        Case{"ItemWise",
             [] {
                 ItemWiseReport r;
                 // The quantity 3.6 prints as it stands and 2 without decimals, while amounts get
                 // two. The last figure of a row does not appear in this printout.
                 r.rows = {{QStringLiteral("Tea"), 3.6, 18, 10.8},
                           {QStringLiteral("حليب طازج"), 2, 12.5, 6}};
                 return itemWisePrintout(r, kPeriod);
             },
             doc({"======= ITEM SALES REPORT =======", kPeriodLine, kHy33, "Tea x 3.6",
                  "  Total: 18.00 AED", "حليب طازج x 2", "  Total: 12.50 AED", kEq33})},
        Case{"ItemWiseOfAnEmptyPeriod",
             [] { return itemWisePrintout({}, kPeriod); },
             doc({"======= ITEM SALES REPORT =======", kPeriodLine, kHy33, kEq33})},
        Case{"CustomerLedger",
             [] {
                 CustomerLedgerReport r;
                 r.rows = {invoice(12, "Takeaway", QStringLiteral("Cash"), 50),
                           invoice(9, "Takeaway", std::nullopt, 30)};
                 // The helper gives both invoices the same day, so the second is moved to 1 March
                 // to show that each line prints its own date.
                 r.rows[1].createdAt = at(1, 9, 0);
                 return customerLedgerPrintout(r, QStringLiteral("فاطمة"), kPeriod);
             },
             doc({"======= CUSTOMER LEDGER REPORT =======", "Customer: فاطمة", kPeriodLine,
                  QString(38, u'-'), "Invoice #_12 - 2025-03-02", "  Total: 50.00 AED (Cash)",
                  "Invoice #_9 - 2025-03-01", "  Total: 30.00 AED (N/A)", QString(38, u'=')})},
        Case{"Vat",
             [] { return vatPrintout(vatFixture(), false, kPeriod); },
             doc({"========= UAE VAT 5% TAX REPORT =========",
                  kPeriodLine,
                  QString(41, u'-'),
                  "Output VAT (Sales):",
                  "  Taxable Sales: 100.00 AED",
                  "  VAT Collected: 5.00 AED",
                  "Input VAT (Purchases & Expenses):",
                  "  Taxable Purchases: 220.00 AED",
                  "  VAT Paid: 11.00 AED",
                  QString(41, u'-'),
                  "Net Tax Payable: -6.00 AED",
                  "================================---------",
                  "TRANSACTION BREAKDOWN:",
                  QString(41, u'-'),
                  "Sale / بيع - Invoice #_12",
                  "  Date: 2025-03-02 14:05",
                  "  Taxable: 100.00 | VAT: 5.00 | Tot: 105.00",
                  QString(41, u'-'),
                  "Purchase / شراء - Purchase #_3",
                  "  Date: 2025-03-02 10:00",
                  "  Taxable: 200.00 | VAT: 10.00 | Tot: 210.00",
                  QString(41, u'-'),
                  "Expense / مصروف - Expense: Rent & <Water>",
                  "  Date: 2025-03-01 09:30",
                  "  Taxable: 20.00 | VAT: 1.00 | Tot: 21.00",
                  QString(41, u'-'),
                  QString(41, u'=')})},
        Case{"VatInArabicAndEmpty",
             [] {
                 VatReport r = vatFixture();
                 // Keeps just the sale, the first of the three rows.
                 r.rows.resize(1);
                 // Lines are counted from 0. Skipping 14 reaches the first transaction, and
                 // skipping 10 reaches the net tax line of the empty report. The Arabic choice
                 // changes the word for the kind of transaction; the headings stay English.
                 return vatPrintout(r, true, kPeriod).section(u'\n', 14) +
                        vatPrintout({}, true, kPeriod).section(u'\n', 10);
             },
             doc({"مبيعات - Invoice #_12", "  Date: 2025-03-02 14:05",
                  "  Taxable: 100.00 | VAT: 5.00 | Tot: 105.00", QString(41, u'-'),
                  QString(41, u'='), "Net Tax Payable: 0.00 AED",
                  "================================---------", "TRANSACTION BREAKDOWN:",
                  QString(41, u'-'), QString(41, u'=')})},
        Case{"PaymentModes",
             [] {
                 SalesCollections c;
                 c.invoiceCount = 3;
                 // Sales of 230 are more than the money taken. The total collected is cash plus
                 // card, 110 + 70 = 180, so this figure must not end up in that line.
                 c.totalSales = 230;
                 c.cash = 110;
                 c.card = 70;
                 return paymentModesPrintout(c, kPeriod);
             },
             doc({"======= PAYMENT MODES REPORT =======", kPeriodLine, QString(36, u'-'),
                  "Cash Collections: 110.00 AED", "Card Collections: 70.00 AED",
                  QString(36, u'-'), "Total Collected: 180.00 AED", QString(36, u'=')})},
        Case{"Expenses",
             [] {
                 ExpensesReport r;
                 r.expenseCount = 3;
                 // Category 9 has no label of its own and prints the same one as category 1. It is
                 // not merged into that row, and its amount of 0 does not hide it.
                 r.rows = {{3, 130}, {1, 50}, {9, 0}};
                 r.total = 180;
                 return expensesPrintout(r, kPeriod);
             },
             doc({"======= CATEGORY EXPENSE REPORT =======", kPeriodLine, QString(39, u'-'),
                  "Staff Salary: 130.00 AED", "Kitchen Operations: 50.00 AED",
                  "Kitchen Operations: 0.00 AED", QString(39, u'-'), "Total Expenses: 180.00 AED",
                  QString(39, u'=')})},
        Case{"ExpensesOfAnEmptyPeriod",
             [] { return expensesPrintout({}, kPeriod); },
             doc({"======= CATEGORY EXPENSE REPORT =======", kPeriodLine, QString(39, u'-'),
                  QString(39, u'-'), "Total Expenses: 0.00 AED", QString(39, u'=')})},
        Case{"InvoiceWiseWithEveryTypeAndMethod",
             [] {
                 // The five rows cover how the heading is chosen. Dine-in shows its table if there
                 // is one, delivery shows its customer if there is one, and without that detail
                 // the order type stands alone. Takeaway prints just its type.
                 InvoiceWiseReport r;
                 InvoiceRow dine = invoice(12, "Dine-In", QStringLiteral("Cash"), 100);
                 dine.tableNumber = QStringLiteral("4");
                 InvoiceRow delivery = invoice(11, "Delivery", QStringLiteral("Card"), 50);
                 delivery.customerName = QStringLiteral("سارة");
                 r.rows = {dine,
                           delivery,
                           invoice(10, "Delivery", std::nullopt, 20),
                           invoice(9, "Dine-In", QStringLiteral("Split"), 30),
                           invoice(8, "Takeaway", QStringLiteral("Credit"), 45.5)};
                 // Set by hand to the sum of the rows: 100 + 50 + 20 + 30 + 45.5 = 245.5.
                 r.collections.totalSales = 245.5;
                 return invoiceWisePrintout(r, kPeriod);
             },
             doc({kEq48,
                  "       INVOICE-WISE SALES REPORT          ",
                  "       تقرير المبيعات حسب الفواتير        ",
                  kEq48,
                  kPeriodLine,
                  kHy48,
                  "Inv# / Mode                      Total / المجموع",
                  kHy48,
                  "#12 - Table 4",
                  "  Payment: Cash                       100.00 AED",
                  "#11 - Deliv: سارة",
                  "  Payment: Card                        50.00 AED",
                  "#10 - Delivery",
                  "  Payment: N/A                         20.00 AED",
                  "#9 - Dine-In",
                  "  Payment: Split                       30.00 AED",
                  "#8 - Takeaway",
                  "  Payment: Credit                      45.50 AED",
                  kEq48,
                  "GRAND TOTAL / الإجمالي العام          245.50 AED",
                  kEq48})},
        Case{"InvoiceWiseOfAnEmptyPeriod",
             [] { return invoiceWisePrintout({}, kPeriod).section(u'\n', 5); },
             doc({kHy48, "Inv# / Mode                      Total / المجموع", kHy48, kEq48,
                  "GRAND TOTAL / الإجمالي العام            0.00 AED", kEq48})},
        Case{"Inventory",
             [] { return inventoryPrintout(inventoryFixture(), suppliersFixture(), kPeriod); },
             doc({kEq48,
                  "            INVENTORY REPORT              ",
                  "             تقرير المخزون                ",
                  kEq48,
                  kPeriodLine,
                  kHy48,
                  "Total Valuation / القيمة الإجمالية     59.00 AED",
                  "Wastage Loss / خسائر الهدر والتالف      2.00 AED",
                  "Low Stock Count / عدد النواقص            1 Items",
                  kHy48,
                  "STOCK BALANCES / أرصدة المخزون:",
                  kHy48,
                  "حليب Milk 1L:",
                  "  Open: 10 | Purc: 24",
                  "  Sale: 3.5 | Dmg: 1",
                  "  Bal: 29.5 Pcs                        59.00 AED",
                  kHy48,
                  kHy48,
                  "SUPPLIER PURCHASES / مشتريات الموردين:",
                  kHy48,
                  "Dubai Dairy:",
                  "  Range Purc: 120.50 AED         Due: 150.50 AED",
                  "مورد الخبز:",
                  "  Range Purc: 0.00 AED             Due: 0.00 AED",
                  kEq48})},
        Case{"InventoryOfAnEmptyCatalogue",
             [] { return inventoryPrintout({}, {}, kPeriod).section(u'\n', 6); },
             doc({"Total Valuation / القيمة الإجمالية      0.00 AED",
                  "Wastage Loss / خسائر الهدر والتالف      0.00 AED",
                  "Low Stock Count / عدد النواقص            0 Items", kHy48,
                  "STOCK BALANCES / أرصدة المخزون:", kHy48, "No items / لا يوجد أصناف", kHy48,
                  "SUPPLIER PURCHASES / مشتريات الموردين:", kHy48,
                  "No suppliers / لا يوجد موردين", kEq48})},
        Case{"ProfitLossWithGrossRevenueAsTheSalesTotals",
             [] {
                 ProfitLossReport r;
                 // Gross sales include tax, so net revenue is 110 - 5 = 105 and gross profit is
                 // 105 - 60 = 45.
                 r.grossSales = 110;
                 r.vatCollected = 5;
                 // Printed as given and not worked out from the stock figures below, which would
                 // yield 100 + 50 - 80 = 70. Those three appear in the reconciliation part alone.
                 r.costOfGoodsSold = 60;
                 r.openingInventory = 100;
                 r.purchasesValue = 50;
                 r.closingInventory = 80;
                 r.wastageValue = 4;
                 // Expenses also include 5% tax: 21 / 1.05 = 20. Net profit is then 45 - 20 - 4 =
                 // 21, which happens to equal this gross figure.
                 r.grossExpenses = 21;
                 return profitLossPrintout(r, kPeriod);
             },
             doc({"======= PROFIT & LOSS REPORT =======",
                  kPeriodLine,
                  QString(36, u'-'),
                  "Gross Revenue / الإيرادات             110.00 AED",
                  "Net Revenue / صافي الإيرادات          105.00 AED",
                  "Cost of Goods (COGS) / التكلفة         60.00 AED",
                  QString(36, u'-'),
                  "GROSS PROFIT / إجمالي الربح            45.00 AED",
                  QString(36, u'-'),
                  "Expenses / المصاريف التشغيلية          20.00 AED",
                  "Stock Wastage / تالف المخزون            4.00 AED",
                  QString(36, u'-'),
                  "NET PROFIT / صافي الربح                21.00 AED",
                  QString(36, u'='),
                  "Inventory Reconciliation:",
                  "Opening Stock / المخزون الافتتاحي     100.00 AED",
                  "Purchases / المشتريات                  50.00 AED",
                  "Closing Stock / المخزون النهائي        80.00 AED",
                  QString(36, u'=')})},
        Case{"BalanceSheet",
             [] {
                 // Assets are 1000 + 250 + 500 = 1750. Retained earnings are not passed in but
                 // balance the sheet: 1750 - 300 + 6 = 1456, the negative tax payable raising
                 // them. Both totals therefore print the same amount.
                 return balanceSheetPrintout({1000, 250, 500, 300, -6}, QDate(2025, 3, 3));
             },
             doc({"========= BALANCE SHEET =========", "As of: 2025-03-03", kHy33,
                  "ASSETS / الأصول:", "  Cash & Bank / النقدية              1000.00 AED",
                  "  Receivables / الذمم المدينة         250.00 AED",
                  "  Inventory / المخزون                 500.00 AED",
                  "TOTAL ASSETS / إجمالي الأصول         1750.00 AED", kHy33,
                  "LIABILITIES & EQUITY / الالتزامات:",
                  "  Payables / الذمم الدائنة            300.00 AED",
                  "  VAT Payable / ضريبة مستحقة           -6.00 AED",
                  "  Retained Earnings / الأرباح        1456.00 AED",
                  "TOTAL LIABILITIES & EQUITY           1750.00 AED", kEq33})},
        Case{"Discounts",
             [] {
                 DiscountReport r;
                 // An invoice's discount is the global part plus the item part, 5 + 2 = 7, which
                 // takes 26 down to 19. The second invoice has no discount and is still listed,
                 // with 0.00.
                 r.rows = {DiscountRow{12, at(2, 14, 5), std::nullopt, 26, 5, 2, 19},
                           DiscountRow{11, at(2, 9, 0), QStringLiteral("Ali"), 10, 0, 0, 10}};
                 // The totals are separate fields of the report, and the grand total is their sum.
                 r.globalDiscount = 5;
                 r.itemDiscount = 2;
                 return discountPrintout(r, kPeriod);
             },
             doc({"======= DISCOUNT REPORT =======", kPeriodLine, kHy33,
                  "Invoice #12: Total Discount: 7.00 AED", "Invoice #11: Total Discount: 0.00 AED",
                  kHy33, "Total Global Disc: 5.00 AED", "Total Item Disc: 2.00 AED",
                  "Grand Total Disc: 7.00 AED", kEq33})},
        Case{"DiscountsOfAnEmptyPeriod",
             [] { return discountPrintout({}, kPeriod); },
             doc({"======= DISCOUNT REPORT =======", kPeriodLine, kHy33, kHy33,
                  "Total Global Disc: 0.00 AED", "Total Item Disc: 0.00 AED",
                  "Grand Total Disc: 0.00 AED", kEq33})},
        Case{"ProductHistoryNewestFirst",
             [] { return productHistoryPrintout(productFixture(), kPeriod); },
             doc({"======= PRODUCT HISTORY =======", "Product: Milk 1L", kPeriodLine, kHy33,
                  "25-03-02 18:30 | Wastage", "  Qty: -3.00 | Rate: 2.00 AED",
                  "  Ref: Wastage Log #7", "25-03-02 14:05 | Sale",
                  "  Qty: -2.00 | Rate: 10.00 AED", "  Ref: Order #12",
                  "25-03-02 10:00 | Purchase", "  Qty: +24.00 | Rate: 1.50 AED",
                  "  Ref: Purchase #3", kEq33})},
        Case{"ProductHistoryOfAnItemNoLongerStored",
             [] {
                 // The item is left unset, so there is neither a name nor a cost: the product
                 // prints as unknown and the wastage gets a rate of 0.00 instead of being dropped.
                 ProductMovements m;
                 m.itemId = 9;
                 m.wastage = {ProductWastage{2, at(1, 8, 0), 1}};
                 return productHistoryPrintout(m, kPeriod);
             },
             doc({"======= PRODUCT HISTORY =======", "Product: Unknown / غير معروف", kPeriodLine,
                  kHy33, "25-03-01 08:00 | Wastage", "  Qty: -1.00 | Rate: 0.00 AED",
                  "  Ref: Wastage Log #2", kEq33})},
        Case{"CustomerSummary",
             [] {
                 CustomerSummaryReport r;
                 // Of the amounts in a row, just the 80 spent is printed; 5000 and 120 must not
                 // appear. The second customer lacks a phone number and has no invoices, and is
                 // listed all the same.
                 r.rows = {CustomerSummaryRow{1, QStringLiteral("Ahmed"),
                                              QStringLiteral("0501234567"), QStringLiteral("VIP"),
                                              5000, 2, 80, 120},
                           CustomerSummaryRow{2, QStringLiteral("فاطمة"), std::nullopt,
                                              QStringLiteral("Retail"), 0, 0, 0, 0}};
                 return customerSummaryPrintout(r, kPeriod);
             },
             doc({"======= CUSTOMER REPORT =======", kPeriodLine, kHy33, "Ahmed (0501234567)",
                  "  Group: VIP | Invs: 2", "  Spent: 80.00 AED", "فاطمة (N/A)",
                  "  Group: Retail | Invs: 0", "  Spent: 0.00 AED", kEq33})},
        Case{"PurchasesWithTheirLinesAndDueAsCostLessPaid",
             [] { return purchasePrintout(purchaseFixture(), kPeriod); },
             doc({"======= PURCHASE REPORT =======", kPeriodLine, kHy33,
                  "Purchase #5: Dubai Dairy", "  Cost: 300.00 | Paid: 350.00 AED", "  Items:",
                  "    - Milk:", "      Prev Qty: 10.00 | Added: 24.00 | New: 34.00",
                  "      Unit Cost: 12.50 AED", "Purchase #4: N/A",
                  "  Cost: 100.00 | Paid: 0.00 AED", kHy33, "Grand Total Cost: 400.00 AED",
                  "Grand Total Paid: 350.00 AED", "Grand Total Due: 50.00 AED", kEq33})},
        Case{"PurchasesOfAnEmptyPeriod",
             [] { return purchasePrintout({}, kPeriod); },
             doc({"======= PURCHASE REPORT =======", kPeriodLine, kHy33, kHy33,
                  "Grand Total Cost: 0.00 AED", "Grand Total Paid: 0.00 AED",
                  "Grand Total Due: 0.00 AED", kEq33})},
        Case{"DateWiseNewestDayFirst",
             [] {
                 DateWiseReport r;
                 // The tax matches the sales, as 200 x 5 / 105 is 9.52. Of the remaining figures
                 // the printout takes the profit of -40, the expenses of 100 and the discount of
                 // 5; the others are not shown.
                 r.rows = {DateWiseRow{QDate(2025, 3, 2), 200, -40, 10, 30, 50, 150, 100, 9.52,
                                       5},
                           DateWiseRow{QDate(2025, 3, 1)}};
                 // Uses a two-day period of its own, matching the two rows. The second row has
                 // just its date, so a day without trade prints zeros.
                 return dateWisePrintout(r, {QDate(2025, 3, 1), QDate(2025, 3, 2)});
             },
             doc({"======= DATE-WISE SALE REPORT =======", "Period: 2025-03-01 to 2025-03-02",
                  kHy33, "Date: 2025-03-02", "  Sales: 200.00 AED | Profit: -40.00 AED",
                  "  Expenses: 100.00 AED | VAT: 9.52 AED | Disc: 5.00 AED", kHy33,
                  "Date: 2025-03-01", "  Sales: 0.00 AED | Profit: 0.00 AED",
                  "  Expenses: 0.00 AED | VAT: 0.00 AED | Disc: 0.00 AED", kHy33})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatBilingual, FillsFortyEightColumnsAndJoinsLongerTextsByOneSpace) {
    struct Row {
        int left, right;
        int spaces;
    };
    // Covers the boundary: 5 + 9 leaves 34 blanks, 30 + 17 fills the line exactly with a single
    // blank, and 30 + 20 runs to 51 columns. Two empty texts give 48 blanks.
    for (const Row& r : {Row{5, 9, 34}, Row{30, 17, 1}, Row{30, 20, 1}, Row{0, 0, 48}}) {
        const QString left(r.left, u'L'), right(r.right, u'ر');
        const QString line = formatBilingual(left, right);
        EXPECT_EQ(line, left + QString(r.spaces, u' ') + right) << r.left << "+" << r.right;
        // The single blank is kept even when the texts are too long, which is why the length is
        // the greater of 48 and both texts plus one.
        EXPECT_EQ(line.size(), std::max(48, r.left + r.right + 1)) << r.left << "+" << r.right;
    }
    // Arabic letters count one column each; nothing is cut.
    EXPECT_EQ(formatBilingual(QStringLiteral("المجموع"), QStringLiteral("1.00 AED")).size(), 48);
}

TEST(ReportPrintout, FollowsTheSnapshotsTabAndChoices) {
    ReportSnapshot s;
    s.period = kPeriod;
    s.tab = Tab::CustomerLedger;
    // A missing choice is looked at before missing figures: nothing is loaded here either, yet the
    // result is empty and no error is thrown.
    EXPECT_EQ(printout(s), std::nullopt);  // no customer chosen
    s.selectedCustomerId = 4;
    try {
        // With a customer chosen but no figures loaded, an error is thrown, so a caller can tell
        // this from having nothing to print.
        printout(s);
        ADD_FAILURE() << "a printout without its figures";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "The report has not been loaded yet / لم يتم تحميل التقرير بعد");
    }
    // An empty report counts as loaded; it is the pointer being set that matters.
    s.data.customerLedger = std::make_shared<const CustomerLedgerReport>();
    // A chosen customer no longer cached prints as the tab's card does.
    ASSERT_TRUE(printout(s));
    EXPECT_TRUE(printout(s)->contains("\nCustomer: N/A\n"));
    Customer c(QStringLiteral("Omar"), DateTime());
    // The name comes from this record, not from the selected id, so without it the printout showed
    // N/A.
    s.customer = c;
    EXPECT_TRUE(printout(s)->contains("\nCustomer: Omar\n"));

    // The snapshot is reused with the customer still set, which shows that the current tab decides
    // what is needed.
    s.tab = Tab::ProductHistory;
    EXPECT_EQ(printout(s), std::nullopt);  // no product chosen
    s.tab = Tab::BalanceSheet;
    // The balance sheet needs no choice, just its figures, and it is dated by the end of the
    // snapshot's period.
    s.data.balanceSheet = std::make_shared<const BalanceSheetData>();
    EXPECT_TRUE(printout(s)->contains("\nAs of: 2025-03-03\n"));
    s.tab = Tab::Vat;
    s.data.vat = std::make_shared<const VatReport>(vatFixture());
    // The snapshot's language choice reaches the VAT printout: the kind appears in Arabic alone,
    // not in the bilingual form with a slash.
    s.arabic = true;
    EXPECT_TRUE(printout(s)->contains("\nمصروف - Expense: Rent & <Water>\n"));
}

}  // namespace
