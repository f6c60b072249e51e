#pragma once

#include <QHash>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store.h"

struct sqlite3;
struct sqlite3_stmt;

// Callbacks of an open, in the order they run.
struct SqliteOpenCallbacks {
    int version = 1;
    // Runs first on every open (connection settings such as foreign keys).
    std::function<void(Store&)> configure;
    // Runs only for a new file (stored version 0), inside one exclusive transaction together
    // with storing `version`; a failure rolls both back and fails the open.
    std::function<void(Store&)> create;
    // Runs on every open, after the above, outside any transaction.
    std::function<void(Store&)> open;
};

// The local store: one SQLite connection that writes, and, when the file is in WAL mode, a
// few read-only connections beside it. Writes (and every statement of a transaction) run one
// at a time on the writing connection, under its lock; a transaction holds that lock for the
// whole of its body. A SELECT outside a transaction runs on a reading connection: in WAL mode
// readers and the writer do not wait for each other, so a scan at the till is never queued
// behind a long reload. Prepared statements are cached per connection by their SQL text.
class SqliteStore final : public Store {
public:
    // Opens (creating when missing) the file at `path`. Throws StoreError when the file is
    // not a database or cannot be opened; the file is then left as it was.
    static std::shared_ptr<SqliteStore> open(const QString& path,
                                             const SqliteOpenCallbacks& callbacks = {});
    ~SqliteStore() override;

    void execute(const QString& sql, const Args& args = {}) override;
    Rows query(const QString& table, const QueryOptions& options = {}) override;
    Rows rawQuery(const QString& sql, const Args& args = {}) override;
    qint64 insert(const QString& table, const Row& values) override;
    int update(const QString& table, const Row& values, const QString& where,
               const Args& args = {}) override;
    int remove(const QString& table, const QString& where = {}, const Args& args = {}) override;
    int rawUpdate(const QString& sql, const Args& args = {}) override;
    void scan(const QString& sql, const Args& args,
              const std::function<void(const ResultRow&)>& each) override;
    void close() override;
    bool isOpen() const override;
    QString path() const override { return _path; }

    // A consistent copy of the open database into `destination` (SQLite's online backup);
    // an existing file there is replaced.
    void backupTo(const QString& destination);
    // Whether SELECTs outside a transaction run on reading connections (WAL mode).
    bool readsBeside() const { return _readsBeside; }

protected:
    void runTransaction(const std::function<void(Store&)>& body) override;

private:
    SqliteStore(sqlite3* db, QString path);
    struct Connection;
    struct Reader;
    class ReaderLease;

    sqlite3* db() const;
    // The connection a read of `sql` from this thread runs on, locked for the lease's life.
    ReaderLease leaseFor(const QString& sql);
    Rows run(Connection& c, const QString& sql, const Args& args, bool wantRows);
    void scanOn(Connection& c, const QString& sql, const Args& args,
                const std::function<void(const ResultRow&)>& each);
    void beginTransaction(bool exclusive);
    void endTransaction(bool commit);

    mutable std::recursive_mutex _mutex;  // the writing connection
    std::unique_ptr<Connection> _writer;
    QString _path;
    int _depth = 0;
    // The thread running a transaction, whose reads must see its own writes.
    std::thread::id _transactionThread;

    std::mutex _readersMutex;                       // the list below and _closed
    std::vector<std::shared_ptr<Reader>> _readers;  // shared with the reads using them
    bool _readsBeside = false;
    bool _closed = false;
};
