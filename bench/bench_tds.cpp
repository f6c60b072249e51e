// The SQL Server client's decoding speed: a recorded 100,000-row answer decoded from
// memory, and the same answer replayed by the TDS test server over TLS on loopback to our
// client and to a small FreeTDS db-library reader, each timed from request to last row.
// And the memory of holding an answer of 1,000,000 rows (INT, NVARCHAR(20), FLOAT): the peak
// of the heap while it is read and held, over what was in use before.

#include <malloc.h>
#include <sybdb.h>
#include <unistd.h>

#include <atomic>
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

// Every allocation of the program counted: the bytes in use and their peak.
namespace {
std::atomic<std::size_t> g_heapInUse{0};
std::atomic<std::size_t> g_heapPeak{0};

void* counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    std::size_t now = g_heapInUse += malloc_usable_size(p);
    std::size_t peak = g_heapPeak;
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void uncounted(void* p) noexcept {
    if (!p) return;
    g_heapInUse -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
    return counted(n);
}
void* operator new[](std::size_t n) {
    return counted(n);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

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

// 1,000,000 rows of an INT, an NVARCHAR(20) holding 20 characters and a FLOAT, framed.
Bytes millionRowAnswer() {
    Bytes wire;
    {
        Reply r;
        r.columns({ColumnSpec::intN(u"id", 4), ColumnSpec::nvarchar(u"name", 20),
                   ColumnSpec::floatN(u"price", 8)});
        for (int i = 0; i < 1000000; ++i) {
            std::u16string name = u"Product name ";
            std::string digits = std::to_string(1000000 + i).substr(0, 7);
            name.append(digits.begin(), digits.end());
            r.row({std::int64_t{i}, name, 0.25 * i});
        }
        r.doneCount(1000000);
        wire = frameMessage(r.bytes());
    }
    return wire;
}

// The heap's peak, in MiB over what was in use before, while `read` runs and its result is
// held.
template <class F>
double peakMiB(F&& read) {
    const std::size_t before = g_heapInUse;
    g_heapPeak = before;
    auto held = read();
    const double mib = static_cast<double>(g_heapPeak - before) / (1 << 20);
    std::printf("  held %zu rows in %.1f MiB (peak %.1f MiB)\n", held.rows.size(),
                static_cast<double>(held.rows.heldBytes()) / (1 << 20), mib);
    return mib;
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
    // First, while the heap holds little else.
    double millionPeak = 0;
    {
        tds::ScriptedTransport transport(millionRowAnswer());
        std::printf("1,000,000 rows of INT, NVARCHAR(20), FLOAT:\n");
        millionPeak = peakMiB([&] {
            tds::TdsBuffer buf(&transport);
            buf.setMessageLimit(tds::MssqlOptions{}.maxAnswerBytes);
            return tds::MssqlResult::fromInternal(tds::TokenStream(buf).processQueryResponse());
        });
    }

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
    bench::metric("tds_rows_1m_peak_mb", millionPeak, "MiB");
    return 0;
}
