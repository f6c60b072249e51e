#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tds/type_info.h"
#include "value.h"

namespace tds {

struct MssqlColumn {
    std::u16string name;
    TypeInfo typeInfo;
};

using MssqlColumns = std::vector<MssqlColumn>;

// The rows of one result set, packed: each value a tag byte and only the bytes it needs (a
// small integer in one to four bytes, a text in one byte a character when every character
// fits), rows end to end in blocks of 256 KiB, and one 8-byte position per row. A row of an
// INT, an NVARCHAR(20) and a FLOAT takes about 45 bytes. Values are made when asked for.
class RowStore {
public:
    // Past `limit` bytes of rows (positions included) endRow() fails with the answer-size
    // error.
    RowStore(std::shared_ptr<const MssqlColumns> columns, std::size_t limit);

    // One row: beginRow, one add per column, endRow.
    void beginRow() { _row.clear(); }
    void addNull() { _row.push_back(kNull); }
    void addInteger(long long v);
    void addReal(double v);
    void addBool(bool v) { _row.push_back(v ? kTrue : kFalse); }
    // UCS-2 little-endian bytes as they came (an even count).
    void addUcs2(const std::uint8_t* data, std::size_t size);
    void addText(std::u16string_view text);
    void addBytes(const std::uint8_t* data, std::size_t size);
    void addDateTime(const MssqlDateTime& v);
    void addValue(const MssqlValue& v);
    void endRow();

    std::size_t size() const { return _positions.size(); }
    const MssqlColumns& columns() const { return *_columns; }
    const std::shared_ptr<const MssqlColumns>& sharedColumns() const { return _columns; }
    // Bytes held: the blocks and the positions.
    std::size_t heldBytes() const { return _held + _positions.capacity() * sizeof(std::uint64_t); }

    // The first value of a row, and the value at `p` (which then moves past it).
    const std::uint8_t* rowStart(std::size_t row) const;
    static MssqlValue decode(const std::uint8_t*& p);
    static void skip(const std::uint8_t*& p);

private:
    enum Tag : std::uint8_t {
        kNull,
        kFalse,
        kTrue,
        kInt8,
        kInt16,
        kInt32,
        kInt64,
        kReal,
        kLatin1,
        kUtf16,
        kBytes,
        kDateTime
    };
    struct Block {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    void _put(const void* data, std::size_t n);
    void _putLength(std::size_t n);

    std::shared_ptr<const MssqlColumns> _columns;
    std::size_t _limit;
    std::vector<std::uint8_t> _row;  // the row being written
    std::vector<Block> _blocks;
    std::vector<std::uint64_t> _positions;  // block index << 32 | offset in the block
    std::size_t _held = 0;
    std::size_t _used = 0;
};

// One row of a result set: a view into its set's RowStore, which it keeps alive.
class MssqlRow {
public:
    // By position; outside the row is std::out_of_range.
    MssqlValue operator[](std::size_t index) const;
    // The first column whose name equals the key when both are lower-cased; none is
    // std::invalid_argument with the message: Column "<key>" not found.
    MssqlValue operator[](std::u16string_view name) const;
    MssqlValue operator[](std::string_view name) const;

    std::vector<std::u16string> columnNames() const;
    const MssqlColumns& columns() const { return _store->columns(); }
    // Every value in column order, read in one pass.
    std::vector<MssqlValue> values() const;
    std::size_t size() const { return _store->columns().size(); }
    // "{id: 1, name: Tea}"
    std::string toString() const;

private:
    friend class MssqlRows;
    MssqlRow(std::shared_ptr<const RowStore> store, std::size_t row)
        : _store(std::move(store)), _row(row) {}
    const std::uint8_t* _at(std::size_t index) const;

    std::shared_ptr<const RowStore> _store;
    std::size_t _row;
    mutable std::vector<std::size_t> _offsets;  // of each value from the row's start
};

// The rows of a result, in the order the server sent them.
class MssqlRows {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = MssqlRow;
        using difference_type = std::ptrdiff_t;
        using reference = MssqlRow;
        using pointer = void;

        iterator() = default;
        MssqlRow operator*() const { return (*_rows)[_i]; }
        MssqlRow operator[](difference_type n) const { return (*_rows)[_i + n]; }
        iterator& operator++() { return ++_i, *this; }
        iterator operator++(int) { return {_rows, _i++}; }
        iterator& operator--() { return --_i, *this; }
        iterator operator--(int) { return {_rows, _i--}; }
        iterator& operator+=(difference_type n) { return _i += n, *this; }
        iterator& operator-=(difference_type n) { return _i -= n, *this; }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return static_cast<difference_type>(a._i) - static_cast<difference_type>(b._i);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a._i == b._i; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a._i <=> b._i; }

    private:
        friend class MssqlRows;
        iterator(const MssqlRows* rows, std::size_t i) : _rows(rows), _i(i) {}
        const MssqlRows* _rows = nullptr;
        std::size_t _i = 0;
    };
    using const_iterator = iterator;

    MssqlRows() = default;
    explicit MssqlRows(std::shared_ptr<const RowStore> store) : _store(std::move(store)) {}

    std::size_t size() const { return _store ? _store->size() : 0; }
    bool empty() const { return size() == 0; }
    // Outside the rows is std::out_of_range.
    MssqlRow operator[](std::size_t index) const;
    MssqlRow at(std::size_t index) const { return (*this)[index]; }
    MssqlRow front() const { return (*this)[0]; }
    MssqlRow back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }
    // Bytes the rows hold.
    std::size_t heldBytes() const { return _store ? _store->heldBytes() : 0; }

private:
    std::shared_ptr<const RowStore> _store;
};

// What one answer gives: the first result set and the row counts of all of them.
struct QueryResult {
    std::shared_ptr<const MssqlColumns> columns;
    MssqlRows rows;
    long long rowCount = 0;
};

class MssqlResult {
public:
    MssqlRows rows;
    long long affected = 0;

    static MssqlResult fromInternal(QueryResult&& result);
    bool isEmpty() const { return rows.empty(); }
    // Outside the rows is std::out_of_range.
    MssqlRow operator[](std::size_t index) const { return rows.at(index); }
    // "MssqlResult(3 rows, 3 affected)"
    std::string toString() const;
};

}  // namespace tds
