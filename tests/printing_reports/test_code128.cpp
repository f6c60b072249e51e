/*
 * Checks the Code 128 encoder for set B from two sides: the widths of bars and gaps against the
 * rules of the symbology, and the drawn pattern against a separate reader. elementsB gives the
 * widths as numbers, while patternB gives one character per module, with 1 for a dark one.
 * Characters outside the range from space to tilde must be reported by canEncodeB and make
 * elementsB throw.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>

#include "models/app_error.h"
#include "services/printing/code128.h"
#include "zxing_read.h"

namespace {

// The pattern drawn plainly: 3 dots a module, a quiet zone of 10 modules each side.
QImage drawn(const QString& pattern) {
    // Whole dots per module keep the edges sharp. The 20 added modules are the two quiet zones:
    // "100001" has 101 modules and makes an image (101 + 20) x 3 = 363 dots wide.
    const int module = 3;
    QImage img((static_cast<int>(pattern.size()) + 20) * module, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'1') {
            p.fillRect(static_cast<int>(10 + i) * module, 0, module, 60, Qt::black);
        }
    }
    return img;
}

// count is the span of indexes covered, not the number of terms. Widths alternate between bar and
// gap, starting with a bar, so a step of 2 over a symbol adds its three bars.
int sum(const QList<int>& l, qsizetype from, qsizetype count, qsizetype step = 1) {
    int s = 0;
    for (qsizetype i = from; i < from + count; i += step) s += l[i];
    return s;
}

QString allPrintable() {
    QString s;
    for (char16_t c = 0x20; c <= 0x7E; ++c) s += QChar(c);
    return s;
}

}  // namespace

TEST(Code128, SymbolsAreWellFormed) {
    // Every data symbol of set B: 11 modules, bars of 1 to 4 modules adding up to an even
    // count, and no two characters alike.
    QSet<QString> seen;
    for (const QChar c : allPrintable()) {
        const QList<int> e = code128::elementsB(QString(c));
        // Start, one data symbol and the check symbol have six widths each, Stop has seven. The
        // assertion also keeps the indexes below in range.
        ASSERT_EQ(e.size(), 6 + 6 + 6 + 7) << c.toLatin1();
        for (const int w : e) {
            EXPECT_GE(w, 1);
            EXPECT_LE(w, 4);
        }
        for (int symbol = 0; symbol < 3; ++symbol) {
            EXPECT_EQ(sum(e, symbol * 6, 6), 11);
            EXPECT_EQ(sum(e, symbol * 6, 6, 2) % 2, 0);
        }
        EXPECT_EQ(sum(e, 18, 7), 13);  // Stop
        QString data;
        // Indexes 6 to 11 hold the data symbol, just after Start; its widths written as digits
        // serve as the key for finding duplicates.
        for (int i = 6; i < 12; ++i) data += QChar(u'0' + e[i]);
        seen.insert(data);
    }
    EXPECT_EQ(seen.size(), 95);
}

TEST(Code128, LengthsAndTheCheckSymbol) {
    // 12345: Start B 104 + 17 + 2 x 18 + 3 x 19 + 4 x 20 + 5 x 21 = 399 = 90 (mod 103).
    const QList<int> e = code128::elementsB("12345");
    // Total width in modules: seven symbols of 11 and a Stop of 13. That it equals the check value
    // 90 is a coincidence.
    EXPECT_EQ(sum(e, 0, e.size()), 90);
    EXPECT_EQ(e.mid(0, 6), (QList<int>{2, 1, 1, 2, 1, 4}));   // Start B
    // Index 36 is where the check symbol begins, after Start and five data symbols of six widths
    // each.
    EXPECT_EQ(e.mid(36, 6), (QList<int>{2, 1, 4, 1, 2, 1}));  // value 90
    EXPECT_EQ(e.mid(42), (QList<int>{2, 3, 3, 1, 1, 1, 2}));  // Stop
    // 11 + 11 + 13 modules; each character adds 11 more, so six add 66.
    EXPECT_EQ(code128::patternB("").size(), 35);              // Start, check, Stop
    EXPECT_EQ(code128::patternB("100001").size(), 35 + 66);
}

TEST(Code128, AnIndependentReaderReadsTheCodeBack) {
    const QString printable = allPrintable();
    const QStringList texts = {
        "12345", "100001",           "ABC-abc 7",           "~{|}`_^]\\[",
        "  x  ", printable.left(32), printable.mid(32, 32), printable.mid(64)};
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        // The reader must return leading and trailing spaces as well, as in "  x  ".
        EXPECT_EQ(readCode128(drawn(code128::patternB(t))), t.toStdString());
    }
}

TEST(Code128, CharactersOutsideSetBAreRefused) {
    const struct {
        QString text;
        // Positions count from 1, and the first character that can't be encoded is the one named.
        const char* reason;
    } cases[] = {
        {QString::fromUtf8("12é4"), "U+00E9 at position 3"},
        {"ab\tc", "U+0009 at position 3"},
        {QString::fromUtf8("١٢٣"), "U+0661 at position 1"},
        {QString("12") + QChar(0x7F), "U+007F at position 3"},
        {QString::fromUtf8("%3é"), "U+00E9 at position 3"},  // the text is no template
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_FALSE(code128::canEncodeB(c.text));
        try {
            code128::elementsB(c.text);
            ADD_FAILURE() << "not refused";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith("The barcode \"" + c.text + "\" cannot be printed"));
            EXPECT_TRUE(e.message().endsWith(c.reason)) << e.message().toStdString();
        }
    }
    // Both ends of the accepted range, space and tilde, belong to it.
    EXPECT_TRUE(code128::canEncodeB(" ~"));
}
