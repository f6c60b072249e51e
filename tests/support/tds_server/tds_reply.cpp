// Encoding of scripted answers: tokens and values as a SQL Server writes them.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tds_fixture.h"

namespace tdsfixture {

// Five collation bytes that nvarchar() and nvarcharMax() place straight after the length in their
// TYPE_INFO. varchar() takes its collation from the caller instead.
const Bytes kLatin1Collation = {0x09, 0x04, 0xD0, 0x00, 0x34};

namespace {

// Keeps the low eight bits and drops the rest without notice, so 0x134 goes out as 0x34. A caller
// must keep its lengths and counts within the field it writes.
void u8(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
}
// Low byte first, as in the other integer writers here: 0x1234 goes out as 34 12. Only the packet
// header in frameMessage() has its length the other way round.
void u16(Bytes& b, unsigned v) {
    u8(b, v & 0xFF);
    u8(b, (v >> 8) & 0xFF);
}
void u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(b, (v >> (8 * i)) & 0xFF);
}
void u64(Bytes& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(b, (v >> (8 * i)) & 0xFF);
}
// Writes 16-bit units and no length; the caller sends that first. A character outside the basic
// plane is two units and so takes four bytes.
void ucs2(Bytes& b, const std::u16string& s) {
    for (char16_t c : s) u16(b, c);
}
// The length byte counts 16-bit units, not bytes: "fixture" is sent as 7 and then 14 bytes. One
// byte can count up to 255, so the text must not be longer.
void bVarchar(Bytes& b, const std::u16string& s) {
    u8(b, static_cast<unsigned>(s.size()));
    ucs2(b, s);
}
// The column's type byte picks the width. The four types tested here take two bytes per unit, the
// others the low byte alone, so a varchar text must stay within U+00FF.
Bytes textBytes(const ColumnSpec& c, const std::u16string& s) {
    Bytes b;
    std::uint8_t t = c.typeInfo[0];
    if (t == 0xE7 || t == 0xEF || t == 0x63 || t == 0xF1)
        ucs2(b, s);
    else
        for (char16_t ch : s) u8(b, ch);  // one byte per character for the scripted varchars
    return b;
}
// Days from 0001-01-01, which is day 0. The year is counted from March so that a leap day falls at
// its end. For 0001-01-01 the year becomes 0, doy is (153 * 10 + 2) / 5 = 306, and 306 - 719468 +
// 719162 gives 0.
std::int64_t daysSinceYear1(int y, int m, int d) {
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is first moved down by 399 to land in the
    // right 400-year era.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * ((m + 9) % 12) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 719162;
}
// The smallest width that holds a whole day at the scale's upper end: 8,640,000 units at scale 2
// fit three bytes, 864,000,000 at scale 4 fit four, and 864,000,000,000 at scale 7 need five.
int timeBytes(int scale) {
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

}  // namespace

// The second byte is the width of the integer. _value() reads it back from typeInfo[1] and writes
// that many bytes for a value.
ColumnSpec ColumnSpec::intN(std::u16string name, int bytes) {
    return {std::move(name), {0x26, static_cast<std::uint8_t>(bytes)}};
}
ColumnSpec ColumnSpec::floatN(std::u16string name, int bytes) {
    return {std::move(name), {0x6D, static_cast<std::uint8_t>(bytes)}};
}
ColumnSpec ColumnSpec::bit(std::u16string name) {
    return {std::move(name), {0x68, 1}};
}
// The length in the TYPE_INFO is in bytes, twice the characters: 50 characters are sent as 100. It
// must stay below 0xFFFF, which marks the MAX form.
ColumnSpec ColumnSpec::nvarchar(std::u16string name, int chars) {
    Bytes ti = {0xE7};
    u16(ti, static_cast<unsigned>(2 * chars));
    ti.insert(ti.end(), kLatin1Collation.begin(), kLatin1Collation.end());
    return {std::move(name), ti};
}
// The length 0xFFFF is what makes _value() write the value in chunks. A chunk of 0 sends the data
// as one piece.
ColumnSpec ColumnSpec::nvarcharMax(std::u16string name, std::size_t chunk) {
    Bytes ti = {0xE7, 0xFF, 0xFF};
    ti.insert(ti.end(), kLatin1Collation.begin(), kLatin1Collation.end());
    return {std::move(name), ti, chunk};
}
ColumnSpec ColumnSpec::varchar(std::u16string name, int bytes, const Bytes& collation) {
    Bytes ti = {0xA7};
    u16(ti, static_cast<unsigned>(bytes));
    ti.insert(ti.end(), collation.begin(), collation.end());
    return {std::move(name), ti};
}
ColumnSpec ColumnSpec::varbinary(std::u16string name, int bytes) {
    Bytes ti = {0xA5};
    u16(ti, static_cast<unsigned>(bytes));
    return {std::move(name), ti};
}
ColumnSpec ColumnSpec::varbinaryMax(std::u16string name) {
    return {std::move(name), {0xA5, 0xFF, 0xFF}};
}
ColumnSpec ColumnSpec::datetime2(std::u16string name, int scale) {
    return {std::move(name), {0x2A, static_cast<std::uint8_t>(scale)}};
}
// The length counts a sign byte and the magnitude: 10 digits need eight bytes, hence 9. _value()
// depends on this order, with the length at index 1 and the scale at index 3.
ColumnSpec ColumnSpec::decimal(std::u16string name, int precision, int scale) {
    std::uint8_t len = precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
    return {std::move(name),
            {0x6A, len, static_cast<std::uint8_t>(precision), static_cast<std::uint8_t>(scale)}};
}
// The bytes are taken unchecked, but there must be at least one, since columns() and _value() look
// at the first to tell the type.
ColumnSpec ColumnSpec::raw(std::u16string name, Bytes typeInfo) {
    return {std::move(name), std::move(typeInfo)};
}

// Cuts a payload into packets of at most packetSize bytes, the eight of the header included. With
// 4096, a payload of 10000 bytes becomes pieces of 4088, 4088 and 1824. The size must be above 8,
// or no payload would fit and the loop would not advance.
Bytes frameMessage(const Bytes& payload, std::size_t packetSize, std::uint8_t type,
                   bool endOfMessage) {
    Bytes out;
    std::size_t at = 0;
    std::uint8_t id = 1;
    // The test comes last so that an empty payload still gives one packet, made of its header
    // alone.
    do {
        std::size_t n = std::min(packetSize - 8, payload.size() - at);
        // The end mark needs both the last byte and the caller's word, so a message can be sent
        // with its end left open.
        bool last = at + n == payload.size() && endOfMessage;
        std::size_t len = n + 8;
        out.insert(out.end(), {type, static_cast<std::uint8_t>(last ? 1 : 0),
                               static_cast<std::uint8_t>(len >> 8),
                               static_cast<std::uint8_t>(len & 0xFF), 0, 0, id++, 0});
        out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                   payload.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < payload.size());
    return out;
}

// Keeps the columns as well as writing them, because row() and nbcRow() encode by them. It has to
// come before any row, and a second call starts another result set.
Reply& Reply::columns(std::vector<ColumnSpec> columns) {
    _columns = std::move(columns);
    u8(_bytes, 0x81);
    u16(_bytes, static_cast<unsigned>(_columns.size()));
    for (const auto& c : _columns) {
        u32(_bytes, 0);       // user type
        u16(_bytes, 0x0009);  // nullable, updateable-unknown
        _bytes.insert(_bytes.end(), c.typeInfo.begin(), c.typeInfo.end());
        std::uint8_t t = c.typeInfo[0];
        if (t == 0x22 || t == 0x23 || t == 0x63) {  // a table name for the long types
            u8(_bytes, 1);
            u16(_bytes, 1);
            ucs2(_bytes, u"t");
        }
        bVarchar(_bytes, c.name);
    }
    return *this;
}

void Reply::_value(const ColumnSpec& c, const Value& v) {
    // Raw bytes go out as they are and must bring their own length prefix. This is how a type
    // without an encoder below gets a value.
    if (auto* raw = std::get_if<RawValue>(&v)) {
        _bytes.insert(_bytes.end(), raw->bytes.begin(), raw->bytes.end());
        return;
    }
    const bool null = std::holds_alternative<std::monostate>(v);
    const std::uint8_t t = c.typeInfo[0];
    // The chunked form applies to a text or binary type of length 0xFFFF, and to 0xF1 and 0xF0
    // whatever their TYPE_INFO says.
    const bool plp =
        ((t == 0xE7 || t == 0xEF || t == 0xA5 || t == 0xA7 || t == 0xAD || t == 0xAF) &&
         c.typeInfo.size() >= 3 && c.typeInfo[1] == 0xFF && c.typeInfo[2] == 0xFF) ||
        t == 0xF1 || t == 0xF0;
    if (plp) {
        // Null is the eight-byte length with each bit set, and neither a chunk nor the closing
        // zero follows it.
        if (null) return u64(_bytes, ~0ULL);
        Bytes data = std::holds_alternative<Bytes>(v) ? std::get<Bytes>(v)
                                                      : textBytes(c, std::get<std::u16string>(v));
        u64(_bytes, data.size());
        // The cut is made by bytes: 12 bytes with a chunk of 5 go as 5, 5 and 2. An odd size
        // therefore splits a UTF-16 unit between two chunks.
        std::size_t chunk = c.plpChunk ? c.plpChunk : (data.empty() ? 1 : data.size());
        for (std::size_t at = 0; at < data.size(); at += chunk) {
            std::size_t n = std::min(chunk, data.size() - at);
            u32(_bytes, static_cast<std::uint32_t>(n));
            _bytes.insert(_bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        // A chunk of length zero closes the value. An empty value is the zero total and this
        // alone.
        return u32(_bytes, 0);
    }
    switch (t) {
        case 0x26: {
            if (null) return u8(_bytes, 0);
            unsigned n = c.typeInfo[1];
            u8(_bytes, n);
            auto x = static_cast<std::uint64_t>(std::get<std::int64_t>(v));
            for (unsigned i = 0; i < n; ++i) u8(_bytes, (x >> (8 * i)) & 0xFF);
            return;
        }
        case 0x6D: {
            if (null) return u8(_bytes, 0);
            double d = std::get<double>(v);
            if (c.typeInfo[1] == 4) {
                float f = static_cast<float>(d);
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                u8(_bytes, 4);
                return u32(_bytes, bits);
            }
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            u8(_bytes, 8);
            return u64(_bytes, bits);
        }
        case 0x68:
            if (null) return u8(_bytes, 0);
            u8(_bytes, 1);
            return u8(_bytes, std::get<bool>(v) ? 1 : 0);
        case 0xE7:
        case 0xEF:
        case 0xA7:
        case 0xAF:
        case 0xA5:
        case 0xAD: {
            // With a two-byte length null is 0xFFFF, which leaves 0 for an empty text. The types
            // with a one-byte length use 0 for null.
            if (null) return u16(_bytes, 0xFFFF);
            Bytes data = std::holds_alternative<Bytes>(v)
                             ? std::get<Bytes>(v)
                             : textBytes(c, std::get<std::u16string>(v));
            u16(_bytes, static_cast<unsigned>(data.size()));
            _bytes.insert(_bytes.end(), data.begin(), data.end());
            return;
        }
        case 0x2A: {
            if (null) return u8(_bytes, 0);
            const auto& d = std::get<DateTime>(v);
            int scale = c.typeInfo[1];
            // The time is counted in units of the column's scale. 12:34:56.789 at scale 3 is 45296
            // seconds, times 1000, plus 789, which gives 45296789.
            std::uint64_t units = d.hour * 3600ULL + d.minute * 60ULL + d.second;
            for (int i = 0; i < scale; ++i) units *= 10;
            std::uint64_t frac = static_cast<std::uint64_t>(d.microsecond);
            // The microseconds are brought to the same scale: times 10 at scale 7, divided by 1000
            // at scale 3. Digits beyond the scale are cut off, not rounded.
            if (scale >= 6) {
                for (int i = 6; i < scale; ++i) frac *= 10;
            } else {
                for (int i = scale; i < 6; ++i) frac /= 10;
            }
            units += frac;
            int tb = timeBytes(scale);
            u8(_bytes, static_cast<unsigned>(tb + 3));
            for (int i = 0; i < tb; ++i) u8(_bytes, (units >> (8 * i)) & 0xFF);
            auto days = static_cast<std::uint64_t>(daysSinceYear1(d.year, d.month, d.day));
            for (int i = 0; i < 3; ++i) u8(_bytes, (days >> (8 * i)) & 0xFF);
            return;
        }
        case 0x6A:
        case 0x6C: {
            if (null) return u8(_bytes, 0);
            int scale = c.typeInfo[3];
            std::int64_t m;
            // An integer is taken as already unscaled, while a double is multiplied by the scale.
            // At scale 2 both 1250 and 12.5 are sent as 1250.
            if (auto* i = std::get_if<std::int64_t>(&v))
                m = *i;
            else
                m = std::llround(std::get<double>(v) * std::pow(10.0, scale));
            unsigned len = c.typeInfo[1];
            u8(_bytes, len);
            u8(_bytes, m < 0 ? 0 : 1);
            std::uint64_t mag =
                m < 0 ? static_cast<std::uint64_t>(-m) : static_cast<std::uint64_t>(m);
            // The length includes the sign byte, so one byte fewer is written here. From the ninth
            // byte on zeros are sent, since a 64-bit value cannot be shifted that far.
            for (unsigned i = 0; i + 1 < len; ++i) u8(_bytes, i < 8 ? (mag >> (8 * i)) & 0xFF : 0);
            return;
        }
        default:
            throw std::logic_error("no encoder for this column type: give a RawValue");
    }
}

// Fewer values than columns makes at() throw, with the row token already written; surplus values
// are ignored.
Reply& Reply::row(const std::vector<Value>& values) {
    u8(_bytes, 0xD1);
    for (std::size_t i = 0; i < _columns.size(); ++i) _value(_columns[i], values.at(i));
    return *this;
}

// A null is a bit in the bitmap and takes no bytes among the values. With ten columns of which 0
// and 9 are null, the bitmap is 01 02. The at() in the first loop checks the count for the second.
Reply& Reply::nbcRow(const std::vector<Value>& values) {
    u8(_bytes, 0xD2);
    Bytes bitmap((_columns.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < _columns.size(); ++i)
        if (std::holds_alternative<std::monostate>(values.at(i))) bitmap[i / 8] |= 1u << (i % 8);
    _bytes.insert(_bytes.end(), bitmap.begin(), bitmap.end());
    for (std::size_t i = 0; i < _columns.size(); ++i)
        if (!std::holds_alternative<std::monostate>(values[i])) _value(_columns[i], values[i]);
    return *this;
}

Reply& Reply::done(std::uint16_t status, std::uint64_t count, std::uint8_t token) {
    u8(_bytes, token);
    u16(_bytes, status);
    u16(_bytes, 0xC1);  // current command: SELECT
    u64(_bytes, count);
    return *this;
}

// The body is built apart because its length in bytes goes ahead of it. The length inside, before
// the message, counts characters instead.
static void infoOrError(Bytes& b, std::uint8_t token, std::uint32_t number,
                        const std::u16string& msg, std::uint8_t cls) {
    Bytes body;
    u32(body, number);
    u8(body, 1);    // state
    u8(body, cls);  // class
    u16(body, static_cast<unsigned>(msg.size()));
    ucs2(body, msg);
    bVarchar(body, u"fixture");
    bVarchar(body, u"");
    u32(body, 1);  // line
    u8(b, token);
    u16(b, static_cast<unsigned>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
}

Reply& Reply::error(std::uint32_t number, const std::u16string& message, std::uint8_t cls) {
    infoOrError(_bytes, 0xAA, number, message, cls);
    return *this;
}
Reply& Reply::info(std::uint32_t number, const std::u16string& message) {
    infoOrError(_bytes, 0xAB, number, message, 0);
    return *this;
}

Reply& Reply::envChange(std::uint8_t type, const std::u16string& newValue,
                        const std::u16string& oldValue) {
    Bytes body;
    u8(body, type);
    bVarchar(body, newValue);
    bVarchar(body, oldValue);
    u8(_bytes, 0xE3);
    u16(_bytes, static_cast<unsigned>(body.size()));
    _bytes.insert(_bytes.end(), body.begin(), body.end());
    return *this;
}

// The 11 bytes are the type, the length of the new value, its eight bytes, and a zero length for
// the old value. commitTransaction() and rollbackTransaction() turn this round: an empty new
// value, then an old one of eight bytes.
Reply& Reply::beginTransaction(std::uint64_t descriptor) {
    u8(_bytes, 0xE3);
    u16(_bytes, 11);
    u8(_bytes, 8);
    u8(_bytes, 8);
    u64(_bytes, descriptor);
    u8(_bytes, 0);
    return *this;
}
Reply& Reply::commitTransaction() {
    raw({0xE3, 0x0B, 0x00, 0x09, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0});
    return *this;
}
Reply& Reply::rollbackTransaction() {
    raw({0xE3, 0x0B, 0x00, 0x0A, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0});
    return *this;
}
Reply& Reply::raw(const Bytes& bytes) {
    _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}
Reply& Reply::closeAfter(std::size_t wireBytes) {
    _closeAfter = wireBytes;
    return *this;
}
Reply& Reply::stall() {
    _stall = true;
    return *this;
}
Reply& Reply::packetSize(std::size_t size) {
    _packetSize = size;
    return *this;
}
Reply& Reply::packetType(std::uint8_t type) {
    _packetType = type;
    return *this;
}
// Notes the present offset in the bytes, so it must be called right after the token that is to
// come before the break.
Reply& Reply::packetBreak() {
    _breaks.push_back(_bytes.size());
    return *this;
}
Reply& Reply::endless(std::function<void(Reply&)> more) {
    _endless = std::move(more);
    return *this;
}
// The breaks are offsets into the bytes and have to go with them. The columns and the sending
// options stay, so a following row() still encodes by the last columns().
Reply& Reply::clearBytes() {
    _bytes.clear();
    _breaks.clear();
    return *this;
}

}  // namespace tdsfixture
