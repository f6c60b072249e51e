/*
 * Checks the Code 39 patterns built by PrintService::_generateCode39Pattern, as strings in which 1
 * is a bar module and 0 a space module. A pattern is read back by run lengths and looked up in a
 * separately written wide/narrow table, so an encoding slip shows up as different text. Exact
 * lengths, fixed prefixes and comparisons between inputs cover framing, letter case and skipped
 * characters.
 */
#include <gtest/gtest.h>

#include <QMap>

#include "services/printing/print_service.h"

namespace {

// The asterisk, nWnnWnWnn in the table below: 1 000 1 0 111 0 111 0 1, which adds up to 15
// modules.
const QString kStar = QStringLiteral("100010111011101");

// Reads a pattern back into its characters by the widths of its elements, with the
// published wide/narrow table written out as bar-space strings (W wide, n narrow).
QString decode(const QString& pattern, const QMap<QString, QChar>& table) {
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        QString key;
        // Nine elements alternate bar and space, starting and ending with a bar. A wrong starting
        // module or a pattern that stops early gives a run of 0, which is rejected below.
        for (int e = 0; e < 9; ++e) {
            const QChar module = e % 2 == 0 ? u'1' : u'0';
            qsizetype run = 0;
            while (i < pattern.size() && pattern[i] == module) ++run, ++i;
            if (run != 1 && run != 3) return QStringLiteral("<bad run>");
            key += run == 3 ? u'W' : u'n';
        }
        if (!table.contains(key)) return QStringLiteral("<unknown ") + key + u'>';
        out += table.value(key);
        // One narrow space separates characters, and none is needed after the last. A wider gap
        // fails on the next pass, where the first bar has run 0.
        if (i < pattern.size()) {
            if (pattern[i] != u'0') return QStringLiteral("<no gap>");
            ++i;
        }
    }
    return out;
}

QMap<QString, QChar> publishedTable() {
    // Bars and spaces of each character, from the symbology's reference table.
    const char* rows[][2] = {
        {"0", "nnnWWnWnn"}, {"1", "WnnWnnnnW"}, {"2", "nnWWnnnnW"}, {"3", "WnWWnnnnn"},
        {"4", "nnnWWnnnW"}, {"5", "WnnWWnnnn"}, {"6", "nnWWWnnnn"}, {"7", "nnnWnnWnW"},
        {"8", "WnnWnnWnn"}, {"9", "nnWWnnWnn"}, {"A", "WnnnnWnnW"}, {"B", "nnWnnWnnW"},
        {"C", "WnWnnWnnn"}, {"D", "nnnnWWnnW"}, {"E", "WnnnWWnnn"}, {"F", "nnWnWWnnn"},
        {"G", "nnnnnWWnW"}, {"H", "WnnnnWWnn"}, {"I", "nnWnnWWnn"}, {"J", "nnnnWWWnn"},
        {"K", "WnnnnnnWW"}, {"L", "nnWnnnnWW"}, {"M", "WnWnnnnWn"}, {"N", "nnnnWnnWW"},
        {"O", "WnnnWnnWn"}, {"P", "nnWnWnnWn"}, {"Q", "nnnnnnWWW"}, {"R", "WnnnnnWWn"},
        {"S", "nnWnnnWWn"}, {"T", "nnnnWnWWn"}, {"U", "WWnnnnnnW"}, {"V", "nWWnnnnnW"},
        {"W", "WWWnnnnnn"}, {"X", "nWnnWnnnW"}, {"Y", "WWnnWnnnn"}, {"Z", "nWWnWnnnn"},
        {"-", "nWnnnnWnW"}, {"*", "nWnnWnWnn"},
    };
    QMap<QString, QChar> t;
    // Keyed by pattern rather than by character, since decode looks up the widths it has measured.
    for (const auto& r : rows) t.insert(QString::fromLatin1(r[1]), QChar(r[0][0]));
    return t;
}

}  // namespace

TEST(Code39, EveryTableCharacterReadsBackAndIs15ModulesWide) {
    const QMap<QString, QChar> table = publishedTable();
    const QString all = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-");
    for (const QChar c : all) {
        const QString p = PrintService::_generateCode39Pattern(QString(c));
        SCOPED_TRACE(QString(c).toStdString());
        EXPECT_EQ(p.size(), 47);
        EXPECT_EQ(decode(p, table), QString("*") + c + "*");
    }
    const QString p = PrintService::_generateCode39Pattern(all);
    // Each character takes 15 modules plus a gap, and the two frame asterisks with one gap add 31;
    // a single character gives 16 + 31 = 47.
    EXPECT_EQ(p.size(), 16 * all.size() + 31);
    EXPECT_EQ(decode(p, table), "*" + all + "*");
}

TEST(Code39, InvoiceAndVoucherPatterns) {
    const QString p = PrintService::_generateCode39Pattern("000042");
    EXPECT_EQ(p.size(), 127);
    EXPECT_TRUE(p.startsWith(kStar + "0"));
    // Index 16 skips the opening asterisk (15 modules) and its gap.
    EXPECT_TRUE(p.endsWith("0" + kStar));
    // "0" is bar-space-bar-space-BAR-SPACE-bar-SPACE... narrow-narrow-narrow-wide-wide-...
    EXPECT_EQ(p.mid(16, 15), "101000111011101");
    // Lower case must encode as upper case, because the table holds capitals only.
    EXPECT_EQ(PrintService::_generateCode39Pattern("vch-123456"),
              PrintService::_generateCode39Pattern("VCH-123456"));
    EXPECT_EQ(PrintService::_generateCode39Pattern("VCH-123456").size(), 191);
}

TEST(Code39, CharactersOutsideTheTableAddNothing) {
    const QString ab = PrintService::_generateCode39Pattern("AB");
    EXPECT_EQ(ab.size(), 63);
    for (const QString& t : {QString("A.B"), QString("A B"), QString("aéb"), QString(".AB$/+%")}) {
        EXPECT_EQ(PrintService::_generateCode39Pattern(t), ab) << t.toStdString();
    }
    // With nothing left to encode, the two frame characters and the gap between them remain, 31
    // modules.
    EXPECT_EQ(PrintService::_generateCode39Pattern(""), kStar + "0" + kStar);
    EXPECT_EQ(PrintService::_generateCode39Pattern("."), kStar + "0" + kStar);
    // An asterisk inside the text is encoded like the frame.
    EXPECT_EQ(PrintService::_generateCode39Pattern("*"), kStar + "0" + kStar + "0" + kStar);
}
