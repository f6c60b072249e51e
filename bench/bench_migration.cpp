// A migration of a generated source in the foreign schema (5,000 products, 200,000 sales,
// 200,000 lines that refer to them) into a fresh store with the preset mappings, read back
// through the application at its end, beside two plain copies of the same file in the same
// run: the sqlite3 shell's .dump piped into a new file, and ATTACH with INSERT ... SELECT in
// one transaction.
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
    bench::generateForeignSource(source, 1, 200000);

    // A fresh store of this system's schema, emptied (what a clean copy gives).
    DatabaseHelper::loadDbConfig();
    DatabaseHelper::instance().database();
    DatabaseHelper::closeAndReset();
    const QString target = paths::databaseFile();
    MigrationTargetPreparation::emptyDatabase(target);

    auto src = std::make_shared<SqliteEngine>(source, SqliteEngine::Access::ReadOnly);
    auto dst = std::make_shared<SqliteEngine>(target);
    src->connect();
    const QList<TableMapping> mappings = [&] {
        dst->connect();
        QList<TableMapping> m = MappingService::automap(*src, *dst);
        dst->disconnect();
        return m;
    }();
    const QString dumped = QDir(dir.path()).filePath("dump.db");
    // Rounds of one migration beside one dump, so that a busy machine slows both alike; the
    // figures are the rounds' medians.
    constexpr int kRounds = 3;
    std::vector<double> migrations, dumps, ratios;
    long peakKb = 0;
    qint64 rows = 0;
    MigrationProgress last;
    for (int round = 0; round < kRounds; ++round) {
        MigrationTargetPreparation::emptyDatabase(target);
        dst->connect();
        MigrationService service(src, dst, mappings);
        QObject::connect(&service, &MigrationService::progressStream,
                         [&](const MigrationProgress& p) { last = p; });
        resetPeak();
        const long startKb = statusKb("VmRSS");
        migrations.push_back(secondsOf([&] { service.execute(); }));
        peakKb = std::max(peakKb, statusKb("VmHWM") - startKb);
        rows = 0;
        for (const char* t :
             {"categories", "items", "customers", "accounts", "orders", "order_items", "users"}) {
            rows += dst->getRecordCount(t);
        }
        dst->disconnect();

        QFile::remove(dumped);
        dumps.push_back(secondsOf([&] {
            QProcess p;
            p.start(
                "bash",
                {"-c", QStringLiteral("sqlite3 '%1' .dump | sqlite3 '%2'").arg(source, dumped)});
            p.waitForFinished(-1);
            if (p.exitCode() != 0) std::fprintf(stderr, "sqlite3 .dump failed\n");
        }));
        ratios.push_back(migrations.back() / dumps.back());
        std::printf("round %d: migration %.3f s, .dump %.3f s\n", round + 1, migrations.back(),
                    dumps.back());
    }
    const double migrateS = bench::median(migrations);
    const double dumpS = bench::median(dumps);

    const QString copied = QDir(dir.path()).filePath("copy.db");
    const double insertSelectS = secondsOf([&] {
        sqlite3* db = nullptr;
        sqlite3_open(copied.toUtf8().constData(), &db);
        bench::exec(db, ("ATTACH '" + source.toStdString() + "' AS src").c_str());
        bench::exec(db, "BEGIN");
        for (const char* t : {"TblCategory", "TblProducts", "TblAccounts", "TblTransactions",
                              "TblTransactionsDetails", "TblUsers"}) {
            const std::string name(t);
            bench::exec(db,
                        ("CREATE TABLE main." + name + " AS SELECT * FROM src." + name + " LIMIT 0")
                            .c_str());
            bench::exec(db, ("INSERT INTO main." + name + " SELECT * FROM src." + name).c_str());
        }
        bench::exec(db, "COMMIT");
        sqlite3_close(db);
    });

    if (last.error) std::fprintf(stderr, "migration failed: %s\n", qPrintable(*last.error));
    // Where the time went, from the log's own stamps: each step that took a while.
    const DateTime* previous = nullptr;
    for (const MigrationLogEntry& e : last.logs) {
        const double s = previous ? static_cast<double>(e.timestamp.toMicrosSinceEpoch() -
                                                        previous->toMicrosSinceEpoch()) /
                                        1e6
                                  : 0.0;
        if (s >= 0.02) std::printf("  %-60s %.3f s\n", qPrintable(e.message.left(60)), s);
        previous = &e.timestamp;
    }
    std::printf("rows written: %lld\n", static_cast<long long>(rows));
    std::printf("migration: %.3f s, .dump: %.3f s (medians of %d), INSERT...SELECT: %.3f s\n",
                migrateS, dumpS, kRounds, insertSelectS);
    bench::metric("migrate_rows_per_s", static_cast<double>(rows) / migrateS, "rows/s");
    bench::metric("migrate_vs_dump_ratio", bench::median(ratios), "x");
    bench::metric("migrate_vs_insert_select_ratio", migrateS / insertSelectS, "x");
    bench::metric("migrate_peak_rss_mb", static_cast<double>(peakKb) / 1024.0, "MB");

#ifdef VELKA_BENCH_MSSQL
    // The same run, a tenth of the size, into the SQL Server schema behind the TDS test
    // server (TLS on loopback, one round trip per row): a figure of the engine, no target.
    const QString small = QDir(dir.path()).filePath("small.db");
    bench::generateForeignSource(small, 10);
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
