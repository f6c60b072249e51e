#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// Reads ESC/POS GS v 0 raster blocks back into a picture, the way a printer would print them.
struct DecodedRaster {
    QImage image;            // black and white, 8 dots a byte wide
    QList<int> bandHeights;  // one entry per GS v 0 block
    qsizetype consumed = 0;  // bytes read
    QString error;           // empty when the blocks were well formed
};

inline DecodedRaster decodeRaster(const QByteArray& bytes, qsizetype offset = 0) {
    DecodedRaster r;
    QList<QByteArray> bands;
    int width = -1;
    int height = 0;
    qsizetype p = offset;
    while (p + 8 <= bytes.size() && bytes.mid(p, 4) == QByteArray("\x1D\x76\x30\x00", 4)) {
        const auto u = [&](qsizetype i) { return static_cast<unsigned char>(bytes[p + i]); };
        const int w = u(4) | (u(5) << 8);
        const int h = u(6) | (u(7) << 8);
        if (width >= 0 && w != width) {
            r.error = QStringLiteral("band widths differ");
            return r;
        }
        width = w;
        if (p + 8 + static_cast<qsizetype>(w) * h > bytes.size()) {
            r.error = QStringLiteral("band runs past the end");
            return r;
        }
        bands << bytes.mid(p + 8, static_cast<qsizetype>(w) * h);
        r.bandHeights << h;
        height += h;
        p += 8 + static_cast<qsizetype>(w) * h;
    }
    r.consumed = p - offset;
    if (bands.isEmpty()) {
        r.error = QStringLiteral("no raster block");
        return r;
    }
    r.image = QImage(width * 8, height, QImage::Format_RGB32);
    r.image.fill(Qt::white);
    int y = 0;
    for (const QByteArray& band : bands) {
        for (qsizetype i = 0; i < band.size(); ++i) {
            const int row = y + static_cast<int>(i / width);
            const int col = static_cast<int>(i % width) * 8;
            const auto byte = static_cast<unsigned char>(band[i]);
            for (int bit = 0; bit < 8; ++bit) {
                if (byte & (0x80 >> bit)) r.image.setPixel(col + bit, row, qRgb(0, 0, 0));
            }
        }
        y += static_cast<int>(band.size() / width);
    }
    return r;
}

inline bool isBlack(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 128;
}

// Smallest rectangle holding every black dot of `region`; null when there is none.
inline QRect inkBounds(const QImage& img, QRect region = {}) {
    region = region.isNull() ? img.rect() : region.intersected(img.rect());
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (!isBlack(img, x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Rows that hold black dots, as [first, last] runs.
inline QList<QPair<int, int>> inkRowRuns(const QImage& img) {
    QList<QPair<int, int>> runs;
    int start = -1;
    for (int y = 0; y <= img.height(); ++y) {
        bool ink = false;
        if (y < img.height()) {
            for (int x = 0; x < img.width() && !ink; ++x) ink = isBlack(img, x, y);
        }
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            runs.append({start, y - 1});
            start = -1;
        }
    }
    return runs;
}

// The bar modules of row `y` (2 dots a module), from the first black dot to the last.
inline QString readModules(const QImage& img, int y, int* firstDot = nullptr) {
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x) {
        if (isBlack(img, x, y)) {
            if (first < 0) first = x;
            last = x;
        }
    }
    if (firstDot) *firstDot = first;
    if (first < 0) return {};
    QString modules;
    for (int x = first; x <= last; x += 2) {
        if (isBlack(img, x, y) != (x + 1 <= last && isBlack(img, x + 1, y))) {
            return QStringLiteral("<module not 2 dots wide at %1>").arg(x);
        }
        modules += isBlack(img, x, y) ? u'1' : u'0';
    }
    return modules;
}
