#pragma once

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

// One row: the column list of its result set (shared by all its rows) and its values.
class MssqlRow {
public:
    MssqlRow(std::shared_ptr<const MssqlColumns> columns, std::vector<MssqlValue> values)
        : _columns(std::move(columns)), _values(std::move(values)) {}

    // By position; outside the row is std::out_of_range.
    const MssqlValue& operator[](std::size_t index) const { return _values.at(index); }
    // The first column whose name equals the key when both are lower-cased; none is
    // std::invalid_argument with the message: Column "<key>" not found.
    const MssqlValue& operator[](std::u16string_view name) const;
    const MssqlValue& operator[](std::string_view name) const;

    std::vector<std::u16string> columnNames() const;
    const MssqlColumns& columns() const { return *_columns; }
    const std::vector<MssqlValue>& values() const { return _values; }
    std::size_t size() const { return _values.size(); }
    // "{id: 1, name: Tea}"
    std::string toString() const;

private:
    std::shared_ptr<const MssqlColumns> _columns;
    std::vector<MssqlValue> _values;
};

// What one answer gives: the first result set and the row counts of all of them.
struct QueryResult {
    std::shared_ptr<const MssqlColumns> columns;
    std::vector<MssqlRow> rows;
    long long rowCount = 0;
};

class MssqlResult {
public:
    std::vector<MssqlRow> rows;
    long long affected = 0;

    static MssqlResult fromInternal(QueryResult&& result);
    bool isEmpty() const { return rows.empty(); }
    // Outside the rows is std::out_of_range.
    const MssqlRow& operator[](std::size_t index) const { return rows.at(index); }
    // "MssqlResult(3 rows, 3 affected)"
    std::string toString() const;
};

}  // namespace tds
