/*
 * Runs the migration's reads and writes on a SQL Server database: each call builds T-SQL, sends it
 * over the engine's one connection and turns the answer into rows of QVariant values. Values go
 * out through toValue and come back through toVariant, with _executeQuery between the tds result
 * and the Rows that callers see. connect must succeed before a query can run; without it
 * _checkConnection throws. Paging and inserting depend on the column metadata that columnsOf keeps
 * per table, and both connect and disconnect empty that cache.
 */
#include "mssql_engine.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>
#include <cmath>

#include "migration_values.h"
#include "store/sqlserver_executor.h"

namespace {

const QString kNotConnected = QStringLiteral("SQL Server is not connected. Call connect() first.");

std::u16string u16(const QString& s) {
    return s.toStdU16String();
}

// A database NULL arrives as monostate and becomes an invalid QVariant, so callers can test for it
// with isNull.
QVariant toVariant(const tds::MssqlValue& v) {
    struct Visitor {
        QVariant operator()(std::monostate) const { return {}; }
        QVariant operator()(long long n) const { return QVariant(static_cast<qint64>(n)); }
        QVariant operator()(double d) const { return QVariant(d); }
        QVariant operator()(bool b) const { return QVariant(b); }
        QVariant operator()(const std::u16string& s) const {
            return QVariant(QString::fromStdU16String(s));
        }
        QVariant operator()(const tds::MssqlBytes& b) const {
            // The bytes are copied into the QByteArray, because the tds result they come from is
            // gone once _executeQuery returns.
            return QVariant(QByteArray(reinterpret_cast<const char*>(b.data()),
                                       static_cast<qsizetype>(b.size())));
        }
        QVariant operator()(const tds::MssqlDateTime& t) const {
            // QTime holds milliseconds, so finer digits are cut off: 123456 microseconds become
            // 123 ms.
            const QTime time(t.hour, t.minute, t.second, t.microsecond / 1000);
            if (t.year == 0) return QVariant(time);  // a TIME column
            // The stored figures are labelled UTC rather than shifted from a local zone. toValue
            // converts to UTC before writing, so 08:30 read from a DATETIME column is written back
            // as 08:30.
            return QVariant(QDateTime(QDate(t.year, t.month, t.day), time, QTimeZone::utc()));
        }
    };
    return std::visit(Visitor{}, v);
}

// The reverse of toVariant for parameters. Types without a case of their own, such as a QTime, are
// sent as their text form.
tds::MssqlValue toValue(const QVariant& v) {
    if (v.isNull()) return std::monostate{};
    if (isIntegerValue(v)) return static_cast<long long>(v.toLongLong());
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Double:
        case QMetaType::Float:
            return v.toDouble();
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return tds::MssqlBytes(b.begin(), b.end());
        }
        case QMetaType::QDateTime: {
            // A date-time in local time or another zone is shifted to UTC here, and only the
            // resulting figures are sent, without an offset.
            const QDateTime u = v.toDateTime().toUTC();
            return tds::MssqlDateTime{u.date().year(),       u.date().month(),  u.date().day(),
                                      u.time().hour(),       u.time().minute(), u.time().second(),
                                      u.time().msec() * 1000};
        }
        default:
            return v.toString().toStdU16String();
    }
}

// The metadata queries give their flags partly as bits and partly as the integers 1 and 0, so both
// forms are accepted. NULL counts as false.
bool flag(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return v.isValid() && !v.isNull() && v.toDouble() > 0;
}

// Builds the WHERE clause from the caller's filter, itself a SQL condition, and a condition of
// this engine. The brackets keep an OR in the filter together: "A = 1 OR B = 2" with "[ID] >
// @after" gives "WHERE (A = 1 OR B = 2) AND [ID] > @after"; without them the key condition would
// bind to B alone. A blank filter and no extra give an empty text.
QString condition(const QString& filter, const QString& extra = {}) {
    QStringList parts;
    if (!filter.trimmed().isEmpty()) parts << u'(' + filter + u')';
    if (!extra.isEmpty()) parts << extra;
    return parts.isEmpty() ? QString() : QStringLiteral("WHERE ") + parts.join(" AND ");
}

// Types ORDER BY refuses.
bool sortable(const QString& type) {
    const QString t = type.toLower();
    return t != u"text" && t != u"ntext" && t != u"image" && t != u"xml" && t != u"geography" &&
           t != u"geometry" && t != u"sql_variant";
}

}  // namespace

MssqlEngine::MssqlEngine(QString host, QString port, QString database, QString user,
                         QString password, tds::MssqlOptions options)
    : _host(std::move(host)),
      _port(std::move(port)),
      _database(std::move(database)),
      _user(std::move(user)),
      _password(std::move(password)),
      _options(std::move(options)) {}

// The class is final, so this virtual call during destruction reaches the class's own disconnect.
MssqlEngine::~MssqlEngine() {
    disconnect();
}

// The whole text becomes one identifier: "a]b" turns into "[a]]b]", and "dbo.Sales" into
// "[dbo.Sales]", a single name and not a schema with a table.
QString MssqlEngine::quoteName(const QString& name) {
    QString s = name;
    s.replace(u']', QStringLiteral("]]"));
    return u'[' + s + u']';
}

QString MssqlEngine::displayName() const {
    return QStringLiteral("SQL Server (%1:%2/%3)").arg(_host, _port, _database);
}

int MssqlEngine::portNumber() const {
    bool ok = false;
    const int port = _port.toInt(&ok);
    return ok ? port : 1433;
}

// The new connection is held in a local until it is known to be open, so a failed attempt throws
// with the earlier connection and cache untouched. On success the cache is emptied, since its
// metadata was read over the earlier connection.
void MssqlEngine::connect() {
    auto connection = tds::MssqlConnection::connect(_host.toStdString(), portNumber(), u16(_user),
                                                    u16(_password), u16(_database), _options);
    if (!connection || !connection->isOpen()) {
        throw AppError(
            QStringLiteral("Failed to connect to SQL Server database at %1:%2").arg(_host, _port));
    }
    _columns.clear();
    _connection = std::move(connection);
    _connected = true;
}

// May be called repeatedly: once the pointer is reset, a further call finds nothing to close.
void MssqlEngine::disconnect() {
    if (_connection) _connection->close();
    _connection.reset();
    _columns.clear();
    _connected = false;
}

void MssqlEngine::_checkConnection() const {
    if (!_connected || !_connection) throw EngineStateError(kNotConnected);
}

// Column names are taken from the first row, so a result without rows gives an empty list and no
// names.
Rows MssqlEngine::_executeQuery(const QString& sql, const Params& params) {
    _checkConnection();
    const tds::MssqlResult result = _connection->query(u16(sql), params);
    Rows rows;
    if (result.rows.empty()) return rows;
    // Each name takes the value of the first column of that name, compared without case.
    const tds::MssqlColumns& columns = result.rows.front().columns();
    QStringList names;
    QList<int> source;
    for (const tds::MssqlColumn& c : columns) {
        const QString name = QString::fromStdU16String(c.name);
        // A name met before takes over that column's source index. Columns ID, Name, id get the
        // sources 0, 1, 0, so ID and id both carry the value of the first column.
        int first = static_cast<int>(names.size());
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
                first = source[i];
                break;
            }
        }
        names << name;
        source << first;
    }
    // Compared with case, once for the whole result: ID and id still count as distinct. Only a
    // result that repeats a name exactly has its rows built with set instead of append.
    bool distinct = true;
    for (int i = 0; i < names.size() && distinct; ++i) {
        for (int j = 0; j < i; ++j) distinct = distinct && names[j] != names[i];
    }
    rows.reserve(static_cast<qsizetype>(result.rows.size()));
    for (const tds::MssqlRow& r : result.rows) {
        Row row;
        row.reserve(static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = toVariant(r[static_cast<std::size_t>(source[i])]);
            if (distinct) {
                row.append(names[i], v);
            } else {
                row.set(names[i], v);
            }
        }
        rows << row;
    }
    return rows;
}

// The query asks for no order, so callers must not rely on the sequence of the names.
QStringList MssqlEngine::getTables() {
    QStringList out;
    for (const Row& r : _executeQuery(QStringLiteral(
             "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE' "
             "AND TABLE_NAME NOT LIKE 'sys%' AND TABLE_NAME NOT LIKE 'dtproperties'"))) {
        out << r.value(u"TABLE_NAME").toString();
    }
    return out;
}

// QUOTENAME makes OBJECT_ID read the parameter as one identifier even when it holds dots or
// brackets. For a table the server does not know, OBJECT_ID is NULL, no row matches and the list
// is empty.
QList<ColumnMetadata> MssqlEngine::getColumns(const QString& table) {
    QList<ColumnMetadata> out;
    const Rows rows = _executeQuery(
        QStringLiteral(
            "SELECT c.name AS ColumnName, t.name AS DataType, c.is_nullable AS IsNullable, "
            "c.is_identity AS IsIdentity, ISNULL((SELECT 1 FROM sys.index_columns ic JOIN "
            "sys.indexes i ON ic.object_id = i.object_id AND ic.index_id = i.index_id WHERE "
            "ic.object_id = c.object_id AND ic.column_id = c.column_id AND i.is_primary_key = "
            "1), 0) AS IsPrimaryKey FROM sys.columns c JOIN sys.types t ON c.user_type_id = "
            "t.user_type_id WHERE c.object_id = OBJECT_ID(QUOTENAME(@table_name))"),
        {{u"table_name", u16(table)}});
    for (const Row& r : rows) {
        out << ColumnMetadata{r.value(u"ColumnName").toString(), r.value(u"DataType").toString(),
                              flag(r.value(u"IsPrimaryKey")), flag(r.value(u"IsNullable")),
                              flag(r.value(u"IsIdentity"))};
    }
    return out;
}

// A foreign key over several columns gives one entry per column pair, with nothing in the entries
// to show that they belong together.
QList<ForeignKeyMetadata> MssqlEngine::getForeignKeys(const QString& table) {
    QList<ForeignKeyMetadata> out;
    const Rows rows = _executeQuery(
        QStringLiteral(
            "SELECT col_parent.name AS ColumnName, tab_ref.name AS ReferencedTable, "
            "col_ref.name AS ReferencedColumn FROM sys.foreign_keys fk JOIN "
            "sys.foreign_key_columns fkc ON fk.object_id = fkc.constraint_object_id JOIN "
            "sys.tables tab_parent ON fkc.parent_object_id = tab_parent.object_id JOIN "
            "sys.columns col_parent ON fkc.parent_object_id = col_parent.object_id AND "
            "fkc.parent_column_id = col_parent.column_id JOIN sys.tables tab_ref ON "
            "fkc.referenced_object_id = tab_ref.object_id JOIN sys.columns col_ref ON "
            "fkc.referenced_object_id = col_ref.object_id AND fkc.referenced_column_id = "
            "col_ref.column_id WHERE tab_parent.object_id = OBJECT_ID(QUOTENAME(@table_name))"),
        {{u"table_name", u16(table)}});
    for (const Row& r : rows) {
        out << ForeignKeyMetadata{r.value(u"ColumnName").toString(),
                                  r.value(u"ReferencedTable").toString(),
                                  r.value(u"ReferencedColumn").toString()};
    }
    return out;
}

// Takes the filter through the same condition text as the fetch methods, so the count and the
// pages cover the same rows as long as the table does not change.
qint64 MssqlEngine::getRecordCount(const QString& table, const QString& filter) {
    const Rows rows = _executeQuery(QStringLiteral("SELECT COUNT(*) AS cnt FROM ") +
                                    quoteName(table) + u' ' + condition(filter));
    return rows.isEmpty() ? 0 : rows.front().value(u"cnt").toLongLong();
}

// The reference points into the cache: reading another table's columns may move it, and connect or
// disconnect ends it, so use it before any of these. An empty answer is kept too, and a column
// added on the server shows up only after a reconnect.
const QList<ColumnMetadata>& MssqlEngine::columnsOf(const QString& table) {
    auto it = _columns.find(table);
    if (it == _columns.end()) it = _columns.insert(table, getColumns(table));
    return it.value();
}

// Without a limit all matching rows come back in no set order, and the offset is not used.
Rows MssqlEngine::fetchRecords(const QString& table, const QString& filter,
                               std::optional<int> limit, qint64 offset) {
    const QString select = QStringLiteral("SELECT * FROM ") + quoteName(table) + u' ';
    if (!limit) return _executeQuery(select + condition(filter));
    // A stable order: every key column, else every column that can be sorted.
    QStringList order;
    // Pages cut by OFFSET fit together only when every call sorts alike; otherwise a row could
    // appear on two pages or on none.
    for (const ColumnMetadata& c : columnsOf(table)) {
        if (c.isPrimaryKey) order << quoteName(c.name);
    }
    if (order.isEmpty()) {
        for (const ColumnMetadata& c : columnsOf(table)) {
            if (sortable(c.type)) order << quoteName(c.name);
        }
    }
    // T-SQL accepts OFFSET and FETCH only after an ORDER BY, so there is no query to send here. A
    // table without known columns ends here as well.
    if (order.isEmpty()) {
        throw AppError(QStringLiteral("Table %1 has no column to order its rows by").arg(table));
    }
    // An offset of 200 with a limit of 100 gives rows 201 to 300 of that order. The limit must be
    // at least 1, as FETCH NEXT refuses zero.
    return _executeQuery(
        select + condition(filter) + QStringLiteral("\nORDER BY ") +
            order.join(QStringLiteral(", ")) +
            QStringLiteral("\nOFFSET @offset ROWS\nFETCH NEXT @limit ROWS ONLY"),
        {{u"offset", static_cast<long long>(offset)}, {u"limit", static_cast<long long>(*limit)}});
}

// With a one-column key the page starts by key value, so the server need not step over the rows
// already read; other tables fall back to an offset of rowsRead. The cursor carries the position
// between calls, so it must stay with one table and filter. Keys 1, 2, 5, 9 with limit 2: the
// first page leaves lastKey at 2, the second asks for keys above 2 and gets 5 and 9, the third is
// empty.
Rows MssqlEngine::fetchPage(const QString& table, const QString& filter, int limit,
                            PageCursor& cursor) {
    QStringList keys;
    for (const ColumnMetadata& c : columnsOf(table)) {
        if (c.isPrimaryKey) keys << c.name;
    }
    Rows rows;
    if (keys.size() == 1) {
        // Each page continues after the last key read.
        const QString key = quoteName(keys.front());
        // A primary key column cannot hold NULL, so a null lastKey can only mean that no page has
        // been read yet.
        const bool first = cursor.lastKey.isNull();
        Params params;
        if (!first) params.emplace_back(u"after", toValue(cursor.lastKey));
        params.emplace_back(u"limit", static_cast<long long>(limit));
        // OFFSET 0 skips nothing but has to be there, as T-SQL allows FETCH only after an OFFSET
        // clause.
        rows = _executeQuery(QStringLiteral("SELECT * FROM ") + quoteName(table) + u' ' +
                                 condition(filter, first ? QString() : key + " > @after") +
                                 QStringLiteral("\nORDER BY ") + key +
                                 QStringLiteral("\nOFFSET 0 ROWS\nFETCH NEXT @limit ROWS ONLY"),
                             params);
        // An empty page leaves the last key in place, so asking again continues from the same
        // point.
        if (!rows.isEmpty()) cursor.lastKey = rows.back().value(keys.front());
    } else {
        rows = fetchRecords(table, filter, limit, cursor.rowsRead);
    }
    cursor.rowsRead += rows.size();
    return rows;
}

// Returns the identity the server gave the row, else the record's value of the first key column,
// else null. With ID as both key and identity, a record of id 7 and Total 5 deletes the row where
// [ID] = @del_p2, inserts @p0 and @p1 between the IDENTITY_INSERT switches and returns 7.
QVariant MssqlEngine::insertRecord(const QString& table, const Row& record) {
    if (record.isEmpty()) return {};
    const QList<ColumnMetadata>& columns = columnsOf(table);
    QString identity;
    QStringList keys;
    for (const ColumnMetadata& c : columns) {
        if (c.isIdentity && identity.isEmpty()) identity = c.name;
        if (c.isPrimaryKey) keys << c.name;
    }
    // The metadata and the record may spell a column in different case, hence the comparison
    // without it. An absent column and a null value give the same null.
    auto valueOf = [&](const QString& column) -> QVariant {
        for (const auto& [name, value] : record) {
            if (name.compare(column, Qt::CaseInsensitive) == 0) return value;
        }
        return {};
    };
    const bool hasIdentity = !identity.isEmpty();
    const bool keepsIdentity = hasIdentity && !valueOf(identity).isNull();

    Params params;
    QStringList cols, marks;
    for (const auto& [name, value] : record) {
        // The mark is numbered by the parameters gathered so far, so it must be made before its
        // value is added. The key conditions below continue the same count: after @p0 to @p2 the
        // first is @del_p3.
        marks << QStringLiteral("@p%1").arg(params.size());
        cols << quoteName(name);
        params.emplace_back(u16(QStringLiteral("p%1").arg(params.size())), toValue(value));
    }
    const QString t = quoteName(table);
    QStringList batch;
    // The setting belongs to the session, and SQL Server allows it for one table at a time, so the
    // same batch turns it off again after the INSERT.
    if (keepsIdentity) batch << QStringLiteral("SET IDENTITY_INSERT %1 ON;").arg(t);
    QStringList conditions;
    for (const QString& k : keys) {
        const QVariant v = valueOf(k);
        // A comparison with NULL matches no row in SQL, so a key without a value adds no
        // condition; when none is left, the batch has no DELETE.
        if (v.isNull()) continue;
        const QString name = QStringLiteral("del_p%1").arg(params.size());
        conditions << quoteName(k) + QStringLiteral(" = @") + name;
        params.emplace_back(u16(name), toValue(v));
    }
    if (!conditions.isEmpty()) {
        batch << QStringLiteral("DELETE FROM %1 WHERE %2;")
                     .arg(t, conditions.join(QStringLiteral(" AND ")));
    }
    batch << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                 .arg(t, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (keepsIdentity) batch << QStringLiteral("SET IDENTITY_INSERT %1 OFF;").arg(t);
    const bool readBack = hasIdentity && !keepsIdentity;
    // Must stay in the INSERT's batch: SCOPE_IDENTITY sees only its own scope, which also keeps
    // out identities that a trigger creates in other tables.
    if (readBack) batch << QStringLiteral("SELECT SCOPE_IDENTITY() AS [id];");
    const QString sql = batch.join(u'\n');

    if (!readBack) {
        _checkConnection();
        _connection->execute(u16(sql), params);
        if (!keys.isEmpty()) return valueOf(keys.front());
        return {};
    }
    const Rows rows = _executeQuery(sql, params);
    if (rows.isEmpty()) return {};
    const QVariant id = rows.front().value(u"id");
    if (id.isNull()) return {};
    // The server gives the new identity as a decimal number.
    return QVariant(static_cast<qint64>(std::trunc(id.toDouble())));
}

// BEGIN stands outside the try, so a failure to start is passed on without a rollback. A failure
// of the action or of COMMIT leads to a rollback when the connection is still open, and the caller
// gets the original exception.
void MssqlEngine::runInTransaction(const std::function<void()>& action) {
    _checkConnection();
    _connection->execute(u"BEGIN TRANSACTION;");
    try {
        action();
        // The action may have closed the connection, which would leave nothing to commit on.
        _checkConnection();
        _connection->execute(u"COMMIT TRANSACTION;");
    } catch (...) {
        if (_connected && _connection && _connection->isOpen()) {
            try {
                _connection->execute(u"ROLLBACK TRANSACTION;");
            } catch (const std::exception& rollback) {
                // The failure that ended the transaction is the one to report; the server
                // drops an open transaction with the connection anyway.
                qWarning().noquote() << "Rollback failed:" << migration_values::errorText(rollback);
            }
        }
        // The inner handler has finished by now, so this rethrows the action's or the commit's
        // failure, not that of the rollback.
        throw;
    }
}

// Failures of other types, AppError among them, fail the cast and answer false.
bool MssqlEngine::isUniqueViolation(const std::exception& failure) const {
    const auto* e = dynamic_cast<const tds::MssqlException*>(&failure);
    return e && (e->number() == 2627 || e->number() == 2601);
}

QList<double> MssqlEngine::sumColumns(const QString& table, const QStringList& columns) {
    if (columns.isEmpty()) return {};
    QStringList sums;
    for (int i = 0; i < columns.size(); ++i) {
        // Each sum needs a name of its own: unnamed columns would all share the empty name, and
        // _executeQuery would give each the value of the first. The cast to FLOAT also keeps sums
        // of INT columns from overflowing INT.
        sums << QStringLiteral("SUM(CAST(") + quoteName(columns[i]) +
                    QStringLiteral(" AS FLOAT)) AS ") +
                    quoteName(QStringLiteral("s") + QString::number(i));
    }
    const Rows rows = _executeQuery(QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM ") + quoteName(table));
    QList<double> out;
    for (int i = 0; i < columns.size(); ++i) {
        out << (rows.isEmpty() ? 0.0 : rows.front().valueAt(i).toDouble());
    }
    return out;
}

// The engine must be connected, although the store gets a connection of its own. The session takes
// ownership of it, so disconnect here does not close it, and it is no part of a transaction opened
// by runInTransaction.
std::shared_ptr<Store> MssqlEngine::readStore() {
    _checkConnection();
    auto connection = tds::MssqlConnection::connect(_host.toStdString(), portNumber(), u16(_user),
                                                    u16(_password), u16(_database), _options);
    if (!connection || !connection->isOpen()) {
        throw AppError(QStringLiteral("Failed to connect to SQL Server database at ") + _host +
                       u':' + _port);
    }
    return std::make_shared<SqlServerExecutorWrapper>(
        std::make_shared<SqlServerSession>(std::move(connection)));
}
