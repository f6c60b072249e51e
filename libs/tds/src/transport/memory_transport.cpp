/*
 * Carries bytes in memory, without a socket. The two ends of a pipe share one state, with a byte
 * queue for each direction, a mutex and a condition variable: a write appends to the peer's queue
 * and wakes its reader. The scripted transport hands out a fixed answer and records what is
 * written to it, with no locking or waiting.
 */
#include "transport/memory_transport.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "exception.h"

namespace tds {

namespace {

struct PipeState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::uint8_t> queue[2];  // queue[i]: bytes waiting for end i
    bool closed = false;
};

class PipeEnd : public Transport {
public:
    PipeEnd(std::shared_ptr<PipeState> state, int side) : _s(std::move(state)), _side(side) {}
    ~PipeEnd() override { close(); }

    // The queue has no size limit, so a write never waits for room and its deadline goes unused.
    void write(const std::uint8_t* data, std::size_t size, Deadline) override {
        std::lock_guard lock(_s->mutex);
        if (_s->closed) throw MssqlStateError("Connection closed");
        _s->queue[1 - _side].insert(_s->queue[1 - _side].end(), data, data + size);
        // Both ends wait on the same condition variable, so waking a single waiter could pick the
        // wrong end.
        _s->changed.notify_all();
    }

    std::size_t readSome(std::uint8_t* out, std::size_t max, Deadline deadline) override {
        std::unique_lock lock(_s->mutex);
        auto& q = _s->queue[_side];
        // Queued bytes win over a passed deadline and over a close: with 3 bytes queued, the pipe
        // closed and max 2, reads give 2, then 1, then 0 for the end.
        if (!_s->changed.wait_until(lock, deadline, [&] { return !q.empty() || _s->closed; }))
            throw MssqlStateError("Timed out waiting for the server");
        std::size_t n = std::min(max, q.size());
        std::copy_n(q.begin(), n, out);
        q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }

    void close() noexcept override {
        std::lock_guard lock(_s->mutex);
        _s->closed = true;
        _s->changed.notify_all();
    }

private:
    std::shared_ptr<PipeState> _s;
    int _side;
};

}  // namespace

std::pair<std::shared_ptr<Transport>, std::shared_ptr<Transport>> makeMemoryPipe() {
    auto state = std::make_shared<PipeState>();
    return {std::make_shared<PipeEnd>(state, 0), std::make_shared<PipeEnd>(state, 1)};
}

ScriptedTransport::ScriptedTransport(std::vector<std::uint8_t> serverBytes, std::size_t chunk)
    : _in(std::move(serverBytes)), _chunk(chunk) {}

void ScriptedTransport::write(const std::uint8_t* data, std::size_t size, Deadline) {
    if (_closed) throw MssqlStateError("Connection closed");
    _written.insert(_written.end(), data, data + size);
}

std::size_t ScriptedTransport::readSome(std::uint8_t* out, std::size_t max, Deadline) {
    if (_closed) throw MssqlStateError("Connection closed");
    std::size_t n = std::min(max, _in.size() - _pos);
    // A chunk of 0 means no cap; 10 bytes with a chunk of 4 come out as 4, 4, 2 and then 0.
    if (_chunk) n = std::min(n, _chunk);
    if (n) std::memcpy(out, _in.data() + _pos, n);
    _pos += n;
    return n;
}

}  // namespace tds
