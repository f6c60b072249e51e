/*
 * Finds a result's columns by name through a list of earlier lookups, replayed in the same order
 * for each row, and sorts variant values into the kinds a store's row reports.
 */
#include "result_row.h"

#include "row.h"

int ResultRow::indexOf(QStringView name) const {
    if (_next < _lookups.size()) {
        const Lookup& l = _lookups[_next];
        if (l.name == name) {
            ++_next;
            return l.index;
        }
    }
    int found = -1;
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (columnName(i) == name) {
            found = i;
            break;
        }
    }
    // A miss is remembered too, as -1. A lookup out of step with the row before overwrites its
    // slot, so the list adapts to the new order.
    Lookup l{name.toString(), found};
    if (_next < _lookups.size()) {
        _lookups[_next] = std::move(l);
    } else {
        _lookups.push_back(std::move(l));
    }
    ++_next;
    return found;
}

ResultRow::Kind ResultRow::kindOf(const QVariant& v) {
    if (v.isNull()) return Kind::Null;
    // Bool needs its own test because isIntegerValue rejects it.
    if (isIntegerValue(v) || v.typeId() == QMetaType::Bool) return Kind::Integer;
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return Kind::Real;
        case QMetaType::QByteArray:
            return Kind::Blob;
        default:
            return Kind::Text;
    }
}
