#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// A local date-time with microseconds. QDateTime keeps milliseconds only, while the stored
// text form carries microseconds when they are not zero; this keeps the extra three digits.
class DateTime {
public:
    DateTime() = default;
    explicit DateTime(const QDateTime& local, int extraMicros = 0);

    static DateTime now();
    // ISO-8601: a date with an optional time ("T" or a space), optional fraction of a second
    // and optional zone ("Z", "+hh:mm", "+hhmm"); a zoned value is converted to local time.
    static std::optional<DateTime> parse(QStringView text);
    static DateTime fromDate(const QDate& date) { return DateTime(QDateTime(date, QTime(0, 0))); }

    bool isNull() const { return !_dt.isValid(); }
    // "yyyy-MM-ddTHH:mm:ss.zzz", then three more digits only when the microseconds are not 0.
    QString toIso() const;
    const QDateTime& toQDateTime() const { return _dt; }
    QDate date() const { return _dt.date(); }
    // Microseconds within the second (0..999999).
    int microsecond() const;
    // Microseconds since the epoch.
    qint64 toMicrosSinceEpoch() const;
    static DateTime fromMicrosSinceEpoch(qint64 micros);

    DateTime addDays(int days) const;
    DateTime addSecs(qint64 secs) const;
    DateTime addMicros(qint64 micros) const;

    friend bool operator==(const DateTime& a, const DateTime& b) {
        return a.toMicrosSinceEpoch() == b.toMicrosSinceEpoch() && a.isNull() == b.isNull();
    }
    friend bool operator!=(const DateTime& a, const DateTime& b) { return !(a == b); }
    friend bool operator<(const DateTime& a, const DateTime& b) {
        return a.toMicrosSinceEpoch() < b.toMicrosSinceEpoch();
    }
    friend bool operator<=(const DateTime& a, const DateTime& b) { return !(b < a); }
    friend bool operator>(const DateTime& a, const DateTime& b) { return b < a; }
    friend bool operator>=(const DateTime& a, const DateTime& b) { return !(a < b); }

private:
    QDateTime _dt;         // local time, millisecond precision
    int _extraMicros = 0;  // 0..999, below the millisecond
};

// Start of the local day of `date` (00:00:00) and of the next day: the half-open window
// [dayStart, nextDayStart) that every "day" of the system means.
QString dayStartIso(const QDate& date);
QString nextDayStartIso(const QDate& date);
