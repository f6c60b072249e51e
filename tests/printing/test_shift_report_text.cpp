/*
 * Checks the text of a shift report in three ways: one whole document compared line by line, the
 * cash difference once formatted as money, and the place of the closing notes. The tests share one
 * fixed shift and pass the print time in as an argument, so the expected texts can be plain
 * literals. doc ends every line with a newline, so the report must end its last line that way too.
 */
#include <gtest/gtest.h>

#include "printing/text_compare.h"
#include "services/printing/shift_report_text.h"
#include "services/printing/string_formatter.h"

namespace {

const QString kEq(42, u'=');
const QString kHy(42, u'-');

// Opened 59.9 seconds into the minute: the report must show 08:05, so the time is cut to the
// minute and not rounded up to 08:06.
Shift openShift() {
    Shift s(3, QStringLiteral("Front Cashier"),
            DateTime(QDateTime(QDate(2025, 3, 14), QTime(8, 5, 59, 900))), 100.0,
            QStringLiteral("Open"));
    // The report prints this 12 as its shift number, not the 3 given to the constructor.
    s.id = 12;
    return s;
}

}  // namespace

TEST(ShiftReportText, TheShiftOfTheExampleCharacterForCharacter) {
    // A float of 100, cash sales 80, card sales 60 and 15 paid out: 165.00 expected; 160
    // counted leaves the drawer 5.00 short.
    const ShiftMetrics m{100.0, 80.0, 60.0, 15.0};
    // 100 + 80 - 15: card sales of 60 bring no cash into the drawer and stay out of the sum.
    EXPECT_DOUBLE_EQ(m.expectedCash(), 165.0);
    const QString text = shift_report_text::generateShiftReportText(
        openShift(), m, 160.0, DateTime(QDateTime(QDate(2025, 3, 14), QTime(17, 2, 3))));
    EXPECT_TRUE(sameText(
        text,
        doc({kEq, "       SHIFT BUSINESS REPORT / تقرير الوردية", kEq,
             "   Shift ID / رقم الوردية: #12", "   User / المستخدم: Front Cashier",
             "   Opened At / فتح في: 2025-03-14 08:05",
             "   Printed At / طبع في: 2025-03-14 17:02:03", kHy,
             "   Starting Float / رصيد البداية: 100.00 AED",
             "   Cash Sales / مبيعات نقداً: 80.00 AED", "   Card Sales / مبيعات شبكة: 60.00 AED",
             "   Expenses Paid / المصاريف المدفوعة: 15.00 AED", kHy,
             "   Expected Drawer / المتوقع بالدرج: 165.00 AED",
             "   Actual Drawer / الفعلي بالدرج: 160.00 AED", "   Difference / الفارق: -5.00 AED",
             kEq, "            End of Shift Report           ", kEq})));
    // Keeps the padded closing line as wide as the 42 characters of kEq.
    EXPECT_EQ(QStringLiteral("            End of Shift Report           ").size(), 42);
}

TEST(ShiftReportText, DifferenceInWholeCents) {
    const struct {
        double actual, expected;
        const char* shown;
    } cases[] = {
        {165.0, 165.0, "0.00 AED"},
        // Sums of floating amounts that land a hair off the count still read 0.00, not -0.00.
        {0.3, 0.1 + 0.2, "0.00 AED"},
        {170.25, 165.0, "5.25 AED"},
        {0.0, 12.5, "-12.50 AED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Actual minus expected, so a surplus is positive: 170.25 counted against 165 gives 5.25,
        // an empty drawer against 12.5 gives -12.50.
        EXPECT_EQ(StringFormatter::money(shift_report_text::difference(c.actual, c.expected)),
                  c.shown);
    }
}

TEST(ShiftReportText, ClosingNotesPrintAfterTheDifference) {
    const ShiftMetrics m{100.0, 0.0, 0.0, 0.0};
    const DateTime at(QDateTime(QDate(2025, 3, 14), QTime(17, 2, 3)));
    const struct {
        std::optional<QString> notes;
        const char* line;  // nullptr: no notes line
    } cases[] = {
        {std::nullopt, nullptr},
        {QStringLiteral("  \n "), nullptr},
        {QStringLiteral("Coins to the bank\nnew till roll"),
         "   Notes / ملاحظات: Coins to the bank new till roll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "none");
        Shift shift = openShift();
        shift.notes = c.notes;
        const QStringList lines =
            shift_report_text::generateShiftReportText(shift, m, 100.0, at).split(u'\n');
        const qsizetype difference = lines.indexOf("   Difference / الفارق: 0.00 AED");
        // indexOf gives -1 for a missing line; without this stop the checks below would read from
        // the top of the report.
        ASSERT_GE(difference, 0);
        if (!c.line) {
            // Notes that are absent or hold nothing but white space leave no trace: the closing
            // rule follows the difference at once.
            EXPECT_EQ(lines.at(difference + 1), kEq);
            continue;
        }
        EXPECT_EQ(lines.at(difference + 1), kHy);
        // The newline inside the notes has become a space, so they take up one line between the
        // two rules.
        EXPECT_EQ(lines.at(difference + 2), c.line);
        EXPECT_EQ(lines.at(difference + 3), kEq);
    }
}
