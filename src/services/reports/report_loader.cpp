/*
 * Turns a request for one report tab into database reads plus a small function that later puts the
 * result into a ReportData. The reading is finished before that function is handed back, so the
 * slow part can run on one thread and the install, a single pointer assignment, where the
 * ReportData is used. A caller can install the outcome of readFirstPage first and follow with
 * readTab unless the page was complete. Both write the same field for a tab, so the full set
 * simply replaces the page.
 */
#include "report_loader.h"

#include "services/database_helper.h"

namespace reports {

// Presence is all this tells: a set that holds only its first page counts as present too. A new
// tab needs a case here, in clear and in readTab; without one it falls through to false and never
// looks loaded.
bool ReportData::has(Tab tab) const {
    switch (tab) {
        case Tab::ItemWise:
            return itemWise != nullptr;
        case Tab::CustomerLedger:
            return customerLedger != nullptr;
        case Tab::Vat:
            return vat != nullptr;
        case Tab::PaymentModes:
            return paymentModes != nullptr;
        case Tab::Expenses:
            return expenses != nullptr;
        case Tab::InvoiceWise:
            return invoiceWise != nullptr;
        case Tab::Inventory:
            return inventory != nullptr;
        case Tab::ProfitLoss:
            return profitLoss != nullptr;
        case Tab::BalanceSheet:
            return balanceSheet != nullptr;
        case Tab::Discount:
            return discounts != nullptr;
        case Tab::ProductHistory:
            return productHistory != nullptr;
        case Tab::CustomerReport:
            return customers != nullptr;
        case Tab::PurchaseReport:
            return purchases != nullptr;
        case Tab::DateWise:
            return dateWise != nullptr;
    }
    return false;
}

// Drops this struct's reference only. A screen or output that copied the pointer keeps its data
// set alive. Clearing a tab that was not loaded does nothing.
void ReportData::clear(Tab tab) {
    switch (tab) {
        case Tab::ItemWise:
            itemWise.reset();
            break;
        case Tab::CustomerLedger:
            customerLedger.reset();
            break;
        case Tab::Vat:
            vat.reset();
            break;
        case Tab::PaymentModes:
            paymentModes.reset();
            break;
        case Tab::Expenses:
            expenses.reset();
            break;
        case Tab::InvoiceWise:
            invoiceWise.reset();
            break;
        case Tab::Inventory:
            inventory.reset();
            break;
        case Tab::ProfitLoss:
            profitLoss.reset();
            break;
        case Tab::BalanceSheet:
            balanceSheet.reset();
            break;
        case Tab::Discount:
            discounts.reset();
            break;
        case Tab::ProductHistory:
            productHistory.reset();
            break;
        case Tab::CustomerReport:
            customers.reset();
            break;
        case Tab::PurchaseReport:
            purchases.reset();
            break;
        case Tab::DateWise:
            dateWise.reset();
            break;
    }
}

namespace {

// T is deduced from both the field and the value, so pairing a report with a field of another type
// does not compile.
template <class T>
std::function<void(ReportData&)> into(std::shared_ptr<const T> ReportData::*field, T value) {
    // The report is moved to the heap once; copies of the returned function share that one object
    // instead of copying its rows.
    auto shared = std::make_shared<const T>(std::move(value));
    return [field, shared](ReportData& d) { d.*field = shared; };
}

}  // namespace

std::function<void(ReportData&)> readTab(DatabaseHelper& db, const TabRequest& r) {
    const DateTime from = r.period.from();
    const DateTime to = r.period.to();
    switch (r.tab) {
        case Tab::ItemWise:
            return into(&ReportData::itemWise, db.getItemWiseReport(from, to));
        case Tab::CustomerLedger:
            // With no customer chosen the answer is a function that does nothing, so callers can
            // invoke it without a test and the field keeps what it had.
            if (!r.customerId) return [](ReportData&) {};
            return into(&ReportData::customerLedger,
                        db.getCustomerLedgerReport(*r.customerId, from, to));
        case Tab::Vat:
            return into(&ReportData::vat, db.getVatReport(from, to));
        case Tab::PaymentModes:
            return into(&ReportData::paymentModes, db.getSalesCollections(from, to));
        case Tab::Expenses:
            return into(&ReportData::expenses, db.getExpensesReport(from, to));
        case Tab::InvoiceWise:
            return into(&ReportData::invoiceWise, db.getInvoiceWiseReport(from, to));
        case Tab::Inventory:
            return into(&ReportData::inventory, db.getInventoryReport(from, to));
        case Tab::ProfitLoss:
            return into(&ReportData::profitLoss, db.getProfitLossReport(from, to));
        case Tab::BalanceSheet:
            // As of the end of the period's last day.
            return into(&ReportData::balanceSheet, db.getBalanceSheet(to));
        case Tab::Discount:
            return into(&ReportData::discounts, db.getDiscountReport(from, to));
        case Tab::ProductHistory:
            if (!r.productId) return [](ReportData&) {};
            return into(&ReportData::productHistory,
                        db.getProductMovements(*r.productId, from, to));
        case Tab::CustomerReport:
            return into(&ReportData::customers, db.getCustomerSummaryReport(from, to));
        case Tab::PurchaseReport:
            return into(&ReportData::purchases, db.getPurchaseReport(from, to));
        case Tab::DateWise:
            // This query takes the period's first and last days themselves, not the from and to
            // moments the other reads use.
            return into(&ReportData::dateWise, db.getDateWiseReport(r.period.first, r.period.last));
    }
    return [](ReportData&) {};
}

FirstPage readFirstPage(DatabaseHelper& db, const TabRequest& r) {
    const DateTime from = r.period.from();
    const DateTime to = r.period.to();
    FirstPage page;
    // An absent report leaves the page as constructed, with no install function and complete
    // false. Callers must test install before calling it, unlike the answer of readTab, which is
    // callable for every tab.
    auto take = [&](auto field, auto report) {
        if (!report) return;
        // Read before the next line moves the report's contents away.
        page.complete = report->complete;
        page.install = into(field, std::move(*report));
    };
    switch (r.tab) {
        case Tab::InvoiceWise:
            take(&ReportData::invoiceWise, db.getInvoiceWiseFirstPage(from, to, kFirstPageRows));
            break;
        case Tab::Discount:
            take(&ReportData::discounts, db.getDiscountFirstPage(from, to, kFirstPageRows));
            break;
        case Tab::Vat:
            take(&ReportData::vat, db.getVatFirstPage(from, to, kFirstPageRows));
            break;
        default:
            break;
    }
    return page;
}

// False has two meanings here: the set is complete, or there is none. Ask has() as well to tell
// them apart.
bool isFirstPageOnly(const ReportData& d, Tab tab) {
    switch (tab) {
        case Tab::InvoiceWise:
            return d.invoiceWise && !d.invoiceWise->complete;
        case Tab::Discount:
            return d.discounts && !d.discounts->complete;
        case Tab::Vat:
            return d.vat && !d.vat->complete;
        default:
            return false;
    }
}

}  // namespace reports
