#pragma once

#include <QAnyStringView>
#include <QDateTime>
#include <QString>
#include <optional>

// A local date-time with microseconds. QDateTime keeps milliseconds only, while the stored
// text form carries microseconds when they are not zero; this keeps the extra three digits.
//
// It holds the local wall-clock date and time, as the stored text does, so reading and
// writing that text never converts through the time zone (a month of orders holds tens of
// thousands of them). Comparisons are of the wall clock, as the stored text compares; the
// instant (toMicrosSinceEpoch, toQDateTime) is worked out when asked for.
class DateTime {
public:
    DateTime() = default;
    explicit DateTime(const QDateTime& local, int extraMicros = 0);

    static DateTime now();
    // ISO-8601: a date with an optional time ("T" or a space), optional fraction of a second
    // and optional zone ("Z", "+hh:mm", "+hhmm"); a zoned value is converted to local time.
    static std::optional<DateTime> parse(QAnyStringView text);
    static DateTime fromDate(const QDate& date);

    bool isNull() const { return !_date.isValid(); }
    // "yyyy-MM-ddTHH:mm:ss.zzz", then three more digits only when the microseconds are not 0.
    QString toIso() const;
    QDateTime toQDateTime() const;
    QDate date() const { return _date; }
    // Microseconds within the second (0..999999).
    int microsecond() const;
    // Microseconds since the local midnight (0..86399999999).
    qint64 toMicrosSinceMidnight() const { return _micros; }
    // Microseconds since the epoch.
    qint64 toMicrosSinceEpoch() const;
    static DateTime fromMicrosSinceEpoch(qint64 micros);

    DateTime addDays(int days) const;
    // Elapsed time: across a change of the clocks the wall clock moves by more or less.
    DateTime addSecs(qint64 secs) const;
    DateTime addMicros(qint64 micros) const;

    friend bool operator==(const DateTime& a, const DateTime& b) {
        return a._date == b._date && a._micros == b._micros;
    }
    friend bool operator!=(const DateTime& a, const DateTime& b) { return !(a == b); }
    friend bool operator<(const DateTime& a, const DateTime& b) {
        return a._date < b._date || (a._date == b._date && a._micros < b._micros);
    }
    friend bool operator<=(const DateTime& a, const DateTime& b) { return !(b < a); }
    friend bool operator>(const DateTime& a, const DateTime& b) { return b < a; }
    friend bool operator>=(const DateTime& a, const DateTime& b) { return !(a < b); }

private:
    DateTime(const QDate& date, qint64 micros) : _date(date), _micros(micros) {}

    QDate _date;         // local date; null for a null DateTime
    qint64 _micros = 0;  // microseconds since the local midnight, 0..86399999999
};

// Start of the local day of `date` (00:00:00) and of the next day: the half-open window
// [dayStart, nextDayStart) that every "day" of the system means.
QString dayStartIso(const QDate& date);
QString nextDayStartIso(const QDate& date);
