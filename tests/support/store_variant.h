#pragma once

// The store suite (tests/db_*, tests/state_*) runs twice: on the local SQLite file, and in
// SQL Server mode (ctest's ".sqlserver" tests, VELKA_TEST_STORE=sqlserver). There the
// provider file names the SQLite-backed TDS test server over TLS (its CA trusted through
// SSL_CERT_FILE), and every test starts on a copy of one store that the local seed routine
// wrote through the SQL Server executor. With VELKA_TEST_SQLSERVER set to a connection
// string the variant runs on that server instead (its tables are dropped and seeded anew
// for every test).

#include <gtest/gtest.h>

#include <QString>

#include "sqlite_tds_server.h"

class TempEnv;

bool sqlServerVariant();
// The variant on a real server, where the test server's file is not there to read.
bool realSqlServerVariant();

// A store that only SQLite has (its file, its catalogue, its triggers, its crash safety).
#define VELKA_SQLITE_ONLY(why) \
    if (sqlServerVariant()) GTEST_SKIP() << "SQLite store only: " << why

namespace sqlserver_test {

// The test program's SQLite-backed server, started on first use (its CA then trusted).
tdsfixture::SqliteTdsServer& server();
// The connection string naming the test server (or the real one of the variant).
QString connectionString();
// Writes the provider file of SQL Server mode into `env`'s documents folder.
void writeProviderFile(const QString& connectionString);

// TempEnv's part in the variant: a fresh seeded store, named by the provider file.
void prepareStore(const TempEnv& env);
// Waits until the test's connections to the test server have ended.
void releaseStore();
// The SQLite file behind this test's store on the test server (empty on a real server).
QString storeFile();

}  // namespace sqlserver_test
