/*
 * Reads and writes one SQLite file through the C API. Calls reach the database mostly through
 * run(), which takes a prepared statement from a cache keyed by SQL text, binds, steps and
 * collects the rows; inserts and streamed scans step their cached statement themselves. What is
 * learned about a table (key, rowid alias, insert SQL) is kept per connection beside that cache,
 * and both are dropped on disconnect. connect() must come first, since the handle is checked on
 * use, and failures surface as exceptions carrying SQLite's extended code. Reads for other threads
 * go through a store that owns a second, read-only connection.
 */
#include "sqlite_engine.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <utility>

#include "models/result_row.h"
#include "store/sqlite_values.h"
#include "store/store.h"

namespace {

// Reaching this count empties the whole cache instead of evicting single entries, so a statement
// pointer kept elsewhere has to be forgotten at the same moment.
constexpr int kMaxCachedStatements = 128;

const QString kNotConnected = QStringLiteral("Database is not connected. Call connect() first.");

// Joins the caller's filter and an optional paging condition. The parentheses matter because AND
// binds tighter than OR: with the filter a = 1 OR a = 2 and the extra rowid > 50, leaving them out
// would let rows with a = 1 from earlier pages through again. A blank filter adds nothing.
QString whereClause(const QString& filter, const QString& extra = {}) {
    QStringList parts;
    if (!filter.trimmed().isEmpty()) parts << u'(' + filter + u')';
    if (!extra.isEmpty()) parts << extra;
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(" AND ");
}

// Returns a cached statement to a reusable state on every way out, exceptions included. A
// statement left in mid-step would keep its read open and refuse new bindings, and old bindings
// would hold on to their values. The statement itself stays with the cache and is not finalized
// here.
struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

SqliteEngine::SqliteEngine(QString path, Access access) : _path(std::move(path)), _access(access) {}

SqliteEngine::~SqliteEngine() {
    disconnect();
}

sqlite3* SqliteEngine::db() const {
    if (!_db) throw EngineStateError(kNotConnected);
    return _db;
}

QString SqliteEngine::displayName() const {
    return QStringLiteral("SQLite (%1)").arg(_path);
}

// The message and code are taken from the connection before the exception unwinds the stack, so a
// Reset in the caller runs after they have been copied. The extended code is what
// isUniqueViolation() later tells constraint failures apart by. Without a connection the code is
// 0.
void SqliteEngine::fail(const QString& context) const {
    const QString msg = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : kNotConnected;
    throw StoreError(context.isEmpty() ? msg : context + QStringLiteral(": ") + msg,
                     _db ? sqlite3_extended_errcode(_db) : 0);
}

void SqliteEngine::connect() {
    if (_db) return;
    const bool readOnly = _access == Access::ReadOnly;
    // Checked beforehand so that a missing source gets a message naming the path instead of
    // SQLite's general open failure. A directory is refused too.
    if (readOnly && !QFileInfo(_path).isFile()) {
        throw StoreError(QStringLiteral("SQLite database file not found: %1").arg(_path));
    }
    sqlite3* raw = nullptr;
    // One thread uses an engine at a time, so the connection needs no mutex of its own.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(_path.toUtf8().constData(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        // The handle is null when memory for it could not be had, and then there is no message to
        // ask for.
        const QString msg = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : "out of memory";
        sqlite3_close_v2(raw);
        throw StoreError(QStringLiteral("Cannot open %1: %2").arg(_path, msg), rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(raw, 5000);
    // Stored before the setup statements because exec() and run() reach the connection through
    // db(). If one of them fails, the catch below closes it again, so a failed connect leaves the
    // engine unconnected and connect() can be called anew.
    _db = raw;
    try {
        // SQLite keeps this setting per connection and ignores a change inside a transaction, so
        // it is made here, before any transaction can begin.
        exec("PRAGMA foreign_keys = ON;");
        // A target takes many rows in one transaction and checks each reference: a larger
        // page cache keeps the pages it returns to (16 MiB at most).
        if (!readOnly) exec("PRAGMA cache_size = -16384;");
        // The first read of the file: a file that is not a database fails here.
        run(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), {});
    } catch (...) {
        disconnect();
        throw;
    }
}

void SqliteEngine::disconnect() {
    if (!_db) return;
    // Statements go before the connection: sqlite3_close_v2 keeps a connection alive behind the
    // scenes while unfinalized statements remain. The table details are cleared as well, since
    // they hold pointers to these statements. Calling this on an unconnected engine does nothing.
    for (sqlite3_stmt* s : std::as_const(_statements)) sqlite3_finalize(s);
    _statements.clear();
    _tables.clear();
    sqlite3_close_v2(_db);
    _db = nullptr;
}

void SqliteEngine::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The text belongs to SQLite's allocator, so it is copied before being freed and thrown.
        const QString msg = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        throw StoreError(msg, sqlite3_extended_errcode(_db));
    }
}

// Gives the statement for exactly this SQL text, preparing it on first use. The cache owns the
// result: callers reset it but never finalize it, and a later prepare() may destroy it when the
// cache is full.
sqlite3_stmt* SqliteEngine::prepare(const QString& sql) {
    if (auto it = _statements.constFind(sql); it != _statements.constEnd()) return it.value();
    if (_statements.size() >= kMaxCachedStatements) {
        for (sqlite3_stmt* s : std::as_const(_statements)) sqlite3_finalize(s);
        _statements.clear();
        // These pointers name statements that were just finalized. Nulling them makes
        // insertRecord() prepare again from its kept SQL.
        for (TableInfo& info : _tables) info.insertStatement[0] = info.insertStatement[1] = nullptr;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db(), text.constData(), static_cast<int>(text.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        fail({});
    }
    // SQLite prepares blank or comment-only text without an error and gives no statement, which
    // could not be stepped.
    if (!stmt) throw StoreError(QStringLiteral("Empty SQL statement"));
    _statements.insert(sql, stmt);
    return stmt;
}

// The last hidden result columns are left out of the rows. The first of them is written to
// lastHidden on each row, so after the loop it holds the value of the final row; with no rows
// lastHidden is left untouched. Rows are gathered in memory, so the statement is finished before
// the caller acts on them.
Rows SqliteEngine::run(const QString& sql, const QVariantList& args, int hidden,
                       QVariant* lastHidden) {
    sqlite3_stmt* stmt = prepare(sql);
    Reset reset{stmt};
    for (int i = 0; i < args.size(); ++i) {
        // SQLite numbers parameters from 1, the list from 0.
        if (sqlite_values::bind(stmt, i + 1, args[i]) != SQLITE_OK) fail({});
    }
    Rows rows;
    QStringList names;
    const int n = sqlite3_column_count(stmt) - hidden;
    for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    // Of two columns with the same name the last value is kept, as Row::set does.
    const bool distinct = QSet<QString>(names.begin(), names.end()).size() == names.size();
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail({});
        Row row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            if (distinct) {
                // With no repeated names the row can be appended to without looking for an earlier
                // column of that name, a saving that counts on large pages.
                row.append(names[i], sqlite_values::column(stmt, i));
            } else {
                row.set(names[i], sqlite_values::column(stmt, i));
            }
        }
        if (lastHidden) *lastHidden = sqlite_values::column(stmt, n);
        rows.append(std::move(row));
    }
    return rows;
}

QStringList SqliteEngine::getTables() {
    QStringList names;
    const Rows rows = run(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                         "name NOT LIKE 'sqlite_%' AND name NOT LIKE "
                                         "'android_metadata'"),
                          {});
    for (const Row& r : rows) names << r.valueAt(0).toString();
    return names;
}

QList<ColumnMetadata> SqliteEngine::getColumns(const QString& table) {
    const Rows rows = run(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table});
    int keyCount = 0;
    // The pk value is the column's place in the key, counted from 1, and 0 outside it. The key
    // columns are counted in a first pass because the identity flag below depends on the total: in
    // a key of two INTEGER columns neither is an identity.
    for (const Row& r : rows) keyCount += r.value(u"pk").toLongLong() > 0 ? 1 : 0;
    QList<ColumnMetadata> out;
    for (const Row& r : rows) {
        ColumnMetadata c;
        c.name = r.value(u"name").toString();
        c.type = r.value(u"type").toString();
        c.isPrimaryKey = r.value(u"pk").toLongLong() > 0;
        c.isNullable = r.value(u"notnull").toLongLong() == 0;
        // Only a lone INTEGER key is the rowid, which the database assigns.
        c.isIdentity = c.isPrimaryKey && keyCount == 1 && c.type.toUpper() == u"INTEGER";
        out << c;
    }
    return out;
}

QList<ForeignKeyMetadata> SqliteEngine::getForeignKeys(const QString& table) {
    QList<ForeignKeyMetadata> out;
    for (const Row& r : run(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {table})) {
        ForeignKeyMetadata fk{r.value(u"from").toString(), r.value(u"table").toString(),
                              r.value(u"to").toString()};
        // An entry lacking its column or its parent table is dropped. One without a parent column
        // stays: SQLite reports none when the reference simply means the parent's primary key.
        if (fk.columnName.isEmpty() || fk.referencedTable.isEmpty()) continue;
        out << fk;
    }
    return out;
}

qint64 SqliteEngine::getRecordCount(const QString& table, const QString& filter) {
    const Rows rows = run(QStringLiteral("SELECT COUNT(*) AS cnt FROM ") + quoteIdentifier(table) +
                              whereClause(filter),
                          {});
    return rows.isEmpty() ? 0 : rows.front().value(u"cnt").toLongLong();
}

// Reads the table's layout on first use and keeps it until disconnect, so a change to the columns
// or key in between is not noticed. The reference points into the hash and should not be held
// across a call for another table, which may insert and move entries.
SqliteEngine::TableInfo& SqliteEngine::tableInfo(const QString& table) {
    if (auto it = _tables.find(table); it != _tables.end()) return it.value();
    TableInfo info;
    // Ordering by pk puts the key columns in key order, which need not be their order in the
    // table. Columns outside the key have 0 and come first.
    const Rows cols =
        run(QStringLiteral("SELECT name, pk FROM pragma_table_info(?) ORDER BY pk"), {table});
    QStringList names;
    for (const Row& r : cols) {
        names << r.valueAt(0).toString().toLower();
        if (r.valueAt(1).toLongLong() > 0) info.keyColumns << r.valueAt(0).toString();
    }
    // The rowid under a name no column shadows; WITHOUT ROWID tables have none.
    for (const char* alias : {"rowid", "_rowid_", "oid"}) {
        const QString a = QString::fromLatin1(alias);
        // A real column named rowid would hide the alias and return its own data, so the next
        // alias is tried. If all three names are taken, rowidName stays empty and paging falls
        // back to the key.
        if (names.contains(a)) continue;
        sqlite3_stmt* probe = nullptr;
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(a, quoteIdentifier(table)).toUtf8();
        // Preparing is enough to learn whether the alias resolves; no row is read. One unshadowed
        // alias settles it, as the others would get the same answer, hence the break.
        const bool ok = sqlite3_prepare_v2(db(), sql.constData(), -1, &probe, nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
        if (ok) info.rowidName = a;
        break;
    }
    if (!info.rowidName.isEmpty()) {
        info.orderBy = info.rowidName;
    } else {
        QStringList order;
        for (const QString& k : info.keyColumns) order << quoteIdentifier(k);
        // Without a rowid alias or a key, ordering by all columns still keeps OFFSET pages
        // consistent: rows that tie are equal under this ordering.
        if (order.isEmpty()) {
            for (const Row& r : cols) order << quoteIdentifier(r.valueAt(0).toString());
        }
        info.orderBy = order.join(QStringLiteral(", "));
    }
    return _tables.insert(table, info).value();
}

Rows SqliteEngine::fetchRecords(const QString& table, const QString& filter,
                                std::optional<int> limit, qint64 offset) {
    const TableInfo& info = tableInfo(table);
    QString sql = QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) + whereClause(filter);
    if (!info.orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + info.orderBy;
    // The offset takes effect only together with a limit.
    if (!limit) return run(sql, {});
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    return run(sql, {*limit, offset});
}

// Pages by the last key seen where one column can order the table, so later pages do not step over
// the rows already read. With rowids 1, 2 and 5 and a limit of 2, the first page gives 1 and 2 and
// leaves lastKey at 2; the next asks for rowid > 2 and gives 5. The same cursor must be passed
// back with the same table and filter.
Rows SqliteEngine::fetchPage(const QString& table, const QString& filter, int limit,
                             PageCursor& cursor) {
    const TableInfo& info = tableInfo(table);
    const QString from = quoteIdentifier(table);
    Rows rows;
    if (!info.rowidName.isEmpty() || info.keyColumns.size() == 1) {
        const bool byRowid = !info.rowidName.isEmpty();
        const QString key = byRowid ? info.rowidName : quoteIdentifier(info.keyColumns.front());
        const bool first = cursor.lastKey.isNull();
        // SELECT * does not include an implicit rowid, so it is asked for as one more column at
        // the end and hidden from the rows by run().
        QString sql = QStringLiteral("SELECT *") +
                      (byRowid ? QStringLiteral(", ") + key : QString()) +
                      QStringLiteral(" FROM ") + from +
                      whereClause(filter, first ? QString() : key + QStringLiteral(" > ?")) +
                      QStringLiteral(" ORDER BY ") + key + QStringLiteral(" LIMIT ?");
        QVariantList args;
        if (!first) args << cursor.lastKey;
        args << limit;
        QVariant last;
        rows = run(sql, args, byRowid ? 1 : 0, &last);
        // An empty page leaves the cursor where it was.
        if (!rows.isEmpty()) {
            cursor.lastKey = byRowid ? last : rows.back().value(info.keyColumns.front());
        }
    } else {
        // A key of several columns has no single value to continue from, so the count of rows read
        // so far serves as the offset.
        rows = fetchRecords(table, filter, limit, cursor.rowsRead);
    }
    cursor.rowsRead += rows.size();
    return rows;
}

QVariant SqliteEngine::insertRecord(const QString& table, const Row& record) {
    if (record.isEmpty()) return {};
    TableInfo& info = tableInfo(table);
    // Rows of one table mostly bring the same columns: where their key stands and their
    // statements are worked out once for them.
    bool same = info.lastInsertColumns.size() == record.size();
    // Order counts as well as names, because values are bound by position. Comparing the data
    // pointers first spares the text comparison when the strings share their storage.
    for (int i = 0; same && i < record.size(); ++i) {
        // The names are mostly the very same strings as last time.
        const QString& a = info.lastInsertColumns[i];
        const QString& b = record.nameAt(i);
        same = (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }
    if (!same) {
        info.lastInsertColumns = record.names();
        info.keyPositions.clear();
        for (const QString& k : info.keyColumns) {
            // Names are matched whole and without regard to case, as SQLite does with column
            // names. Escaping keeps a dot or bracket in a name from acting as a pattern. A key
            // column the record lacks gets -1.
            info.keyPositions << static_cast<int>(info.lastInsertColumns.indexOf(
                QRegularExpression(u'^' + QRegularExpression::escape(k) + u'$',
                                   QRegularExpression::CaseInsensitiveOption)));
        }
        info.insertSql[0].clear();
        info.insertSql[1].clear();
        info.insertStatement[0] = info.insertStatement[1] = nullptr;
    }
    // The upsert form needs every key column present and not null. Otherwise a plain insert is
    // used, letting the database assign a rowid key. This is decided per record, since rows with
    // the same columns can differ in whether the key is null; hence two statements are kept.
    bool hasKey = !info.keyPositions.isEmpty();
    for (const int p : std::as_const(info.keyPositions)) {
        hasKey = hasKey && p >= 0 && !record.valueAt(p).isNull();
    }
    QString& sql = info.insertSql[hasKey ? 1 : 0];
    if (sql.isEmpty()) {
        QString cols, marks, updates;
        for (const QString& name : std::as_const(info.lastInsertColumns)) {
            const QString q = quoteIdentifier(name);
            if (!cols.isEmpty()) {
                cols += QStringLiteral(", ");
                marks += QStringLiteral(", ");
            }
            cols += q;
            marks += u'?';
            // Key columns are left out of the update since they already match. For key id and
            // columns id and name, quoting aside, the statement becomes INSERT INTO t (id, name)
            // VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name. A record of key
            // columns alone has nothing to update and ends in DO NOTHING.
            if (hasKey && !info.keyColumns.contains(name, Qt::CaseInsensitive)) {
                if (!updates.isEmpty()) updates += QStringLiteral(", ");
                updates += q + QStringLiteral(" = excluded.") + q;
            }
        }
        sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (") +
              cols + QStringLiteral(") VALUES (") + marks + u')';
        if (hasKey) {
            QStringList keys;
            for (const QString& k : info.keyColumns) keys << quoteIdentifier(k);
            sql += QStringLiteral(" ON CONFLICT (") + keys.join(QStringLiteral(", ")) +
                   (updates.isEmpty() ? QStringLiteral(") DO NOTHING")
                                      : QStringLiteral(") DO UPDATE SET ") + updates);
        }
    }
    // A reference to the slot, not a copy: prepare() may empty the cache and null this slot on the
    // way, and the assignment then stores the new statement in it.
    sqlite3_stmt*& kept = info.insertStatement[hasKey ? 1 : 0];
    if (!kept) kept = prepare(sql);
    sqlite3_stmt* stmt = kept;
    {
        Reset reset{stmt};
        for (int i = 0; i < record.size(); ++i) {
            if (sqlite_values::bind(stmt, i + 1, record.valueAt(i)) != SQLITE_OK) fail({});
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail({});
    }
    // The record's own key, else the rowid the database gave it.
    if (!info.keyPositions.isEmpty() && info.keyPositions.front() >= 0) {
        // For a key of several columns the first one's value stands for the record.
        const QVariant& key = record.valueAt(info.keyPositions.front());
        if (!key.isNull()) return key;
    }
    if (info.rowidName.isEmpty()) return {};
    return QVariant(static_cast<qint64>(sqlite3_last_insert_rowid(_db)));
}

void SqliteEngine::runInTransaction(const std::function<void()>& action) {
    // Outside the try block, so a BEGIN refused because a transaction is already open does not
    // roll that one back.
    exec("BEGIN TRANSACTION;");
    try {
        action();
        // Inside the try block, so a commit that fails, for instance on a lock, is rolled back
        // like a failed action.
        exec("COMMIT;");
    } catch (...) {
        // A disconnected engine has no transaction left to roll back.
        if (_db && !sqlite3_get_autocommit(_db)) {
            sqlite3_exec(_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

void SqliteEngine::beginBulkLoad(const QString& table) {
    _deferredIndexes.clear();
    // Indexes that SQLite made for a UNIQUE or PRIMARY KEY constraint have no SQL text and cannot
    // be dropped, so they are filtered out. The list is read to its end before the first DROP,
    // which would otherwise meet a table still being read.
    const Rows indexes =
        run(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"),
            {table});
    for (const Row& r : indexes) {
        const QString sql = r.valueAt(1).toString();
        // A unique index is a rule of the rows: it must refuse a clash when the row comes.
        if (sql.simplified().startsWith(u"CREATE UNIQUE", Qt::CaseInsensitive)) continue;
        _deferredIndexes << sql;
        run(QStringLiteral("DROP INDEX ") + quoteIdentifier(r.valueAt(0).toString()), {});
    }
}

void SqliteEngine::finishBulkLoad(const QString&) {
    // The list is emptied as it is taken, so a second call creates nothing twice.
    const QStringList indexes = std::exchange(_deferredIndexes, {});
    for (const QString& sql : indexes) run(sql, {});
}

// Needs the extended codes: the plain constraint code would also cover NOT NULL and foreign key
// failures, which give false here.
bool SqliteEngine::isUniqueViolation(const std::exception& failure) const {
    const auto* e = dynamic_cast<const StoreError*>(&failure);
    return e &&
           (e->code() == SQLITE_CONSTRAINT_UNIQUE || e->code() == SQLITE_CONSTRAINT_PRIMARYKEY);
}

QList<double> SqliteEngine::sumColumns(const QString& table, const QStringList& columns) {
    if (columns.isEmpty()) return {};
    QStringList sums;
    for (const QString& c : columns) {
        // A text that reads as a number is stored as one in a number column; what stays
        // text (or a blob) is no number.
        const QString q = quoteIdentifier(c);
        // Values of other types become NULL, which SUM skips: 2, 'abc' and 3.5 add up to 5.5.
        // Without the check SQLite would read a leading number out of text, counting '12 pcs' as
        // 12.
        sums << QStringLiteral("SUM(CASE WHEN typeof(") + q +
                    QStringLiteral(") IN ('integer', 'real') THEN ") + q + QStringLiteral(" END)");
    }
    const Rows rows = run(QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + quoteIdentifier(table),
                          {});
    QList<double> out;
    for (int i = 0; i < columns.size(); ++i) {
        // SUM over no numbers is NULL, which reads as 0.0. The results follow the order of the
        // columns asked for.
        out << (rows.isEmpty() ? 0.0 : rows.front().valueAt(i).toDouble());
    }
    return out;
}

// The application's reads over a read-only engine of its own. Statements that write are
// refused.
class SqliteEngineReadStore final : public Store {
public:
    explicit SqliteEngineReadStore(std::shared_ptr<SqliteEngine> engine)
        : _owner(std::move(engine)), _engine(*_owner) {}

    void execute(const QString&, const Args&) override { refuse(); }
    Rows query(const QString& table, const QueryOptions& o) override {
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
        Args args = o.args;
        // SQLite accepts OFFSET only after a LIMIT, and a negative limit means no limit, so an
        // offset of 20 alone becomes LIMIT -1 OFFSET 20. Both values go after the caller's
        // arguments because their marks stand last in the SQL.
        if (o.limit || o.offset) {
            sql += QStringLiteral(" LIMIT ? OFFSET ?");
            args << o.limit.value_or(-1) << o.offset.value_or(0);
        }
        return rawQuery(sql, args);
    }
    Rows rawQuery(const QString& sql, const Args& args) override {
        readOnly(sql);
        return _engine.run(sql, args);
    }
    qint64 insert(const QString&, const Row&) override { refuse(); }
    int update(const QString&, const Row&, const QString&, const Args&) override { refuse(); }
    int remove(const QString&, const QString&, const Args&) override { refuse(); }
    int rawUpdate(const QString&, const Args&) override { refuse(); }
    // Hands rows over one at a time instead of collecting them, so a large result need not fit in
    // memory. The same row object is moved on for each call, so a callback must copy out what it
    // wants to keep.
    void scan(const QString& sql, const Args& args,
              const std::function<void(const ResultRow&)>& each) override {
        readOnly(sql);
        sqlite3_stmt* stmt = _engine.prepare(sql);
        Reset reset{stmt};
        for (int i = 0; i < args.size(); ++i) {
            if (sqlite_values::bind(stmt, i + 1, args[i]) != SQLITE_OK) _engine.fail({});
        }
        sqlite_values::StatementRow row(stmt);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) return;
            if (rc != SQLITE_ROW) _engine.fail({});
            row.next();
            each(row);
        }
    }
    // Leaves the connection open; it closes when the engine's last owner lets go of it.
    void close() override {}
    bool isOpen() const override { return _engine.isConnected(); }
    QString path() const override { return _engine.path(); }

protected:
    // No BEGIN is sent: this store has no writes to commit or undo, so the body simply runs
    // against it.
    void runTransaction(const std::function<void(Store&)>& body) override { body(*this); }

private:
    [[noreturn]] static void refuse() {
        throw StoreError(QStringLiteral("The migration reads its target back and writes nothing"));
    }
    static void readOnly(const QString& sql) {
        const QString s = sql.trimmed();
        if (!s.startsWith(u"SELECT", Qt::CaseInsensitive) &&
            !s.startsWith(u"WITH", Qt::CaseInsensitive)) {
            refuse();
        }
    }

    // Declared before the reference because members are initialized in this order and _engine is
    // taken from it. It also keeps the connection alive as long as the store.
    std::shared_ptr<SqliteEngine> _owner;
    SqliteEngine& _engine;
};

std::shared_ptr<Store> SqliteEngine::readStore() {
    db();  // not connected: the engine's own error
    // A connection of its own, so that reads may run on other threads beside this engine;
    // it sees what this engine committed.
    auto reader = std::make_shared<SqliteEngine>(_path, Access::ReadOnly);
    // Connected before the store is made, so a caller never gets a store whose connection failed
    // to open.
    reader->connect();
    return std::make_shared<SqliteEngineReadStore>(std::move(reader));
}
