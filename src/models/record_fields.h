#pragma once

// Row-mapping rules shared by every record:
// - an absent column reads as null;
// - a required column must hold a value of its kind, else RecordError;
// - numbers are read leniently (integer or real gives a real), while id, count and flag
//   columns must hold integers;
// - a flag is true only for the integer 1 and is written as 1 or 0;
// - date-times are ISO-8601 text, written as local time without a zone.

#include <QList>
#include <QVariant>
#include <optional>

#include "date_time.h"
#include "row.h"

namespace fields {

qint64 reqInt(const Row& row, QStringView name);
std::optional<qint64> optInt(const Row& row, QStringView name);
qint64 intOr(const Row& row, QStringView name, qint64 fallback);

double reqReal(const Row& row, QStringView name);
std::optional<double> optReal(const Row& row, QStringView name);
double realOr(const Row& row, QStringView name, double fallback);

QString reqText(const Row& row, QStringView name);
std::optional<QString> optText(const Row& row, QStringView name);
QString textOr(const Row& row, QStringView name, const QString& fallback);

bool flagOr(const Row& row, QStringView name, bool fallback);

DateTime reqDateTime(const Row& row, QStringView name);
std::optional<DateTime> optDateTime(const Row& row, QStringView name);

// Each row read with Record::fromMap, in order.
template <class Record>
QList<Record> recordsOf(const Rows& rows) {
    QList<Record> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out << Record::fromMap(r);
    return out;
}

// Values for toMap: unset optionals become null.
inline QVariant flag(bool b) {
    return QVariant(static_cast<qint64>(b ? 1 : 0));
}
inline QVariant of(const std::optional<qint64>& v) {
    return v ? QVariant(*v) : QVariant();
}
inline QVariant of(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant();
}
inline QVariant of(const std::optional<QString>& v) {
    return v ? QVariant(*v) : QVariant();
}
inline QVariant of(const std::optional<DateTime>& v) {
    return v ? QVariant(v->toIso()) : QVariant();
}
inline QVariant of(const DateTime& v) {
    return QVariant(v.toIso());
}

}  // namespace fields
