/*
 * Decodes a Code 128 picture so that tests can compare its text; a failed read gives "<no
 * barcode>".
 */
#pragma once

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <string>

// Reads one Code 128 symbol from a picture with an independent decoder.
inline std::string readCode128(const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    // The view does not copy the pixels, so gray must outlive it. QImage pads its rows, hence the
    // explicit stride.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? result.text() : std::string("<no barcode>");
}
