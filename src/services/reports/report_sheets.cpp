/*
 * Turns the loaded data of one report tab into the rows of an xlsx sheet. writeSheet() is the
 * entry: it asks sheetProblem() whether the snapshot can be written, then picks the tab's
 * function, which appends its rows from top to bottom through the small cell helpers. Nothing is
 * kept between calls, so the layout is just the order of the appendRow() calls, and each row has
 * to place its cells in the order of the header titles above it. Grand totals come from the data
 * set and are not added up from the written rows. exportTarget() stands apart and only names the
 * file for the save dialog.
 */
#include "report_sheets.h"

#include <cmath>

#include "models/app_error.h"
#include "services/printing/string_formatter.h"

namespace reports {

namespace {

using Cells = QList<XlsxValue>;
using SF = StringFormatter;

// The cell helpers return a value instead of appending it, so that a whole row can be written as
// one braced list whose order is the column order.
XlsxValue text(const QString& value) {
    return XlsxValue::text(value);
}

// Leaves the number format alone, unlike money(). It serves quantities that are not written as
// integer cells.
XlsxValue num(double value) {
    return XlsxValue::decimal(value);
}

// An amount of money: the unrounded number, shown with two decimals.
XlsxValue money(double value) {
    // Only the display is cut to two decimals: 12.345 stays 12.345 in the cell, so sums made in
    // the spreadsheet use the full values.
    return XlsxValue::decimal(value).withNumberFormat(QString::fromLatin1(kMoneyFormat));
}

// The moment goes in as text. As the pattern runs from year to minute, sorting the column as text
// also sorts it by time.
XlsxValue stamp(const DateTime& t) {
    return text(SF::shortDateTime(t));
}

// A row without cells still takes its place in the sheet, which sets two sections apart.
void blank(Sheet& sheet) {
    sheet.appendRow({});
}

// The titles hold Arabic, so they must be read as UTF-8; Latin-1 would garble them. There is one
// cell per title, and the rows appended afterwards must follow the same order, because nothing
// checks that they match.
void header(Sheet& sheet, std::initializer_list<const char*> titles) {
    Cells cells;
    for (const char* t : titles) cells << text(QString::fromUtf8(t));
    sheet.appendRow(cells);
}

// A statement line: its title and amount.
void line(Sheet& sheet, const char* title, double amount) {
    // The amount is written with the sign it comes with. Callers negate the figures they show as
    // deductions.
    sheet.appendRow({text(QString::fromUtf8(title)), money(amount)});
}

// A statement heading: its title and an empty amount.
void heading(Sheet& sheet, const char* title) {
    // The second cell is an empty text rather than left out, so the row is as wide as the
    // statement lines around it.
    sheet.appendRow({text(QString::fromUtf8(title)), text(QString())});
}

// Only an absent method becomes "N/A"; one that is present but empty is written as an empty text.
QString methodOrNa(const std::optional<QString>& method) {
    return method.value_or(QStringLiteral("N/A"));
}

}  // namespace

// Decides the cell type by value: 12.0 leaves no remainder and becomes the integer 12, 2.5 leaves
// 0.5 and stays a decimal. For -3.0 the remainder is -0.0, which equals 0.0, so negative whole
// quantities become integers too.
XlsxValue quantityCell(double quantity) {
    // Whole values beyond 2^53 are not integers a cell can hold exactly; they stay decimals.
    if (std::isfinite(quantity) && std::fmod(quantity, 1.0) == 0.0 &&
        std::fabs(quantity) <= 9007199254740992.0) {
        // The checks above must come before this cast: converting infinity, NaN or a value outside
        // the range of qint64 is undefined behaviour.
        return XlsxValue::integer(static_cast<qint64>(quantity));
    }
    // Fractions, very large values and non-finite values are passed on unchanged as decimals.
    return num(quantity);
}

// One row per sold item in the order of the data set, with no total row. The profit is computed by
// the row's own method, so it is not a separate figure to keep in step here. An empty report
// leaves the header alone.
void itemWiseSheet(Sheet& sheet, const ItemWiseReport& r) {
    header(sheet, {"Item Name / اسم المنتج", "Quantity Sold / الكمية المباعة",
                   "Total Cost / إجمالي التكلفة (AED)", "Total Sales / إجمالي المبيعات (AED)",
                   "Net Profit / صافي الأرباح (AED)"});
    for (const ItemSalesRow& row : r.rows) {
        sheet.appendRow({text(row.name), quantityCell(row.soldQty), money(row.cost),
                         money(row.sales), money(row.profit())});
    }
}

// The name is passed in because the title needs it and the data set is not asked for it. On an
// empty sheet the title, period and blank row fill rows 1 to 3, so the header is row 4 and the
// invoices start at row 5.
void customerLedgerSheet(Sheet& sheet, const CustomerLedgerReport& r, const QString& customerName,
                         const ReportPeriod& period) {
    sheet.appendRow({text(QStringLiteral("Customer Ledger for ") + customerName)});
    sheet.appendRow({text(QStringLiteral("Period: ") + SF::date(period.first) +
                          QStringLiteral(" ~ ") + SF::date(period.last))});
    blank(sheet);
    header(sheet, {"Invoice ID / رقم الفاتورة", "Date / التاريخ", "Payment Method / طريقة الدفع",
                   "Total Amount / المبلغ الإجمالي (AED)"});
    // The id is joined to a prefix and therefore becomes a text cell: invoice 57 reads "#_57".
    for (const InvoiceRow& o : r.rows) {
        sheet.appendRow({text(QStringLiteral("#_") + QString::number(o.id)), stamp(o.createdAt),
                         text(methodOrNa(o.paymentMethod)), money(o.total)});
    }
    blank(sheet);
    // The two empty texts push the total into the fourth column, under the invoice amounts.
    sheet.appendRow({text(QStringLiteral("Total Spent / إجمالي المنفق")), text(QString()),
                     text(QString()), money(r.totalSpent)});
}

// Puts two tables of different widths below each other: a summary of three columns, then a
// breakdown of six. The same sheet column therefore holds different things in each, and each table
// has its own header.
void vatSheet(Sheet& sheet, const VatReport& r) {
    header(sheet,
           {"VAT Report Category / فئة تقرير الضريبة", "Taxable Base / المبلغ الخاضع للضريبة (AED)",
            "VAT Amount (5%) / قيمة الضريبة (AED)"});
    sheet.appendRow({text(QStringLiteral("Output VAT (Sales) / ضريبة المخرجات للمبيعات")),
                     money(r.taxableSales()), money(r.outputVat)});
    sheet.appendRow({text(QStringLiteral("Input VAT (Purchases & Expenses) / ضريبة المدخلات "
                                         "للمشتريات")),
                     money(r.taxablePurchases()), money(r.inputVat())});
    blank(sheet);
    // The empty second cell keeps the net figure in the VAT column, as there is no net taxable
    // base to show. The value keeps the sign netVat() gives it.
    sheet.appendRow({text(QStringLiteral("Net VAT Payable (Refundable) / صافي الضريبة المستحقة")),
                     text(QString()), money(r.netVat())});
    blank(sheet);
    sheet.appendRow(
        {text(QStringLiteral("VAT TRANSACTION BREAKDOWN / تفاصيل معاملات ضريبة القيمة المضافة"))});
    header(sheet, {"Type / النوع", "Reference / المرجع", "Date / التاريخ",
                   "Taxable Amount / المبلغ الخاضع للضريبة (AED)", "VAT (5%) / قيمة الضريبة (AED)",
                   "Total Amount / المبلغ الإجمالي (AED)"});
    for (const VatTransaction& t : r.rows) {
        // The label language is fixed to "en" here. The snapshot's arabic flag is not handed to
        // this function, so it has no effect on the sheet.
        sheet.appendRow({text(vatTypeLabel(t.kind, u"en")), text(vatReference(t)), stamp(t.date),
                         money(t.taxable), money(t.vat), money(t.total)});
    }
}

void paymentModesSheet(Sheet& sheet, const SalesCollections& r) {
    header(sheet, {"Payment Method / طريقة الدفع", "Total Collected / إجمالي المقبوضات (AED)"});
    line(sheet, "Cash / نقداً", r.cash);
    line(sheet, "Bank - Card / بطاقة بنكية", r.card);
    blank(sheet);
    // The total comes from the data set's total(), not from the two lines above, so a further
    // payment mode would need both its own line and a look at that method.
    line(sheet, "Total / المجموع", r.total());
}

void expensesSheet(Sheet& sheet, const ExpensesReport& r) {
    header(sheet, {"Expense Category / فئة المصاريف", "Total Amount / القيمة الإجمالية (AED)"});
    // The rows carry a category id only, and the shown name is looked up from it while writing.
    for (const ExpenseCategoryRow& row : r.rows) {
        sheet.appendRow({text(expenseCategoryName(row.categoryId)), money(row.amount)});
    }
    blank(sheet);
    line(sheet, "Total Expenses / إجمالي المصاريف", r.total);
}

// Writes eight columns per invoice. The closing row has to be filled to the same width, so a
// change to the header also means a change there.
void invoiceWiseSheet(Sheet& sheet, const InvoiceWiseReport& r) {
    header(sheet, {"Invoice ID / رقم الفاتورة", "Date / التاريخ", "Order Type / نوع الطلب",
                   "Payment Method / طريقة الدفع", "Subtotal / المجموع الفرعي (AED)",
                   "Discount / الخصم (AED)", "VAT / الضريبة (AED)",
                   "Grand Total / المجموع الإجمالي (AED)"});
    for (const InvoiceRow& o : r.rows) {
        sheet.appendRow({text(QStringLiteral("#_") + QString::number(o.id)), stamp(o.createdAt),
                         text(o.orderType), text(methodOrNa(o.paymentMethod)), money(o.subtotal),
                         money(o.discount), money(o.tax), money(o.total)});
    }
    blank(sheet);
    // One empty text stands in for the six columns between label and amount: 1 label, 6 empty
    // cells and 1 total make the 8 columns of the header.
    const XlsxValue none = text(QString());
    sheet.appendRow({text(QStringLiteral("Total Sales / إجمالي المبيعات")), none, none, none, none,
                     none, none, money(r.collections.totalSales)});
}

// Each quantity chooses its own cell type through quantityCell(), so integers and decimals can
// stand in one column. The closing stock and the valuation are read from the row and not worked
// out from the other cells.
void inventorySheet(Sheet& sheet, const InventoryReport& r) {
    header(sheet, {"Product Name / اسم الصنف", "Opening Stock / المخزون الافتتاحي",
                   "Purchases / المشتريات", "Sales / المبيعات", "Damaged / التالف",
                   "Closing Balance / الرصيد النهائي", "Unit / الوحدة",
                   "Avg Cost / تكلفة الصنف (AED)", "Total Valuation / القيمة الإجمالية (AED)"});
    for (const InventoryReportRow& row : r.rows) {
        sheet.appendRow({text(row.name), quantityCell(row.openingStock),
                         quantityCell(row.purchasedQty), quantityCell(row.soldQty),
                         quantityCell(row.wastageQty), quantityCell(row.closingStock),
                         text(row.unit), money(row.cost), money(row.valuation)});
    }
}

// Lays the statement out in numbered sections of title and amount. Figures titled "Less" are
// negated as they are written, so gross sales of 105 with 5 of VAT show as 105 and -5. The
// indentation consists of spaces within the titles, not of a cell style.
void profitLossSheet(Sheet& sheet, const ProfitLossReport& r, const ReportPeriod& period) {
    sheet.appendRow({text(QStringLiteral("PROFIT & LOSS REPORT / تقرير الأرباح والخسائر"))});
    sheet.appendRow({text(QStringLiteral("Period: ") + SF::date(period.first) +
                          QStringLiteral(" to ") + SF::date(period.last))});
    blank(sheet);
    header(sheet, {"Account Item / البند", "Amount / القيمة (AED)"});
    heading(sheet, "1. Revenue / الإيرادات");
    line(sheet, "   Sales (Gross) / إجمالي المبيعات", r.grossSales);
    line(sheet, "   Less: VAT Collected / يخصم: ضريبة المبيعات", -r.vatCollected);
    line(sheet, "   Net Sales Revenue / صافي المبيعات", r.netSales());
    blank(sheet);
    heading(sheet, "2. Inventory & COGS / تكلفة المبيعات");
    line(sheet, "   Opening Inventory / مخزون أول المدة", r.openingInventory);
    line(sheet, "   Add: Purchases / يضاف: المشتريات", r.purchasesValue);
    // Wastage is shown as a deduction here and as a positive loss in section 3. The two lines
    // belong together: it is taken out of the cost of sales and reported among the losses instead.
    line(sheet, "   Less: Wastage Value / يخصم: تالف المخزون", -r.wastageValue);
    line(sheet, "   Less: Closing Inventory / يخصم: مخزون آخر المدة", -r.closingInventory);
    // This is the report's own field. The inventory lines above explain it, but they are not added
    // up here.
    line(sheet, "   Cost of Goods Sold (COGS) / تكلفة المبيعات", r.costOfGoodsSold);
    blank(sheet);
    line(sheet, "GROSS PROFIT / إجمالي الربح", r.grossProfit());
    blank(sheet);
    heading(sheet, "3. Operating Expenses & Losses / المصاريف والخسائر");
    line(sheet, "   Operating Expenses (Gross) / إجمالي المصاريف", r.grossExpenses);
    line(sheet, "   Less: Input VAT on Expenses / يخصم: ضريبة المدخلات", -r.inputVatOnExpenses());
    line(sheet, "   Stock Wastage Loss / خسائر التالف", r.wastageValue);
    // The one sum made in this statement: with net expenses of 300 and wastage of 20 the line
    // shows 320, covering the expense lines and the loss line above it.
    line(sheet, "   Net Expenses & Losses / صافي المصاريف والخسائر",
         r.netExpenses() + r.wastageValue);
    blank(sheet);
    line(sheet, "NET PROFIT / صافي الربح", r.netProfit());
}

// Shows balances at one day, so only a single date is taken; writeSheet() passes the last day of
// the period.
void balanceSheetSheet(Sheet& sheet, const BalanceSheetData& r, const QDate& asOf) {
    sheet.appendRow({text(QStringLiteral("BALANCE SHEET / الميزانية العمومية"))});
    sheet.appendRow({text(QStringLiteral("As of Date: ") + SF::date(asOf))});
    blank(sheet);
    header(sheet, {"ASSETS / الأصول", "Balance / الرصيد (AED)"});
    line(sheet, "  Cash & Bank / النقدية وما يعادلها", r.cashAndBank);
    line(sheet, "  Accounts Receivable / ذمم العملاء الآجلة", r.receivables);
    line(sheet, "  Inventory (Stock Valuation) / قيمة المخزون", r.inventoryValue);
    line(sheet, "TOTAL ASSETS / إجمالي الأصول", r.totalAssets());
    blank(sheet);
    // A second header row opens the other half of the statement, with its own title for the amount
    // column.
    header(sheet, {"LIABILITIES & EQUITY / الالتزامات وحقوق الملكية", "Balance / الرصيد (AED)"});
    line(sheet, "  Accounts Payable / ذمم الموردين الآجلة", r.payables);
    line(sheet, "  VAT Payable (Net) / مستحق الضريبة", r.vatPayable);
    line(sheet, "TOTAL LIABILITIES / إجمالي الالتزامات", r.totalLiabilities());
    // Equity consists of this one item, so the same figure is written as the item and again as the
    // total below. A second equity item would have to change both lines.
    line(sheet, "  Retained Earnings (Equity) / الأرباح المتراكمة", r.equity());
    line(sheet, "TOTAL EQUITY / إجمالي حقوق الملكية", r.equity());
    line(sheet, "TOTAL LIABILITIES & EQUITY / إجمالي الالتزامات وحقوق الملكية",
         r.totalLiabilitiesAndEquity());
}

// One row per discounted order, with the general and the item discounts in separate columns and
// their total taken from the row's method. There is no closing total.
void discountSheet(Sheet& sheet, const DiscountReport& r) {
    header(sheet, {"Invoice Ref / المرجع", "Date / التاريخ", "Customer / العميل",
                   "Original Subtotal / المجموع (AED)", "Global Discount / خصم عام (AED)",
                   "Item Discount / خصم الأصناف (AED)", "Total Discount / إجمالي الخصم (AED)",
                   "Paid / المدفوع (AED)"});
    for (const DiscountRow& row : r.rows) {
        sheet.appendRow({text(QStringLiteral("Order #") + QString::number(row.id)),
                         stamp(row.createdAt),
                         text(row.customerName.value_or(QStringLiteral("Guest / عميل سفري"))),
                         money(row.subtotalBeforeDiscounts), money(row.globalDiscount),
                         money(row.itemDiscount), money(row.totalDiscount()), money(row.paid)});
    }
}

void productHistorySheet(Sheet& sheet, const ProductMovements* r) {
    header(sheet, {"Date & Time / التاريخ والوقت", "Event Type / نوع الحركة",
                   "Qty Change / التغير في الكمية", "Rate / السعر (AED)", "Reference / المرجع"});
    // The header is already written at this point, so the sheet has its column titles even when no
    // product is chosen.
    if (!r) return;
    for (const ProductHistoryEvent& e : r->events()) {
        // The change goes through num() and not quantityCell(), so it is a decimal cell even when
        // whole, unlike the stock columns of the inventory sheet.
        sheet.appendRow({stamp(e.date), text(eventTypeLabel(e.type)), num(e.qtyChange),
                         money(e.rate), text(eventReference(e))});
    }
}

void customerSummarySheet(Sheet& sheet, const CustomerSummaryReport& r) {
    // The tab's last column too: what each customer owes today.
    header(sheet,
           {"Customer Name / الاسم", "Phone / الهاتف", "Group / المجموعة",
            "Invoices (Period) / الفواتير", "Total Spent / المشتريات (AED)",
            "Credit Limit / الحد الائتماني (AED)", "Outstanding Balance / الرصيد المستحق (AED)"});
    // An absent phone is written as "N/A". The invoice count is an integer cell, while the three
    // amounts carry the money format.
    for (const CustomerSummaryRow& c : r.rows) {
        sheet.appendRow({text(c.name), text(c.phone.value_or(QStringLiteral("N/A"))), text(c.group),
                         XlsxValue::integer(c.invoices), money(c.spent), money(c.creditLimit),
                         money(c.balance)});
    }
}

// Writes one row per purchased item, so a purchase of three items takes three rows that share the
// same first three and last four cells. With the five item cells between them a row has 12 cells,
// as many as the header has titles.
void purchaseSheet(Sheet& sheet, const PurchaseReport& r) {
    header(sheet, {"Purchase ID / رقم الشراء", "Date / التاريخ", "Supplier / المورد",
                   "Product Purchased / المنتج", "Previous Qty / الكمية السابقة",
                   "Added Qty / الكمية المضافة", "New Qty / الكمية الجديدة",
                   "Unit Cost / تكلفة الوحدة", "Total Cost / التكلفة (AED)", "Paid / المدفوع (AED)",
                   "Due / المتبقي (AED)", "Payment Method / طريقة الدفع"});
    for (const Purchase& p : r.purchases) {
        // The head and tail are built once per purchase and joined around the item cells by list
        // addition, which leaves both unchanged for the next item.
        const Cells head{text(QStringLiteral("Purchase #") + QString::number(p.id.value_or(0))),
                         stamp(p.created_at),
                         text(p.supplier_name.value_or(QStringLiteral("Unknown")))};
        // The purchase's own figures stand on every one of its rows.
        const Cells tail{money(p.total_amount), money(p.amount_paid), money(p.due_amount),
                         text(p.payment_method)};
        // A purchase without items still gets one row, with an empty product and zeros, so that
        // its amounts appear in the sheet. The loop below then adds nothing for it.
        if (p.items.isEmpty()) {
            sheet.appendRow(head + Cells{text(QString()), num(0), num(0), num(0), money(0)} + tail);
        }
        for (const PurchaseItem& l : p.items) {
            // The added quantity is counted in pieces: 3 packings of 12 are written as 36.
            sheet.appendRow(head +
                            Cells{text(l.ingredient_name), num(l.previous_qty),
                                  num(l.quantity * l.pcs_in_packing), num(l.new_qty),
                                  money(l.unit_cost)} +
                            tail);
        }
    }
}

// One row per day, the day as text and the other nine columns as money, without a total row.
void dateWiseSheet(Sheet& sheet, const DateWiseReport& r) {
    header(sheet, {"Date / التاريخ", "Total Sales / المبيعات (AED)", "Gross Profit / الربح (AED)",
                   "Cash Profit / ربح النقدية (AED)", "Bank Profit / ربح البنك (AED)",
                   "Cash Sales / مبيعات النقدية (AED)", "Bank Sales / مبيعات البنك (AED)",
                   "Expenses / المصاريف (AED)", "VAT / الضريبة (AED)", "Discount / الخصم (AED)"});
    for (const DateWiseRow& d : r.rows) {
        sheet.appendRow({text(SF::date(d.day)), money(d.totalSales), money(d.grossProfit),
                         money(d.cashProfit), money(d.bankProfit), money(d.cashSales),
                         money(d.bankSales), money(d.expenses), money(d.vat), money(d.discount)});
    }
}

// Gives the first reason against writing, and the order of the checks matters. Product history
// without a product passes before its data is looked at, because it needs only the header. A
// customer who is gone is reported ahead of data that is not loaded, which is the more useful
// message.
QString sheetProblem(const ReportSnapshot& s) {
    if (s.tab == Tab::ProductHistory && !s.selectedProductId) return {};
    if (s.tab == Tab::CustomerLedger && s.selectedCustomerId && !s.customer) {
        return QStringLiteral(
            "The chosen customer is no longer in the customer list / العميل المختار لم يعد "
            "موجوداً");
    }
    // writeSheet() dereferences the tab's data set without a further test, so it relies on this
    // check.
    if (!s.data.has(s.tab)) {
        return QStringLiteral("The report has not been loaded yet / لم يتم تحميل التقرير بعد");
    }
    return {};
}

void writeSheet(Sheet& sheet, const ReportSnapshot& s) {
    // Thrown before the first row is appended, so a refused snapshot leaves the sheet as it was.
    if (const QString problem = sheetProblem(s); !problem.isEmpty()) throw AppError(problem);
    const ReportData& d = s.data;
    // There is no default branch, so a compiler can warn when a new Tab value has no case here.
    switch (s.tab) {
        case Tab::ItemWise:
            return itemWiseSheet(sheet, *d.itemWise);
        case Tab::CustomerLedger:
            // sheetProblem() lets a ledger with no chosen customer through, so this guard is what
            // keeps the name from being read from an empty optional.
            if (!s.customer) throw AppError(QStringLiteral("Please select a customer first"));
            return customerLedgerSheet(sheet, *d.customerLedger, s.customer->name, s.period);
        case Tab::Vat:
            return vatSheet(sheet, *d.vat);
        case Tab::PaymentModes:
            return paymentModesSheet(sheet, *d.paymentModes);
        case Tab::Expenses:
            return expensesSheet(sheet, *d.expenses);
        case Tab::InvoiceWise:
            return invoiceWiseSheet(sheet, *d.invoiceWise);
        case Tab::Inventory:
            return inventorySheet(sheet, *d.inventory);
        case Tab::ProfitLoss:
            return profitLossSheet(sheet, *d.profitLoss, s.period);
        case Tab::BalanceSheet:
            return balanceSheetSheet(sheet, *d.balanceSheet, s.period.last);
        case Tab::Discount:
            return discountSheet(sheet, *d.discounts);
        case Tab::ProductHistory:
            // Without a chosen product null is passed even if an earlier data set is still there,
            // and only the header is written.
            return productHistorySheet(sheet,
                                       s.selectedProductId ? d.productHistory.get() : nullptr);
        case Tab::CustomerReport:
            return customerSummarySheet(sheet, *d.customers);
        case Tab::PurchaseReport:
            return purchaseSheet(sheet, *d.purchases);
        case Tab::DateWise:
            return dateWiseSheet(sheet, *d.dateWise);
    }
}

// A fixed mapping from tab to texts. The names hold neither period nor customer, so exporting the
// same tab twice proposes the same file name.
ExportTarget exportTarget(Tab tab) {
    switch (tab) {
        case Tab::ItemWise:
            return {QStringLiteral("Save Item-wise Sales Report"),
                    QStringLiteral("item_wise_sales_report.xlsx")};
        case Tab::CustomerLedger:
            return {QStringLiteral("Save Customer Ledger Report"),
                    QStringLiteral("customer_ledger_report.xlsx")};
        case Tab::Vat:
            return {QStringLiteral("Save VAT Report"), QStringLiteral("vat_report.xlsx")};
        case Tab::PaymentModes:
            return {QStringLiteral("Save Payment Modes Report"),
                    QStringLiteral("payment_modes_report.xlsx")};
        case Tab::Expenses:
            return {QStringLiteral("Save Expenses Report"), QStringLiteral("expenses_report.xlsx")};
        case Tab::InvoiceWise:
            return {QStringLiteral("Save Invoice-wise Sales Report"),
                    QStringLiteral("invoice_wise_sales_report.xlsx")};
        case Tab::Inventory:
            return {QStringLiteral("Save Inventory Report"),
                    QStringLiteral("inventory_report.xlsx")};
        case Tab::ProfitLoss:
            return {QStringLiteral("Save Profit & Loss Report"),
                    QStringLiteral("profit_loss_report.xlsx")};
        case Tab::BalanceSheet:
            return {QStringLiteral("Save Balance Sheet Report"),
                    QStringLiteral("balance_sheet_report.xlsx")};
        case Tab::Discount:
            return {QStringLiteral("Save Discount Report"), QStringLiteral("discount_report.xlsx")};
        case Tab::ProductHistory:
            return {QStringLiteral("Save Product History Report"),
                    QStringLiteral("product_history_report.xlsx")};
        case Tab::CustomerReport:
            return {QStringLiteral("Save Customer Report"), QStringLiteral("customer_report.xlsx")};
        case Tab::PurchaseReport:
            return {QStringLiteral("Save Purchase Report"), QStringLiteral("purchase_report.xlsx")};
        case Tab::DateWise:
            return {QStringLiteral("Save Date-wise Sales Report"),
                    QStringLiteral("date_wise_sales_report.xlsx")};
    }
    // Reached only for a value that is no named Tab; both texts are then empty.
    return {};
}

}  // namespace reports
