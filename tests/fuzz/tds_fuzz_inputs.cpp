/*
 * Turns one fuzzer input into an in-memory server answer and runs the chosen decoder over it.
 * Framing input goes to the transport as it is, while for the other targets the first two bytes
 * seed the cutting of the rest into well-formed packets, so the bytes reach the decoder behind the
 * framing. Each run has a five-second deadline on its buffer.
 */
#include "tds_fuzz_inputs.h"

#include <vector>

#include "exception.h"
#include "tds/token_stream.h"
#include "tds/type_info.h"
#include "transport/memory_transport.h"

namespace tdsfuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The payload cut into packets whose sizes come from a small generator seeded by `seed`.
Bytes frameRandomly(const std::uint8_t* p, std::size_t n, std::uint32_t seed) {
    Bytes out;
    std::size_t at = 0;
    std::uint8_t id = 1;
    // The body runs once even for an empty payload, which gives a single packet of 8 header bytes
    // marked as last.
    do {
        seed = seed * 1103515245u + 12345u;
        std::size_t chunk = 1 + (seed >> 16) % 64;
        // The top bit of the seed picks a full packet, 4088 + 8 = 4096 bytes; otherwise the
        // payload is 1 to 64 bytes.
        if (seed & 0x80000000u) chunk = 4088;
        std::size_t take = std::min(chunk, n - at);
        bool last = at + take == n;
        std::size_t len = take + 8;
        // The length is big-endian and includes the header: 300 payload bytes give 308, sent as
        // 0x01 0x34.
        out.insert(out.end(),
                   {0x04, static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(len >> 8),
                    static_cast<std::uint8_t>(len), 0, 0, id++, 0});
        out.insert(out.end(), p + at, p + at + take);
        at += take;
    } while (at < n);
    return out;
}

template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const tds::MssqlError&) {
    }
}

}  // namespace

void run(std::string_view target, const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const auto deadline = tds::Clock::now() + std::chrono::seconds(5);
    if (target == "framing") {
        tds::ScriptedTransport t(Bytes(data + 1, data + size), 1 + data[0] % 16);
        tds::TdsBuffer buf(&t);
        buf.setDeadline(deadline);
        guarded([&] { tds::TokenStream(buf).processQueryResponse(); });
        return;
    }
    std::uint32_t seed = data[0] | (data[1] << 8);
    Bytes wire = frameRandomly(data + 2, size - 2, seed);
    tds::ScriptedTransport t(wire);
    tds::TdsBuffer buf(&t);
    buf.setDeadline(deadline);
    if (target == "login") {
        guarded([&] { tds::TokenStream(buf).processLoginResponse(); });
    } else if (target == "query") {
        guarded([&] { tds::TokenStream(buf).processQueryResponse(); });
    } else if (target == "typeinfo") {
        guarded([&] {
            buf.beginRead();
            // The loop has no exit of its own; the error raised when the input runs out ends it,
            // and guarded absorbs that.
            for (;;) tds::TypeInfo::read(buf).readValue(buf);
        });
    }
}

}  // namespace tdsfuzz
