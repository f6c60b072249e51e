/*
 * Turns a receipt text into a picture 576 dots wide and then into raster blocks for the printer.
 * render() works in two passes: the first sorts the lines into blank, barcode and text, lays the
 * text out and adds up the heights; the second paints them from the top into a picture of that
 * total height. Both passes take the height stored with each line, so the space reserved and the
 * space used agree. Text is measured in layout units and scaled to dots while painting, whereas
 * the logo and barcodes are placed directly in dots.
 */
#include "raster_renderer.h"

#include "string_formatter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "escpos.h"
#include "models/app_error.h"
#include "printed_line.h"
#include "receipt_text.h"

namespace raster_renderer {

namespace {

constexpr double kLayoutWidth = 800.0;
// The report printouts are 48 columns, wider than 800 units in any of the styles: a line of
// up to that many characters is laid out as wide as it runs and squeezed into the 576 dots
// instead of spilling its last columns onto a second line. Longer lines wrap at 800.
constexpr qsizetype kOneLineColumns = 48;
// Wide enough that a line of up to 48 characters does not wrap, so its natural width can be
// measured.
constexpr double kUnwrapped = 1e6;
// 576 dots / 800 units: the horizontal scale of a line that is not squeezed further.
constexpr double kScaleX = 0.72;
// Stretches text and blank lines downwards, so a blank line takes 40 * 1.35 = 54 dots. Barcodes
// and the logo are not stretched.
constexpr double kScaleY = 1.35;
constexpr double kBlankHeight = 40.0;
constexpr double kBarcodeHeight = 80.0;
constexpr double kTopMargin = 20.0;
constexpr double kLogoHeight = 120.0;
constexpr int kModuleDots = 2;
// 72 dots an inch, so a font's point size is its size in dots.
constexpr int kDotsPerMeter72 = 2835;

const QString kBarcodeTag = QStringLiteral("[BARCODE]");

// Picture the fonts are resolved against (72 dpi).
QImage& referenceDevice() {
    // One image per thread, so jobs rendering at the same time do not share a paint device. It
    // lives as long as its thread and so outlasts the layouts made against it.
    thread_local QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.setDotsPerMeterX(kDotsPerMeter72);
        img.setDotsPerMeterY(kDotsPerMeter72);
        return img;
    }();
    return device;
}

// The height is already scaled to dots, while the width is still in text units; painting divides
// 576 by that width to get the horizontal scale.
struct Line {
    enum Kind { Blank, Barcode, Text } kind = Blank;
    QString pattern;                     // barcode
    bool centred = false;                // text
    std::unique_ptr<PrintedLine> shown;  // text as drawn
    double width = kLayoutWidth;         // text units drawn across the 576 dots
    double height = 0.0;                 // counted height in dots
};

int leadingSpaces(const QString& s) {
    int n = 0;
    while (n < s.size() && s[n] == u' ') ++n;
    return n;
}

int trailingSpaces(const QString& s) {
    int n = 0;
    while (n < s.size() && s[s.size() - 1 - n] == u' ') ++n;
    return n;
}

// A logo that is not set is skipped silently; one that cannot be decoded is logged and skipped, so
// the receipt still prints without it.
std::optional<QImage> decodeLogo(const std::optional<AppConfig>& config) {
    if (!config || !config->restaurant_logo || config->restaurant_logo->isEmpty()) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(config->restaurant_logo->toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QString error;
    QImage image;
    if (!decoded) {
        error = QStringLiteral("the logo is not valid Base64");
    } else if (!image.loadFromData(*decoded) || image.isNull() || image.width() <= 0 ||
               image.height() <= 0) {
        error = QStringLiteral("the logo is not a readable image");
    }
    if (!error.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Failed to load restaurant logo for print: ") +
                                    error;
        return std::nullopt;
    }
    return image;
}

}  // namespace

QFont lineFont(LineStyle style) {
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setWeight(QFont::Bold);
    // Whole-dot advances: 38 columns of the extra-bold size then fit the 800-unit line.
    f.setHintingPreference(QFont::PreferFullHinting);
    switch (style) {
        case LineStyle::Regular:
            f.setPointSizeF(28.0);
            break;
        case LineStyle::Bold:
            f.setPointSizeF(28.0 * 1.08);
            break;
        case LineStyle::ExtraBold:
            f.setPointSizeF(35.0);
            break;
    }
    return f;
}

// Holds for lines drawn across 800 units; a line laid out wider is squeezed, and its cells come
// out narrower.
double cellWidthInDots(LineStyle style) {
    return QFontMetricsF(lineFont(style), &referenceDevice()).horizontalAdvance(u' ') * kScaleX;
}

// The first match wins and the extra-bold markers are tried first, so a line with both "INVOICE"
// and "TOTAL" is extra bold. Matching is case-sensitive and finds a marker anywhere in the line.
LineStyle lineStyle(const QString& t, const QString& shopName) {
    static const QStringList extra = {
        QStringLiteral("TAX INVOICE"), QStringLiteral("فاتورة ضريبية"), QStringLiteral("INVOICE"),
        QStringLiteral("فاتورة"),      QStringLiteral("TRN:"),          QStringLiteral("Date:")};
    for (const QString& m : extra) {
        if (t.contains(m)) return LineStyle::ExtraBold;
    }
    if (t.contains(shopName)) return LineStyle::ExtraBold;

    static const QStringList bold = {
        QStringLiteral("TOTAL"),       QStringLiteral("المجموع"),        QStringLiteral("غرض"),
        QStringLiteral("Total Items"), QStringLiteral("إجمالي العناصر"), QStringLiteral("Discount"),
        QStringLiteral("الخصم"),       QStringLiteral("Voucher"),        QStringLiteral("قسيمة"),
        QStringLiteral("Promo"),       QStringLiteral("+ Addons")};
    static const QRegularExpression rowNumber(QStringLiteral("^\\d+\\)"));
    // Matches a quantity such as "2x" standing as its own word, but not the start of "2xl".
    static const QRegularExpression times(QStringLiteral("\\b\\d+x\\b"));
    if (t.startsWith(u'#')) return LineStyle::Bold;
    for (const QString& m : bold) {
        if (t.contains(m)) return LineStyle::Bold;
    }
    if (rowNumber.match(t).hasMatch() || times.match(t).hasMatch()) return LineStyle::Bold;
    return LineStyle::Regular;
}

// Needs the untrimmed line, because the padding on both sides is the only sign of centring. An
// 11-character title in 38 columns with 13 spaces before and 14 after counts; the same title
// without its trailing spaces does not.
bool isCentred(const QString& line) {
    const int lead = leadingSpaces(line);
    if (lead == line.size()) return false;  // blank lines are not text lines
    const int trail = trailingSpaces(line);
    return lead >= 4 && trail >= 4 && std::abs(lead - trail) <= 2;
}

// Scales to 120 dots high, then limits the width to the paper, keeping the proportions. 400 x 200
// becomes 240 x 120; 1000 x 100 would be 1200 wide, so it becomes 576 x 57.6. The image height
// must not be zero, which decodeLogo ensures.
QSizeF logoSize(const QSize& image) {
    double w = kLogoHeight / image.height() * image.width();
    double h = kLogoHeight;
    if (w > escpos::kDotsPerLine) {
        w = escpos::kDotsPerLine;
        h = static_cast<double>(image.height()) * escpos::kDotsPerLine / image.width();
    }
    return {w, h};
}

QImage render(const QString& text, const std::optional<AppConfig>& config) {
    QStringList rawLines = text.split(u'\n');
    for (QString& l : rawLines) l.remove(u'\r');

    std::optional<QImage> logo;
    // Kitchen tickets carry no logo, and are recognised by their heading in either language.
    if (!text.contains(QStringLiteral("KITCHEN TICKET")) &&
        !text.contains(QStringLiteral("طلب مطبخ"))) {
        logo = decodeLogo(config);
    }
    const QSizeF logoDrawn = logo ? logoSize(logo->size()) : QSizeF();
    const double start = logo ? logoDrawn.height() + kTopMargin : kTopMargin;
    const QString shopName = config ? config->restaurant_name : receipt_text::defaultShopName();

    std::vector<Line> lines;
    lines.reserve(static_cast<size_t>(rawLines.size()));
    double total = start;
    for (const QString& raw : rawLines) {
        const QString trimmed = raw.trimmed();
        Line line;
        if (trimmed.isEmpty()) {
            line.kind = Line::Blank;
            line.height = kBlankHeight * kScaleY;
        } else if (trimmed.startsWith(kBarcodeTag)) {
            line.kind = Line::Barcode;
            line.pattern = trimmed.mid(kBarcodeTag.size());
            line.height = kBarcodeHeight;
        } else {
            line.kind = Line::Text;
            const QFont font = lineFont(lineStyle(trimmed, shopName));
            const bool oneLine = raw.size() <= kOneLineColumns;
            auto whole = std::make_unique<PrintedLine>(raw, font, &referenceDevice(),
                                                       oneLine ? kUnwrapped : kLayoutWidth);
            if (oneLine) {
                // A line with Arabic is drawn word by word at its columns, so it reaches as far
                // as its columns do, whatever the width of its Arabic glyphs.
                const double cell = QFontMetricsF(font, &referenceDevice()).horizontalAdvance(u' ');
                // Trailing padding is left out, so it does not squeeze the line.
                const double columns = static_cast<double>(raw.size() - trailingSpaces(raw));
                // Never below 800, so short lines keep the normal scale. With a cell of 20 units,
                // 48 columns need 960 units and are drawn at 576 / 960 = 0.6 instead of 0.72.
                line.width = std::max({kLayoutWidth, whole->naturalWidth(), columns * cell});
            }
            // Read before the layout is moved into the line below.
            line.height = whole->height() * kScaleY;
            line.centred = isCentred(raw);
            // A centred line is laid out again without its padding, so that painting can centre it
            // by its real width instead of by counted spaces.
            line.shown = line.centred ? std::make_unique<PrintedLine>(
                                            trimmed, font, &referenceDevice(), line.width)
                                      : std::move(whole);
        }
        total += line.height;
        lines.push_back(std::move(line));
    }

    const int height = static_cast<int>(total);
    QImage picture(escpos::kDotsPerLine, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        throw AppError(QStringLiteral("Could not make a picture of %1 x %2 dots")
                           .arg(escpos::kDotsPerLine)
                           .arg(height));
    }
    // The same density as the reference device, so fonts are drawn at the size they were measured.
    picture.setDotsPerMeterX(kDotsPerMeter72);
    picture.setDotsPerMeterY(kDotsPerMeter72);
    picture.fill(Qt::white);

    QPainter painter(&picture);
    if (!painter.isActive()) throw AppError(QStringLiteral("Could not draw the receipt picture"));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::black);
    if (logo) {
        const QRectF target((escpos::kDotsPerLine - logoDrawn.width()) / 2.0, 0.0,
                            logoDrawn.width(), logoDrawn.height());
        painter.drawImage(target, *logo);
    }
    double y = start;
    for (const Line& line : lines) {
        if (line.kind == Line::Barcode) {
            const qsizetype n = line.pattern.size();
            // Each pattern character is 2 dots wide: 200 of them take 400 dots and start at (576 -
            // 400) / 2 = 88.
            const double left = (escpos::kDotsPerLine - kModuleDots * static_cast<double>(n)) / 2.0;
            for (qsizetype i = 0; i < n; ++i) {
                if (line.pattern[i] != u'1') continue;
                // Bars are 60 dots high inside the 80 counted for the line, leaving 10 free above
                // and below.
                painter.fillRect(QRectF(left + kModuleDots * static_cast<double>(i), y + 10.0,
                                        kModuleDots, 60.0),
                                 Qt::black);
            }
        } else if (line.kind == Line::Text) {
            // In text units, before scaling: a 300-unit title on an 800-unit line starts at 250,
            // which is dot 180.
            const double x = line.centred ? (line.width - line.shown->naturalWidth()) / 2.0 : 0.0;
            // Saved and restored around each text line, so scales do not multiply and barcodes
            // stay in plain dots.
            painter.save();
            painter.scale(escpos::kDotsPerLine / line.width, kScaleY);
            // The painter multiplies y by the vertical scale, so dividing first makes the line
            // land at dot y.
            line.shown->draw(&painter, QPointF(x, y / kScaleY));
            painter.restore();
        }
        y += line.height;
    }
    // Painting has to finish before the picture is returned, since the painter still refers to it.
    painter.end();
    return picture;
}

QByteArray rasterBytes(const QString& text, const std::optional<AppConfig>& config) {
    return escpos::rasterBlocks(render(text, config));
}

}  // namespace raster_renderer
