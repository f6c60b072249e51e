/*
 * Turns printable ASCII text into the bar and space widths of a Code 128 barcode, or into a string
 * of ones and zeros. elementsB checks the whole text before it builds anything, then adds start,
 * characters, checksum and stop through the two append helpers. patternB expands those widths into
 * modules.
 */
#include "code128.h"

#include <array>

#include "models/app_error.h"

namespace code128 {

namespace {

// Bar and space widths of the symbol values 0 to 105 (103 Start A, 104 Start B, 105 Start C).
constexpr std::array<const char*, 106> kSymbols{{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232",
}};
constexpr const char* kStop = "2331112";

constexpr int kStartB = 104;

bool encodable(QChar c) {
    return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}

void append(QList<int>& out, const char* widths) {
    for (const char* w = widths; *w; ++w) out << (*w - '0');
}

// The value is used as an index without a check, so callers must keep it within 0 to 105.
void append(QList<int>& out, int value) {
    append(out, kSymbols[static_cast<size_t>(value)]);
}

}  // namespace

bool canEncodeB(const QString& text) {
    for (const QChar c : text) {
        if (!encodable(c)) return false;
    }
    return true;
}

QList<int> elementsB(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!encodable(text[i])) {
            // One arg call fills all three places at once, so a "%2" inside the text stays as it
            // is.
            throw AppError(
                QStringLiteral("The barcode \"%1\" cannot be printed: Code 128 cannot encode the "
                               "character U+%2 at position %3")
                    .arg(text,
                         QString::number(text[i].unicode(), 16).toUpper().rightJustified(4, u'0'),
                         QString::number(i + 1)));
        }
    }
    QList<int> out;
    out.reserve(6 * (text.size() + 2) + 7);
    append(out, kStartB);
    int sum = kStartB;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int value = text[i].unicode() - 0x20;
        append(out, value);
        // Each value is weighted by its position, counted from 1; reducing the weight first keeps
        // the product small for long texts without changing the remainder. For "A" the value is
        // 33, so the sum is (104 + 33) % 103 = 34.
        sum = (sum + value * static_cast<int>((i + 1) % 103)) % 103;
    }
    append(out, sum);
    append(out, kStop);
    return out;
}

QString patternB(const QString& text) {
    const QList<int> elements = elementsB(text);
    QString pattern;
    // The symbols before Stop have six elements each, so an even index is a bar throughout; Start
    // B, 211214, becomes 11010010000.
    for (qsizetype i = 0; i < elements.size(); ++i) {
        pattern += QString(elements[i], i % 2 == 0 ? u'1' : u'0');
    }
    return pattern;
}

}  // namespace code128
