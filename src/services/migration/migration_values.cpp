#include "migration_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "models/app_error.h"

namespace migration_values {

namespace {

// The instant of a local wall-clock time, exactly: one that the clocks skip when they go
// forward is moved forward as the platform's rules move it (mktime, daylight saving left to
// it), rather than read as if it were UTC.
QDateTime exactUtcOf(const QDate& d, const QTime& t) {
    const QDateTime local(d, t);
    if (local.isValid()) return local.toUTC();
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

// The offset from UTC of each local hour met so far, so that a run of stamps asks the C
// library once an hour rather than once a stamp. An hour in which the offset changes is
// never kept, and a change of the zone (TZ) forgets them all.
std::optional<int> hourOffset(const QDate& d, int hour) {
    thread_local QHash<qint64, int> offsets;
    thread_local QByteArray zone;
    const char* tz = std::getenv("TZ");
    if (zone != QByteArray(tz ? tz : "")) {
        offsets.clear();
        zone = QByteArray(tz ? tz : "");
    }
    const qint64 key = d.toJulianDay() * 24 + hour;
    if (const auto it = offsets.constFind(key); it != offsets.cend()) return it.value();
    const QDateTime first(d, QTime(hour, 0));
    const QDateTime last(d, QTime(hour, 59, 59, 999));
    if (!first.isValid() || !last.isValid() || first.offsetFromUtc() != last.offsetFromUtc()) {
        return std::nullopt;
    }
    if (offsets.size() > 100000) offsets.clear();
    offsets.insert(key, first.offsetFromUtc());
    return first.offsetFromUtc();
}

void digits(QChar*& out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

}  // namespace

QString utcIso(const DateTime& moment) {
    if (moment.isNull()) return {};
    const QDate d = moment.date();
    const qint64 micros = moment.toMicrosSinceMidnight();
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(micros / 1000));
    QDateTime utc;
    if (const std::optional<int> offset = hourOffset(d, t.hour())) {
        utc = QDateTime(d, t, Qt::UTC).addSecs(-*offset);
    } else {
        utc = exactUtcOf(d, t);
    }
    const QDate ud = utc.date();
    if (!utc.isValid() || ud.year() < 1 || ud.year() > 9999) return {};
    const QTime ut = utc.time();
    const int extra = moment.microsecond() % 1000;
    QString s(extra != 0 ? 27 : 24, Qt::Uninitialized);
    QChar* out = s.data();
    const auto put = [&](char16_t c) { *out++ = QChar(c); };
    digits(out, ud.year(), 4);
    put(u'-');
    digits(out, ud.month(), 2);
    put(u'-');
    digits(out, ud.day(), 2);
    put(u'T');
    digits(out, ut.hour(), 2);
    put(u':');
    digits(out, ut.minute(), 2);
    put(u':');
    digits(out, ut.second(), 2);
    put(u'.');
    digits(out, ut.msec(), 3);
    if (extra != 0) digits(out, extra, 3);
    put(u'Z');
    return s;
}

std::optional<QString> isoToUtc(const QString& text) {
    const std::optional<DateTime> dt = DateTime::parse(text);
    if (!dt) return std::nullopt;
    QString utc = utcIso(*dt);
    if (utc.isNull()) return std::nullopt;  // moved out of the years 1 to 9999
    return utc;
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
