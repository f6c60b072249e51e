#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "exception.h"
#include "tds/text.h"

namespace tds {

// Bounds-checked little-endian reads inside data whose length the wire announced (a token
// read whole, a variant value); running past it is a protocol fault naming `what`.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size, const char* what)
        : _p(data), _n(size), _what(what) {}

    std::size_t remaining() const { return _n - _pos; }
    const std::uint8_t* take(std::size_t n) {
        if (n > remaining()) throw MssqlStateError(std::string(_what) + " runs past its length");
        const std::uint8_t* p = _p + _pos;
        _pos += n;
        return p;
    }
    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16() {
        const std::uint8_t* p = take(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t u32() {
        const std::uint8_t* p = take(4);
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::u16string ucs2(std::size_t chars) { return decodeUcs2(take(2 * chars), 2 * chars); }
    // A character count byte, then that many UCS-2 characters.
    std::u16string bVarchar() { return ucs2(u8()); }

private:
    const std::uint8_t* _p;
    std::size_t _n;
    std::size_t _pos = 0;
    const char* _what;
};

}  // namespace tds
