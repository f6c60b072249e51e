#pragma once

#include <functional>
#include <memory>
#include <string>

#include "transport/transport.h"

namespace tds {

class TdsBuffer;

struct TlsClientOptions {
    std::string host;            // checked against the certificate (a name, or an address)
    bool verify = true;          // false only on the user's explicit TrustServerCertificate
    std::string extraRootsFile;  // PEM roots trusted besides the system's (tests)
};

// TLS 1.2 through OpenSSL memory BIOs. The handshake's flights travel as PRELOGIN (0x12)
// messages through the connection's TdsBuffer; afterwards this transport carries raw TLS
// records over `raw`, one SSL_write per TDS packet.
class TlsTransport : public Transport {
public:
    // Fails with MssqlStateError when the handshake or the certificate check fails.
    static std::unique_ptr<TlsTransport> handshake(TdsBuffer& buf, std::shared_ptr<Transport> raw,
                                                   const TlsClientOptions& options);
    ~TlsTransport() override;

    void write(const std::uint8_t* data, std::size_t size, Deadline deadline) override;
    std::size_t readSome(std::uint8_t* out, std::size_t max, Deadline deadline) override;
    void close() noexcept override;

private:
    struct State;
    explicit TlsTransport(std::unique_ptr<State> state);
    std::unique_ptr<State> _s;
};

}  // namespace tds
