// One case per wire form the client decodes: TYPE_INFO bytes and one value's bytes.

#include <string_view>

#include "tds_fixture.h"

namespace tdsfixture {

namespace {

// Joins pieces in order, so that a length prefix, a collation and a text can stand in one
// expression of the table below.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Writes the units alone, low byte first. The entries put the byte length in front themselves:
// "Tea" follows 6, 0.
Bytes ucs2(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}
// The low n bytes of v, least significant first; n may be at most 8. le(12345, 4) gives 39 30 00
// 00.
Bytes le(std::uint64_t v, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    return b;
}

const Bytes kLatin1 = {0x09, 0x04, 0xD0, 0x00, 0x34};
const Bytes kArabic = {0x01, 0x04, 0xD0, 0x00, 0x00};  // Arabic_CI_AS: code page 1256
const Bytes kUtf8 = {0x09, 0x04, 0xD0, 0x04, 0x00};    // a _UTF8 collation
const Bytes kCyrillic = {0x19, 0x04, 0xD0, 0x00, 0x00};
// What precedes the data length in a text, ntext or image value: the pointer's length, its 16
// bytes and an eight-byte timestamp. A null value has none of this and is a single zero, as in
// text_null.
const Bytes kTextPointer = cat({{16}, Bytes(16, 0xAB), Bytes(8, 0x01)});

}  // namespace

// An entry is a name, the TYPE_INFO and one value as it stands in a row, with any length the type
// asks for: int is four bare bytes, intn4 has a 4 in front. In "decimal" 9 is the length, 1 the
// plus sign, and 12345 at scale 2 means 123.45. The table is built on the first call and needs the
// constants above, so another file's static initialiser must not call it.
const std::vector<TypeCase>& typeCatalogue() {
    static const std::vector<TypeCase> cases = {
        {"tinyint", {0x30}, {0xFF}},
        {"bit", {0x32}, {0x01}},
        {"smallint", {0x34}, {0xFE, 0xFF}},
        {"int", {0x38}, {0x78, 0x56, 0x34, 0x12}},
        {"bigint", {0x7F}, Bytes(8, 0xFF)},
        {"real", {0x3B}, {0x00, 0x00, 0xC0, 0x3F}},
        {"float", {0x3E}, {0, 0, 0, 0, 0, 0, 0x02, 0x40}},
        {"money", {0x3C}, {0, 0, 0, 0, 0x39, 0x30, 0, 0}},
        {"smallmoney", {0x7A}, {0xF0, 0xD8, 0xFF, 0xFF}},
        {"datetime", {0x3D}, {0, 0, 0, 0, 0x2C, 0x01, 0, 0}},
        {"smalldatetime", {0x3A}, {1, 0, 61, 0}},
        {"intn1", {0x26, 1}, {1, 0xFF}},
        {"intn2", {0x26, 2}, {2, 0xFF, 0xFF}},
        {"intn4", {0x26, 4}, {4, 7, 0, 0, 0}},
        {"intn8", {0x26, 8}, cat({{8}, le(1000000000000ULL, 8)})},
        {"bitn", {0x68, 1}, {1, 0}},
        {"fltn4", {0x6D, 4}, {4, 0, 0, 0, 0xBF}},
        {"fltn8", {0x6D, 8}, {8, 0, 0, 0, 0, 0, 0, 0x0C, 0x40}},
        {"moneyn8", {0x6E, 8}, {8, 0xFF, 0xFF, 0xFF, 0xFF, 0x68, 0xC5, 0xFF, 0xFF}},
        {"moneyn4", {0x6E, 4}, {4, 0x10, 0x27, 0, 0}},
        {"datetimn8", {0x6F, 8}, cat({{8}, le(45000, 4), le(2, 4)})},
        {"datetimn4", {0x6F, 4}, {4, 0, 0, 0, 0}},
        {"decimal", {0x6A, 9, 10, 2}, cat({{9, 1}, le(12345, 8)})},
        {"decimal_negative", {0x6A, 9, 10, 2}, cat({{9, 0}, le(12345, 8)})},
        {"numeric38",
         {0x6C, 17, 38, 10},
         {17, 1, 0x00, 0xf2, 0x15, 0x8d, 0x2e, 0x5e, 0xc7, 0x6b, 0x05, 0, 0, 0, 0, 0, 0, 0}},
        {"guid",
         {0x24, 16},
         {16, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
          0xEE, 0xFF}},
        {"date", {0x28}, {3, 0x45, 0x46, 0x0B}},
        {"time7", {0x29, 7}, cat({{5}, le(10000000, 5)})},
        {"datetime2", {0x2A, 7}, {8, 0xC0, 0x98, 0x18, 0x31, 0x71, 0x45, 0x46, 0x0B}},
        {"datetime2_3", {0x2A, 3}, {7, 0x4c, 0xd0, 0xe5, 0x02, 0x45, 0x46, 0x0B}},
        {"datetimeoffset",
         {0x2B, 7},
         {10, 0x00, 0x40, 0x23, 0x0e, 0x43, 0x45, 0x46, 0x0B, 0xF0, 0x00}},
        {"varchar_cp1252", cat({{0xA7, 50, 0}, kLatin1}), {2, 0, 0x80, 0xE9}},
        {"varchar_arabic", cat({{0xA7, 50, 0}, kArabic}), {3, 0, 0xC7, 0xE1, 0xDE}},
        {"varchar_utf8", cat({{0xA7, 50, 0}, kUtf8}), {2, 0, 0xC3, 0xA9}},
        {"varchar_other", cat({{0xA7, 50, 0}, kCyrillic}), {1, 0, 0xE9}},
        {"char", cat({{0xAF, 4, 0}, kLatin1}), {4, 0, 'a', 'b', ' ', ' '}},
        {"nvarchar", cat({{0xE7, 0x20, 0}, kLatin1}), cat({{6, 0}, ucs2(u"Tea")})},
        {"nvarchar_arabic", cat({{0xE7, 0x20, 0}, kLatin1}),
         cat({{6, 0}, ucs2(u"\u0634\u0627\u064A")})},
        {"nchar", cat({{0xEF, 4, 0}, kLatin1}), cat({{4, 0}, ucs2(u"xy")})},
        {"varbinary", {0xA5, 0x10, 0}, {3, 0, 1, 2, 3}},
        {"binary", {0xAD, 2, 0}, {2, 0, 0xAB, 0xCD}},
        {"nvarchar_max_chunked", cat({{0xE7, 0xFF, 0xFF}, kLatin1}),
         cat({le(12, 8), le(4, 4), ucs2(u"ab"), le(4, 4), ucs2(u"cd"), le(4, 4), ucs2(u"ef"),
              le(0, 4)})},
        {"nvarchar_max_null", cat({{0xE7, 0xFF, 0xFF}, kLatin1}), Bytes(8, 0xFF)},
        {"varchar_max", cat({{0xA7, 0xFF, 0xFF}, kLatin1}),
         cat({le(0xFFFFFFFFFFFFFFFEULL, 8), le(2, 4), {'h', 'i'}, le(1, 4), {'!'}, le(0, 4)})},
        {"varbinary_max_empty", {0xA5, 0xFF, 0xFF}, cat({le(0, 8), le(0, 4)})},
        {"xml", {0xF1, 0}, cat({le(8, 8), le(8, 4), ucs2(u"<a/>"), le(0, 4)})},
        {"udt",
         cat({{0xF0, 0xFF, 0xFF, 1},
              ucs2(u"d"),
              {1},
              ucs2(u"s"),
              {3},
              ucs2(u"geo"),
              {3, 0},
              ucs2(u"asm")}),
         cat({le(3, 8), le(3, 4), {1, 2, 3}, le(0, 4)})},
        {"text", cat({{0x23}, le(0x7FFFFFFF, 4), kLatin1}),
         cat({kTextPointer, le(5, 4), {'h', 'e', 'l', 'l', 'o'}})},
        {"ntext", cat({{0x63}, le(0x7FFFFFFE, 4), kLatin1}),
         cat({kTextPointer, le(4, 4), ucs2(u"ok")})},
        {"image", cat({{0x22}, le(0x7FFFFFFF, 4)}), cat({kTextPointer, le(2, 4), {9, 8}})},
        {"text_null", cat({{0x23}, le(0x7FFFFFFF, 4), kLatin1}), {0}},
        {"variant_int", {0x62, 0x50, 0x1F, 0, 0}, cat({le(6, 4), {0x38, 0, 42, 0, 0, 0}})},
        {"variant_nvarchar",
         {0x62, 0x50, 0x1F, 0, 0},
         cat({le(13, 4), {0xE7, 7}, kLatin1, {0x40, 0x1F}, ucs2(u"hi")})},
        {"variant_decimal",
         {0x62, 0x50, 0x1F, 0, 0},
         cat({le(9, 4), {0x6A, 2, 5, 2, 1}, le(12345, 4)})},
        {"variant_tinyint", {0x62, 0x50, 0x1F, 0, 0}, cat({le(3, 4), {0x30, 0, 7}})},
        {"variant_datetime2",
         {0x62, 0x50, 0x1F, 0, 0},
         cat({le(11, 4), {0x2A, 1, 7, 0xC0, 0x98, 0x18, 0x31, 0x71, 0x45, 0x46, 0x0B}})},
        {"variant_null", {0x62, 0x50, 0x1F, 0, 0}, le(0, 4)},
    };
    // The reference stays valid to the end of the program, because the vector is a static local
    // that is built once and not changed.
    return cases;
}

// Sends the catalogue as one result set of two rows, the first with the values and the second with
// nulls. The three vectors grow together, which keeps a value under its own column.
void replyAllTypes(Reply& reply, const std::vector<std::string>& skip) {
    std::vector<ColumnSpec> columns;
    std::vector<Value> values;
    std::vector<Value> nulls;
    for (const auto& c : typeCatalogue()) {
        bool skipped = false;
        // A skip entry matches the start of a name: "text" leaves out text and text_null but not
        // ntext. An empty entry matches each name and would leave no column at all.
        for (const auto& prefix : skip)
            skipped = skipped || std::string_view(c.name).rfind(prefix, 0) == 0;
        if (skipped) continue;
        std::u16string name;
        // Widening char by char is enough because the names in the catalogue are plain ASCII.
        for (const char* p = c.name; *p; ++p) name += static_cast<char16_t>(*p);
        columns.push_back(ColumnSpec::raw(name, c.typeInfo));
        // A raw value bypasses the encoder of Reply. That is needed for types it has no case for,
        // such as money or guid, and it sends exactly the bytes of the catalogue.
        values.push_back(RawValue{c.value});
        nulls.emplace_back();
    }
    // The null row has to be an nbcRow(): a fixed-length type such as int has no length in which
    // null could be said, only its bit in the bitmap. The count of 2 is the number of rows.
    reply.columns(columns).row(values).nbcRow(nulls).doneCount(2);
}

}  // namespace tdsfixture
