#pragma once

#include <QByteArray>
#include <QImage>

// ESC/POS byte sequences for the network receipt printers.
namespace escpos {

constexpr int kDotsPerLine = 576;
constexpr int kBytesPerLine = kDotsPerLine / 8;
// The height field of one GS v 0 block has 16 bits.
constexpr int kMaxBandHeight = 65535;

QByteArray initialize();   // ESC @
QByteArray partialCut();   // GS V 66 0: feed to the cutter, partial cut
QByteArray drawerPulse();  // ESC p 0 25 250: pin 2, 50 ms on, 500 ms off

// The picture (576 dots wide) as GS v 0 raster blocks of at most kMaxBandHeight rows each,
// one bit a dot, leftmost dot in the most significant bit. A dot prints black when its
// alpha is above 128 and the mean of red, green and blue is below 200. Throws AppError when
// the picture is null or not 576 dots wide.
QByteArray rasterBlocks(const QImage& picture);

// The picture as one GS v 0 block of `bytesPerRow` bytes a row (dots past bytesPerRow * 8
// are left out), with the dot rule of rasterBlocks. Throws AppError when the picture is null,
// narrower than the row or higher than one block can be.
QByteArray rasterImage(const QImage& picture, int bytesPerRow);

// ESC @, the raster, GS V 66 0.
QByteArray receiptJob(const QByteArray& raster);

}  // namespace escpos
