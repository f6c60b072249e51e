/*
 * Opens one encrypted SQL Server session and runs blocking queries on it. Opening keeps a fixed
 * order: length check, transport, PRELOGIN, TLS, LOGIN7, login answer; only then does _isOpen let
 * queries in. Messages pass through one TdsBuffer, which is pointed at the TLS transport once the
 * handshake is done. A query takes the busy flag, sets its own deadline, sends a batch or an RPC
 * and reads the answer. A failure that may leave part of an answer unread closes the connection.
 */
#include "connection.h"

#include <cctype>
#include <iostream>
#include <new>

#include "tds/login7.h"
#include "tds/prelogin.h"
#include "tds/text.h"
#include "tds/token_stream.h"
#include "transport/tcp_transport.h"
#include "transport/tls_transport.h"

namespace tds {

namespace {

constexpr char16_t kAppName[] = u"velka-pos";
constexpr char kOutOfMemory[] =
    "Out of memory while reading the server's answer; the connection was closed";

// The casts to unsigned char matter: std::isspace and std::tolower are undefined for negative char
// values, which non-ASCII bytes can be. Blank input gives an empty string.
std::string trimLower(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    std::string out(s.substr(a, b - a));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Clears the busy flag however the query ends.
struct BusyGuard {
    std::atomic<bool>& flag;
    ~BusyGuard() { flag = false; }
};

}  // namespace

// Splits at semicolons and compares the text before the first equals sign. A later setting
// overrides an earlier one, so "TrustServerCertificate=true;TrustServerCertificate=no" gives
// false, as does a string without the key.
bool trustServerCertificateIn(std::string_view connectionString) {
    bool trusted = false;
    std::size_t at = 0;
    // After a trailing semicolon at equals the size; find and substr accept that, the part is
    // empty and the loop then ends.
    while (at <= connectionString.size()) {
        std::size_t end = connectionString.find(';', at);
        if (end == std::string_view::npos) end = connectionString.size();
        std::string_view part = connectionString.substr(at, end - at);
        std::size_t eq = part.find('=');
        if (eq != std::string_view::npos &&
            trimLower(part.substr(0, eq)) == "trustservercertificate") {
            std::string value = trimLower(part.substr(eq + 1));
            trusted = value == "true" || value == "yes";
        }
        at = end + 1;
    }
    return trusted;
}

MssqlConnection::MssqlConnection(std::string host, int port, SqlAuth auth, std::u16string database,
                                 MssqlOptions options)
    : _host(std::move(host)),
      _port(port),
      _auth(std::move(auth)),
      _database(std::move(database)),
      _options(std::move(options)) {}

MssqlConnection::~MssqlConnection() {
    close();
}

std::unique_ptr<MssqlConnection> MssqlConnection::connect(const std::string& host, int port,
                                                          const std::u16string& user,
                                                          const std::u16string& password,
                                                          const std::u16string& database,
                                                          const MssqlOptions& options) {
    return connectOver(nullptr, host, port, user, password, database, options);
}

std::unique_ptr<MssqlConnection> MssqlConnection::connectOver(std::shared_ptr<Transport> transport,
                                                              const std::string& host, int port,
                                                              const std::u16string& user,
                                                              const std::u16string& password,
                                                              const std::u16string& database,
                                                              const MssqlOptions& options) {
    std::unique_ptr<MssqlConnection> c(
        new MssqlConnection(host, port, SqlAuth{user, password}, database, options));
    // With a null transport _open connects over TCP itself. If it throws, the unique_ptr destroys
    // the half-opened connection.
    c->_open(std::move(transport));
    return c;
}

void MssqlConnection::_log(const std::string& line) const {
    if (_options.log)
        _options.log(line);
    else
        std::cerr << line << std::endl;
}

void MssqlConnection::_open(std::shared_ptr<Transport> transport) {
    // Fixed before the TCP connect, so time spent there shortens what is left for the later steps.
    _connectDeadline = Clock::now() + _options.connectTimeout;
    // Refuse over-long login texts before anything goes out.
    Login7::checkLengths(LoginConfig{utf8ToUtf16(_host), _auth.user, _auth.password, kAppName,
                                     utf8ToUtf16(_host), _database});
    if (!transport) transport = TcpTransport::connect(_host, _port, _connectDeadline);
    _socket = std::move(transport);
    _buf = std::make_unique<TdsBuffer>(_socket.get());
    _buf->setDeadline(_connectDeadline);
    _buf->setMessageLimit(_options.maxAnswerBytes);
    try {
        Prelogin::send(*_buf);
        PreloginResult pre = Prelogin::read(*_buf);
        // Checked before LOGIN7, so on any other value the password does not go out over the plain
        // transport.
        if (pre.encryption != 1 && pre.encryption != 3)
            throw MssqlStateError("The server does not offer encryption; the login was not sent");
        _upgradeTls();
        _sendLogin7();
        LoginResult login = TokenStream(*_buf).processLoginResponse();
        _buf->setPacketSize(login.packetSize);
        // Set last: query() refuses to run until the login has been answered.
        _isOpen = true;
    } catch (const std::bad_alloc&) {
        // Turned into a client error so that callers catching MssqlError see it too.
        close();
        throw MssqlStateError(kOutOfMemory);
    } catch (...) {
        close();
        throw;
    }
}

void MssqlConnection::_upgradeTls() {
    if (_options.trustServerCertificate)
        _log("TrustServerCertificate is set: the certificate of " + _host +
             " is not verified; the connection stays encrypted");
    TlsClientOptions tls{_host, !_options.trustServerCertificate, _options.extraRootsFile};
    std::shared_ptr<Transport> secure = TlsTransport::handshake(*_buf, _socket, tls);
    // The plain transport stays referenced for close(). _buf holds only a bare pointer, so it must
    // be given the new transport before the next message.
    _rawSocket = std::move(_socket);
    _socket = std::move(secure);
    _buf->replaceSocket(_socket.get());
}

// Must follow _upgradeTls, because _buf then writes to the TLS transport and the password goes out
// encrypted. The first six fields repeat those _open gives to checkLengths, so change both
// together.
void MssqlConnection::_sendLogin7() {
    LoginConfig config{utf8ToUtf16(_host),
                       _auth.user,
                       _auth.password,
                       kAppName,
                       utf8ToUtf16(_host),
                       _database,
                       u"",
                       4096};
    Login7::send(*_buf, config);
}

MssqlResult MssqlConnection::query(std::u16string_view sql, const MssqlParams& params) {
    if (!_isOpen) throw MssqlStateError("Connection is not open");
    // exchange tests and takes the flag in one step, so of two threads calling at once only one
    // gets through.
    if (_busy.exchange(true))
        throw MssqlStateError("A query is already in progress on this connection");
    // Made only after the flag is won; a refused call must not clear the flag of the query still
    // running.
    BusyGuard guard{_busy};
    RpcRequest::checkParams(params);  // misuse: the connection stays open
    _buf->setDeadline(Clock::now() + _options.queryTimeout);
    try {
        if (params.empty())
            RpcRequest::sendBatch(*_buf, sql);
        else
            RpcRequest::sendExecuteSql(*_buf, sql, params);
        return MssqlResult::fromInternal(TokenStream(*_buf).processQueryResponse());
    } catch (const MssqlException&) {
        throw;  // the answer was read to its end: the connection is still in step
    } catch (const std::bad_alloc&) {
        close();
        throw MssqlStateError(kOutOfMemory);
    } catch (...) {
        // Whatever is left of the answer would be read as the next one's: reconnect instead.
        close();
        throw;
    }
}

long long MssqlConnection::execute(std::u16string_view sql, const MssqlParams& params) {
    return query(sql, params).affected;
}

// _isOpen goes first, so new queries are refused before the transports shut. _rawSocket is null
// until the TLS upgrade.
void MssqlConnection::close() noexcept {
    _isOpen = false;
    if (_socket) _socket->close();
    if (_rawSocket) _rawSocket->close();
}

}  // namespace tds
