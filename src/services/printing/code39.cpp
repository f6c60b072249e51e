/*
 * Builds a Code 39 barcode as a string of bar and space modules by looking up each character in a
 * fixed table and widening its nine elements.
 */
#include "code39.h"

#include <array>

namespace {

struct Symbol {
    char16_t ch;
    // Nine elements, bar first, alternating bar and space; '1' marks a wide element.
    const char* widths;
};

// ISO/IEC 16388, without ".", space, "$", "/", "+" and "%".
constexpr std::array<Symbol, 38> kSymbols{{
    {u'0', "000110100"}, {u'1', "100100001"}, {u'2', "001100001"}, {u'3', "101100000"},
    {u'4', "000110001"}, {u'5', "100110000"}, {u'6', "001110000"}, {u'7', "000100101"},
    {u'8', "100100100"}, {u'9', "001100100"}, {u'A', "100001001"}, {u'B', "001001001"},
    {u'C', "101001000"}, {u'D', "000011001"}, {u'E', "100011000"}, {u'F', "001011000"},
    {u'G', "000001101"}, {u'H', "100001100"}, {u'I', "001001100"}, {u'J', "000011100"},
    {u'K', "100000011"}, {u'L', "001000011"}, {u'M', "101000010"}, {u'N', "000010011"},
    {u'O', "100010010"}, {u'P', "001010010"}, {u'Q', "000000111"}, {u'R', "100000110"},
    {u'S', "001000110"}, {u'T', "000010110"}, {u'U', "110000001"}, {u'V', "011000001"},
    {u'W', "111000000"}, {u'X', "010010001"}, {u'Y', "110010000"}, {u'Z', "011010000"},
    {u'-', "010000101"}, {u'*', "010010100"},
}};

// Returns null for a character without a pattern; otherwise the pointer leads into the constant
// table and stays valid.
const Symbol* find(QChar c) {
    for (const Symbol& s : kSymbols) {
        if (s.ch == c.unicode()) return &s;
    }
    return nullptr;
}

}  // namespace

QString code39Pattern(const QString& text) {
    const QString framed = u'*' + text.toUpper() + u'*';
    QString pattern;
    // Three wide and six narrow elements make 15 modules, and the gap makes 16.
    pattern.reserve(framed.size() * 16);
    for (qsizetype i = 0; i < framed.size(); ++i) {
        const Symbol* s = find(framed[i]);
        // Skips the gap as well, so an unknown character leaves no trace in the pattern.
        if (!s) continue;
        for (int e = 0; e < 9; ++e) {
            const QChar module = e % 2 == 0 ? u'1' : u'0';
            pattern += QString(s->widths[e] == '1' ? 3 : 1, module);
        }
        // The closing asterisk gets no gap, so the pattern ends in a bar; an empty text gives 15 +
        // 1 + 15 = 31 modules.
        if (i + 1 < framed.size()) pattern += u'0';
    }
    return pattern;
}
