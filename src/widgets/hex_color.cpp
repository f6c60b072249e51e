#include "hex_color.h"

#include <algorithm>

namespace {

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

}  // namespace

QColor HexColor::fromHex(const QString& text) {
    const QColor grey = QColor::fromRgba(0xFF7F8C8D);
    QString hex = text;
    const qsizetype hash = hex.indexOf(u'#');
    if (hash >= 0) hex.remove(hash, 1);
    if (hex.size() == 6) hex.prepend(QStringLiteral("ff"));
    if (hex.isEmpty() || !std::all_of(hex.cbegin(), hex.cend(), isHexDigit)) return grey;
    // The low 32 bits of the number are its last eight digits, however long it is.
    return QColor::fromRgba(hex.right(8).toUInt(nullptr, 16));
}
