/*
 * Keeps columns in a plain list in the order they were added and finds them by a linear search for
 * the exact name. Reading, replacing and removing by name all go through indexOf, so when append
 * has stored a name twice they reach just the first one. Two rows are equal only if their columns
 * also stand in the same order.
 */
#include "row.h"

#include <QStringList>

Row::Row(std::initializer_list<Column> columns) {
    _columns.reserve(columns.size());
    // Uses set rather than append, so a repeated name keeps its first place and takes the last
    // value: {a: 1, b: 2, a: 3} becomes {a: 3, b: 2}.
    for (const auto& c : columns) set(c.first, c.second);
}

int Row::indexOf(QStringView name) const {
    for (size_t i = 0; i < _columns.size(); ++i) {
        if (_columns[i].first == name) return static_cast<int>(i);
    }
    return -1;
}

QVariant Row::value(QStringView name) const {
    const int i = indexOf(name);
    return i < 0 ? QVariant() : _columns[static_cast<size_t>(i)].second;
}

void Row::set(const QString& name, const QVariant& value) {
    const int i = indexOf(name);
    if (i >= 0) {
        _columns[static_cast<size_t>(i)].second = value;
    } else {
        _columns.emplace_back(name, value);
    }
}

bool Row::remove(QStringView name) {
    const int i = indexOf(name);
    if (i < 0) return false;
    // Later columns move down by one, so positions a caller holds for them no longer fit.
    _columns.erase(_columns.begin() + i);
    return true;
}

QStringList Row::names() const {
    QStringList out;
    out.reserve(size());
    for (const auto& c : _columns) out << c.first;
    return out;
}

static bool sameValue(const QVariant& a, const QVariant& b) {
    // Two nulls are equal whatever types they carry, and a null never equals a value.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

bool Row::operator==(const Row& other) const {
    if (_columns.size() != other._columns.size()) return false;
    for (size_t i = 0; i < _columns.size(); ++i) {
        if (_columns[i].first != other._columns[i].first) return false;
        if (!sameValue(_columns[i].second, other._columns[i].second)) return false;
    }
    return true;
}

QString rowToDebugString(const Row& row) {
    QStringList parts;
    for (const auto& c : row) {
        parts << c.first + ": " +
                     (c.second.isNull() ? QStringLiteral("null") : c.second.toString());
    }
    return "{" + parts.join(", ") + "}";
}

bool isIntegerValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}
