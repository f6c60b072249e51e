/*
 * Implements a date-time held as a local date plus microseconds since midnight. Text takes a
 * direct path: parse hands the view to parseView, which reads the fields and calls back into
 * parse's lambda to build the value, and toIso writes the fields out again. Instants take another
 * path: now, addSecs and addMicros go through fromMicrosSinceEpoch, which converts to local time
 * by way of QDateTime. A null value stays null through the arithmetic and gives an empty text.
 */
#include "date_time.h"

#include <QTimeZone>
#include <chrono>

namespace {

constexpr qint64 kMicrosPerDay = qint64{86400} * 1000 * 1000;

}  // namespace

// An invalid input leaves the value null. Other time specs are converted to local time first,
// since only the wall clock is kept.
DateTime::DateTime(const QDateTime& local, int extraMicros) {
    if (!local.isValid()) return;
    const QDateTime l = local.toLocalTime();
    // These are the three digits below the millisecond; 1500 would spill over into the
    // milliseconds, so a value out of range counts as 0.
    if (extraMicros < 0 || extraMicros > 999) extraMicros = 0;
    _date = l.date();
    _micros = qint64{l.time().msecsSinceStartOfDay()} * 1000 + extraMicros;
}

DateTime DateTime::fromDate(const QDate& date) {
    return date.isValid() ? DateTime(date, 0) : DateTime();
}

DateTime DateTime::now() {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return fromMicrosSinceEpoch(us);
}

QDateTime DateTime::toQDateTime() const {
    if (isNull()) return {};
    // The quotient is at most 86399999, so it fits an int; the last three digits are lost here.
    return QDateTime(_date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(_micros / 1000)));
}

// Gives 0 for a null value, which is also the epoch itself, so callers that care must test isNull
// first.
qint64 DateTime::toMicrosSinceEpoch() const {
    if (isNull()) return 0;
    // QDateTime supplies the instant to the millisecond, and the remainder puts back the digits it
    // cannot hold.
    return toQDateTime().toMSecsSinceEpoch() * 1000 + _micros % 1000;
}

DateTime DateTime::fromMicrosSinceEpoch(qint64 micros) {
    qint64 ms = micros / 1000;
    qint64 rest = micros % 1000;
    // C++ division rounds toward zero, so instants before 1970 need a step down to keep the
    // remainder within 0..999. For -1 the division gives 0 and -1, corrected to ms = -1 and rest =
    // 999, and -1 * 1000 + 999 is -1 again.
    if (rest < 0) {
        rest += 1000;
        ms -= 1;
    }
    return DateTime(QDateTime::fromMSecsSinceEpoch(ms), static_cast<int>(rest));
}

int DateTime::microsecond() const {
    if (isNull()) return 0;
    return static_cast<int>(_micros % (1000 * 1000));
}

// Moves the calendar date and keeps the wall-clock time, even over a change of the clocks, unlike
// addSecs(86400).
DateTime DateTime::addDays(int days) const {
    if (isNull()) return {};
    return DateTime(_date.addDays(days), _micros);
}

DateTime DateTime::addSecs(qint64 secs) const {
    return addMicros(secs * 1000 * 1000);
}

DateTime DateTime::addMicros(qint64 micros) const {
    if (isNull()) return {};
    return fromMicrosSinceEpoch(toMicrosSinceEpoch() + micros);
}

namespace {

// Writes v with leading zeros, filling from the right, and moves the caller's pointer past it: 7
// in width 2 gives "07". Digits beyond the width are dropped, so v must fit.
void put(QChar*& out, qint64 v, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + static_cast<char16_t>(v % 10));
        v /= 10;
    }
    out += width;
}

}  // namespace

QString DateTime::toIso() const {
    if (isNull()) return {};
    const int extra = static_cast<int>(_micros % 1000);
    const int year = _date.year();
    if (year < 0 || year > 9999) {
        // Outside what four digits hold: the general form.
        const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(_micros / 1000));
        QString s = QString::number(year).rightJustified(4, u'0') +
                    _date.toString(QStringLiteral("-MM-dd")) + u'T' +
                    t.toString(QStringLiteral("HH:mm:ss.zzz"));
        if (extra != 0) s += QString::number(extra).rightJustified(3, u'0');
        return s;
    }
    // The length is exact, 23 characters or 26 with the extra digits, and the buffer starts
    // uninitialised, so the writes below must fill every position.
    QString s(extra != 0 ? 26 : 23, Qt::Uninitialized);
    QChar* out = s.data();
    // For example, 37805250000 microseconds are 37805 seconds, written as 10, 30 and 05, with 250
    // as the milliseconds.
    const qint64 seconds = _micros / (1000 * 1000);
    put(out, year, 4);
    *out++ = u'-';
    put(out, _date.month(), 2);
    *out++ = u'-';
    put(out, _date.day(), 2);
    *out++ = u'T';
    put(out, seconds / 3600, 2);
    *out++ = u':';
    put(out, seconds / 60 % 60, 2);
    *out++ = u':';
    put(out, seconds % 60, 2);
    *out++ = u'.';
    put(out, _micros / 1000 % 1000, 3);
    if (extra != 0) put(out, extra, 3);
    return s;
}

namespace {

// The parser over any of Qt's string views (UTF-16, UTF-8 or Latin-1 text).
template <class View>
std::optional<DateTime> parseView(View text,
                                  std::optional<DateTime> (*make)(const QDate&, int, int, int,
                                                                  qint64, std::optional<int>)) {
    qsizetype begin = 0, end = text.size();
    auto at = [&](qsizetype i) -> char16_t {
        return static_cast<char16_t>(QChar(text[i]).unicode());
    };
    auto blank = [&](qsizetype i) { return QChar(at(i)).isSpace(); };
    while (begin < end && blank(begin)) ++begin;
    while (end > begin && blank(end - 1)) --end;
    qsizetype pos = begin;
    // Reads exactly n digits. On failure neither pos nor out changes.
    auto digits = [&](int n, int& out) {
        if (pos + n > end) return false;
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const char16_t c = at(pos + i);
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c - u'0');
        }
        pos += n;
        out = v;
        return true;
    };
    auto is = [&](char16_t c) { return pos < end && at(pos) == c; };

    int y = 0, mo = 0, d = 0;
    if (!digits(4, y) || !is(u'-')) return std::nullopt;
    ++pos;
    if (!digits(2, mo) || !is(u'-')) return std::nullopt;
    ++pos;
    if (!digits(2, d)) return std::nullopt;
    // Refuses days that do not exist, such as 2023-02-29.
    const QDate date(y, mo, d);
    if (!date.isValid()) return std::nullopt;

    int h = 0, mi = 0, sec = 0;
    qint64 micros = 0;
    std::optional<int> offsetSecs;
    // A date alone is accepted and means midnight.
    if (pos < end) {
        if (!is(u'T') && !is(u't') && !is(u' ')) return std::nullopt;
        ++pos;
        if (!digits(2, h)) return std::nullopt;
        // Minutes and seconds may each be left out, so "2024-01-05 10" reads as 10:00:00.
        if (is(u':')) {
            ++pos;
            if (!digits(2, mi)) return std::nullopt;
            if (is(u':')) {
                ++pos;
                if (!digits(2, sec)) return std::nullopt;
                if (is(u'.') || is(u',')) {
                    ++pos;
                    int n = 0;
                    qint64 frac = 0;
                    while (pos < end && at(pos) >= u'0' && at(pos) <= u'9') {
                        // Digits after the sixth are skipped, not rounded.
                        if (n < 6) {
                            frac = frac * 10 + (at(pos) - u'0');
                            ++n;
                        }
                        ++pos;
                    }
                    if (n == 0) return std::nullopt;
                    // Scales a short fraction up to microseconds: ".5" becomes 500000.
                    while (n < 6) {
                        frac *= 10;
                        ++n;
                    }
                    micros = frac;
                }
            }
        }
        if (pos < end) {
            const char16_t z = at(pos);
            if (z == u'Z' || z == u'z') {
                offsetSecs = 0;
                ++pos;
            } else if (z == u'+' || z == u'-') {
                ++pos;
                int oh = 0, om = 0;
                if (!digits(2, oh)) return std::nullopt;
                if (is(u':')) ++pos;
                if (pos < end && !digits(2, om)) return std::nullopt;
                // The sign covers hours and minutes alike: "-03:30" gives -(10800 + 1800) = -12600
                // seconds.
                offsetSecs = (z == u'-' ? -1 : 1) * (oh * 3600 + om * 60);
            }
        }
        // Leftover characters make the whole text invalid, including an unknown zone letter.
        if (pos != end) return std::nullopt;
    }
    return make(date, h, mi, sec, micros, offsetSecs);
}

}  // namespace

std::optional<DateTime> DateTime::parse(QAnyStringView text) {
    // The lambda lives inside the member function because it needs the private constructor, which
    // parseView cannot reach. It captures nothing, so it converts to the plain function pointer
    // expected there.
    auto make = [](const QDate& date, int h, int mi, int sec, qint64 micros,
                   std::optional<int> offsetSecs) -> std::optional<DateTime> {
        // The parser only checked for digits; this is where an hour of 24 or a second of 60 is
        // refused.
        const QTime time(h, mi, sec, static_cast<int>(micros / 1000));
        if (!time.isValid()) return std::nullopt;
        if (!offsetSecs) {
            // Local wall-clock time, as stored: no conversion at all.
            return DateTime(date, qint64{time.msecsSinceStartOfDay()} * 1000 + micros % 1000);
        }
        const QDateTime zoned(date, time, QTimeZone(*offsetSecs));
        if (!zoned.isValid()) return std::nullopt;
        return DateTime(zoned, static_cast<int>(micros % 1000));
    };
    // Parses the text in the encoding it came in, without converting it to a QString first.
    return text.visit([&](auto view) { return parseView(view, make); });
}

// An invalid date gives an empty text.
QString dayStartIso(const QDate& date) {
    return DateTime::fromDate(date).toIso();
}

// Steps by calendar day, not by 24 hours, so the bound is also right on days when the clocks
// change.
QString nextDayStartIso(const QDate& date) {
    return DateTime::fromDate(date.addDays(1)).toIso();
}
