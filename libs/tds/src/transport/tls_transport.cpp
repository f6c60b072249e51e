/*
 * Runs a TLS client over memory buffers, so OpenSSL never touches a socket. handshake() moves
 * OpenSSL's output and the server's replies through the TdsBuffer as packets until the session
 * stands. After that, write encrypts into the out BIO and flushes it to the raw transport, and
 * readSome feeds raw bytes into the in BIO until SSL_read yields plain text. OpenSSL's error queue
 * belongs to the thread, so it is cleared before operations whose errors are reported.
 */
#include "transport/tls_transport.h"

#ifdef _WIN32
// Before OpenSSL: wincrypt.h defines names (X509_NAME) that OpenSSL's headers then undo.
#include <wincrypt.h>
#include <windows.h>
#endif

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <vector>

#include "exception.h"
#include "tds/tds_buffer.h"

#ifdef _WIN32
#include <wincrypt.h>
#include <windows.h>
#endif

namespace tds {

namespace {

// Largest server handshake flight accepted (certificate chains are a few KiB).
constexpr std::size_t kMaxFlightBytes = 1 << 20;

// Empties the error queue while joining its entries, oldest first, with "; ".
std::string sslErrors() {
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(e, line, sizeof line);
        if (!text.empty()) text += "; ";
        text += line;
    }
    return text.empty() ? "unknown error" : text;
}

constexpr char kNoSharedVersion[] =
    "TLS handshake failed: the server and the client share no TLS version (the client speaks "
    "TLS 1.2)";

// A refusal that says the server speaks none of the versions this client offers.
bool noSharedVersion(unsigned long e) {
    if (ERR_GET_LIB(e) != ERR_LIB_SSL) return false;
    switch (ERR_GET_REASON(e)) {
        case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
        case SSL_R_UNSUPPORTED_PROTOCOL:
        case SSL_R_WRONG_VERSION_NUMBER:
        case SSL_R_NO_PROTOCOLS_AVAILABLE:
            return true;
        default:
            return false;
    }
}

// Why the handshake failed: the certificate check, no shared version, or OpenSSL's words.
std::string handshakeFailure(SSL* ssl) {
    // Asked first, because the error queue only says that verification failed, while this result
    // gives the reason, such as an expired certificate.
    long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK)
        return std::string("TLS handshake failed: ") + X509_verify_cert_error_string(verify);
    std::string text;
    bool version = false;
    while (unsigned long e = ERR_get_error()) {
        // One matching entry is enough, but the loop still runs on so that the queue ends up
        // empty.
        version = version || noSharedVersion(e);
        char line[256];
        ERR_error_string_n(e, line, sizeof line);
        if (!text.empty()) text += "; ";
        text += line;
    }
    if (version) return kNoSharedVersion;
    return "TLS handshake failed: " + (text.empty() ? std::string("unknown error") : text);
}

// OpenSSL parses both IPv4 and IPv6 text and returns null for anything else; the parsed object is
// needed only for the answer.
bool isIpAddress(const std::string& host) {
    ASN1_OCTET_STRING* ip = a2i_IPADDRESS(host.c_str());
    if (!ip) return false;
    ASN1_OCTET_STRING_free(ip);
    return true;
}

#ifdef _WIN32
void addWindowsRoots(SSL_CTX* ctx) {
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store) return;
    X509_STORE* roots = SSL_CTX_get_cert_store(ctx);
    PCCERT_CONTEXT cert = nullptr;
    // Each call frees the context passed in, so the loop leaves none to free when it ends with
    // null.
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        const unsigned char* p = cert->pbCertEncoded;
        // d2i_X509 advances the pointer it is given, hence the copy in p. A certificate that does
        // not parse is skipped.
        if (X509* x = d2i_X509(nullptr, &p, static_cast<long>(cert->cbCertEncoded))) {
            X509_STORE_add_cert(roots, x);
            // The store holds its own reference, so this one must be released.
            X509_free(x);
        }
    }
    CertCloseStore(store, 0);
}
#endif

}  // namespace

struct TlsTransport::State {
    std::shared_ptr<Transport> raw;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    BIO* in = nullptr;   // bytes from the server, owned by ssl
    BIO* out = nullptr;  // bytes for the server, owned by ssl

    ~State() {
        // Frees both BIOs as well, so they must not be freed separately.
        if (ssl) SSL_free(ssl);
        if (ctx) SSL_CTX_free(ctx);
    }
    // Empties the out BIO; the result is empty when OpenSSL had nothing to send.
    std::vector<std::uint8_t> takeOutput() {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BIO_ctrl_pending(out)));
        if (!bytes.empty()) BIO_read(out, bytes.data(), static_cast<int>(bytes.size()));
        return bytes;
    }
    void flush(Deadline deadline) {
        std::vector<std::uint8_t> bytes = takeOutput();
        if (!bytes.empty()) raw->write(bytes.data(), bytes.size(), deadline);
    }
};

TlsTransport::TlsTransport(std::unique_ptr<State> state) : _s(std::move(state)) {}
TlsTransport::~TlsTransport() = default;

std::unique_ptr<TlsTransport> TlsTransport::handshake(TdsBuffer& buf,
                                                      std::shared_ptr<Transport> raw,
                                                      const TlsClientOptions& options) {
    auto s = std::make_unique<State>();
    s->raw = std::move(raw);
    ERR_clear_error();
    s->ctx = SSL_CTX_new(TLS_client_method());
    if (!s->ctx) throw MssqlStateError("TLS set-up failed: " + sslErrors());
    // TLS 1.2 only, as other TDS 7.x clients: 1.3 needs TDS 8's TLS-first connection.
    SSL_CTX_set_min_proto_version(s->ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(s->ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(s->ctx);
#ifdef _WIN32
    addWindowsRoots(s->ctx);
#endif
    // These roots are added to the system's and do not replace them.
    if (!options.extraRootsFile.empty() &&
        SSL_CTX_load_verify_locations(s->ctx, options.extraRootsFile.c_str(), nullptr) != 1)
        throw MssqlStateError("Cannot read the trusted roots " + options.extraRootsFile);
    s->ssl = SSL_new(s->ctx);
    s->in = BIO_new(BIO_s_mem());
    s->out = BIO_new(BIO_s_mem());
    // Hands both BIOs over to ssl. When a memory BIO is empty it asks for a retry instead of
    // reporting the end, which is why a step short of input gives SSL_ERROR_WANT_READ.
    SSL_set_bio(s->ssl, s->in, s->out);
    SSL_set_connect_state(s->ssl);
    if (options.verify) {
        SSL_set_verify(s->ssl, SSL_VERIFY_PEER, nullptr);
        X509_VERIFY_PARAM* param = SSL_get0_param(s->ssl);
        // Refuses certificate names with a wildcard inside a label, such as db*.example.com;
        // *.example.com still matches.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // Addresses and names are matched against different entries of the certificate, so each
        // needs its own setter. The check itself runs during the handshake.
        int ok =
            isIpAddress(options.host)
                ? X509_VERIFY_PARAM_set1_ip_asc(param, options.host.c_str())
                : X509_VERIFY_PARAM_set1_host(param, options.host.c_str(), options.host.size());
        if (ok != 1) throw MssqlStateError("TLS set-up failed: cannot check host " + options.host);
    } else {
        SSL_set_verify(s->ssl, SSL_VERIFY_NONE, nullptr);
    }
    // The server name extension carries DNS names only, so an address is not sent.
    if (!isIpAddress(options.host)) SSL_set_tlsext_host_name(s->ssl, options.host.c_str());

    for (;;) {
        int rc = SSL_do_handshake(s->ssl);
        // Sent before rc is looked at, so that an alert from a failed step still reaches the
        // server before the throw.
        std::vector<std::uint8_t> flight = s->takeOutput();
        if (!flight.empty()) {
            buf.beginPacket();
            buf.writeBytes(flight.data(), flight.size());
            buf.finishPacket(0x12);
        }
        if (rc == 1) break;
        // Writes to a memory BIO do not block, so lack of input is the only reason to go on.
        if (SSL_get_error(s->ssl, rc) != SSL_ERROR_WANT_READ)
            throw MssqlStateError(handshakeFailure(s->ssl));
        std::uint8_t type;
        try {
            type = buf.beginRead();
        } catch (const MssqlStateError&) {
            // A server that refuses the handshake may send its alert as a bare TLS record
            // (shorter than a packet header) and close; OpenSSL then tells which alert.
            const std::vector<std::uint8_t>& bare = buf.shortHeader();
            // An alert record is 5 header bytes plus level and description, 7 in all. For example
            // 15 03 03 00 02 02 46 is a fatal alert 70, protocol_version, which handshakeFailure
            // turns into the message about no shared version.
            if (bare.size() >= 7 && bare[0] == 0x15 && bare[1] == 0x03) {
                BIO_write(s->in, bare.data(), static_cast<int>(bare.size()));
                // Leaves only the errors that the alert itself causes.
                ERR_clear_error();
                if (SSL_do_handshake(s->ssl) != 1) throw MssqlStateError(handshakeFailure(s->ssl));
            }
            if (buf.endedMidHeader() && bare.empty())
                throw MssqlStateError(
                    "TLS handshake failed: the server closed the connection (it may share no TLS "
                    "version with the client, which speaks TLS 1.2)");
            // Other failures, such as a passed deadline, keep their own message.
            throw;
        }
        if (type != 0x12 && type != 0x04)
            throw MssqlStateError("Unexpected packet type " + std::to_string(type) +
                                  " during the TLS handshake");
        std::vector<std::uint8_t> data =
            buf.readAll(kMaxFlightBytes, "TLS handshake flight longer than 1 MiB");
        // The next round's SSL_do_handshake resumes with these bytes.
        BIO_write(s->in, data.data(), static_cast<int>(data.size()));
    }
    return std::unique_ptr<TlsTransport>(new TlsTransport(std::move(s)));
}

void TlsTransport::write(const std::uint8_t* data, std::size_t size, Deadline deadline) {
    // SSL_write has no defined result for zero bytes.
    if (size == 0) return;
    ERR_clear_error();
    // The memory BIO takes every record at once, so one call writes the whole packet.
    if (SSL_write(_s->ssl, data, static_cast<int>(size)) <= 0)
        throw MssqlStateError("TLS write failed: " + sslErrors());
    _s->flush(deadline);
}

std::size_t TlsTransport::readSome(std::uint8_t* out, std::size_t max, Deadline deadline) {
    for (;;) {
        ERR_clear_error();
        // Tried before the raw transport, since an earlier chunk may have left further data inside
        // OpenSSL; waiting for the network first could block with data at hand.
        int n = SSL_read(_s->ssl, out, static_cast<int>(max));
        if (n > 0) return static_cast<std::size_t>(n);
        int err = SSL_get_error(_s->ssl, n);
        if (err == SSL_ERROR_ZERO_RETURN) return 0;
        if (err != SSL_ERROR_WANT_READ) throw MssqlStateError("TLS read failed: " + sslErrors());
        // SSL_read can itself produce records for the server; they must go out before waiting for
        // a reply that may depend on them.
        _s->flush(deadline);
        std::uint8_t chunk[16384];
        std::size_t got = _s->raw->readSome(chunk, sizeof chunk, deadline);
        if (got == 0) return 0;
        // A chunk may hold part of a record or several; with only a part, SSL_read asks for more
        // and the loop reads again.
        BIO_write(_s->in, chunk, static_cast<int>(got));
    }
}

void TlsTransport::close() noexcept {
    // Leaves the SSL object alone, because it must not be used from two threads at once and
    // another thread may be inside a read or write. No closing TLS message is sent.
    _s->raw->close();
}

}  // namespace tds
