#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "transport/transport.h"

namespace tds {

// A TCP client socket with TCP_NODELAY; every wait is bounded by its deadline and by close().
class TcpTransport : public Transport {
public:
    // Fails with MssqlStateError on a refused connection or when the deadline passes.
    static std::unique_ptr<TcpTransport> connect(const std::string& host, int port,
                                                 Deadline deadline);
    ~TcpTransport() override;

    void write(const std::uint8_t* data, std::size_t size, Deadline deadline) override;
    std::size_t readSome(std::uint8_t* out, std::size_t max, Deadline deadline) override;
    void close() noexcept override;

private:
    TcpTransport(long long fd, int wakeRead, int wakeWrite);
    // Waits until the socket is ready for `events` (poll flags); false when closed.
    void _wait(short events, Deadline deadline, const char* what);

    long long _fd;
    int _wakeRead;
    int _wakeWrite;
    std::atomic<bool> _closed{false};
};

}  // namespace tds
