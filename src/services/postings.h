#pragma once

#include <QString>
#include <optional>

#include "models/date_time.h"
#include "store/store.h"

// Money movements shared by every business operation. Each posting changes the account's
// balance in SQL (never read-modify-write) and writes its account_transactions row, both
// through the caller's transaction handle.
namespace postings {

inline const QString kCashIn = QStringLiteral("Cash-In");
inline const QString kCashOut = QStringLiteral("Cash-Out");

// The cash drawer: the first account with is_default = 1, else the account with id 1.
qint64 cashDrawerId(Store& tx);
// The bank: the first account whose name contains "Bank", else the account with id 3.
qint64 bankAccountId(Store& tx);

// Adds (Cash-In) or takes (Cash-Out) `amount` on the account and writes the posting row.
// An account that does not exist fails the operation with AppError, so a posting is never
// reported as done when no balance changed. Returns the id of the posting row.
qint64 post(Store& tx, qint64 accountId, const QString& type, double amount,
            std::optional<qint64> referenceId, const QString& referenceType, const QString& notes,
            const DateTime& at);

}  // namespace postings
