// The SQL Server client's decoding speed: a recorded 100,000-row answer decoded from
// memory, and the same answer replayed by the TDS test server over TLS on loopback to our
// client and to a small FreeTDS db-library reader, each timed from request to last row.

#include <sybdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mssql.h"
#include "support.h"
#include "tds/token_stream.h"
#include "tds_fixture.h"
#include "transport/memory_transport.h"

using namespace tdsfixture;

namespace {

constexpr int kRows = 100000;

// int, bigint, real, float, decimal, short and max nvarchar, datetime2, bit; every fourth
// row an NBCROW with three nulls.
Bytes recordedAnswer() {
    Reply r;
    r.columns({ColumnSpec::intN(u"id", 4), ColumnSpec::intN(u"big", 8), ColumnSpec::floatN(u"r", 4),
               ColumnSpec::floatN(u"f", 8), ColumnSpec::decimal(u"price", 10, 2),
               ColumnSpec::nvarchar(u"name", 50), ColumnSpec::nvarcharMax(u"notes"),
               ColumnSpec::datetime2(u"at", 7), ColumnSpec::bit(u"ok")});
    for (int i = 0; i < kRows; ++i) {
        DateTime at{2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, i % 1000000};
        std::vector<Value> v = {std::int64_t{i},
                                std::int64_t{i} * 1000003,
                                1.5 + i,
                                2.25 * i,
                                std::int64_t{i * 7 + 5},
                                std::u16string(u"Item ") + static_cast<char16_t>(u'A' + i % 26),
                                std::u16string(u"notes for the row"),
                                at,
                                i % 2 == 0};
        if (i % 4 == 3) {
            v[4] = std::monostate{};
            v[6] = std::monostate{};
            v[7] = std::monostate{};
            r.nbcRow(v);
        } else {
            r.row(v);
        }
    }
    r.doneCount(kRows);
    return r.bytes();
}

int freetdsMessage(DBPROCESS*, DBINT, int, int, char*, char*, char*, int) {
    return 0;
}
int freetdsError(DBPROCESS*, int, int, int, char* text, char*) {
    std::fprintf(stderr, "FreeTDS: %s\n", text);
    return INT_CANCEL;
}

}  // namespace

int main() {
    const Bytes answer = recordedAnswer();
    const Bytes wire = frameMessage(answer);
    std::printf("answer: %d rows, %zu bytes\n", kRows, answer.size());

    // From memory.
    tds::ScriptedTransport transport(wire);
    long long rows = 0;
    double memoryMs = bench::medianMs(7, [&] {
        transport.rewind();
        tds::TdsBuffer buf(&transport);
        rows = static_cast<long long>(tds::TokenStream(buf).processQueryResponse().rows.size());
    });
    if (rows != kRows) std::fprintf(stderr, "decoded %lld rows\n", rows);
    std::printf("from memory: %.1f ms\n", memoryMs);

    // Replayed over TLS on loopback.
    ServerOptions options;
    options.recordWire = false;
    TdsServer server(options, [&](const Request& q, Reply& r) {
        if (q.sql.find(u"rows") != std::u16string::npos)
            r.raw(answer);
        else
            r.done(0, 0);
    });
    tds::MssqlOptions o;
    o.extraRootsFile = server.caFile();
    auto ours =
        tds::MssqlConnection::connect("127.0.0.1", server.port(), u"bench", u"bench", u"velka", o);
    double oursMs = bench::medianMs(
        5, [&] { rows = static_cast<long long>(ours->query(u"SELECT rows").rows.size()); });
    std::printf("our client on loopback: %.1f ms (%lld rows)\n", oursMs, rows);

    const std::string dir =
        std::filesystem::temp_directory_path() / ("bench-tds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream conf(dir + "/freetds.conf");
        conf << "[fixture]\n  host = 127.0.0.1\n  port = " << server.port()
             << "\n  tds version = 7.4\n  encryption = require\n  ca file = " << server.caFile()
             << "\n  check certificate hostname = yes\n  client charset = UTF-8\n";
    }
    ::setenv("FREETDSCONF", (dir + "/freetds.conf").c_str(), 1);
    dbinit();
    dberrhandle(freetdsError);
    dbmsghandle(freetdsMessage);
    LOGINREC* login = dblogin();
    DBSETLUSER(login, "bench");
    DBSETLPWD(login, "bench");
    DBSETLDBNAME(login, "velka");
    DBPROCESS* db = dbopen(login, "fixture");
    if (!db) {
        std::fprintf(stderr, "FreeTDS could not connect\n");
        return 1;
    }
    long long sink = 0;
    double freetdsMs = bench::medianMs(5, [&] {
        rows = 0;
        dbcmd(db, "SELECT rows");
        dbsqlexec(db);
        while (dbresults(db) != NO_MORE_RESULTS) {
            int cols = dbnumcols(db);
            while (dbnextrow(db) != NO_MORE_ROWS) {
                for (int c = 1; c <= cols; ++c)
                    sink += dbdatlen(db, c) + (dbdata(db, c) != nullptr);
                ++rows;
            }
        }
    });
    std::printf("FreeTDS db-library on loopback: %.1f ms (%lld rows, %lld)\n", freetdsMs, rows,
                sink % 10);
    dbclose(db);
    dbloginfree(login);
    dbexit();
    std::filesystem::remove_all(dir);

    bench::metric("tds_decode_rows_per_s", kRows / (memoryMs / 1000.0), "rows/s");
    bench::metric("tds_vs_freetds_ratio", oursMs / freetdsMs, "x");
    return 0;
}
