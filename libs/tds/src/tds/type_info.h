#pragma once

#include <array>
#include <cstdint>

#include "tds/tds_buffer.h"
#include "tds/text.h"
#include "value.h"

namespace tds {

class RowStore;

// The 5 bytes of a character column's collation; they choose how VARCHAR bytes decode.
struct Collation {
    std::array<std::uint8_t, 5> bytes{};
    static Collation read(TdsBuffer& buf);
    CharEncoding encoding() const { return encodingOfCollation(bytes.data()); }
};

// A column's (or return value's) TYPE_INFO.
struct TypeInfo {
    std::uint8_t typeId = 0;
    // The declared length; 0xFFFF on a 2-byte-length type marks PLP values; -1 for XML, UDT
    // and long-length types declared unlimited.
    std::int64_t maxLength = 0;
    int scale = 0;
    int precision = 0;
    Collation collation;

    static TypeInfo read(TdsBuffer& buf);
    MssqlValue readValue(TdsBuffer& buf) const;
    // The same value added to the row being written (texts go in without a string between).
    void readInto(TdsBuffer& buf, RowStore& row) const;
};

}  // namespace tds
