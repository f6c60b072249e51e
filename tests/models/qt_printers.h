/*
 * Gives gtest the text of strings, lists, variants and rows, which it finds by overload when a
 * comparison fails.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

#include "models/row.h"

// Readable gtest failure messages for Qt values.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
// The type name keeps a number apart from the same digits held as text.
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << (v.isNull() ? std::string("null")
                       : std::string(v.typeName()) + "(" + v.toString().toStdString() + ")");
}
inline void PrintTo(const Row& r, std::ostream* os) {
    *os << rowToDebugString(r).toStdString();
}
