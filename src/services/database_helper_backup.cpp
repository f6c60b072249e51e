// Backups of the local database, restoring one of them, and the factory reset.
#include <sqlite3.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "database_helper.h"
#include "database_helper_detail.h"
#include "platform/paths.h"
#include "store/sqlite_store.h"

namespace {

const QString kBackupPrefix = QStringLiteral("velka_pos_backup_");
const QString kBackupSuffix = QStringLiteral("-retail.db");
constexpr qsizetype kKeptBackups = 10;

// Beside the store during a restore: the proven copy of the chosen file, and the copy of the
// store it replaces, kept until the new one has opened.
const QString kStagedSuffix = QStringLiteral(".restoring");
const QString kSavedSuffix = QStringLiteral(".before-restore");
const QString kPartSuffix = QStringLiteral(".part");  // a copy not yet whole

// One backup at a time in this process, so that clearing what a killed backup left never
// removes the copy another backup is still writing.
std::mutex g_backupMutex;

std::mutex g_hookMutex;
std::function<void(const char*)> g_stepHook;

void stepHook(const char* step) {
    std::function<void(const char*)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_stepHook;
    }
    if (hook) hook(step);
}

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// Moves `from` over `to` in one step: a reader sees either the old or the new file.
void replaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec) {
        throw AppError(QStringLiteral("Cannot move %1 to %2: %3")
                           .arg(from, to, QString::fromLocal8Bit(ec.message().c_str())));
    }
}

// Every copy made here is a whole store: readable by its owner only, like the store.
void copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to)) {
        throw AppError(
            QStringLiteral("Cannot copy %1 to %2: %3").arg(from, to, source.errorString()));
    }
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The journals SQLite keeps beside a database file. One left beside a file that is then
// replaced would be played into the new file.
void removeJournals(const QString& dbFile) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) QFile::remove(dbFile + suffix);
}

void removeStoreFiles(const QString& dbFile) {
    QFile::remove(dbFile);
    removeJournals(dbFile);
}

void closeStore(std::shared_ptr<SqliteStore>& store) {
    if (!store) return;
    auto open = std::move(store);
    store.reset();
    open->close();
}

// What start-up reads first: the configuration row as AppConfig and a user. `shownAs` names
// the file in the messages.
void readConfigurationAndUser(Store& db, const QString& shownAs) {
    const auto config = db.first(QStringLiteral("app_config"));
    if (!config) {
        throw AppError(QStringLiteral("%1 holds no configuration: it is not a store of this system")
                           .arg(shownAs));
    }
    static_cast<void>(AppConfig::fromMap(*config));
    const auto user = db.first(QStringLiteral("users"));
    if (!user) throw AppError(QStringLiteral("%1 holds no user").arg(shownAs));
    static_cast<void>(User::fromMap(*user));
}

// A whole copy of the store at `dbFile` under `saved`, taken through SQLite's online backup
// from the open store (so writes still in its journal are in it). It gets its name only once
// it is whole.
void takeSafetyCopy(std::shared_ptr<SqliteStore>& live, const QString& dbFile,
                    const QString& saved) {
    const QString part = saved + kPartSuffix;
    QFile::remove(saved);
    removeStoreFiles(part);
    try {
        if (!live) {
            try {
                live = database_helper_detail::openStoreFile(dbFile, false);
            } catch (const std::exception&) {
                // A store that does not open is copied as it lies; nobody writes it.
            }
        }
        if (live) {
            live->backupTo(part);
        } else {
            copyFile(dbFile, part);
        }
        replaceFile(part, saved);
    } catch (...) {
        removeStoreFiles(part);
        throw;
    }
}

QString defaultBackupFolder() {
    return QDir(paths::appDir()).filePath(QStringLiteral("backups"));
}

// The configured folder when it is set and writable, else the default one (created).
QString backupFolderOf(const AppConfig& config) {
    const QString configured = config.backup_directory.trimmed();
    if (!configured.isEmpty() && DatabaseHelper::isWritable(configured)) return configured;
    const QString folder = defaultBackupFolder();
    if (!QDir().mkpath(folder)) {
        throw AppError(QStringLiteral("Cannot create the folder %1").arg(folder));
    }
    return folder;
}

QString backupPathAt(const QString& folder, const QDateTime& at) {
    return QDir(folder).filePath(kBackupPrefix + at.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                 kBackupSuffix);
}

QString newBackupPath(const QString& folder) {
    return backupPathAt(folder, QDateTime::currentDateTime());
}

// Copies a backup left unfinished (the program killed while it wrote them) are removed: they
// are no backups and nothing else would ever remove them. Called holding g_backupMutex.
void removeUnfinishedBackups(const QString& folder) {
    if (!QDir(folder).exists()) return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : entries) {
        const QString name = f.fileName();
        if (!name.startsWith(kBackupPrefix) || !name.contains(kBackupSuffix + kPartSuffix)) {
            continue;
        }
        if (QFile::remove(f.absoluteFilePath())) {
            qWarning().noquote() << "Removed an unfinished backup: " + f.absoluteFilePath();
        }
    }
}

void removeOldBackups(const QString& folder) {
    try {
        QStringList backups;
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& f : entries) {
            const QString name = f.fileName();
            if (name.startsWith(kBackupPrefix) && name.endsWith(kBackupSuffix)) {
                backups << f.absoluteFilePath();
            }
        }
        if (backups.size() <= kKeptBackups) return;
        std::sort(backups.begin(), backups.end());  // names sort in time order
        for (qsizetype i = 0; i < backups.size() - kKeptBackups; ++i) {
            if (!QFile::remove(backups[i])) {
                throw AppError(QStringLiteral("Cannot delete %1").arg(backups[i]));
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error cleaning up old backups: " + QString::fromUtf8(e.what());
    }
}

// Refuses a file that is not a sound database of this system. `file` is opened read-only;
// `shownAs` names it in the messages.
void checkRestorable(const QString& file, const QString& shownAs) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close_v2);
    auto failure = [&](const QString& what) {
        const QString msg =
            raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        return AppError(QStringLiteral("%1 %2: %3").arg(shownAs, what, msg));
    };
    if (rc != SQLITE_OK) throw failure(QStringLiteral("cannot be opened"));
    // The first column of the first row, or a null string when there is no row.
    auto single = [&](const char* sql) -> QString {
        sqlite3_stmt* raw_stmt = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &raw_stmt, nullptr) != SQLITE_OK) {
            throw failure(QStringLiteral("is not a usable database"));
        }
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw_stmt,
                                                                         sqlite3_finalize);
        const int step = sqlite3_step(raw_stmt);
        if (step == SQLITE_DONE) return {};
        if (step != SQLITE_ROW) throw failure(QStringLiteral("is not a usable database"));
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw_stmt, 0));
        return text ? QString::fromUtf8(text) : QString();
    };
    const QString integrity = single("PRAGMA integrity_check");
    if (integrity != u"ok") {
        // The report can run to many lines; its head names the damage.
        throw AppError(QStringLiteral("%1 is damaged: %2")
                           .arg(shownAs, integrity.section(u'\n', 0, 1).simplified()));
    }
    if (single("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'app_config'")
            .isNull()) {
        throw AppError(
            QStringLiteral("%1 has no app_config table: it is not a database of this system")
                .arg(shownAs));
    }
}

}  // namespace

namespace {

// A backup of the open local store into `folder`; throws on failure. SQLite's online backup
// gives a consistent copy even while another thread writes. It goes under a name of its own
// first, so a copy cut short never looks like a backup; a backup of the same second is then
// replaced in one step.
QString takeBackup(const std::shared_ptr<SqliteStore>& store, const QString& folder) {
    std::lock_guard lock(g_backupMutex);
    removeUnfinishedBackups(folder);
    if (folder != defaultBackupFolder()) removeUnfinishedBackups(defaultBackupFolder());
    const QString target = newBackupPath(folder);
    const QString part = target + kPartSuffix;
    QFile::remove(part);
    try {
        store->backupTo(part);
        replaceFile(part, target);
    } catch (...) {
        removeStoreFiles(part);
        throw;
    }
    removeOldBackups(folder);
    return target;
}

std::shared_ptr<SqliteStore> localFileStore(DatabaseHelper& helper) {
    if (DatabaseHelper::useSqlServer()) {
        throw AppError(QStringLiteral("the SQL Server store has no local database file"));
    }
    auto store = std::dynamic_pointer_cast<SqliteStore>(helper.database());
    if (!store) throw AppError(QStringLiteral("the store has no local database file"));
    return store;
}

}  // namespace

std::optional<QString> DatabaseHelper::backupDatabase(bool force) {
    try {
        const AppConfig config = getAppConfig();
        if (!force && !config.is_backup_enabled) return std::nullopt;
        const auto store = localFileStore(*this);
        const QString folder = backupFolderOf(config);
        if (!QFileInfo::exists(store->path())) return std::nullopt;
        return takeBackup(store, folder);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Database backup failed: " + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

bool DatabaseHelper::isWritable(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    const QString probe = QDir(folder).filePath(QStringLiteral(".test_write"));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = file.write("test") == 4 && file.flush();
    file.close();
    const bool removed = QFile::remove(probe);
    return written && removed;
}

bool DatabaseHelper::restoreDatabase(const QString& path) {
    try {
        restoreDatabaseFrom(path);
        return true;
    } catch (const std::exception&) {
        return false;  // logged
    }
}

namespace {

// Moves the copy of the replaced store into the backup folder under a backup's name, where the
// restore dialog finds it. None (logged) when it cannot be kept.
std::optional<QString> keepAsBackup(const QString& saved, const QString& folder) {
    // Never over another backup (the one just restored may be of this very second): the next
    // free second keeps the names in time order.
    QDateTime at = QDateTime::currentDateTime();
    QString target = backupPathAt(folder, at);
    while (QFileInfo::exists(target)) {
        at = at.addSecs(1);
        target = backupPathAt(folder, at);
    }
    try {
        try {
            replaceFile(saved, target);
        } catch (const std::exception&) {
            copyFile(saved, target);  // another file system
            QFile::remove(saved);
        }
        return target;
    } catch (const std::exception& e) {
        qWarning().noquote() << "The replaced database could not be kept as a backup: " +
                                    QString::fromUtf8(e.what());
        QFile::remove(saved);
        return std::nullopt;
    }
}

}  // namespace

std::optional<QString> DatabaseHelper::restoreDatabaseFrom(const QString& path) {
    try {
        if (useSqlServer()) {
            throw AppError(
                QStringLiteral("the SQL Server store has no local database file to replace"));
        }
        if (!QFileInfo(path).isFile()) {
            throw AppError(QStringLiteral("The file %1 does not exist").arg(path));
        }
        const QString dbFile = paths::databaseFile();
        const QString staged = dbFile + kStagedSuffix;
        const QString saved = dbFile + kSavedSuffix;
        // Where the replaced store is kept: its own backup folder.
        QString keptIn;
        try {
            keptIn = backupFolderOf(getAppConfig());
        } catch (const std::exception&) {
            keptIn = defaultBackupFolder();
            QDir().mkpath(keptIn);
        }

        // 1. The chosen file is proven on a copy of it, with the live store untouched: the
        // chosen file itself is never opened, so nothing (not even a journal) changes it.
        removeStoreFiles(staged);
        copyFile(path, staged);
        try {
            checkRestorable(staged, path);
            // The same open and repair as the live store, so an older backup is upgraded
            // here and a repair that fails refuses it; then what start-up reads first.
            auto proof = database_helper_detail::openStoreFile(staged, true);
            try {
                readConfigurationAndUser(*proof, path);
            } catch (...) {
                proof->close();
                throw;
            }
            proof->close();
            stepHook("staged");
        } catch (...) {
            removeStoreFiles(staged);
            throw;
        }

        // 2. The swap. Holding the helper's lock from here to the end keeps every other
        // caller out: none of them can reopen the old file and write to it meanwhile.
        std::lock_guard lock(database_helper_detail::storeLock());
        std::shared_ptr<SqliteStore>& live = database_helper_detail::localStore();
        const bool hadDatabase = QFileInfo::exists(dbFile);
        try {
            if (hadDatabase) takeSafetyCopy(live, dbFile, saved);
            stepHook("saved");
            closeStore(live);
            removeJournals(dbFile);
            replaceFile(staged, dbFile);
        } catch (...) {
            removeStoreFiles(staged);
            QFile::remove(saved);
            throw;
        }

        try {
            stepHook("swapped");
            live = database_helper_detail::openStoreFile(dbFile, false);
            readConfigurationAndUser(*live, path);
            stepHook("reopened");
        } catch (const std::exception& e) {
            const QString reason = QString::fromUtf8(e.what());
            try {
                closeStore(live);
            } catch (...) {
                live.reset();
            }
            removeJournals(dbFile);
            if (hadDatabase) {
                replaceFile(saved, dbFile);
            } else {
                removeStoreFiles(dbFile);
            }
            throw AppError(QStringLiteral("the restored file did not open, the previous "
                                          "database was put back: %1")
                               .arg(reason));
        }
        if (!hadDatabase) return std::nullopt;
        return keepAsBackup(saved, keptIn);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error restoring database: " + QString::fromUtf8(e.what());
        throw AppError(QString::fromUtf8(e.what()));
    }
}

BackupFileInfo DatabaseHelper::describeBackupFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) throw AppError(QStringLiteral("The file %1 does not exist").arg(path));
    BackupFileInfo info;
    info.fileName = file.fileName();
    const QString name = info.fileName;
    if (name.startsWith(kBackupPrefix) && name.endsWith(kBackupSuffix)) {
        const QString stamp = name.mid(kBackupPrefix.size(),
                                       name.size() - kBackupPrefix.size() - kBackupSuffix.size());
        info.takenAt = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd_HHmmss"));
        info.takenAtFromName = info.takenAt.isValid();
    }
    if (!info.takenAtFromName) info.takenAt = file.lastModified();
    const Rows rows = database()->rawQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM orders WHERE created_at > ?"),
        {DateTime(info.takenAt).toIso()});
    if (!rows.isEmpty()) info.laterSales = rows.first().value(u"n").toLongLong();
    return info;
}

void DatabaseHelper::setRestoreStepHookForTesting(std::function<void(const char*)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_stepHook = std::move(hook);
}

namespace database_helper_detail {

void recoverInterruptedRestore() {
    if (DatabaseHelper::useSqlServer()) return;
    // What a killed backup left in the default folder (a configured folder is cleared by the
    // next backup into it). Never while a backup of this process runs.
    if (std::unique_lock backups(g_backupMutex, std::try_to_lock); backups.owns_lock()) {
        removeUnfinishedBackups(defaultBackupFolder());
    }
    const QString dbFile = paths::databaseFile();
    const QString staged = dbFile + kStagedSuffix;
    const QString saved = dbFile + kSavedSuffix;
    // Never swapped in, or never whole: the store beside them is the one the restore
    // started from.
    for (const QString& unfinished : {staged, saved + kPartSuffix}) {
        if (!QFileInfo::exists(unfinished)) continue;
        removeStoreFiles(unfinished);
        qWarning().noquote() << "Interrupted restore: removed the unfinished copy " + unfinished;
    }
    if (!QFileInfo::exists(saved)) return;

    // The copy of the store taken before the swap. It exists only once it is whole, so the
    // store beside it is either the one it copies or the proven file that replaced it.
    std::shared_ptr<SqliteStore>& live = localStore();
    try {
        live = openStoreFile(dbFile, false);
        readConfigurationAndUser(*live, dbFile);
    } catch (const std::exception& e) {
        try {
            closeStore(live);
        } catch (...) {
            live.reset();
        }
        removeJournals(dbFile);
        replaceFile(saved, dbFile);
        qWarning().noquote() << QStringLiteral(
                                    "Interrupted restore: the database did not open "
                                    "(%1); the previous database was put back from %2")
                                    .arg(QString::fromUtf8(e.what()), saved);
        return;
    }
    QFile::remove(saved);
    qWarning().noquote() << "Interrupted restore: the database opens; removed the previous copy " +
                                saved;
}

}  // namespace database_helper_detail

std::optional<QString> DatabaseHelper::factoryResetTransactions() {
    std::optional<QString> backup;
    if (!useSqlServer()) {
        try {
            const AppConfig config = getAppConfig();
            const auto store = localFileStore(*this);
            backup = takeBackup(store, backupFolderOf(config));
        } catch (const std::exception& e) {
            throw AppError(
                QStringLiteral("No backup could be taken first, so nothing was reset: %1")
                    .arg(QString::fromUtf8(e.what())));
        }
    }
    auto db = database();
    // All or nothing: a reset cut short would leave lines without their orders, balances
    // without their postings.
    db->transaction([](Store& tx) {
        for (const char* table :
             {"orders", "order_items", "order_item_addons", "purchases", "purchase_items",
              "expenses", "daily_closings", "shifts", "vouchers", "wastage_logs", "customer_ledger",
              "supplier_payments", "account_transactions", "customers", "suppliers"}) {
            tx.remove(QString::fromLatin1(table));
        }
        tx.rawUpdate(QStringLiteral("UPDATE accounts SET balance = 0.0"));
        tx.rawUpdate(QStringLiteral("UPDATE items SET stock = 0.0, supplier_id = NULL"));
        _rebuildReportSummaries(tx);
    });
    return backup;
}
