// The client against the fixture server on loopback: requests as the server decodes them,
// answers, state errors and what closes a connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "tds/login7.h"
#include "tds/text.h"
#include "tds_test_support.h"
#include "transport/tcp_transport.h"

using namespace tds;
using tdsfixture::ColumnSpec;
using tdsfixture::Reply;
using tdsfixture::Request;
using tdstest::expectStateError;

namespace {

// Drives a client connection against the fixture server over loopback and compares both ends: what
// the server decoded, and what the caller got back or saw thrown. A test first scripts the server
// through a handler or options, then connects, because the login already depends on the options.
// It then queries and reads the server's records, which pile up in order over the connection's
// life. Gate, OutOfMemoryTransport and SilentAddress bring about a query in flight, a failed
// allocation and an address that does not answer without relying on luck in timing. Many tests end
// by checking whether the connection stayed open, since a failure either leaves it usable or
// closes it for good.
class Connection : public tdstest::FixtureTest {};

// Gives two lowercase digits and a space for each byte, so {0x26, 0x08} becomes "26 08". The
// expected strings in the parameter table use this same form.
std::string hex(const tdsfixture::Bytes& b) {
    std::string s;
    // Holds two digits, the space and the terminating null, which is exactly what one byte prints.
    char x[4];
    for (auto v : b) {
        std::snprintf(x, sizeof x, "%02x ", v);
        s += x;
    }
    // The trailing space goes so that results compare equal to the table; the check is needed
    // because pop_back on an empty string is undefined.
    if (!s.empty()) s.pop_back();
    return s;
}

// Lets a handler hold its answer until the test releases it.
struct Gate {
    // Guards both flags. They are not reset, so a gate works once: after release(), a later
    // arrive() passes straight through.
    std::mutex m;
    std::condition_variable cv;
    bool arrived = false, released = false;
    // Runs on the server's side, inside a handler: it reports that the request is there, then
    // blocks until release().
    void arrive() {
        std::unique_lock l(m);
        arrived = true;
        cv.notify_all();
        // The predicate is checked before sleeping, so a release() that came first is not lost,
        // and a spurious wake-up goes back to waiting.
        cv.wait(l, [&] { return released; });
    }
    // Runs on the test's side. On return the request has reached the server and the client's query
    // is still without an answer.
    void waitArrived() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return arrived; });
    }
    void release() {
        std::lock_guard l(m);
        released = true;
        cv.notify_all();
    }
};

}  // namespace

TEST_F(Connection, LoginCarriesTheConnectionsTextsOverTls) {
    auto c = connect();
    EXPECT_TRUE(c->isOpen());
    EXPECT_FALSE(c->busy());
    auto logins = server.logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].overTls);
    EXPECT_EQ(logins[0].tdsVersion, 0x74000004u);
    EXPECT_EQ(logins[0].packetSize, 4096u);
    EXPECT_EQ(logins[0].host, u"127.0.0.1");
    EXPECT_EQ(logins[0].server, u"127.0.0.1");
    EXPECT_EQ(logins[0].user, u"cashier_login");
    EXPECT_EQ(logins[0].password, u"S3cret-pass");
    EXPECT_EQ(logins[0].database, u"velka");
    EXPECT_EQ(server.clientEncryption(), std::vector<int>{1});
}

TEST_F(Connection, NoLoginCrossesTheWireInClear) {
    auto c = connect();
    c->query(u"SELECT 1");
    std::string user, password;
    // Builds the UTF-16LE form the login carries: 'c' becomes the bytes 63 00. The braces append a
    // two-character list; a plain C string would end at the null.
    for (char16_t ch : std::u16string(u"cashier_login")) user += {static_cast<char>(ch), '\0'};
    // A login packet carries the password in this scrambled form, so a search for the plain text
    // would find nothing even without TLS.
    password = Login7::obfuscate(u"S3cret-pass");
    std::string fromClient;
    for (const auto& chunk : server.wire())
        if (chunk.fromClient) fromClient.append(chunk.bytes.begin(), chunk.bytes.end());
    // Without a floor on the recorded bytes, the searches below would also pass on an empty
    // recording.
    EXPECT_GT(fromClient.size(), 200u);
    EXPECT_EQ(fromClient.find(user), std::string::npos);
    EXPECT_EQ(fromClient.find(password), std::string::npos);
    // Slides over every offset looking for an unencrypted login packet's header: type 0x10, status
    // 0x01 and, after the two length bytes, a zero at offset 4. The bound keeps a whole 8-byte
    // header in range.
    for (std::size_t at = 0; at + 8 <= fromClient.size(); ++at)
        EXPECT_FALSE(fromClient[at] == 0x10 && fromClient[at + 1] == 0x01 &&
                     fromClient[at + 4] == 0)
            << at;
}

// The presence of parameters picks the request kind: none gives a plain batch, one or more an RPC
// to procedure 10. The caller passes "id" without the sign; the client adds "@" in both the
// declaration and the argument.
TEST_F(Connection, BatchesWithoutParametersAndSpExecuteSqlWithThem) {
    auto c = connect();
    c->query(u"SELECT * FROM items");
    c->query(u"SELECT * FROM items WHERE id = @id", {{u"id", 7LL}});
    auto r = server.requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, Request::Kind::Batch);
    EXPECT_EQ(r[0].sql, u"SELECT * FROM items");
    EXPECT_EQ(r[1].kind, Request::Kind::Rpc);
    EXPECT_EQ(r[1].procId, 10);
    EXPECT_EQ(r[1].sql, u"SELECT * FROM items WHERE id = @id");
    EXPECT_EQ(r[1].declaration, u"@id bigint");
    ASSERT_EQ(r[1].params.size(), 1u);
    EXPECT_EQ(r[1].params[0].name, u"@id");
}

TEST_F(Connection, EachParameterKindAsTheServerReceivesIt) {
    // These two lengths straddle the limit of nvarchar(n): 4000 characters are 8000 bytes (0x1f40,
    // sent as "40 1f") and still fit, while one more switches the declaration to nvarchar(max) and
    // the value to the chunked form.
    std::u16string t4000(4000, u'a'), t4001(4001, u'b');
    struct Case {
        const char* name;
        MssqlValue value;
        const char* decl;
        std::string typeInfo;   // hex, from the type byte
        std::string valueHead;  // hex, the value's first bytes
        // Counts prefixes too. 4000 characters take 2 + 8000 = 8002 bytes. A chunked value has an
        // 8-byte total, a 4-byte chunk length, the data and a 4-byte zero terminator, so two bytes
        // take 8 + 4 + 2 + 4 = 18, and an empty one, having no chunk, 8 + 4 = 12. The date-time
        // has a length byte, 5 bytes of time in 100 ns units (48615.5 s is 486155000000) and 3
        // bytes of days since 0001-01-01 (738885).
        std::size_t valueBytes;
    } cases[] = {
        {"null", MssqlValue(), "nvarchar(max)", "e7 02 00 09 04 d0 00 34", "ff ff", 2},
        {"minus one", -1LL, "bigint", "26 08", "08 ff ff ff ff ff ff ff ff", 9},
        {"double", 1.5, "float", "6d 08", "08 00 00 00 00 00 00 f8 3f", 9},
        {"true", true, "bit", "68 01", "01 01", 2},
        {"empty text", std::u16string(), "nvarchar(4000)", "e7 40 1f 09 04 d0 00 34", "00 00", 2},
        {"4000 characters", t4000, "nvarchar(4000)", "e7 40 1f 09 04 d0 00 34", "40 1f 61 00",
         8002},
        {"4001 characters", t4001, "nvarchar(max)", "e7 ff ff 09 04 d0 00 34",
         "42 1f 00 00 00 00 00 00 42 1f 00 00 62 00", 8 + 4 + 8002 + 4},
        {"date-time", MssqlDateTime{2024, 1, 1, 13, 30, 15, 500000}, "datetime2", "2a 07",
         "08 c0 98 18 31 71 45 46 0b", 9},
        {"empty bytes", MssqlBytes{}, "varbinary(max)", "a5 ff ff",
         "00 00 00 00 00 00 00 00 00 00 00 00", 12},
        {"bytes", MssqlBytes{1, 2}, "varbinary(max)", "a5 ff ff",
         "02 00 00 00 00 00 00 00 02 00 00 00 01 02 00 00 00 00", 18},
    };
    auto c = connect();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c->query(u"SELECT @p", {{u"p", k.value}});
        // The connection is shared by the whole table, so the request just sent is the last one
        // recorded.
        Request req = server.requests().back();
        ASSERT_EQ(req.params.size(), 1u);
        const auto& p = req.params[0];
        // The declaration is ASCII, so copying it char by char into UTF-16 is a correct
        // conversion.
        EXPECT_EQ(req.declaration, u"@p " + std::u16string(k.decl, k.decl + std::strlen(k.decl)));
        EXPECT_EQ(hex(p.typeInfo), k.typeInfo);
        // Compares as many hex digits as the table gives, which lets long values list just their
        // start; the size check below covers the rest.
        EXPECT_EQ(hex(p.valueBytes).substr(0, k.valueHead.size()), k.valueHead);
        EXPECT_EQ(p.valueBytes.size(), k.valueBytes);
    }
    // The map's order is the order of the declaration and of the arguments.
    c->query(u"SELECT @z, @a", {{u"z", 1LL}, {u"a", std::u16string(u"x")}});
    Request req = server.requests().back();
    EXPECT_EQ(req.declaration, u"@z bigint, @a nvarchar(4000)");
    // "z" ahead of "a" shows that names are not sorted on the way. The declaration and the
    // arguments must agree in order.
    EXPECT_EQ(req.params[0].name, u"@z");
    EXPECT_EQ(req.params[1].name, u"@a");
}

TEST_F(Connection, RowsByNameAndPositionAndTheirTextForms) {
    server.setHandler([](const Request&, Reply& r) {
        // The first two names differ in case alone, which makes a lookup by name ambiguous on
        // purpose; the values 1 and 2 tell which column was picked.
        r.columns({ColumnSpec::intN(u"Id", 4), ColumnSpec::intN(u"ID", 4),
                   ColumnSpec::nvarchar(u"price"), ColumnSpec::nvarchar(u"name")})
            .row(
                {std::int64_t{1}, std::int64_t{2}, std::u16string(u"9.50"), std::u16string(u"Tea")})
            .doneCount(1);
    });
    auto c = connect();
    MssqlResult result = c->query(u"SELECT");
    const MssqlRow& row = result[0];
    EXPECT_EQ(toString(row["PRICE"]), "9.50");
    EXPECT_EQ(std::get<long long>(row["id"]), 1);
    // Lookup ignores case and takes the first match, so even the exact spelling "ID" yields the
    // column "Id". The second one is reached by position, as on the next line.
    EXPECT_EQ(std::get<long long>(row[u"ID"]), 1);
    EXPECT_EQ(std::get<long long>(row[1]), 2);
    EXPECT_EQ(row.columnNames(), (std::vector<std::u16string>{u"Id", u"ID", u"price", u"name"}));
    EXPECT_EQ(row.toString(), "{Id: 1, ID: 2, price: 9.50, name: Tea}");
    EXPECT_EQ(result.toString(), "MssqlResult(1 rows, 1 affected)");
    try {
        row["nope"];
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Column \"nope\" not found");
    }
    // The row has positions 0 to 3 and the result has row 0. Going past either end throws rather
    // than returning a null value.
    EXPECT_THROW(row[9], std::out_of_range);
    EXPECT_THROW(result[1], std::out_of_range);
}

TEST_F(Connection, ServerErrorsLeaveTheConnectionUsable) {
    // The error is followed by a DONE, so the answer is complete. The client reads to its end and
    // stays in step with the server, which is why the connection can go on.
    server.setHandler([](const Request& q, Reply& r) {
        if (q.sql == u"bad")
            r.error(208, u"Invalid object name 'x'.").done(0x02, 0);
        else
            r.doneCount(5);
    });
    auto c = connect();
    try {
        c->query(u"bad");
        FAIL();
    } catch (const MssqlException& e) {
        EXPECT_EQ(e.number(), 208);
        EXPECT_EQ(e.message(), u"Invalid object name 'x'.");
    }
    EXPECT_TRUE(c->isOpen());
    EXPECT_FALSE(c->busy());
    // The same connection now gets the other branch of the handler, with its count of 5 as the
    // return value.
    EXPECT_EQ(c->execute(u"UPDATE items SET stock = 0"), 5);
}

// The server hands out the descriptor in its answer to BEGIN, so BEGIN itself still carries 0.
// Batches and RPCs inside the transaction must both repeat it, and after the commit it returns to
// 0.
TEST_F(Connection, TransactionsCarryTheServersDescriptor) {
    auto c = connect();
    c->beginTransaction();
    EXPECT_EQ(c->transactionDescriptor(), 0x0102030405060708LL);
    c->query(u"UPDATE a");
    c->query(u"UPDATE b WHERE x = @x", {{u"x", 1LL}});
    c->commitTransaction();
    c->query(u"SELECT 1");
    auto r = server.requests();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].transactionDescriptor, 0u);
    EXPECT_EQ(r[1].transactionDescriptor, 0x0102030405060708ULL);
    EXPECT_EQ(r[2].transactionDescriptor, 0x0102030405060708ULL);
    EXPECT_EQ(r[3].sql, u"COMMIT TRANSACTION");
    EXPECT_EQ(r[4].transactionDescriptor, 0u);
}

// transaction() wraps the action in BEGIN and COMMIT and returns the action's own result, here the
// 1 affected row. If the action throws, it sends ROLLBACK and lets the same exception through.
TEST_F(Connection, TransactionRollsBackAndPassesTheActionsFailureOn) {
    auto c = connect();
    EXPECT_EQ(c->transaction([](MssqlConnection& t) { return t.execute(u"UPDATE a"); }), 1);
    EXPECT_THROW(c->transaction([](MssqlConnection& t) {
        t.execute(u"UPDATE a");
        throw std::runtime_error("action failed");
    }),
                 std::runtime_error);
    std::vector<std::u16string> sent;
    for (const auto& r : server.requests()) sent.push_back(r.sql);
    EXPECT_EQ(sent, (std::vector<std::u16string>{u"BEGIN TRANSACTION", u"UPDATE a",
                                                 u"COMMIT TRANSACTION", u"BEGIN TRANSACTION",
                                                 u"UPDATE a", u"ROLLBACK TRANSACTION"}));
    // The rollback must clear the descriptor just as a commit does, or the next request would name
    // a transaction that has ended.
    EXPECT_EQ(c->transactionDescriptor(), 0);
}

TEST_F(Connection, ASecondQueryWhileOneRunsFailsAtOnce) {
    Gate gate;
    server.setHandler([&](const Request& q, Reply& r) {
        // Holds back just the first query, so the "fast" one at the end is answered without the
        // gate.
        if (q.sql == u"slow") gate.arrive();
        r.doneCount(1);
    });
    auto c = connect();
    auto first = std::async(std::launch::async, [&] { return c->execute(u"slow"); });
    // Without this wait the checks below could run before the other thread has started its query,
    // and busy() might still be false.
    gate.waitArrived();
    EXPECT_TRUE(c->busy());
    expectStateError([&] { c->query(u"fast"); },
                     "A query is already in progress on this connection");
    // Must come before first.get(), which would otherwise wait for an answer the handler is still
    // holding.
    gate.release();
    EXPECT_EQ(first.get(), 1);
    EXPECT_FALSE(c->busy());
    EXPECT_EQ(c->execute(u"fast"), 1);
}

TEST_F(Connection, CloseFromAnotherThreadWakesABlockedQuery) {
    Gate gate;
    server.setHandler([&](const Request&, Reply& r) {
        gate.arrive();
        // Once released, the handler still sends no answer, so the query's failure can come from
        // close() alone.
        r.stall();
    });
    auto c = connect();
    auto blocked = std::async(std::launch::async, [&] { c->query(u"SELECT 1"); });
    gate.waitArrived();
    c->close();
    // get() rethrows what the query threw on the other thread, so this also proves that the
    // blocked read woke up.
    EXPECT_THROW(blocked.get(), MssqlStateError);
    gate.release();
    EXPECT_FALSE(c->isOpen());
    expectStateError([&] { c->query(u"SELECT 1"); }, "Connection is not open");
}

TEST_F(Connection, FaultsCloseTheConnection) {
    struct Case {
        const char* name;
        std::function<void(Reply&)> script;
        // Tells two ends apart: the connection dropping before the message is over, and a complete
        // message whose last token lacks bytes.
        const char* message;
    } cases[] = {
        {"closed mid-header", [](Reply& r) { r.doneCount(1).closeAfter(3); },
         "Connection closed mid-header"},
        {"closed mid-payload",
         [](Reply& r) {
             r.columns({ColumnSpec::nvarchar(u"t")});
             // 400 rows of 9 characters are at least 7200 bytes of text, so a cut after 6000 falls
             // inside the answer. The message is the same as for a cut header.
             for (int i = 0; i < 400; ++i) r.row({std::u16string(u"some text")});
             r.doneCount(400).closeAfter(6000);
         },
         "Connection closed mid-header"},
        {"unknown token", [](Reply& r) { r.raw({0x42}); },
         "Unexpected token 0x42 in query response"},
        {"answer ends early",
         [](Reply& r) {
             // The column metadata token needs a two-byte count and gets one byte. The message
             // itself ends properly, so this is a short stream and not a closed connection.
             r.raw({0x81, 0x01});
         },
         "TDS stream ended unexpectedly"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        server.setHandler([&](const Request&, Reply& r) { k.script(r); });
        // Connects anew for each case, because every fault in the table closes the connection it
        // hits.
        auto c = connect();
        expectStateError([&] { c->query(u"SELECT 1"); }, k.message);
        EXPECT_FALSE(c->isOpen());
        EXPECT_FALSE(c->busy());
        expectStateError([&] { c->query(u"SELECT 1"); }, "Connection is not open");
    }
}

TEST_F(Connection, AStalledServerTimesOutAndTheConnectionCloses) {
    server.setHandler([](const Request&, Reply& r) { r.stall(); });
    MssqlOptions o = clientOptions();
    // Short enough to keep the test quick. The connection has to close after a timeout, since a
    // late answer could otherwise be taken for the next query's.
    o.queryTimeout = std::chrono::milliseconds(300);
    auto c = connect(o);
    expectStateError([&] { c->query(u"SELECT 1"); }, "Timed out waiting for the server");
    EXPECT_FALSE(c->isOpen());
}

TEST_F(Connection, ANegotiatedPacketSizeCutsLaterRequests) {
    struct Case {
        std::u16string size;
        // A size that is not a number, or is zero, leaves the 4096 the client asked for at login.
        int want;
    } cases[] = {{u"8000", 8000}, {u"abc", 4096}, {u"0", 4096}};
    for (const auto& k : cases) {
        tdsfixture::ServerOptions o;
        o.loginPacketSize = k.size;
        // The size arrives in the login answer, so the options must be set before connect().
        server.setOptions(o);
        auto c = connect();
        EXPECT_EQ(c->packetSize(), k.want);
        // 10000 characters are 20000 bytes, more than two packets of 8000 or four of 4096 can
        // hold, so the request is split at either size.
        std::u16string big(10000, u'x');
        c->query(big);  // cut into packets of the new size; the server joins them
        EXPECT_EQ(server.requests().back().sql, big);
    }
}

TEST_F(Connection, RefusedLoginsAndBadArguments) {
    tdsfixture::ServerOptions o;
    o.loginError = 18456;
    server.setOptions(o);
    try {
        connect();
        FAIL();
    } catch (const MssqlException& e) {
        EXPECT_EQ(e.number(), 18456);
        EXPECT_EQ(e.message(), u"Login failed for user 'cashier_login'.");
    }
    // The counter includes the refused login above, so it is compared with its value here and not
    // with zero.
    int before = server.connections();
    expectStateError(
        [&] {
            MssqlConnection::connect("127.0.0.1", server.port(), std::u16string(129, u'u'), u"p",
                                     u"d", clientOptions());
        },
        "The user name is longer than 128 characters");
    EXPECT_EQ(server.connections(), before);  // refused before anything was sent
    EXPECT_THROW(MssqlConnection::connect("127.0.0.1", 1, u"u", u"p", u"d", clientOptions()),
                 MssqlStateError);
    // Back to the default options, or the login error set above would refuse this connection as
    // well.
    server.setOptions({});
    auto c = connect();
    // Both sides of the allowed range: empty and 128 characters fail, 127 passes below. With the
    // "@" the client puts in front, 127 makes 128.
    for (const std::u16string& name : {std::u16string(), std::u16string(128, u'n')})
        expectStateError(
            [&] {
                c->query(u"SELECT 1", {{name, 1LL}});
            },
            "A parameter name must have 1 to 127 characters");
    // The names are checked before anything is sent, so a bad one does not cost the caller the
    // connection.
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(c->execute(u"SELECT 1", {{std::u16string(127, u'n'), 1LL}}), 1);
}

TEST_F(Connection, ManyRowsInSmallPacketsAndSplitTlsRecords) {
    tdsfixture::ServerOptions o;
    // The 8-byte header leaves one byte of payload, so any value wider than a byte is spread over
    // several packets, and each packet over three TLS records.
    o.answerPacketSize = 9;  // one payload byte a packet
    o.tlsRecordBytes = 3;    // and each packet in TLS records of 3 bytes
    server.setOptions(o);
    server.setHandler([](const Request&, Reply& r) { tdsfixture::replyAllTypes(r); });
    auto c = connect();
    MssqlResult result = c->query(u"SELECT all_types");
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(toString(result[0]["nvarchar_max_chunked"]), "abcdef");
    EXPECT_EQ(toString(result[0]["varchar_arabic"]), "\u0627\u0644\u0642");
}

TEST_F(Connection, AnAnswerEndsWithItsMessageOrTheConnectionCloses) {
    // Each query "value N" is answered with the one row N, scripted around the final DONE;
    // a later query must never read an earlier answer's rows.
    auto value = [](Reply& r, std::int64_t n) {
        // Sends the metadata and the row without a DONE, leaving each case to script how the
        // answer ends.
        r.columns({ColumnSpec::intN(u"value", 4)}).row({n});
    };
    struct Case {
        const char* name;
        std::function<void(Reply&, std::int64_t)> script;
        const char* error;  // nullptr: every query gets its own row
    } cases[] = {
        {"plain",
         [&](Reply& r, std::int64_t n) {
             value(r, n);
             r.doneCount(1);
         },
         nullptr},
        {"a procedure's DONEINPROC ends a packet; RETURNSTATUS and DONEPROC follow",
         [&](Reply& r, std::int64_t n) {
             value(r, n);
             // The DONEINPROC has no "more" bit (0x01) in its status, yet it is not the end. A
             // client that stopped there would leave the return status and DONEPROC for the next
             // query to read.
             r.done(0x10, 1, 0xFF).packetBreak().raw({0x79, 0, 0, 0, 0}).done(0, 0, 0xFE);
         },
         nullptr},
        {"the final DONE alone in the last packet",
         [&](Reply& r, std::int64_t n) {
             value(r, n);
             r.packetBreak().doneCount(1);
         },
         nullptr},
        {"an empty packet ends the message after the final DONE",
         [&](Reply& r, std::int64_t n) {
             value(r, n);
             r.doneCount(1).packetBreak();
         },
         nullptr},
        {"tokens after the final DONE in a later packet",
         [&](Reply& r, std::int64_t n) {
             value(r, n);
             r.doneCount(1).packetBreak();
             // The extra row differs from the one asked for: the query for 2 is followed by a row
             // 20. The client must report an error, not return or skip it.
             value(r, n * 10);
             r.doneCount(1);
         },
         "The answer continues after its final DONE token"},
        {"tokens after the final DONE in its packet",
         [&](Reply& r, std::int64_t n) {
             value(r, n);
             r.doneCount(1).raw({0x79, 0, 0, 0, 0});
         },
         "The answer continues after its final DONE token"},
        {"a second answer after a final DONEPROC",
         [&](Reply& r, std::int64_t n) {
             value(r, n);
             r.done(0x10, 1, 0xFE).packetBreak();
             value(r, n + 1);
             r.done(0x10, 1, 0xFE);
         },
         "The answer continues after its final DONE token"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        server.setHandler([&](const Request& q, Reply& r) {
            // Skips the six characters of "value ", so "value 10" yields 10.
            k.script(r, std::stoll(std::string(q.sql.begin() + 6, q.sql.end())));
        });
        auto c = connect();
        // Three queries share one connection, so anything left over from one answer would show up
        // as a wrong row in the next. Failing cases stop after the first, as the connection is
        // then closed.
        for (std::int64_t n : {2, 10, 20}) {
            const std::u16string sql = u"value " + utf8ToUtf16(std::to_string(n));
            if (k.error) {
                expectStateError([&] { c->query(sql); }, k.error);
                EXPECT_FALSE(c->isOpen());
                expectStateError([&] { c->query(sql); }, "Connection is not open");
                break;
            }
            MssqlResult result = c->query(sql);
            ASSERT_EQ(result.rows.size(), 1u);
            EXPECT_EQ(std::get<long long>(result[0][0]), n);
            EXPECT_EQ(result.affected, 1);
        }
    }
}

TEST_F(Connection, AnswersOverTheSizeLimitStopAndCloseTheConnection) {
    struct Case {
        const char* name;
        std::function<void(Reply&)> script;
    } cases[] = {
        {"endless result sets of one row",
         [](Reply& r) {
             r.endless([](Reply& more) {
                 // Status 0x11 sets the "more" and the count bits, so no set is the last. Rows
                 // beyond the first set are not kept, so the limit has to count what is read, not
                 // what is held.
                 more.columns({ColumnSpec::intN(u"n", 4)}).row({std::int64_t{1}}).done(0x11, 1);
             });
         }},
        {"one result set of endless rows",
         [](Reply& r) {
             r.columns({ColumnSpec::nvarchar(u"t", 100)});
             r.endless([](Reply& more) {
                 // No DONE follows, so the result set stays open and the limit has to stop the
                 // reading between rows.
                 for (int i = 0; i < 100; ++i) more.row({std::u16string(u"a row of text")});
             });
         }},
        {"one value a byte too long",
         [](Reply& r) {
             r.columns({ColumnSpec::varbinaryMax(u"b")})
                 .row({tdsfixture::Bytes(1 << 20, 7)})
                 .doneCount(1);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        server.setHandler([&](const Request& q, Reply& r) {
            if (q.sql == u"SELECT 1")
                r.columns({ColumnSpec::intN(u"n", 4)}).row({std::int64_t{1}}).doneCount(1);
            else
                k.script(r);
        });
        MssqlOptions o = clientOptions();
        o.maxAnswerBytes = 1 << 20;
        auto c = connect(o);
        EXPECT_EQ(c->query(u"SELECT 1").rows.size(), 1u);  // the limit is per answer
        expectStateError(
            [&] { c->query(u"SELECT more"); },
            "The server's answer is larger than 1 MiB, the most one query may read; the "
            "connection was closed");
        EXPECT_FALSE(c->isOpen());
        EXPECT_FALSE(c->busy());
    }
}

TEST_F(Connection, OnlyTheFirstResultSetIsHeld) {
    server.setHandler([](const Request&, Reply& r) {
        r.columns({ColumnSpec::intN(u"id", 4)}).row({std::int64_t{1}}).done(0x11, 1);
        for (int set = 0; set < 200; ++set) {
            r.columns({ColumnSpec::nvarchar(u"t", 4000)});
            // Each set holds 10 rows of 2000 bytes, so the 200 sets come to 4,000,000 bytes of
            // text that must be read and dropped.
            for (int i = 0; i < 10; ++i) r.row({std::u16string(1000, u'x')});
            r.done(0x11, 10);
        }
        r.doneCount(0);
    });
    auto c = connect();
    MssqlResult result = c->query(u"SELECT many");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(std::get<long long>(result[0]["id"]), 1);
    // Counts are summed over all sets, including those whose rows are dropped: 1 + 200 * 10 + 0 =
    // 2001.
    EXPECT_EQ(result.affected, 2001);
    EXPECT_LT(result.rows.heldBytes(), 512u << 10);  // one block, not the 4 MB of the later sets
}

// A transport that runs out of memory on its next read once armed.
class OutOfMemoryTransport : public Transport {
public:
    explicit OutOfMemoryTransport(std::shared_ptr<Transport> inner) : _inner(std::move(inner)) {}
    void write(const std::uint8_t* data, std::size_t size, Deadline deadline) override {
        _inner->write(data, size, deadline);
    }
    // Throws before touching the inner transport, so the failure looks like an allocation failing
    // during the read; writes still go through.
    std::size_t readSome(std::uint8_t* out, std::size_t max, Deadline deadline) override {
        if (armed) throw std::bad_alloc();
        return _inner->readSome(out, max, deadline);
    }
    void close() noexcept override { _inner->close(); }
    // Stays false through the login, so the handshake and the first query work. Atomic, so it may
    // be set while another thread is reading.
    std::atomic<bool> armed{false};

private:
    std::shared_ptr<Transport> _inner;
};

TEST_F(Connection, RunningOutOfMemoryIsAClientError) {
    auto tcp = std::shared_ptr<Transport>(
        TcpTransport::connect("127.0.0.1", server.port(), Clock::now() + std::chrono::seconds(10)));
    // The test keeps its own reference besides the one it passes to the connection, so it can arm
    // the transport after the login.
    auto oom = std::make_shared<OutOfMemoryTransport>(tcp);
    auto c = MssqlConnection::connectOver(oom, "127.0.0.1", server.port(), u"u", u"p", u"velka",
                                          clientOptions());
    EXPECT_EQ(c->query(u"SELECT 1").rows.size(), 1u);
    oom->armed = true;
    expectStateError([&] { c->query(u"SELECT 1"); },
                     "Out of memory while reading the server's answer; the connection was closed");
    EXPECT_FALSE(c->isOpen());
}

TEST_F(Connection, ServersOlderThanTds74AreRefused) {
    struct Case {
        std::uint32_t version;
        // The first byte holds the version as two digits, so 0x73 reads as 7.3. 0x07000000 does
        // not fit that pattern and is reported in raw hex.
        const char* error;
    } cases[] = {
        {0x74000004, nullptr},
        {0x730B0003,
         "The server speaks TDS 7.3; this client needs TDS 7.4 (SQL Server 2012 or "
         "later)"},
        {0x72090002,
         "The server speaks TDS 7.2; this client needs TDS 7.4 (SQL Server 2012 or "
         "later)"},
        {0x71000001,
         "The server speaks TDS 7.1; this client needs TDS 7.4 (SQL Server 2012 or "
         "later)"},
        {0x07000000,
         "The server speaks TDS 0x07000000; this client needs TDS 7.4 (SQL Server "
         "2012 or later)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.version);
        tdsfixture::ServerOptions o;
        o.loginTdsVersion = k.version;
        server.setOptions(o);
        if (k.error)
            expectStateError([&] { connect(); }, k.error);
        else
            EXPECT_TRUE(connect()->isOpen());
    }
}

// Binds 127.0.0.2 on `port` with a full backlog: connects to it wait and never complete.
class SilentAddress {
public:
    explicit SilentAddress(int port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
        // A backlog of 0 asks for the shortest queue, and nothing here calls accept(), so a few
        // pending connections fill it. `ok` stays false if the address or port cannot be taken.
        ok = ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(_fd, 0) == 0;
        for (int i = 0; ok && i < 3; ++i) {  // fill the queue
            // Non-blocking, so connect() returns at once even when the queue is already full. The
            // sockets stay open until the destructor, because closing them could free places.
            int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
            _fillers.push_back(f);
        }
    }
    ~SilentAddress() {
        for (int f : _fillers) ::close(f);
        ::close(_fd);
    }
    bool ok = false;

private:
    int _fd;
    std::vector<int> _fillers;
};

TEST_F(Connection, EveryAddressOfAHostIsTriedWithinTheConnectDeadline) {
    SilentAddress silent(server.port());
    ASSERT_TRUE(silent.ok);
    // A function and not a value, so each attempt below starts with its own 3 seconds.
    const auto deadline = [] { return Clock::now() + std::chrono::seconds(3); };
    // Used in the error texts in place of the addresses, so the user sees the host that was asked
    // for.
    const std::string where = "db.shop:" + std::to_string(server.port());
    // The first address never answers; the second is the server.
    auto tcp = std::shared_ptr<Transport>(
        TcpTransport::connectAny({"127.0.0.2", "127.0.0.1"}, server.port(), deadline(), where));
    auto c = MssqlConnection::connectOver(tcp, "127.0.0.1", server.port(), u"u", u"p", u"velka",
                                          clientOptions());
    EXPECT_EQ(c->query(u"SELECT 1").rows.size(), 1u);

    // Nothing listens on 127.0.0.3: refused at once, and the next address is tried.
    struct Case {
        // Tried in order under one deadline. A silent address must not use up the time of those
        // after it; with two silent ones the whole deadline passes and the error is a timeout.
        std::vector<std::string> hosts;
        std::string error;  // empty: connects
    } cases[] = {
        {{"127.0.0.1", "127.0.0.2"}, ""},
        {{"127.0.0.3", "127.0.0.1"}, ""},
        {{"127.0.0.3", "127.0.0.2", "127.0.0.1"}, ""},
        {{"127.0.0.3"}, "Cannot connect to " + where + ": Connection refused"},
        {{"127.0.0.2", "127.0.0.2"}, "Timed out connecting to " + where},
    };
    for (const auto& k : cases) {
        if (k.error.empty())
            EXPECT_NO_THROW(TcpTransport::connectAny(k.hosts, server.port(), deadline(), where));
        else
            expectStateError(
                [&] { TcpTransport::connectAny(k.hosts, server.port(), deadline(), where); },
                k.error);
    }
}
