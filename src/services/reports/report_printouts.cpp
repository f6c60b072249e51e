/*
 * Renders loaded report data as plain text for the printer, one function per report tab. The entry
 * point is printout, which picks the tab's data set from a snapshot, checks that it is there and
 * passes it to the matching formatter. Each formatter builds a TextDocument line by line: title,
 * period or date, body, closing rule. Figures are mostly taken from the report objects as they
 * stand, so a change to how a total is worked out belongs there and not here. Nothing in this code
 * reads the database or talks to a printer.
 */
#include "report_printouts.h"

#include "models/app_error.h"
#include "models/money.h"
#include "services/printing/string_formatter.h"
#include "services/printing/text_document.h"

namespace reports {

namespace {

using SF = StringFormatter;

QString periodLine(const ReportPeriod& p) {
    return QStringLiteral("Period: ") + SF::date(p.first) + QStringLiteral(" to ") +
           SF::date(p.last);
}

// Used where several figures share a line or the value is a quantity; amounts that stand alone go
// through money().
QString two(double value) {
    return Money::twoDecimals(value);
}

QString money(double value) {
    return Money::aed(value);
}

QString hyphens(int width) {
    return SF::hyphenSeparator(width);
}

QString equals(int width) {
    return SF::equalsSeparator(width);
}

// Guards each data set before it is formatted. It tests presence only, so a set holding just its
// first page passes; isFirstPageOnly tells the two apart. The returned reference lives as long as
// something holds the shared pointer, which in printout is the snapshot.
template <class T>
const T& loaded(const std::shared_ptr<const T>& set) {
    if (!set) {
        throw AppError(
            QStringLiteral("The report has not been loaded yet / لم يتم تحميل التقرير بعد"));
    }
    return *set;
}

}  // namespace

// Fixes the width to kPrintoutWidth, so callers give only the two sides. Reports whose rules are
// narrower than that still use this width for their two-sided lines.
QString formatBilingual(const QString& left, const QString& right) {
    return SF::formatBilingual(left, right, kPrintoutWidth);
}

// The rule width of 33 is the length of the title line: 7 signs, a space, 17 letters and spaces, a
// space, 7 signs. Change the title and the rules need the new length. With no rows the title,
// period and both rules still print.
QString itemWisePrintout(const ItemWiseReport& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= ITEM SALES REPORT ======="));
    d.line(periodLine(period));
    d.line(hyphens(33));
    for (const ItemSalesRow& row : r.rows) {
        d.line(row.name + QStringLiteral(" x ") + SF::quantity(row.soldQty));
        d.line(QStringLiteral("  Total: ") + money(row.sales));
    }
    d.line(equals(33));
    return d.text();
}

// The name is passed in because this function takes nothing but invoice rows from the report. The
// rules are 38 wide, the title's length.
QString customerLedgerPrintout(const CustomerLedgerReport& r, const QString& customerName,
                               const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= CUSTOMER LEDGER REPORT ======="));
    d.line(QStringLiteral("Customer: ") + customerName);
    d.line(periodLine(period));
    d.line(hyphens(38));
    for (const InvoiceRow& row : r.rows) {
        d.line(QStringLiteral("Invoice #_") + QString::number(row.id) + QStringLiteral(" - ") +
               SF::date(row.createdAt.date()));
        // The payment method is optional on an invoice; a missing one prints as N/A, so the
        // brackets are never left empty.
        d.line(QStringLiteral("  Total: ") + money(row.total) + QStringLiteral(" (") +
               row.paymentMethod.value_or(QStringLiteral("N/A")) + u')');
    }
    d.line(equals(38));
    return d.text();
}

// The arabic flag changes only the type label of each transaction; the headings stay in English.
// The summary comes first and uses the report's own totals, so it does not depend on which rows
// are present in the breakdown.
QString vatPrintout(const VatReport& r, bool arabic, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("========= UAE VAT 5% TAX REPORT ========="));
    d.line(periodLine(period));
    d.line(hyphens(41));
    d.line(QStringLiteral("Output VAT (Sales):"));
    d.line(QStringLiteral("  Taxable Sales: ") + money(r.taxableSales()));
    d.line(QStringLiteral("  VAT Collected: ") + money(r.outputVat));
    d.line(QStringLiteral("Input VAT (Purchases & Expenses):"));
    d.line(QStringLiteral("  Taxable Purchases: ") + money(r.taxablePurchases()));
    d.line(QStringLiteral("  VAT Paid: ") + money(r.inputVat()));
    d.line(hyphens(41));
    d.line(QStringLiteral("Net Tax Payable: ") + money(r.netVat()));
    // 32 and 9 add up to 41, the width of the other rules, so this mixed line ends flush with
    // them.
    d.line(equals(32) + hyphens(9));
    d.line(QStringLiteral("TRANSACTION BREAKDOWN:"));
    d.line(hyphens(41));
    for (const VatTransaction& t : r.rows) {
        d.line(vatTypeLabel(t.kind, arabic ? u"ar" : u"en") + QStringLiteral(" - ") +
               vatReference(t));
        d.line(QStringLiteral("  Date: ") + SF::shortDateTime(t.date));
        // Three amounts share this line, so they are printed with two() and not with money().
        d.line(QStringLiteral("  Taxable: ") + two(t.taxable) + QStringLiteral(" | VAT: ") +
               two(t.vat) + QStringLiteral(" | Tot: ") + two(t.total));
        d.line(hyphens(41));
    }
    d.line(equals(41));
    return d.text();
}

// The split into cash and card and their total both come from the collections object; nothing is
// added up here.
QString paymentModesPrintout(const SalesCollections& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= PAYMENT MODES REPORT ======="));
    d.line(periodLine(period));
    d.line(hyphens(36));
    d.line(QStringLiteral("Cash Collections: ") + money(r.cash));
    d.line(QStringLiteral("Card Collections: ") + money(r.card));
    d.line(hyphens(36));
    d.line(QStringLiteral("Total Collected: ") + money(r.total()));
    d.line(equals(36));
    return d.text();
}

QString expensesPrintout(const ExpensesReport& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= CATEGORY EXPENSE REPORT ======="));
    d.line(periodLine(period));
    d.line(hyphens(39));
    for (const ExpenseCategoryRow& row : r.rows) {
        // Rows carry a category id, not a name, so the text is looked up for each line.
        d.line(expenseCategoryName(row.categoryId) + QStringLiteral(": ") + money(row.amount));
    }
    d.line(hyphens(39));
    // Taken from the report, not summed from the rows above. A filter added to the loop would
    // leave this figure unchanged.
    d.line(QStringLiteral("Total Expenses: ") + money(r.total));
    d.line(equals(39));
    return d.text();
}

// The title lines are padded by hand with spaces to look centred: the English one is 7 spaces, 25
// characters of text and 10 spaces, 42 in all. A change to kPrintoutWidth moves the rules but not
// this padding.
QString invoiceWisePrintout(const InvoiceWiseReport& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(equals(kPrintoutWidth));
    d.line(QStringLiteral("       INVOICE-WISE SALES REPORT          "));
    d.line(QStringLiteral("       تقرير المبيعات حسب الفواتير        "));
    d.line(equals(kPrintoutWidth));
    d.line(periodLine(period));
    d.line(hyphens(kPrintoutWidth));
    d.line(formatBilingual(QStringLiteral("Inv# / Mode"), QStringLiteral("Total / المجموع")));
    d.line(hyphens(kPrintoutWidth));
    for (const InvoiceRow& o : r.rows) {
        // The stored order type is the fallback. A Dine-In order with table 4 prints as "#17 -
        // Table 4", and a delivery shows its customer's name; if the table or the name is absent,
        // the plain type stays.
        QString type = o.orderType;
        if (o.orderType == u"Dine-In" && o.tableNumber) {
            type = QStringLiteral("Table ") + *o.tableNumber;
        } else if (o.orderType == u"Delivery" && o.customerName) {
            type = QStringLiteral("Deliv: ") + *o.customerName;
        }
        d.line(u'#' + QString::number(o.id) + QStringLiteral(" - ") + type);
        d.line(formatBilingual(
            QStringLiteral("  Payment: ") + o.paymentMethod.value_or(QStringLiteral("N/A")),
            money(o.total)));
    }
    d.line(equals(kPrintoutWidth));
    // The grand total comes from the collections, not from the rows, so it stays the whole
    // period's figure even when only the first page of invoices is loaded.
    d.line(formatBilingual(QStringLiteral("GRAND TOTAL / الإجمالي العام"),
                           money(r.collections.totalSales)));
    d.line(equals(kPrintoutWidth));
    return d.text();
}

// The suppliers come in as a separate list because the report holds only their purchases, keyed by
// supplier id. Every supplier in the list is printed, including those with nothing bought in the
// period.
QString inventoryPrintout(const InventoryReport& r, const QList<Supplier>& suppliers,
                          const ReportPeriod& period) {
    const QString rule = hyphens(kPrintoutWidth);
    TextDocument d;
    d.line(equals(kPrintoutWidth));
    // The padding makes 42 columns: 12 spaces, 16 characters and 14 spaces here, then 13, 13 and
    // 16 for the Arabic line.
    d.line(QString(12, u' ') + QStringLiteral("INVENTORY REPORT") + QString(14, u' '));
    d.line(QString(13, u' ') + QStringLiteral("تقرير المخزون") + QString(16, u' '));
    d.line(equals(kPrintoutWidth));
    d.line(periodLine(period));
    d.line(rule);
    d.line(formatBilingual(QStringLiteral("Total Valuation / القيمة الإجمالية"),
                           money(r.inventoryValue)));
    d.line(formatBilingual(QStringLiteral("Wastage Loss / خسائر الهدر والتالف"),
                           money(r.wastageLoss)));
    // A count of items, so it is formatted as a plain number and not as money.
    d.line(formatBilingual(QStringLiteral("Low Stock Count / عدد النواقص"),
                           QString::number(r.lowStock.size()) + QStringLiteral(" Items")));
    d.line(rule);
    d.line(QStringLiteral("STOCK BALANCES / أرصدة المخزون:"));
    d.line(rule);
    // Without this notice an empty stock list would leave a heading with nothing under it.
    if (r.rows.isEmpty()) d.line(QStringLiteral("No items / لا يوجد أصناف"));
    for (const InventoryReportRow& row : r.rows) {
        d.line(row.name + u':');
        d.line(QStringLiteral("  Open: ") + SF::quantity(row.openingStock) +
               QStringLiteral(" | Purc: ") + SF::quantity(row.purchasedQty));
        d.line(QStringLiteral("  Sale: ") + SF::quantity(row.soldQty) + QStringLiteral(" | Dmg: ") +
               SF::quantity(row.wastageQty));
        // The closing balance and its value are the report's own figures; they are not worked out
        // from the four movements printed above, so an edit to those lines cannot alter them.
        d.line(formatBilingual(
            QStringLiteral("  Bal: ") + SF::quantity(row.closingStock) + u' ' + row.unit,
            money(row.valuation)));
        d.line(rule);
    }
    d.line(rule);
    d.line(QStringLiteral("SUPPLIER PURCHASES / مشتريات الموردين:"));
    d.line(rule);
    if (suppliers.isEmpty()) d.line(QStringLiteral("No suppliers / لا يوجد موردين"));
    for (const Supplier& s : suppliers) {
        // A supplier that has no id yet, or an id with no entry in the map, gets 0: value()
        // returns a default for a missing key and does not insert one.
        const double bought = s.id ? r.supplierPurchases.value(*s.id) : 0.0;
        d.line(s.name + u':');
        // The two sides have different sources: the purchases are the report's, while the due
        // amount is the balance carried by the supplier record.
        d.line(formatBilingual(QStringLiteral("  Range Purc: ") + money(bought),
                               QStringLiteral("Due: ") + money(s.balance)));
    }
    d.line(equals(kPrintoutWidth));
    return d.text();
}

// The lines run from revenue down to net profit, each subtotal following the figures above it. The
// subtotals come from the report's methods, so this function does no subtraction, and reordering
// lines changes only how the paper reads.
QString profitLossPrintout(const ProfitLossReport& r, const ReportPeriod& period) {
    const QString rule = hyphens(36);
    TextDocument d;
    d.line(QStringLiteral("======= PROFIT & LOSS REPORT ======="));
    d.line(periodLine(period));
    d.line(rule);
    // The sum of the sales' totals, the screen's "Sales (Gross)".
    d.line(formatBilingual(QStringLiteral("Gross Revenue / الإيرادات"), money(r.grossSales)));
    d.line(formatBilingual(QStringLiteral("Net Revenue / صافي الإيرادات"), money(r.netSales())));
    d.line(formatBilingual(QStringLiteral("Cost of Goods (COGS) / التكلفة"),
                           money(r.costOfGoodsSold)));
    d.line(rule);
    d.line(formatBilingual(QStringLiteral("GROSS PROFIT / إجمالي الربح"), money(r.grossProfit())));
    d.line(rule);
    d.line(
        formatBilingual(QStringLiteral("Expenses / المصاريف التشغيلية"), money(r.netExpenses())));
    d.line(formatBilingual(QStringLiteral("Stock Wastage / تالف المخزون"), money(r.wastageValue)));
    d.line(rule);
    d.line(formatBilingual(QStringLiteral("NET PROFIT / صافي الربح"), money(r.netProfit())));
    d.line(equals(36));
    // The stock figures stand in a block after the net profit, for comparison; no line above is
    // computed from them here.
    d.line(QStringLiteral("Inventory Reconciliation:"));
    d.line(formatBilingual(QStringLiteral("Opening Stock / المخزون الافتتاحي"),
                           money(r.openingInventory)));
    d.line(formatBilingual(QStringLiteral("Purchases / المشتريات"), money(r.purchasesValue)));
    d.line(formatBilingual(QStringLiteral("Closing Stock / المخزون النهائي"),
                           money(r.closingInventory)));
    d.line(equals(36));
    return d.text();
}

// Takes a single date instead of a period because the sheet is a position at one moment. The
// caller must pass the day the figures were read up to.
QString balanceSheetPrintout(const BalanceSheetData& r, const QDate& asOf) {
    TextDocument d;
    d.line(QStringLiteral("========= BALANCE SHEET ========="));
    d.line(QStringLiteral("As of: ") + SF::date(asOf));
    d.line(hyphens(33));
    d.line(QStringLiteral("ASSETS / الأصول:"));
    d.line(formatBilingual(QStringLiteral("  Cash & Bank / النقدية"), money(r.cashAndBank)));
    d.line(formatBilingual(QStringLiteral("  Receivables / الذمم المدينة"), money(r.receivables)));
    d.line(formatBilingual(QStringLiteral("  Inventory / المخزون"), money(r.inventoryValue)));
    d.line(formatBilingual(QStringLiteral("TOTAL ASSETS / إجمالي الأصول"), money(r.totalAssets())));
    d.line(hyphens(33));
    d.line(QStringLiteral("LIABILITIES & EQUITY / الالتزامات:"));
    d.line(formatBilingual(QStringLiteral("  Payables / الذمم الدائنة"), money(r.payables)));
    d.line(formatBilingual(QStringLiteral("  VAT Payable / ضريبة مستحقة"), money(r.vatPayable)));
    // The retained earnings line prints equity(), so the label and the method name refer to the
    // same figure.
    d.line(formatBilingual(QStringLiteral("  Retained Earnings / الأرباح"), money(r.equity())));
    d.line(formatBilingual(QStringLiteral("TOTAL LIABILITIES & EQUITY"),
                           money(r.totalLiabilitiesAndEquity())));
    d.line(equals(33));
    return d.text();
}

// Each invoice gets one line with its combined discount; the split into global and item discounts
// appears only in the totals below.
QString discountPrintout(const DiscountReport& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= DISCOUNT REPORT ======="));
    d.line(periodLine(period));
    d.line(hyphens(33));
    for (const DiscountRow& row : r.rows) {
        d.line(QStringLiteral("Invoice #") + QString::number(row.id) +
               QStringLiteral(": Total Discount: ") + money(row.totalDiscount()));
    }
    d.line(hyphens(33));
    // These two stored sums and the grand total are the report's, so they do not depend on how
    // many rows were listed.
    d.line(QStringLiteral("Total Global Disc: ") + money(r.globalDiscount));
    d.line(QStringLiteral("Total Item Disc: ") + money(r.itemDiscount));
    d.line(QStringLiteral("Grand Total Disc: ") + money(r.grandTotalDiscount()));
    d.line(equals(33));
    return d.text();
}

// Prints the events in the order events() returns them; there is no sorting here.
QString productHistoryPrintout(const ProductMovements& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= PRODUCT HISTORY ======="));
    // The item can be missing although the movements were read, so the name falls back to a fixed
    // text instead of reading through an empty value.
    d.line(QStringLiteral("Product: ") +
           (r.item ? r.item->name : QStringLiteral("Unknown / غير معروف")));
    d.line(periodLine(period));
    d.line(hyphens(33));
    for (const ProductHistoryEvent& e : r.events()) {
        // Only the part before the first space is printed, which keeps the line short: a label of
        // the form "Sale / ..." gives "Sale". When there is no space indexOf returns -1, and
        // left(-1) gives the whole label. A label whose first part has two words would lose the
        // second.
        const QString type = eventTypeLabel(e.type);
        d.line(e.date.toQDateTime().toString(QStringLiteral("yy-MM-dd HH:mm")) +
               QStringLiteral(" | ") + type.left(type.indexOf(u' ')));
        // The plus sign is added by hand because number formatting writes only the minus. A change
        // of 5 prints as +5.00, -2 keeps its own sign, and zero counts as an increase and prints
        // as +0.00.
        d.line(QStringLiteral("  Qty: ") + (e.qtyChange >= 0 ? QStringLiteral("+") : QString()) +
               two(e.qtyChange) + QStringLiteral(" | Rate: ") + money(e.rate));
        d.line(QStringLiteral("  Ref: ") + eventReference(e));
    }
    d.line(equals(33));
    return d.text();
}

// One block of three lines per customer with no grand total at the end. A customer without a phone
// number shows N/A in the brackets.
QString customerSummaryPrintout(const CustomerSummaryReport& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= CUSTOMER REPORT ======="));
    d.line(periodLine(period));
    d.line(hyphens(33));
    for (const CustomerSummaryRow& c : r.rows) {
        d.line(c.name + QStringLiteral(" (") + c.phone.value_or(QStringLiteral("N/A")) + u')');
        d.line(QStringLiteral("  Group: ") + c.group + QStringLiteral(" | Invs: ") +
               QString::number(c.invoices));
        d.line(QStringLiteral("  Spent: ") + money(c.spent));
    }
    d.line(equals(33));
    return d.text();
}

// Two levels deep: each purchase, then its item lines. Grand totals come from the report and not
// from the loop.
QString purchasePrintout(const PurchaseReport& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= PURCHASE REPORT ======="));
    d.line(periodLine(period));
    d.line(hyphens(33));
    for (const Purchase& p : r.purchases) {
        // A purchase without an id prints as #0, and one without a supplier name as N/A.
        d.line(QStringLiteral("Purchase #") + QString::number(p.id.value_or(0)) +
               QStringLiteral(": ") + p.supplier_name.value_or(QStringLiteral("N/A")));
        d.line(QStringLiteral("  Cost: ") + two(p.total_amount) + QStringLiteral(" | Paid: ") +
               money(p.amount_paid));
        // The heading depends on there being items, so a purchase with none ends after its cost
        // line.
        if (!p.items.isEmpty()) d.line(QStringLiteral("  Items:"));
        for (const PurchaseItem& l : p.items) {
            d.line(QStringLiteral("    - ") + l.ingredient_name + u':');
            // The added quantity is in single pieces: 3 packs of 12 print as 36.00. The previous
            // and new quantities are the stored ones, so the new one is not the sum of the two
            // figures before it being recalculated here.
            d.line(QStringLiteral("      Prev Qty: ") + two(l.previous_qty) +
                   QStringLiteral(" | Added: ") + two(l.quantity * l.pcs_in_packing) +
                   QStringLiteral(" | New: ") + two(l.new_qty));
            d.line(QStringLiteral("      Unit Cost: ") + money(l.unit_cost));
        }
    }
    // The amount due below is one difference over all purchases. With costs of 100 and 50 and
    // payments of 120 and 0 it is 150 - 120 = 30, though the second purchase alone still lacks 50.
    d.line(hyphens(33));
    d.line(QStringLiteral("Grand Total Cost: ") + money(r.totalCost));
    d.line(QStringLiteral("Grand Total Paid: ") + money(r.totalPaid));
    // Cost less paid, not the stored dues: an overpaid purchase lowers it.
    d.line(QStringLiteral("Grand Total Due: ") + money(r.totalCost - r.totalPaid));
    d.line(equals(33));
    return d.text();
}

// Prints one block per row of the report, so a day appears only if the report has a row for it.
QString dateWisePrintout(const DateWiseReport& r, const ReportPeriod& period) {
    TextDocument d;
    d.line(QStringLiteral("======= DATE-WISE SALE REPORT ======="));
    d.line(periodLine(period));
    d.line(hyphens(33));
    for (const DateWiseRow& day : r.rows) {
        d.line(QStringLiteral("Date: ") + SF::date(day.day));
        d.line(QStringLiteral("  Sales: ") + money(day.totalSales) + QStringLiteral(" | Profit: ") +
               money(day.grossProfit));
        d.line(QStringLiteral("  Expenses: ") + money(day.expenses) + QStringLiteral(" | VAT: ") +
               money(day.vat) + QStringLiteral(" | Disc: ") + money(day.discount));
        // Closes each day's block, the last one included, so no further rule follows the loop. An
        // empty report ends with the rule under the period.
        d.line(hyphens(33));
    }
    return d.text();
}

// There are three outcomes: the text, no value when the tab waits for a choice that was not made,
// or an AppError from loaded() when the data set is absent. Callers have to handle the last two
// separately.
std::optional<QString> printout(const ReportSnapshot& s) {
    const ReportData& d = s.data;
    switch (s.tab) {
        case Tab::ItemWise:
            return itemWisePrintout(loaded(d.itemWise), s.period);
        case Tab::CustomerLedger:
            // Tested before loaded(), because without a customer readTab reads nothing. The other
            // order would report a missing choice as a failed load. If a customer is chosen but
            // the record is not in the snapshot, the name prints as N/A.
            if (!s.selectedCustomerId) return std::nullopt;
            return customerLedgerPrintout(loaded(d.customerLedger),
                                          s.customer ? s.customer->name : QStringLiteral("N/A"),
                                          s.period);
        case Tab::Vat:
            // The only formatter that is given the language; the others print fixed text.
            return vatPrintout(loaded(d.vat), s.arabic, s.period);
        case Tab::PaymentModes:
            return paymentModesPrintout(loaded(d.paymentModes), s.period);
        case Tab::Expenses:
            return expensesPrintout(loaded(d.expenses), s.period);
        case Tab::InvoiceWise:
            return invoiceWisePrintout(loaded(d.invoiceWise), s.period);
        case Tab::Inventory:
            return inventoryPrintout(loaded(d.inventory), s.suppliers, s.period);
        case Tab::ProfitLoss:
            return profitLossPrintout(loaded(d.profitLoss), s.period);
        case Tab::BalanceSheet:
            // The last day of the period is the date to show, since readTab reads the sheet up to
            // the period's end and ignores its start.
            return balanceSheetPrintout(loaded(d.balanceSheet), s.period.last);
        case Tab::Discount:
            return discountPrintout(loaded(d.discounts), s.period);
        case Tab::ProductHistory:
            // The same order as for the ledger: no product chosen means no printout, not an error.
            if (!s.selectedProductId) return std::nullopt;
            return productHistoryPrintout(loaded(d.productHistory), s.period);
        case Tab::CustomerReport:
            return customerSummaryPrintout(loaded(d.customers), s.period);
        case Tab::PurchaseReport:
            return purchasePrintout(loaded(d.purchases), s.period);
        case Tab::DateWise:
            return dateWisePrintout(loaded(d.dateWise), s.period);
    }
    return std::nullopt;
}

// Only supplies the text, English and Arabic in one string. It does not know whether anything was
// printed, so call it after the job has been handed over.
QString printedMessage(Tab tab) {
    switch (tab) {
        case Tab::ItemWise:
            return QStringLiteral(
                "Item sales report sent to printer! / تم إرسال تقرير المبيعات للطابعة");
        case Tab::CustomerLedger:
            return QStringLiteral(
                "Customer ledger report sent to printer! / تم إرسال تقرير كشف الحساب للطابعة");
        case Tab::Vat:
            return QStringLiteral("VAT report sent to printer! / تم إرسال تقرير الضريبة للطابعة");
        case Tab::PaymentModes:
            return QStringLiteral(
                "Payment modes report sent to printer! / تم إرسال تقرير طرق الدفع للطابعة");
        case Tab::Expenses:
            return QStringLiteral(
                "Expense report sent to printer! / تم إرسال تقرير المصاريف للطابعة");
        case Tab::InvoiceWise:
            return QStringLiteral(
                "Invoice report sent to printer! / تم إرسال تقرير الفواتير للطابعة");
        case Tab::Inventory:
            return QStringLiteral(
                "Inventory report sent to printer! / تم إرسال تقرير المخزون للطابعة");
        case Tab::ProfitLoss:
            return QStringLiteral(
                "Profit & Loss report sent to printer! / تم إرسال تقرير الأرباح والخسائر للطابعة");
        case Tab::BalanceSheet:
            return QStringLiteral(
                "Balance Sheet report sent to printer! / تم إرسال الميزانية العمومية للطابعة");
        case Tab::Discount:
            return QStringLiteral(
                "Discount report sent to printer! / تم إرسال تقرير الخصومات للطابعة");
        case Tab::ProductHistory:
            return QStringLiteral(
                "Product history report sent to printer! / تم إرسال حركة المنتج للطابعة");
        case Tab::CustomerReport:
            return QStringLiteral(
                "Customer summary report sent to printer! / تم إرسال تقرير العملاء للطابعة");
        case Tab::PurchaseReport:
            return QStringLiteral(
                "Purchase report sent to printer! / تم إرسال تقرير المشتريات للطابعة");
        case Tab::DateWise:
            return QStringLiteral(
                "Date-wise sale report sent to printer! / تم إرسال التقرير اليومي للطابعة");
    }
    // Reached only for a value outside the listed tabs; the result is an empty string, which a
    // caller can test with isEmpty().
    return {};
}

}  // namespace reports
