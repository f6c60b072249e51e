// Writes the fuzzers' seed inputs from the test server's own answers:
//   write_seeds <dir>  ->  <dir>/{framing,login,query,typeinfo}/<name>

#include <filesystem>
#include <fstream>
#include <string>

#include "tds_fixture.h"

using namespace tdsfixture;
namespace fs = std::filesystem;

namespace {

// Writes the prefix and then the body as one file, replacing a file of the same name. The prefix
// is the part that the fuzz target takes off the front to choose its chunk or packet sizes.
void put(const fs::path& dir, const std::string& target, const std::string& name,
         const Bytes& prefix, const Bytes& body) {
    fs::create_directories(dir / target);
    std::ofstream out(dir / target / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(prefix.data()),
              static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(body.data()),
              static_cast<std::streamsize>(body.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    fs::path dir = argv[1];
    // Two bytes, as the targets other than framing expect; read low byte first they give the seed
    // 0x172A.
    const Bytes seed = {0x2A, 0x17};

    Reply all;
    replyAllTypes(all);
    Reply rows;
    // One full row, then one in the null-bitmap form with three nulls, followed by messages and
    // transaction changes, so one seed reaches many token kinds.
    rows.columns({ColumnSpec::intN(u"id", 4), ColumnSpec::nvarchar(u"name"),
                  ColumnSpec::nvarcharMax(u"notes", 3), ColumnSpec::datetime2(u"at"),
                  ColumnSpec::decimal(u"price", 10, 2), ColumnSpec::bit(u"ok")})
        .row({std::int64_t{1}, std::u16string(u"Tea"), std::u16string(u"long text"),
              DateTime{2024, 1, 1, 13, 30, 15, 500000}, std::int64_t{12345}, true})
        .nbcRow({std::int64_t{2}, std::monostate{}, std::monostate{}, std::monostate{},
                 std::int64_t{-5}, false})
        .done(0x11, 2)
        .info(5701, u"note")
        .error(2627, u"duplicate")
        .beginTransaction(7)
        .envChange(1, u"db", u"master")
        .done(0x02, 0);
    Reply login;
    login.envChange(1, u"velka", u"master").info(5701, u"changed").envChange(4, u"8000", u"4096");
    login.raw({0xAD, 0x0A, 0x00, 0x01, 0x74, 0, 0, 4, 0, 0, 0, 0, 0});
    login.raw({0xAE, 0x04, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF}).done(0, 0);

    put(dir, "query", "all_types", seed, all.bytes());
    put(dir, "query", "rows_errors_envchange", seed, rows.bytes());
    put(dir, "login", "accepted", seed, login.bytes());
    // Framing seeds carry their packet headers already and a prefix of one byte: 5 makes the
    // transport deliver 1 + 5 % 16 = 6 bytes at a time, and the 0 below a single byte.
    put(dir, "framing", "all_types", {5}, frameMessage(all.bytes(), 512));
    put(dir, "framing", "rows", {0}, frameMessage(rows.bytes(), 64));
    // One file per catalogue entry, with the value straight after its type description, which is
    // the order in which the target reads them.
    for (const auto& c : typeCatalogue())
        put(dir, "typeinfo", c.name, seed, [&] {
            Bytes b = c.typeInfo;
            b.insert(b.end(), c.value.begin(), c.value.end());
            return b;
        }());
    return 0;
}
