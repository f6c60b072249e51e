/*
 * Converts between UTF-16, the form text has inside the library, and the byte encodings around it:
 * UTF-8, little-endian UCS-2 and single-byte code pages. Malformed UTF-8 and lone surrogates
 * become U+FFFD instead of failing, whereas an odd byte count in UCS-2 throws. For single-byte or
 * UTF-8 column data, encodingOfCollation picks the encoding from the collation bytes and
 * decodeChars applies it.
 */
#include "tds/text.h"

#include "exception.h"

namespace tds {

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i passes the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form, so it is replaced.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes take 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8ToUtf16(const std::uint8_t* s, std::size_t n) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes; four
    // bytes give two units.
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t b = s[i];
        char32_t c;
        std::size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a sequence.
            out += u'\xFFFD';
            ++i;
            continue;
        }
        // A sequence cut off by the end of the input fails here, before the loop could read past
        // n.
        bool ok = i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (s[i + k] & 0x3F);
        }
        // The smallest code point allowed for each length, indexed by len, which rejects overlong
        // forms: C0 80 decodes to 0, below the 0x80 required of two bytes.
        static constexpr char32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < minOf[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\xFFFD';
            // Moves on by one byte, not by len, so valid text right after a bad lead byte is kept.
            // C0 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // The reverse of the joining in utf16ToUtf8: 0x1F600 leaves 0xF600, whose upper bits
            // 0x3D give D83D and lower bits 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    return utf8ToUtf16(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Takes a size in bytes, not characters. Code units are copied without checking surrogates, so
// pairs survive and lone halves are dealt with later, in utf16ToUtf8.
std::u16string decodeUcs2(const std::uint8_t* data, std::size_t size) {
    if (size % 2 != 0) throw MssqlStateError("Odd byte count in UCS-2 text");
    std::u16string out(size / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return out;
}

// Appends to what out already holds, low byte first, matching decodeUcs2.
void appendUcs2(std::string& out, std::u16string_view text) {
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
}

namespace {

// The upper halves of the two Windows code pages this shop's data uses; bytes that
// code page 1252 leaves undefined keep their own value, as Windows maps them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Covers all of 0x80 to 0xFF, because this code page also differs from Latin-1 above 0x9F; the
// table for 1252 can stop there. The index is the byte minus 0x80.
constexpr char16_t kCp1256High[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039,
    0x0152, 0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633,
    0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2};

// Code page by the Windows locale's primary language (the low 10 bits of the LCID).
CharEncoding encodingOfLcid(std::uint32_t lcid) {
    // The mask removes the sublanguage, so the regional variants of a language share a case:
    // 0x0409 and 0x0809 both give 0x09.
    switch (lcid & 0x3FF) {
        case 0x01:  // Arabic
        case 0x20:  // Urdu
        case 0x29:  // Persian
            return CharEncoding::Cp1256;
        case 0x03:
        case 0x06:
        case 0x07:
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0F:
        case 0x10:
        case 0x13:
        case 0x14:
        case 0x16:
        case 0x1D:
        case 0x21:
        case 0x2D:
        case 0x36:
        case 0x38:
        case 0x3E:
        case 0x41:
        case 0x56:
            return CharEncoding::Cp1252;  // the Western European languages
        default:
            // Unlisted languages fall back to Latin1, where decodeChars turns each byte into the
            // code point of the same value. Decoding then never fails, but the characters may not
            // be the ones meant.
            return CharEncoding::Latin1;
    }
}

}  // namespace

// Reads exactly 5 bytes: a little-endian word of locale and flags, then the sort id. The order of
// the tests matters: the UTF-8 flag overrides the rest, and a nonzero sort id decides before the
// locale is looked at. Sort id 52 gives Cp1252 whatever the locale; with sort id 0, the low 20
// bits go to encodingOfLcid.
CharEncoding encodingOfCollation(const std::uint8_t* c) {
    std::uint32_t info =
        c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
    std::uint8_t sortId = c[4];
    if (info & (1u << 26)) return CharEncoding::Utf8;
    if (sortId != 0) {
        // The SQL sort orders of code page 1252 (SQL_Latin1_General_CP1_* and their kin).
        if ((sortId >= 51 && sortId <= 61) || (sortId >= 183 && sortId <= 186))
            return CharEncoding::Cp1252;
        return CharEncoding::Latin1;
    }
    return encodingOfLcid(info & 0xFFFFF);
}

std::u16string decodeChars(const std::uint8_t* data, std::size_t size, CharEncoding encoding) {
    // UTF-8 has to leave here, as the loop below relies on one byte giving one character.
    if (encoding == CharEncoding::Utf8) return utf8ToUtf16(data, size);
    std::u16string out(size, u'\0');
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t b = data[i];
        char16_t c = b;
        // Bytes below 0x80 are the same in the three remaining encodings. For Cp1252 the table is
        // used just below 0xA0, its 32 entries; from there up the byte value is already the code
        // point, as it is throughout Latin1.
        if (b >= 0x80) {
            if (encoding == CharEncoding::Cp1256)
                c = kCp1256High[b - 0x80];
            else if (encoding == CharEncoding::Cp1252 && b < 0xA0)
                c = kCp1252High[b - 0x80];
        }
        out[i] = c;
    }
    return out;
}

}  // namespace tds
