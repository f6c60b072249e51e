#include "record_fields.h"

#include "app_error.h"

namespace fields {
namespace {

[[noreturn]] void typeError(QStringView name, const char* expected, const QVariant& v) {
    throw RecordError(
        QStringLiteral("Type error: column '%1' expects %2, got %3")
            .arg(name, QString::fromLatin1(expected),
                 v.isNull() ? QStringLiteral("null") : QString::fromLatin1(v.typeName())));
}

bool isInteger(const QVariant& v) {
    return isIntegerValue(v) || v.typeId() == QMetaType::Bool;
}

bool isReal(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

}  // namespace

std::optional<qint64> optInt(const Row& row, QStringView name) {
    const QVariant v = row.value(name);
    if (v.isNull()) return std::nullopt;
    if (!isInteger(v)) typeError(name, "an integer", v);
    return v.toLongLong();
}

qint64 reqInt(const Row& row, QStringView name) {
    auto v = optInt(row, name);
    if (!v) typeError(name, "an integer", QVariant());
    return *v;
}

qint64 intOr(const Row& row, QStringView name, qint64 fallback) {
    return optInt(row, name).value_or(fallback);
}

std::optional<double> optReal(const Row& row, QStringView name) {
    const QVariant v = row.value(name);
    if (v.isNull()) return std::nullopt;
    if (!isInteger(v) && !isReal(v)) typeError(name, "a number", v);
    return v.toDouble();
}

double reqReal(const Row& row, QStringView name) {
    auto v = optReal(row, name);
    if (!v) typeError(name, "a number", QVariant());
    return *v;
}

double realOr(const Row& row, QStringView name, double fallback) {
    return optReal(row, name).value_or(fallback);
}

std::optional<QString> optText(const Row& row, QStringView name) {
    const QVariant v = row.value(name);
    if (v.isNull()) return std::nullopt;
    if (!isText(v)) typeError(name, "text", v);
    return v.toString();
}

QString reqText(const Row& row, QStringView name) {
    auto v = optText(row, name);
    if (!v) typeError(name, "text", QVariant());
    return *v;
}

QString textOr(const Row& row, QStringView name, const QString& fallback) {
    return optText(row, name).value_or(fallback);
}

bool flagOr(const Row& row, QStringView name, bool fallback) {
    auto v = optInt(row, name);
    return v ? *v == 1 : fallback;
}

std::optional<DateTime> optDateTime(const Row& row, QStringView name) {
    auto text = optText(row, name);
    if (!text) return std::nullopt;
    auto dt = DateTime::parse(*text);
    if (!dt) {
        throw RecordError(
            QStringLiteral("Format error: column '%1' holds an invalid date-time '%2'")
                .arg(name, *text));
    }
    return dt;
}

DateTime reqDateTime(const Row& row, QStringView name) {
    auto v = optDateTime(row, name);
    if (!v) typeError(name, "a date-time", QVariant());
    return *v;
}

}  // namespace fields
