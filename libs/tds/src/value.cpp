/*
 * Converts dates to and from day counts and renders values as text. Both date conversions use
 * years that start in March, which puts the leap day last, and 400-year eras of 146097 days.
 * toString picks the text form by the type the value holds.
 */
#include "value.h"

#include <charconv>
#include <cstdio>

#include "tds/text.h"

namespace tds {

std::int64_t MssqlDateTime::daysSinceYear1(int year, int month, int day) {
    // Days from 1970-01-01 (civil calendar), shifted to 0001-01-01.
    std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too, where plain division would round towards zero.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    // March becomes 0 and February 11. The next line then counts the days before the month: April,
    // 1, gives (153 + 2) / 5 = 31.
    std::int64_t mp = (month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0, so the method
    // returns 719162; 0001-01-01 returns 0.
    std::int64_t fromEpoch = era * 146097 + doe - 719468;
    return fromEpoch + 719162;
}

MssqlDateTime MssqlDateTime::fromDaysSinceYear1(std::int64_t days, std::int64_t micros) {
    constexpr std::int64_t perDay = 86400LL * 1000000;
    days += micros / perDay;
    micros %= perDay;
    // Carries whole days out of micros and borrows one when it is negative: day 5 with -1 becomes
    // day 4 at 23:59:59.999999.
    if (micros < 0) {
        micros += perDay;
        --days;
    }
    std::int64_t z = days - 719162 + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing. On an era's last day, 146096, this gives 145999 /
    // 365 = 399, where a plain division would give 400.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    MssqlDateTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so the calendar year is one
    // higher.
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(micros / 3600000000LL);
    t.minute = static_cast<int>(micros / 60000000LL % 60);
    t.second = static_cast<int>(micros / 1000000 % 60);
    t.microsecond = static_cast<int>(micros % 1000000);
    return t;
}

std::string MssqlDateTime::toString() const {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", year, month, day, hour,
                  minute, second, microsecond);
    return text;
}

std::string toString(const MssqlValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(long long v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            char text[32];
            // Gives the shortest digits that read back as the same double, whatever the locale. No
            // terminating zero is written, so r.ptr marks the end.
            auto r = std::to_chars(text, text + sizeof text, v);
            return std::string(text, r.ptr);
        }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(const std::u16string& v) const { return utf16ToUtf8(v); }
        std::string operator()(const MssqlBytes& v) const {
            std::string s = "[";
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i) s += ", ";
                s += std::to_string(v[i]);
            }
            return s + "]";
        }
        std::string operator()(const MssqlDateTime& v) const { return v.toString(); }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace tds
