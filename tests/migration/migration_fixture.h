#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "services/migration/db_engine.h"
#include "services/migration/migration_service.h"
#include "services/migration/sqlite_engine.h"

// Runs `sql` on the SQLite file at `path` (created when missing) through a connection of
// its own.
void execSql(const QString& path, const QString& sql);
// The contents of a file under tests/fixtures.
QString fixtureText(const QString& name);
QByteArray fileBytes(const QString& path);
// Every statement `engine` prepares from now on, as its SQL text.
std::shared_ptr<QStringList> traceStatements(SqliteEngine& engine);

// A source read-only and a target for writing, each connected.
std::shared_ptr<SqliteEngine> connectedSource(const QString& path);
std::shared_ptr<SqliteEngine> connectedTarget(const QString& path);

// An engine that passes every call to another and lets a test step in: before a page is
// read (to cancel, or to change the source meanwhile), or by failing one kind of call.
class HookEngine : public DatabaseEngine {
public:
    explicit HookEngine(std::shared_ptr<DatabaseEngine> inner) : _inner(std::move(inner)) {}

    std::function<void(const QString& table, int page)> beforePage;
    std::function<void(const QString& table)> beforeInsert;
    std::function<void(const QString& table)> beforeSum;
    bool failCount = false;
    QStringList pages;  // "table@rowsRead" of every page asked for

    void connect() override { _inner->connect(); }
    void disconnect() override { _inner->disconnect(); }
    bool isConnected() const override { return _inner->isConnected(); }
    QString displayName() const override { return _inner->displayName(); }
    QStringList getTables() override { return _inner->getTables(); }
    QList<ColumnMetadata> getColumns(const QString& t) override { return _inner->getColumns(t); }
    QList<ForeignKeyMetadata> getForeignKeys(const QString& t) override {
        return _inner->getForeignKeys(t);
    }
    qint64 getRecordCount(const QString& t, const QString& filter) override;
    Rows fetchRecords(const QString& t, const QString& filter, std::optional<int> limit,
                      qint64 offset) override {
        return _inner->fetchRecords(t, filter, limit, offset);
    }
    Rows fetchPage(const QString& t, const QString& filter, int limit, PageCursor& c) override;
    QVariant insertRecord(const QString& t, const Row& record) override {
        if (beforeInsert) beforeInsert(t);
        return _inner->insertRecord(t, record);
    }
    void beginBulkLoad(const QString& t) override { _inner->beginBulkLoad(t); }
    void finishBulkLoad(const QString& t) override { _inner->finishBulkLoad(t); }
    bool isUniqueViolation(const std::exception& e) const override {
        return _inner->isUniqueViolation(e);
    }
    QList<double> sumColumns(const QString& t, const QStringList& columns) override {
        if (beforeSum) beforeSum(t);
        return _inner->sumColumns(t, columns);
    }
    std::shared_ptr<Store> readStore() override { return _inner->readStore(); }

protected:
    void runInTransaction(const std::function<void()>& action) override {
        _inner->executeInTransaction(action);
    }

private:
    std::shared_ptr<DatabaseEngine> _inner;
    QHash<QString, int> _pageCount;
};

// Every snapshot a service publishes, in order.
struct ProgressRecorder {
    explicit ProgressRecorder(MigrationService& service);
    QList<MigrationProgress> snapshots;
    const MigrationProgress& last() const { return snapshots.back(); }
    // The messages of the last snapshot's log.
    QStringList messages() const;
    QStringList warnings() const;
};

// A temporary folder with a source and a target path.
class MigrationTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return _dir.filePath(name); }
    QTemporaryDir _dir;
};
