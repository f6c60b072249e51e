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

}  // namespace sqlite_values
