#pragma once

#include <QList>
#include <optional>

#include "models/customer.h"
#include "models/supplier.h"
#include "report_loader.h"

namespace reports {

// What one tab's printout and spreadsheet are written from: the tab's loaded data sets and
// what the tab shows beside them from the application state, copied, so that a job on
// another thread reads them while the screen goes on (the data sets are shared, never
// changed).
struct ReportSnapshot {
    Tab tab = Tab::ItemWise;
    ReportPeriod period;  // the chosen period's first and last day, as the label shows them
    ReportData data;
    // Customer ledger: the chosen id, and that customer as cached (none when it is gone).
    std::optional<qint64> selectedCustomerId;
    std::optional<Customer> customer;
    // Product history: the chosen item id.
    std::optional<qint64> selectedProductId;
    // Inventory: the cached suppliers, whose names and balances the tab shows.
    QList<Supplier> suppliers;
    // VAT breakdown types in Arabic alone (the configured language is "ar").
    bool arabic = false;
};

}  // namespace reports
