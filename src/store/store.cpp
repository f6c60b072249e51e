/*
 * Forwards a transaction handle's calls to the store behind it, and supplies helpers that work on
 * top of a Store: name quoting, IN lists and a default row-by-row scan. The handle's data calls
 * pass through store(), which checks that the transaction is still active. Id lists pass through
 * inBatches(), which cuts them up for rawQueryIn() and scanIn().
 */
#include "store.h"

#include <algorithm>

#include "models/app_error.h"

Store& TransactionHandle::store() const {
    // Without this check, a handle kept after its transaction would run statements outside it.
    if (!_active) throw StoreError("The transaction has already ended");
    return _store;
}

void TransactionHandle::execute(const QString& sql, const Args& args) {
    store().execute(sql, args);
}
Rows TransactionHandle::query(const QString& table, const QueryOptions& options) {
    return store().query(table, options);
}
Rows TransactionHandle::rawQuery(const QString& sql, const Args& args) {
    return store().rawQuery(sql, args);
}
qint64 TransactionHandle::insert(const QString& table, const Row& values) {
    return store().insert(table, values);
}
int TransactionHandle::update(const QString& table, const Row& values, const QString& where,
                              const Args& args) {
    return store().update(table, values, where, args);
}
int TransactionHandle::remove(const QString& table, const QString& where, const Args& args) {
    return store().remove(table, where, args);
}
int TransactionHandle::rawUpdate(const QString& sql, const Args& args) {
    return store().rawUpdate(sql, args);
}
void TransactionHandle::scan(const QString& sql, const Args& args,
                             const std::function<void(const ResultRow&)>& each) {
    store().scan(sql, args, each);
}
void TransactionHandle::close() {
    throw StoreError("A store cannot be closed inside a transaction");
}
bool TransactionHandle::isOpen() const {
    // Reads the flag directly, so an ended handle answers false instead of throwing.
    return _active && _store.isOpen();
}
void TransactionHandle::runTransaction(const std::function<void(Store&)>& body) {
    // Nesting is left to the real store, which starts the inner level itself; this handle stays
    // active meanwhile.
    store().runTransaction(body);
}

QString quoteIdentifier(const QString& name) {
    QString s = name;
    // Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString placeholders(qsizetype n) {
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        if (i) s += u',';
        s += u'?';
    }
    return s;
}

Rows selectIn(Store& db, const QString& table, const QString& column, const QList<qint64>& ids) {
    // This fills %1 and %2 and leaves %3, which inBatches() then fills because QString::arg
    // replaces the lowest-numbered marker left.
    return rawQueryIn(db, QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3)").arg(table, column),
                      ids);
}

namespace {

// Runs `batch` with the SQL and arguments of each IN list of at most 500 of `ids` (what an IN
// list of either store takes).
void inBatches(const QString& sql, const QList<qint64>& ids,
               const std::function<void(const QString&, const Args&)>& batch) {
    // 1200 ids give batches of 500, 500 and 200; an empty list runs no statement, so "IN ()" is
    // never sent. An id repeated within a batch matches its row once, but repeated across batches
    // it yields the row again.
    constexpr qsizetype kBatch = 500;
    for (qsizetype from = 0; from < ids.size(); from += kBatch) {
        const qsizetype n = std::min(kBatch, ids.size() - from);
        Args args;
        args.reserve(n);
        for (qsizetype i = 0; i < n; ++i) args << ids[from + i];
        batch(sql.arg(placeholders(n)), args);
    }
}

// A Row seen as a result row: the default scan, for stores that give Rows only.
class RowAsResult final : public ResultRow {
public:
    void set(const Row& row) {
        // Only the address is kept, so the row must stay alive and unmoved while it is read.
        _row = &row;
        beginRow();
    }
    int columnCount() const override { return _row->size(); }
    QString columnName(int i) const override { return _row->nameAt(i); }
    Kind kind(int i) const override {
        const QVariant& v = _row->valueAt(i);
        // Text only when it is one: a Row from a store holds QString for text.
        const Kind k = kindOf(v);
        return k == Kind::Text && v.typeId() != QMetaType::QString ? Kind::Blob : k;
    }
    qint64 integer(int i) const override { return _row->valueAt(i).toLongLong(); }
    double real(int i) const override { return _row->valueAt(i).toDouble(); }
    QString text(int i) const override { return _row->valueAt(i).toString(); }
    QAnyStringView textView(int i) const override {
        const QVariant& v = _row->valueAt(i);
        // The view refers to the string inside the variant; one taken from toString() would point
        // into a temporary destroyed on return.
        return v.typeId() == QMetaType::QString
                   ? QAnyStringView(*static_cast<const QString*>(v.constData()))
                   : QAnyStringView();
    }
    QVariant value(int i) const override { return _row->valueAt(i); }

private:
    const Row* _row = nullptr;
};

}  // namespace

void Store::scan(const QString& sql, const Args& args,
                 const std::function<void(const ResultRow&)>& each) {
    // The whole result is in memory before the first callback. One adapter serves every row, so
    // the callback must not keep a reference to it.
    const Rows rows = rawQuery(sql, args);
    RowAsResult result;
    for (const Row& row : rows) {
        result.set(row);
        each(result);
    }
}

Rows rawQueryIn(Store& db, const QString& sql, const QList<qint64>& ids) {
    Rows out;
    inBatches(sql, ids, [&](const QString& batchSql, const Args& args) {
        out += db.rawQuery(batchSql, args);
    });
    return out;
}

void scanIn(Store& db, const QString& sql, const QList<qint64>& ids,
            const std::function<void(const ResultRow&)>& each) {
    // Batches run one after another: if a later one throws, the callback has already received the
    // rows of the earlier ones.
    inBatches(sql, ids,
              [&](const QString& batchSql, const Args& args) { db.scan(batchSql, args, each); });
}
