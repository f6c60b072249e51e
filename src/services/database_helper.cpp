// Store selection and opening, the provider file and protected PINs.
#include "database_helper.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "database_helper_detail.h"
#include "platform/data_protection.h"
#include "platform/password_hash.h"
#include "platform/paths.h"
#include "store/sqlite_store.h"
#include "store/sqlserver_executor.h"

using nlohmann::ordered_json;

namespace {

// The static state of the helper. The lock also makes overlapping first calls of
// database() share one open, and keeps callers out while a restore replaces the file.
std::recursive_mutex g_mutex;
std::shared_ptr<SqliteStore> g_database;
std::shared_ptr<SqlServerSession> g_sqlServerConnection;
bool g_useSqlServer = false;
// The reports' own connection in SQL Server mode. Made outside g_mutex (a connect may take
// seconds, and the till's accesses must not wait for it); a connect that began before the
// store was closed is dropped (the generation tells).
std::mutex g_reportMutex;
std::shared_ptr<SqlServerSession> g_reportConnection;
quint64 g_reportGeneration = 0;
std::chrono::milliseconds g_reportTimeout{0};
std::optional<ordered_json> g_dbConfig;

const char* const kSecretKeys[] = {"password", "connection_string"};

QString protectSecret(const QString& plain) {
    if (plain.isEmpty()) return plain;
    return QString::fromLatin1(dataProtector()->protect(plain.toUtf8()).toBase64());
}

// A value that cannot be unprotected (a plain value written by hand) is used unchanged.
QString unprotectSecret(const QString& stored) {
    if (stored.isEmpty()) return stored;
    auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return stored;
    auto plain = dataProtector()->unprotect(decoded.decoded);
    return plain ? QString::fromUtf8(*plain) : stored;
}

void mapSecrets(ordered_json& config, QString (*fn)(const QString&)) {
    if (!config.is_object() || !config.contains("sql_server")) return;
    ordered_json& server = config["sql_server"];
    if (!server.is_object()) return;
    for (const char* key : kSecretKeys) {
        if (server.contains(key) && server[key].is_string()) {
            const QString v = QString::fromStdString(server[key].get<std::string>());
            server[key] = fn(v).toStdString();
        }
    }
}

}  // namespace

namespace database_helper_detail {

std::recursive_mutex& storeLock() {
    return g_mutex;
}

std::shared_ptr<SqliteStore>& localStore() {
    return g_database;
}

std::shared_ptr<SqliteStore> openStoreFile(const QString& path, bool strictRepair) {
    SqliteOpenCallbacks callbacks;
    callbacks.version = 1;
    callbacks.configure = [strictRepair](Store& db) {
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
        // The live store's path may hold another program's database: it is refused before
        // anything is written to it (a file to be restored is proven by its own steps).
        if (!strictRepair) refuseForeignDatabase(db);
    };
    // Write-ahead log: reads run beside writes (a scan at the till never waits for a
    // reload), and a commit is one sync of the log. Commits stay fully synced. Switched on
    // only once the file is accepted, since the switch rewrites the file's header.
    const auto useWal = [](Store& db) {
        db.execute(QStringLiteral("PRAGMA journal_mode = WAL;"));
        db.execute(QStringLiteral("PRAGMA synchronous = FULL;"));
    };
    if (strictRepair) {
        // A file to be proven, never a new store: one without the system's tables is
        // refused rather than created. An old file that never stored its version still
        // carries them and is upgraded by the repair.
        callbacks.create = [path](Store& db) {
            if (db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                           "AND name = 'app_config'"))
                    .isEmpty()) {
                throw StoreError(
                    QStringLiteral("%1 has no app_config table: it is not a database of this "
                                   "system")
                        .arg(path));
            }
        };
        callbacks.open = [useWal](Store& db) {
            useWal(db);
            DatabaseHelper::_repairDB(db);
        };
    } else {
        callbacks.create = [](Store& db) { DatabaseHelper::_createDB(db); };
        callbacks.open = [useWal](Store& db) {
            useWal(db);
            DatabaseHelper::_onOpenDB(db);
        };
    }
    return SqliteStore::open(path, callbacks);
}

}  // namespace database_helper_detail

DatabaseHelper& DatabaseHelper::instance() {
    static DatabaseHelper helper;
    return helper;
}

ordered_json DatabaseHelper::defaultDbConfig() {
    ordered_json server = ordered_json::object();
    server["host"] = "localhost";
    server["port"] = 1433;
    server["user"] = "sa";
    server["password"] = "";
    server["database"] = "velka_pos";
    server["connection_string"] =
        "server=localhost\\\\SQLEXPRESS;database=velka_pos;user id=sa;password=";
    ordered_json config = ordered_json::object();
    config["provider"] = "sqlite";
    config["sql_server"] = server;
    return config;
}

void DatabaseHelper::writeDbConfig(const ordered_json& config) {
    ordered_json stored = config;
    mapSecrets(stored, protectSecret);
    const std::string text = stored.dump();
    QSaveFile file(paths::providerFile());
    if (!file.open(QIODevice::WriteOnly)) {
        throw AppError(
            QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    }
    // It may hold the SQL Server login: readable by its owner only, like the key file.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    file.setPermissions(ownerOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) {
        throw AppError(
            QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    }
    QFile::setPermissions(file.fileName(), ownerOnly);
}

void DatabaseHelper::loadDbConfig() {
    std::lock_guard lock(g_mutex);
    try {
        const QString path = paths::providerFile();
        QFile file(path);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) {
                throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
            }
            const QByteArray text = file.readAll();
            ordered_json config;
            try {
                config = ordered_json::parse(text.constData(), text.constData() + text.size());
            } catch (const nlohmann::json::exception& e) {
                throw AppError(QString::fromUtf8(e.what()));
            }
            if (!config.is_object())
                throw AppError("The provider file does not hold a JSON object");
            mapSecrets(config, unprotectSecret);
            const auto provider = config.find("provider");
            g_useSqlServer = provider != config.end() && provider->is_string() &&
                             provider->get<std::string>() == "sql_server";
            g_dbConfig = std::move(config);
        } else {
            g_useSqlServer = false;
            const ordered_json config = defaultDbConfig();
            g_dbConfig = config;
            writeDbConfig(config);
        }
    } catch (const std::exception& e) {
        g_useSqlServer = false;
        qWarning().noquote() << "Failed to load db config, defaulting to SQLite: " +
                                    QString::fromUtf8(e.what());
    }
}

bool DatabaseHelper::useSqlServer() {
    std::lock_guard lock(g_mutex);
    return g_useSqlServer;
}

std::optional<ordered_json> DatabaseHelper::dbConfig() {
    std::lock_guard lock(g_mutex);
    return g_dbConfig;
}

void DatabaseHelper::switchStore(const ordered_json& config) {
    std::lock_guard lock(g_mutex);
    const std::optional<ordered_json> previousConfig = g_dbConfig;
    const bool previousSqlServer = g_useSqlServer;
    const auto provider = config.find("provider");
    const bool sqlServer = provider != config.end() && provider->is_string() &&
                           provider->get<std::string>() == "sql_server";
    // Everything open is closed first, so the store tried is the one `config` names (the
    // database() that follows a failure reopens the store in use).
    closeAndReset();
    g_dbConfig = config;
    g_useSqlServer = sqlServer;
    try {
        if (sqlServer || QFileInfo::exists(paths::databaseFile())) {
            instance().database()->query(QStringLiteral("app_config"), {.limit = 1});
        } else if (!isWritable(paths::appDir())) {
            throw StoreError(
                QStringLiteral("The folder %1 cannot be written: no local store can be made there")
                    .arg(paths::appDir()));
        }
        writeDbConfig(config);
    } catch (...) {
        closeAndReset();
        g_dbConfig = previousConfig;
        g_useSqlServer = previousSqlServer;
        throw;
    }
}

void DatabaseHelper::resetForTesting() {
    std::lock_guard lock(g_mutex);
    g_database.reset();
    if (g_sqlServerConnection) g_sqlServerConnection->close();
    g_sqlServerConnection.reset();
    {
        std::lock_guard report(g_reportMutex);
        ++g_reportGeneration;
        if (g_reportConnection) g_reportConnection->close();
        g_reportConnection.reset();
    }
    g_useSqlServer = false;
    g_dbConfig.reset();
}

std::unique_ptr<DatabaseHelper> DatabaseHelper::over(std::shared_ptr<Store> store) {
    std::unique_ptr<DatabaseHelper> helper(new DatabaseHelper());
    helper->_store = std::move(store);
    return helper;
}

std::shared_ptr<Store> DatabaseHelper::database() {
    if (_store) return _store;
    std::lock_guard lock(g_mutex);
    if (g_useSqlServer) {
        _initSqlServer();
        // A new executor on every access: executors hold nothing but the shared connection.
        return std::make_shared<SqlServerExecutorWrapper>(g_sqlServerConnection);
    }
    if (!g_database) {
        database_helper_detail::recoverInterruptedRestore();
        if (!g_database) g_database = _initDB();
    }
    return g_database;
}

std::shared_ptr<Store> DatabaseHelper::reportStore() {
    if (_store) return _store;
    quint64 generation = 0;
    {
        std::lock_guard lock(g_mutex);
        if (!g_useSqlServer) return database();
        // The schema and the summaries are prepared by the store's own connection: made once
        // here when nothing else has connected yet, and never made again for a read.
        if (!g_sqlServerConnection) _initSqlServer();
        std::lock_guard report(g_reportMutex);
        if (g_reportConnection && g_reportConnection->isOpen())
            return std::make_shared<SqlServerExecutorWrapper>(g_reportConnection);
        generation = g_reportGeneration;
    }
    auto session = database_helper_detail::connectSqlServerForReads(
        g_reportTimeout.count() > 0 ? g_reportTimeout
                                    : std::chrono::milliseconds(kReportQueryTimeout));
    std::lock_guard report(g_reportMutex);
    if (generation != g_reportGeneration) {
        session->close();
        throw StoreError(QStringLiteral("The database was closed while the report connected"));
    }
    if (g_reportConnection) g_reportConnection->close();
    g_reportConnection = session;
    return std::make_shared<SqlServerExecutorWrapper>(g_reportConnection);
}

void DatabaseHelper::setReportQueryTimeoutForTesting(std::chrono::milliseconds timeout) {
    g_reportTimeout = timeout;
}

void DatabaseHelper::_initSqlServer() {
    // Under the helper's lock: overlapping first accesses wait for this connect and use it.
    if (g_sqlServerConnection && g_sqlServerConnection->isOpen()) return;
    g_sqlServerConnection = database_helper_detail::connectSqlServer();
    SqlServerExecutorWrapper db(g_sqlServerConnection);
    _prepareReportSummaries(db, true);
}

std::shared_ptr<SqliteStore> DatabaseHelper::_initDB() {
    const QString dir = paths::appDir();
    if (!QDir(dir).exists()) {
        throw StoreError(QStringLiteral("Cannot create the folder %1").arg(dir));
    }
    return database_helper_detail::openStoreFile(paths::databaseFile(), false);
}

void DatabaseHelper::closeAndReset() {
    std::lock_guard lock(g_mutex);
    {
        std::lock_guard report(g_reportMutex);
        ++g_reportGeneration;
        if (g_reportConnection) g_reportConnection->close();
        g_reportConnection.reset();
    }
    if (g_sqlServerConnection) {
        g_sqlServerConnection->close();  // marks it closed; nothing to fail
        g_sqlServerConnection.reset();
    }
    if (g_database) {
        auto db = std::move(g_database);
        g_database.reset();
        db->close();
    }
}

QString DatabaseHelper::protectPin(const QString& pin) {
    if (password_hash::isHash(pin)) return pin;
    return password_hash::hash(pin);
}

QString DatabaseHelper::defaultSuperAdminPin() {
    return QStringLiteral("3749");
}

bool DatabaseHelper::pinMatches(const QString& entered, const QString& stored) {
    if (password_hash::isHash(stored)) return password_hash::verify(entered, stored);
    // A PIN stored before PINs were protected, or copied in by the migration.
    return !stored.isEmpty() && entered == stored;
}
