// Packet framing: how messages leave as packets and how packets read back as one stream.

#include <thread>

#include "tds_test_support.h"

using namespace tds;
using tdstest::Bytes;
using tdstest::expectStateError;
using tdstest::frame;

namespace {

// Checks TdsBuffer on its own, without a server or TLS, by feeding it fixed bytes or collecting
// what it writes. On the way out, send() builds a message and packetsOf() splits the result back
// into headers, so lengths, ids and status bits can be compared. On the way in, hand-written
// packets are read back as one stream, including streams that break off. The last tests use a pair
// of connected in-memory ends, where one side's close or timeout must reach the other.
struct PacketHeader {
    std::uint8_t type, status;
    std::size_t length;
    std::uint8_t id;
};

// Steps from header to header by the length field, which is big-endian and includes the 8 header
// bytes: 10 00 is 4096. It relies on well-formed input, as a length of 0 would keep it in place.
std::vector<PacketHeader> packetsOf(const Bytes& wire) {
    std::vector<PacketHeader> out;
    for (std::size_t at = 0; at + 8 <= wire.size();) {
        PacketHeader h{wire[at], wire[at + 1],
                       static_cast<std::size_t>((wire[at + 2] << 8) | wire[at + 3]), wire[at + 6]};
        out.push_back(h);
        at += h.length;
    }
    return out;
}

// The packet size is set before beginPacket(), and finishPacket() must come last, since it sends
// what is still buffered as the final packet.
Bytes send(std::size_t payloadBytes, int packetSize) {
    ScriptedTransport t({});
    TdsBuffer buf(&t);
    buf.setPacketSize(packetSize);
    buf.beginPacket();
    for (std::size_t i = 0; i < payloadBytes; ++i) buf.writeByte(static_cast<unsigned>(i));
    buf.finishPacket(0x01);
    return t.written();
}

}  // namespace

TEST(Framing, MessagesLeaveAsPacketsOfThePacketSize) {
    struct Case {
        std::size_t payload;
        int packetSize;
        // Each packet carries its size less 8 bytes. 10000 bytes at 4096 make 4088 + 4088 + 1824,
        // the last being 1832 with its header. A payload of exactly 4088 must not leave an empty
        // packet behind, while an empty message still sends one.
        std::vector<std::size_t> lengths;
    } cases[] = {
        {10000, 4096, {4096, 4096, 1832}}, {0, 4096, {8}},           {4088, 4096, {4096}},
        {4089, 4096, {4096, 9}},           {8000, 8000, {8000, 16}},
    };
    for (const auto& c : cases) {
        auto packets = packetsOf(send(c.payload, c.packetSize));
        ASSERT_EQ(packets.size(), c.lengths.size()) << c.payload;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].type, 0x01);
            EXPECT_EQ(packets[i].length, c.lengths[i]) << c.payload << " packet " << i;
            EXPECT_EQ(packets[i].id, i + 1);
            // Status 1 marks the end of the message, so it may appear on the last packet and
            // nowhere before it.
            EXPECT_EQ(packets[i].status, i + 1 == packets.size() ? 1 : 0);
        }
    }
}

TEST(Framing, PacketIdsWrapAt255AndRestartWithEachMessage) {
    ScriptedTransport t({});
    TdsBuffer buf(&t);
    buf.setPacketSize(512);
    for (int message = 0; message < 2; ++message) {
        buf.beginPacket();
        // 504 is 512 less the header, so this fills exactly 300 packets, enough for the one-byte
        // id to pass 255. Ids start at 1, so index 254 has id 255 and index 255 wraps to 0.
        for (int i = 0; i < 300 * 504; ++i) buf.writeByte(0);
        buf.finishPacket(0x01);
    }
    auto packets = packetsOf(t.written());
    ASSERT_EQ(packets.size(), 600u);
    EXPECT_EQ(packets[254].id, 255);
    EXPECT_EQ(packets[255].id, 0);
    EXPECT_EQ(packets[256].id, 1);
    EXPECT_EQ(packets[300].id, 1);  // the second message starts again
}

TEST(Framing, ReadsSeeOneStreamWhateverThePacketCuts) {
    // A 16-bit value split over two packets, an empty packet between, a 64-bit all-ones value.
    Bytes wire = {0x04, 0x00, 0x00, 0x09, 0,    0,    1,    0,   0x34,  // first byte of 0x1234
                  0x04, 0x00, 0x00, 0x08, 0,    0,    2,    0,          // empty packet
                  0x04, 0x01, 0x00, 0x11, 0,    0,    3,    0,   0x12,
                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Varies how many bytes the transport hands over at a time. Reads of 1 and 3 bytes also cut
    // the headers apart, which must not change the result.
    for (std::size_t chunk : {0, 1, 3}) {
        ScriptedTransport t(wire, chunk);
        TdsBuffer buf(&t);
        EXPECT_EQ(buf.beginRead(), 0x04);
        EXPECT_EQ(buf.readUint16LE(), 0x1234);
        // The value comes back signed, so 64 set bits read as -1.
        EXPECT_EQ(buf.readUint64LE(), -1);
        EXPECT_TRUE(buf.endOfMessage());
        expectStateError([&] { buf.readUint8(); }, "TDS stream ended unexpectedly");
    }
}

TEST(Framing, AStreamThatEndsGivesTheFixedMessages) {
    struct Case {
        Bytes wire;
        // With 0 the failure is already in beginRead(). With 3, the two payload bytes are read and
        // the third read fails.
        std::size_t reads;
        const char* message;
    } cases[] = {
        {{}, 0, "Connection closed mid-header"},
        {{0x04, 0x00, 0x00}, 0, "Connection closed mid-header"},
        {{0x04, 0x00, 0x00, 0x0A, 0, 0, 1, 0, 1, 2},
         3,
         "Connection closed mid-header"},  // between packets
        {{0x04, 0x00, 0x00, 0x10, 0, 0, 1, 0, 1, 2},
         3,
         "Connection closed mid-header"},  // mid-payload
        {{0x04, 0x01, 0x00, 0x10, 0, 0, 1, 0, 1, 2},
         3,
         "TDS stream ended unexpectedly"},  // last packet short
    };
    for (const auto& c : cases) {
        ScriptedTransport t(c.wire);
        TdsBuffer buf(&t);
        expectStateError(
            [&] {
                buf.beginRead();
                for (std::size_t i = 0; i < c.reads; ++i) buf.readUint8();
            },
            c.message);
    }
}

TEST(Framing, LengthsFromTheWireNeverReserveMemoryAhead) {
    // A value announced as 60 MiB in a message that holds 2 bytes fails at the end of the
    // stream, and one announced past 64 MiB fails at once.
    Bytes wire = frame({1, 2});
    ScriptedTransport t(wire);
    TdsBuffer buf(&t);
    buf.beginRead();
    expectStateError([&] { buf.view(60u << 20); }, "TDS stream ended unexpectedly");
    ScriptedTransport t2(wire);
    TdsBuffer buf2(&t2);
    buf2.beginRead();
    // One byte over the cap, refused for its size alone. The 60 MiB above is under the cap, so
    // there the missing bytes are what fails.
    expectStateError([&] { buf2.view((64u << 20) + 1); }, "Value longer than 64 MiB");
}

TEST(MemoryPipe, CarriesBytesBothWaysAndCloseWakesAReader) {
    auto [client, server] = makeMemoryPipe();
    const std::uint8_t hello[] = {1, 2, 3};
    client->write(hello, 3, Deadline::max());
    std::uint8_t got[3] = {};
    EXPECT_EQ(readExact(*server, got, 3, Deadline::max()), 3u);
    EXPECT_EQ(got[2], 3);
    expectStateError(
        [&] { server->readSome(got, 1, Clock::now() + std::chrono::milliseconds(20)); },
        "Timed out waiting for the server");
    std::thread closer([&] { client->close(); });
    // Passes whether close() runs before the read or during it; the unlimited deadline means that
    // only the close can end the wait.
    EXPECT_EQ(server->readSome(got, 1, Deadline::max()), 0u);  // the end of the stream
    closer.join();
    expectStateError([&] { client->write(hello, 1, Deadline::max()); }, "Connection closed");
}

TEST(MemoryPipe, AConnectionOverAPipeRefusesAServerThatDoesNotEncrypt) {
    auto [client, server] = makeMemoryPipe();
    // The thread gets its own copy of the shared pointer, which keeps the server's end alive for
    // as long as the thread uses it.
    std::thread peer([server = server] {
        TdsBuffer buf(server.get());
        buf.beginRead();  // the PRELOGIN request
        buf.readAll(1 << 16, "too long");
        buf.beginPacket();
        // One option: id 01, offset 00 06, length 00 01, then the FF that ends the list. The value
        // 02 sits at offset 6, right behind it.
        const Bytes answer = {0x01, 0x00, 0x06, 0x00, 0x01, 0xFF, 0x02};  // ENCRYPTION 2
        buf.writeBytes(answer.data(), answer.size());
        buf.finishPacket(0x04);
    });
    expectStateError([&] { MssqlConnection::connectOver(client, "db", 1433, u"u", u"p", u"d"); },
                     "The server does not offer encryption; the login was not sent");
    peer.join();
}
