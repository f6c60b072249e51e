#pragma once

#include <QColor>
#include <QString>

// Category colours as stored: "RRGGBB" or "AARRGGBB", a leading "#" allowed.
struct HexColor {
    // The first "#" is dropped; six characters get full opacity in front; the text is read as
    // a hexadecimal number whose low four bytes, from the highest, are alpha, red, green and
    // blue (a longer number keeps its last eight digits). Anything that is not hexadecimal
    // gives the grey 0xFF7F8C8D.
    static QColor fromHex(const QString& text);
};
