/*
 * Finds the accounts that money moves through and records each movement as a balance change plus a
 * ledger row. Callers pick an account, often with one of the two lookups, and pass its id to post.
 * Both writes go through the caller's tx, whose transaction has to cover them together.
 */
#include "postings.h"
#include "finite_amounts.h"

#include "models/app_error.h"

namespace postings {

// The fallback id is not checked for existence; post refuses it if there is no such account.
qint64 cashDrawerId(Store& tx) {
    const auto row =
        tx.first(QStringLiteral("accounts"), {.where = QStringLiteral("is_default = 1")});
    return row ? row->value(u"id").toLongLong() : 1;
}

qint64 bankAccountId(Store& tx) {
    const auto row = tx.first(QStringLiteral("accounts"), {.where = QStringLiteral("name LIKE ?"),
                                                           .args = {QStringLiteral("%Bank%")}});
    return row ? row->value(u"id").toLongLong() : 3;
}

qint64 post(Store& tx, qint64 accountId, const QString& type, double amount,
            std::optional<qint64> referenceId, const QString& referenceType, const QString& notes,
            const DateTime& at) {
    // The amount and type are checked before the first write, so a refused posting changes
    // nothing.
    finite_amounts::require(amount, QStringLiteral("Amount"));
    const bool in = type == kCashIn;
    if (!in && type != kCashOut)
        throw AppError(QStringLiteral("Unknown posting type %1").arg(type));
    const int changed =
        tx.rawUpdate(in ? QStringLiteral("UPDATE accounts SET balance = balance + ? WHERE id = ?")
                        : QStringLiteral("UPDATE accounts SET balance = balance - ? WHERE id = ?"),
                     {amount, accountId});
    // No row matched the id, so it throws before a ledger row is written for a balance that never
    // moved.
    if (changed == 0) {
        throw AppError(
            QStringLiteral("Account #%1 not found: the payment was not stored").arg(accountId));
    }
    // The amount is stored as passed and the type gives the direction: Cash-Out of 30 on a balance
    // of 100 leaves 70 and a row with 30.
    return tx.insert(
        QStringLiteral("account_transactions"),
        Row{{QStringLiteral("account_id"), accountId},
            {QStringLiteral("type"), type},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("reference_id"), referenceId ? QVariant(*referenceId) : QVariant()},
            {QStringLiteral("reference_type"), referenceType},
            {QStringLiteral("notes"), notes},
            {QStringLiteral("created_at"), at.toIso()}});
}

}  // namespace postings
