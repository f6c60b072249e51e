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
// Reading connections beside the writer: enough for a reload, a scan and a search at once.
constexpr size_t kMaxReaders = 4;
constexpr int kBusyTimeoutMs = 5000;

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

// A SELECT (or WITH) statement: it may run on a reading connection.
bool isSelect(const QString& sql) {
    qsizetype i = 0;
    while (i < sql.size() && sql[i].isSpace()) ++i;
    const QStringView rest = QStringView(sql).mid(i);
    return rest.startsWith(u"SELECT", Qt::CaseInsensitive) ||
           rest.startsWith(u"WITH", Qt::CaseInsensitive);
}

// Binds `args` to the placeholders of `stmt`, in order.
void bindArgs(sqlite3_stmt* stmt, const Args& args) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != args.size()) {
        throw StoreError(
            QStringLiteral("Expected %1 arguments, got %2").arg(expected).arg(args.size()));
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args[i];
        const int idx = i + 1;
        const int rc = sqlite_values::bind(stmt, idx, v);
        if (rc != SQLITE_OK) {
            sqlite3* db = sqlite3_db_handle(stmt);
            throw StoreError(QStringLiteral("Cannot bind argument %1: %2")
                                 .arg(idx)
                                 .arg(QString::fromUtf8(sqlite3_errmsg(db))),
                             sqlite3_extended_errcode(db));
        }
    }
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

// One SQLite connection with its cache of prepared statements.
struct SqliteStore::Connection {
    explicit Connection(sqlite3* handle) : db(handle) {}
    ~Connection() { close(); }

    sqlite3_stmt* prepare(const QString& sql) {
        if (auto it = statements.constFind(sql); it != statements.constEnd()) return it.value();
        if (statements.size() >= kMaxCachedStatements) finalizeAll();
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(handle(), text.constData(), static_cast<int>(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt, &tail) != SQLITE_OK) {
            fail(QStringLiteral("SQL error in \"%1\"").arg(sql));
        }
        if (!stmt) throw StoreError(QStringLiteral("Empty SQL statement"));
        statements.insert(sql, stmt);
        return stmt;
    }
    void finalizeAll() {
        for (sqlite3_stmt* s : std::as_const(statements)) sqlite3_finalize(s);
        statements.clear();
    }
    sqlite3* handle() const {
        if (!db) throw StoreError("The database is closed");
        return db;
    }
    [[noreturn]] void fail(const QString& what) const {
        const int code = db ? sqlite3_extended_errcode(db) : SQLITE_MISUSE;
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("closed");
        throw StoreError(QStringLiteral("%1: %2").arg(what, msg), code);
    }
    // Closes the connection; the error text when SQLite refused a clean close.
    QString close() {
        if (!db) return {};
        finalizeAll();
        QString error;
        if (sqlite3_close(db) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close_v2(db);
        }
        db = nullptr;
        return error;
    }

    sqlite3* db;
    QHash<QString, sqlite3_stmt*> statements;
};

// A read-only connection, used by one reader at a time.
struct SqliteStore::Reader {
    explicit Reader(sqlite3* handle) : connection(handle) {}
    Connection connection;
    std::mutex mutex;
};

// The connection a read runs on, held for the read: a reader's lock, or the writer's.
class SqliteStore::ReaderLease {
public:
    // Locks the reader (it outlives a close that drops it meanwhile).
    explicit ReaderLease(std::shared_ptr<Reader> reader)
        : _keep(std::move(reader)), _connection(_keep->connection), _reader(_keep->mutex) {}
    ReaderLease(std::shared_ptr<Reader> reader, std::unique_lock<std::mutex> locked)
        : _keep(std::move(reader)), _connection(_keep->connection), _reader(std::move(locked)) {}
    ReaderLease(Connection& c, std::unique_lock<std::recursive_mutex> writer)
        : _connection(c), _writer(std::move(writer)) {}
    Connection& connection() const { return _connection; }

private:
    std::shared_ptr<Reader> _keep;
    Connection& _connection;
    std::unique_lock<std::mutex> _reader;
    std::unique_lock<std::recursive_mutex> _writer;
};

SqliteStore::SqliteStore(sqlite3* db, QString path)
    : _writer(std::make_unique<Connection>(db)), _path(std::move(path)) {}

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
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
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
        // Readers beside the writer only when they cannot block it: a WAL file on disk.
        const Rows mode = store->rawQuery(QStringLiteral("PRAGMA journal_mode"));
        store->_readsBeside =
            !path.isEmpty() && !path.startsWith(u':') && !mode.isEmpty() &&
            mode.front().valueAt(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0;
    } catch (const StoreError& e) {
        store->close();
        throw StoreError(QStringLiteral("Cannot open database %1: %2").arg(path, e.message()),
                         e.code());
    }
    return store;
}

sqlite3* SqliteStore::db() const {
    return _writer->handle();
}

SqliteStore::ReaderLease SqliteStore::leaseFor(const QString& sql) {
    {
        std::unique_lock list(_readersMutex);
        if (_closed) throw StoreError("The database is closed");
        // A transaction's own thread reads what it wrote: on the writer.
        const bool inOwnTransaction = _transactionThread == std::this_thread::get_id();
        if (_readsBeside && !inOwnTransaction && isSelect(sql)) {
            for (const auto& r : _readers) {
                std::unique_lock lock(r->mutex, std::try_to_lock);
                if (lock.owns_lock()) return ReaderLease(r, std::move(lock));
            }
            if (_readers.size() < kMaxReaders) {
                sqlite3* raw = nullptr;
                if (sqlite3_open_v2(_path.toUtf8().constData(), &raw,
                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                    nullptr) == SQLITE_OK) {
                    sqlite3_extended_result_codes(raw, 1);
                    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
                    _readers.push_back(std::make_shared<Reader>(raw));
                    return ReaderLease(_readers.back());
                }
                if (raw) sqlite3_close_v2(raw);
                // No reader to be had: the writer serves.
            } else {
                // Every reader is busy: wait for one, leaving the list to others meanwhile.
                std::shared_ptr<Reader> r =
                    _readers[std::hash<std::thread::id>{}(std::this_thread::get_id()) %
                             _readers.size()];
                list.unlock();
                return ReaderLease(std::move(r));
            }
        }
    }
    return ReaderLease(*_writer, std::unique_lock(_mutex));
}

Rows SqliteStore::run(Connection& c, const QString& sql, const Args& args, bool wantRows) {
    sqlite3_stmt* stmt = c.prepare(sql);
    StatementReset reset{stmt};
    bindArgs(stmt, args);
    Rows rows;
    QStringList names;
    bool distinct = true;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) c.fail(QStringLiteral("SQL error in \"%1\"").arg(sql));
        if (!wantRows) continue;
        const int n = sqlite3_column_count(stmt);
        if (names.isEmpty()) {
            for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt, i));
            QStringList once = names;
            distinct = once.removeDuplicates() == 0;
        }
        Row row;
        row.reserve(n);
        // A repeated name keeps the last value; without repeats no column need be looked up.
        for (int i = 0; i < n; ++i) {
            if (distinct) {
                row.append(names[i], sqlite_values::column(stmt, i));
            } else {
                row.set(names[i], sqlite_values::column(stmt, i));
            }
        }
        rows.append(std::move(row));
    }
    return rows;
}

void SqliteStore::scanOn(Connection& c, const QString& sql, const Args& args,
                         const std::function<void(const ResultRow&)>& each) {
    sqlite3_stmt* stmt = c.prepare(sql);
    StatementReset reset{stmt};
    bindArgs(stmt, args);
    sqlite_values::StatementRow row(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) c.fail(QStringLiteral("SQL error in \"%1\"").arg(sql));
        row.next();
        each(row);
    }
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
                             sqlite3_extended_errcode(db()));
        }
        return;
    }
    run(*_writer, sql, args, false);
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
    const ReaderLease lease = leaseFor(sql);
    return run(lease.connection(), sql, o.args, true);
}

Rows SqliteStore::rawQuery(const QString& sql, const Args& args) {
    const ReaderLease lease = leaseFor(sql);
    return run(lease.connection(), sql, args, true);
}

void SqliteStore::scan(const QString& sql, const Args& args,
                       const std::function<void(const ResultRow&)>& each) {
    const ReaderLease lease = leaseFor(sql);
    scanOn(lease.connection(), sql, args, each);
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
    run(*_writer, sql, args, false);
    return sqlite3_last_insert_rowid(db());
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
    run(*_writer, sql, all, false);
    return sqlite3_changes(db());
}

int SqliteStore::remove(const QString& table, const QString& where, const Args& args) {
    QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(table);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    std::lock_guard lock(_mutex);
    run(*_writer, sql, args, false);
    return sqlite3_changes(db());
}

int SqliteStore::rawUpdate(const QString& sql, const Args& args) {
    std::lock_guard lock(_mutex);
    run(*_writer, sql, args, false);
    return sqlite3_changes(db());
}

void SqliteStore::beginTransaction(bool exclusive) {
    if (_depth == 0) {
        execute(exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        execute(QStringLiteral("SAVEPOINT sp%1").arg(_depth));
    }
    ++_depth;
    if (_depth == 1) {
        std::lock_guard list(_readersMutex);
        _transactionThread = std::this_thread::get_id();
    }
}

void SqliteStore::endTransaction(bool commit) {
    --_depth;
    if (_depth == 0) {
        {
            std::lock_guard list(_readersMutex);
            _transactionThread = {};
        }
        sqlite3* raw = _writer->db;
        if (commit) {
            execute(QStringLiteral("COMMIT"));
        } else if (raw && !sqlite3_get_autocommit(raw)) {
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
    TransactionHandle handle(*this);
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
        sqlite3* raw = _writer->db;
        if (_depth == 0 && raw && !sqlite3_get_autocommit(raw)) {
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

void SqliteStore::close() {
    std::lock_guard lock(_mutex);
    std::vector<std::shared_ptr<Reader>> readers;
    {
        std::lock_guard list(_readersMutex);
        _closed = true;
        readers.swap(_readers);
    }
    // Readers first, each once its read has ended, so that the writer closes last and
    // folds the write-ahead log back into the file.
    for (const auto& r : readers) {
        std::lock_guard reading(r->mutex);
        r->connection.close();
    }
    const QString error = _writer->close();
    if (!error.isEmpty()) throw StoreError(QStringLiteral("Cannot close database: %1").arg(error));
}

bool SqliteStore::isOpen() const {
    std::lock_guard lock(_mutex);
    return _writer->db != nullptr;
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
