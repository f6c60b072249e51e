#pragma once

#include <QString>
#include <optional>

#include "report_snapshot.h"

// The report printouts for the receipt printer, written from the tabs' data sets: plain
// lines, each ended by "\n". Label-and-amount lines are 48 columns (formatBilingual); the
// other lines and rules keep each report's own width.
namespace reports {

constexpr int kPrintoutWidth = 48;

// left, max(1, 48 - both lengths) spaces, right; longer texts are joined by one space.
QString formatBilingual(const QString& left, const QString& right);

QString itemWisePrintout(const ItemWiseReport& r, const ReportPeriod& period);
// `customerName` is the chosen customer's as cached, "N/A" when it is gone.
QString customerLedgerPrintout(const CustomerLedgerReport& r, const QString& customerName,
                               const ReportPeriod& period);
QString vatPrintout(const VatReport& r, bool arabic, const ReportPeriod& period);
QString paymentModesPrintout(const SalesCollections& r, const ReportPeriod& period);
QString expensesPrintout(const ExpensesReport& r, const ReportPeriod& period);
QString invoiceWisePrintout(const InvoiceWiseReport& r, const ReportPeriod& period);
// Suppliers in the cached order, with their current balances and the period's purchases.
QString inventoryPrintout(const InventoryReport& r, const QList<Supplier>& suppliers,
                          const ReportPeriod& period);
QString profitLossPrintout(const ProfitLossReport& r, const ReportPeriod& period);
QString balanceSheetPrintout(const BalanceSheetData& r, const QDate& asOf);
QString discountPrintout(const DiscountReport& r, const ReportPeriod& period);
QString productHistoryPrintout(const ProductMovements& r, const ReportPeriod& period);
QString customerSummaryPrintout(const CustomerSummaryReport& r, const ReportPeriod& period);
QString purchasePrintout(const PurchaseReport& r, const ReportPeriod& period);
QString dateWisePrintout(const DateWiseReport& r, const ReportPeriod& period);

// The printout of the snapshot's tab; none while the customer ledger or the product history
// waits for its choice. Throws AppError when the tab's data set is not loaded.
std::optional<QString> printout(const ReportSnapshot& s);

// The message shown once a tab's printout went to the printer.
QString printedMessage(Tab tab);

}  // namespace reports
