#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "report_data.h"

class DatabaseHelper;

namespace reports {

// The loaded data sets of the reports centre: each tab's own, none until it is read. A new
// period starts from an empty ReportData; nothing changes a data set once it is in, so a
// screen or an output may keep the pointer as long as it likes.
struct ReportData {
    std::shared_ptr<const ItemWiseReport> itemWise;
    std::shared_ptr<const CustomerLedgerReport> customerLedger;
    std::shared_ptr<const VatReport> vat;
    std::shared_ptr<const SalesCollections> paymentModes;
    std::shared_ptr<const ExpensesReport> expenses;
    std::shared_ptr<const InvoiceWiseReport> invoiceWise;
    std::shared_ptr<const InventoryReport> inventory;
    std::shared_ptr<const ProfitLossReport> profitLoss;
    std::shared_ptr<const BalanceSheetData> balanceSheet;
    std::shared_ptr<const DiscountReport> discounts;
    std::shared_ptr<const ProductMovements> productHistory;
    std::shared_ptr<const CustomerSummaryReport> customers;
    std::shared_ptr<const PurchaseReport> purchases;
    std::shared_ptr<const DateWiseReport> dateWise;

    bool has(Tab tab) const;
    void clear(Tab tab);
};

// What one tab's read needs: the period, and for the customer ledger and the product history
// the chosen customer or item.
struct TabRequest {
    Tab tab = Tab::ItemWise;
    ReportPeriod period;
    std::optional<qint64> customerId;
    std::optional<qint64> productId;
};

// Reads the tab's figures (call it off the UI thread); the answer puts them into a ReportData.
// A tab that waits for a choice the request lacks reads nothing. A failing read throws.
std::function<void(ReportData&)> readTab(DatabaseHelper& db, const TabRequest& request);

// The rows a tab that lists records shows first, while the full read follows.
constexpr int kFirstPageRows = 200;

// The first page of a tab that lists records (invoices, discounts, the VAT breakdown): its
// whole figures with the newest rows, read without the rest. Empty when the tab has no first
// page or the store cannot give one; the full read then serves at once.
struct FirstPage {
    std::function<void(ReportData&)> install;
    bool complete = false;  // the page holds every row: no full read is needed
};
FirstPage readFirstPage(DatabaseHelper& db, const TabRequest& request);
// Whether the tab's data set in `data` holds only its first page.
bool isFirstPageOnly(const ReportData& data, Tab tab);

}  // namespace reports
