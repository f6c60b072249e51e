#include "money.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Money {

qint64 toCents(double amount) {
    const double scaled = amount * 100.0;
    if (std::isnan(scaled)) return 0;
    // 2^63 is a double; anything at or beyond it (either sign) cannot be converted.
    constexpr double kLimit = 9223372036854775808.0;
    if (scaled >= kLimit) return std::numeric_limits<qint64>::max();
    if (scaled <= -kLimit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::llround(scaled));
}

double fromCents(qint64 cents) {
    return static_cast<double>(cents) / 100.0;
}

double roundedToCents(double amount) {
    // Beyond the cents a qint64 holds the amount stays as large as it is (a double that big is
    // whole cents already), rather than the saturated end.
    const double scaled = amount * 100.0;
    if (std::isfinite(scaled) && std::fabs(scaled) >= 9223372036854775808.0)
        return std::round(scaled) / 100.0;
    return fromCents(toCents(amount));
}

QString twoDecimals(double amount) {
    if (std::isnan(amount)) return QStringLiteral("NaN");
    if (std::isinf(amount))
        return amount < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    const double magnitude = std::fabs(amount);
    QString text;
    // An exact half of a cent is an odd number of eighths (0.125, 0.375, ...): only then is
    // x 8 an odd integer, and that product is exact. printf would round such a half to even.
    const double eighths = magnitude * 8.0;
    if (eighths < 9007199254740992.0 && std::floor(eighths) == eighths &&
        std::fmod(eighths, 2.0) == 1.0) {
        // magnitude = eighths / 8 = cents / 100 with cents = eighths x 12.5: away from zero.
        const auto cents = (static_cast<quint64>(eighths) * 25 + 1) / 2;
        text = QString::number(cents / 100) + u'.' +
               QStringLiteral("%1").arg(cents % 100, 2, 10, QChar(u'0'));
    } else {
        // Not a half: the correctly rounded exact value, which is what printf gives.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.2f", magnitude);
        text = QString::fromLatin1(buf);
    }
    if (std::signbit(amount) && text != u"0.00") text.prepend(u'-');
    return text;
}

QString aed(double amount) {
    return twoDecimals(amount) + QStringLiteral(" AED");
}

}  // namespace Money
