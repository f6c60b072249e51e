#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "auth/sql_auth.h"
#include "exception.h"
#include "result.h"
#include "tds/rpc_request.h"
#include "tds/tds_buffer.h"
#include "transport/transport.h"

namespace tds {

struct MssqlOptions {
    // TCP, PRELOGIN, TLS and the login together.
    std::chrono::milliseconds connectTimeout{15000};
    // Each query from request to its final DONE; past it the connection closes.
    std::chrono::milliseconds queryTimeout{30000};
    // The most one answer may bring (its packets' payloads) and the most its kept rows may
    // hold; past it the read stops with a client error and the connection closes. No query
    // of the application comes near it; an endless answer stops here.
    std::size_t maxAnswerBytes = 256u << 20;
    // The user's explicit opt-out of certificate verification (TrustServerCertificate=true):
    // encryption stays on and a warning is logged.
    bool trustServerCertificate = false;
    // PEM roots trusted besides the system's default ones.
    std::string extraRootsFile;
    // Where warnings go; stderr when empty. Never given a password or a LOGIN7.
    std::function<void(const std::string&)> log;
};

// True when a connection string sets TrustServerCertificate to "true" or "yes" (keys and
// values compared without case, blanks around them ignored).
bool trustServerCertificateIn(std::string_view connectionString);

// One authenticated TDS 7.4 connection to one database. Calls block until done or until
// their deadline; close() may be called from any other thread and wakes a blocked call.
// One request at a time: a second query while one runs fails at once.
class MssqlConnection {
public:
    static std::unique_ptr<MssqlConnection> connect(const std::string& host, int port,
                                                    const std::u16string& user,
                                                    const std::u16string& password,
                                                    const std::u16string& database,
                                                    const MssqlOptions& options = {});
    // Over a transport already connected to the server (in-memory pipes in tests).
    static std::unique_ptr<MssqlConnection> connectOver(std::shared_ptr<Transport> transport,
                                                        const std::string& host, int port,
                                                        const std::u16string& user,
                                                        const std::u16string& password,
                                                        const std::u16string& database,
                                                        const MssqlOptions& options = {});
    ~MssqlConnection();
    MssqlConnection(const MssqlConnection&) = delete;
    MssqlConnection& operator=(const MssqlConnection&) = delete;

    // No parameters: a SQL batch; otherwise sp_executesql with "@name" parameters.
    // A server error is MssqlException and the connection stays open; a socket error, the
    // end of the stream, a time-out, a protocol fault, an answer over maxAnswerBytes or
    // running out of memory is MssqlStateError and closes it.
    MssqlResult query(std::u16string_view sql, const MssqlParams& params = {});
    long long execute(std::u16string_view sql, const MssqlParams& params = {});

    void beginTransaction() { execute(u"BEGIN TRANSACTION"); }
    void commitTransaction() { execute(u"COMMIT TRANSACTION"); }
    void rollbackTransaction() { execute(u"ROLLBACK TRANSACTION"); }

    // Begins, runs the action, commits; on a failure of the action or the commit rolls
    // back and passes that failure on (a failing rollback's own failure instead).
    template <class F>
    std::invoke_result_t<F, MssqlConnection&> transaction(F&& action) {
        beginTransaction();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, MssqlConnection&>>) {
                std::forward<F>(action)(*this);
                commitTransaction();
            } else {
                auto value = std::forward<F>(action)(*this);
                commitTransaction();
                return value;
            }
        } catch (...) {
            rollbackTransaction();
            throw;
        }
    }

    void close() noexcept;

    bool isOpen() const { return _isOpen; }
    bool busy() const { return _busy; }
    const std::string& host() const { return _host; }
    int port() const { return _port; }
    const std::u16string& database() const { return _database; }
    int packetSize() const { return _buf->packetSize(); }
    std::int64_t transactionDescriptor() const { return _buf->transactionDescriptor(); }

private:
    MssqlConnection(std::string host, int port, SqlAuth auth, std::u16string database,
                    MssqlOptions options);
    void _open(std::shared_ptr<Transport> transport);
    void _upgradeTls();
    void _sendLogin7();
    void _log(const std::string& line) const;

    std::string _host;
    int _port;
    SqlAuth _auth;
    std::u16string _database;
    MssqlOptions _options;
    std::atomic<bool> _isOpen{false};
    std::atomic<bool> _busy{false};
    Deadline _connectDeadline;
    std::unique_ptr<TdsBuffer> _buf;
    // Both stay alive until the connection is destroyed, so close() from another thread
    // never frees what a blocked call is using.
    std::shared_ptr<Transport> _socket;
    std::shared_ptr<Transport> _rawSocket;
};

}  // namespace tds
