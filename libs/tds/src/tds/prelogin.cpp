/*
 * Sends the PRELOGIN request and extracts the server's encryption answer from the reply. Both
 * messages hold a table of 5-byte entries (token, offset, length) ended by 0xFF, with the option
 * data located by offsets from the start of the payload.
 */
#include "tds/prelogin.h"

#include <map>

namespace tds {

void Prelogin::send(TdsBuffer& buf) {
    struct Option {
        std::uint8_t token;
        std::vector<std::uint8_t> data;
    };
    const Option options[] = {
        {0x00, {0x0E, 0x00, 0x06, 0xD0, 0x00, 0x00}},  // VERSION 14.0.1744.0
        {0x01, {0x01}},                                // ENCRYPTION on
        {0x02, {0x00}},                                // INSTOPT: no instance name
        {0x03, std::vector<std::uint8_t>(4, 0)},       // THREADID
        {0x04, {0x00}},                                // MARS off
        {0x05, std::vector<std::uint8_t>(36, 0)},      // TRACEID
    };
    buf.beginPacket();
    // The data starts after six entries and the terminator, at 5 * 6 + 1 = 31, so ENCRYPTION,
    // behind 6 bytes of VERSION, is at 37. These numbers are big-endian, hence the single-byte
    // writes instead of writeUint16LE.
    unsigned offset = 5 * std::size(options) + 1;
    for (const auto& o : options) {
        buf.writeByte(o.token);
        buf.writeByte(offset >> 8);
        buf.writeByte(offset & 0xFF);
        buf.writeByte(o.data.size() >> 8);
        buf.writeByte(o.data.size() & 0xFF);
        offset += static_cast<unsigned>(o.data.size());
    }
    buf.writeByte(0xFF);
    for (const auto& o : options) buf.writeBytes(o.data.data(), o.data.size());
    buf.finishPacket(0x12);
}

PreloginResult Prelogin::read(TdsBuffer& buf) {
    std::uint8_t type = buf.beginRead();
    if (type != 4)
        throw MssqlStateError("Expected PRELOGIN response (type 4), got " + std::to_string(type));
    std::vector<std::uint8_t> payload =
        buf.readAll(kMaxAnswerBytes, "PRELOGIN answer longer than 64 KiB");
    PreloginResult result;
    // Stops at the terminator or when less than a whole entry is left, so a table without 0xFF
    // cannot be read past its end.
    for (std::size_t at = 0; at + 5 <= payload.size() && payload[at] != 0xFF; at += 5) {
        std::uint8_t token = payload[at];
        std::size_t offset = (payload[at + 1] << 8) | payload[at + 2];
        std::size_t length = (payload[at + 3] << 8) | payload[at + 4];
        // An entry whose data would run past the payload is passed over; if that was the
        // encryption entry, the result keeps its default of 2.
        if (offset + length > payload.size() || token == 0x05) continue;
        if (token == 0x01 && length > 0) {
            result.encryption = payload[offset];
            break;
        }
    }
    return result;
}

}  // namespace tds
