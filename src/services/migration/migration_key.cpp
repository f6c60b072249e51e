/*
 * Reduces database values of different types to comparable keys, and keeps sets and maps of such
 * keys. Numbers that mean the same integer become the same key whichever type the driver
 * delivered. Both containers split their content: integer keys go into a compact integer table,
 * the rest into a general one holding MigrationKey objects. integerOf makes that choice on
 * insertion and on lookup alike, so changing it affects both.
 */
#include "migration_key.h"

#include <QDateTime>
#include <cmath>
#include <limits>

#include "models/row.h"

std::optional<MigrationKey> MigrationKey::from(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    MigrationKey k;
    // Handled first because values above the signed maximum would not survive toLongLong; they are
    // kept as a Real, which may round them.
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
                // So 3.0 becomes the integer 3, while 3.5, NaN and infinities stay Real. The upper
                // bound excludes 2^63 itself, since casting it to qint64 would overflow.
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

std::optional<qint64> MigrationKey::integerOf(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::LongLong:
            return v.toLongLong();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            return v.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float: {
            const std::optional<MigrationKey> k = from(v);
            return k ? k->integer() : std::nullopt;
        }
        case QMetaType::ULongLong: {
            const qulonglong u = v.toULongLong();
            if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return static_cast<qint64>(u);
        }
        // Text is not parsed: "7" is no integer here and stays a different key from 7.
        default:
            return std::nullopt;
    }
}

void KeySet::insert(const QVariant& key) {
    if (const std::optional<qint64> n = MigrationKey::integerOf(key)) {
        _integers.insert(*n, 1);
    } else if (const std::optional<MigrationKey> k = MigrationKey::from(key)) {
        // A null key yields no MigrationKey and is dropped, and contains answers false for it.
        _others.insert(*k);
    }
}

bool KeySet::contains(const QVariant& key) const {
    if (const std::optional<qint64> n = MigrationKey::integerOf(key)) {
        return _integers.find(*n) != nullptr;
    }
    const std::optional<MigrationKey> k = MigrationKey::from(key);
    return k && _others.contains(*k);
}

void KeyMap::insert(const QVariant& from, const QVariant& to) {
    const std::optional<qint64> a = MigrationKey::integerOf(from);
    if (a && to.typeId() == QMetaType::LongLong) {
        _integers.insert(*a, to.toLongLong());
        // A source key may live in only one of the two tables. Mapping 5 to "a" and later 5 to 9
        // must remove "a" from the general table; the reverse order is handled below.
        if (!_others.isEmpty()) _others.remove(*MigrationKey::from(from));
        return;
    }
    if (const std::optional<MigrationKey> k = MigrationKey::from(from)) {
        if (a && !_integers.isEmpty()) _integers.remove(*a);
        // An integer key lands here too when its new value is not a LongLong, because the integer
        // table can hold only qint64 values.
        _others.insert(*k, to);
    }
}

QVariant KeyMap::value(const QVariant& from) const {
    if (const std::optional<qint64> a = MigrationKey::integerOf(from)) {
        if (const qint64* to = _integers.find(*a)) return QVariant(*to);
        // With no general entries the answer is already known, which saves building a
        // MigrationKey. Otherwise an integer key may still have a non-integer value there.
        if (_others.isEmpty()) return {};
    }
    const std::optional<MigrationKey> k = MigrationKey::from(from);
    if (!k) return {};
    return _others.value(*k);
}
