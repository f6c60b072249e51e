#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "transport/transport.h"

namespace tds {

// A TCP client socket with TCP_NODELAY; every wait is bounded by its deadline and by close().
class TcpTransport : public Transport {
public:
    // Tries every address the host resolves to within the deadline: the first at once, each
    // next one when the ones before have failed or a quarter second has passed, all of them
    // waiting side by side; the first to connect wins. Fails with MssqlStateError when none
    // connects (refused, unreachable) or the deadline passes.
    static std::unique_ptr<TcpTransport> connect(const std::string& host, int port,
                                                 Deadline deadline);
    // The same over the addresses of several hosts, in this order ("127.0.0.2", "127.0.0.1");
    // `where` names the server in errors.
    static std::unique_ptr<TcpTransport> connectAny(const std::vector<std::string>& hosts, int port,
                                                    Deadline deadline, const std::string& where);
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
