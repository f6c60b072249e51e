#pragma once

// A TDS test server whose answers come from a SQLite file: each batch and sp_executesql call
// that the SQL Server store sends is translated to SQLite and run there, one SQLite
// connection (WAL) per client connection, and answered as SQL Server answers:
//
// - translated: [names] (with "]]"), @pN bound by name, OFFSET/FETCH, SCOPE_IDENTITY() as
//   numeric(38,0), sys.tables and INFORMATION_SCHEMA.COLUMNS/TABLES, CREATE TABLE, ALTER
//   TABLE ... ADD [WITH VALUES], ALTER COLUMN and ADD DEFAULT ... FOR with Transact-SQL types,
//   SET IDENTITY_INSERT (an explicit id while it is off is error 544),
//   BEGIN/COMMIT/ROLLBACK/SAVE TRANSACTION with @@TRANCOUNT, ENVCHANGE 8/9/10 and the
//   request's transaction descriptor checked;
// - like the server where SQLite differs: NVARCHAR(n) lengths (error 2628), REAL stored at
//   4-byte precision and INT truncated, DECIMAL rounded to its scale (8115 past its
//   precision), BIT 0 or 1, DATETIME2 texts read and kept in one form (241 when unreadable),
//   texts compared and kept UNIQUE without regard to case or trailing blanks, at most 2,100
//   parameters, a nullable column added without WITH VALUES NULL in the rows there are,
//   COLMETADATA types and value encodings as the server sends the declared types, a client
//   that goes rolls its transaction back;
// - refused with error 102 "Incorrect syntax near ...": LIMIT, ||, IFNULL, INSERT OR,
//   AUTOINCREMENT, PRAGMA, sqlite_master, last_insert_rowid(), GLOB, double-quoted strings,
//   derived tables without an alias, date(), strftime(), substr(), TRUE/FALSE,
//   CREATE ... IF NOT EXISTS (and a few more SQLite-only functions as error 195).
//
// It proves translation, transactions and types over a real byte stream; it does not parse
// Transact-SQL as the server does.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tds_fixture.h"

namespace tdsfixture {

class SqliteTdsServer {
public:
    // Later connections open `file` (created when missing).
    explicit SqliteTdsServer(std::string file, ServerOptions options = {});
    ~SqliteTdsServer();
    SqliteTdsServer(const SqliteTdsServer&) = delete;
    SqliteTdsServer& operator=(const SqliteTdsServer&) = delete;

    TdsServer& server() { return *_server; }
    int port() const { return _server->port(); }
    std::string caFile() const { return _server->caFile(); }

    // The file that connections made from now on open.
    void setFile(std::string file);
    std::string file() const;

    // Runs before each request. Returning true answers with what it wrote into the reply (an
    // error, a dropped connection, a stall) instead of running the request.
    using Interceptor = std::function<bool(const Request&, Reply&)>;
    void setInterceptor(Interceptor interceptor);
    // Added to every answer (a network's latency for the benchmark).
    void setAnswerDelay(std::chrono::microseconds delay);

    // Client connections whose SQLite connection is still open.
    int openSessions() const;
    // Waits until no client connection is open; false when `timeout` passed first.
    bool waitUntilIdle(std::chrono::milliseconds timeout) const;

    // Runs `sql` on `file` directly, without the checks that stand for the server's (a test
    // writes what the server would refuse).
    static void execOnFile(const std::string& file, const std::string& sql);
    // A consistent copy of the SQLite file `from` (its committed WAL included) at `to`.
    static void copyDatabase(const std::string& from, const std::string& to);

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
    std::unique_ptr<TdsServer> _server;  // goes first: its threads use _impl to the end
};

}  // namespace tdsfixture
