#pragma once

// What the helper's source files share about the open local store. Not for other callers.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "store/sqlite_store.h"

class SqlServerSession;

namespace database_helper_detail {

// Guards the open store: database(), closeAndReset() and a restore hold it, so that nobody
// opens the file while it is being replaced.
std::recursive_mutex& storeLock();
// The open local store, or null; read and written only under storeLock().
std::shared_ptr<SqliteStore>& localStore();

// Connects to the SQL Server that the loaded provider config names and prepares its schema;
// the session is closed again when a schema step fails. Runs under storeLock().
std::shared_ptr<SqlServerSession> connectSqlServer();
// A second connection to the same database, for reads only, with its own time-out per query
// and no schema steps (the store's own connection made them). Runs outside storeLock().
std::shared_ptr<SqlServerSession> connectSqlServerForReads(std::chrono::milliseconds queryTimeout);

// Refuses, with a StoreError, a database that is not a store of this system: tables without
// `app_config`, a `user_version` other than 0 or 1, or a table of this system's name that
// lacks a column it has had since the system's first edition. A file without tables (new or
// empty) passes. Reads only, so a refused file is left byte for byte as it was.
void refuseForeignDatabase(Store& db);

// Opens the local store file at `path` with the live store's settings and schema callbacks.
// `strictRepair`: a failure of the repair on open fails the open (the live store only logs it).
std::shared_ptr<SqliteStore> openStoreFile(const QString& path, bool strictRepair);

// Finishes or undoes what a restore that was cut short left beside the store, and logs it.
// Runs under storeLock() with no store open; may leave the store it opened in localStore().
void recoverInterruptedRestore();

}  // namespace database_helper_detail
