#pragma once

#include <QList>
#include <QString>

#include "models/customer.h"
#include "models/date_time.h"
#include "models/row.h"

// The customer's ledger statement for the receipt printer: 48 columns, with the running
// balance after each ledger row.
namespace statement_text {

constexpr int kStatementWidth = 48;

// The balance after each row of `ledger` (oldest first): a "sale" row adds its amount, any
// other row subtracts it. Summed in cents, so that a settled ledger shows 0.00, never -0.00.
QList<double> runningBalances(const Rows& ledger);
// The balance after the last row; 0 without rows.
double ledgerBalance(const Rows& ledger);

// The statement of `customer` over `ledger` (keys created_at, type, amount, notes), headed
// by `outstanding` and dated `printedAt`. Every line ends with "\n".
QString generateStatementText(const Customer& customer, const Rows& ledger, double outstanding,
                              const DateTime& printedAt);

}  // namespace statement_text
