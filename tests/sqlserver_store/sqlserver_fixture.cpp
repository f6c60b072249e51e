/*
 * Gives each SQL Server test a running test server and resets the shared state afterwards, because
 * the server and the DatabaseHelper singleton are used by more than one test.
 */
#include "sqlserver_fixture.h"

SqlServerTest::SqlServerTest() {
    server();  // started, its CA trusted
}

SqlServerTest::~SqlServerTest() {
    // Closed first, so that the wait below is not held up by the helper's own connection.
    DatabaseHelper::closeAndReset();
    server().setInterceptor({});
    server().setAnswerDelay({});
    server().waitUntilIdle(std::chrono::seconds(10));
}

void SqlServerTest::useSeededStore() {
    sqlserver_test::prepareStore(env);
    DatabaseHelper::loadDbConfig();
}

void SqlServerTest::useEmptyDatabase(const QString& name) {
    server().setFile(env.file(name).toStdString());
    writeProvider();
}

void SqlServerTest::writeProvider(const QString& extraPieces) {
    sqlserver_test::writeProviderFile(sqlserver_test::connectionString() + extraPieces);
    DatabaseHelper::loadDbConfig();
}
