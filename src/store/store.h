#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <type_traits>

#include "models/result_row.h"
#include "models/row.h"

using Args = QVariantList;

struct QueryOptions {
    QString where;    // filter with "?" placeholders; empty: every row
    Args args;        // bound to the placeholders in order
    QString orderBy;  // empty: storage order
    std::optional<int> limit;
    std::optional<int> offset;
    QStringList columns;  // empty: every column
};

// The store every data operation speaks to. The local SQLite file implements it; the SQL
// Server executor implements the same calls. Values always travel as bound arguments.
//
// Calls are synchronous and safe from any thread. transaction() runs its body with a handle
// of the same kind: the body's statements commit together when it returns and roll back
// together when it throws (the exception is rethrown). Other threads wait while a
// transaction runs. A transaction begun on a transaction handle nests (savepoint).
class Store {
public:
    virtual ~Store() = default;

    virtual void execute(const QString& sql, const Args& args = {}) = 0;
    virtual Rows query(const QString& table, const QueryOptions& options = {}) = 0;
    virtual Rows rawQuery(const QString& sql, const Args& args = {}) = 0;
    // Returns the id of the new row.
    virtual qint64 insert(const QString& table, const Row& values) = 0;
    // Return the number of rows changed.
    virtual int update(const QString& table, const Row& values, const QString& where,
                       const Args& args = {}) = 0;
    virtual int remove(const QString& table, const QString& where = {}, const Args& args = {}) = 0;
    virtual int rawUpdate(const QString& sql, const Args& args = {}) = 0;
    // A raw query whose rows are handed to `each` one by one, as they are read: records read
    // themselves from the row in place, with no Row built on the way. `each` must not call
    // the store. This default goes through rawQuery; a store may read its result in place.
    virtual void scan(const QString& sql, const Args& args,
                      const std::function<void(const ResultRow&)>& each);

    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The local database file; empty when the store has none (SQL Server).
    virtual QString path() const { return {}; }

    template <class Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body, Store&> {
        using R = std::invoke_result_t<Body, Store&>;
        if constexpr (std::is_void_v<R>) {
            runTransaction([&](Store& tx) { body(tx); });
        } else {
            std::optional<R> result;
            runTransaction([&](Store& tx) { result.emplace(body(tx)); });
            return std::move(*result);
        }
    }

    // First row of a query, or nullopt.
    std::optional<Row> first(const QString& table, QueryOptions options = {}) {
        options.limit = 1;
        Rows rows = query(table, options);
        if (rows.isEmpty()) return std::nullopt;
        return rows.front();
    }

protected:
    virtual void runTransaction(const std::function<void(Store&)>& body) = 0;

private:
    friend class TransactionHandle;
};

// The handle a transaction body receives. It forwards every call to the store that runs the
// transaction and refuses to be used once that transaction has ended.
class TransactionHandle final : public Store {
public:
    explicit TransactionHandle(Store& store) : _store(store) {}
    void end() { _active = false; }

    void execute(const QString& sql, const Args& args) override;
    Rows query(const QString& table, const QueryOptions& options) override;
    Rows rawQuery(const QString& sql, const Args& args) override;
    qint64 insert(const QString& table, const Row& values) override;
    int update(const QString& table, const Row& values, const QString& where,
               const Args& args) override;
    int remove(const QString& table, const QString& where, const Args& args) override;
    int rawUpdate(const QString& sql, const Args& args) override;
    void scan(const QString& sql, const Args& args,
              const std::function<void(const ResultRow&)>& each) override;
    void close() override;
    bool isOpen() const override;
    QString path() const override { return _store.path(); }

protected:
    void runTransaction(const std::function<void(Store&)>& body) override;

private:
    Store& store() const;
    Store& _store;
    bool _active = true;
};

// "?,?,...,?": `n` placeholders for an IN list of bound arguments.
QString placeholders(qsizetype n);

// The rows of "SELECT * FROM <table> WHERE <column> IN (...)" over `ids`, bound in batches of
// 500 (what an IN list of either store takes), in the order the store returns each batch.
// `table` and `column` are names of this system's own schema, never text from outside.
Rows selectIn(Store& db, const QString& table, const QString& column, const QList<qint64>& ids);
// The same batches for a query of our own: `sql` holds "%1" where the IN list's placeholders
// go (a join, a chosen column list, an order within each batch).
Rows rawQueryIn(Store& db, const QString& sql, const QList<qint64>& ids);

// scan() of `sql`, whose "%1" stands for the IN list, over `ids` in the batches of rawQueryIn.
void scanIn(Store& db, const QString& sql, const QList<qint64>& ids,
            const std::function<void(const ResultRow&)>& each);

// Quotes an identifier (table or column name) for SQL text: "name" with inner quotes doubled.
QString quoteIdentifier(const QString& name);
