/*
 * Provides the SQL Server side of the store tests. prepareStore() gives a test a seeded store and
 * writes the provider file that points the application at it; releaseStore() brings the shared
 * server to rest afterwards. Without a real server, one process-wide SQLite-backed server is
 * started on first use, a template database is seeded once through it, and each test works on its
 * own copy of that file.
 */
#include "store_variant.h"

#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

#include "mssql.h"
#include "platform/paths.h"
#include "services/database_helper.h"
#include "services/schema.h"
#include "store/sqlserver_executor.h"
#include "temp_env.h"

namespace {

const char* const kPassword = "Velka-Test-1";

std::mutex g_mutex;
// Declared ahead of the server, so at exit the server is destroyed before the folder its template
// file is in.
std::unique_ptr<QTemporaryDir> g_templateDir;
std::unique_ptr<tdsfixture::SqliteTdsServer> g_server;
std::string g_templateFile;
QString g_storeFile;

QString realConnectionString() {
    return qEnvironmentVariable("VELKA_TEST_SQLSERVER");
}

std::shared_ptr<SqlServerSession> connect(const QString& connectionString) {
    // The string goes through the application's own settings parser, so host, port and login are
    // read here as they are there.
    nlohmann::ordered_json config = DatabaseHelper::defaultDbConfig();
    config["sql_server"]["connection_string"] = connectionString.toStdString();
    const SqlServerSettings s = DatabaseHelper::_sqlServerSettings(config);
    tds::MssqlOptions options;
    options.trustServerCertificate = s.trustServerCertificate;
    return std::make_shared<SqlServerSession>(tds::MssqlConnection::connect(
        s.host.toStdString(), s.port, s.user.toStdU16String(), s.password.toStdU16String(),
        s.database.toStdU16String(), options));
}

// The local seed, written through the executor into a database without the system's tables.
void seed(const QString& connectionString, bool dropFirst) {
    auto session = connect(connectionString);
    SqlServerExecutorWrapper db(session);
    if (dropFirst) {
        const auto& tables = schema::tables();
        // Runs against the schema's order, so a table is dropped before the ones listed ahead of
        // it, which it may refer to.
        for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
            db.execute("DROP TABLE IF EXISTS " + SqlServerExecutorWrapper::bracket(it->name));
        }
    }
    // Tables and seed rows go in as one transaction, so a failure does not leave a half-seeded
    // store.
    db.transaction([](Store& tx) {
        DatabaseHelper::_createSqlServerTables(tx);
        DatabaseHelper::_seedDatabase(tx);
    });
    session->close();
}

void sqliteExec(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

bool sqlServerVariant() {
    return qEnvironmentVariable("VELKA_TEST_STORE") == u"sqlserver";
}

bool realSqlServerVariant() {
    return sqlServerVariant() && !realConnectionString().isEmpty();
}

namespace sqlserver_test {

tdsfixture::SqliteTdsServer& server() {
    // Covers the check and the creation together, so two threads cannot both start a server.
    std::lock_guard lock(g_mutex);
    if (!g_server) {
        g_templateDir = std::make_unique<QTemporaryDir>();
        g_templateFile = g_templateDir->filePath(QStringLiteral("template.db")).toStdString();
        g_server = std::make_unique<tdsfixture::SqliteTdsServer>(g_templateFile);
        // The client trusts the test CA through OpenSSL's default verify paths.
        qputenv("SSL_CERT_FILE", QByteArray::fromStdString(g_server->caFile()));
    }
    return *g_server;
}

QString connectionString() {
    if (realSqlServerVariant()) return realConnectionString();
    return QStringLiteral("server=127.0.0.1,%1;database=velka_pos;user id=sa;password=%2")
        .arg(server().port())
        .arg(QLatin1String(kPassword));
}

void writeProviderFile(const QString& connectionString) {
    nlohmann::ordered_json config = DatabaseHelper::defaultDbConfig();
    config["provider"] = "sql_server";
    // Holds the connection string alone, so the settings parsed from it are not mixed with the
    // defaults in config.
    nlohmann::ordered_json parsed = nlohmann::ordered_json::object();
    parsed["sql_server"] = nlohmann::ordered_json::object();
    parsed["sql_server"]["connection_string"] = connectionString.toStdString();
    const SqlServerSettings s = DatabaseHelper::_sqlServerSettings(parsed);
    config["sql_server"]["host"] = s.host.toStdString();
    config["sql_server"]["port"] = s.port;
    config["sql_server"]["user"] = s.user.toStdString();
    config["sql_server"]["password"] = s.password.toStdString();
    config["sql_server"]["database"] = s.database.toStdString();
    config["sql_server"]["connection_string"] = connectionString.toStdString();
    // The folder may not exist yet in a fresh environment, and the file is written into it.
    QDir().mkpath(paths::appDir());
    DatabaseHelper::writeDbConfig(config);
}

void prepareStore(const TempEnv& env) {
    if (realSqlServerVariant()) {
        // A real server keeps its tables between tests, so they are dropped first.
        seed(realConnectionString(), true);
    } else {
        tdsfixture::SqliteTdsServer& s = server();
        static std::once_flag seeded;
        // Seeding over the wire happens once per process; later tests pay only for a file copy.
        // The server has to point at the template before seed() connects.
        std::call_once(seeded, [&] {
            s.setFile(g_templateFile);
            seed(connectionString(), false);
            // Read as a store file by the tests' own SQLite connections, which would
            // otherwise stamp its version on first open.
            sqliteExec(QString::fromStdString(g_templateFile), "PRAGMA user_version = 1");
        });
        g_storeFile = env.file(QStringLiteral("sqlserver-store.db"));
        tdsfixture::SqliteTdsServer::copyDatabase(g_templateFile, g_storeFile.toStdString());
        // Switched only after the copy is complete, so the test's connections open a whole
        // database and leave the template untouched.
        s.setFile(g_storeFile.toStdString());
    }
    writeProviderFile(connectionString());
    // As after start-up: the helper is in SQL Server mode before the test's first access.
    DatabaseHelper::loadDbConfig();
}

void releaseStore() {
    // Looks at g_server directly, because server() would start one just to release it.
    if (!realSqlServerVariant() && g_server) {
        // An interceptor or delay left by one test would otherwise act on the next one's
        // connections.
        g_server->setInterceptor({});
        g_server->setAnswerDelay({});
        // Open connections may still use the test's file, so they get up to 10 seconds to end.
        g_server->waitUntilIdle(std::chrono::seconds(10));
    }
    g_storeFile.clear();
}

QString storeFile() {
    return g_storeFile;
}

}  // namespace sqlserver_test
