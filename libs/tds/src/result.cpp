#include "result.h"

#include <stdexcept>

#include "tds/text.h"

namespace tds {

namespace {

// Case folding of column names: ASCII and the Latin-1 letters, which is what table columns use.
char16_t lower(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    return c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

const MssqlValue& MssqlRow::operator[](std::u16string_view name) const {
    for (std::size_t i = 0; i < _columns->size() && i < _values.size(); ++i)
        if (sameName((*_columns)[i].name, name)) return _values[i];
    throw std::invalid_argument("Column \"" + utf16ToUtf8(name) + "\" not found");
}

const MssqlValue& MssqlRow::operator[](std::string_view name) const {
    return (*this)[std::u16string_view(utf8ToUtf16(name))];
}

std::vector<std::u16string> MssqlRow::columnNames() const {
    std::vector<std::u16string> names;
    for (const auto& c : *_columns) names.push_back(c.name);
    return names;
}

std::string MssqlRow::toString() const {
    std::string s = "{";
    for (std::size_t i = 0; i < _values.size(); ++i) {
        if (i) s += ", ";
        if (i < _columns->size()) s += utf16ToUtf8((*_columns)[i].name);
        s += ": " + tds::toString(_values[i]);
    }
    return s + "}";
}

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
