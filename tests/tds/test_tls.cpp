// Encryption: what the PRELOGIN answer decides and which certificates are accepted.

#include "tds_test_support.h"

using namespace tds;
using tdsfixture::Certificate;
using tdstest::expectStateError;

namespace {

// Each test configures the fixture's server through its options, connects to it, and checks either
// an open connection or the text of the failure. The server object lives through a whole loop, so
// options are set again before each connect and its login list keeps growing. The refusal loops
// therefore compare the list's size before and after a failed attempt, which shows that no
// credentials were sent. The packet test looks instead at the raw bytes the server recorded.
class Tls : public tdstest::FixtureTest {};

}  // namespace

// PRELOGIN encryption values 1 (on) and 3 (required) lead to a login. 0 (off), 2 (not supported)
// and values outside the protocol end before it. The last row offers encryption but answers with
// packet type 0x12, which the message reports in decimal as 18.
TEST_F(Tls, OnlyServersThatEncryptGetALogin) {
    struct Case {
        int encryption;
        std::uint8_t type;
        const char* error;  // nullptr: connects
    } cases[] = {
        {1, 0x04, nullptr},
        {3, 0x04, nullptr},
        {0, 0x04, "The server does not offer encryption; the login was not sent"},
        {2, 0x04, "The server does not offer encryption; the login was not sent"},
        {-1, 0x04, "The server does not offer encryption; the login was not sent"},
        {7, 0x04, "The server does not offer encryption; the login was not sent"},
        {1, 0x12, "Expected PRELOGIN response (type 4), got 18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encryption);
        tdsfixture::ServerOptions o;
        o.encryption = c.encryption;
        o.preloginType = c.type;
        server.setOptions(o);
        // Read before connecting, since accepted cases earlier in the loop have already left
        // logins in the list.
        std::size_t logins = server.logins().size();
        if (c.error) {
            expectStateError([&] { connect(); }, c.error);
            EXPECT_EQ(server.logins().size(), logins);
        } else {
            EXPECT_TRUE(connect()->isOpen());
            EXPECT_TRUE(server.logins().back().overTls);
        }
    }
}

TEST_F(Tls, CertificatesAreVerifiedBeforeAnyLogin) {
    struct Case {
        Certificate cert;
        std::string host;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {Certificate::Good, "127.0.0.1", nullptr},
        {Certificate::Good, "localhost", nullptr},
        {Certificate::OtherHost, "127.0.0.1", "TLS handshake failed: IP address mismatch"},
        {Certificate::OtherHost, "localhost", "TLS handshake failed: hostname mismatch"},
        {Certificate::UnknownCa, "127.0.0.1",
         "TLS handshake failed: unable to get local issuer certificate"},
        {Certificate::Expired, "127.0.0.1", "TLS handshake failed: certificate has expired"},
        {Certificate::SelfSigned, "127.0.0.1", "TLS handshake failed: self-signed certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + " " + std::to_string(static_cast<int>(c.cert)));
        tdsfixture::ServerOptions o;
        o.certificate = c.cert;
        server.setOptions(o);
        std::size_t logins = server.logins().size();
        if (c.reason) {
            expectStateError([&] { connect(c.host); }, c.reason);
            EXPECT_EQ(server.logins().size(), logins);
        } else {
            EXPECT_TRUE(connect(c.host)->isOpen());
        }
    }
}

// Skipping the certificate check must not turn off TLS: the login still arrives encrypted, and one
// log entry says the server was not verified.
TEST_F(Tls, TrustServerCertificateKeepsEncryptionAndWarns) {
    tdsfixture::ServerOptions o;
    o.certificate = Certificate::SelfSigned;
    server.setOptions(o);
    MssqlOptions opts = clientOptions();
    opts.trustServerCertificate = true;
    auto c = connect(opts);
    EXPECT_TRUE(c->isOpen());
    EXPECT_TRUE(server.logins().back().overTls);
    // An ASSERT, because the next lines index logged[0].
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("not verified"), std::string::npos);
    // The opposite of the check above: npos is wanted here, so this text must not appear in the
    // warning.
    EXPECT_EQ(logged[0].find("S3cret"), std::string::npos);
    // Without the opt-out the same server is refused.
    expectStateError([&] { connect(); }, "TLS handshake failed: self-signed certificate");
}

TEST_F(Tls, TheClientHelloTravelsInAPreloginPacket) {
    connect();
    tdsfixture::Bytes fromClient;
    // Keeps the client's direction and joins its chunks, so the offsets below don't depend on how
    // the bytes were split in transit.
    for (const auto& chunk : server.wire())
        if (chunk.fromClient)
            fromClient.insert(fromClient.end(), chunk.bytes.begin(), chunk.bytes.end());
    // Room for the first packet (88 bytes), the second packet's 8-byte header and the first 6 TLS
    // bytes, as the highest index read below is hello[13].
    ASSERT_GT(fromClient.size(), 88u + 8u + 6u);
    const std::uint8_t* hello = fromClient.data() + 88;  // after the 80-byte PRELOGIN request
    EXPECT_EQ(hello[0], 0x12);                           // PRELOGIN
    EXPECT_EQ(hello[1], 0x01);                           // end of message
    EXPECT_EQ(hello[6], 1);                              // packet id
    EXPECT_EQ(hello[8], 0x16);                           // a TLS handshake record
    EXPECT_EQ(hello[8 + 5], 0x01);                       // ClientHello
    // The packet length is big-endian and counts its own 8-byte header.
    std::size_t length = (hello[2] << 8) | hello[3];
    // The packet holds exactly one TLS record: a record body of 200 bytes gives 8 + 5 + 200 = 213.
    EXPECT_EQ(length, 8u + 5u + ((hello[8 + 3] << 8) | hello[8 + 4]));
}

// The client speaks TLS 1.2 (0x0303), so a minimum of 0x0304 leaves no shared version. An alert,
// wrapped or bare, lets the client name that cause; a silent close proves less, so its message
// says "may".
TEST_F(Tls, AServerOfferingOnlyTls13IsToldApartFromAClosedConnection) {
    const std::string noVersion =
        "TLS handshake failed: the server and the client share no TLS version (the client "
        "speaks TLS 1.2)";
    struct Case {
        const char* name;
        int minVersion, maxVersion;
        tdsfixture::TlsRefusal refusal;
        std::string error;  // empty: connects
    } cases[] = {
        {"TLS 1.2 and 1.3", 0x0303, 0x0304, tdsfixture::TlsRefusal::Wrapped, ""},
        {"1.3 only, its alert in a PRELOGIN packet", 0x0304, 0x0304,
         tdsfixture::TlsRefusal::Wrapped, noVersion},
        {"1.3 only, its alert bare", 0x0304, 0x0304, tdsfixture::TlsRefusal::Bare, noVersion},
        {"1.3 only, closing without a word", 0x0304, 0x0304, tdsfixture::TlsRefusal::Silent,
         "TLS handshake failed: the server closed the connection (it may share no TLS version "
         "with the client, which speaks TLS 1.2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tdsfixture::ServerOptions o;
        o.tlsMinVersion = c.minVersion;
        o.tlsMaxVersion = c.maxVersion;
        o.tlsRefusal = c.refusal;
        server.setOptions(o);
        std::size_t logins = server.logins().size();
        if (c.error.empty()) {
            EXPECT_TRUE(connect()->isOpen());
        } else {
            expectStateError([&] { connect(); }, c.error);
            EXPECT_EQ(server.logins().size(), logins);
        }
    }
}
