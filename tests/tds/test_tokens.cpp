// The token stream and value decoding over recorded answers held in memory.

#include <cmath>

#include "tds/login7.h"
#include "tds/prelogin.h"
#include "tds/rpc_request.h"
#include "tds_test_support.h"

using namespace tds;
using tdsfixture::ColumnSpec;
using tdsfixture::RawValue;
using tdsfixture::Reply;
using tdstest::Bytes;
using tdstest::decodeAnswer;
using tdstest::expectStateError;
using tdstest::frame;

namespace {

// Server answers are written token by token into a Reply, wrapped in TDS packets by frame, and
// read back through a ScriptedTransport and a TdsBuffer by TokenStream, so no socket or server is
// needed. The type tests compare decoded values with a table keyed by the fixture's catalogue
// names. The token and login tests check counts, errors and the exact fault raised for malformed
// bytes. The remaining tests look at what the client itself writes: the LOGIN7 and PRELOGIN
// packets, RPC parameter declarations and the text form of values.
MssqlDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return MssqlDateTime{y, mo, d, h, mi, s, us};
}

// What each case of the fixture's type catalogue decodes to.
const std::map<std::string, MssqlValue>& expectedTypes() {
    // Built once and shared by reference. The LL suffixes and the u16string wrappers pick the
    // variant alternative, which expectValue compares as well as the value. A new catalogue entry
    // needs a row here under the same name.
    static const std::map<std::string, MssqlValue> m = {
        {"tinyint", 255LL},
        {"bit", true},
        {"smallint", -2LL},
        {"int", 305419896LL},
        {"bigint", -1LL},
        {"real", 1.5},
        {"float", 2.25},
        {"money", 1.2345},
        {"smallmoney", -1.0},
        {"datetime", dt(1900, 1, 1, 0, 0, 1)},
        {"smalldatetime", dt(1900, 1, 2, 1, 1)},
        {"intn1", 255LL},
        {"intn2", -1LL},
        {"intn4", 7LL},
        {"intn8", 1000000000000LL},
        {"bitn", false},
        {"fltn4", -0.5},
        {"fltn8", 3.5},
        {"moneyn8", -1.5},
        {"moneyn4", 1.0},
        {"datetimn8", dt(2023, 3, 17, 0, 0, 0, 7000)},
        {"datetimn4", dt(1900, 1, 1)},
        {"decimal", 123.45},
        {"decimal_negative", -123.45},
        {"numeric38", 10000000000.5},
        {"guid", std::u16string(u"00112233-4455-6677-8899-aabbccddeeff")},
        {"date", dt(2024, 1, 1)},
        {"time7", dt(0, 1, 1, 0, 0, 1)},
        {"datetime2", dt(2024, 1, 1, 13, 30, 15, 500000)},
        {"datetime2_3", dt(2024, 1, 1, 13, 30, 15, 500000)},
        {"datetimeoffset", dt(2024, 1, 1, 8, 0, 0)},
        {"varchar_cp1252", std::u16string(u"\u20AC\u00E9")},
        {"varchar_arabic", std::u16string(u"\u0627\u0644\u0642")},
        {"varchar_utf8", std::u16string(u"\u00E9")},
        {"varchar_other", std::u16string(u"\u00E9")},
        {"char", std::u16string(u"ab  ")},
        {"nvarchar", std::u16string(u"Tea")},
        {"nvarchar_arabic", std::u16string(u"\u0634\u0627\u064A")},
        {"nchar", std::u16string(u"xy")},
        {"varbinary", MssqlBytes{1, 2, 3}},
        {"binary", MssqlBytes{0xAB, 0xCD}},
        {"nvarchar_max_chunked", std::u16string(u"abcdef")},
        {"nvarchar_max_null", MssqlValue()},
        {"varchar_max", std::u16string(u"hi!")},
        {"varbinary_max_empty", MssqlBytes{}},
        {"xml", std::u16string(u"<a/>")},
        {"udt", MssqlBytes{1, 2, 3}},
        {"text", std::u16string(u"hello")},
        {"ntext", std::u16string(u"ok")},
        {"image", MssqlBytes{9, 8}},
        {"text_null", MssqlValue()},
        {"variant_int", 42LL},
        {"variant_nvarchar", std::u16string(u"hi")},
        {"variant_decimal", 123.45},
        {"variant_tinyint", 7LL},
        {"variant_datetime2", dt(2024, 1, 1, 13, 30, 15, 500000)},
        {"variant_null", MssqlValue()},
    };
    return m;
}

// Two doubles are compared with a tolerance, since scaled decimals and money need not be exact in
// binary. Other pairs, including a double against another kind, are compared by their text.
void expectValue(const MssqlValue& got, const MssqlValue& want, const std::string& name) {
    if (std::holds_alternative<double>(want) && std::holds_alternative<double>(got))
        EXPECT_NEAR(std::get<double>(got), std::get<double>(want), 1e-9) << name;
    else
        EXPECT_EQ(toString(got), toString(want)) << name << " (kind " << got.index() << ")";
    // Text alone can't tell the kinds apart: the string "[1, 2, 3]" and the bytes 1, 2, 3 print
    // the same, and both are expected results in the edge-value test.
    EXPECT_EQ(got.index(), want.index()) << name;
}

// The bare token stream, without packet headers, so that callers can frame the same payload at
// different packet sizes.
Bytes allTypesAnswer() {
    Reply r;
    tdsfixture::replyAllTypes(r);
    return r.bytes();
}

// Runs a script against a fresh Reply and returns its token bytes, which still have to be framed
// before decoding.
Bytes answer(const std::function<void(Reply&)>& script) {
    Reply r;
    script(r);
    return r.bytes();
}

}  // namespace

// The answer has two rows: the first carries a value for each catalogue type, the second is an
// NBCROW in which each column is null. Columns come in catalogue order, so one index serves the
// catalogue and both rows.
TEST(Types, EveryWireFormDecodesToItsValue) {
    MssqlResult result = decodeAnswer(frame(allTypesAnswer()));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.affected, 2);
    const auto& catalogue = tdsfixture::typeCatalogue();
    ASSERT_EQ(result[0].size(), catalogue.size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        auto want = expectedTypes().find(catalogue[i].name);
        // Stops the test before want is dereferenced when a catalogue type has no expected value.
        ASSERT_NE(want, expectedTypes().end()) << catalogue[i].name;
        expectValue(result[0][i], want->second, catalogue[i].name);
        EXPECT_TRUE(isNull(result[1][i])) << catalogue[i].name << " in the NBCROW";
    }
    // A column after a UDT, a TEXT (with its table name) and a variant is read in place.
    EXPECT_EQ(toString(result[0]["nvarchar"]), "Tea");
}

// With an 8-byte header, a packet size of 9 leaves one payload byte per packet, so lengths and
// values are split wherever they can be. Size 10 leaves two bytes, 17 leaves nine and 512 leaves
// 504.
TEST(Types, AnswersCutAtEveryByteDecodeTheSame) {
    Bytes payload = allTypesAnswer();
    // Taken from the row that holds values; the row of nulls would hide a decoding difference.
    std::string whole = decodeAnswer(frame(payload))[0].toString();
    for (std::size_t packet : {9u, 10u, 17u, 512u})
        EXPECT_EQ(decodeAnswer(frame(payload, packet), 1)[0].toString(), whole) << packet;
}

// A datetime tick is 1/300 second, rounded to whole milliseconds: one tick is 3.33 ms and gives
// 3000 microseconds, two are 6.67 ms and give 7000. A day count of -1 is the day before
// 1900-01-01. Values of an unusual length are kept as their bytes, or as text for a guid, and are
// not refused.
TEST(Types, DecimalDateTimeAndGuidEdgeValues) {
    struct Case {
        const char* name;
        // Both are raw wire bytes, with the value starting at its own length. In the 38-digit
        // decimal, length 17 and sign 1 are followed by a little-endian number whose ninth byte is
        // 1, which is 2^64 or 18446744073709551616. For the time at scale 0, 0x3C is 60 whole
        // seconds, so 00:01:00.
        Bytes typeInfo, value;
        MssqlValue want;
    } cases[] = {
        {"datetime ticks 1", {0x3D}, {0, 0, 0, 0, 1, 0, 0, 0}, dt(1900, 1, 1, 0, 0, 0, 3000)},
        {"datetime ticks 2", {0x3D}, {0, 0, 0, 0, 2, 0, 0, 0}, dt(1900, 1, 1, 0, 0, 0, 7000)},
        {"datetime before 1900", {0x3D}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, dt(1899, 12, 31)},
        {"guid of 3 bytes", {0x24, 16}, {3, 1, 2, 3}, std::u16string(u"[1, 2, 3]")},
        {"intn of 3 bytes", {0x26, 8}, {3, 1, 2, 3}, MssqlBytes{1, 2, 3}},
        {"decimal 38 digits",
         {0x6A, 17, 38, 0},
         {17, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         18446744073709551616.0},
        {"time scale 0", {0x29, 0}, {3, 0x3C, 0, 0}, dt(0, 1, 1, 0, 1, 0)},
    };
    for (const auto& c : cases) {
        Bytes body = answer([&](Reply& r) {
            r.columns({ColumnSpec::raw(u"v", c.typeInfo)}).row({RawValue{c.value}}).doneCount(1);
        });
        expectValue(decodeAnswer(frame(body))[0][0], c.want, c.name);
    }
}

// The affected total adds up the counts of all DONE tokens that carry one, while the rows come
// from the first result set. Two selects of 2 and 3 rows therefore give 2 rows and 5 affected.
TEST(Tokens, RowCountsAndResultSets) {
    // Writes one complete result set with ids from 1 upwards.
    auto select = [](Reply& r, int rows) {
        r.columns({ColumnSpec::intN(u"id", 4)});
        for (int i = 0; i < rows; ++i) r.row({std::int64_t{i + 1}});
        // Status 0x11 joins 0x10 (the count is valid) and 0x01 (more follows), so a script that
        // uses this must still add a closing DONE without the 0x01 bit.
        r.done(0x11, static_cast<std::uint64_t>(rows));
    };
    struct Case {
        const char* name;
        std::function<void(Reply&)> script;
        std::size_t rows;
        long long affected;
    } cases[] = {
        {"update of 3", [](Reply& r) { r.doneCount(3); }, 0, 3},
        {"update of 0", [](Reply& r) { r.doneCount(0); }, 0, 0},
        {"insert then identity",
         [&](Reply& r) {
             // 0xFF makes this a DONEINPROC. Its count of 1, the select's 1 and the closing DONE's
             // 1 make the expected 3.
             r.done(0x11, 1, 0xFF);
             select(r, 1);
             r.done(0x10, 1);
         },
         1, 3},
        {"two selects",
         [&](Reply& r) {
             select(r, 2);
             select(r, 3);
             // Status 0 has no count bit, so this DONE ends the answer and adds nothing to the
             // total.
             r.done(0, 0);
         },
         2, 5},
        {"select of nothing",
         [&](Reply& r) {
             select(r, 0);
             r.done(0, 0);
         },
         0, 0},
        {"no metadata",
         [](Reply& r) {
             // A column count of 0xFFFF means that no metadata follows, so it must not be read as
             // 65535 columns.
             r.raw({0x81, 0xFF, 0xFF}).doneCount(0);
         },
         0, 0},
        {"counts past 2^63",
         [](Reply& r) { r.done(0x11, 1ULL << 62).done(0x11, 1ULL << 62).doneCount(~0ULL); }, 0,
         std::numeric_limits<long long>::max()},
        {"info, order, return status and value",
         [&](Reply& r) {
             r.info(5701, u"hello");
             select(r, 1);
             // ORDER, RETURNSTATUS and RETURNVALUE have to be consumed to their exact length, or
             // the next token would be read from the middle of one. They add neither rows nor
             // counts.
             r.raw({0xA9, 0x02, 0x00, 0x01, 0x00});
             r.raw({0x79, 0, 0, 0, 0});
             r.raw({0xAC, 0x01, 0x00, 0x01, 'x', 0x00, 0x01, 0, 0, 0,
                    0,    0x00, 0x00, 0x26, 4,   4,    9,    0, 0, 0});
             r.done(0, 0, 0xFE);
         },
         1, 1},
    };
    for (const auto& c : cases) {
        MssqlResult result = decodeAnswer(frame(answer(c.script)));
        EXPECT_EQ(result.rows.size(), c.rows) << c.name;
        EXPECT_EQ(result.affected, c.affected) << c.name;
        // Emptiness follows the rows and not the count: the update of 3 affects three rows and is
        // still empty.
        EXPECT_EQ(result.isEmpty(), c.rows == 0) << c.name;
    }
    // insert then identity: one set with the id row and the INSERT's count still running
    MssqlResult r = decodeAnswer(frame(answer(cases[2].script)));
    EXPECT_EQ(r.toString(), "MssqlResult(1 rows, 3 affected)");
}

// A null column in an NBCROW sends no value bytes, just its bit in the bitmap. If a bit were
// misread, the columns after it would shift, which the check of all ten values would show.
TEST(Tokens, NbcRowBitmapMarksNulls) {
    std::vector<ColumnSpec> cols;
    std::vector<tdsfixture::Value> vals;
    for (int i = 0; i < 10; ++i) {
        // The name is "c" plus one digit made by adding i to the character '0', which works for up
        // to ten columns.
        cols.push_back(
            ColumnSpec::intN(u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 4));
        vals.emplace_back(std::int64_t{i});
    }
    vals[0] = std::monostate{};
    vals[2] = std::monostate{};
    Bytes body = answer([&](Reply& r) { r.columns(cols).nbcRow(vals).doneCount(1); });
    // Finds the first 0xD2 byte in the body, so the column metadata ahead of the row must not
    // contain that byte.
    auto nbc = std::find(body.begin(), body.end(), 0xD2);
    ASSERT_LT(nbc + 2, body.end());
    // Column i is bit i, lowest first: nulls in columns 0 and 2 give 1 + 4 = 5. Columns 8 and 9
    // need the second byte, which stays 0.
    EXPECT_EQ(nbc[1], 0x05);  // the 2-byte bitmap
    EXPECT_EQ(nbc[2], 0x00);
    MssqlRow row = decodeAnswer(frame(body))[0];
    EXPECT_EQ(row.toString(),
              "{c0: null, c1: 1, c2: null, c3: 3, c4: 4, c5: 5, c6: 6, c7: 7, c8: 8, c9: 9}");
}

// An ERROR token doesn't stop the reading. The stream is read on to the final DONE, and then the
// last error, 2627 and not 547, is raised.
TEST(Tokens, ServerErrorsAreRaisedAfterTheFinalDone) {
    Bytes body = answer([](Reply& r) {
        r.columns({ColumnSpec::intN(u"id", 4)}).row({std::int64_t{1}});
        r.error(547, u"first").error(2627, u"second").done(0x02, 0);
    });
    ScriptedTransport t(frame(body));
    // Made by hand instead of through decodeAnswer, because the buffer's position is checked after
    // the throw.
    TdsBuffer buf(&t);
    try {
        TokenStream(buf).processQueryResponse();
        FAIL() << "no error";
    } catch (const MssqlException& e) {
        EXPECT_EQ(e.number(), 2627);
        EXPECT_EQ(e.message(), u"second");
        EXPECT_EQ(e.toString(), "MssqlException(2627): second");
    }
    EXPECT_TRUE(buf.endOfMessage());  // read to its end: the connection stays in step
}

// The descriptor is kept in the buffer and not in the TokenStream: it outlives the stream that
// read the begin, and a later stream on the same buffer sets it back to 0 at the commit.
TEST(Tokens, TransactionDescriptorFollowsEnvChanges) {
    ScriptedTransport t(
        frame(answer([](Reply& r) { r.beginTransaction(0x1122334455667788ULL).done(0, 0); })));
    TdsBuffer buf(&t);
    TokenStream(buf).processQueryResponse();
    EXPECT_EQ(buf.transactionDescriptor(), 0x1122334455667788LL);
    ScriptedTransport t2(frame(answer([](Reply& r) { r.commitTransaction().done(0, 0); })));
    // The first transport held just the one answer, so the commit arrives through a second one
    // while the buffer keeps its state.
    buf.replaceSocket(&t2);
    TokenStream(buf).processQueryResponse();
    EXPECT_EQ(buf.transactionDescriptor(), 0);
}

// Each body breaks one rule, and the expected message tells which check caught it. Lengths are
// tested before the data is read: the value over 64 MiB is refused for its size although its bytes
// are absent, where reading on would report an ended stream.
TEST(Tokens, MalformedAnswersAreProtocolFaults) {
    // An NVARCHAR type with a maximum of 0x0020 = 32 bytes, followed by its five collation bytes.
    const Bytes nvarcharTi = {0xE7, 0x20, 0x00, 0x09, 0x04, 0xD0, 0x00, 0x34};
    // Wraps a type and a value in an otherwise valid one-row answer, so the fault can only come
    // from those two.
    auto one = [](const Bytes& ti, const Bytes& value) {
        Reply r;
        r.columns({ColumnSpec::raw(u"v", ti)}).row({RawValue{value}}).doneCount(1);
        return r.bytes();
    };
    struct Case {
        const char* name;
        // The whole token stream. Lengths are little-endian: the PLP chunk's 01 00 00 04 is
        // 0x04000001, or 67108865 bytes, one more than 64 MiB. A column count of 0xFFFE is a real
        // count, unlike 0xFFFF, so the missing columns end the stream too early.
        Bytes body;
        const char* message;
    } cases[] = {
        {"row first",
         {0xD1, 0x01, 0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "ROW token before COLMETADATA"},
        {"nbcrow first", {0xD2, 0x00}, "NBCROW token before COLMETADATA"},
        {"unknown token", {0x42}, "Unexpected token 0x42 in query response"},
        {"login token", {0xAD}, "Unexpected token 0xad in query response"},
        {"unknown type", {0x81, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0x99}, "Unknown typeId: 0x99"},
        {"decimal length 7", one({0x6A, 7, 10, 2}, {}), "Decimal value of length 7"},
        {"decimal value length 6", one({0x6A, 9, 10, 2}, {6, 1, 0, 0, 0, 0, 0}),
         "Decimal value of length 6"},
        {"decimal scale 39", one({0x6A, 17, 38, 39}, {}), "Decimal scale over 38"},
        {"time scale 8", one({0x29, 8}, {}), "Time scale over 7"},
        {"datetime2 of 2 bytes", one({0x2A, 7}, {2, 0, 0}), "Datetime2 value of length 2"},
        {"time of 6 bytes", one({0x29, 7}, {6, 0, 0, 0, 0, 0, 0}), "Time value of length 6"},
        {"variant scale 9",
         one({0x62, 0x50, 0x1F, 0, 0}, {11, 0, 0, 0, 0x2A, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0}),
         "Time scale over 7"},
        {"variant properties past its length",
         one({0x62, 0x50, 0x1F, 0, 0}, {4, 0, 0, 0, 0xE7, 7, 0, 0}),
         "Variant value runs past its length"},
        {"variant properties too few", one({0x62, 0x50, 0x1F, 0, 0}, {4, 0, 0, 0, 0xE7, 2, 0, 0}),
         "Variant properties runs past its length"},
        {"variant int of 3 bytes", one({0x62, 0x50, 0x1F, 0, 0}, {5, 0, 0, 0, 0x38, 0, 1, 2, 3}),
         "Variant value of the wrong length"},
        {"odd nvarchar", one(nvarcharTi, {3, 0, 'a', 0, 'b'}), "Odd byte count in UCS-2 text"},
        {"odd plp nvarchar",
         one({0xE7, 0xFF, 0xFF, 9, 4, 0xD0, 0, 0x34},
             {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0}),
         "Odd byte count in UCS-2 text"},
        {"plp chunk over 64 MiB",
         one({0xA5, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x04}),
         "Value longer than 64 MiB"},
        {"text over 64 MiB",
         one({0x23, 0xFF, 0xFF, 0xFF, 0x7F, 9, 4, 0xD0, 0, 0x34},
             {1, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF}),
         "Value longer than 64 MiB"},
        {"variant over 64 MiB", one({0x62, 0x50, 0x1F, 0, 0}, {0xF0, 0xFF, 0xFF, 0xFF}),
         "Value longer than 64 MiB"},
        {"date of 2 bytes", one({0x28}, {2, 0, 0}), "Date value of length 2"},
        {"columns announced, none sent", {0x81, 0xFE, 0xFF}, "TDS stream ended unexpectedly"},
        {"envchange value past its token",
         {0xE3, 0x03, 0x00, 0x01, 0x05, 'a'},
         "ENVCHANGE token runs past its length"},
        {"error message past its token",
         {0xAA, 0x0A, 0x00, 1, 0, 0, 0, 1, 16, 0x40, 0x00, 'a', 0},
         "INFO or ERROR token runs past its length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectStateError([&] { decodeAnswer(frame(c.body)); }, c.message);
    }
}

// A packet size from the server is used when it is a number in range, with 512 and 32767 accepted
// as the tested ends. Text, sizes that are too small and sizes from 32768 up leave the default of
// 4096.
TEST(Login, AnswerTokensAndPacketSizes) {
    struct Case {
        std::u16string size;
        int want;
    } cases[] = {{u"8000", 8000}, {u"512", 512},    {u"32767", 32767}, {u"abc", 4096}, {u"0", 4096},
                 {u"8", 4096},    {u"32768", 4096}, {u"70000", 4096},  {u"", 4096}};
    for (const auto& c : cases) {
        Reply r;
        // The first DONE has the 0x01 bit, so reading must go on past it to reach the database
        // change and the acknowledgement.
        r.info(5701, u"changed").done(0x01, 0).envChange(1, u"velka", u"master");
        // ENVCHANGE type 4 carries the new packet size first and the old one second. The empty
        // case sends no such token, which tests the default.
        if (!c.size.empty()) r.envChange(4, c.size, u"4096");
        r.raw({0xAD, 0x0A, 0x00, 0x01, 0x74, 0, 0, 4, 0, 0, 0, 0, 0});
        r.raw({0xAE, 0x04, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF}).done(0, 0);
        ScriptedTransport t(frame(r.bytes()));
        TdsBuffer buf(&t);
        LoginResult login = TokenStream(buf).processLoginResponse();
        EXPECT_EQ(login.packetSize, c.want) << std::string(c.size.begin(), c.size.end());
        EXPECT_EQ(login.database, u"velka");
    }
}

// A refusal by the server surfaces as an MssqlException with the server's number, while a broken
// or unsuitable answer is a state error.
TEST(Login, RefusalsAndFaults) {
    Reply refused;
    refused.error(18456, u"Login failed for user 'x'.", 14).done(0x02, 0);
    ScriptedTransport t(frame(refused.bytes()));
    TdsBuffer buf(&t);
    try {
        TokenStream(buf).processLoginResponse();
        FAIL() << "no error";
    } catch (const MssqlException& e) {
        EXPECT_EQ(e.number(), 18456);
    }
    struct Case {
        // The short LOGINACK declares 6 bytes: five go to the interface and version, and the sixth
        // announces a name of 9 characters that can't fit. A DONE with no LOGINACK before it
        // counts as not acknowledged, even though it reports no error.
        Bytes body;
        const char* message;
    } cases[] = {
        {{0x81}, "Unexpected token 0x81 during login"},
        {{0xAD, 0x06, 0x00, 0x01, 0x74, 0, 0, 4, 0x09}, "LOGINACK token runs past its length"},
        {{0xAE, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}, "Value longer than 64 MiB"},
        {{0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "The server did not acknowledge the login"},
        {{0xAD, 0x0A, 0x00, 0x01, 0x74, 0, 0, 4, 0, 0, 0, 0, 0,  // LOGINACK
          0xFF, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  // DONEINPROC: not the end
          0xFD, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  // the final DONE
          0xFD, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0},
         "The answer continues after its final DONE token"},
        {{0xAD, 0x0A, 0x00, 0x01, 0x71, 0, 0, 1, 0, 0, 0, 0, 0},
         "The server speaks TDS 7.1; this client needs TDS 7.4 (SQL Server 2012 or later)"},
    };
    for (const auto& c : cases) {
        // A new transport and buffer per case, so bytes left over from a fault can't reach the
        // next one.
        ScriptedTransport s(frame(c.body));
        TdsBuffer b(&s);
        expectStateError([&] { TokenStream(b).processLoginResponse(); }, c.message);
    }
}

// Text lengths count characters while offsets count bytes, two for each character. The fixed part
// ends at 94, so a host of 3 characters puts the user at 100, and a user of 2 puts the password at
// 104.
TEST(Login, Login7LayoutAndLengthLimits) {
    ScriptedTransport t({});
    TdsBuffer buf(&t);
    Login7::send(buf, LoginConfig{u"abc", u"sa", u"", u"app", u"srv", u"db"});
    const Bytes& w = t.written();
    // Reads a little-endian 16-bit field at an offset within LOGIN7, skipping the 8-byte packet
    // header.
    auto at = [&](std::size_t off) { return w[8 + off] | (w[8 + off + 1] << 8); };
    EXPECT_EQ(w[0], 0x10);
    EXPECT_EQ(at(36), 94);   // host
    EXPECT_EQ(at(40), 100);  // user
    EXPECT_EQ(at(44), 104);  // password
    EXPECT_EQ(at(46), 0);
    // The password is empty and takes no space, so the application name starts at the same offset.
    EXPECT_EQ(at(48), 104);  // application
    // The total length: 94 + 2 * 13 = 120 bytes.
    EXPECT_EQ(at(0), 94 + 2 * (3 + 2 + 0 + 3 + 3 + 2));
    // Each UTF-16LE byte has its halves swapped and is then XORed with 0xA5: 0x61 becomes 0x16 and
    // then 0xB3, and the zero high byte becomes 0xA5.
    EXPECT_EQ(Login7::obfuscate(u"a"), std::string("\xB3\xA5", 2));

    std::u16string longText(129, u'x');
    const char* names[] = {"host name", "user name", "password", "database name"};
    // The same index picks the field and its name in the message, so names and f must keep the
    // same order.
    for (int field = 0; field < 4; ++field) {
        // Built again for each field, so that one field at a time breaks the limit. 129 characters
        // are refused and 128 pass.
        LoginConfig c{u"h", u"u", u"p", u"app", u"h", u"d"};
        std::u16string* f[] = {&c.hostName, &c.userName, &c.password, &c.database};
        *f[field] = longText;
        expectStateError([&] { Login7::checkLengths(c); },
                         std::string("The ") + names[field] + " is longer than 128 characters");
        *f[field] = std::u16string(128, u'x');
        EXPECT_NO_THROW(Login7::checkLengths(c));
    }
}

// An answer starts with a table of options, each with a token byte, a big-endian offset and a
// big-endian length, and 0xFF ends it. When no usable ENCRYPTION value is found the result is 2,
// which the connection tests show leads to a refusal, so a damaged answer can't lead to an
// unencrypted login.
TEST(Prelogin, RequestAnnouncesEncryptionAndAnswersAreBounded) {
    ScriptedTransport t({});
    TdsBuffer buf(&t);
    Prelogin::send(buf);
    const Bytes& w = t.written();
    // The 8-byte header and the 80-byte payload are the 88 bytes that the ClientHello test in the
    // TLS tests skips.
    ASSERT_EQ(w.size(), 8u + 80u);
    EXPECT_EQ(w[0], 0x12);
    EXPECT_EQ(w[8 + 37], 0x01);  // ENCRYPTION on

    struct Case {
        // In the first case the entry's offset 0x0006 and length 0x0001 point at the last byte,
        // 0x03, so the result is 3. Offset 0x40 is 64 in a payload of 7 bytes.
        Bytes payload;
        std::uint8_t type;
        int encryption;
    } cases[] = {
        {{0x01, 0x00, 0x06, 0x00, 0x01, 0xFF, 0x03}, 4, 3},
        {{0x00, 0x00, 0x06, 0x00, 0x01, 0xFF, 0x03}, 4, 2},  // no ENCRYPTION option
        {{0x01, 0x00, 0x40, 0x00, 0x01, 0xFF}, 4, 2},        // offset past the payload: skipped
        {{0x01, 0x00}, 4, 2},                                // a table cut short
    };
    for (const auto& c : cases) {
        ScriptedTransport s(frame(c.payload, 4096, c.type));
        TdsBuffer b(&s);
        EXPECT_EQ(Prelogin::read(b).encryption, c.encryption);
    }
    ScriptedTransport wrongType(frame({0xFF}, 4096, 0x12));
    TdsBuffer b1(&wrongType);
    expectStateError([&] { Prelogin::read(b1); }, "Expected PRELOGIN response (type 4), got 18");
    // 70 KiB of PRELOGIN answer in many packets: refused, not collected.
    Bytes huge;
    for (int i = 0; i < 20; ++i) {
        Bytes part = frame(Bytes(4000, 0), 4096);
        // Each part was framed as a message of its own. Clearing the end-of-message status on all
        // but the last joins them into one answer of 20 * 4000 = 80000 bytes, over the limit of
        // 65536.
        part[1] = i == 19 ? 1 : 0;
        huge.insert(huge.end(), part.begin(), part.end());
    }
    ScriptedTransport big(huge);
    TdsBuffer b2(&big);
    expectStateError([&] { Prelogin::read(b2); }, "PRELOGIN answer longer than 64 KiB");
}

// A text's length decides its declaration: 4000 characters still fit nvarchar(4000), while 4001
// need nvarchar(max). A null has no kind to go by and is declared as nvarchar(max).
TEST(Rpc, DeclarationsFollowTheValueKinds) {
    MssqlParams params = {{u"n", MssqlValue()},
                          {u"i", 5LL},
                          {u"f", 1.5},
                          {u"b", true},
                          {u"t", std::u16string(4000, u'x')},
                          {u"long", std::u16string(4001, u'x')},
                          {u"d", dt(2024, 1, 1)},
                          {u"bytes", MssqlBytes{}}};
    EXPECT_EQ(
        RpcRequest::buildParamDecl(params),
        u"@n nvarchar(max), @i bigint, @f float, @b bit, @t nvarchar(4000), @long nvarchar(max), "
        u"@d datetime2, @bytes varbinary(max)");
    // Days are counted from 0001-01-01 as day 0.
    EXPECT_EQ(RpcRequest::daysSinceYear1(2024, 1, 1), 738885);
    EXPECT_EQ(RpcRequest::daysSinceYear1(1, 1, 1), 0);
}

TEST(Values, TextForms) {
    EXPECT_EQ(toString(MssqlValue()), "null");
    EXPECT_EQ(toString(MssqlValue(MssqlBytes{1, 255})), "[1, 255]");
    EXPECT_EQ(toString(MssqlValue(0.1)), "0.1");
    EXPECT_EQ(toString(MssqlValue(dt(2024, 2, 29, 23, 59, 59, 999999))),
              "2024-02-29T23:59:59.999999Z");
    // Converts a day number to a date and back. The values cover both ends of the range, with
    // 3652058 being 9999-12-31, and the first days of March in year 1, where the length of
    // February matters.
    for (std::int64_t days : {0LL, 59LL, 60LL, 738885LL, 3652058LL}) {
        MssqlDateTime d = MssqlDateTime::fromDaysSinceYear1(days);
        EXPECT_EQ(MssqlDateTime::daysSinceYear1(d.year, d.month, d.day), days);
    }
    EXPECT_TRUE(trustServerCertificateIn("Server=x;TrustServerCertificate=true"));
    // Keys and values match without regard to case or surrounding blanks, and "yes" counts as
    // true. A string without the key means false.
    EXPECT_TRUE(trustServerCertificateIn(" trustservercertificate = YES ;"));
    EXPECT_FALSE(trustServerCertificateIn("TrustServerCertificate=false"));
    EXPECT_FALSE(trustServerCertificateIn("Encrypt=true"));
}
