#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/printing/print_service.h"
#include "services/printing/string_formatter.h"

using SF = StringFormatter;

namespace {

struct NumberCase {
    double value;
    const char* two;
    const char* plain;
    const char* qty;
};

}  // namespace

TEST(NumberForms, TwoDecimalsPlainAndQuantityForms) {
    const NumberCase cases[] = {
        {0.0, "0.00", "0.0", "0"},
        {2.0, "2.00", "2.0", "2"},
        {2.5, "2.50", "2.5", "2.5"},
        {0.1, "0.10", "0.1", "0.1"},
        {0.125, "0.13", "0.125", "0.125"},  // exact half: away from zero
        {-0.125, "-0.13", "-0.125", "-0.125"},
        {0.375, "0.38", "0.375", "0.375"},
        {1.005, "1.00", "1.005", "1.005"},  // 1.00499999... in binary: not a half
        {2.675, "2.67", "2.675", "2.675"},
        {1.3333, "1.33", "1.3333", "1.333"},
        {0.0005, "0.00", "0.0005", "0.001"},  // 0.0005 is slightly above the half in binary
        {0.0625, "0.06", "0.0625", "0.063"},  // quantity: 0.0625 is an exact half at 3 places
        {2.75, "2.75", "2.75", "2.75"},
        {12.0, "12.00", "12.0", "12"},
        {1234567.891, "1234567.89", "1234567.891", "1234567.891"},
        {0.1 + 0.2, "0.30", "0.30000000000000004", "0.3"},
        {0.000001, "0.00", "0.000001", "0"},
        {-3.0, "-3.00", "-3.0", "-3"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(SF::twoDecimals(c.value), QString::fromLatin1(c.two));
        EXPECT_EQ(SF::plainNumber(c.value), QString::fromLatin1(c.plain));
        EXPECT_EQ(SF::quantity(c.value), QString::fromLatin1(c.qty));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(SF::twoDecimals(nan), "NaN");
    EXPECT_EQ(SF::twoDecimals(inf), "Infinity");
    EXPECT_EQ(SF::twoDecimals(-inf), "-Infinity");
    EXPECT_EQ(SF::plainNumber(nan), "NaN");
}

TEST(NumberForms, WhatRoundsToZeroHasNoSign) {
    const struct {
        double value;
        const char* two;
        const char* qty;
    } cases[] = {
        {0.3 - 0.1 - 0.2, "0.00", "0"},  // a balance paid off in parts: -2.8e-17
        {100 - 50.05 - 49.95, "0.00", "0"},
        {-0.004, "0.00", "-0.004"},
        {-0.0004, "0.00", "0"},
        {-0.005, "-0.01", "-0.005"},  // an exact half still goes away from zero
        {-0.0, "0.00", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SF::twoDecimals(c.value), QString::fromLatin1(c.two));
        EXPECT_EQ(SF::money(c.value), QString::fromLatin1(c.two) + " AED");
        EXPECT_EQ(SF::quantity(c.value), QString::fromLatin1(c.qty));
    }
}

TEST(LineHelpers, FormatBilingualPutsTheRightTextAtColumn38) {
    EXPECT_EQ(SF::formatBilingual("Total / المجموع", "30.00 AED"),
              QString("Total / المجموع") + QString(14, u' ') + "30.00 AED");
    // 20 + 25 characters: they never fit, one space and nothing cut (39 characters).
    const QString left(20, u'a');
    const QString right(25, u'b');
    EXPECT_EQ(SF::formatBilingual(left, right), left + " " + right);
    EXPECT_EQ(SF::formatBilingual("", ""), QString(38, u' '));
    EXPECT_EQ(SF::formatBilingual("ab", "cd").size(), 38);
}

TEST(LineHelpers, CenterTextPutsTheOddSpaceRight) {
    EXPECT_EQ(PrintService::_centerText("THANK YOU"),
              QString(14, u' ') + "THANK YOU" + QString(15, u' '));
    const QString t37(37, u'x');
    EXPECT_EQ(PrintService::_centerText(t37), t37 + " ");
    const QString t38(38, u'x');
    EXPECT_EQ(PrintService::_centerText(t38), t38);
    const QString t45(45, u'x');
    EXPECT_EQ(PrintService::_centerText(t45), t45);
    EXPECT_EQ(PrintService::_centerText(""), QString(38, u' '));
    // An Arabic letter and the left-to-right mark are one column each.
    const QString marked = QChar(0x200E) + QString("٠٥٠") + QChar(0x200E);
    EXPECT_EQ(PrintService::_centerText(marked), QString(16, u' ') + marked + QString(17, u' '));
}

TEST(LineHelpers, WrapTextPacksWordsGreedily) {
    EXPECT_EQ(PrintService::_wrapText("Dubai"), QStringList{"Dubai"});
    EXPECT_EQ(PrintService::_wrapText("  short  "), QStringList{"  short  "});
    EXPECT_EQ(PrintService::_wrapText("Shop 12, Al Quoz Industrial Area Street Number 4"),
              (QStringList{"Shop 12, Al Quoz Industrial Area", "Street Number 4"}));
    // A word longer than a line stands alone, uncut.
    const QString longWord(41, u'w');
    EXPECT_EQ(PrintService::_wrapText("ab " + longWord + " cd"),
              (QStringList{"ab", longWord, "cd"}));
    // Double spaces give empty words, which join with one space each.
    const QString text = QString(30, u'a') + "  " + QString(10, u'b');
    EXPECT_EQ(PrintService::_wrapText(text),
              (QStringList{QString(30, u'a') + " ", QString(10, u'b')}));
}

TEST(LineHelpers, ItemRowAndThreeColumns) {
    EXPECT_EQ(PrintService::_formatItemRow("1", "Chicken Shawarma Family Meal", "2.0", "30.00"),
              "1)  Chicken Shawarma Fam  2.0    30.00");
    EXPECT_EQ(PrintService::_formatItemRow("12", "Tea", "0.75", "1234.50"),
              "12) Tea                  0.75  1234.50");
    // Only the name is cut: a long row number, quantity or total pushes the rest right.
    EXPECT_EQ(PrintService::_formatItemRow("1000", "Tea", "123456", "1234567890"),
              "1000) Tea                 1234561234567890");
    EXPECT_EQ(PrintService::_formatThreeColumns("Bfr VAT", "VAT Amount", "Total"),
              "Bfr VAT        VAT Amount        Total");
    const QString cut =
        PrintService::_formatThreeColumns(QString(20, u'a'), QString(20, u'b'), QString(20, u'c'));
    EXPECT_EQ(cut, QString(12, u'a') + QString(13, u'b') + QString(13, u'c'));
    EXPECT_EQ(PrintService::_formatThreeColumns("", "", "").size(), 38);
}

TEST(StringFormatterDisplay, ArabicPhrasesAreMarkedSoEveryColumnKeepsItsPlace) {
    // "|" stands for the left-to-right mark in the expected texts.
    const struct {
        const char* line;
        const char* marked;
    } cases[] = {
        {"1) Milk   2.0   15.00", "1) Milk   2.0   15.00"},  // no Arabic: as it is
        // A number after Arabic is no longer taken into its run.
        {"1) شاورما دجاج  0.75   -9.75", "1) |شاورما دجاج|  0.75   -9.75"},
        {"Invoice No: شفرة#1", "Invoice No: |شفرة|#1"},
        {"Phone / الهاتف: +971 50 123 4501", "Phone / |الهاتف|: +971 50 123 4501"},
        // Arabic columns two spaces apart are phrases of their own.
        {"    غرض                  كمية  المجموع", "    |غرض|                  |كمية|  |المجموع|"},
        {"بدون ضريبة   مبلغ الضريبة      المجموع", "|بدون ضريبة|   |مبلغ الضريبة|      |المجموع|"},
        // Within a phrase single spaces and digits stay, and so do marks on the last letter.
        {"حليب 2 لتر", "|حليب 2 لتر|"},
        {"مدفوع نقداً: 5", "|مدفوع نقداً|: 5"},
        // A Latin word ends a phrase.
        {"قميص XL كبير", "|قميص| XL |كبير|"},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        SCOPED_TRACE(c.line);
        const QString marked = StringFormatter::keepColumnsInOrder(line);
        EXPECT_EQ(marked, QString::fromUtf8(c.marked).replace(u'|', QChar(0x200E)));
        QString stripped = marked;
        stripped.remove(QChar(0x200E));
        EXPECT_EQ(stripped, line);
    }
}
