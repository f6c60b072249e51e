#include "sqlserver_executor.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <cmath>

#include "models/app_error.h"
#include "models/date_time.h"

namespace {

// A statement as it goes to the server: the text and its named parameters.
struct Statement {
    QString sql;
    tds::MssqlParams params;
};

// A text made only of white space (or empty) travels as the empty text.
QVariant blankRule(const QVariant& v) {
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) {
        return QVariant(QStringLiteral(""));
    }
    return v;
}

// The same kinds SqliteStore binds: integers, floating point, truth values, bytes, and every
// other value by its text.
tds::MssqlValue toMssql(const QVariant& raw) {
    const QVariant v = blankRule(raw);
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
        default:
            return v.toString().toStdU16String();
    }
}

// A date or time value as the application's date-time text. DATETIME2, DATETIME and DATE
// hold the wall clock as it was written (the client calls it UTC, no zone was stored), so
// it is kept; DATETIMEOFFSET holds an instant, shown in local time; TIME is "HH:mm:ss".
QString dateTimeText(const tds::MssqlDateTime& d, std::uint8_t typeId) {
    const QTime time(d.hour, d.minute, d.second, d.microsecond / 1000);
    const int extraMicros = d.microsecond % 1000;
    if (typeId == 0x29) {
        QString text = time.toString(time.msec() || extraMicros ? QStringLiteral("HH:mm:ss.zzz")
                                                                : QStringLiteral("HH:mm:ss"));
        if (extraMicros) text += QString::number(extraMicros).rightJustified(3, u'0');
        return text;
    }
    const QDate date(d.year, d.month, d.day);
    if (typeId == 0x28) return date.toString(QStringLiteral("yyyy-MM-dd"));
    if (typeId == 0x2B)
        return DateTime(QDateTime(date, time, Qt::UTC).toLocalTime(), extraMicros).toIso();
    const auto wall = DateTime::parse(QStringLiteral("%1T%2%3")
                                          .arg(date.toString(QStringLiteral("yyyy-MM-dd")),
                                               time.toString(QStringLiteral("HH:mm:ss.zzz")))
                                          .arg(extraMicros, 3, 10, QChar(u'0')));
    return wall ? wall->toIso() : QString();
}

// A value as the store's rows hold it: integers, reals, truth values, texts, bytes; a decimal
// without decimals as an integer (ids and counts may be declared so); dates as text.
QVariant fromMssql(const tds::MssqlValue& v, const tds::TypeInfo& type) {
    switch (v.index()) {
        case 1:
            return QVariant(static_cast<qint64>(std::get<long long>(v)));
        case 2: {
            const double d = std::get<double>(v);
            const bool wholeDecimal = (type.typeId == 0x6A || type.typeId == 0x6C) &&
                                      type.scale == 0 && std::trunc(d) == d &&
                                      std::fabs(d) < 9.0e18;
            return wholeDecimal ? QVariant(static_cast<qint64>(d)) : QVariant(d);
        }
        case 3:
            return QVariant(std::get<bool>(v));
        case 4:
            return QVariant(QString::fromStdU16String(std::get<std::u16string>(v)));
        case 5: {
            const auto& b = std::get<tds::MssqlBytes>(v);
            return QVariant(QByteArray(reinterpret_cast<const char*>(b.data()),
                                       static_cast<qsizetype>(b.size())));
        }
        case 6:
            return QVariant(dateTimeText(std::get<tds::MssqlDateTime>(v), type.typeId));
        default:
            return QVariant();
    }
}

QString markerName(int number) {
    return u'p' + QString::number(number);
}

// Appends `text` to `out` with every "?" outside literals, quoted names and comments
// replaced by the marker "@pN", numbered from `number` on; the k-th "?" is bound to args[k]
// (null when the list is shorter). Arguments beyond the last "?" are not sent.
void appendWithMarkers(Statement& out, const QString& text, const Args& args, int& number) {
    qsizetype argIndex = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Copies up to and including the character that closes what starts at `i`.
    auto copyQuoted = [&](QChar close) {
        qsizetype j = i + 1;
        while (j < n) {
            if (text[j] == close) {
                if (j + 1 < n && text[j + 1] == close) {
                    j += 2;  // a doubled closing character stands for itself
                    continue;
                }
                break;
            }
            ++j;
        }
        j = std::min(j + 1, n);
        out.sql += QStringView(text).mid(i, j - i);
        i = j;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'') {
            copyQuoted(u'\'');
        } else if (c == u'"') {
            copyQuoted(u'"');
        } else if (c == u'[') {
            copyQuoted(u']');
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            qsizetype j = text.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out.sql += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            qsizetype j = text.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.sql += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c == u'?') {
            const QString name = markerName(number++);
            out.sql += u'@' + name;
            out.params.emplace_back(name.toStdU16String(), argIndex < args.size()
                                                               ? toMssql(args[argIndex])
                                                               : tds::MssqlValue{});
            ++argIndex;
            ++i;
        } else {
            out.sql += c;
            ++i;
        }
    }
}

// Without parameters, an assignment of NULL to a parameter named "params" (and a comma before
// it) is dropped from the text.
void cleanUp(Statement& s) {
    if (!s.params.empty()) return;
    static const QRegularExpression withComma(QStringLiteral(",\\s*@params\\s*=\\s*NULL"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alone(QStringLiteral("@params\\s*=\\s*NULL"),
                                          QRegularExpression::CaseInsensitiveOption);
    s.sql.remove(withComma);
    s.sql.remove(alone);
}

Statement positional(const QString& sql, const Args& args) {
    Statement s;
    int number = 1;
    appendWithMarkers(s, sql, args, number);
    cleanUp(s);
    return s;
}

// Each row as a map of its columns in order; of two columns with the same name (ignoring
// case) the first is kept.
Rows toRows(const tds::MssqlResult& result) {
    Rows rows;
    rows.reserve(static_cast<qsizetype>(result.rows.size()));
    QStringList names;
    QList<bool> kept;
    for (const tds::MssqlRow& r : result.rows) {
        if (names.isEmpty() && r.size() > 0) {
            QSet<QString> seen;
            for (const std::u16string& name : r.columnNames()) {
                names << QString::fromStdU16String(name);
                kept << !seen.contains(names.back().toLower());
                seen.insert(names.back().toLower());
            }
        }
        Row row;
        row.reserve(static_cast<int>(r.size()));
        const std::vector<tds::MssqlValue> values = r.values();
        const tds::MssqlColumns& columns = r.columns();
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto at = static_cast<qsizetype>(i);
            if (kept[at]) row.set(names[at], fromMssql(values[i], columns[i].typeInfo));
        }
        rows.append(std::move(row));
    }
    return rows;
}

// Runs `call` with the server's and the client's errors turned into StoreError.
template <class F>
auto guarded(F&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const tds::MssqlException& e) {
        throw StoreError(QString::fromStdU16String(e.message()), static_cast<int>(e.number()));
    } catch (const tds::MssqlError& e) {
        throw StoreError(QString::fromUtf8(e.what()));
    }
}

}  // namespace

SqlServerSession::SqlServerSession(std::unique_ptr<tds::MssqlConnection> connection)
    : _connection(std::move(connection)) {}

SqlServerSession::~SqlServerSession() = default;

SqlServerExecutorWrapper::SqlServerExecutorWrapper(std::shared_ptr<SqlServerSession> connection)
    : _connection(std::move(connection)) {}

QString SqlServerExecutorWrapper::bracket(const QString& name) {
    QString s = name;
    s.replace(u']', QStringLiteral("]]"));
    return u'[' + s + u']';
}

tds::MssqlResult SqlServerExecutorWrapper::send(const QString& sql,
                                                const tds::MssqlParams& params) {
    std::lock_guard lock(_connection->_mutex);
    return guarded([&] { return _connection->connection().query(sql.toStdU16String(), params); });
}

tds::MssqlResult SqlServerExecutorWrapper::sendPositional(const QString& sql, const Args& args) {
    const Statement s = positional(sql, args);
    return send(s.sql, s.params);
}

void SqlServerExecutorWrapper::execute(const QString& sql, const Args& args) {
    sendPositional(sql, args);
}

int SqlServerExecutorWrapper::rawUpdate(const QString& sql, const Args& args) {
    return static_cast<int>(sendPositional(sql, args).affected);
}

Rows SqlServerExecutorWrapper::rawQuery(const QString& sql, const Args& args) {
    return toRows(sendPositional(sql, args));
}

Rows SqlServerExecutorWrapper::query(const QString& table, const QueryOptions& o) {
    // A limit of 0 selects nothing; SQL Server refuses FETCH NEXT 0.
    if (o.limit && *o.limit == 0) return {};
    Statement s;
    s.sql = QStringLiteral("SELECT ");
    if (o.columns.isEmpty()) {
        s.sql += u'*';
    } else {
        QStringList cols;
        for (const QString& c : o.columns) cols << bracket(c);
        s.sql += cols.join(QStringLiteral(", "));
    }
    s.sql += QStringLiteral(" FROM ") + bracket(table);
    if (!o.where.isEmpty()) {
        s.sql += QStringLiteral(" WHERE ");
        int number = 1;
        appendWithMarkers(s, o.where, o.args, number);
    }
    // A page is taken in the local store's order (by id) unless the caller gives one, so
    // pages neither repeat nor skip rows and a first row is always the same one. A negative
    // limit means none, as in SQLite.
    const bool limited = o.limit && *o.limit > 0;
    const bool paged = limited || (o.offset && *o.offset > 0);
    if (!o.orderBy.isEmpty()) {
        s.sql += QStringLiteral(" ORDER BY ") + o.orderBy;
    } else if (paged) {
        s.sql += QStringLiteral(" ORDER BY [id]");
    }
    if (paged) {
        s.sql += QStringLiteral(" OFFSET %1 ROWS").arg(std::max(0, o.offset.value_or(0)));
        if (limited) s.sql += QStringLiteral(" FETCH NEXT %1 ROWS ONLY").arg(*o.limit);
    }
    cleanUp(s);
    return toRows(send(s.sql, s.params));
}

qint64 SqlServerExecutorWrapper::insert(const QString& table, const Row& values) {
    if (values.isEmpty()) return 0;
    Statement s;
    QStringList cols, marks;
    int number = 1;
    for (const auto& [name, value] : values) {
        cols << bracket(name);
        const QString marker = markerName(number++);
        marks << u'@' + marker;
        s.params.emplace_back(marker.toStdU16String(), toMssql(value));
    }
    s.sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3); SELECT SCOPE_IDENTITY() AS id;")
            .arg(bracket(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const Rows rows = toRows(send(s.sql, s.params));
    if (rows.isEmpty()) return 0;
    const QVariant id = rows.front().value(u"id");
    return id.isNull() ? 0 : static_cast<qint64>(id.toDouble());
}

int SqlServerExecutorWrapper::update(const QString& table, const Row& values, const QString& where,
                                     const Args& args) {
    if (values.isEmpty()) return 0;
    Statement s;
    s.sql = QStringLiteral("UPDATE ") + bracket(table) + QStringLiteral(" SET ");
    int number = 1;
    bool first = true;
    for (const auto& [name, value] : values) {
        if (!first) s.sql += QStringLiteral(", ");
        first = false;
        const QString marker = markerName(number++);
        s.sql += bracket(name) + QStringLiteral(" = @") + marker;
        s.params.emplace_back(marker.toStdU16String(), toMssql(value));
    }
    if (!where.isEmpty()) {
        s.sql += QStringLiteral(" WHERE ");
        appendWithMarkers(s, where, args, number);
    }
    cleanUp(s);
    return static_cast<int>(send(s.sql, s.params).affected);
}

int SqlServerExecutorWrapper::remove(const QString& table, const QString& where, const Args& args) {
    Statement s;
    s.sql = QStringLiteral("DELETE FROM ") + bracket(table);
    if (!where.isEmpty()) {
        s.sql += QStringLiteral(" WHERE ");
        int number = 1;
        appendWithMarkers(s, where, args, number);
    }
    cleanUp(s);
    return static_cast<int>(send(s.sql, s.params).affected);
}

void SqlServerExecutorWrapper::close() {
    throw StoreError(
        QStringLiteral("The SQL Server connection is closed through DatabaseHelper, not a store"));
}

bool SqlServerExecutorWrapper::isOpen() const {
    return _connection && _connection->isOpen();
}

void SqlServerExecutorWrapper::runTransaction(const std::function<void(Store&)>& body) {
    SqlServerSession& session = *_connection;
    std::lock_guard lock(session._mutex);
    tds::MssqlConnection& c = session.connection();
    const int depth = session._depth;
    const std::u16string savepoint = u"sp" + QString::number(depth).toStdU16String();
    guarded(
        [&] { c.execute(depth == 0 ? u"BEGIN TRANSACTION" : u"SAVE TRANSACTION " + savepoint); });
    // Back to where this level began. Nothing is sent when the connection is gone or the
    // server has already ended the transaction itself (it rolls back on a dropped connection
    // and on some errors): the client knows from the transaction's descriptor.
    auto undo = [&] {
        try {
            if (!c.isOpen() || c.transactionDescriptor() == 0) return;
            c.execute(depth == 0 ? u"ROLLBACK TRANSACTION" : u"ROLLBACK TRANSACTION " + savepoint);
        } catch (...) {
        }
    };
    session._depth = depth + 1;
    TransactionHandle handle(*this);
    try {
        body(handle);
    } catch (...) {
        handle.end();
        session._depth = depth;
        undo();
        throw;
    }
    handle.end();
    session._depth = depth;
    if (depth > 0) return;  // a savepoint ends with its transaction
    try {
        guarded([&] { c.execute(u"COMMIT TRANSACTION"); });
    } catch (...) {
        undo();
        throw;
    }
}
