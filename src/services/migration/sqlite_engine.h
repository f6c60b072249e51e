#pragma once

#include <QHash>

#include "db_engine.h"

struct sqlite3;
struct sqlite3_stmt;

// The migration's connector to a SQLite file, independent of the application's store.
// A source opens read-only and must exist, so its bytes never change; a target opens for
// writing and is created when missing. A file that is not a database fails at connect.
class SqliteEngine final : public DatabaseEngine {
public:
    enum class Access { ReadWrite, ReadOnly };

    explicit SqliteEngine(QString path, Access access = Access::ReadWrite);
    ~SqliteEngine() override;
    SqliteEngine(const SqliteEngine&) = delete;
    SqliteEngine& operator=(const SqliteEngine&) = delete;

    const QString& path() const { return _path; }
    Access access() const { return _access; }
    // The open handle; throws "Database is not connected. Call connect() first." without one.
    sqlite3* db() const;

    void connect() override;
    void disconnect() override;
    bool isConnected() const override { return _db != nullptr; }
    QString displayName() const override;

    QStringList getTables() override;
    QList<ColumnMetadata> getColumns(const QString& table) override;
    QList<ForeignKeyMetadata> getForeignKeys(const QString& table) override;
    qint64 getRecordCount(const QString& table, const QString& filter = {}) override;
    Rows fetchRecords(const QString& table, const QString& filter = {},
                      std::optional<int> limit = std::nullopt, qint64 offset = 0) override;
    Rows fetchPage(const QString& table, const QString& filter, int limit,
                   PageCursor& cursor) override;
    // An upsert on the primary key: a row with the same key is updated in place (its
    // children keep it), a clash on any other unique column fails. Answers the record's key
    // value, else the new rowid.
    QVariant insertRecord(const QString& table, const Row& record) override;
    // The table's indexes that no constraint needs are dropped and made again at the end,
    // in one pass each.
    void beginBulkLoad(const QString& table) override;
    void finishBulkLoad(const QString& table) override;
    // A UNIQUE or PRIMARY KEY constraint that failed.
    bool isUniqueViolation(const std::exception& failure) const override;
    QList<double> sumColumns(const QString& table, const QStringList& columns) override;
    // Over a read-only connection of its own to the same file, which sees what this engine
    // committed; the application's reads run on it as on the local store (writes are refused).
    std::shared_ptr<Store> readStore() override;

protected:
    void runInTransaction(const std::function<void()>& action) override;

private:
    friend class SqliteEngineReadStore;
    // How a table is paged and written, read once per connection.
    struct TableInfo {
        QStringList keyColumns;  // primary-key columns in key order
        QString rowidName;       // alias that names the rowid, empty for WITHOUT ROWID
        QString orderBy;         // stable order for OFFSET paging
        // The columns of the last insert, where the key stands among them (-1: not there),
        // and its statements without and with the key, kept for rows with the same columns.
        QStringList lastInsertColumns;
        QList<int> keyPositions;
        QString insertSql[2];
        // Their prepared statements, from the statement cache (cleared with it).
        sqlite3_stmt* insertStatement[2] = {nullptr, nullptr};
    };
    TableInfo& tableInfo(const QString& table);
    sqlite3_stmt* prepare(const QString& sql);
    Rows run(const QString& sql, const QVariantList& args, int hiddenTrailingColumns = 0,
             QVariant* lastHidden = nullptr);
    void exec(const char* sql);
    [[noreturn]] void fail(const QString& context) const;

    QString _path;
    Access _access;
    sqlite3* _db = nullptr;
    QHash<QString, sqlite3_stmt*> _statements;
    QHash<QString, TableInfo> _tables;
    QStringList _deferredIndexes;  // CREATE INDEX statements put off by beginBulkLoad
};
