/*
 * Implements the typed column readers that the record mappings rely on, once for a Row of
 * QVariants and once for a store's ResultRow. Each opt reader has three outcomes: unset for a
 * null, the converted value for a fitting kind, or a RecordError naming the column. Text is never
 * parsed into a number, nor a number turned into text. The two sets have to keep the same rules,
 * because shared templates call either one depending on the row type.
 */
#include "record_fields.h"

#include "app_error.h"

namespace fields {
namespace {

[[noreturn]] void typeError(QStringView name, const char* expected, const QVariant& v) {
    // Text in a price column gives "Type error: column 'price' expects a number, got QString".
    throw RecordError(
        QStringLiteral("Type error: column '%1' expects %2, got %3")
            .arg(name, QString::fromLatin1(expected),
                 v.isNull() ? QStringLiteral("null") : QString::fromLatin1(v.typeName())));
}

bool isInteger(const QVariant& v) {
    // A Row can hold a bool, which is accepted as an integer and reads as 1 or 0.
    return isIntegerValue(v) || v.typeId() == QMetaType::Bool;
}

bool isReal(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

}  // namespace

void missingValue(QStringView name, const char* expected) {
    // The empty QVariant makes the message end in "got null".
    typeError(name, expected, QVariant());
}

std::optional<qint64> optInt(const Row& row, QStringView name) {
    const QVariant v = row.value(name);
    if (v.isNull()) return std::nullopt;
    if (!isInteger(v)) typeError(name, "an integer", v);
    return v.toLongLong();
}

std::optional<double> optReal(const Row& row, QStringView name) {
    const QVariant v = row.value(name);
    if (v.isNull()) return std::nullopt;
    if (!isInteger(v) && !isReal(v)) typeError(name, "a number", v);
    return v.toDouble();
}

std::optional<QString> optText(const Row& row, QStringView name) {
    const QVariant v = row.value(name);
    if (v.isNull()) return std::nullopt;
    // A barcode held as a number is refused here, not converted, since leading zeros would already
    // be lost.
    if (!isText(v)) typeError(name, "text", v);
    return v.toString();
}

namespace {

[[noreturn]] void dateTimeError(QStringView name, const QString& text) {
    // Both values go into one arg call, so a "%1" or "%2" inside the stored text is not
    // substituted again.
    throw RecordError(QStringLiteral("Format error: column '%1' holds an invalid date-time '%2'")
                          .arg(name, text));
}

}  // namespace

std::optional<DateTime> optDateTime(const Row& row, QStringView name) {
    auto text = optText(row, name);
    if (!text) return std::nullopt;
    auto dt = DateTime::parse(*text);
    // Unreadable text is an error, so it cannot be mistaken for a date that was not set.
    if (!dt) dateTimeError(name, *text);
    return dt;
}

}  // namespace fields

namespace fields {

// Over a result row: the kinds a store gives map to the QVariant types a Row holds (integer
// to qint64, real to double, text to QString, blob to QByteArray), so the rules are those above.

std::optional<qint64> optInt(const ResultRow& row, QStringView name) {
    const int i = row.indexOf(name);
    if (i < 0) return std::nullopt;
    switch (row.kind(i)) {
        case ResultRow::Kind::Null:
            return std::nullopt;
        case ResultRow::Kind::Integer:
            return row.integer(i);
        default:
            // Reals land here too, even whole ones such as 3.0. typeError does not return, so
            // nothing has to follow the switch.
            typeError(name, "an integer", row.value(i));
    }
}

std::optional<double> optReal(const ResultRow& row, QStringView name) {
    const int i = row.indexOf(name);
    if (i < 0) return std::nullopt;
    switch (row.kind(i)) {
        case ResultRow::Kind::Null:
            return std::nullopt;
        case ResultRow::Kind::Integer:
            // Whole amounts may be stored as integers, so they are widened; beyond 2^53 a double
            // can no longer hold every integer exactly.
            return static_cast<double>(row.integer(i));
        case ResultRow::Kind::Real:
            return row.real(i);
        default:
            typeError(name, "a number", row.value(i));
    }
}

namespace {

// The position of a text column, -1 when absent or null; anything else is a type error.
int textColumn(const ResultRow& row, QStringView name) {
    const int i = row.indexOf(name);
    if (i < 0) return -1;
    switch (row.kind(i)) {
        case ResultRow::Kind::Null:
            return -1;
        case ResultRow::Kind::Text:
            return i;
        default:
            typeError(name, "text", row.value(i));
    }
}

}  // namespace

std::optional<QString> optText(const ResultRow& row, QStringView name) {
    const int i = textColumn(row, name);
    if (i < 0) return std::nullopt;
    return row.text(i);
}

std::optional<DateTime> optDateTime(const ResultRow& row, QStringView name) {
    const int i = textColumn(row, name);
    if (i < 0) return std::nullopt;
    // Parses from the view; a QString is built only for the error message.
    auto dt = DateTime::parse(row.textView(i));
    if (!dt) dateTimeError(name, row.text(i));
    return dt;
}

}  // namespace fields
