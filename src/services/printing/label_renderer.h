#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "models/app_config.h"
#include "models/item.h"

// The price sticker of a catalogue item: shop name, item name, a Code 128 barcode of the
// item's barcode with its text under it, and the price. Drawn at 8 dots a millimetre of the
// configured sticker (50 x 30 mm without a configuration), black on white.
namespace label_renderer {

// The picture's size in dots (sticker millimetres times 8, truncated).
QSize labelSize(const std::optional<AppConfig>& config);
// The sticker in hundredths of an inch, for the installed printer's custom page.
QSize stickerHundredthsOfInch(const std::optional<AppConfig>& config);

// The item's barcode text. Throws AppError when the item has none (absent or blank: its
// label would carry a code that is not its own) or when Code 128 set B cannot encode it.
QString barcodeText(const Item& item);

// Throws AppError when the item has no printable barcode or the picture cannot be made.
QImage render(const Item& item, const std::optional<AppConfig>& config);
QByteArray png(const Item& item, const std::optional<AppConfig>& config);
// One GS v 0 raster image of (width / 8) bytes a row; empty when the picture cannot be read
// back. Throws as render() does.
QByteArray raster(const Item& item, const std::optional<AppConfig>& config);

}  // namespace label_renderer
