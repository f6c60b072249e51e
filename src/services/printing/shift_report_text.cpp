/*
 * Lays out a drawer shift's report as label and figure lines, using figures already gathered in
 * ShiftMetrics and the cash counted by hand. The expected cash is asked for once and feeds both
 * its own line and the difference, so those two cannot disagree. Nothing is stored between calls.
 */
#include "shift_report_text.h"

#include <cmath>

#include "string_formatter.h"
#include "text_document.h"

namespace shift_report_text {

namespace {

using SF = StringFormatter;

QString stamp(const DateTime& t, const char* format) {
    return t.toQDateTime().toString(QString::fromLatin1(format));
}

}  // namespace

// Each amount is rounded to cents before the subtraction. With 10.004 counted and 9.996 expected,
// both become 1000 cents and the result is 0, whereas subtracting first would leave 0.008, which
// prints as 0.01.
double difference(double actual, double expected) {
    const qint64 cents = std::llround(actual * 100.0) - std::llround(expected * 100.0);
    return static_cast<double>(cents) / 100.0;
}

QString generateShiftReportText(const Shift& shift, const ShiftMetrics& metrics, double actual,
                                const DateTime& printedAt) {
    const double expected = metrics.expectedCash();
    TextDocument d;
    d.line(SF::equalsSeparator(kShiftReportWidth));
    // Padded by hand, because StringFormatter::centerText has no width parameter and centres on
    // kLineWidth. The closing line is spaced the same way.
    d.line(QStringLiteral("       SHIFT BUSINESS REPORT / تقرير الوردية"));
    d.line(SF::equalsSeparator(kShiftReportWidth));
    // A shift without an id prints the bare "#".
    d.line(QStringLiteral("   Shift ID / رقم الوردية: #") +
           (shift.id ? QString::number(*shift.id) : QString()));
    d.line(QStringLiteral("   User / المستخدم: ") + shift.username);
    d.line(QStringLiteral("   Opened At / فتح في: ") + stamp(shift.start_time, "yyyy-MM-dd HH:mm"));
    d.line(QStringLiteral("   Printed At / طبع في: ") + stamp(printedAt, "yyyy-MM-dd HH:mm:ss"));
    d.line(SF::hyphenSeparator(kShiftReportWidth));
    d.line(QStringLiteral("   Starting Float / رصيد البداية: ") + SF::money(metrics.startingFloat));
    d.line(QStringLiteral("   Cash Sales / مبيعات نقداً: ") + SF::money(metrics.cashSales));
    d.line(QStringLiteral("   Card Sales / مبيعات شبكة: ") + SF::money(metrics.cardSales));
    d.line(QStringLiteral("   Expenses Paid / المصاريف المدفوعة: ") +
           SF::money(metrics.paidExpenses));
    d.line(SF::hyphenSeparator(kShiftReportWidth));
    d.line(QStringLiteral("   Expected Drawer / المتوقع بالدرج: ") + SF::money(expected));
    d.line(QStringLiteral("   Actual Drawer / الفعلي بالدرج: ") + SF::money(actual));
    // Negative when the drawer holds less than expected, positive when it holds more.
    d.line(QStringLiteral("   Difference / الفارق: ") + SF::money(difference(actual, expected)));
    // The closing notes on one line; the printer wraps a long one.
    const QString notes = shift.notes.value_or(QString()).simplified();
    // simplified() also reduces notes made only of whitespace to an empty string, so they leave
    // out the separator along with the label.
    if (!notes.isEmpty()) {
        d.line(SF::hyphenSeparator(kShiftReportWidth));
        d.line(QStringLiteral("   Notes / ملاحظات: ") + notes);
    }
    d.line(SF::equalsSeparator(kShiftReportWidth));
    d.line(QStringLiteral("            End of Shift Report           "));
    d.line(SF::equalsSeparator(kShiftReportWidth));
    return d.text();
}

}  // namespace shift_report_text
