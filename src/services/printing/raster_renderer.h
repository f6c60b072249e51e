#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <optional>

#include "models/app_config.h"

// Draws a printed document text as one picture 576 dots wide for a network receipt printer:
// the shop logo at the head (not on kitchen tickets), every text line in a bold monospaced
// face laid out 800 units wide and drawn under a scale of 0.72 x 1.35, barcode lines as bars.
// A line of at most 48 characters that runs wider than 800 units is drawn narrower to keep it
// on one line; longer lines wrap.
namespace raster_renderer {

enum class LineStyle { Regular, Bold, ExtraBold };

// The bold monospaced face of a style; its point size is its size in dots (72 dpi).
QFont lineFont(LineStyle style);
// How far apart the columns of a line in that style lie on the 576-dot picture (a line that
// fits the 800 units).
double cellWidthInDots(LineStyle style);
// Style of a line from its trimmed text; `shopName` counts as an extra-bold marker.
LineStyle lineStyle(const QString& trimmed, const QString& shopName);
// At least 4 spaces on each side and the two counts no more than 2 apart.
bool isCentred(const QString& line);
// The drawn size of a logo of the given pixel size: 120 high, or 576 wide when wider.
QSizeF logoSize(const QSize& image);

// The picture of `text`. Throws AppError when the picture cannot be made.
QImage render(const QString& text, const std::optional<AppConfig>& config);

// render() packed as GS v 0 raster blocks (escpos::rasterBlocks).
QByteArray rasterBytes(const QString& text, const std::optional<AppConfig>& config);

}  // namespace raster_renderer
