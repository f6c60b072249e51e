/*
 * Packs the rows of an answer into memory and turns them back into values on request. The add
 * methods each append one tagged value to _row; endRow then copies the finished row into a block
 * and records its position. On the way out, MssqlRows hands out MssqlRow views that share the
 * RowStore, and a view finds a value by skipping over those before it, then decodes it. The add
 * methods, decode and skip must agree on the byte layout of each tag, since a wrong size in one
 * shifts the values that follow.
 */
#include "result.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "exception.h"
#include "tds/text.h"

namespace tds {

namespace {

constexpr std::size_t kBlockBytes = 256u << 10;

// Case folding of column names: ASCII and the Latin-1 letters, which is what table columns use.
char16_t lower(char16_t c) {
    // 0xD7 is the multiplication sign, which has no lower case; a letter such as 0xC9 becomes
    // 0xE9.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    return c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Copies with memcpy because packed values lie at any byte offset, where reading through a cast
// pointer could be misaligned.
template <class T>
T load(const std::uint8_t*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// Reverses _putLength: seven bits a byte, lowest first, the top bit set on all but the last. The
// bytes AC 02 give 0x2C + (2 << 7) = 300.
std::size_t loadLength(const std::uint8_t*& p) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        std::uint8_t b = *p++;
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return n;
    }
}

}  // namespace

// ---- RowStore ------------------------------------------------------------------------------

RowStore::RowStore(std::shared_ptr<const MssqlColumns> columns, std::size_t limit)
    : _columns(std::move(columns)), _limit(limit) {}

void RowStore::_put(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    _row.insert(_row.end(), p, p + n);
}

// 300 is written as AC 02: its low seven bits with the top bit set, then 300 >> 7 = 2. Lengths
// below 128 take one byte.
void RowStore::_putLength(std::size_t n) {
    while (n >= 0x80) {
        _row.push_back(static_cast<std::uint8_t>(n | 0x80));
        n >>= 7;
    }
    _row.push_back(static_cast<std::uint8_t>(n));
}

// Picks the narrowest width that holds v: 127 takes two bytes with its tag, 128 takes three.
// decode widens each back to long long, so readers do not see which was used.
void RowStore::addInteger(long long v) {
    if (v >= std::numeric_limits<std::int8_t>::min() &&
        v <= std::numeric_limits<std::int8_t>::max()) {
        _row.push_back(kInt8);
        auto x = static_cast<std::int8_t>(v);
        _put(&x, 1);
    } else if (v >= std::numeric_limits<std::int16_t>::min() &&
               v <= std::numeric_limits<std::int16_t>::max()) {
        _row.push_back(kInt16);
        auto x = static_cast<std::int16_t>(v);
        _put(&x, 2);
    } else if (v >= std::numeric_limits<std::int32_t>::min() &&
               v <= std::numeric_limits<std::int32_t>::max()) {
        _row.push_back(kInt32);
        auto x = static_cast<std::int32_t>(v);
        _put(&x, 4);
    } else {
        _row.push_back(kInt64);
        _put(&v, 8);
    }
}

void RowStore::addReal(double v) {
    _row.push_back(kReal);
    _put(&v, 8);
}

void RowStore::addUcs2(const std::uint8_t* data, std::size_t size) {
    if (size % 2 != 0) throw MssqlStateError("Odd byte count in UCS-2 text");
    bool latin1 = true;
    // In little-endian pairs the odd positions are the high bytes; when they are all zero, each
    // character fits in one byte. Empty text counts as kLatin1.
    for (std::size_t i = 1; i < size && latin1; i += 2) latin1 = data[i] == 0;
    _row.push_back(latin1 ? kLatin1 : kUtf16);
    // The length counts characters, not bytes, under both tags; decode and skip double it for
    // kUtf16.
    _putLength(size / 2);
    const std::size_t at = _row.size();
    if (latin1) {
        _row.resize(at + size / 2);
        std::uint8_t* out = _row.data() + at;
        for (std::size_t i = 0; i < size; i += 2) *out++ = data[i];
    } else {
        _row.resize(at + size);
        std::uint8_t* out = _row.data() + at;
        for (std::size_t i = 0; i < size; i += 2) {
            auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            std::memcpy(out + i, &c, 2);
        }
    }
}

void RowStore::addText(std::u16string_view text) {
    bool latin1 = true;
    for (char16_t c : text) latin1 = latin1 && c <= 0xFF;
    _row.push_back(latin1 ? kLatin1 : kUtf16);
    _putLength(text.size());
    if (latin1) {
        const std::size_t at = _row.size();
        _row.resize(at + text.size());
        std::uint8_t* out = _row.data() + at;
        for (char16_t c : text) *out++ = static_cast<std::uint8_t>(c);
    } else {
        _put(text.data(), 2 * text.size());
    }
}

void RowStore::addBytes(const std::uint8_t* data, std::size_t size) {
    _row.push_back(kBytes);
    _putLength(size);
    _put(data, size);
}

// Written field by field, 4 + 5 + 4 = 13 bytes after the tag, so no struct padding is stored; skip
// relies on that 13.
void RowStore::addDateTime(const MssqlDateTime& v) {
    _row.push_back(kDateTime);
    std::int32_t year = v.year;
    std::uint8_t parts[5] = {static_cast<std::uint8_t>(v.month), static_cast<std::uint8_t>(v.day),
                             static_cast<std::uint8_t>(v.hour), static_cast<std::uint8_t>(v.minute),
                             static_cast<std::uint8_t>(v.second)};
    auto micro = static_cast<std::uint32_t>(v.microsecond);
    _put(&year, 4);
    _put(parts, 5);
    _put(&micro, 4);
}

void RowStore::addValue(const MssqlValue& v) {
    struct Visitor {
        RowStore& s;
        void operator()(std::monostate) const { s.addNull(); }
        void operator()(long long x) const { s.addInteger(x); }
        void operator()(double x) const { s.addReal(x); }
        void operator()(bool x) const { s.addBool(x); }
        void operator()(const std::u16string& x) const { s.addText(x); }
        void operator()(const MssqlBytes& x) const { s.addBytes(x.data(), x.size()); }
        void operator()(const MssqlDateTime& x) const { s.addDateTime(x); }
    };
    std::visit(Visitor{*this}, v);
}

void RowStore::endRow() {
    const std::size_t n = _row.size();
    // The rows' own bytes count against the limit; a block's unused end does not.
    _used += n + sizeof(std::uint64_t);
    // The check comes before any block is allocated, so the row that crosses the limit is not
    // stored.
    if (_used > _limit) throw answerTooLarge(_limit);
    // A row never spans two blocks, so a reader can walk it with one pointer. If it does not fit
    // in the last block, a new one is made and the old tail stays unused. A row above kBlockBytes,
    // say 300,000 bytes, gets a block of exactly its size.
    if (_blocks.empty() || _blocks.back().capacity - _blocks.back().used < n) {
        Block b;
        b.capacity = std::max(kBlockBytes, n);
        b.data.reset(new std::uint8_t[b.capacity]);
        _held += b.capacity;
        _blocks.push_back(std::move(b));
    }
    Block& b = _blocks.back();
    if (n) std::memcpy(b.data.get() + b.used, _row.data(), n);
    // A row at offset 100 of the third block is stored as (2 << 32) | 100; rowStart splits it
    // again.
    _positions.push_back((static_cast<std::uint64_t>(_blocks.size() - 1) << 32) | b.used);
    b.used += n;
    // clear() keeps the capacity, so the next row reuses the same buffer.
    _row.clear();
}

// The pointer stays valid while the store grows: blocks are added, but their bytes are never
// moved.
const std::uint8_t* RowStore::rowStart(std::size_t row) const {
    std::uint64_t at = _positions.at(row);
    return _blocks[static_cast<std::size_t>(at >> 32)].data.get() + (at & 0xFFFFFFFFu);
}

// Moves p past the tag and its payload, so one call per column walks a whole row. p must stand on
// a tag written by an add method.
MssqlValue RowStore::decode(const std::uint8_t*& p) {
    switch (*p++) {
        case kNull:
            return MssqlValue();
        case kFalse:
            return false;
        case kTrue:
            return true;
        case kInt8:
            return static_cast<long long>(load<std::int8_t>(p));
        case kInt16:
            return static_cast<long long>(load<std::int16_t>(p));
        case kInt32:
            return static_cast<long long>(load<std::int32_t>(p));
        case kInt64:
            return static_cast<long long>(load<std::int64_t>(p));
        case kReal:
            return load<double>(p);
        case kLatin1: {
            std::size_t n = loadLength(p);
            // Each byte widens to the char16_t of the same value, undoing the narrowing in addText
            // and addUcs2.
            std::u16string s(p, p + n);
            p += n;
            return s;
        }
        case kUtf16: {
            std::size_t n = loadLength(p);
            std::u16string s(n, u'\0');
            std::memcpy(s.data(), p, 2 * n);
            p += 2 * n;
            return s;
        }
        case kBytes: {
            std::size_t n = loadLength(p);
            MssqlBytes b(p, p + n);
            p += n;
            return b;
        }
        default: {  // kDateTime
            MssqlDateTime t;
            t.year = load<std::int32_t>(p);
            t.month = p[0];
            t.day = p[1];
            t.hour = p[2];
            t.minute = p[3];
            t.second = p[4];
            p += 5;
            t.microsecond = static_cast<int>(load<std::uint32_t>(p));
            return t;
        }
    }
}

// Moves p exactly as far as decode would but builds no value, so passing over a long text
// allocates nothing.
void RowStore::skip(const std::uint8_t*& p) {
    switch (*p++) {
        case kNull:
        case kFalse:
        case kTrue:
            return;
        case kInt8:
            p += 1;
            return;
        case kInt16:
            p += 2;
            return;
        case kInt32:
            p += 4;
            return;
        case kInt64:
        case kReal:
            p += 8;
            return;
        case kLatin1:
        case kBytes:
            // loadLength moves p past the length bytes before the addition, because the right side
            // of += is evaluated first since C++17.
            p += loadLength(p);
            return;
        case kUtf16:
            p += 2 * loadLength(p);
            return;
        default:
            p += 13;
            return;
    }
}

// ---- MssqlRow ------------------------------------------------------------------------------

const std::uint8_t* MssqlRow::_at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("Column index out of range");
    const std::uint8_t* start = _store->rowStart(_row);
    // The first lookup walks the whole row once and keeps the offset of each value; later ones on
    // the same MssqlRow go straight there.
    if (_offsets.empty()) {
        _offsets.reserve(size());
        const std::uint8_t* p = start;
        for (std::size_t i = 0; i < size(); ++i) {
            _offsets.push_back(static_cast<std::size_t>(p - start));
            RowStore::skip(p);
        }
    }
    return start + _offsets[index];
}

MssqlValue MssqlRow::operator[](std::size_t index) const {
    const std::uint8_t* p = _at(index);
    return RowStore::decode(p);
}

MssqlValue MssqlRow::operator[](std::u16string_view name) const {
    const MssqlColumns& cols = columns();
    // Stops at the first match, so when two columns share a name the later one is reached by
    // position.
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (sameName(cols[i].name, name)) return (*this)[i];
    throw std::invalid_argument("Column \"" + utf16ToUtf8(name) + "\" not found");
}

MssqlValue MssqlRow::operator[](std::string_view name) const {
    return (*this)[std::u16string_view(utf8ToUtf16(name))];
}

std::vector<MssqlValue> MssqlRow::values() const {
    std::vector<MssqlValue> out;
    out.reserve(size());
    const std::uint8_t* p = _store->rowStart(_row);
    for (std::size_t i = 0; i < size(); ++i) out.push_back(RowStore::decode(p));
    return out;
}

std::vector<std::u16string> MssqlRow::columnNames() const {
    std::vector<std::u16string> names;
    for (const auto& c : columns()) names.push_back(c.name);
    return names;
}

std::string MssqlRow::toString() const {
    std::string s = "{";
    const std::vector<MssqlValue> v = values();
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) s += ", ";
        s += utf16ToUtf8(columns()[i].name);
        s += ": " + tds::toString(v[i]);
    }
    return s + "}";
}

// ---- MssqlRows, MssqlResult ----------------------------------------------------------------

MssqlRow MssqlRows::operator[](std::size_t index) const {
    // Without a store size() is 0, so front() and back() also throw here before _store is used.
    if (index >= size()) throw std::out_of_range("Row index out of range");
    return MssqlRow(_store, index);
}

// The columns pointer is not carried over, because rows reach their columns through their
// RowStore. An answer without a result set leaves rows empty while affected still holds its count.
MssqlResult MssqlResult::fromInternal(QueryResult&& result) {
    MssqlResult r;
    r.rows = std::move(result.rows);
    r.affected = result.rowCount;
    return r;
}

std::string MssqlResult::toString() const {
    return "MssqlResult(" + std::to_string(rows.size()) + " rows, " + std::to_string(affected) +
           " affected)";
}

}  // namespace tds
