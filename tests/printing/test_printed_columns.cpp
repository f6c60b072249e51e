// Arabic and English columns of the printed documents stay where their text puts them on the
// 576-dot raster: every word (an Arabic phrase counting as one) starts at its column times the
// width of one character, whatever language the line begins with.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QPainter>

#include "printing/raster_decode.h"
#include "services/printing/day_reports.h"
#include "services/printing/escpos.h"
#include "services/printing/print_service.h"
#include "services/printing/printed_line.h"
#include "services/printing/raster_renderer.h"
#include "services/printing/receipt_text.h"
#include "services/printing/string_formatter.h"

namespace {

const QChar kLrm(0x200E);
constexpr double kScaleX = 0.72;
constexpr double kScaleY = 1.35;

struct Word {
    int column;
    QString text;
};

// The words of `line` with the column each starts at: the text between spaces, an Arabic
// phrase (which may hold spaces) counting as one word with what is written on to it.
QList<Word> wordsOf(const QString& line) {
    QList<Word> words;
    Word current{0, {}};
    int column = 0;
    bool inPhrase = false;
    const auto flush = [&] {
        if (!current.text.isEmpty()) words << current;
        current = Word{0, {}};
    };
    for (QChar c : StringFormatter::keepColumnsInOrder(line)) {
        if (c == kLrm) {
            inPhrase = !inPhrase;
            continue;
        }
        if (c == u' ' && !inPhrase) {
            flush();
            ++column;
            continue;
        }
        if (current.text.isEmpty()) current.column = column;
        current.text += c;
        ++column;
    }
    flush();
    return words;
}

QList<bool> inkColumns(const QImage& img) {
    QList<bool> ink(img.width(), false);
    for (int x = 0; x < img.width(); ++x) {
        for (int y = 0; y < img.height() && !ink[x]; ++y) ink[x] = isBlack(img, x, y);
    }
    return ink;
}

// First and last inked dot of [from, to), or {-1, -1}.
std::pair<int, int> inkSpan(const QList<bool>& ink, int from, int to) {
    int first = -1;
    int last = -1;
    for (int x = std::max(0, from); x < std::min<int>(to, ink.size()); ++x) {
        if (!ink[x]) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

// Where `word` alone is drawn, in layout units (an Arabic word's ink reaches left of its
// start).
constexpr double kAloneAt = 100.0;

// `word` alone, drawn in `style` as the raster draws a line and packed as the printer gets it
// (the same dots count as black); its ink from the word's start in dots.
std::pair<double, double> inkOfWord(const QString& word, raster_renderer::LineStyle style) {
    QImage img(576, 160, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(2835);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.scale(kScaleX, kScaleY);
    PrintedLine(word, raster_renderer::lineFont(style), &img, 800.0)
        .draw(&p, QPointF(kAloneAt, 10));
    p.end();
    const auto [first, last] =
        inkSpan(inkColumns(decodeRaster(escpos::rasterBlocks(img)).image), 0, img.width());
    if (first < 0) return {-1.0, -1.0};
    return {first - kAloneAt * kScaleX, last - kAloneAt * kScaleX};
}

// Checks every word of `line`, printed alone on a network printer, against its column.
void expectWordsAtTheirColumns(const QString& line) {
    SCOPED_TRACE(line.toStdString());
    const raster_renderer::LineStyle style =
        raster_renderer::lineStyle(line.trimmed(), receipt_text::defaultShopName());
    const double cell = raster_renderer::cellWidthInDots(style);
    const DecodedRaster printed =
        decodeRaster(PrintService::_generateRasterBytesFromText(line + u'\n', std::nullopt));
    ASSERT_TRUE(printed.error.isEmpty()) << printed.error.toStdString();
    const QList<bool> ink = inkColumns(printed.image);
    const QList<Word> words = wordsOf(line);
    ASSERT_GE(words.size(), 2);
    for (const Word& w : words) {
        SCOPED_TRACE(w.text.toStdString());
        const auto [alone0, alone1] = inkOfWord(w.text, style);
        ASSERT_GT(alone1, alone0);
        const double x = w.column * cell;
        const auto [first, last] =
            inkSpan(ink, static_cast<int>(x + alone0) - 2, static_cast<int>(x + alone1) + 3);
        ASSERT_GE(first, 0) << "no ink at column " << w.column;
        // The word's own ink, from its own cell on.
        EXPECT_NEAR(first, x + alone0, 1.5) << "column " << w.column;
        EXPECT_NEAR(last - first, alone1 - alone0, 2.0) << "column " << w.column;
    }
}

bool holdsArabic(const QString& line) {
    return std::any_of(line.cbegin(), line.cend(),
                       [](QChar c) { return c.direction() == QChar::DirAL; });
}

// The lines of `document` that hold Arabic and are drawn from the left edge.
QStringList arabicLines(const QString& document) {
    QStringList lines;
    for (const QString& l : document.split(u'\n')) {
        if (holdsArabic(l) && !raster_renderer::isCentred(l)) lines << l;
    }
    return lines;
}

Order sale() {
    const DateTime at(QDateTime(QDate(2025, 3, 1), QTime(13, 59, 30)), 0);
    Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 100.0, 4.76, 100.0, at, at);
    o.payment_method = QStringLiteral("Split");
    o.cash_amount = 60.0;
    o.card_amount = 40.0;
    o.subtotal = 95.24;
    o.discount = 2.0;
    o.customer_name = QStringLiteral("Fatima");
    o.customer_phone = QStringLiteral("+971 50 123 4501");
    o.items = {OrderItem(1, QStringLiteral("Green Tea"), 50.0, 20.0, 2)};
    return o;
}

}  // namespace

TEST(PrintedColumns, ArabicHeadingsStayUnderTheirEnglishColumns) {
    // The heading lines as the documents write them.
    for (const char* line :
         {"#   Item                 Qty.    Total", "    غرض                  كمية  المجموع",
          "Bfr VAT        VAT Amount        Total", "بدون ضريبة    مبلغ الضريبة      المجموع",
          "Invoice No: شفرة#1", "Phone / الهاتف: +971 50 123 4501"}) {
        expectWordsAtTheirColumns(QString::fromUtf8(line));
    }
}

TEST(PrintedColumns, EveryArabicLineOfTheReceiptTicketAndDayReports) {
    const QDateTime now(QDate(2025, 3, 1), QTime(18, 0));
    const DateTime printed(now, 0);
    const Order o = sale();
    const struct {
        const char* document;
        QString text;
        int atLeast;
    } documents[] = {
        {"receipt", receipt_text::generateReceiptText(o, 1, std::nullopt, std::nullopt, now), 8},
        {"kitchen ticket", receipt_text::generateKitchenTicketText(o, 1, now), 4},
        {"X report", day_reports::generateXReportText({o}, {}, {}, printed), 4},
        {"item-wise report", day_reports::generateItemWiseTodayText({o}, printed), 2},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.document);
        const QStringList lines = arabicLines(d.text);
        EXPECT_GE(lines.size(), d.atLeast);
        for (const QString& line : lines) {
            if (wordsOf(line).size() >= 2) expectWordsAtTheirColumns(line);
        }
    }
}

TEST(PrintedColumns, LinesWithoutArabicAreOneLayoutAndArabicOnesGoByWords) {
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFont font = raster_renderer::lineFont(raster_renderer::LineStyle::Regular);
    EXPECT_FALSE(PrintedLine("1)  Milk   2.0   15.00", font, &device, 800).byWords());
    EXPECT_TRUE(PrintedLine(QString::fromUtf8("    غرض    كمية"), font, &device, 800).byWords());
    // A line that wraps has no columns to keep.
    EXPECT_FALSE(
        PrintedLine(QString::fromUtf8("غرض ") + QString(60, u'w'), font, &device, 800).byWords());
    using Words = std::vector<std::pair<int, QString>>;
    const QString phrase = kLrm + QString::fromUtf8("مبلغ الضريبة") + kLrm;
    EXPECT_EQ(PrintedLine::words(QString::fromUtf8(" ab  مبلغ الضريبة: 5 ")),
              (Words{{1, "ab"}, {5, phrase + ":"}, {19, "5"}}));
    EXPECT_TRUE(PrintedLine::words("   ").empty());
}
