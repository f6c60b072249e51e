// A migration of a generated source in the foreign schema (5,000 products, 50,000 sales,
// 200,000 lines) into a fresh store with the preset mappings, beside two plain copies of the
// same file in the same run: the sqlite3 shell's .dump piped into a new file, and ATTACH with
// INSERT ... SELECT in one transaction.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "services/database_helper.h"
#include "services/migration/mapping_service.h"
#include "services/migration/migration_service.h"
#include "services/migration/sqlite_engine.h"
#include "services/migration/target_preparation.h"
#include "support.h"
#ifdef VELKA_BENCH_MSSQL
#include "services/migration/mssql_engine.h"
#include "sql_server_double.h"
#include "tds_fixture.h"
#endif

namespace {

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
        std::exit(1);
    }
}

// `scale` divides every count (1: the full source).
void generateSource(const QString& path, int scale = 1) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const QString sql = QStringLiteral(R"(
BEGIN;
CREATE TABLE TblCategory (id INTEGER PRIMARY KEY, Name TEXT);
CREATE TABLE TblProducts (id INTEGER PRIMARY KEY, Category INTEGER, Name TEXT, Price REAL,
                          Cost REAL, Stock REAL, Unit TEXT, Code TEXT, IsWt INTEGER);
CREATE TABLE TblAccounts (id INTEGER PRIMARY KEY, Name TEXT, Contact TEXT, Trn TEXT,
                          Address TEXT, ALimit REAL, AType TEXT);
CREATE TABLE TblTransactions (tid INTEGER PRIMARY KEY, AccountID INTEGER, Comments TEXT,
                              Total REAL, Discount REAL, Tax REAL, CDate TEXT, TType TEXT,
                              CashSplit REAL, BankSplit REAL, ModeAccountID INTEGER,
                              DeliveryAccountID INTEGER);
CREATE TABLE TblTransactionsDetails (tdid INTEGER PRIMARY KEY, TID INTEGER, PID INTEGER,
                                     Comments TEXT, TPrice REAL, TCost REAL, TQty REAL,
                                     TDiscount REAL, TType TEXT);
CREATE TABLE TblUsers (id INTEGER PRIMARY KEY, TName TEXT, TPass TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
  INSERT INTO TblCategory SELECT i, 'Category ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < PRODUCTS)
  INSERT INTO TblProducts SELECT i, 1 + i % 40, 'Product ' || i, 1 + (i % 97) * 0.25,
    0.5 + (i % 97) * 0.2, 100, 'Pcs', printf('629%07d', i), i % 17 = 0 FROM n;
INSERT INTO TblAccounts VALUES (1, 'Main Cash', NULL, NULL, NULL, NULL, 'CASH'),
                               (2, 'Bank', NULL, NULL, NULL, NULL, 'BANK');
WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 502)
  INSERT INTO TblAccounts SELECT i, 'Customer ' || i, '050' || i, NULL, 'Ajman', 5000,
    'CUSTOMER' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < SALES)
  INSERT INTO TblTransactions SELECT i, CASE WHEN i % 5 = 0 THEN 3 + i % 500 END, NULL,
    40.0, 0, 1.9, printf('2024-%02d-%02d %02d:%02d:00', 1 + i % 12, 1 + i % 28, i % 24,
    i % 60), 'SALE', CASE WHEN i % 7 = 0 THEN 25 ELSE 0 END,
    CASE WHEN i % 7 = 0 THEN 15 ELSE 0 END, 1 + i % 2, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < LINES)
  INSERT INTO TblTransactionsDetails SELECT i, 1 + (i - 1) / 4, 1 + i % PRODUCTS, NULL, 10.0,
    6.0, 1, 0, 'SALE' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)
  INSERT INTO TblUsers SELECT i, 'user' || i, printf('%04d', 1000 + i) FROM n;
COMMIT;)")
                            .replace("PRODUCTS", QString::number(5000 / scale))
                            .replace("SALES", QString::number(50000 / scale))
                            .replace("LINES", QString::number(200000 / scale));
    exec(db, sql.toUtf8().constData());
    sqlite3_close(db);
}

double secondsOf(const std::function<void()>& fn) {
    const auto a = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
    // As the application does at start: the C library keeps the zone instead of reading the
    // zone file at every local-time conversion.
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists("/etc/localtime")) {
        qputenv("TZ", ":/etc/localtime");
    }
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.info=false");
    bench::useTemporaryDocuments();
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath("source.db");
    generateSource(source);

    // A fresh store of this system's schema, emptied (what a clean copy gives).
    DatabaseHelper::loadDbConfig();
    DatabaseHelper::instance().database();
    DatabaseHelper::closeAndReset();
    const QString target = paths::databaseFile();
    MigrationTargetPreparation::emptyDatabase(target);

    auto src = std::make_shared<SqliteEngine>(source, SqliteEngine::Access::ReadOnly);
    auto dst = std::make_shared<SqliteEngine>(target);
    src->connect();
    dst->connect();
    MigrationService service(src, dst, MappingService::automap(*src, *dst));
    qint64 rows = 0;
    MigrationProgress last;
    QObject::connect(&service, &MigrationService::progressStream,
                     [&](const MigrationProgress& p) { last = p; });
    resetPeak();
    const long startKb = statusKb("VmRSS");
    const double migrateS = secondsOf([&] { service.execute(); });
    const long peakKb = statusKb("VmHWM");
    for (const char* t :
         {"categories", "items", "customers", "accounts", "orders", "order_items", "users"}) {
        rows += dst->getRecordCount(t);
    }

    const QString dumped = QDir(dir.path()).filePath("dump.db");
    const double dumpS = secondsOf([&] {
        QProcess p;
        p.start("bash",
                {"-c", QStringLiteral("sqlite3 '%1' .dump | sqlite3 '%2'").arg(source, dumped)});
        p.waitForFinished(-1);
        if (p.exitCode() != 0) std::fprintf(stderr, "sqlite3 .dump failed\n");
    });

    const QString copied = QDir(dir.path()).filePath("copy.db");
    const double insertSelectS = secondsOf([&] {
        sqlite3* db = nullptr;
        sqlite3_open(copied.toUtf8().constData(), &db);
        exec(db, ("ATTACH '" + source.toStdString() + "' AS src").c_str());
        exec(db, "BEGIN");
        for (const char* t : {"TblCategory", "TblProducts", "TblAccounts", "TblTransactions",
                              "TblTransactionsDetails", "TblUsers"}) {
            const std::string name(t);
            exec(db, ("CREATE TABLE main." + name + " AS SELECT * FROM src." + name + " LIMIT 0")
                         .c_str());
            exec(db, ("INSERT INTO main." + name + " SELECT * FROM src." + name).c_str());
        }
        exec(db, "COMMIT");
        sqlite3_close(db);
    });

    if (last.error) std::fprintf(stderr, "migration failed: %s\n", qPrintable(*last.error));
    // Where the time went, from the log's own stamps.
    const DateTime* previous = nullptr;
    for (const MigrationLogEntry& e : last.logs) {
        if (previous && (e.message.startsWith("Successfully migrated") ||
                         e.message.startsWith("Migration Summary"))) {
            std::printf("  %-60s %.3f s\n", qPrintable(e.message.left(60)),
                        static_cast<double>(e.timestamp.toMicrosSinceEpoch() -
                                            previous->toMicrosSinceEpoch()) /
                            1e6);
        }
        if (e.message.startsWith("Migrating table") || e.message.startsWith("---")) {
            previous = &e.timestamp;
        }
    }
    std::printf("rows written: %lld\n", static_cast<long long>(rows));
    std::printf("migration: %.3f s, .dump: %.3f s, INSERT...SELECT: %.3f s\n", migrateS, dumpS,
                insertSelectS);
    bench::metric("migrate_rows_per_s", static_cast<double>(rows) / migrateS, "rows/s");
    bench::metric("migrate_vs_dump_ratio", migrateS / dumpS, "x");
    bench::metric("migrate_vs_insert_select_ratio", migrateS / insertSelectS, "x");
    bench::metric("migrate_peak_rss_mb", static_cast<double>(peakKb - startKb) / 1024.0, "MB");

#ifdef VELKA_BENCH_MSSQL
    // The same run, a tenth of the size, into the SQL Server schema behind the TDS test
    // server (TLS on loopback, one round trip per row): a figure of the engine, no target.
    const QString small = QDir(dir.path()).filePath("small.db");
    generateSource(small, 10);
    SqlServerDouble store;
    tdsfixture::ServerOptions serverOptions;
    serverOptions.recordWire = false;
    tdsfixture::TdsServer server(serverOptions, store.handler());
    store.createStoreSchema();
    tds::MssqlOptions options;
    options.extraRootsFile = server.caFile();
    auto smallSource = std::make_shared<SqliteEngine>(small, SqliteEngine::Access::ReadOnly);
    auto mssql = std::make_shared<MssqlEngine>("localhost", QString::number(server.port()),
                                               "velka_pos", "sa", "bench", options);
    smallSource->connect();
    mssql->connect();
    MigrationService toServer(smallSource, mssql, MappingService::automap(*smallSource, *mssql));
    MigrationProgress serverLast;
    QObject::connect(&toServer, &MigrationService::progressStream,
                     [&](const MigrationProgress& p) { serverLast = p; });
    const double serverS = secondsOf([&] { toServer.execute(); });
    if (serverLast.error)
        std::fprintf(stderr, "SQL Server run failed: %s\n", qPrintable(*serverLast.error));
    qint64 serverRows = 0;
    for (const char* t :
         {"categories", "items", "customers", "accounts", "orders", "order_items", "users"}) {
        serverRows += mssql->getRecordCount(t);
    }
    std::printf("SQL Server run: %lld rows in %.3f s\n", static_cast<long long>(serverRows),
                serverS);
    bench::metric("migrate_mssql_rows_per_s", static_cast<double>(serverRows) / serverS, "rows/s");
#endif
    return 0;
}
