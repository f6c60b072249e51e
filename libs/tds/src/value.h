#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tds {

// A UTC date-time with microseconds. Year 0 carries the time-of-day values of TIME columns.
struct MssqlDateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;

    bool operator==(const MssqlDateTime&) const = default;
    // "yyyy-MM-ddTHH:mm:ss.ffffffZ"
    std::string toString() const;
    // Days since 0001-01-01 in the proleptic Gregorian calendar, and back.
    static std::int64_t daysSinceYear1(int year, int month, int day);
    static MssqlDateTime fromDaysSinceYear1(std::int64_t days, std::int64_t microsOfDay = 0);
};

using MssqlBytes = std::vector<std::uint8_t>;

// A column value or a parameter: null, integer, floating-point, boolean, text (UTF-16),
// bytes or a UTC date-time.
using MssqlValue = std::variant<std::monostate, long long, double, bool, std::u16string, MssqlBytes,
                                MssqlDateTime>;

inline bool isNull(const MssqlValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

// The value's text form: "null", digits, "true"/"false", the text in UTF-8, "[1, 2]" for
// bytes, the ISO form for a date-time.
std::string toString(const MssqlValue& value);

}  // namespace tds
