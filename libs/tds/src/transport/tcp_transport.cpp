/*
 * Opens a non-blocking TCP socket and builds on it reads and writes that block until a deadline or
 * a close. connectAny resolves the hosts, races their addresses in connectFirst and hands the
 * winning socket to the transport. write and readSome try the socket first, go to _wait only when
 * it is not ready, and then try again. close() marks the transport closed and wakes a waiting
 * thread, but the descriptors stay open until the destructor, so the object must outlive the calls
 * made on it.
 */
#include "transport/tcp_transport.h"

#include <cerrno>
#include <cstring>

#include "exception.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tds {

namespace {

#ifdef _WIN32
using socket_t = SOCKET;
// Sockets are kept as long long, wide enough for SOCKET and int alike, so the header needs no
// platform includes.
constexpr long long kNoSocket = static_cast<long long>(INVALID_SOCKET);
int lastSocketError() {
    return WSAGetLastError();
}
// Also true for a connect that is still under way, which connectFirst then keeps as pending.
bool wouldBlock(int e) {
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
void closeSocket(long long fd) {
    closesocket(static_cast<socket_t>(fd));
}
std::string errorText(int e) {
    return "socket error " + std::to_string(e);
}
struct WinsockInit {
    WinsockInit() {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
};
#else
using socket_t = int;
constexpr long long kNoSocket = -1;
int lastSocketError() {
    return errno;
}
bool wouldBlock(int e) {
    return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS;
}
void closeSocket(long long fd) {
    ::close(static_cast<int>(fd));
}
std::string errorText(int e) {
    return std::strerror(e);
}
#endif

int msUntil(Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    return left.count() > 1000000 ? 1000000 : static_cast<int>(left.count());
}

void setNonBlocking(socket_t fd) {
#ifdef _WIN32
    u_long on = 1;
    ioctlsocket(fd, FIONBIO, &on);
#else
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
#endif
}

}  // namespace

TcpTransport::TcpTransport(long long fd, int wakeRead, int wakeWrite)
    : _fd(fd), _wakeRead(wakeRead), _wakeWrite(wakeWrite) {}

TcpTransport::~TcpTransport() {
    closeSocket(_fd);
#ifndef _WIN32
    ::close(_wakeRead);
    ::close(_wakeWrite);
#endif
}

void TcpTransport::close() noexcept {
    // Only the first call acts. The flag is set before the wake-up below, so a thread that wakes
    // finds it already true.
    if (_closed.exchange(true)) return;
#ifdef _WIN32
    // Winsock has no pipe to poll beside the socket; closing it wakes WSAPoll.
    shutdown(static_cast<socket_t>(_fd), SD_BOTH);
#else
    std::uint8_t b = 1;
    // The byte is never read back, so the pipe stays readable and each later poll returns at once
    // too. The result can be ignored because the flag and the shutdown also end the calls.
    [[maybe_unused]] auto n = ::write(_wakeWrite, &b, 1);
    shutdown(static_cast<socket_t>(_fd), SHUT_RDWR);
#endif
}

void TcpTransport::_wait(short events, Deadline deadline, const char* what) {
    for (;;) {
        if (_closed) throw MssqlStateError("Connection closed");
        int timeout = msUntil(deadline);
        if (timeout == 0) throw MssqlStateError(std::string("Timed out ") + what);
#ifdef _WIN32
        WSAPOLLFD p{};
        p.fd = static_cast<socket_t>(_fd);
        p.events = events;
        // The wait is cut into slices of at most 200 ms, so a close is noticed by the check of
        // _closed even if the poll itself did not wake.
        int r = WSAPoll(&p, 1, timeout > 200 ? 200 : timeout);
        short revents = p.revents;
#else
        pollfd p[2] = {{static_cast<int>(_fd), events, 0}, {_wakeRead, POLLIN, 0}};
        int r = ::poll(p, 2, timeout);
        short revents = p[0].revents;
#endif
        // Checked again before the poll result is used: a wake-up through the pipe means closed,
        // not that the socket is ready.
        if (_closed) throw MssqlStateError("Connection closed");
        if (r < 0) {
            if (lastSocketError() == EINTR) continue;
            throw MssqlStateError("Socket error: " + errorText(lastSocketError()));
        }
        // Error and hang-up flags count as ready as well; the caller's next send or recv then
        // reports what happened. A poll that ran out loops back, where the deadline check throws.
        if (r > 0 && revents != 0) return;
    }
}

namespace {

// A copy of one getaddrinfo result, so the list can be freed before connecting. sockaddr_storage
// has room for an IPv4 or an IPv6 address.
struct Endpoint {
    int family = 0, socktype = 0, protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};

// The next address is tried beside the pending ones after this long.
constexpr std::chrono::milliseconds kNextAddressAfter{250};

std::vector<Endpoint> resolve(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        throw MssqlStateError("Cannot resolve " + host + ": " + gai_strerror(rc));
    std::vector<Endpoint> out;
    for (addrinfo* a = found; a; a = a->ai_next) {
        Endpoint e;
        e.family = a->ai_family;
        e.socktype = a->ai_socktype;
        e.protocol = a->ai_protocol;
        std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
        e.length = static_cast<socklen_t>(a->ai_addrlen);
        out.push_back(e);
    }
    freeaddrinfo(found);
    return out;
}

// A connected socket to the first endpoint that answers. Attempts overlap: each next one
// starts when the earlier ones have failed or kNextAddressAfter has passed, so a first
// address that never answers leaves the others their turn within the deadline.
socket_t connectFirst(const std::vector<Endpoint>& endpoints, Deadline deadline,
                      const std::string& where) {
    std::vector<socket_t> pending;
    auto closeAll = [&] {
        for (socket_t fd : pending) closeSocket(fd);
        pending.clear();
    };
    std::string lastError = "no address";
    std::size_t next = 0;
    // With two addresses, a 5 s deadline and a silent first one, the first starts at 0 ms, the
    // poll runs to 250 ms, the second starts, and both are then polled until 5 s.
    Deadline nextStart = Clock::now();
    for (;;) {
        const Deadline now = Clock::now();
        if (now >= deadline) break;
        if (next < endpoints.size() && (pending.empty() || now >= nextStart)) {
            const Endpoint& e = endpoints[next++];
            nextStart = now + kNextAddressAfter;
            socket_t fd = ::socket(e.family, e.socktype, e.protocol);
            if (static_cast<long long>(fd) == kNoSocket) {
                lastError = errorText(lastSocketError());
                continue;
            }
            // Must come before connect, so that connect returns at once and attempts can overlap.
            // The winner stays non-blocking, which the send and recv loops rely on.
            setNonBlocking(fd);
            int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&e.address),
                               static_cast<int>(e.length));
            if (rc == 0) {
                closeAll();
                return fd;
            }
            if (!wouldBlock(lastSocketError())) {
                lastError = errorText(lastSocketError());
                closeSocket(fd);
                continue;
            }
            pending.push_back(fd);
        }
        // Nothing is under way and no address is left, so fail now with the last error instead of
        // waiting for the deadline.
        if (pending.empty()) {
            if (next >= endpoints.size()) break;
            continue;
        }
        // While addresses remain, wake in time to start the next one; after the last has started,
        // only the deadline limits the wait.
        const Deadline until = next < endpoints.size() ? std::min(nextStart, deadline) : deadline;
        int timeout = msUntil(until);
#ifdef _WIN32
        std::vector<WSAPOLLFD> polls(pending.size());
        for (std::size_t i = 0; i < pending.size(); ++i) {
            polls[i].fd = pending[i];
            polls[i].events = POLLOUT;
        }
        int r = WSAPoll(polls.data(), static_cast<ULONG>(polls.size()), timeout);
#else
        std::vector<pollfd> polls(pending.size());
        for (std::size_t i = 0; i < pending.size(); ++i) polls[i] = {pending[i], POLLOUT, 0};
        int r = ::poll(polls.data(), static_cast<nfds_t>(polls.size()), timeout);
#endif
        if (r < 0) {
            if (lastSocketError() == EINTR) continue;
            lastError = errorText(lastSocketError());
            break;
        }
        std::vector<socket_t> still;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (polls[i].revents == 0) {
                still.push_back(pending[i]);
                continue;
            }
            int err = 0;
            socklen_t len = sizeof err;
            // A socket polls as ready whether its connect succeeded or failed; SO_ERROR tells
            // which, with 0 for success.
            getsockopt(pending[i], SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
            if (err == 0) {
                // The losers are the sockets not yet ready plus those not yet looked at. Failed
                // ones were closed in earlier rounds of this loop, so each descriptor is closed
                // once.
                for (std::size_t j = i + 1; j < pending.size(); ++j) still.push_back(pending[j]);
                for (socket_t fd : still) closeSocket(fd);
                return pending[i];
            }
            lastError = errorText(err);
            closeSocket(pending[i]);
            nextStart = Clock::now();  // a failed attempt hands over at once
        }
        pending.swap(still);
    }
    const bool timedOut = !pending.empty() || Clock::now() >= deadline;
    // No socket is returned from here on, so those still pending must be closed before either
    // throw.
    closeAll();
    if (timedOut) throw MssqlStateError("Timed out connecting to " + where);
    throw MssqlStateError("Cannot connect to " + where + ": " + lastError);
}

}  // namespace

std::unique_ptr<TcpTransport> TcpTransport::connect(const std::string& host, int port,
                                                    Deadline deadline) {
    return connectAny({host}, port, deadline, host + ":" + std::to_string(port));
}

std::unique_ptr<TcpTransport> TcpTransport::connectAny(const std::vector<std::string>& hosts,
                                                       int port, Deadline deadline,
                                                       const std::string& where) {
#ifdef _WIN32
    // Winsock must be started before getaddrinfo runs; the static does this once per process, even
    // when threads connect at the same time.
    static WinsockInit init;
#endif
    std::vector<Endpoint> endpoints;
    // The order of the hosts is the order of the attempts. A name that does not resolve throws
    // here, before any socket is opened.
    for (const std::string& h : hosts) {
        std::vector<Endpoint> found = resolve(h, port);
        endpoints.insert(endpoints.end(), found.begin(), found.end());
    }
    socket_t fd = connectFirst(endpoints, deadline, where);
    int one = 1;
    // Sends small packets at once instead of holding them until earlier data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
#ifdef SO_NOSIGPIPE
    // Makes a send to a closed peer fail with an error instead of raising SIGPIPE, which by
    // default ends the process.
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    int wake[2] = {-1, -1};
#ifndef _WIN32
    if (::pipe(wake) != 0) {
        // Saved first, because closing the socket may overwrite errno.
        const int e = errno;
        closeSocket(fd);
        throw MssqlStateError("Socket error: " + errorText(e));
    }
#endif
    return std::unique_ptr<TcpTransport>(new TcpTransport(fd, wake[0], wake[1]));
}

void TcpTransport::write(const std::uint8_t* data, std::size_t size, Deadline deadline) {
    std::size_t sent = 0;
    // send may take only part of the data, so the loop goes on from the first unsent byte. If it
    // throws midway, some bytes may already be on their way.
    while (sent < size) {
        if (_closed) throw MssqlStateError("Connection closed");
#ifdef _WIN32
        int n = ::send(static_cast<socket_t>(_fd), reinterpret_cast<const char*>(data + sent),
                       static_cast<int>(size - sent), 0);
#else
        ssize_t n = ::send(static_cast<int>(_fd), data + sent, size - sent, MSG_NOSIGNAL);
#endif
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        int e = lastSocketError();
        if (n < 0 && (wouldBlock(e) || e == EINTR)) {
            _wait(POLLOUT, deadline, "sending to the server");
            continue;
        }
        throw MssqlStateError("Socket write failed: " + errorText(e));
    }
}

std::size_t TcpTransport::readSome(std::uint8_t* out, std::size_t max, Deadline deadline) {
    for (;;) {
        if (_closed) throw MssqlStateError("Connection closed");
#ifdef _WIN32
        int n = ::recv(static_cast<socket_t>(_fd), reinterpret_cast<char*>(out),
                       static_cast<int>(max), 0);
#else
        ssize_t n = ::recv(static_cast<int>(_fd), out, max, 0);
#endif
        // A result of 0 is the peer's orderly end of the stream. Data that has already arrived is
        // returned even after the deadline, which is looked at only in _wait.
        if (n >= 0) return static_cast<std::size_t>(n);
        int e = lastSocketError();
        if (wouldBlock(e) || e == EINTR) {
            _wait(POLLIN, deadline, "waiting for the server");
            continue;
        }
        // A reset counts as the end of the stream, so callers see the same 0 as after an orderly
        // close.
        if (e == ECONNRESET) return 0;
        throw MssqlStateError("Socket read failed: " + errorText(e));
    }
}

}  // namespace tds
