/*
 * Declares a second way to reach the figures of the reports, so that two independent results can
 * be held against each other. Records::read copies the stored data into plain lists, the functions
 * of the namespace each derive one report from those lists, and the expectSame overload for that
 * report type compares it with the other result. The lists are a snapshot, so rows written after
 * read are not in it, while one snapshot can serve many reports.
 */
#pragma once

#include "services/database_helper.h"

// The reports' rules computed directly over records (getOrders, getPurchases, getExpenses and
// the other plain reads), line by line, as a check on the SQL of the report reads.
namespace reference {

// Everything stored, read as records.
struct Records {
    QList<Order> orders;        // newest first
    QList<Purchase> purchases;  // newest first
    QList<Expense> expenses;    // newest first
    QList<WastageLog> wastage;  // of stored items
    QList<Item> items;          // store order
    QList<Customer> customers;  // by name
    QList<Supplier> suppliers;
    QList<Account> accounts;
    Rows postings, ledger, supplierPayments;

    // Call it after the last insert of a test; an earlier snapshot would differ from a report read
    // from the store for that reason alone.
    static Records read(DatabaseHelper& h, Store& db);
};

reports::SalesCollections collections(const Records& r, const reports::ReportPeriod& p);
reports::ItemWiseReport itemWise(const Records& r, const reports::ReportPeriod& p);
reports::CustomerLedgerReport customerLedger(const Records& r, qint64 customerId,
                                             const reports::ReportPeriod& p);
reports::InvoiceWiseReport invoiceWise(const Records& r, const reports::ReportPeriod& p);
reports::VatReport vat(const Records& r, const reports::ReportPeriod& p);
reports::ExpensesReport expenses(const Records& r, const reports::ReportPeriod& p);
// Takes two exact moments instead of whole days, so a ReportPeriod can't be passed here.
reports::InventoryReport inventory(const Records& r, const DateTime& from, const DateTime& to);
reports::ProfitLossReport profitLoss(const Records& r, const reports::ReportPeriod& p);
// Needs no start, as the sheet describes the state at one moment.
reports::BalanceSheetData balanceSheet(const Records& r, const DateTime& asOf);
reports::DiscountReport discounts(const Records& r, const reports::ReportPeriod& p);
reports::ProductMovements productMovements(const Records& r, qint64 itemId,
                                           const reports::ReportPeriod& p);
// Takes the helper besides the records, so keep the store unchanged between Records::read and this
// call, or the two sources may disagree.
reports::CustomerSummaryReport customerSummary(DatabaseHelper& h, const Records& r,
                                               const reports::ReportPeriod& p);
reports::PurchaseReport purchaseReport(const Records& r, const reports::ReportPeriod& p);
reports::DateWiseReport dateWise(const Records& r, const reports::ReportPeriod& p);

}  // namespace reference

// Field-by-field comparisons of two data sets (amounts within 1e-6, rows in order).
void expectSame(const reports::SalesCollections& a, const reports::SalesCollections& b);
void expectSame(const reports::ItemWiseReport& a, const reports::ItemWiseReport& b);
void expectSame(const reports::CustomerLedgerReport& a, const reports::CustomerLedgerReport& b);
void expectSame(const reports::InvoiceWiseReport& a, const reports::InvoiceWiseReport& b);
void expectSame(const reports::VatReport& a, const reports::VatReport& b);
void expectSame(const reports::ExpensesReport& a, const reports::ExpensesReport& b);
void expectSame(const reports::InventoryReport& a, const reports::InventoryReport& b);
void expectSame(const reports::ProfitLossReport& a, const reports::ProfitLossReport& b);
void expectSame(const reports::BalanceSheetData& a, const reports::BalanceSheetData& b);
void expectSame(const reports::DiscountReport& a, const reports::DiscountReport& b);
void expectSame(const reports::ProductMovements& a, const reports::ProductMovements& b);
void expectSame(const reports::CustomerSummaryReport& a, const reports::CustomerSummaryReport& b);
void expectSame(const reports::PurchaseReport& a, const reports::PurchaseReport& b);
void expectSame(const reports::DateWiseReport& a, const reports::DateWiseReport& b);
