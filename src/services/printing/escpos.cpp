/*
 * Builds the ESC/POS bytes that reset a printer, cut the paper, open a drawer and print a picture
 * as raster data. Both raster functions check the size first, get 32-bit pixels from readable,
 * then write a header and its packed rows for each block. receiptJob puts such a raster between
 * the reset and the cut.
 */
#include "escpos.h"

#include <algorithm>

#include "models/app_error.h"

namespace escpos {

QByteArray initialize() {
    return QByteArray("\x1B\x40", 2);
}

QByteArray partialCut() {
    // The length is given because the last byte is 0, which would otherwise be taken as the end of
    // the string.
    return QByteArray("\x1D\x56\x42\x00", 4);
}

QByteArray drawerPulse() {
    return QByteArray("\x1B\x70\x00\x19\xFA", 5);
}

namespace {

// The picture in a format whose pixels can be read in place.
QImage readable(const QImage& picture) {
    // The renderers' own formats are read in place; anything else is converted once.
    const QImage::Format f = picture.format();
    const bool direct = f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 ||
                        f == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = direct ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    // A conversion that fails, for instance for lack of memory, returns a null image.
    if (argb.isNull()) {
        throw AppError(QStringLiteral("The rendered picture could not be read back"));
    }
    return argb;
}

// Sizes go low byte first and must fit 16 bits, which the callers ensure: 300 rows become 0x2C
// 0x01.
void appendHeader(QByteArray& out, int bytesPerRow, int rows) {
    const char header[8] = {0x1D,
                            0x76,
                            0x30,
                            0x00,
                            static_cast<char>(bytesPerRow & 0xFF),
                            static_cast<char>(bytesPerRow >> 8),
                            static_cast<char>(rows & 0xFF),
                            static_cast<char>(rows >> 8)};
    out.append(header, 8);
}

// Rows [top, top + rows) of `argb`, bytesPerRow bytes each, leftmost dot in the high bit.
void appendRows(QByteArray& out, const QImage& argb, int top, int rows, int bytesPerRow) {
    const bool premultiplied = argb.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = top; y < top + rows; ++y) {
        // Reads bytesPerRow * 8 pixels of the row without a check; the callers refuse a picture
        // narrower than that.
        const auto* px = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int b = 0; b < bytesPerRow; ++b) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // Premultiplied colours are scaled by alpha and would look too dark: white at
                // alpha 129 is stored as 129, 129, 129, a sum of 387 that would print black, while
                // unpremultiplied it gives 765 and stays white.
                const QRgb p = premultiplied ? qUnpremultiply(px[b * 8 + bit]) : px[b * 8 + bit];
                const int sum = qRed(p) + qGreen(p) + qBlue(p);
                if (qAlpha(p) > 128 && sum < 600) byte |= static_cast<unsigned char>(0x80 >> bit);
            }
            out.append(static_cast<char>(byte));
        }
    }
}

}  // namespace

QByteArray rasterBlocks(const QImage& picture) {
    if (picture.isNull() || picture.height() <= 0) {
        throw AppError(QStringLiteral("The rendered picture could not be read back"));
    }
    if (picture.width() != kDotsPerLine) {
        throw AppError(QStringLiteral("The rendered picture is %1 dots wide instead of %2")
                           .arg(picture.width())
                           .arg(kDotsPerLine));
    }
    const QImage argb = readable(picture);
    const int height = argb.height();
    // Rounds up: 70000 rows need two blocks, of 65535 and 4465 rows.
    const int bands = (height + kMaxBandHeight - 1) / kMaxBandHeight;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(bands) * 8 + static_cast<qsizetype>(height) * kBytesPerLine);
    for (int top = 0; top < height; top += kMaxBandHeight) {
        const int rows = std::min(kMaxBandHeight, height - top);
        appendHeader(out, kBytesPerLine, rows);
        appendRows(out, argb, top, rows, kBytesPerLine);
    }
    return out;
}

QByteArray rasterImage(const QImage& picture, int bytesPerRow) {
    if (picture.isNull() || picture.height() <= 0 || bytesPerRow <= 0) {
        throw AppError(QStringLiteral("The rendered picture could not be read back"));
    }
    // Widened to 64 bits so that a huge bytesPerRow cannot overflow. For a picture 100 dots wide,
    // 12 bytes pass and 13, needing 104 dots, do not.
    if (static_cast<qint64>(bytesPerRow) * 8 > picture.width() || bytesPerRow > 0xFFFF ||
        picture.height() > kMaxBandHeight) {
        throw AppError(QStringLiteral("A picture of %1 x %2 dots does not fit one raster image")
                           .arg(picture.width())
                           .arg(picture.height()));
    }
    const QImage argb = readable(picture);
    QByteArray out;
    out.reserve(8 + static_cast<qsizetype>(bytesPerRow) * argb.height());
    appendHeader(out, bytesPerRow, argb.height());
    appendRows(out, argb, 0, argb.height(), bytesPerRow);
    return out;
}

QByteArray receiptJob(const QByteArray& raster) {
    return initialize() + raster + partialCut();
}

}  // namespace escpos
