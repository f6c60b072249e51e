#pragma once

#include <QHash>
#include <memory>

#include "db_engine.h"
#include "mssql.h"

// The migration's connector to a SQL Server database, over a connection of its own. Names
// are written in brackets with "]" doubled; values are always parameters.
class MssqlEngine final : public DatabaseEngine {
public:
    // The port text is read when connecting (1433 when it is no whole number).
    MssqlEngine(QString host, QString port, QString database, QString user, QString password,
                tds::MssqlOptions options = {});
    ~MssqlEngine() override;

    void connect() override;
    void disconnect() override;
    bool isConnected() const override { return _connected; }
    QString displayName() const override;
    const QString& host() const { return _host; }
    // The port the engine connects to: the port text as a whole number, else 1433.
    int portNumber() const;
    const QString& database() const { return _database; }

    QStringList getTables() override;
    QList<ColumnMetadata> getColumns(const QString& table) override;
    QList<ForeignKeyMetadata> getForeignKeys(const QString& table) override;
    qint64 getRecordCount(const QString& table, const QString& filter = {}) override;
    // Ordered by every key column, else by every column that can be sorted.
    Rows fetchRecords(const QString& table, const QString& filter = {},
                      std::optional<int> limit = std::nullopt, qint64 offset = 0) override;
    Rows fetchPage(const QString& table, const QString& filter, int limit,
                   PageCursor& cursor) override;
    // One batch: the row with the same key values is deleted first, an identity value that
    // the record brings is written under IDENTITY_INSERT, a new identity is read back.
    QVariant insertRecord(const QString& table, const Row& record) override;
    // Server errors 2627 (a key or UNIQUE constraint) and 2601 (a unique index).
    bool isUniqueViolation(const std::exception& failure) const override;
    QList<double> sumColumns(const QString& table, const QStringList& columns) override;
    // The store of SQL Server mode on a second connection to the same database.
    std::shared_ptr<Store> readStore() override;

    // "[name]" with "]" doubled.
    static QString quoteName(const QString& name);

protected:
    void runInTransaction(const std::function<void()>& action) override;

private:
    using Params = tds::MssqlParams;
    void _checkConnection() const;
    Rows _executeQuery(const QString& sql, const Params& params = {});
    // The columns of a table, read once per connection.
    const QList<ColumnMetadata>& columnsOf(const QString& table);

    QString _host, _port, _database, _user, _password;
    tds::MssqlOptions _options;
    std::unique_ptr<tds::MssqlConnection> _connection;
    bool _connected = false;
    QHash<QString, QList<ColumnMetadata>> _columns;
};
