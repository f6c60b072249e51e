#pragma once

#include <QStringList>

#include "models/app_error.h"
#include "store/store.h"
#include "store_variant.h"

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
// The rows of one table in rowid order, as debug text. In the SQL Server variant they are read
// from the test server's file (on a real server: by id through `db`).
QStringList tableRows(Store& db, const QString& table);
// Every row of every table (sqlite_sequence included), for "nothing changed" checks; read as
// tableRows is.
QStringList storeSnapshot(Store& db);

// Runs `sql` on the store's own file, past what the SQL Server variant's server would refuse
// (a value a record cannot read, written to make a read fail); on SQLite through `db`.
void writeBehindTheStore(Store& db, const QString& sql);
// Inserts `row` with the id it holds: in SQL Server mode between SET IDENTITY_INSERT ON and
// OFF, as the server allows explicit ids only so.
qint64 insertWithId(Store& db, const QString& table, const Row& row);

// Makes `event` (e.g. "BEFORE INSERT ON account_transactions") fail with "boom" while alive:
// a TEMP trigger of the test's SQLite connection, or in the SQL Server variant a trigger in
// the test server's file, which its connections then run.
class FailingTrigger {
public:
    FailingTrigger(Store& db, const QString& event);
    ~FailingTrigger();
    FailingTrigger(const FailingTrigger&) = delete;
    FailingTrigger& operator=(const FailingTrigger&) = delete;

private:
    Store& _db;
};

// The seed of a randomised kill test: VELKA_CRASH_SEED when set (to replay a failure), else
// `fallback`.
quint32 crashSeed(quint32 fallback);
