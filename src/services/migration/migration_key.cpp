#include "migration_key.h"

#include <QDateTime>
#include <cmath>
#include <limits>

#include "models/row.h"

std::optional<MigrationKey> MigrationKey::from(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    MigrationKey k;
    if (v.typeId() == QMetaType::ULongLong) {
        const qulonglong u = v.toULongLong();
        if (u <= static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            k._kind = Kind::Integer;
            k._int = static_cast<qint64>(u);
        } else {
            k._kind = Kind::Real;
            k._real = static_cast<double>(u);
        }
        return k;
    }
    if (isIntegerValue(v) || v.typeId() == QMetaType::Bool) {
        k._kind = Kind::Integer;
        k._int = v.toLongLong();
        return k;
    }
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // A whole decimal within the 64-bit range is the same key as that integer.
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
                d < 9223372036854775808.0) {
                k._kind = Kind::Integer;
                k._int = static_cast<qint64>(d);
            } else {
                k._kind = Kind::Real;
                k._real = d;
            }
            return k;
        }
        case QMetaType::QByteArray:
            k._kind = Kind::Bytes;
            k._bytes = v.toByteArray();
            return k;
        case QMetaType::QDateTime:
            k._kind = Kind::Text;
            k._text = v.toDateTime().toString(Qt::ISODateWithMs);
            return k;
        default:
            k._kind = Kind::Text;
            k._text = v.toString();
            return k;
    }
}
