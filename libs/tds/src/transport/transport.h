#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tds {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// A byte stream under the TDS framing: TCP, TLS over another transport, or an in-memory
// pipe. Reads and writes block until done, the deadline passes (MssqlStateError) or the
// transport is closed. close() may be called from any thread and wakes a blocked call.
class Transport {
public:
    virtual ~Transport() = default;
    virtual void write(const std::uint8_t* data, std::size_t size, Deadline deadline) = 0;
    // Up to `max` bytes, at least one; 0 only when the stream has ended.
    virtual std::size_t readSome(std::uint8_t* out, std::size_t max, Deadline deadline) = 0;
    virtual void close() noexcept = 0;
};

// Exactly `size` bytes, or fewer only when the stream ended.
std::size_t readExact(Transport& transport, std::uint8_t* out, std::size_t size, Deadline deadline);

}  // namespace tds
