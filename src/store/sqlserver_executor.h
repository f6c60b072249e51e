#pragma once

#include <memory>
#include <mutex>

#include "mssql.h"
#include "store.h"

// The one connection of SQL Server mode and what every executor on it shares: the lock that
// lets one statement, or one transaction with its whole body, run at a time (other threads
// wait, as they do on SqliteStore), and how deep the running transaction is nested.
class SqlServerSession {
public:
    explicit SqlServerSession(std::unique_ptr<tds::MssqlConnection> connection);
    ~SqlServerSession();
    SqlServerSession(const SqlServerSession&) = delete;
    SqlServerSession& operator=(const SqlServerSession&) = delete;

    bool isOpen() const { return _connection->isOpen(); }
    // Marks the connection closed without taking the lock, so that a statement blocked on
    // another thread fails at once.
    void close() noexcept { _connection->close(); }
    tds::MssqlConnection& connection() { return *_connection; }

private:
    friend class SqlServerExecutorWrapper;
    std::unique_ptr<tds::MssqlConnection> _connection;
    std::recursive_mutex _mutex;
    int _depth = 0;
};

// The store of SQL Server mode: the same calls as SqliteStore, turned into Transact-SQL with
// named parameters ("?" becomes @p1, @p2, ...) on the shared connection. Executors are cheap:
// DatabaseHelper hands out a new one on every access. Only markers, the names it builds and
// the paging of query() are translated; raw statements must be in the subset both stores
// take (docs/architecture.md).
//
// Server errors become StoreError with the server's number as code and its message; client
// failures (a dropped or closed connection, a time-out) StoreError with the client's text.
class SqlServerExecutorWrapper final : public Store {
public:
    explicit SqlServerExecutorWrapper(std::shared_ptr<SqlServerSession> connection);

    void execute(const QString& sql, const Args& args = {}) override;
    Rows query(const QString& table, const QueryOptions& options = {}) override;
    Rows rawQuery(const QString& sql, const Args& args = {}) override;
    // Sends the insert and the read-back of its identity as one request; 0 for an empty
    // row (nothing is sent) or when no identity comes back.
    qint64 insert(const QString& table, const Row& values) override;
    int update(const QString& table, const Row& values, const QString& where,
               const Args& args = {}) override;
    int remove(const QString& table, const QString& where = {}, const Args& args = {}) override;
    int rawUpdate(const QString& sql, const Args& args = {}) override;
    // The connection belongs to DatabaseHelper (closeAndReset); an executor never closes it.
    void close() override;
    bool isOpen() const override;

    // "[name]" with every "]" doubled: the one quoting of names sent to SQL Server.
    static QString bracket(const QString& name);

protected:
    // BEGIN TRANSACTION, or SAVE TRANSACTION spN when nested; a failure rolls back to where
    // it began and is rethrown.
    void runTransaction(const std::function<void(Store&)>& body) override;

private:
    // One request under the session's lock.
    tds::MssqlResult send(const QString& sql, const tds::MssqlParams& params);
    tds::MssqlResult sendPositional(const QString& sql, const Args& args);

    std::shared_ptr<SqlServerSession> _connection;
};
