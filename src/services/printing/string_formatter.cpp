#include "string_formatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

QString nonFinite(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// When value * 10^digits lies exactly halfway between two integers, the integer away from
// zero (of |value|); otherwise nullopt. The test is exact: value = m * 2^e with an integer m.
std::optional<unsigned __int128> halfwayRoundedAway(double value, int digits) {
    int exp = 0;
    const double mant = std::frexp(std::fabs(value), &exp);  // |value| = mant * 2^exp
    if (mant == 0.0) return std::nullopt;
    const auto m = static_cast<unsigned __int128>(std::ldexp(mant, 53));  // 53-bit integer
    const int e = exp - 53;                                               // |value| = m * 2^e
    if (e >= 0) return std::nullopt;                                      // an integer
    unsigned __int128 scaled = m;
    for (int i = 0; i < digits; ++i) scaled *= 10;  // |value| * 10^d = scaled * 2^e
    // Halfway: scaled * 2^(e+1) is an odd integer.
    const int shift = -e - 1;
    if (shift >= 120) return std::nullopt;
    const unsigned __int128 mask = (static_cast<unsigned __int128>(1) << shift) - 1;
    if ((scaled & mask) != 0) return std::nullopt;
    const unsigned __int128 twice = scaled >> shift;
    if ((twice & 1) == 0) return std::nullopt;
    return (twice + 1) / 2;
}

QString int128ToString(unsigned __int128 v) {
    if (v == 0) return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar(u'0' + static_cast<char16_t>(v % 10)));
        v /= 10;
    }
    return s;
}

}  // namespace

QString StringFormatter::equalsSeparator(int width) {
    return QString(std::max(0, width), u'=');
}
QString StringFormatter::hyphenSeparator(int width) {
    return QString(std::max(0, width), u'-');
}
QString StringFormatter::dottedSeparator(int width) {
    return QString(std::max(0, width), u'.');
}

QString StringFormatter::formatBilingual(const QString& left, const QString& right, int width) {
    const qsizetype gap = std::max<qsizetype>(1, width - left.size() - right.size());
    return left + QString(gap, u' ') + right;
}

QString StringFormatter::centerText(const QString& text) {
    if (text.size() >= kLineWidth) return text;
    const qsizetype n = kLineWidth - text.size();
    return QString(n / 2, u' ') + text + QString(n - n / 2, u' ');
}

QStringList StringFormatter::wrapText(const QString& text) {
    if (text.size() <= kLineWidth) return {text};
    QStringList lines;
    QString current;
    for (const QString& word : text.split(u' ')) {
        if (current.isEmpty()) {
            current = word;
        } else if (current.size() + 1 + word.size() > kLineWidth) {
            lines << current;
            current = word;
        } else {
            current += u' ' + word;
        }
    }
    if (!current.isEmpty()) lines << current;
    return lines;
}

QString StringFormatter::formatItemRow(const QString& rowNumber, const QString& name,
                                       const QString& quantity, const QString& total) {
    return (rowNumber + QStringLiteral(") ")).leftJustified(4, u' ') +
           name.left(20).leftJustified(20, u' ') + quantity.rightJustified(5, u' ') +
           total.rightJustified(9, u' ');
}

QString StringFormatter::formatThreeColumns(const QString& first, const QString& second,
                                            const QString& third) {
    return first.leftJustified(12, u' ', true) + second.rightJustified(13, u' ', true) +
           third.rightJustified(13, u' ', true);
}

namespace {

// A value that rounds to nothing shows no sign: a balance paid off in parts (100 - 50.05 -
// 49.95 leaves a hair below 0) reads "0.00", not "-0.00".
QString unsignedWhenZero(QString s) {
    if (s.startsWith(u'-') &&
        std::all_of(s.cbegin() + 1, s.cend(), [](QChar c) { return c == u'0' || c == u'.'; })) {
        s.remove(0, 1);
    }
    return s;
}

}  // namespace

QString StringFormatter::fixed(double value, int digits) {
    if (!std::isfinite(value)) return nonFinite(value);
    if (const auto away = halfwayRoundedAway(value, digits)) {
        QString s = int128ToString(*away);
        if (digits > 0) {
            if (s.size() <= digits) s = QString(digits + 1 - s.size(), u'0') + s;
            s.insert(s.size() - digits, u'.');
        }
        return std::signbit(value) ? u'-' + s : s;
    }
    // Not a tie: the correctly rounded exact value is what printf gives.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", digits, value);
    return unsignedWhenZero(QString::fromLatin1(buf));
}

QString StringFormatter::plainNumber(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    if (value == 0.0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // Shortest round-trip digits and exponent, laid out the way a script language prints
    // numbers: plain decimals from 1e-6 up to below 1e21, an exponent outside.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const QString sci = QString::fromLatin1(buf, res.ptr - buf);
    const qsizetype ePos = sci.indexOf(u'e');
    QString digits = sci.left(ePos);
    digits.remove(u'.');
    const int exp10 = sci.mid(ePos + 1).toInt();
    const int k = static_cast<int>(digits.size());
    const int n = exp10 + 1;  // the decimal point goes after the first n digits
    QString out = value < 0 ? QStringLiteral("-") : QString();
    if (n >= -5 && n <= 21) {
        if (n >= k) {
            out += digits + QString(n - k, u'0') + QStringLiteral(".0");
        } else if (n > 0) {
            out += digits.left(n) + u'.' + digits.mid(n);
        } else {
            out += QStringLiteral("0.") + QString(-n, u'0') + digits;
        }
    } else {
        out += digits.left(1);
        if (k > 1) out += u'.' + digits.mid(1);
        out += (n - 1 >= 0 ? QStringLiteral("e+") : QStringLiteral("e-")) +
               QString::number(std::abs(n - 1));
    }
    return out;
}

QString StringFormatter::quantity(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    if (value == std::trunc(value)) {
        if (std::fabs(value) < 9e18) return QString::number(static_cast<qint64>(value));
        return fixed(value, 0);
    }
    QString s = fixed(value, 3);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

QString StringFormatter::dateTimeWithFraction(const DateTime& t) {
    QString s = t.toIso();
    s.replace(u'T', u' ');
    return s;
}

namespace {

bool isRightToLeft(QChar c) {
    const QChar::Direction d = c.direction();
    return d == QChar::DirR || d == QChar::DirAL;
}

}  // namespace

QString StringFormatter::keepColumnsInOrder(const QString& text) {
    const QChar lrm(0x200E);
    const qsizetype n = text.size();
    if (std::none_of(text.cbegin(), text.cend(), isRightToLeft)) return text;
    QString out;
    out.reserve(n + 16);
    qsizetype i = 0;
    while (i < n) {
        if (!isRightToLeft(text[i])) {
            out += text[i++];
            continue;
        }
        // A phrase: from this Arabic letter to the last one before a Latin letter, a line
        // break or two spaces in a row.
        qsizetype last = i;
        for (qsizetype j = i + 1; j < n; ++j) {
            const QChar c = text[j];
            // Marks (vowels, shadda) stay with the letter they sit on.
            if (isRightToLeft(c) || c.direction() == QChar::DirNSM) {
                last = j;
            } else if (c.direction() == QChar::DirL || c == u'\n' ||
                       (c == u' ' && j + 1 < n && text[j + 1] == u' ')) {
                break;
            }
        }
        out += lrm;
        out += QStringView(text).mid(i, last + 1 - i);
        out += lrm;
        i = last + 1;
    }
    return out;
}

QString StringFormatter::shortDateTime(const DateTime& t) {
    return t.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString StringFormatter::date(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}
