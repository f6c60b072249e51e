/*
 * Cuts an outgoing message into packets with 8-byte headers, and joins the payloads of incoming
 * packets into one stream. On the way in, _payload holds the bytes received and _pos marks the
 * first unread one; reads that need more pull packets until enough has arrived or the message
 * ends. beginRead must start each incoming message, since it resets the position, the end flag and
 * the byte count.
 */
#include "tds/tds_buffer.h"

#include <algorithm>

namespace tds {

void TdsBuffer::finishPacket(std::uint8_t type) {
    // beginPacket put 8 placeholder bytes at the front of _out; without them this subtraction
    // would wrap.
    const std::size_t payload = _out.size() - 8;
    const std::size_t maxChunk = static_cast<std::size_t>(_packetSize) - 8;
    std::size_t offset = 0;
    std::uint8_t id = 1;
    std::vector<std::uint8_t> packet;
    // The body runs at least once, so an empty message still sends a packet with the end flag. At
    // packet size 4096, a payload of 5000 goes as 4088 and 912 bytes, with ids 1 and 2; the id
    // wraps from 255 to 0.
    do {
        std::size_t chunk = std::min(maxChunk, payload - offset);
        bool last = offset + chunk == payload;
        std::size_t length = chunk + 8;
        packet.resize(length);
        packet[0] = type;
        packet[1] = last ? 0x01 : 0x00;
        packet[2] = static_cast<std::uint8_t>(length >> 8);
        packet[3] = static_cast<std::uint8_t>(length & 0xFF);
        packet[4] = packet[5] = 0;
        packet[6] = id;
        packet[7] = 0;
        std::memcpy(packet.data() + 8, _out.data() + 8 + offset, chunk);
        _transport->write(packet.data(), packet.size(), _deadline);
        offset += chunk;
        id = static_cast<std::uint8_t>(id + 1);
    } while (offset < payload);
    _out.clear();
}

std::uint8_t TdsBuffer::beginRead() {
    _payload.clear();
    _pos = 0;
    _endOfMessage = false;
    _messageBytes = 0;
    _readNextPacket();
    return _packetType;
}

bool TdsBuffer::atEndOfMessage() {
    // A loop, because the next packet may be empty without being the last.
    while (_pos == _payload.size()) {
        if (_endOfMessage) return true;
        _readNextPacket();
    }
    return false;
}

void TdsBuffer::_readHeader(std::uint8_t* h) {
    _shortHeader.clear();
    _endedMidHeader = false;
    std::size_t got = 0;
    try {
        while (got < 8) {
            std::size_t n = _transport->readSome(h + got, 8 - got, _deadline);
            if (n == 0) break;
            got += n;
        }
    } catch (const MssqlStateError&) {
        // Keeps the partial header for shortHeader(), while _endedMidHeader stays false to tell a
        // failed read from a closed stream.
        _shortHeader.assign(h, h + got);
        throw;
    }
    if (got < 8) {
        _shortHeader.assign(h, h + got);
        _endedMidHeader = true;
        throw MssqlStateError("Connection closed mid-header");
    }
}

void TdsBuffer::_readNextPacket() {
    // A server that floods empty packets never waits on the socket, so check here too.
    if (Clock::now() > _deadline) throw MssqlStateError("Timed out waiting for the server");
    std::uint8_t h[8];
    _readHeader(h);
    _packetType = h[0];
    _endOfMessage = (h[1] & 0x01) != 0;
    std::size_t length = (static_cast<std::size_t>(h[2]) << 8) | h[3];
    // No payload; returning here also keeps length - 8 from wrapping. The end flag above has
    // already been taken over.
    if (length <= 8) return;
    // Counted over the whole message and checked before the buffer grows for this packet.
    _messageBytes += length - 8;
    if (_messageBytes > _messageLimit) throw answerTooLarge(_messageLimit);
    // Drops the bytes already read, so a long message does not pile up in memory. This moves the
    // data, which is why a pointer from view() lasts only until the next read.
    if (_pos > 0) {
        _payload.erase(_payload.begin(), _payload.begin() + static_cast<std::ptrdiff_t>(_pos));
        _pos = 0;
    }
    std::size_t old = _payload.size();
    _payload.resize(old + length - 8);
    std::size_t got = readExact(*_transport, _payload.data() + old, length - 8, _deadline);
    _payload.resize(old + got);
}

void TdsBuffer::_fill(std::size_t n) {
    if (n > kMaxValueBytes) throw MssqlStateError("Value longer than 64 MiB");
    while (_payload.size() - _pos < n) {
        if (_endOfMessage) throw MssqlStateError("TDS stream ended unexpectedly");
        _readNextPacket();
    }
}

std::vector<std::uint8_t> TdsBuffer::readAll(std::size_t limit, const char* tooLong) {
    while (!_endOfMessage) {
        // Tested before each further packet, so the unread bytes exceed the limit by at most one
        // packet before the read is refused.
        if (_payload.size() - _pos > limit) throw MssqlStateError(tooLong);
        _readNextPacket();
    }
    if (_payload.size() - _pos > limit) throw MssqlStateError(tooLong);
    std::vector<std::uint8_t> rest(_payload.begin() + static_cast<std::ptrdiff_t>(_pos),
                                   _payload.end());
    _pos = _payload.size();
    return rest;
}

}  // namespace tds
