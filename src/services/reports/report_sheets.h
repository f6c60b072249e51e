#pragma once

#include <QString>

#include "report_snapshot.h"
#include "services/xlsx/xlsx_writer.h"

// The spreadsheet of each report tab, written row by row from the tab's data set into one
// sheet: texts, decimals as they are (not rounded), integers, blank rows between sections.
// Money cells carry the number format kMoneyFormat (two decimals shown, the value unrounded);
// quantities and counts keep the General format. Dates are texts, "yyyy-MM-dd HH:mm" for
// moments and "yyyy-MM-dd" for days.
namespace reports {

inline constexpr const char* kMoneyFormat = "0.00";

using Sheet = XlsxWriter::Sheet;

// A quantity that is whole is an integer cell, any other a decimal cell.
XlsxValue quantityCell(double quantity);

void itemWiseSheet(Sheet& sheet, const ItemWiseReport& r);
void customerLedgerSheet(Sheet& sheet, const CustomerLedgerReport& r, const QString& customerName,
                         const ReportPeriod& period);
void vatSheet(Sheet& sheet, const VatReport& r);
void paymentModesSheet(Sheet& sheet, const SalesCollections& r);
void expensesSheet(Sheet& sheet, const ExpensesReport& r);
void invoiceWiseSheet(Sheet& sheet, const InvoiceWiseReport& r);
void inventorySheet(Sheet& sheet, const InventoryReport& r);
void profitLossSheet(Sheet& sheet, const ProfitLossReport& r, const ReportPeriod& period);
void balanceSheetSheet(Sheet& sheet, const BalanceSheetData& r, const QDate& asOf);
void discountSheet(Sheet& sheet, const DiscountReport& r);
// `r` none: no product chosen, the header alone.
void productHistorySheet(Sheet& sheet, const ProductMovements* r);
void customerSummarySheet(Sheet& sheet, const CustomerSummaryReport& r);
void purchaseSheet(Sheet& sheet, const PurchaseReport& r);
void dateWiseSheet(Sheet& sheet, const DateWiseReport& r);

// Why the snapshot's sheet cannot be written, or empty when it can: its data set is not
// loaded, or the chosen customer is no longer cached. (No customer chosen at all is the
// caller's to refuse first.)
QString sheetProblem(const ReportSnapshot& s);
// Writes the snapshot's tab into `sheet`. Throws AppError for a sheetProblem, XlsxError past
// the sheet's limits.
void writeSheet(Sheet& sheet, const ReportSnapshot& s);

// The save dialog's title and proposed file name of a tab's export.
struct ExportTarget {
    QString title;
    QString fileName;
};
ExportTarget exportTarget(Tab tab);

}  // namespace reports
