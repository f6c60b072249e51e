/*
 * Reads column type descriptions and the values that follow them on the wire. TypeInfo::read
 * stores the type byte with its length, scale or collation; readValue and readInto later use these
 * to find how long a value is and how to decode it. Types fall into families by length prefix:
 * none, one byte, two bytes, chunked, or the older long form. readInto writes common types
 * straight into a row and leaves the rest to readValue, so both have to consume the same bytes for
 * the same type.
 */
#include "tds/type_info.h"

#include <cstdio>

#include "result.h"
#include "tds/byte_reader.h"

namespace tds {

namespace {

std::string hex(unsigned byte) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", byte);
    return text;
}

// The value's size for types that send no length. 0 is the type that is null by itself and has no
// data, while -1 means the type belongs to another family, so callers must tell the two apart.
int fixedLen(std::uint8_t t) {
    switch (t) {
        case 0x1F:
            return 0;  // NULL
        case 0x30:
        case 0x32:
            return 1;  // INT1, BIT
        case 0x34:
            return 2;  // INT2
        case 0x38:
        case 0x3B:
        case 0x7A:
        case 0x3A:
            return 4;  // INT4, FLT4, MONEY4, DATETIM4
        case 0x7F:
        case 0x3E:
        case 0x3C:
        case 0x3D:
            return 8;  // INT8, FLT8, MONEY, DATETIME
        default:
            return -1;
    }
}

// Types whose values start with a one-byte length, where 0 means null.
bool isByteLen(std::uint8_t t) {
    switch (t) {
        case 0x28:
        case 0x29:
        case 0x2A:
        case 0x2B:
        case 0x6A:
        case 0x6C:
        case 0x24:
        case 0x26:
        case 0x68:
        case 0x6D:
        case 0x6E:
        case 0x6F:
            return true;
        default:
            return false;
    }
}

// Types whose values start with a two-byte length. Here 0 is an empty value and 0xFFFF is null,
// unless the declared length selects chunks.
bool isUshortLen(std::uint8_t t) {
    return t == 0xA5 || t == 0xAD || t == 0xA7 || t == 0xAF || t == 0xE7 || t == 0xEF;
}

bool isCharType(std::uint8_t t) {
    return t == 0xA7 || t == 0xAF || t == 0x23;
}
bool isNCharType(std::uint8_t t) {
    return t == 0xE7 || t == 0xEF || t == 0x63 || t == 0xF1;
}

// Little-endian, so bytes 34 12 give 0x1234 on a host of either byte order. `n` must not exceed 8,
// or the shift leaves the 64-bit range.
std::uint64_t le(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// One sign byte plus one to four 32-bit words. Applied to the value as well as the description,
// because each value brings its own length; this is what keeps decodeDecimal inside its four-word
// array.
void checkDecimal(std::size_t length, int scale) {
    if (length != 5 && length != 9 && length != 13 && length != 17)
        throw MssqlStateError("Decimal value of length " + std::to_string(length));
    if (scale > 38) throw MssqlStateError("Decimal scale over 38");
}

void checkTimeScale(int scale) {
    if (scale > 7) throw MssqlStateError("Time scale over 7");
}

double decodeDecimal(const std::uint8_t* p, std::size_t len, int scale) {
    checkDecimal(len, scale);
    bool negative = p[0] == 0;
    std::uint32_t w[4] = {0, 0, 0, 0};
    std::size_t words = (len - 1) / 4;
    for (std::size_t i = 0; i < words; ++i) w[i] = static_cast<std::uint32_t>(le(p + 1 + 4 * i, 4));
    double value;
    // 10^19 still fits in 64 bits, so both the magnitude and the divisor are exact integers here.
    // Whole and fractional parts are converted apart: 12345 at scale 2 gives 123 + 45/100.
    if (words <= 2 && scale <= 19) {
        std::uint64_t m = w[0] | (static_cast<std::uint64_t>(w[1]) << 32);
        std::uint64_t div = 1;
        for (int i = 0; i < scale; ++i) div *= 10;
        value =
            static_cast<double>(m / div) + static_cast<double>(m % div) / static_cast<double>(div);
    } else {
        // Long division by 10, once per decimal place; the remainders are the digits of
        // m mod 10^scale, least significant first.
        double rem = 0;
        double unit = 1;
        for (int s = 0; s < scale; ++s) {
            std::uint64_t digit = 0;
            for (int j = 3; j >= 0; --j) {
                // The remainder carried down from the higher word is below 10, so the quotient
                // fits back into 32 bits.
                std::uint64_t cur = (digit << 32) | w[j];
                w[j] = static_cast<std::uint32_t>(cur / 10);
                digit = cur % 10;
            }
            // For 12345 at scale 2 the digits come as 5, then 4: `rem` grows to 45 and `unit` to
            // 100, while the words are left holding 123.
            rem += static_cast<double>(digit) * unit;
            unit *= 10;
        }
        double q = 0;
        // Joins the quotient words from the highest down, each step worth 2^32.
        for (int j = 3; j >= 0; --j) q = q * 4294967296.0 + w[j];
        double frac = rem / unit;
        value = q + frac;
    }
    return negative ? -value : value;
}

// The value counts units of 10^-scale seconds since midnight; `days` supplies the date.
MssqlDateTime decodeTime(const std::uint8_t* p, std::size_t n, int scale, std::int64_t days) {
    checkTimeScale(scale);
    if (n < 3 || n > 5) throw MssqlStateError("Time value of length " + std::to_string(n));
    std::uint64_t units = le(p, n);
    std::uint64_t div = 1;
    for (int i = 0; i < scale; ++i) div *= 10;
    // Five bytes stay below 2^40, so multiplying by a million fits in 64 bits. At scale 3,
    // 45296789 units become 45296789000 microseconds, 12:34:56.789; at scale 7 the last digit is
    // cut off, not rounded.
    auto micros = static_cast<std::int64_t>(units * 1000000 / div);
    return MssqlDateTime::fromDaysSinceYear1(days, micros);
}

const std::int64_t kDay1900 = MssqlDateTime::daysSinceYear1(1900, 1, 1);
// The date given to values that hold only a time of day.
const std::int64_t kDayYear0 = MssqlDateTime::daysSinceYear1(0, 1, 1);

// The day count is signed, so dates before 1900 work. Ticks 1, 2 and 3 become 3, 7 and 10 ms.
MssqlValue decodeDateTime8(const std::uint8_t* p) {
    auto days = static_cast<std::int32_t>(le(p, 4));
    std::int64_t ticks = static_cast<std::uint32_t>(le(p + 4, 4));
    std::int64_t ms = (20 * ticks + 3) / 6;  // ticks of 1/300 s, rounded half away from zero
    return MssqlDateTime::fromDaysSinceYear1(kDay1900 + days, ms * 1000);
}

// Both halves are unsigned, so the earliest date is 1 January 1900 and the precision is one
// minute.
MssqlValue decodeDateTime4(const std::uint8_t* p) {
    std::int64_t days = le(p, 2);
    std::int64_t minutes = le(p + 2, 2);
    return MssqlDateTime::fromDaysSinceYear1(kDay1900 + days, minutes * 60000000LL);
}

// The high word comes first although each word is little-endian, so one 8-byte read would swap the
// halves. The unit is 1/10000: a low word of 123400 under a zero high word is 12.34.
double decodeMoney8(const std::uint8_t* p) {
    std::uint64_t hi = le(p, 4);
    std::uint64_t lo = le(p + 4, 4);
    return static_cast<double>(static_cast<std::int64_t>((hi << 32) | lo)) / 10000.0;
}

// The first three groups are stored little-endian and the rest in reading order: bytes 00 to 0f
// print as 03020100-0504-0706-0809-0a0b0c0d0e0f. Any other length falls back to the text form of
// the raw bytes.
MssqlValue formatGuid(const std::uint8_t* p, std::size_t n) {
    if (n != 16) return utf8ToUtf16(toString(MssqlValue(MssqlBytes(p, p + n))));
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static const char* digits = "0123456789abcdef";
    std::u16string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += u'-';
        s += static_cast<char16_t>(digits[p[order[i]] >> 4]);
        s += static_cast<char16_t>(digits[p[order[i]] & 0xF]);
    }
    return s;
}

// `p` must hold fixedLen(t) bytes; nothing is checked here. INT1 is unsigned, and the wider
// integers pass through a signed type of their own width so that negative values keep their sign.
MssqlValue decodeFixed(std::uint8_t t, const std::uint8_t* p) {
    switch (t) {
        case 0x30:
            return static_cast<long long>(p[0]);
        case 0x32:
            return p[0] != 0;
        case 0x34:
            return static_cast<long long>(static_cast<std::int16_t>(le(p, 2)));
        case 0x38:
            return static_cast<long long>(static_cast<std::int32_t>(le(p, 4)));
        case 0x7F:
            return static_cast<long long>(le(p, 8));
        case 0x3B: {
            std::uint32_t bits = static_cast<std::uint32_t>(le(p, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            return static_cast<double>(f);
        }
        case 0x3E: {
            std::uint64_t bits = le(p, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case 0x3C:
            return decodeMoney8(p);
        case 0x7A:
            return static_cast<double>(static_cast<std::int32_t>(le(p, 4))) / 10000.0;
        case 0x3D:
            return decodeDateTime8(p);
        case 0x3A:
            return decodeDateTime4(p);
        default:
            return MssqlValue();
    }
}

// The nullable types reuse the fixed decoders, with the length choosing the width: INTN of 4 bytes
// is read as INT4. A width that matches none leaves the switch and is returned as raw bytes.
MssqlValue decodeByteLen(const TypeInfo& ti, const std::uint8_t* p, std::size_t n) {
    switch (ti.typeId) {
        case 0x26:  // INTN
            if (n == 1) return decodeFixed(0x30, p);
            if (n == 2) return decodeFixed(0x34, p);
            if (n == 4) return decodeFixed(0x38, p);
            if (n == 8) return decodeFixed(0x7F, p);
            break;
        case 0x68:
            return p[0] != 0;  // BITN
        case 0x6D:             // FLTN
            if (n == 4) return decodeFixed(0x3B, p);
            if (n == 8) return decodeFixed(0x3E, p);
            break;
        case 0x6E:  // MONEYN
            if (n == 4) return decodeFixed(0x7A, p);
            if (n == 8) return decodeFixed(0x3C, p);
            break;
        case 0x6F:  // DATETIMN
            if (n == 4) return decodeFixed(0x3A, p);
            if (n == 8) return decodeFixed(0x3D, p);
            break;
        case 0x6A:
        case 0x6C:
            return decodeDecimal(p, n, ti.scale);
        case 0x24:
            return formatGuid(p, n);
        case 0x28:
            if (n != 3) throw MssqlStateError("Date value of length " + std::to_string(n));
            return MssqlDateTime::fromDaysSinceYear1(static_cast<std::int64_t>(le(p, 3)));
        case 0x29:
            return decodeTime(p, n, ti.scale, kDayYear0);
        case 0x2A:
            if (n < 3) throw MssqlStateError("Datetime2 value of length " + std::to_string(n));
            // The time comes first and the last three bytes are the day, so a value of 8 bytes has
            // a 5-byte time. decodeTime then checks that remaining length.
            return decodeTime(p, n - 3, ti.scale, static_cast<std::int64_t>(le(p + n - 3, 3)));
        case 0x2B:
            if (n < 5) throw MssqlStateError("Datetimeoffset value of length " + std::to_string(n));
            // Two more bytes follow the day; they are counted in the length but do not enter the
            // result.
            return decodeTime(p, n - 5, ti.scale, static_cast<std::int64_t>(le(p + n - 5, 3)));
        default:
            break;
    }
    return MssqlBytes(p, p + n);
}

MssqlValue decodeChars(const TypeInfo& ti, const std::uint8_t* p, std::size_t n) {
    // The inner call goes to the text.h overload that takes an encoding, not back into this
    // function.
    if (isCharType(ti.typeId)) return decodeChars(p, n, ti.collation.encoding());
    if (isNCharType(ti.typeId)) return decodeUcs2(p, n);
    return MssqlBytes(p, p + n);
}

// The chunks of a PLP value joined into `data`; false for null.
bool readPlpBytes(TdsBuffer& buf, std::vector<std::uint8_t>& data) {
    // All bits set marks null. An empty value is different: it goes straight to the zero chunk and
    // returns true with no data.
    if (buf.readUint64LE() == -1) return false;
    // The total length is not trusted: the value grows only by the chunks that arrive.
    for (;;) {
        std::uint32_t chunk = buf.readUint32LE();
        if (chunk == 0) break;
        // Checked before the chunk is requested, so an oversized value fails without being
        // buffered further.
        if (data.size() + chunk > TdsBuffer::kMaxValueBytes)
            throw MssqlStateError("Value longer than 64 MiB");
        const std::uint8_t* p = buf.view(chunk);
        data.insert(data.end(), p, p + chunk);
    }
    return true;
}

MssqlValue readPlp(TdsBuffer& buf, const TypeInfo& ti) {
    std::vector<std::uint8_t> data;
    if (!readPlpBytes(buf, data)) return MssqlValue();
    if (ti.typeId == 0xF0 || ti.typeId == 0xA5 || ti.typeId == 0xAD)
        return MssqlBytes(std::move(data));
    return decodeChars(ti, data.data(), data.size());
}

MssqlValue readVariant(const std::uint8_t* p, std::size_t total) {
    ByteReader r(p, total, "Variant value");
    std::uint8_t base = r.u8();
    std::uint8_t propBytes = r.u8();
    // Properties get a reader of their own, so surplus ones are ignored and a short list cannot
    // run into the data. The value is whatever remains: an INT4 of 6 bytes in total has 2 header
    // bytes and 4 of data.
    ByteReader props(r.take(propBytes), propBytes, "Variant properties");
    std::size_t n = r.remaining();
    const std::uint8_t* data = r.take(n);
    int fixed = fixedLen(base);
    if (fixed > 0) {
        if (static_cast<std::size_t>(fixed) != n)
            throw MssqlStateError("Variant value of the wrong length");
        return decodeFixed(base, data);
    }
    TypeInfo ti;
    ti.typeId = base;
    switch (base) {
        case 0x24:
        case 0x28:
            return decodeByteLen(ti, data, n);
        case 0x29:
        case 0x2A:
        case 0x2B:
            // This scale has not passed through TypeInfo::read; decodeTime checks it.
            ti.scale = props.u8();
            return decodeByteLen(ti, data, n);
        case 0x6A:
        case 0x6C:
            ti.precision = props.u8();
            ti.scale = props.u8();
            return decodeByteLen(ti, data, n);
        case 0xA5:
        case 0xAD:
            props.u16();
            return MssqlBytes(data, data + n);
        case 0xA7:
        case 0xAF:
        case 0xE7:
        case 0xEF:
            std::memcpy(ti.collation.bytes.data(), props.take(5), 5);
            // The declared maximum length is not needed, as the data size is already known.
            props.u16();
            return decodeChars(ti, data, n);
        // An unhandled base type reads as null. The stream stays in step because the caller has
        // taken the whole value by its length.
        default:
            return MssqlValue();
    }
}

void skipBVarchar(TdsBuffer& buf) {
    buf.skip(2u * buf.readUint8());
}
void skipUsVarchar(TdsBuffer& buf) {
    buf.skip(2u * buf.readUint16LE());
}

}  // namespace

Collation Collation::read(TdsBuffer& buf) {
    Collation c;
    std::memcpy(c.bytes.data(), buf.view(5), 5);
    return c;
}

TypeInfo TypeInfo::read(TdsBuffer& buf) {
    TypeInfo ti;
    ti.typeId = buf.readUint8();
    const std::uint8_t t = ti.typeId;
    if (int fixed = fixedLen(t); fixed >= 0) {
        ti.maxLength = fixed;
    } else if (isByteLen(t)) {
        // A date description ends at its type byte; reading a length here would consume the
        // column's next field.
        if (t == 0x28) {
            ti.maxLength = 3;
        } else if (t == 0x29 || t == 0x2A || t == 0x2B) {
            ti.scale = buf.readUint8();
            checkTimeScale(ti.scale);
            // For time types this holds the scale, not a byte count; the real length comes with
            // each value.
            ti.maxLength = ti.scale;
        } else if (t == 0x6A || t == 0x6C) {
            ti.maxLength = buf.readUint8();
            ti.precision = buf.readUint8();
            ti.scale = buf.readUint8();
            checkDecimal(static_cast<std::size_t>(ti.maxLength), ti.scale);
        } else {
            ti.maxLength = buf.readUint8();
        }
    } else if (isUshortLen(t)) {
        ti.maxLength = buf.readUint16LE();
        if (t != 0xA5 && t != 0xAD) ti.collation = Collation::read(buf);
    } else if (t == 0x22 || t == 0x62 || t == 0x23 || t == 0x63) {
        std::uint32_t len = buf.readUint32LE();
        ti.maxLength = len == 0xFFFFFFFFu ? -1 : static_cast<std::int64_t>(len);
        if (t == 0x23 || t == 0x63) ti.collation = Collation::read(buf);
    } else if (t == 0xF1) {
        // 1 means that three schema names follow, which must be passed over to reach the next
        // field.
        if (buf.readUint8() == 1) {
            skipBVarchar(buf);
            skipBVarchar(buf);
            skipUsVarchar(buf);
        }
        ti.maxLength = -1;
    } else if (t == 0xF0) {
        buf.readUint16LE();
        skipBVarchar(buf);
        skipBVarchar(buf);
        skipBVarchar(buf);
        skipUsVarchar(buf);
        ti.maxLength = -1;
    } else {
        // The layout of an unknown type cannot be skipped, so nothing after it could be read
        // correctly.
        throw MssqlStateError("Unknown typeId: 0x" + hex(t));
    }
    return ti;
}

// Must run on a TypeInfo filled by read(), since the declared length and scale decide how the
// bytes are taken. Each family has its own null marker, and null returns before any data is
// viewed.
MssqlValue TypeInfo::readValue(TdsBuffer& buf) const {
    const std::uint8_t t = typeId;
    if (int fixed = fixedLen(t); fixed >= 0) {
        if (fixed == 0) return MssqlValue();
        return decodeFixed(t, buf.view(static_cast<std::size_t>(fixed)));
    }
    if (isByteLen(t)) {
        std::uint8_t n = buf.readUint8();
        if (n == 0) return MssqlValue();
        return decodeByteLen(*this, buf.view(n), n);
    }
    if (isUshortLen(t)) {
        // A declared length of 0xFFFF means that the value comes in chunks instead of behind a
        // two-byte length.
        if (maxLength == 0xFFFF) return readPlp(buf, *this);
        std::uint16_t n = buf.readUint16LE();
        if (n == 0xFFFF) return MssqlValue();
        return decodeChars(*this, buf.view(n), n);
    }
    if (t == 0xF1 || t == 0xF0) return readPlp(buf, *this);
    if (t == 0x62) {
        std::uint32_t n = buf.readUint32LE();
        if (n == 0) return MssqlValue();
        if (n > TdsBuffer::kMaxValueBytes) throw MssqlStateError("Value longer than 64 MiB");
        return readVariant(buf.view(n), n);
    }
    // TEXT, NTEXT, IMAGE: a text pointer and a timestamp before the data.
    std::uint8_t pointer = buf.readUint8();
    // A zero pointer length is null, and then neither timestamp nor data length follows.
    if (pointer == 0) return MssqlValue();
    buf.skip(pointer);
    buf.skip(8);
    std::uint32_t n = buf.readUint32LE();
    if (n > TdsBuffer::kMaxValueBytes) throw MssqlStateError("Value longer than 64 MiB");
    return decodeChars(*this, buf.view(n), n);
}

void TypeInfo::readInto(TdsBuffer& buf, RowStore& row) const {
    // The common column types straight into the row; the rest through readValue.
    switch (typeId) {
        case 0x26: {  // INTN
            std::uint8_t n = buf.readUint8();
            if (n == 0) return row.addNull();
            const std::uint8_t* p = buf.view(n);
            switch (n) {
                case 1:
                    return row.addInteger(p[0]);
                case 2:
                    return row.addInteger(static_cast<std::int16_t>(le(p, 2)));
                case 4:
                    return row.addInteger(static_cast<std::int32_t>(le(p, 4)));
                case 8:
                    return row.addInteger(static_cast<long long>(le(p, 8)));
                default:
                    // Same fallback to raw bytes as in decodeByteLen, so both routes agree.
                    return row.addBytes(p, n);
            }
        }
        case 0x38:
            return row.addInteger(static_cast<std::int32_t>(le(buf.view(4), 4)));
        case 0x6D: {  // FLTN
            std::uint8_t n = buf.readUint8();
            if (n == 0) return row.addNull();
            if (n != 8) return row.addValue(decodeByteLen(*this, buf.view(n), n));
            double d;
            std::memcpy(&d, buf.view(8), 8);
            return row.addReal(d);
        }
        case 0x68: {  // BITN
            std::uint8_t n = buf.readUint8();
            if (n == 0) return row.addNull();
            return row.addBool(buf.view(n)[0] != 0);
        }
        case 0xE7:
        case 0xEF: {  // NVARCHAR, NCHAR
            if (maxLength == 0xFFFF) {
                // One buffer per thread for the chunks, given back when a value was large.
                thread_local std::vector<std::uint8_t> data;
                // Clearing keeps the capacity, so later values on this thread can reuse the
                // memory.
                data.clear();
                // Runs on every way out, exceptions included, and only after addUcs2 has read the
                // data. Swapping with an empty vector releases a buffer of over 1 MiB, which
                // clear() would keep.
                struct Trim {
                    ~Trim() {
                        if (data.capacity() > (1u << 20)) std::vector<std::uint8_t>().swap(data);
                    }
                } trim;
                if (!readPlpBytes(buf, data)) return row.addNull();
                return row.addUcs2(data.data(), data.size());
            }
            std::uint16_t n = buf.readUint16LE();
            if (n == 0xFFFF) return row.addNull();
            return row.addUcs2(buf.view(n), n);
        }
        default:
            return row.addValue(readValue(buf));
    }
}

}  // namespace tds
