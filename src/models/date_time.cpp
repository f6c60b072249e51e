#include "date_time.h"

#include <QTimeZone>
#include <chrono>

DateTime::DateTime(const QDateTime& local, int extraMicros)
    : _dt(local.isValid() ? local.toLocalTime() : QDateTime()), _extraMicros(extraMicros) {
    if (_extraMicros < 0 || _extraMicros > 999) _extraMicros = 0;
}

DateTime DateTime::now() {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return fromMicrosSinceEpoch(us);
}

qint64 DateTime::toMicrosSinceEpoch() const {
    if (isNull()) return 0;
    return _dt.toMSecsSinceEpoch() * 1000 + _extraMicros;
}

DateTime DateTime::fromMicrosSinceEpoch(qint64 micros) {
    qint64 ms = micros / 1000;
    qint64 rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        ms -= 1;
    }
    return DateTime(QDateTime::fromMSecsSinceEpoch(ms), static_cast<int>(rest));
}

int DateTime::microsecond() const {
    if (isNull()) return 0;
    return _dt.time().msec() * 1000 + _extraMicros;
}

DateTime DateTime::addDays(int days) const {
    DateTime d = *this;
    d._dt = _dt.addDays(days);
    return d;
}

DateTime DateTime::addSecs(qint64 secs) const {
    DateTime d = *this;
    d._dt = _dt.addSecs(secs);
    return d;
}

DateTime DateTime::addMicros(qint64 micros) const {
    return fromMicrosSinceEpoch(toMicrosSinceEpoch() + micros);
}

static QString pad(int v, int width) {
    return QString::number(v).rightJustified(width, u'0');
}

QString DateTime::toIso() const {
    if (isNull()) return {};
    const QDate d = _dt.date();
    const QTime t = _dt.time();
    QString s;
    s.reserve(26);
    s += pad(d.year(), 4) + u'-' + pad(d.month(), 2) + u'-' + pad(d.day(), 2) + u'T' +
         pad(t.hour(), 2) + u':' + pad(t.minute(), 2) + u':' + pad(t.second(), 2) + u'.' +
         pad(t.msec(), 3);
    if (_extraMicros != 0) s += pad(_extraMicros, 3);
    return s;
}

namespace {

bool readInt(QStringView s, qsizetype& pos, int digits, int& out) {
    if (pos + digits > s.size()) return false;
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        const QChar c = s[pos + i];
        if (!c.isDigit() || c.unicode() > '9') return false;
        v = v * 10 + (c.unicode() - '0');
    }
    pos += digits;
    out = v;
    return true;
}

}  // namespace

std::optional<DateTime> DateTime::parse(QStringView text) {
    const QStringView s = text.trimmed();
    qsizetype pos = 0;
    int y = 0, mo = 0, d = 0;
    if (!readInt(s, pos, 4, y) || pos >= s.size() || s[pos] != u'-') return std::nullopt;
    ++pos;
    if (!readInt(s, pos, 2, mo) || pos >= s.size() || s[pos] != u'-') return std::nullopt;
    ++pos;
    if (!readInt(s, pos, 2, d)) return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid()) return std::nullopt;

    int h = 0, mi = 0, sec = 0;
    qint64 micros = 0;
    std::optional<int> offsetSecs;
    if (pos < s.size()) {
        if (s[pos] != u'T' && s[pos] != u't' && s[pos] != u' ') return std::nullopt;
        ++pos;
        if (!readInt(s, pos, 2, h)) return std::nullopt;
        if (pos < s.size() && s[pos] == u':') {
            ++pos;
            if (!readInt(s, pos, 2, mi)) return std::nullopt;
            if (pos < s.size() && s[pos] == u':') {
                ++pos;
                if (!readInt(s, pos, 2, sec)) return std::nullopt;
                if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
                    ++pos;
                    int n = 0;
                    qint64 frac = 0;
                    while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() <= '9') {
                        if (n < 6) {
                            frac = frac * 10 + (s[pos].unicode() - '0');
                            ++n;
                        }
                        ++pos;
                    }
                    if (n == 0) return std::nullopt;
                    while (n < 6) {
                        frac *= 10;
                        ++n;
                    }
                    micros = frac;
                }
            }
        }
        if (pos < s.size()) {
            const QChar z = s[pos];
            if (z == u'Z' || z == u'z') {
                offsetSecs = 0;
                ++pos;
            } else if (z == u'+' || z == u'-') {
                ++pos;
                int oh = 0, om = 0;
                if (!readInt(s, pos, 2, oh)) return std::nullopt;
                if (pos < s.size() && s[pos] == u':') ++pos;
                if (pos < s.size() && !readInt(s, pos, 2, om)) return std::nullopt;
                offsetSecs = (z == u'-' ? -1 : 1) * (oh * 3600 + om * 60);
            }
        }
        if (pos != s.size()) return std::nullopt;
    }
    const QTime time(h, mi, sec, static_cast<int>(micros / 1000));
    if (!time.isValid()) return std::nullopt;
    QDateTime dt =
        offsetSecs ? QDateTime(date, time, QTimeZone(*offsetSecs)) : QDateTime(date, time);
    if (!dt.isValid()) return std::nullopt;
    return DateTime(dt.toLocalTime(), static_cast<int>(micros % 1000));
}

QString dayStartIso(const QDate& date) {
    return DateTime::fromDate(date).toIso();
}

QString nextDayStartIso(const QDate& date) {
    return DateTime::fromDate(date.addDays(1)).toIso();
}
