#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include <exception>

#include "models/date_time.h"
#include "models/row.h"

// Value forms the migration writes and reads.
namespace migration_values {

// UTC ISO-8601 with milliseconds (three more digits when the microseconds are not zero)
// and "Z": "2024-03-05T06:00:00.000Z". A null text when the moment in UTC falls outside the
// years 1 to 9999.
QString utcIso(const DateTime& moment);
// An ISO-8601 date or date-time (a text without a zone is local time) in the UTC form above;
// none when the text is not one.
std::optional<QString> isoToUtc(const QString& text);
// The value's text form (a boolean as true or false, a date-time as ISO-8601).
QString textOf(const QVariant& value);
// The value as a finite decimal number: numbers as they are, booleans as 1 and 0, texts
// parsed (blanks around allowed); none for anything else.
std::optional<double> decimalOf(const QVariant& value);
bool isNumber(const QVariant& value);
// A type (upper-cased) that holds decimal numbers: DEC, NUM, REAL, FLOAT or DOUBLE in it.
bool isDecimalType(const QString& upperType);
// A row's value by column name, exact first, then regardless of case; null when absent.
QVariant valueOf(const Row& row, const QString& name);
// The message of a failure.
QString errorText(const std::exception& e);

}  // namespace migration_values
