#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "models/app_error.h"
#include "models/row.h"

class Store;

// One column of a table as the database reports it.
struct ColumnMetadata {
    QString name;
    QString type;  // SQLite: the declared type, possibly empty; SQL Server: the type's name
    bool isPrimaryKey = false;
    bool isNullable = true;
    bool isIdentity = false;  // the database assigns the value itself

    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const ColumnMetadata&) const = default;
};

// One referring column of a table; a composite key gives one record per column.
struct ForeignKeyMetadata {
    QString columnName;
    QString referencedTable;
    QString referencedColumn;  // empty: the referenced table's primary key

    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const ForeignKeyMetadata&) const = default;
};

// A misuse of an engine (not connected); the message is fixed per engine.
class EngineStateError : public AppError {
public:
    using AppError::AppError;
};

// Where a run of fetchPage stands in one table. The engine fills it; callers start with a
// default cursor and hand the same one back for the next page.
struct PageCursor {
    qint64 rowsRead = 0;  // rows answered so far (the offset of an unordered page)
    QVariant lastKey;     // the engine's paging key of the last row read; null before the first
};

// The migration's connector to one database. Calls are synchronous and run on the calling
// thread; an engine is used by one thread at a time. Names of tables and columns come from
// the database being read and are always quoted; a filter is a condition of the database's
// own dialect, written in parentheses after WHERE.
class DatabaseEngine {
public:
    virtual ~DatabaseEngine() = default;

    virtual void connect() = 0;
    // Never fails; the engine may be connected again afterwards.
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual QString displayName() const = 0;

    virtual QStringList getTables() = 0;
    virtual QList<ColumnMetadata> getColumns(const QString& table) = 0;
    virtual QList<ForeignKeyMetadata> getForeignKeys(const QString& table) = 0;
    virtual qint64 getRecordCount(const QString& table, const QString& filter = {}) = 0;
    // Rows in the engine's stable order; without a limit every row (the offset is ignored).
    virtual Rows fetchRecords(const QString& table, const QString& filter = {},
                              std::optional<int> limit = std::nullopt, qint64 offset = 0) = 0;
    // The next `limit` rows after `cursor`, which is advanced. Each page continues after the
    // last key read where the table has a one-column key (rows deleted or added meanwhile
    // shift nothing); otherwise it continues at the offset of a stable order.
    virtual Rows fetchPage(const QString& table, const QString& filter, int limit,
                           PageCursor& cursor);
    // Inserts one row, replacing the row with the same primary key; answers the row's key
    // (null when the engine cannot tell). An empty record inserts nothing and answers null.
    virtual QVariant insertRecord(const QString& table, const Row& record) = 0;
    // Around the rows of one table inside a transaction: the engine may put off the upkeep
    // of the table's plain (not unique) indexes until finishBulkLoad, called by the same
    // transaction, so that they are built once rather than row by row; a rollback undoes
    // both. By default nothing is put off.
    virtual void beginBulkLoad(const QString& table) { static_cast<void>(table); }
    virtual void finishBulkLoad(const QString& table) { static_cast<void>(table); }
    // Whether `failure`, raised by insertRecord, is the clash of the row with another on a
    // unique column (or key).
    virtual bool isUniqueViolation(const std::exception& failure) const = 0;
    // The sums of number columns over every row of a table, in the order asked; values that
    // are not numbers count as 0.
    virtual QList<double> sumColumns(const QString& table, const QStringList& columns) = 0;
    // A store over the same database for the application's own reads (DatabaseHelper), on a
    // connection of its own: stores made by several calls may be read on several threads at
    // once. It sees what the engine committed and only reads.
    virtual std::shared_ptr<Store> readStore() = 0;

    // Runs `action` in one transaction of this engine: committed when it returns, rolled back
    // when it (or the commit) throws; the failure is rethrown.
    template <class Action>
    auto executeInTransaction(Action&& action) -> std::invoke_result_t<Action> {
        using R = std::invoke_result_t<Action>;
        if constexpr (std::is_void_v<R>) {
            runInTransaction([&] { action(); });
        } else {
            std::optional<R> result;
            runInTransaction([&] { result.emplace(action()); });
            return std::move(*result);
        }
    }

protected:
    virtual void runInTransaction(const std::function<void()>& action) = 0;
};
