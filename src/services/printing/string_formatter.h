#pragma once

#include <QString>
#include <QStringList>

#include "models/date_time.h"
#include "models/money.h"

// Line helpers and number forms of the fixed-width printed documents (receipt, kitchen
// ticket, delivery receipt, voucher: 38 columns). Lengths are UTF-16 code units, so an Arabic
// letter, a space and the left-to-right mark each count as one column.
class StringFormatter {
public:
    static constexpr int kLineWidth = 38;

    // Rules of `width` columns: 38 for the receipt family; the day reports, the supplier
    // voucher and the statement pass their own width.
    static QString equalsSeparator(int width = kLineWidth);  // "="
    static QString hyphenSeparator(int width = kLineWidth);  // "-"
    static QString dottedSeparator(int width = kLineWidth);  // "."

    // left, then max(1, width - len(left) - len(right)) spaces, then right; never cut. The
    // report printouts pass 48.
    static QString formatBilingual(const QString& left, const QString& right,
                                   int width = kLineWidth);
    // The text as it should be laid out left to right: every Arabic phrase (Arabic words with
    // the single spaces, digits and signs between them, up to a Latin letter or a column gap
    // of two spaces) is set between two left-to-right marks, so it reads right to left within
    // itself while it keeps its place, and a number or sign after it stays after it (the bidi
    // algorithm would otherwise take neighbouring Arabic columns, and numbers that follow
    // Arabic, into one right-to-left run and swap them). Text without Arabic comes back as is.
    static QString keepColumnsInOrder(const QString& text);
    // Exactly 38 columns (the odd space to the right); 38 or more comes back unchanged.
    static QString centerText(const QString& text);
    // Greedy packing at single spaces into lines of at most 38; a longer word stands alone.
    static QStringList wrapText(const QString& text);
    // "n) " in 4, the name cut and padded to 20, quantity in 5 and total in 9 on the left.
    static QString formatItemRow(const QString& rowNumber, const QString& name,
                                 const QString& quantity, const QString& total);
    // 12 left-aligned, 13 and 13 right-aligned, each cut to its width.
    static QString formatThreeColumns(const QString& first, const QString& second,
                                      const QString& third);

    // Rounded to `digits` decimals, an exact half going away from zero (0.125 -> "0.13"); what
    // rounds to zero has no sign ("0.00", never "-0.00").
    static QString fixed(double value, int digits);
    static QString twoDecimals(double value) { return Money::twoDecimals(value); }
    // Shortest text that reads back as the same double, ".0" after whole numbers.
    static QString plainNumber(double value);
    // Whole numbers without decimals, others with at most three, trailing zeros removed.
    static QString quantity(double value);
    // Two decimals and " AED".
    static QString money(double value) { return Money::aed(value); }
    // "yyyy-MM-dd HH:mm:ss.zzz", three more digits when the microseconds are not 0.
    static QString dateTimeWithFraction(const DateTime& t);
    // "yyyy-MM-dd HH:mm" and "yyyy-MM-dd", the forms screens and reports show.
    static QString shortDateTime(const DateTime& t);
    static QString date(const QDate& d);
};
