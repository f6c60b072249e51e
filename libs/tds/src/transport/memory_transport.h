#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "transport/transport.h"

namespace tds {

// Two connected in-memory ends: what one writes the other reads. Closing either end ends
// both directions (a blocked reader on the other end sees the end of the stream).
std::pair<std::shared_ptr<Transport>, std::shared_ptr<Transport>> makeMemoryPipe();

// Serves a fixed server answer and keeps what the client wrote; for decoders, fuzzers and
// the benchmark. `chunk` caps each read, to cut the answer at every position.
class ScriptedTransport : public Transport {
public:
    explicit ScriptedTransport(std::vector<std::uint8_t> serverBytes, std::size_t chunk = 0);
    void write(const std::uint8_t* data, std::size_t size, Deadline deadline) override;
    std::size_t readSome(std::uint8_t* out, std::size_t max, Deadline deadline) override;
    void close() noexcept override { _closed = true; }

    const std::vector<std::uint8_t>& written() const { return _written; }
    // Starts the answer again from its first byte (the benchmark replays one answer).
    void rewind() { _pos = 0; }

private:
    std::vector<std::uint8_t> _in;
    std::size_t _pos = 0;
    std::size_t _chunk;
    std::vector<std::uint8_t> _written;
    bool _closed = false;
};

}  // namespace tds
