#pragma once

#include <QHash>
#include <functional>
#include <memory>
#include <mutex>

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

// The local store: one SQLite connection. Every call takes the connection's lock, so
// statements from several threads run one at a time; a transaction holds the lock for the
// whole of its body. Prepared statements are cached by their SQL text.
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
    void close() override;
    bool isOpen() const override;
    QString path() const override { return _path; }

    // A consistent copy of the open database into `destination` (SQLite's online backup);
    // an existing file there is replaced.
    void backupTo(const QString& destination);

protected:
    void runTransaction(const std::function<void(Store&)>& body) override;

private:
    SqliteStore(sqlite3* db, QString path);
    class TxHandle;

    sqlite3* db() const;
    sqlite3_stmt* prepare(const QString& sql);
    void bind(sqlite3_stmt* stmt, const Args& args);
    Rows run(const QString& sql, const Args& args, bool wantRows);
    [[noreturn]] void fail(const QString& what) const;
    void beginTransaction(bool exclusive);
    void endTransaction(bool commit);

    mutable std::recursive_mutex _mutex;
    sqlite3* _db = nullptr;
    QString _path;
    QHash<QString, sqlite3_stmt*> _statements;
    int _depth = 0;
};
