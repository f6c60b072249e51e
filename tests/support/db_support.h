#pragma once

#include <QStringList>

#include "models/app_error.h"
#include "store/store.h"

// The message of the AppError that `fn` throws, or "(no error)".
template <class Fn>
QString appErrorOf(Fn&& fn) {
    try {
        fn();
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Number of rows of a table.
int rowCount(Store& db, const QString& table);
// The rows of one table in rowid order, as debug text.
QStringList tableRows(Store& db, const QString& table);
// Every row of every table (sqlite_sequence included), for "nothing changed" checks.
QStringList storeSnapshot(Store& db);

// The seed of a randomised kill test: VELKA_CRASH_SEED when set (to replay a failure), else
// `fallback`.
quint32 crashSeed(quint32 fallback);
