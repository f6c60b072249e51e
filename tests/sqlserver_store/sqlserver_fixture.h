#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "models/qt_printers.h"
#include "services/database_helper.h"
#include "support/db_support.h"
#include "support/store_variant.h"
#include "support/temp_env.h"

// SQL Server mode on the SQLite-backed test server, in a temporary documents folder.
class SqlServerTest : public ::testing::Test {
protected:
    SqlServerTest();
    ~SqlServerTest() override;

    // Later connections see a copy of the seeded store (as the store suite does).
    void useSeededStore();
    // Later connections see an empty database at `name` in the temporary folder.
    void useEmptyDatabase(const QString& name = QStringLiteral("empty.db"));
    tdsfixture::SqliteTdsServer& server() { return sqlserver_test::server(); }
    // Provider file naming the test server with `connectionString`'s extra pieces.
    void writeProvider(const QString& extraPieces = {});

    TempEnv env;
    DatabaseHelper& h = DatabaseHelper::instance();
};
