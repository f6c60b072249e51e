#include "migration_values.h"

#include <QDateTime>
#include <cmath>
#include <ctime>

#include "models/app_error.h"

namespace migration_values {

namespace {

// The instant of a local wall-clock time. One that the clocks skip when they go forward is
// moved forward as the platform's rules move it (mktime, daylight saving left to it), rather
// than read as if it were UTC.
QDateTime utcOf(const DateTime& moment) {
    const QDateTime local = moment.toQDateTime();
    if (local.isValid() || moment.isNull()) return local.toUTC();
    const QDate d = moment.date();
    const QTime t = QTime::fromString(moment.toIso().mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
    std::tm tm{};
    tm.tm_year = d.year() - 1900;
    tm.tm_mon = d.month() - 1;
    tm.tm_mday = d.day();
    tm.tm_hour = t.hour();
    tm.tm_min = t.minute();
    tm.tm_sec = t.second();
    tm.tm_isdst = -1;
    const std::time_t secs = std::mktime(&tm);
    if (secs == static_cast<std::time_t>(-1)) return {};
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).addMSecs(t.msec());
}

}  // namespace

QString utcIso(const DateTime& moment) {
    const QDateTime utc = utcOf(moment);
    QString s = utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    const int extra = moment.microsecond() % 1000;
    if (extra != 0) s += QString::number(extra).rightJustified(3, u'0');
    return s + u'Z';
}

std::optional<QString> isoToUtc(const QString& text) {
    const std::optional<DateTime> dt = DateTime::parse(text);
    if (!dt) return std::nullopt;
    return utcIso(*dt);
}

QString textOf(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : "false";
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(Qt::ISODateWithMs);
    return v.toString();
}

bool isNumber(const QVariant& v) {
    return isIntegerValue(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

std::optional<double> decimalOf(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    double d = 0;
    if (isNumber(v)) {
        d = v.toDouble();
    } else if (v.typeId() == QMetaType::Bool) {
        d = v.toBool() ? 1.0 : 0.0;
    } else if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // NaN would be stored as NULL and infinities mean nothing here.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

bool isDecimalType(const QString& t) {
    return t.contains(u"DEC") || t.contains(u"NUM") || t.contains(u"REAL") ||
           t.contains(u"FLOAT") || t.contains(u"DOUBLE");
}

QVariant valueOf(const Row& row, const QString& name) {
    if (row.contains(name)) return row.value(name);
    for (const auto& [n, v] : row) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

}  // namespace migration_values
