#include "sqlite_store.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "models/app_error.h"
#include "sqlite_values.h"

namespace {

constexpr int kMaxCachedStatements = 256;

// Whether this process may write `path` (a file or a folder). Root may write what its mode
// bits deny, so the answer comes from the system, not from the bits.
bool writable(const QString& path) {
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

// What keeps the file at `path` from being written: the file itself, its folder, or nothing
// that can be named (an empty text).
QString readOnlyPart(const QString& path) {
    const QFileInfo file(path);
    if (file.exists() && !writable(path)) return QStringLiteral("the file is read-only");
    if (!writable(file.absolutePath()))
        return QStringLiteral("its folder %1 is read-only").arg(file.absolutePath());
    return {};
}

StoreError readOnlyError(const QString& path, const QString& part, int code) {
    return StoreError(QStringLiteral("The database file %1 cannot be written: %2. Allow writing "
                                     "to it and start the program again.")
                          .arg(QDir::toNativeSeparators(path), part),
                      code);
}

// A new database file readable by its owner only; SQLite would create it with the default
// mode. Its journals take the file's mode.
void createOwnerOnly(const QString& path) {
    if (path.isEmpty() || path.startsWith(u':') || QFileInfo::exists(path)) return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.close();
    }
    // Not created (a folder that cannot be written): SQLite's open reports it.
}

// Resets a statement when the scope ends, whatever happened.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

// The handle a transaction body receives. It forwards to the store and refuses to be used
// once its transaction has ended.
class SqliteStore::TxHandle final : public Store {
public:
    explicit TxHandle(SqliteStore& store) : _store(store) {}
    void end() { _active = false; }

    void execute(const QString& sql, const Args& args) override { s().execute(sql, args); }
    Rows query(const QString& table, const QueryOptions& o) override { return s().query(table, o); }
    Rows rawQuery(const QString& sql, const Args& args) override { return s().rawQuery(sql, args); }
    qint64 insert(const QString& table, const Row& v) override { return s().insert(table, v); }
    int update(const QString& table, const Row& v, const QString& w, const Args& a) override {
        return s().update(table, v, w, a);
    }
    int remove(const QString& table, const QString& w, const Args& a) override {
        return s().remove(table, w, a);
    }
    int rawUpdate(const QString& sql, const Args& args) override {
        return s().rawUpdate(sql, args);
    }
    void close() override { throw StoreError("A store cannot be closed inside a transaction"); }
    bool isOpen() const override { return _active && _store.isOpen(); }
    QString path() const override { return _store.path(); }

protected:
    void runTransaction(const std::function<void(Store&)>& body) override {
        s().runTransaction(body);
    }

private:
    SqliteStore& s() const {
        if (!_active) throw StoreError("The transaction has already ended");
        return _store;
    }
    SqliteStore& _store;
    bool _active = true;
};

SqliteStore::SqliteStore(sqlite3* db, QString path) : _db(db), _path(std::move(path)) {}

SqliteStore::~SqliteStore() {
    try {
        close();
    } catch (...) {
    }
}

std::shared_ptr<SqliteStore> SqliteStore::open(const QString& path,
                                               const SqliteOpenCallbacks& callbacks) {
    createOwnerOnly(path);
    sqlite3* raw = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc =
        sqlite3_open_v2(file.constData(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        if (raw) sqlite3_close_v2(raw);
        const QString part = readOnlyPart(path);
        if (!part.isEmpty()) throw readOnlyError(path, part, rc);
        throw StoreError(QStringLiteral("Cannot open database %1: %2").arg(path, msg), rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    std::shared_ptr<SqliteStore> store(new SqliteStore(raw, path));

    // SQLite opens a file it may not write read-only without a word, and reads a file in a
    // folder where it cannot make its journal; every later write would fail. Refuse both
    // now, naming the file.
    const QString part = readOnlyPart(path);
    if (sqlite3_db_readonly(raw, "main") == 1 || !part.isEmpty()) {
        store->close();
        throw readOnlyError(path, part.isEmpty() ? QStringLiteral("it opens read-only") : part,
                            SQLITE_READONLY);
    }

    try {
        if (callbacks.configure) callbacks.configure(*store);
        // Reading the version is the first statement that touches the file: a file that is
        // no database fails here, before anything is written to it.
        const Rows v = store->rawQuery(QStringLiteral("PRAGMA user_version"));
        const int stored = v.isEmpty() ? 0 : v.front().valueAt(0).toInt();
        if (stored == 0) {
            store->beginTransaction(true);
            try {
                if (callbacks.create) callbacks.create(*store);
                store->execute(QStringLiteral("PRAGMA user_version = %1").arg(callbacks.version));
                store->endTransaction(true);
            } catch (...) {
                store->endTransaction(false);
                throw;
            }
        } else if (stored != callbacks.version) {
            store->execute(QStringLiteral("PRAGMA user_version = %1").arg(callbacks.version));
        }
        if (callbacks.open) callbacks.open(*store);
    } catch (const StoreError& e) {
        store->close();
        throw StoreError(QStringLiteral("Cannot open database %1: %2").arg(path, e.message()),
                         e.code());
    }
    return store;
}

sqlite3* SqliteStore::db() const {
    if (!_db) throw StoreError("The database is closed");
    return _db;
}

void SqliteStore::fail(const QString& what) const {
    const int code = _db ? sqlite3_extended_errcode(_db) : SQLITE_MISUSE;
    const QString msg = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QStringLiteral("closed");
    throw StoreError(QStringLiteral("%1: %2").arg(what, msg), code);
}

sqlite3_stmt* SqliteStore::prepare(const QString& sql) {
    if (auto it = _statements.constFind(sql); it != _statements.constEnd()) return it.value();
    if (_statements.size() >= kMaxCachedStatements) {
        for (sqlite3_stmt* s : std::as_const(_statements)) sqlite3_finalize(s);
        _statements.clear();
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db(), text.constData(), static_cast<int>(text.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, &tail) != SQLITE_OK) {
        fail(QStringLiteral("SQL error in \"%1\"").arg(sql));
    }
    if (!stmt) throw StoreError(QStringLiteral("Empty SQL statement"));
    _statements.insert(sql, stmt);
    return stmt;
}

void SqliteStore::bind(sqlite3_stmt* stmt, const Args& args) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != args.size()) {
        throw StoreError(
            QStringLiteral("Expected %1 arguments, got %2").arg(expected).arg(args.size()));
    }
    for (int i = 0; i < args.size(); ++i) {
        const int idx = i + 1;
        const int rc = sqlite_values::bind(stmt, idx, args[i]);
        if (rc != SQLITE_OK) fail(QStringLiteral("Cannot bind argument %1").arg(idx));
    }
}

Rows SqliteStore::run(const QString& sql, const Args& args, bool wantRows) {
    sqlite3_stmt* stmt = prepare(sql);
    StatementReset reset{stmt};
    bind(stmt, args);
    Rows rows;
    QStringList names;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(QStringLiteral("SQL error in \"%1\"").arg(sql));
        if (!wantRows) continue;
        const int n = sqlite3_column_count(stmt);
        if (names.isEmpty()) {
            for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt, i));
        }
        Row row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.set(names[i], sqlite_values::column(stmt, i));
        rows.append(std::move(row));
    }
    return rows;
}

void SqliteStore::execute(const QString& sql, const Args& args) {
    std::lock_guard lock(_mutex);
    if (args.isEmpty()) {
        // Without arguments the text may hold several statements.
        char* err = nullptr;
        if (sqlite3_exec(db(), sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = err ? QString::fromUtf8(err) : QString();
            sqlite3_free(err);
            throw StoreError(QStringLiteral("SQL error in \"%1\": %2").arg(sql, msg),
                             sqlite3_extended_errcode(_db));
        }
        return;
    }
    run(sql, args, false);
}

Rows SqliteStore::query(const QString& table, const QueryOptions& o) {
    QString sql = QStringLiteral("SELECT ");
    if (o.columns.isEmpty()) {
        sql += u'*';
    } else {
        QStringList cols;
        for (const QString& c : o.columns) cols << quoteIdentifier(c);
        sql += cols.join(QStringLiteral(", "));
    }
    sql += QStringLiteral(" FROM ") + quoteIdentifier(table);
    if (!o.where.isEmpty()) sql += QStringLiteral(" WHERE ") + o.where;
    if (!o.orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + o.orderBy;
    if (o.limit || o.offset) sql += QStringLiteral(" LIMIT %1").arg(o.limit.value_or(-1));
    if (o.offset) sql += QStringLiteral(" OFFSET %1").arg(*o.offset);
    std::lock_guard lock(_mutex);
    return run(sql, o.args, true);
}

Rows SqliteStore::rawQuery(const QString& sql, const Args& args) {
    std::lock_guard lock(_mutex);
    return run(sql, args, true);
}

qint64 SqliteStore::insert(const QString& table, const Row& values) {
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(table);
    Args args;
    if (values.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QString cols, marks;
        args.reserve(values.size());
        for (const auto& [name, value] : values) {
            if (!cols.isEmpty()) {
                cols += QStringLiteral(", ");
                marks += QStringLiteral(", ");
            }
            cols += quoteIdentifier(name);
            marks += u'?';
            args << value;
        }
        sql += QStringLiteral(" (") + cols + QStringLiteral(") VALUES (") + marks + u')';
    }
    std::lock_guard lock(_mutex);
    run(sql, args, false);
    return sqlite3_last_insert_rowid(_db);
}

int SqliteStore::update(const QString& table, const Row& values, const QString& where,
                        const Args& args) {
    if (values.isEmpty()) return 0;
    QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET ");
    Args all;
    all.reserve(values.size() + args.size());
    bool firstCol = true;
    for (const auto& [name, value] : values) {
        if (!firstCol) sql += QStringLiteral(", ");
        firstCol = false;
        sql += quoteIdentifier(name) + QStringLiteral(" = ?");
        all << value;
    }
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    all += args;
    std::lock_guard lock(_mutex);
    run(sql, all, false);
    return sqlite3_changes(_db);
}

int SqliteStore::remove(const QString& table, const QString& where, const Args& args) {
    QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(table);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    std::lock_guard lock(_mutex);
    run(sql, args, false);
    return sqlite3_changes(_db);
}

int SqliteStore::rawUpdate(const QString& sql, const Args& args) {
    std::lock_guard lock(_mutex);
    run(sql, args, false);
    return sqlite3_changes(_db);
}

void SqliteStore::beginTransaction(bool exclusive) {
    if (_depth == 0) {
        execute(exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        execute(QStringLiteral("SAVEPOINT sp%1").arg(_depth));
    }
    ++_depth;
}

void SqliteStore::endTransaction(bool commit) {
    --_depth;
    if (_depth == 0) {
        if (commit) {
            execute(QStringLiteral("COMMIT"));
        } else if (_db && !sqlite3_get_autocommit(_db)) {
            execute(QStringLiteral("ROLLBACK"));
        }
    } else {
        const QString sp = QStringLiteral("sp%1").arg(_depth);
        if (!commit) execute(QStringLiteral("ROLLBACK TO ") + sp);
        execute(QStringLiteral("RELEASE ") + sp);
    }
}

void SqliteStore::runTransaction(const std::function<void(Store&)>& body) {
    std::lock_guard lock(_mutex);
    beginTransaction(false);
    TxHandle handle(*this);
    try {
        body(handle);
        handle.end();
    } catch (...) {
        handle.end();
        try {
            endTransaction(false);
        } catch (...) {
        }
        throw;
    }
    try {
        endTransaction(true);
    } catch (...) {
        // A failed COMMIT leaves the transaction open: roll it back so nothing half-made
        // stays behind.
        if (_depth == 0 && _db && !sqlite3_get_autocommit(_db)) {
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

void SqliteStore::close() {
    std::lock_guard lock(_mutex);
    if (!_db) return;
    for (sqlite3_stmt* s : std::as_const(_statements)) sqlite3_finalize(s);
    _statements.clear();
    const int rc = sqlite3_close(_db);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(_db));
        sqlite3_close_v2(_db);
        _db = nullptr;
        throw StoreError(QStringLiteral("Cannot close database: %1").arg(msg), rc);
    }
    _db = nullptr;
}

bool SqliteStore::isOpen() const {
    std::lock_guard lock(_mutex);
    return _db != nullptr;
}

void SqliteStore::backupTo(const QString& destination) {
    std::lock_guard lock(_mutex);
    createOwnerOnly(destination);
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(destination.toUtf8().constData(), &dest,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString msg = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString();
        if (dest) sqlite3_close(dest);
        throw StoreError(QStringLiteral("Cannot create %1: %2").arg(destination, msg));
    }
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", db(), "main");
    if (!b) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(dest);
        throw StoreError(QStringLiteral("Cannot back up to %1: %2").arg(destination, msg));
    }
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close(dest);
    if (rc != SQLITE_DONE) {
        throw StoreError(QStringLiteral("Backup to %1 failed: %2").arg(destination, msg), rc);
    }
}
