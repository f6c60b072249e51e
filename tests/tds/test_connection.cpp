// The client against the fixture server on loopback: requests as the server decodes them,
// answers, state errors and what closes a connection.

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "tds/login7.h"
#include "tds_test_support.h"

using namespace tds;
using tdsfixture::ColumnSpec;
using tdsfixture::Reply;
using tdsfixture::Request;
using tdstest::expectStateError;

namespace {

class Connection : public tdstest::FixtureTest {};

std::string hex(const tdsfixture::Bytes& b) {
    std::string s;
    char x[4];
    for (auto v : b) {
        std::snprintf(x, sizeof x, "%02x ", v);
        s += x;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// Lets a handler hold its answer until the test releases it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool arrived = false, released = false;
    void arrive() {
        std::unique_lock l(m);
        arrived = true;
        cv.notify_all();
        cv.wait(l, [&] { return released; });
    }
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
    for (char16_t ch : std::u16string(u"cashier_login")) user += {static_cast<char>(ch), '\0'};
    password = Login7::obfuscate(u"S3cret-pass");
    std::string fromClient;
    for (const auto& chunk : server.wire())
        if (chunk.fromClient) fromClient.append(chunk.bytes.begin(), chunk.bytes.end());
    EXPECT_GT(fromClient.size(), 200u);
    EXPECT_EQ(fromClient.find(user), std::string::npos);
    EXPECT_EQ(fromClient.find(password), std::string::npos);
    for (std::size_t at = 0; at + 8 <= fromClient.size(); ++at)
        EXPECT_FALSE(fromClient[at] == 0x10 && fromClient[at + 1] == 0x01 &&
                     fromClient[at + 4] == 0)
            << at;
}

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
    std::u16string t4000(4000, u'a'), t4001(4001, u'b');
    struct Case {
        const char* name;
        MssqlValue value;
        const char* decl;
        std::string typeInfo;   // hex, from the type byte
        std::string valueHead;  // hex, the value's first bytes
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
        Request req = server.requests().back();
        ASSERT_EQ(req.params.size(), 1u);
        const auto& p = req.params[0];
        EXPECT_EQ(req.declaration, u"@p " + std::u16string(k.decl, k.decl + std::strlen(k.decl)));
        EXPECT_EQ(hex(p.typeInfo), k.typeInfo);
        EXPECT_EQ(hex(p.valueBytes).substr(0, k.valueHead.size()), k.valueHead);
        EXPECT_EQ(p.valueBytes.size(), k.valueBytes);
    }
    // The map's order is the order of the declaration and of the arguments.
    c->query(u"SELECT @z, @a", {{u"z", 1LL}, {u"a", std::u16string(u"x")}});
    Request req = server.requests().back();
    EXPECT_EQ(req.declaration, u"@z bigint, @a nvarchar(4000)");
    EXPECT_EQ(req.params[0].name, u"@z");
    EXPECT_EQ(req.params[1].name, u"@a");
}

TEST_F(Connection, RowsByNameAndPositionAndTheirTextForms) {
    server.setHandler([](const Request&, Reply& r) {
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
    EXPECT_THROW(row[9], std::out_of_range);
    EXPECT_THROW(result[1], std::out_of_range);
}

TEST_F(Connection, ServerErrorsLeaveTheConnectionUsable) {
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
    EXPECT_EQ(c->execute(u"UPDATE items SET stock = 0"), 5);
}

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
    EXPECT_EQ(c->transactionDescriptor(), 0);
}

TEST_F(Connection, ASecondQueryWhileOneRunsFailsAtOnce) {
    Gate gate;
    server.setHandler([&](const Request& q, Reply& r) {
        if (q.sql == u"slow") gate.arrive();
        r.doneCount(1);
    });
    auto c = connect();
    auto first = std::async(std::launch::async, [&] { return c->execute(u"slow"); });
    gate.waitArrived();
    EXPECT_TRUE(c->busy());
    expectStateError([&] { c->query(u"fast"); },
                     "A query is already in progress on this connection");
    gate.release();
    EXPECT_EQ(first.get(), 1);
    EXPECT_FALSE(c->busy());
    EXPECT_EQ(c->execute(u"fast"), 1);
}

TEST_F(Connection, CloseFromAnotherThreadWakesABlockedQuery) {
    Gate gate;
    server.setHandler([&](const Request&, Reply& r) {
        gate.arrive();
        r.stall();
    });
    auto c = connect();
    auto blocked = std::async(std::launch::async, [&] { c->query(u"SELECT 1"); });
    gate.waitArrived();
    c->close();
    EXPECT_THROW(blocked.get(), MssqlStateError);
    gate.release();
    EXPECT_FALSE(c->isOpen());
    expectStateError([&] { c->query(u"SELECT 1"); }, "Connection is not open");
}

TEST_F(Connection, FaultsCloseTheConnection) {
    struct Case {
        const char* name;
        std::function<void(Reply&)> script;
        const char* message;
    } cases[] = {
        {"closed mid-header", [](Reply& r) { r.doneCount(1).closeAfter(3); },
         "Connection closed mid-header"},
        {"closed mid-payload",
         [](Reply& r) {
             r.columns({ColumnSpec::nvarchar(u"t")});
             for (int i = 0; i < 400; ++i) r.row({std::u16string(u"some text")});
             r.doneCount(400).closeAfter(6000);
         },
         "Connection closed mid-header"},
        {"unknown token", [](Reply& r) { r.raw({0x42}); },
         "Unexpected token 0x42 in query response"},
        {"answer ends early",
         [](Reply& r) {
             r.raw({0x81, 0x01});
         },
         "TDS stream ended unexpectedly"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        server.setHandler([&](const Request&, Reply& r) { k.script(r); });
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
    o.queryTimeout = std::chrono::milliseconds(300);
    auto c = connect(o);
    expectStateError([&] { c->query(u"SELECT 1"); }, "Timed out waiting for the server");
    EXPECT_FALSE(c->isOpen());
}

TEST_F(Connection, ANegotiatedPacketSizeCutsLaterRequests) {
    struct Case {
        std::u16string size;
        int want;
    } cases[] = {{u"8000", 8000}, {u"abc", 4096}, {u"0", 4096}};
    for (const auto& k : cases) {
        tdsfixture::ServerOptions o;
        o.loginPacketSize = k.size;
        server.setOptions(o);
        auto c = connect();
        EXPECT_EQ(c->packetSize(), k.want);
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
    server.setOptions({});
    auto c = connect();
    for (const std::u16string& name : {std::u16string(), std::u16string(128, u'n')})
        expectStateError(
            [&] {
                c->query(u"SELECT 1", {{name, 1LL}});
            },
            "A parameter name must have 1 to 127 characters");
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(c->execute(u"SELECT 1", {{std::u16string(127, u'n'), 1LL}}), 1);
}

TEST_F(Connection, ManyRowsInSmallPacketsAndSplitTlsRecords) {
    tdsfixture::ServerOptions o;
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
