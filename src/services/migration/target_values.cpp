/*
 * Decides which kind of value each column of the application's own schema takes, and converts
 * loose values to that kind. The column table is built once from the schema, on first use, and
 * ownColumn looks columns up in it. readable does the conversion and is also used during that
 * build, to turn each DEFAULT literal into a typed value. fallback then picks from an OwnColumn
 * the value to write when there is nothing usable. kindText and shortValue supply wording for
 * messages.
 */
#include "target_values.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

#include "migration_values.h"
#include "models/date_time.h"
#include "models/row.h"
#include "services/schema.h"

namespace target_values {
namespace {

// TEXT columns that the records read as date-times.
const char* const kDateColumns[][2] = {
    {"customers", "created_at"},       {"orders", "created_at"},
    {"orders", "updated_at"},          {"purchases", "created_at"},
    {"expenses", "created_at"},        {"account_transactions", "created_at"},
    {"daily_closings", "closed_at"},   {"supplier_payments", "created_at"},
    {"shifts", "start_time"},          {"shifts", "end_time"},
    {"customer_ledger", "created_at"}, {"vouchers", "created_at"},
    {"wastage_logs", "created_at"},
};
// INTEGER columns that the records read as numbers (a weighed sale line has a fraction).
const char* const kRealColumns[][2] = {{"order_items", "quantity"}};

bool listed(const char* const (*list)[2], size_t n, const QString& table, const QString& column) {
    for (size_t i = 0; i < n; ++i) {
        if (table == QLatin1String(list[i][0]) && column == QLatin1String(list[i][1])) return true;
    }
    return false;
}

// Converts only exact whole numbers, so 12.0 gives 12 and 12.5 gives none. The bounds are -2^63
// and 2^63: the lower one fits qint64, the upper one is one past its maximum and is refused. The
// check must precede the cast, which is undefined outside the range.
std::optional<qint64> wholeOf(double d) {
    if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(d);
}

// The schema's DEFAULT of a definition: a quoted text or a number.
QVariant schemaDefaultOf(const QString& definition, Kind kind) {
    // The literal is either quoted, with '' standing for one quote, or a plain number. DEFAULT
    // 'it''s' yields the text it's, and DEFAULT 1 on an Integer column yields the number 1. A
    // keyword or expression does not match and leaves the default null.
    static const QRegularExpression re(
        QStringLiteral("\\bDEFAULT\\s+('(?:[^']|'')*'|[-+]?[0-9.]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(definition);
    if (!m.hasMatch()) return {};
    QString literal = m.captured(1);
    QVariant value;
    if (literal.startsWith(u'\'')) {
        value =
            literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    } else {
        value = literal;
    }
    return readable(value, kind).value_or(QVariant());
}

struct OwnTables {
    QHash<QString, QHash<QString, OwnColumn>> tables;  // lower-cased names
};

// Built on the first call and shared, unchanged, by later ones. The build reaches readable through
// schemaDefaultOf, so readable must not call back into ownTables: that would re-enter the static's
// initialization.
const OwnTables& ownTables() {
    static const OwnTables all = [] {
        OwnTables out;
        for (const schema::Table& t : schema::tables()) {
            QHash<QString, OwnColumn>& columns = out.tables[t.name];
            for (const schema::Column& c : t.columns) {
                const QString def = c.definition.toUpper();
                OwnColumn col;
                // The two lists are checked before the declared type, because they override it:
                // order_items.quantity becomes Real even when its definition starts with INTEGER.
                if (listed(kDateColumns, std::size(kDateColumns), t.name, c.name)) {
                    col.kind = Kind::DateTime;
                } else if (listed(kRealColumns, std::size(kRealColumns), t.name, c.name)) {
                    col.kind = Kind::Real;
                } else if (def.startsWith(u"INTEGER")) {
                    col.kind = Kind::Integer;
                } else if (def.startsWith(u"REAL")) {
                    col.kind = Kind::Real;
                } else {
                    col.kind = Kind::Text;
                }
                // The definition was upper-cased above, so the letter case used in the schema does
                // not matter. A primary key counts as not nullable even without NOT NULL.
                col.nullable = !def.contains(u"NOT NULL") && !def.contains(u"PRIMARY KEY");
                col.schemaDefault = schemaDefaultOf(c.definition, col.kind);
                columns.insert(c.name, col);
            }
        }
        return out;
    }();
    return all;
}

// Two-digit day and month and a four-digit year are required. 05/03/2024 is 5 March; 31/02/2024
// matches the pattern but is not a real date and gives none.
std::optional<QDate> dmyDate(const QString& text) {
    static const QRegularExpression dmy(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const QRegularExpressionMatch m = dmy.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

// ISO text is tried first and converted to UTC. Only if that fails is the text read as dd/mm/yyyy,
// which becomes midnight marked as UTC: 05/03/2024 gives 2024-03-05T00:00:00.000Z.
std::optional<QVariant> dateTimeOf(const QVariant& value) {
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QDateTime) {
        return std::nullopt;  // an epoch number or a blob has no known form
    }
    const QString text = migration_values::textOf(value).trimmed();
    std::optional<QString> iso = migration_values::isoToUtc(text);
    if (!iso) {
        // The day first, as the migration's date conversion takes it: no zone shift.
        if (const std::optional<QDate> d = dmyDate(text)) {
            iso = d->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z");
        }
    }
    if (!iso) return std::nullopt;
    return QVariant(*iso);
}

}  // namespace

std::optional<OwnColumn> ownColumn(const QString& table, const QString& column) {
    const OwnTables& own = ownTables();
    // The name is tried as given first, and lower-cased only on a miss. This finds names in other
    // letter cases as long as the schema's own names are lower case.
    auto t = own.tables.constFind(table);
    if (t == own.tables.cend()) t = own.tables.constFind(table.toLower());
    if (t == own.tables.cend()) return std::nullopt;
    auto c = t->constFind(column);
    if (c == t->cend()) c = t->constFind(column.toLower());
    if (c == t->cend()) return std::nullopt;
    return *c;
}

std::optional<QVariant> readable(const QVariant& value, Kind kind) {
    // Null comes back as a present value holding null, which differs from no value at all. Whether
    // the column may hold null is not checked here; OwnColumn::nullable tells that.
    if (value.isNull()) return value;
    const int type = value.typeId();
    switch (kind) {
        case Kind::Integer:
            if (type == QMetaType::Bool) return QVariant(qint64{value.toBool() ? 1 : 0});
            // Checked before the general integer case, because a value above the qint64 maximum
            // would change its sign in the cast.
            if (type == QMetaType::ULongLong) {
                const qulonglong u = value.toULongLong();
                if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
                    return std::nullopt;
                }
                return QVariant(static_cast<qint64>(u));
            }
            if (isIntegerValue(value)) {
                return type == QMetaType::LongLong ? value : QVariant(value.toLongLong());
            }
            if (type == QMetaType::Double || type == QMetaType::Float) {
                if (const auto n = wholeOf(value.toDouble())) return QVariant(*n);
                return std::nullopt;
            }
            if (type == QMetaType::QString) {
                const QString text = value.toString().trimmed();
                bool ok = false;
                // The integer parse comes first because a double cannot hold every 64-bit integer:
                // 9007199254740993 would turn into 9007199254740992. The double parse then admits
                // forms such as "12.0" or "1e3", while "12.5" and "12abc" end with no value.
                const qint64 n = text.toLongLong(&ok);
                if (ok) return QVariant(n);
                const double d = text.toDouble(&ok);
                if (ok) {
                    if (const auto w = wholeOf(d)) return QVariant(*w);
                }
            }
            return std::nullopt;
        case Kind::Real:
            // A double is returned as it is, once known to be finite; other types go through
            // decimalOf.
            if (type == QMetaType::Double) {
                if (std::isfinite(value.toDouble())) return value;
                return std::nullopt;
            }
            if (const std::optional<double> d = migration_values::decimalOf(value)) {
                return QVariant(*d);
            }
            return std::nullopt;
        case Kind::Text:
            if (type == QMetaType::QString) return value;
            if (type == QMetaType::Double || type == QMetaType::Float) {
                const double d = value.toDouble();
                if (!std::isfinite(d)) return std::nullopt;
                // The shortest form that reads back as the same double, so 0.1 is written as 0.1
                // and not with trailing digits.
                return QVariant(QString::number(d, 'g', QLocale::FloatingPointShortest));
            }
            if (isIntegerValue(value) || type == QMetaType::Bool || type == QMetaType::QDateTime) {
                return QVariant(migration_values::textOf(value));
            }
            return std::nullopt;  // a blob is not text
        case Kind::DateTime:
            return dateTimeOf(value);
    }
    return std::nullopt;
}

QVariant fallback(const OwnColumn& column) {
    // The schema's default is tested before nullability, so a nullable column with DEFAULT 1 gets
    // 1 and not null. Only a column with neither reaches the switch.
    if (!column.schemaDefault.isNull()) return column.schemaDefault;
    if (column.nullable) return {};
    switch (column.kind) {
        case Kind::Integer:
            return QVariant(qint64{0});
        case Kind::Real:
            return QVariant(0.0);
        case Kind::Text:
            return QVariant(QString());
        case Kind::DateTime:
            return QVariant(migration_values::utcIso(DateTime::now()));
    }
    return {};
}

QString kindText(Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return QStringLiteral("a whole number");
        case Kind::Real:
            return QStringLiteral("a finite number");
        case Kind::Text:
            return QStringLiteral("text");
        case Kind::DateTime:
            return QStringLiteral("a date-time");
    }
    return {};
}

QString shortValue(const QVariant& value) {
    if (value.isNull()) return QStringLiteral("null");
    if (value.typeId() == QMetaType::QByteArray) {
        return QStringLiteral("a blob of ") + QString::number(value.toByteArray().size()) +
               QStringLiteral(" bytes");
    }
    QString text = migration_values::textOf(value);
    if (text.isEmpty()) return QStringLiteral("\"\"");  // the empty text, seen
    if (value.typeId() == QMetaType::Double) {
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    constexpr qsizetype kMax = 40;
    // A longer text keeps its first 37 characters plus three dots, 40 in all. The loop below swaps
    // characters one for one, so the length stays within the limit.
    if (text.size() > kMax) text = text.left(kMax - 3) + QStringLiteral("...");
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return text;
}

}  // namespace target_values
