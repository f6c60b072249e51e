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
#include "result_row.h"
#include "row.h"

namespace fields {

// The readers of one column, from a Row or from a store's result row read in place (the
// same rules: a store's integer, real, text and blob are a Row's qint64, double, QString and
// QByteArray). Null when the column is absent or null; RecordError for a value of another kind.
std::optional<qint64> optInt(const Row& row, QStringView name);
std::optional<qint64> optInt(const ResultRow& row, QStringView name);
std::optional<double> optReal(const Row& row, QStringView name);
std::optional<double> optReal(const ResultRow& row, QStringView name);
std::optional<QString> optText(const Row& row, QStringView name);
std::optional<QString> optText(const ResultRow& row, QStringView name);
std::optional<DateTime> optDateTime(const Row& row, QStringView name);
std::optional<DateTime> optDateTime(const ResultRow& row, QStringView name);

// The RecordError of a required column without a value.
[[noreturn]] void missingValue(QStringView name, const char* expected);

// Required values and fallbacks, for either kind of row.
template <class R>
qint64 reqInt(const R& row, QStringView name) {
    const auto v = optInt(row, name);
    if (!v) missingValue(name, "an integer");
    return *v;
}
template <class R>
qint64 intOr(const R& row, QStringView name, qint64 fallback) {
    return optInt(row, name).value_or(fallback);
}
template <class R>
double reqReal(const R& row, QStringView name) {
    const auto v = optReal(row, name);
    if (!v) missingValue(name, "a number");
    return *v;
}
template <class R>
double realOr(const R& row, QStringView name, double fallback) {
    return optReal(row, name).value_or(fallback);
}
template <class R>
QString reqText(const R& row, QStringView name) {
    auto v = optText(row, name);
    if (!v) missingValue(name, "text");
    return std::move(*v);
}
template <class R>
QString textOr(const R& row, QStringView name, const QString& fallback) {
    auto v = optText(row, name);
    return v ? std::move(*v) : fallback;
}
template <class R>
bool flagOr(const R& row, QStringView name, bool fallback) {
    const auto v = optInt(row, name);
    return v ? *v == 1 : fallback;
}
template <class R>
DateTime reqDateTime(const R& row, QStringView name) {
    const auto v = optDateTime(row, name);
    if (!v) missingValue(name, "a date-time");
    return *v;
}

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
