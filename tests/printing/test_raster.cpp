/*
 * Pins the raster side of printing down to single dots: the style and centring rules for a text
 * line, the picture rendered from a whole document, and the ESC/POS bytes it is packed into. The
 * tests measure either the picture from raster_renderer::render or the bytes from PrintService,
 * which decodeRaster turns back into a picture, and inkBounds then finds the black dots. The
 * expected positions share one vertical layout: the logo where one is drawn, 20 blank dots, then
 * the lines, with 54 dots for a blank line and 80 for a barcode.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <algorithm>

#include "models/app_error.h"
#include "printing/raster_decode.h"
#include "services/printing/code39.h"
#include "services/printing/escpos.h"
#include "services/printing/print_service.h"
#include "services/printing/raster_renderer.h"
#include "services/printing/receipt_text.h"
#include "services/printing/string_formatter.h"
#include "support/temp_env.h"

using raster_renderer::LineStyle;

namespace {

// Gives a PNG of one solid colour as base64 text. With no transparent or light edge, the ink found
// later is exactly the rectangle the logo was scaled to.
QString logoBase64(int w, int h, QColor color = Qt::black) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray png;
    QBuffer buf(&png);
    // QImage::save needs a device that is open for writing; the buffer then fills png directly.
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Callers compare heights with renders that have no configuration, so the shop name must not occur
// in the rendered text: lineStyle gives a line holding it the taller extra bold.
AppConfig configWithLogo(const QString& logo) {
    AppConfig c;
    c.restaurant_name = QStringLiteral("Al Noor Cafe");
    c.restaurant_logo = logo;
    return c;
}

// Height of the whole picture, the 20 dots above the first line included, so the tests compare two
// results or add a known amount instead of reading it as a line height.
int renderedHeight(const QString& text) {
    return raster_renderer::render(text, std::nullopt).height();
}

}  // namespace

// Several cases mark where a rule ends: "1)" makes a line bold at its head but not in its middle,
// and the shop name counts anywhere in the line but only in the same letter case.
TEST(RasterRules, LineStyleByContent) {
    const QString shop = QStringLiteral("Al Noor Cafe");
    struct Case {
        const char* line;
        LineStyle style;
    } cases[] = {
        {"TAX INVOICE", LineStyle::ExtraBold},
        {"فاتورة ضريبية", LineStyle::ExtraBold},
        {"فاتورة", LineStyle::ExtraBold},
        {"TRN: 123 : الرقم الضريبي", LineStyle::ExtraBold},
        {"Mode: Cash        Date: 2025-03-01", LineStyle::ExtraBold},
        {"Al Noor Cafe", LineStyle::ExtraBold},
        {"Welcome to Al Noor Cafe!", LineStyle::ExtraBold},
        {"al noor cafe", LineStyle::Regular},  // case-sensitive
        {"Invoice No: 5", LineStyle::Regular},
        {"Total: 5.00 AED", LineStyle::Regular},  // "Total" is not "TOTAL"
        {"GRAND TOTAL", LineStyle::Bold},
        {"المجموع", LineStyle::Bold},
        {"#   Item", LineStyle::Bold},
        {"غرض", LineStyle::Bold},
        {"1)  Tea", LineStyle::Bold},
        {"12) Tea", LineStyle::Bold},
        {"a 1) b", LineStyle::Regular},
        {"pack of 2x here", LineStyle::Bold},
        {"2.0x15.00", LineStyle::Regular},
        {"Total Items / إجمالي العناصر : 3", LineStyle::Bold},
        {"Discount / الخصم", LineStyle::Bold},
        {"Voucher / قسيمة", LineStyle::Bold},
        {"Promo Discount", LineStyle::Bold},
        {"+ Addons: Cheese", LineStyle::Bold},
        {"THANK YOU", LineStyle::Regular},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raster_renderer::lineStyle(QString::fromUtf8(c.line), shop), c.style) << c.line;
    }
    // An empty shop name is in every line.
    EXPECT_EQ(raster_renderer::lineStyle("THANK YOU", ""), LineStyle::ExtraBold);
}

// A line is centred when it has at least four spaces on both sides and the two counts differ by no
// more than two.
TEST(RasterRules, CentringAndLogoSize) {
    EXPECT_TRUE(raster_renderer::isCentred("    TOTAL    "));
    EXPECT_FALSE(raster_renderer::isCentred("    TOTAL       "));  // 4 and 7
    EXPECT_TRUE(raster_renderer::isCentred("    TOTAL      "));    // 4 and 6
    EXPECT_FALSE(raster_renderer::isCentred("   TOTAL   "));       // 3 and 3
    // A logo is scaled to a height of 120, here 300 x 1.2 = 360 wide. At that height the 1000 x
    // 100 logo would be 1200 wide, so the paper's 576 dots decide instead and the height drops to
    // 57.6.
    EXPECT_EQ(raster_renderer::logoSize(QSize(300, 100)), QSizeF(360, 120));
    EXPECT_EQ(raster_renderer::logoSize(QSize(1000, 100)), QSizeF(576, 57.6));
    EXPECT_EQ(raster_renderer::logoSize(QSize(100, 100)), QSizeF(120, 120));
}

TEST(RasterRender, EmptyDocumentIsOneBlankLine) {
    const QByteArray bytes = PrintService::_generateRasterBytesFromText("", std::nullopt);
    // An 8-byte header, then 72 bytes (576 / 8 dots) for each of 74 rows: 20 above the text and 54
    // for the blank line. The header holds the width in bytes and the height in rows, low byte
    // first: 48 00 and 4A 00.
    ASSERT_EQ(bytes.size(), 8 + 72 * 74);
    EXPECT_EQ(bytes.left(8), QByteArray("\x1D\x76\x30\x00\x48\x00\x4A\x00", 8));
    EXPECT_EQ(bytes.mid(8), QByteArray(72 * 74, '\0'));
}

TEST(RasterRender, BlankAndBarcodeLinePositions) {
    // Only the first and last modules are bars, so the ink bounds give the full width of the code.
    // At 2 dots a module it is 400 dots wide, which leaves (576 - 400) / 2 = 88 on each side.
    const QString pattern = QString("1") + QString(198, u'0') + "1";  // 200 modules
    // Lines: blank, barcode, empty barcode, blank ("\r" removed), blank (final empty line).
    const QString text = "\n[BARCODE]" + pattern + "\n  [BARCODE]  \n\r\n";
    const DecodedRaster r =
        decodeRaster(PrintService::_generateRasterBytesFromText(text, std::nullopt));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.image.width(), 576);
    EXPECT_EQ(r.image.height(), 20 + 54 + 80 + 80 + 54 + 54);
    // The barcode line starts at 74; its bars run from 84 to 143, dots 88 to 487 across.
    EXPECT_EQ(inkBounds(r.image), QRect(QPoint(88, 84), QPoint(487, 143)));
    // The first bar covers dots 88 and 89 and the next module is a gap; the last bar is dots 486
    // and 487.
    EXPECT_TRUE(isBlack(r.image, 89, 100));
    EXPECT_FALSE(isBlack(r.image, 90, 100));
    EXPECT_TRUE(isBlack(r.image, 486, 143));
}

// Equal heights stand for "did not wrap" here: a line that broke in two would be taller than a
// short line of its style.
TEST(RasterRender, TextStylesWrappingAndCentring) {
    // Heights grow with the style: regular < bold < extra bold.
    const int regular = renderedHeight("hello");
    const int bold = renderedHeight("TOTAL");
    const int extra = renderedHeight("INVOICE");
    EXPECT_LT(regular, bold);
    EXPECT_LT(bold, extra);
    // 38 columns fit the 800-unit line in every style; longer text wraps inside its height.
    EXPECT_EQ(renderedHeight("Mode: Cash" + QString(12, u' ') + "Date: 2025-03-01"), extra);
    EXPECT_EQ(renderedHeight("1)  Chicken Shawarma Fam  2.0    30.00"), bold);
    EXPECT_EQ(renderedHeight(QString(38, u'w')), regular);
    EXPECT_GT(renderedHeight(QString(60, u'w')), regular + 20);

    const QImage centred = raster_renderer::render("    TOTAL    ", std::nullopt);
    const QRect c = inkBounds(centred);
    ASSERT_FALSE(c.isNull());
    // Middle of the ink against the middle of the 576-dot paper, with some room for the blank
    // edges of the glyphs.
    EXPECT_NEAR((c.left() + c.right()) / 2.0, 288.0, 4.0);
    EXPECT_GE(c.top(), 20);
    const QImage left = raster_renderer::render("    TOTAL       ", std::nullopt);
    const QRect l = inkBounds(left);
    EXPECT_GT(l.left(), 30);  // the leading spaces are kept
    EXPECT_LT(l.right(), 200);
    // The same word in the same style: centring moves the text but must not change its size.
    EXPECT_EQ(l.width(), c.width());

    // Arabic letters are drawn.
    EXPECT_FALSE(inkBounds(raster_renderer::render("فاتورة ضريبية", std::nullopt)).isNull());
}

// The report printouts' 48 columns run wider than the 800 units in every style; each such line
// still prints as one line, filling the paper without running past it.
TEST(RasterRender, FortyEightColumnLinesStayOnOneLineInEveryStyle) {
    const auto bilingual = [](const char* left, const char* right) {
        return StringFormatter::formatBilingual(QString::fromUtf8(left), QString::fromUtf8(right),
                                                48);
    };
    // Each pair must agree in style, and in whether it holds Arabic, or the height comparison
    // below would fail for a reason other than wrapping.
    const struct {
        QString line;
        QString alone;  // a line of the same style and script that fits without question
    } cases[] = {
        {QString(48, u'='), "="},
        {bilingual("Total Valuation / القيمة الإجمالية", "9,876.50 AED"),
         QString::fromUtf8("Total Valuation / القيمة الإجمالية")},
        {bilingual("GRAND TOTAL / الإجمالي العام", "12.00 AED"),
         QString::fromUtf8("GRAND TOTAL / الإجمالي العام")},
        {bilingual("Inv# / Mode", "Total / المجموع"), QString::fromUtf8("Total / المجموع")},
        {"       INVOICE-WISE SALES REPORT          ", "INVOICE"},
        {"Date: " + QString(42, u'W'), "Date:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        ASSERT_LE(c.line.size(), 48);
        EXPECT_EQ(raster_renderer::lineStyle(c.line.trimmed(), receipt_text::defaultShopName()),
                  raster_renderer::lineStyle(c.alone, receipt_text::defaultShopName()));
        const QImage printed = raster_renderer::render(c.line, std::nullopt);
        EXPECT_EQ(printed.height(), renderedHeight(c.alone));
        const QRect ink = inkBounds(printed);
        // A last word in Latin letters sits where the same line all in Latin letters puts it:
        // Arabic glyphs of another width before it never push it past the paper's edge.
        const auto arabic = [](QChar ch) { return ch.direction() == QChar::DirAL; };
        if (std::any_of(c.line.cbegin(), c.line.cend(), arabic) &&
            !arabic(c.line.trimmed().back())) {
            // Swapping each Arabic letter for one Latin letter keeps the number of columns, so the
            // last word must start at the same dot in both renders.
            QString latin = c.line;
            for (QChar& ch : latin) {
                if (ch.direction() == QChar::DirAL) ch = u'x';
            }
            // At 48 columns each is 576 / 48 = 12 dots wide. In a full line ending in "AED" the
            // last word starts at column 45, dot 540, and the search begins 2 dots earlier to
            // catch ink that leans left.
            const int from = static_cast<int>(c.line.lastIndexOf(u' ') + 1) * 576 / 48 - 2;
            const QRect tail(from, 0, 576 - from, printed.height());
            const QRect ours = inkBounds(printed, tail);
            const QRect expected = inkBounds(raster_renderer::render(latin, std::nullopt), tail);
            EXPECT_NEAR(ours.left(), expected.left(), 2);
            EXPECT_NEAR(ours.right(), expected.right(), 2);
        }
        // A full line reaches the paper's far edge.
        if (!c.line.endsWith(u' ')) {
            EXPECT_GT(ink.right(), 540);
        }
    }
    // The other lines of the document keep their size, and a line past 48 columns still wraps.
    const QString rule(38, u'=');
    // Covers the first line only, so the check sees whether the 48-column line below it has shrunk
    // the 38-column one above.
    const QRect first(0, 0, 576, renderedHeight(rule));
    EXPECT_EQ(
        inkBounds(raster_renderer::render(rule + "\n" + QString(48, u'='), std::nullopt), first),
        inkBounds(raster_renderer::render(rule, std::nullopt), first));
    EXPECT_GT(renderedHeight(QString(49, u'=')), renderedHeight("=") + 20);
}

TEST(RasterRender, LogoAtTheHeadButNotOnKitchenTickets) {
    const int plain = renderedHeight("TOTAL");
    const QImage withLogo = raster_renderer::render("TOTAL", configWithLogo(logoBase64(300, 100)));
    EXPECT_EQ(withLogo.height(), plain + 120);
    // The 360-dot logo leaves (576 - 360) / 2 = 108 dots on each side, so its ink runs from 108 to
    // 467.
    EXPECT_EQ(inkBounds(withLogo, QRect(0, 0, 576, 120)), QRect(QPoint(108, 0), QPoint(467, 119)));
    // The usual 20 blank dots follow the logo, so text cannot start before row 120 + 20 = 140.
    EXPECT_TRUE(inkBounds(withLogo, QRect(0, 120, 576, 20)).isNull());
    EXPECT_GE(inkBounds(withLogo, QRect(0, 140, 576, withLogo.height() - 140)).top(), 140);

    const QImage wide = raster_renderer::render("", configWithLogo(logoBase64(1000, 100)));
    // The sum is 131.6 and the picture has whole rows, so the fraction is dropped: 131.
    EXPECT_EQ(wide.height(), static_cast<int>(57.6 + 20 + 54));
    const QRect w = inkBounds(wide);
    EXPECT_EQ(w.left(), 0);
    EXPECT_EQ(w.right(), 575);
    EXPECT_EQ(w.top(), 0);
    EXPECT_NEAR(w.bottom(), 57, 1);

    // Either the English or the Arabic title is enough to keep the logo off. The height must then
    // match a render without a configuration, with no gap left where the logo would be.
    for (const QString& ticket : {QString("x KITCHEN TICKET x"), QString("طلب مطبخ")}) {
        const QImage kot = raster_renderer::render(ticket, configWithLogo(logoBase64(300, 100)));
        EXPECT_EQ(kot.height(), raster_renderer::render(ticket, std::nullopt).height());
        EXPECT_TRUE(inkBounds(kot, QRect(0, 0, 576, 20)).isNull());
    }
}

TEST(RasterRender, UnreadableLogoIsSkippedWithItsLine) {
    const int plain = renderedHeight("TOTAL");
    for (const QString& logo : {QString("not base64 at all!"), QString("aGVsbG8=")}) {
        // A fresh capture for each logo, so the count of one log line belongs to this render
        // alone.
        LogCapture log;
        EXPECT_EQ(raster_renderer::render("TOTAL", configWithLogo(logo)).height(), plain);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith("Failed to load restaurant logo for print: "))
            << log.lines()[0].toStdString();
    }
    LogCapture quiet;
    // No logo at all is a normal setting: same height as before, but nothing is logged.
    AppConfig noLogo = configWithLogo(QString());
    EXPECT_EQ(raster_renderer::render("TOTAL", noLogo).height(), plain);
    EXPECT_TRUE(quiet.lines().isEmpty());
}

// A dot is black when its alpha is above 128 and the mean of its red, green and blue is below 200.
// The leftmost dot goes into the highest bit of a byte.
TEST(EscPos, PackingThresholdsAndBitOrder) {
    for (const QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage img(576, 2, format);
        img.fill(Qt::white);
        img.setPixelColor(0, 0, QColor(0, 0, 0, 255));
        img.setPixelColor(1, 0, QColor(0, 0, 0, 128));  // half transparent: white
        img.setPixelColor(2, 0, QColor(0, 0, 0, 129));
        img.setPixelColor(3, 0, QColor(199, 199, 199));  // below 200: black
        img.setPixelColor(4, 0, QColor(200, 200, 200));
        img.setPixelColor(5, 0, QColor(255, 255, 90));  // mean 200: white
        img.setPixelColor(6, 0, QColor(255, 255, 89));  // mean 199.7: black
        img.setPixelColor(575, 1, Qt::black);
        const QByteArray bytes = escpos::rasterBlocks(img);
        ASSERT_EQ(bytes.size(), 8 + 144);
        EXPECT_EQ(bytes.left(8), QByteArray("\x1D\x76\x30\x00\x48\x00\x02\x00", 8));
        // Dots 0 to 7 read black, white, black, black, white, white, black, white. The mean
        // decides, not a single channel: (255 + 255 + 90) / 3 is 200 and stays white, while 599 /
        // 3 is just below.
        EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 0b10110010) << format;
        EXPECT_EQ(bytes.mid(9, 71), QByteArray(71, '\0'));
        EXPECT_EQ(bytes.mid(80, 71), QByteArray(71, '\0'));
        // Row 1 takes bytes 80 to 151, so dot 575 is the lowest bit of the very last byte.
        EXPECT_EQ(static_cast<unsigned char>(bytes[151]), 0x01);
    }
    EXPECT_EQ(escpos::drawerPulse(), QByteArray("\x1B\x70\x00\x19\xFA", 5));
    // A job is the printer's initialise command, the document's bytes unchanged, then the paper
    // cut. Initialising first keeps settings from an earlier job out of this one.
    EXPECT_EQ(escpos::receiptJob("R"), QByteArray("\x1B\x40R\x1D\x56\x42\x00", 7));
}

// A null picture and one 100 dots wide must both raise AppError instead of giving bytes.
TEST(EscPos, PictureThatCannotBeReadBackIsAnError) {
    EXPECT_THROW(escpos::rasterBlocks(QImage()), AppError);
    EXPECT_THROW(escpos::rasterBlocks(QImage(100, 10, QImage::Format_ARGB32)), AppError);
}

// The height field of a raster header has 16 bits, so one block holds 65,535 rows at most and a
// taller picture needs a second block with its own header.
TEST(EscPos, TallDocumentGoesOutInBandsThatJoinUp) {
    // 1212 blank lines put the barcode's bars across the 65,535th dot row.
    const QString text = QString(1212, u'\n') + "[BARCODE]1111";
    const QByteArray bytes = PrintService::_generateRasterBytesFromText(text, std::nullopt);
    const int height = 20 + 1212 * 54 + 80;
    // Two 8-byte headers, and 72 bytes for each of the 65,548 rows.
    ASSERT_EQ(bytes.size(), 16 + 72 * height);
    EXPECT_EQ(bytes.left(8), QByteArray("\x1D\x76\x30\x00\x48\x00\xFF\xFF", 8));
    const DecodedRaster r = decodeRaster(bytes);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.consumed, bytes.size());
    EXPECT_EQ(r.bandHeights, (QList<int>{65535, height - 65535}));
    // The bars fill rows 65,478 to 65,537: 57 rows in the first band and 3 in the second. A row
    // lost or repeated at the join would change their height.
    const int barTop = 20 + 1212 * 54 + 10;
    EXPECT_EQ(inkBounds(r.image, QRect(0, barTop - 100, 576, 200)),
              QRect(QPoint(284, barTop), QPoint(291, barTop + 59)));
}
