#pragma once

#include "tds/tds_buffer.h"

namespace tds {

struct PreloginResult {
    // 0 off, 1 on, 2 not supported, 3 required; 2 when the answer has no such option.
    int encryption = 2;
};

class Prelogin {
public:
    // The request announces encryption on (0x01): the client never logs in unencrypted.
    static void send(TdsBuffer& buf);
    static PreloginResult read(TdsBuffer& buf);
    static constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
};

}  // namespace tds
