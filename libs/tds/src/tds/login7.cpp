/*
 * Builds the LOGIN7 message in a TdsBuffer and sends it as message type 0x10. The message is a
 * 94-byte fixed part, whose offset and length pairs point at the texts, followed by the texts
 * themselves in the order of their pairs. The length check runs before the buffer is touched, and
 * the password encoding keeps the byte count, so offsets computed from the plain text stay right.
 */
#include "tds/login7.h"

#include "tds/text.h"

namespace tds {

void Login7::checkLengths(const LoginConfig& c) {
    const std::pair<const char*, const std::u16string*> fields[] = {
        {"host name", &c.hostName},
        {"user name", &c.userName},
        {"password", &c.password},
        {"database name", &c.database},
    };
    for (const auto& [name, value] : fields)
        if (value->size() > kMaxFieldChars)
            throw MssqlStateError(std::string("The ") + name + " is longer than 128 characters");
}

std::string Login7::obfuscate(std::u16string_view password) {
    std::string bytes;
    appendUcs2(bytes, password);
    // Appended text is two bytes per character, and both are encoded: "a" is 61 00, which becomes
    // B3 A5 (0x61 swapped is 0x16, XOR 0xA5 gives 0xB3). The unsigned copy keeps a negative char
    // from shifting in sign bits.
    for (char& b : bytes) {
        auto v = static_cast<std::uint8_t>(b);
        b = static_cast<char>((((v & 0x0F) << 4) | (v >> 4)) ^ 0xA5);
    }
    return bytes;
}

void Login7::send(TdsBuffer& buf, const LoginConfig& c) {
    checkLengths(c);
    const std::size_t stringBytes =
        2 * (c.hostName.size() + c.userName.size() + c.password.size() + c.appName.size() +
             c.serverName.size() + c.database.size());
    // Ten characters in total give 94 + 20 = 114. Adding a fixed field below means changing 94
    // both here and in the starting offset.
    const auto length = static_cast<std::uint32_t>(94 + stringBytes);
    buf.beginPacket();
    buf.writeUint32LE(length);
    buf.writeUint32LE(0x74000004);  // TDS 7.4
    buf.writeUint32LE(static_cast<std::uint32_t>(c.packetSize));
    buf.writeUint32LE(0x01000000);  // client program version
    buf.writeUint32LE(0);           // client PID
    buf.writeUint32LE(0);           // connection id
    buf.writeByte(0xA0);            // fUseDB, fSetLang
    buf.writeByte(0x02);            // fODBC
    buf.writeByte(0x00);
    buf.writeByte(0x00);
    buf.writeInt32LE(0);        // client time zone
    buf.writeUint32LE(0x0409);  // client LCID
    unsigned offset = 94;
    // Offsets count bytes while lengths count characters: a host name of 4 characters sits at 94
    // and the user name then starts at 102. The calls must follow the order in which the texts are
    // written at the end.
    auto offLen = [&](std::size_t chars) {
        buf.writeUint16LE(offset);
        buf.writeUint16LE(static_cast<unsigned>(chars));
        offset += static_cast<unsigned>(2 * chars);
    };
    offLen(c.hostName.size());
    offLen(c.userName.size());
    offLen(c.password.size());
    offLen(c.appName.size());
    offLen(c.serverName.size());
    buf.writeUint16LE(0);  // extension
    buf.writeUint16LE(0);
    offLen(0);                  // client interface name
    buf.writeUint16LE(offset);  // language: empty, at the same offset
    buf.writeUint16LE(0);
    offLen(c.database.size());
    for (int i = 0; i < 6; ++i) buf.writeByte(0);  // client id
    for (int i = 0; i < 3; ++i) {                  // SSPI, attach file, change password
        // These fields are empty, so they point just past the last text.
        buf.writeUint16LE(length);
        buf.writeUint16LE(0);
    }
    buf.writeUint32LE(0);  // cbSSPILong
    buf.writeUcs2(c.hostName);
    buf.writeUcs2(c.userName);
    buf.writeBytes(obfuscate(c.password));
    buf.writeUcs2(c.appName);
    buf.writeUcs2(c.serverName);
    buf.writeUcs2(c.database);
    buf.finishPacket(0x10);
}

}  // namespace tds
