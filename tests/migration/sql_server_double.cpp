/*
 * Plays the part of SQL Server on an in-memory SQLite database. A request's batch is split into
 * statements, each is recognised by its text, and it is either answered from the recorded table
 * definitions or rewritten for SQLite and run, with the results written to the reply as they come.
 * Failures are thrown as ServerError and become an error token in one place, at the end of the
 * batch. Tables have to be made through createTable, because the metadata answers, name lookups
 * and identity checks rely on the definitions it stores. Serving a request and reading rows for a
 * test share one mutex; creating tables takes no lock, so do that before requests arrive.
 */
#include "sql_server_double.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <stdexcept>

#include "services/schema.h"

using tdsfixture::ColumnSpec;
using tdsfixture::Param;
using tdsfixture::Reply;
using tdsfixture::Request;
using tdsfixture::Value;

namespace {

// Carries the error number and text that the client will see. It has no base class, so only a
// handler for this very type catches it.
struct ServerError {
    int number;
    QString message;
};

std::u16string u16(const QString& s) {
    return s.toStdU16String();
}

// "[a]]b].[c]" style names become "a]b"."c" for SQLite.
QString translateNames(const QString& sql) {
    QString out;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != u'[') {
            out += sql[i];
            continue;
        }
        QString name;
        ++i;
        for (; i < sql.size(); ++i) {
            if (sql[i] == u']') {
                // A doubled bracket inside a name stands for one bracket; a single one ends the
                // name.
                if (i + 1 < sql.size() && sql[i + 1] == u']') {
                    name += u']';
                    ++i;
                    continue;
                }
                break;
            }
            name += sql[i];
        }
        // SQLite escapes a quote in a quoted name by doubling it, so [x"y] becomes "x""y".
        name.replace(u'"', QStringLiteral("\"\""));
        out += u'"' + name + u'"';
    }
    return out;
}

void bindParam(sqlite3_stmt* stmt, const Param& p) {
    const int idx = sqlite3_bind_parameter_index(stmt, QString::fromStdU16String(p.name).toUtf8());
    // All statements of a batch get the full parameter list, so a parameter that this statement
    // doesn't mention is normal and is skipped.
    if (idx == 0) return;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                sqlite3_bind_int64(stmt, idx, v);
            } else if constexpr (std::is_same_v<T, double>) {
                sqlite3_bind_double(stmt, idx, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                sqlite3_bind_int(stmt, idx, v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                const QByteArray t = QString::fromStdU16String(v).toUtf8();
                // The text dies at the end of this branch, before the statement is stepped, so
                // SQLite must take its own copy.
                sqlite3_bind_text(stmt, idx, t.constData(), static_cast<int>(t.size()),
                                  SQLITE_TRANSIENT);
            } else if constexpr (std::is_same_v<T, tdsfixture::Bytes>) {
                sqlite3_bind_blob(stmt, idx, v.data(), static_cast<int>(v.size()),
                                  SQLITE_TRANSIENT);
            } else {
                // Anything else that the variant can hold, the empty state included, is bound as
                // null.
                sqlite3_bind_null(stmt, idx);
            }
        },
        p.value);
}

// Goes by the kind of the stored value, not by the declared column type. SQLite allows kinds to
// differ from row to row, so one column can give different alternatives; query evens them out.
Value columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite3_column_int64(stmt, i)};
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)))
                .toStdU16String();
        case SQLITE_BLOB: {
            const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
            return tdsfixture::Bytes(b, b + sqlite3_column_bytes(stmt, i));
        }
        default:
            return std::monostate{};
    }
}

// The name includes its "@". The result points into the caller's vector and is null when there is
// no such parameter.
const Param* param(const std::vector<Param>& params, const char16_t* name) {
    for (const Param& p : params) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

}  // namespace

SqlServerDouble::SqlServerDouble() {
    sqlite3_open(":memory:", &_db);
}

SqlServerDouble::~SqlServerDouble() {
    sqlite3_close(_db);
}

void SqlServerDouble::createTable(const QString& name, const QList<Column>& columns) {
    QStringList defs;
    for (const Column& c : columns) {
        QString d = u'"' + c.name + u'"' +
                    (c.type == u"int"    ? " INTEGER"
                     : c.type == u"real" ? " REAL"
                                         : " TEXT");
        // An INTEGER PRIMARY KEY is SQLite's own row id, filled in when an insert leaves it out.
        // The answer to SCOPE_IDENTITY depends on this.
        if (c.primaryKey) d += " PRIMARY KEY";
        if (!c.nullable && !c.primaryKey) d += " NOT NULL";
        if (c.unique) d += " UNIQUE";
        defs << d;
    }
    char* err = nullptr;
    const QString sql = "CREATE TABLE \"" + name + "\" (" + defs.join(", ") + ")";
    if (sqlite3_exec(_db, sql.toUtf8(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "";
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
    // Stored under the lower-case name so that lookups ignore case, while the list below keeps the
    // spelling and the order of creation for the table listing.
    _tables.insert(name.toLower(), columns);
    _order << name;
}

void SqlServerDouble::createStoreSchema() {
    for (const schema::Table& t : schema::tables()) {
        QList<Column> cols;
        for (const schema::Column& c : t.columns) {
            // Whatever its definition says, id becomes a non-null integer that is both identity
            // and primary key.
            if (c.name == u"id") {
                cols << Column{"id", "int", false, true, true};
                continue;
            }
            const QString def = c.definition.toUpper();
            // The server's schema keeps weighed quantities of sale lines as REAL.
            const bool real = t.name == u"order_items" && c.name == u"quantity";
            // The exception is tested first so that it wins over the column's own definition.
            // Types other than INTEGER and REAL become text.
            const QString type = real                         ? "real"
                                 : def.startsWith(u"INTEGER") ? "int"
                                 : def.startsWith(u"REAL")    ? "real"
                                                              : "nvarchar";
            cols << Column{c.name, type,  !def.contains(u"NOT NULL"),
                           false,  false, def.contains(u"UNIQUE")};
        }
        createTable(t.name, cols);
    }
}

// For a test to look at the stored data. The SQL goes to SQLite as it stands, without the bracket
// translation, and values come back as text.
QList<QStringList> SqlServerDouble::rows(const QString& sql) {
    std::lock_guard lock(_mutex);
    QList<QStringList> out;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(_db, sql.toUtf8(), -1, &stmt, nullptr);
    // A statement that can't be prepared leaves a null handle and gives an empty list, the same as
    // a query without rows.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList r;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            r << (sqlite3_column_type(stmt, i) == SQLITE_NULL
                      ? QStringLiteral("null")
                      : QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
        }
        out << r;
    }
    sqlite3_finalize(stmt);
    return out;
}

// OBJECT_ID of a one-part name: a bracketed name, or a bare one without dots or blanks.
QString SqlServerDouble::resolveObject(const QString& text) const {
    QString name = text;
    if (name.startsWith(u'[') && name.endsWith(u']')) {
        name = name.mid(1, name.size() - 2);
        // A bracket that isn't doubled means more than one name part: "[a].[b]" is refused here,
        // while "[a]]b]" passes and becomes "a]b".
        if (name.contains(QRegularExpression(QStringLiteral("(?<!\\])\\](?!\\])")))) return {};
        name.replace(QStringLiteral("]]"), QStringLiteral("]"));
    } else if (name.contains(u'.') || name.contains(u' ') || name.contains(u'[') ||
               name.contains(u']')) {
        return {};
    }
    // The lookup ignores case but the result keeps the caller's spelling, so callers lower it
    // again before using it as a key. An empty result means there is no such table.
    return _tables.contains(name.toLower()) ? name : QString();
}

int SqlServerDouble::run(const QString& sql, const std::vector<Param>& params) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, translateNames(sql).toUtf8(), -1, &stmt, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(_db));
        sqlite3_finalize(stmt);
        throw ServerError{102, "Incorrect syntax: " + msg};
    }
    for (const Param& p : params) bindParam(stmt, p);
    // One step completes a statement that returns no rows, and constraint failures show up here
    // rather than when preparing.
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        // Any failure while running is given the number that SQL Server uses for a duplicate key.
        throw ServerError{2627, QString::fromUtf8(sqlite3_errmsg(_db))};
    }
    // SQLite counts the rows of the latest insert, update or delete, so after BEGIN or COMMIT this
    // is an old number, and those callers ignore it.
    return sqlite3_changes(_db);
}

void SqlServerDouble::select(const QString& sql, const std::vector<Param>& params,
                             const QString& table, Reply& reply, bool last) {
    QString text = sql;
    // The server's paging is turned round for SQLite: "ORDER BY [id] OFFSET @o ROWS FETCH NEXT @n
    // ROWS ONLY" becomes "ORDER BY [id] LIMIT @n OFFSET @o".
    static const QRegularExpression paging(
        QStringLiteral("\\s*OFFSET (@\\w+|\\d+) ROWS\\s*FETCH NEXT (@\\w+) ROWS ONLY$"));
    const QRegularExpressionMatch m = paging.match(text);
    if (m.hasMatch()) {
        // SQL Server refuses paging without an order while SQLite accepts it, so the check is made
        // by hand to let tests catch such a query.
        if (!text.contains(u"ORDER BY")) {
            throw ServerError{102, "Invalid usage of the option NEXT in the FETCH statement."};
        }
        text =
            text.left(m.capturedStart()) + " LIMIT " + m.captured(2) + " OFFSET " + m.captured(1);
    }
    // A null offset is likewise refused here, before SQLite sees it.
    if (param(params, u"@offset") &&
        std::holds_alternative<std::monostate>(param(params, u"@offset")->value)) {
        throw ServerError{10743,
                          "The number of rows provided for a OFFSET clause must be an integer."};
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, translateNames(text).toUtf8(), -1, &stmt, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(_db));
        throw ServerError{208, "Invalid object name or syntax: " + msg};
    }
    for (const Param& p : params) bindParam(stmt, p);
    std::vector<ColumnSpec> specs;
    // The name must have been resolved already, since the subscript would add an empty entry for
    // an unknown one.
    const QList<Column>* cols = table.isEmpty() ? nullptr : &_tables[table.toLower()];
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        // Stays "int" when no table is given, which is how the COUNT query gets an integer column.
        QString type = "int";
        bool max = false;
        if (cols) {
            for (const Column& c : *cols) {
                if (c.name == name) {
                    type = c.type;
                    max = c.max;
                }
            }
        }
        specs.push_back(type == u"int"    ? ColumnSpec::intN(u16(name), 8)
                        : type == u"real" ? ColumnSpec::floatN(u16(name), 4)
                        : max             ? ColumnSpec::nvarcharMax(u16(name))
                                          : ColumnSpec::nvarchar(u16(name)));
    }
    // The types come from the table's definition, so they can go out before the first row is read.
    // An error halfway therefore follows the rows already written.
    reply.columns(specs);
    std::uint64_t n = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Value> values;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) values.push_back(columnValue(stmt, i));
        reply.row(values);
        ++n;
    }
    // Read before the statement is finalized, while it still describes the last step.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(_db));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw ServerError{245, msg};
    reply.done(last ? 0x10 : 0x11, n);
}

// Branches are tried from the most specific text to the most general: the plain "SELECT " test
// near the end would swallow the metadata and count queries if it came earlier.
void SqlServerDouble::statement(const QString& sql, const std::vector<Param>& params, Reply& reply,
                                bool last) {
    const QString s = sql.trimmed();
    // The low bit tells the client that another statement's result follows, so only the last
    // statement may leave it clear.
    const std::uint16_t more = last ? 0 : 0x01;
    static const QRegularExpression identityInsert(
        QStringLiteral("^SET IDENTITY_INSERT (\\[.*\\]) (ON|OFF);?$"));
    static const QRegularExpression insertInto(
        QStringLiteral("^INSERT INTO (\\[.*?\\]) \\((.*)\\) VALUES"));
    static const QRegularExpression fromTable(QStringLiteral("FROM (\\[(?:[^\\]]|\\]\\])*\\])"));
    if (s == u"BEGIN TRANSACTION;" || s == u"BEGIN TRANSACTION") {
        run("BEGIN", {});
        reply.beginTransaction(++_transaction).done(more, 0);
    } else if (s == u"COMMIT TRANSACTION;" || s == u"COMMIT TRANSACTION") {
        run("COMMIT", {});
        reply.commitTransaction().done(more, 0);
    } else if (s == u"ROLLBACK TRANSACTION;" || s == u"ROLLBACK TRANSACTION") {
        // Autocommit is on when no transaction is open, for instance after SQLite rolled back by
        // itself, and a ROLLBACK would then fail. The client gets its answer either way.
        if (!sqlite3_get_autocommit(_db)) run("ROLLBACK", {});
        reply.rollbackTransaction().done(more, 0);
    } else if (s.startsWith(u"SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES")) {
        reply.columns({ColumnSpec::nvarchar(u"TABLE_NAME", 128)});
        std::uint64_t n = 0;
        for (const QString& t : _order) {
            // Tables with these names exist and can be queried but are left out of the listing.
            if (t.startsWith(u"sys", Qt::CaseInsensitive) || t == u"dtproperties") continue;
            reply.row({u16(t)});
            ++n;
        }
        reply.done(0x10 | more, n);
    } else if (s.contains(u"FROM sys.columns c")) {
        // The two forms differ for unusual names: "order items" is found when the query quotes it
        // and not when it's passed bare. A missing parameter gives an empty name, which finds
        // nothing.
        const Param* p = param(params, u"@table_name");
        const QString raw =
            p ? QString::fromStdU16String(std::get<std::u16string>(p->value)) : QString();
        // OBJECT_ID of the quoted name, or of the bare name as it stands.
        const QString table =
            s.endsWith(u"OBJECT_ID(QUOTENAME(@table_name))")
                ? resolveObject(u'[' + QString(raw).replace(u']', QStringLiteral("]]")) + u']')
                : resolveObject(raw);
        reply.columns({ColumnSpec::nvarchar(u"ColumnName"), ColumnSpec::nvarchar(u"DataType"),
                       ColumnSpec::bit(u"IsNullable"), ColumnSpec::bit(u"IsIdentity"),
                       ColumnSpec::intN(u"IsPrimaryKey", 4)});
        std::uint64_t n = 0;
        // An unknown table gives the column headers and no rows instead of an error.
        if (!table.isEmpty()) {
            for (const Column& c : _tables[table.toLower()]) {
                reply.row({u16(c.name), u16(c.type), c.nullable, c.identity,
                           std::int64_t{c.primaryKey ? 1 : 0}});
                ++n;
            }
        }
        reply.done(0x10 | more, n);
    } else if (s.contains(u"FROM sys.foreign_keys fk")) {
        // No table has foreign keys here, so the answer is always an empty result.
        reply
            .columns({ColumnSpec::nvarchar(u"ColumnName"), ColumnSpec::nvarchar(u"ReferencedTable"),
                      ColumnSpec::nvarchar(u"ReferencedColumn")})
            .done(0x10 | more, 0);
    } else if (const auto m = identityInsert.match(s); m.hasMatch()) {
        const QString table = resolveObject(m.captured(1));
        if (table.isEmpty()) throw ServerError{208, "Invalid object name '" + m.captured(1) + "'."};
        if (m.captured(2) == u"ON") {
            _identityInsert.insert(table.toLower());
        } else {
            _identityInsert.remove(table.toLower());
        }
        reply.done(more, 0);
    } else if (const auto m = insertInto.match(s); m.hasMatch()) {
        const QString table = resolveObject(m.captured(1));
        if (table.isEmpty()) throw ServerError{208, "Invalid object name '" + m.captured(1) + "'."};
        // SQLite would accept an explicit id without complaint, so the server's rule is applied
        // before the insert runs: naming an identity column needs IDENTITY_INSERT switched on for
        // that table.
        for (const Column& c : _tables[table.toLower()]) {
            if (c.identity && m.captured(2).contains(u'[' + c.name + u']') &&
                !_identityInsert.contains(table.toLower())) {
                throw ServerError{
                    544, "Cannot insert explicit value for identity column in table '" + table +
                             "' when IDENTITY_INSERT is set to OFF."};
            }
        }
        reply.done(0x10 | more, static_cast<std::uint64_t>(run(s, params)));
    } else if (s.startsWith(u"DELETE FROM [") || s.startsWith(u"UPDATE [")) {
        reply.done(0x10 | more, static_cast<std::uint64_t>(run(s, params)));
    } else if (s == u"SELECT SCOPE_IDENTITY() AS [id];") {
        // The server returns this as a decimal, not an integer, so the client's conversion is
        // exercised too. The value is the row id of the last successful insert on this connection.
        reply.columns({ColumnSpec::decimal(u"id", 38, 0)})
            .row({std::int64_t{sqlite3_last_insert_rowid(_db)}})
            .done(0x10 | more, 1);
    } else if (s.startsWith(u"SELECT COUNT(*) AS cnt FROM [") || s.startsWith(u"SELECT * FROM [")) {
        const auto m = fromTable.match(s);
        const QString table = m.hasMatch() ? resolveObject(m.captured(1)) : QString();
        if (table.isEmpty()) {
            throw ServerError{208,
                              "Invalid object name '" + (m.hasMatch() ? m.captured(1) : s) + "'."};
        }
        // Only "SELECT *" passes its table on and gets the declared column types.
        select(s, params, s.startsWith(u"SELECT *") ? table : QString(), reply, last);
    } else if (s.startsWith(u"SELECT ") || s.startsWith(u"WITH ")) {
        query(s, params, reply, last);
    } else {
        // An unrecognised statement fails with its first 40 characters, so a new kind of statement
        // in the client needs a branch here.
        throw ServerError{102, "Incorrect syntax near '" + s.left(40) + "'."};
    }
}

// For queries whose columns may be expressions and have no recorded type. All rows are read first,
// each column gets one type wide enough for its values, and only then is the reply written.
void SqlServerDouble::query(const QString& sql, const std::vector<Param>& params, Reply& reply,
                            bool last) {
    QString text = sql;
    // The paging pattern is anchored at the end of the text and wouldn't match with the semicolon
    // there.
    if (text.endsWith(u';')) text.chop(1);
    static const QRegularExpression paging(
        QStringLiteral("\\s*OFFSET (@\\w+|\\d+) ROWS(?:\\s*FETCH NEXT (@\\w+|\\d+) ROWS ONLY)?$"));
    if (const QRegularExpressionMatch m = paging.match(text); m.hasMatch()) {
        // SQLite has no OFFSET without a LIMIT, and -1 means no limit: "OFFSET 20 ROWS" becomes
        // "LIMIT -1 OFFSET 20".
        const QString limit = m.captured(2).isEmpty() ? QStringLiteral("-1") : m.captured(2);
        text = text.left(m.capturedStart()) + " LIMIT " + limit + " OFFSET " + m.captured(1);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, translateNames(text).toUtf8(), -1, &stmt, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(_db));
        sqlite3_finalize(stmt);
        throw ServerError{102, "Incorrect syntax: " + msg};
    }
    for (const Param& p : params) bindParam(stmt, p);
    const int n = sqlite3_column_count(stmt);
    std::vector<std::vector<Value>> rows;
    std::vector<int> kinds(static_cast<size_t>(n), SQLITE_NULL);  // the widest kind seen
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Value> values;
        for (int i = 0; i < n; ++i) {
            const int kind = sqlite3_column_type(stmt, i);
            int& seen = kinds[static_cast<size_t>(i)];
            // A column's kind only widens, from null to integer to float to text. Values 1, null
            // and 2.5 make it a float, and one text or blob makes it text for good.
            if (kind == SQLITE_TEXT || kind == SQLITE_BLOB) {
                seen = SQLITE_TEXT;
            } else if (kind == SQLITE_FLOAT && seen != SQLITE_TEXT) {
                seen = SQLITE_FLOAT;
            } else if (kind == SQLITE_INTEGER && seen == SQLITE_NULL) {
                seen = SQLITE_INTEGER;
            }
            values.push_back(columnValue(stmt, i));
        }
        rows.push_back(std::move(values));
    }
    std::vector<ColumnSpec> specs;
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        int& kind = kinds[static_cast<size_t>(i)];
        // No value was seen, so the declared type decides. An expression has none, and its column
        // becomes text. This must happen before the statement is finalized.
        if (kind == SQLITE_NULL) {
            const QString declared = QString::fromUtf8(sqlite3_column_decltype(stmt, i)).toUpper();
            kind = declared.startsWith(u"INT")    ? SQLITE_INTEGER
                   : declared.startsWith(u"REAL") ? SQLITE_FLOAT
                                                  : SQLITE_TEXT;
        }
        specs.push_back(kind == SQLITE_INTEGER ? ColumnSpec::intN(u16(name), 8)
                        : kind == SQLITE_FLOAT ? ColumnSpec::floatN(u16(name), 8)
                                               : ColumnSpec::nvarcharMax(u16(name)));
    }
    const QString msg = QString::fromUtf8(sqlite3_errmsg(_db));
    sqlite3_finalize(stmt);
    // Nothing has been written to the reply yet, so a query that fails halfway sends an error
    // without any rows.
    if (rc != SQLITE_DONE) throw ServerError{245, msg};
    reply.columns(specs);
    for (std::vector<Value>& values : rows) {
        for (int i = 0; i < n; ++i) {
            Value& v = values[static_cast<size_t>(i)];
            const int kind = kinds[static_cast<size_t>(i)];
            // Brings each value to its column's kind: in a float column 1 goes out as 1.0, and in
            // a text column as "1". Nulls stay as they are.
            if (kind == SQLITE_FLOAT && std::holds_alternative<std::int64_t>(v)) {
                v = static_cast<double>(std::get<std::int64_t>(v));
            } else if (kind == SQLITE_TEXT && std::holds_alternative<std::int64_t>(v)) {
                v = QString::number(std::get<std::int64_t>(v)).toStdU16String();
            } else if (kind == SQLITE_TEXT && std::holds_alternative<double>(v)) {
                v = QString::number(std::get<double>(v)).toStdU16String();
            } else if (kind == SQLITE_TEXT && std::holds_alternative<tdsfixture::Bytes>(v)) {
                const auto& b = std::get<tdsfixture::Bytes>(v);
                v = QString::fromUtf8(reinterpret_cast<const char*>(b.data()),
                                      static_cast<qsizetype>(b.size()))
                        .toStdU16String();
            }
        }
        reply.row(values);
    }
    reply.done(last ? 0x10 : 0x11, rows.size());
}

void SqlServerDouble::handle(const Request& request, Reply& reply) {
    // Held for the whole batch, so statements of different requests don't mix and a test can't
    // read rows in the middle of one.
    std::lock_guard lock(_mutex);
    const QString sql = QString::fromStdU16String(request.sql);
    // One statement a line; the engine sends its batches so.
    QStringList statements;
    for (const QString& line : sql.split(u'\n')) {
        // A line that opens with one of these words continues the statement before it, so a paged
        // query spread over several lines stays whole.
        if (!statements.isEmpty() && (line.startsWith(u"ORDER BY") || line.startsWith(u"OFFSET") ||
                                      line.startsWith(u"FETCH"))) {
            statements.back() += u'\n' + line;
        } else if (!line.trimmed().isEmpty()) {
            statements << line;
        }
    }
    try {
        for (int i = 0; i < statements.size(); ++i) {
            // Line breaks become blanks because the patterns match on a single line. Each
            // statement gets all of the request's parameters, and the last one is told to close
            // the reply.
            statement(QString(statements[i]).replace(u'\n', u' '), request.params, reply,
                      i + 1 == statements.size());
        }
        // A blank batch still needs a closing token, or the reply would stay empty.
        if (statements.isEmpty()) reply.done(0, 0);
    } catch (const ServerError& e) {
        // The statements after the failed one are not run, while the results of earlier ones stay
        // in the reply. Nothing is rolled back here: an open transaction is left for the client to
        // end.
        reply.error(static_cast<std::uint32_t>(e.number), u16(e.message)).done(0x02, 0);
    }
}
