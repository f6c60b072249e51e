#pragma once

#include <string>

#include "tds/tds_buffer.h"

namespace tds {

struct LoginConfig {
    std::u16string hostName;
    std::u16string userName;
    std::u16string password;
    std::u16string appName;
    std::u16string serverName;
    std::u16string database;
    std::u16string language;
    int packetSize = 4096;
};

class Login7 {
public:
    // 16-bit offsets in the message: every text is held to this many characters.
    static constexpr std::size_t kMaxFieldChars = 128;
    // Throws MssqlStateError naming the first field over kMaxFieldChars; nothing is sent then.
    static void checkLengths(const LoginConfig& config);
    static void send(TdsBuffer& buf, const LoginConfig& config);
    // The password encoding of LOGIN7: each byte's nibbles swapped, then XOR 0xA5.
    static std::string obfuscate(std::u16string_view password);
};

}  // namespace tds
