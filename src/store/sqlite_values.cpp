/*
 * Moves values between SQLite and Qt, one way for result cells and the other for statement
 * parameters, choosing by the type each value actually has. StatementRow asks SQLite for a cell at
 * each call and keeps the column names and each column's last text between rows. It borrows the
 * statement, which has to outlive it and stand on a row when cells are read.
 */
#include "sqlite_values.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include "models/row.h"

namespace sqlite_values {

QVariant column(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, i));
        case SQLITE_TEXT: {
            // The text is fetched before its length: this call may convert the cell to UTF-8, and
            // sqlite3_column_bytes then counts the converted bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
            return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
        }
        default:
            return QVariant();
    }
}

int bind(sqlite3_stmt* stmt, int idx, const QVariant& v) {
    if (v.isNull()) return sqlite3_bind_null(stmt, idx);
    if (isIntegerValue(v)) return sqlite3_bind_int64(stmt, idx, v.toLongLong());
    switch (v.typeId()) {
        case QMetaType::Bool:
            return sqlite3_bind_int64(stmt, idx, v.toBool() ? 1 : 0);
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(stmt, idx, v.toDouble());
        case QMetaType::QByteArray: {
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, since this local array
            // is gone before the statement steps.
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob64(stmt, idx, b.constData(),
                                       static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            return sqlite3_bind_text64(stmt, idx, t.constData(),
                                       static_cast<sqlite3_uint64>(t.size()), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }
    }
}

StatementRow::StatementRow(sqlite3_stmt* stmt)
    : _stmt(stmt), _count(sqlite3_column_count(stmt)), _last(static_cast<size_t>(_count)) {}

QString StatementRow::columnName(int i) const {
    // Names are read on the first request and reused for later rows; an index out of range gives
    // an empty string.
    if (_names.isEmpty()) {
        for (int k = 0; k < _count; ++k) _names << QString::fromUtf8(sqlite3_column_name(_stmt, k));
    }
    return _names.value(i);
}

ResultRow::Kind StatementRow::kind(int i) const {
    switch (sqlite3_column_type(_stmt, i)) {
        case SQLITE_INTEGER:
            return Kind::Integer;
        case SQLITE_FLOAT:
            return Kind::Real;
        case SQLITE_TEXT:
            return Kind::Text;
        case SQLITE_BLOB:
            return Kind::Blob;
        default:
            return Kind::Null;
    }
}

qint64 StatementRow::integer(int i) const {
    return sqlite3_column_int64(_stmt, i);
}

double StatementRow::real(int i) const {
    return sqlite3_column_double(_stmt, i);
}

QString StatementRow::text(int i) const {
    const QUtf8StringView bytes = utf8(i);
    QString& last = _last[static_cast<size_t>(i)];
    // A null entry holds no text to reuse; without that test an empty text would equal it and come
    // back as a null string. Of "paid", "paid", "open", only the first and third are decoded.
    if (!last.isNull() && QAnyStringView::equal(bytes, last)) return last;
    last = bytes.toString();
    return last;
}

// The view points into SQLite's memory, so use it before the statement steps, is reset or is
// finalized.
QUtf8StringView StatementRow::utf8(int i) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, i));
    return QUtf8StringView(text, sqlite3_column_bytes(_stmt, i));
}

}  // namespace sqlite_values
