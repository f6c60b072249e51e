#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "exception.h"
#include "transport/transport.h"

namespace tds {

// Packet framing: builds one outgoing message and cuts it into packets; on the way in it
// strips the packet headers so readers see one continuous little-endian stream per message.
// Keeps the negotiated packet size and the transaction descriptor.
class TdsBuffer {
public:
    // No single value, token or PLP total may grow past this; more is a protocol fault.
    static constexpr std::size_t kMaxValueBytes = 64u << 20;

    explicit TdsBuffer(Transport* transport) : _transport(transport) {}

    void setDeadline(Deadline deadline) { _deadline = deadline; }
    // The most payload bytes one message may bring; past it the read fails with the
    // answer-size error (MssqlOptions::maxAnswerBytes).
    void setMessageLimit(std::size_t limit) { _messageLimit = limit; }
    std::size_t messageLimit() const { return _messageLimit; }
    Deadline deadline() const { return _deadline; }
    int packetSize() const { return _packetSize; }
    void setPacketSize(int size) { _packetSize = size; }
    std::int64_t transactionDescriptor() const { return _transactionDescriptor; }
    void setTransactionDescriptor(std::int64_t d) { _transactionDescriptor = d; }
    Transport* transport() const { return _transport; }
    void replaceSocket(Transport* transport) { _transport = transport; }

    // Writing.
    void beginPacket() { _out.assign(8, 0); }
    void writeByte(unsigned v) { _out.push_back(static_cast<std::uint8_t>(v)); }
    void writeBytes(const std::uint8_t* data, std::size_t n) {
        _out.insert(_out.end(), data, data + n);
    }
    void writeBytes(std::string_view bytes) {
        writeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    void writeUint16LE(unsigned v) {
        writeByte(v & 0xFF);
        writeByte((v >> 8) & 0xFF);
    }
    void writeUint32LE(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) writeByte((v >> (8 * i)) & 0xFF);
    }
    void writeUint64LE(std::uint64_t v) {
        writeUint32LE(static_cast<std::uint32_t>(v));
        writeUint32LE(static_cast<std::uint32_t>(v >> 32));
    }
    void writeInt32LE(std::int32_t v) { writeUint32LE(static_cast<std::uint32_t>(v)); }
    void writeUcs2(std::u16string_view text) {
        for (char16_t c : text) writeUint16LE(c);
    }
    // Sends the message as packets of at most packetSize bytes, one transport write each.
    void finishPacket(std::uint8_t type);
    std::size_t outputSize() const { return _out.size() - 8; }

    // Reading.
    std::uint8_t beginRead();
    std::uint8_t packetType() const { return _packetType; }
    bool endOfMessage() const { return _endOfMessage; }
    // True when the message has no byte left; reads further packets of it (empty ones are
    // allowed) to find out.
    bool atEndOfMessage();
    // The bytes of a packet header that the stream ended (or timed out) in the middle of:
    // a server that refuses TLS may answer with a bare TLS alert shorter than a header.
    const std::vector<std::uint8_t>& shortHeader() const { return _shortHeader; }
    // Whether the last header read failed because the stream ended.
    bool endedMidHeader() const { return _endedMidHeader; }

    std::uint8_t readUint8() { return *view(1); }
    std::uint16_t readUint16LE() {
        const std::uint8_t* p = view(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t readUint32LE() {
        const std::uint8_t* p = view(4);
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::int32_t readInt32LE() { return static_cast<std::int32_t>(readUint32LE()); }
    std::int64_t readUint64LE() {
        std::uint64_t lo = readUint32LE();
        std::uint64_t hi = readUint32LE();
        return static_cast<std::int64_t>(lo | (hi << 32));
    }
    std::vector<std::uint8_t> readBytes(std::size_t n) {
        const std::uint8_t* p = view(n);
        return std::vector<std::uint8_t>(p, p + n);
    }
    void skip(std::size_t n) { view(n); }
    // n contiguous bytes of the message, valid until the next read; n is checked against
    // kMaxValueBytes, and the bytes come in as packets arrive (nothing is reserved up front).
    const std::uint8_t* view(std::size_t n) {
        if (_payload.size() - _pos < n) _fill(n);
        const std::uint8_t* p = _payload.data() + _pos;
        _pos += n;
        return p;
    }
    // The unread rest of the message; more than `limit` bytes is a protocol fault.
    std::vector<std::uint8_t> readAll(std::size_t limit, const char* tooLong);

private:
    void _fill(std::size_t n);
    void _readNextPacket();
    void _readHeader(std::uint8_t* h);

    Transport* _transport;
    Deadline _deadline = Deadline::max();
    int _packetSize = 4096;
    std::int64_t _transactionDescriptor = 0;
    std::vector<std::uint8_t> _out;
    std::vector<std::uint8_t> _payload;
    std::size_t _pos = 0;
    bool _endOfMessage = false;
    std::uint8_t _packetType = 0;
    std::size_t _messageLimit = SIZE_MAX;
    std::size_t _messageBytes = 0;
    std::vector<std::uint8_t> _shortHeader;
    bool _endedMidHeader = false;
};

}  // namespace tds
