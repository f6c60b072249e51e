/*
 * Copies or empties a SQLite file through short-lived raw connections whose failures surface as
 * StoreError. prepareCleanCopy works out the copy's path, backs the source up into it and then
 * runs emptyDatabase on the copy, while wipe runs emptyDatabase on the given file itself. Nothing
 * is shared between calls. Within one, the source and copy connections close before emptyDatabase
 * opens its own.
 */
#include "target_preparation.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "models/app_error.h"
#include "store/sqlite_values.h"
#include "store/store.h"

namespace {

// One connection opened for the preparation, closed whatever happens.
class Connection {
public:
    // SQLite can hand back a handle even when opening fails, and the message lives in it, so it is
    // read before the close. The close happens here because the destructor does not run for a
    // constructor that throws.
    Connection(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : "out of memory";
            sqlite3_close_v2(_db);
            _db = nullptr;
            throw StoreError(QStringLiteral("Cannot open %1: %2").arg(path, msg), rc);
        }
        sqlite3_extended_result_codes(_db, 1);
        sqlite3_busy_timeout(_db, 5000);
    }
    ~Connection() { sqlite3_close_v2(_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return _db; }

    [[noreturn]] void fail() const {
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(_db)), sqlite3_extended_errcode(_db));
    }
    void exec(const QString& sql, const QVariantList& args = {}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            fail();
        }
        for (int i = 0; i < args.size(); ++i) sqlite_values::bind(stmt, i + 1, args[i]);
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) fail();
    }
    QStringList names(const QString& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            fail();
        }
        QStringList out;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) fail();
        return out;
    }

private:
    sqlite3* _db = nullptr;
};

}  // namespace

QString MigrationTargetPreparation::cleanCopyPath(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString name = suffix.isEmpty()
                             ? info.fileName() + QStringLiteral("_migrated")
                             : info.completeBaseName() + QStringLiteral("_migrated.") + suffix;
    return QDir(info.path()).filePath(name);
}

void MigrationTargetPreparation::emptyDatabase(const QString& path, const QStringList& keep) {
    Connection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    const QStringList tables = db.names(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND "
        "name NOT LIKE 'android_metadata'"));
    // sqlite_sequence exists only once an AUTOINCREMENT table has been created; without this check
    // the DELETE below would fail on other files.
    const bool hasSequence =
        !db.names(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence'"))
             .isEmpty();
    db.exec(QStringLiteral("BEGIN IMMEDIATE;"));
    try {
        for (const QString& t : tables) {
            if (keep.contains(t, Qt::CaseInsensitive)) continue;
            db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(t));
            if (hasSequence) {
                db.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {t});
            }
        }
        db.exec(QStringLiteral("COMMIT;"));
    } catch (...) {
        // Some errors make SQLite roll back by itself, and a second ROLLBACK would then fail. The
        // plain sqlite3_exec ignores its own result, so the first error is the one rethrown.
        if (!sqlite3_get_autocommit(db.get())) {
            sqlite3_exec(db.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        }
        throw;
    }
    // VACUUM cannot run inside a transaction, so it follows COMMIT.
    db.exec(QStringLiteral("VACUUM;"));
}

void MigrationTargetPreparation::wipe(const QString& path) {
    emptyDatabase(path, {QStringLiteral("app_config")});
}

QString MigrationTargetPreparation::prepareCleanCopy(const QString& path) {
    const QString copy = cleanCopyPath(path);
    // A journal or WAL left by an earlier copy would be taken as belonging to the new file, so
    // they go together.
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-journal"));
    QFile::remove(copy + QStringLiteral("-wal"));
    try {
        // A missing source is no error: emptyDatabase below then creates the file.
        if (QFileInfo(path).isFile()) {
            Connection from(path, SQLITE_OPEN_READONLY);
            Connection to(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            // SQLite stores a failed init's error in the destination connection.
            sqlite3_backup* b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
            if (!b) to.fail();
            const int rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) {
                // The reader's error names the cause (a file that is not a database).
                if (sqlite3_errcode(from.get()) != SQLITE_OK) from.fail();
                throw StoreError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
            }
        }
        emptyDatabase(copy);
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
    return copy;
}
