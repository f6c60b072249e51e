/*
 * Turns an item and an optional configuration into a label picture, then into PNG or printer
 * raster bytes. The sticker size in millimetres is the root of every measure: labelSize() gives
 * whole dots for the image, while render() places text and bars by fractions of the exact size.
 * png() and raster() both start from render(), so the two kinds of printer get the same drawing.
 * Nothing is kept between calls, and a bad barcode or size is refused before a picture is
 * allocated.
 */
#include "label_renderer.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "code128.h"
#include "escpos.h"
#include "models/app_error.h"
#include "string_formatter.h"

namespace label_renderer {

namespace {

constexpr double kDotsPerMm = 8.0;
// 72 dots an inch, so a font's point size is its size in dots.
constexpr int kDotsPerMeter72 = 2835;
// Keeps a mistyped sticker size from asking for gigabytes.
constexpr qint64 kMaxDots = 64LL * 1024 * 1024;

struct Sticker {
    double widthMm = 50.0;
    double heightMm = 30.0;
};

Sticker sticker(const std::optional<AppConfig>& config) {
    if (!config) return {};
    return {config->barcode_sticker_width, config->barcode_sticker_height};
}

QString shopName(const std::optional<AppConfig>& config) {
    return config ? config->restaurant_name.toUpper() : QStringLiteral("Velka Retail Store");
}

// Lays `text` out at most `width` wide and draws it centred with its top at `top`.
void drawCentred(QPainter& painter, const QString& text, const QFont& font, double width,
                 double top) {
    // The layout is measured against the painter's own device, so line heights and widths are in
    // the picture's dots.
    QTextLayout layout(text, font, painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    // Lines are stacked from y = 0 and the block is moved into place when drawn, since its widest
    // line is known only after the loop. With a width of 400 and a widest line of 240 the block
    // starts at x = 80. Shorter lines keep the block's left edge; they are not centred one by one.
    double y = 0.0;
    double widest = 0.0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before height() and naturalTextWidth() are read, as it decides
        // which text falls on this line.
        line.setLineWidth(width);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    layout.draw(&painter, QPointF((width - widest) / 2.0, top));
}

QFont labelFont(double size, bool bold, double letterSpacing = 0.0) {
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    if (letterSpacing > 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

}  // namespace

// An unusable size gives a default QSize, which isEmpty() reports as empty and render() refuses.
// The range is checked on the doubles because casting NaN or a value too large for int is
// undefined. The default sticker gives 400 x 240.
QSize labelSize(const std::optional<AppConfig>& config) {
    const Sticker s = sticker(config);
    const double w = s.widthMm * kDotsPerMm;
    const double h = s.heightMm * kDotsPerMm;
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1.0 || h < 1.0 || w > 65535.0 ||
        h > 65535.0) {
        return {};
    }
    return {static_cast<int>(w), static_cast<int>(h)};
}

QSize stickerHundredthsOfInch(const std::optional<AppConfig>& config) {
    const Sticker s = sticker(config);
    // A millimetre is about 3.937 hundredths of an inch. These are rounded, not truncated: 50 x 30
    // mm gives 196.85 and 118.11, so 197 x 118.
    return {static_cast<int>(std::lround(s.widthMm * 3.937)),
            static_cast<int>(std::lround(3.937 * s.heightMm))};
}

QString barcodeText(const Item& item) {
    if (!item.barcode || item.barcode->trimmed().isEmpty()) {
        throw AppError(QStringLiteral("The item \"%1\" has no barcode").arg(item.name));
    }
    // Refused rather than drawn as a symbol no scanner reads.
    static_cast<void>(code128::elementsB(*item.barcode));
    // Returned with any outer spaces kept; trimming served only the blank test, and the bars
    // encode the same untrimmed text.
    return *item.barcode;
}

QImage render(const Item& item, const std::optional<AppConfig>& config) {
    const QString code = barcodeText(item);
    const QList<int> elements = code128::elementsB(code);

    const QSize size = labelSize(config);
    const Sticker s = sticker(config);
    // The product is taken in 64 bits because two sides of up to 65535 would overflow an int. The
    // empty test catches the sizes labelSize() turned down.
    if (size.isEmpty() || static_cast<qint64>(size.width()) * size.height() > kMaxDots) {
        throw AppError(QStringLiteral("A label of %1 x %2 mm cannot be drawn")
                           .arg(StringFormatter::plainNumber(s.widthMm),
                                StringFormatter::plainNumber(s.heightMm)));
    }
    // Layout uses the exact size, not the truncated one: 50.2 mm is 401.6 here but 401 dots in the
    // image.
    const double W = s.widthMm * kDotsPerMm;
    const double H = s.heightMm * kDotsPerMm;

    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        throw AppError(QStringLiteral("Could not make a picture of %1 x %2 dots")
                           .arg(size.width())
                           .arg(size.height()));
    }
    // Set before the painter opens, because point sizes are turned into dots by the resolution of
    // the device being painted.
    picture.setDotsPerMeterX(kDotsPerMeter72);
    picture.setDotsPerMeterY(kDotsPerMeter72);
    picture.fill(Qt::white);

    QPainter painter(&picture);
    if (!painter.isActive()) throw AppError(QStringLiteral("Could not draw the label picture"));
    painter.setPen(Qt::black);

    // Each row has a fixed top and a font size held between limits, so a tiny sticker stays
    // legible and a big one is not swamped. At H = 240 the shop name is 19.2 points at y = 12 and
    // the item name 16.8 points at y = 43.2.
    drawCentred(painter, shopName(config), labelFont(std::clamp(0.08 * H, 10.0, 24.0), true), W,
                0.05 * H);
    drawCentred(painter, item.name, labelFont(std::clamp(0.07 * H, 8.0, 20.0), false), W, 0.18 * H);

    // The symbol is stretched to three quarters of the width whatever its length, so the modules
    // are summed first. With W = 400 and 120 modules each is 2.5 dots, and the bars start at x =
    // 50.
    int modules = 0;
    for (const int e : elements) modules += e;
    const double module = 0.75 * W / modules;
    double x = (W - 0.75 * W) / 2.0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const double width = elements[i] * module;
        // Elements alternate bar and space beginning with a bar, so even indexes are painted and
        // odd ones just advance x.
        if (i % 2 == 0) painter.fillRect(QRectF(x, 0.32 * H, width, 0.32 * H), Qt::black);
        x += width;
    }

    drawCentred(painter, code, labelFont(std::clamp(0.06 * H, 8.0, 16.0), false, 0.01 * W), W,
                0.64 * H + 2.0);
    drawCentred(painter, QStringLiteral("AED ") + StringFormatter::twoDecimals(item.price),
                labelFont(std::clamp(0.12 * H, 12.0, 32.0), true), W, 0.76 * H);
    painter.end();
    return picture;
}

QByteArray png(const Item& item, const std::optional<AppConfig>& config) {
    const QImage picture = render(item, config);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        throw AppError(QStringLiteral("Could not encode the label picture as PNG"));
    }
    return bytes;
}

QByteArray raster(const Item& item, const std::optional<AppConfig>& config) {
    const QImage picture = render(item, config);
    try {
        // A row is given in whole bytes of eight dots, so 400 dots make 50 bytes. render() stays
        // outside the try so that its errors reach the caller; only a failed conversion becomes an
        // empty array, which callers must test for.
        return escpos::rasterImage(picture, picture.width() / 8);
    } catch (const AppError&) {
        return {};
    }
}

}  // namespace label_renderer
