#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// What a migration may write into a column of this system's own tables: a value the
// application's record readers take for that column. The readers, not the declared SQL type,
// decide: dates are TEXT columns read as date-times, a sale line's quantity is an INTEGER
// column read as a number, ids and references must hold integers, and a text column takes
// text only (a blob is not text).
namespace target_values {

enum class Kind {
    Integer,   // ids, references, flags, counts: a 64-bit integer
    Real,      // amounts and quantities: a finite number
    Text,      // a text
    DateTime,  // a date-time text the readers parse; the migration writes UTC ("...Z")
};

struct OwnColumn {
    Kind kind = Kind::Text;
    bool nullable = true;
    // The schema's DEFAULT, as a value of the column's kind; null when it has none.
    QVariant schemaDefault;
};

// The column of this system's schema (names compared without regard to case); none for a
// table or column the schema does not have.
std::optional<OwnColumn> ownColumn(const QString& table, const QString& column);

// `value` as the readers of `kind` take it: integers from integers, whole finite reals and
// numeric texts; finite reals from numbers and numeric texts; text from texts, numbers and
// booleans; date-times from ISO-8601 texts and dd/mm/yyyy dates, as UTC text. None when it
// cannot be made one (a blob, "12abc", an infinite or NaN number, "yesterday", an empty
// date). A null value stays null.
std::optional<QVariant> readable(const QVariant& value, Kind kind);

// The value a column gets in place of one that is missing or cannot be read: the schema's
// default, else null for a nullable column, else the kind's own (0, 0.0, the empty text, the
// current moment in UTC).
QVariant fallback(const OwnColumn& column);

// "a whole number", "a finite number", "text", "a date-time".
QString kindText(Kind kind);

// A value as a warning names it: at most 40 characters on one line, a blob by its size, the
// empty text as "".
QString shortValue(const QVariant& value);

}  // namespace target_values
