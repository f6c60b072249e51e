#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tds {

std::string utf16ToUtf8(std::u16string_view text);
// Invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::u16string utf8ToUtf16(const std::uint8_t* data, std::size_t size);

// UCS-2 little-endian on the wire; an odd byte count is a protocol fault.
std::u16string decodeUcs2(const std::uint8_t* data, std::size_t size);
void appendUcs2(std::string& out, std::u16string_view text);

// How a one-byte-per-character column decodes, chosen from its 5-byte collation.
enum class CharEncoding { Latin1, Cp1252, Cp1256, Utf8 };
CharEncoding encodingOfCollation(const std::uint8_t* collation);
std::u16string decodeChars(const std::uint8_t* data, std::size_t size, CharEncoding encoding);

}  // namespace tds
