#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>

#include "db_engine.h"
#include "migration_key.h"
#include "migration_records.h"

class DatabaseHelper;
class Store;

// The failure a cancelled run raises at its next check.
class MigrationCancelled : public AppError {
public:
    MigrationCancelled() : AppError(QStringLiteral("Migration cancelled.")) {}
};

// Copies a source database into a target along a list of table mappings, referenced tables
// first, one target transaction per table; converts and completes every row for the
// target's columns, rewrites every reference to the keys the target gave the parent rows,
// then takes over the shop's settings and writes a validation summary.
//
// execute() is synchronous and never throws: it runs on a worker thread of the caller's
// choosing, and reports through the log and the progressStream signal, emitted on that
// thread (a listener on another thread gets it queued). Late listeners miss earlier
// snapshots. cancel() may be called from any thread; the run notices it before each table,
// each page of rows and each page of the validation. One service serves one run.
class MigrationService : public QObject {
    Q_OBJECT
public:
    using LogFn = std::function<void(LogLevel, const QString&)>;

    MigrationService(std::shared_ptr<DatabaseEngine> sourceEngine,
                     std::shared_ptr<DatabaseEngine> targetEngine, QList<TableMapping> mappings,
                     QObject* parent = nullptr);
    ~MigrationService() override;

    const std::shared_ptr<DatabaseEngine>& sourceEngine() const { return _source; }
    const std::shared_ptr<DatabaseEngine>& targetEngine() const { return _target; }
    const QList<TableMapping>& mappings() const { return _mappings; }
    bool isCancelled() const { return _cancelled.load(); }

    void execute();
    void cancel() { _cancelled.store(true); }

    // The mappings in run order: referenced tables first, each target table once.
    QList<TableMapping> _sortMappingsTopologically();
    static QVariant _transformValue(const QVariant& value, const QString& conversion,
                                    const QString& column, const LogFn& log);
    static QVariant _deduceSanitizedDefaultValue(const QString& type);

    // Rows per page of the copy and of the validation.
    static constexpr int kBatchSize = 250;

signals:
    void progressStream(const MigrationProgress& progress);

private:
    // What the copy of one mapping did, for the validation summary.
    struct MappingStats {
        bool run = false;
        QString filledFrom;  // the source table of the mapping that fills the table instead
        std::optional<qint64> sourceCount;  // the source's count before the copy, when read
        qint64 read = 0;
        qint64 written = 0;
        qint64 defaulted = 0;  // rows written with at least one value defaulted
        qint64 leftOut = 0;
        // The mapped money columns and the sums of their source values, as copied.
        QStringList sumColumns;
        QStringList sumSources;
        QList<double> sourceSums;
    };
    // The first of a run of like warnings in one table, and how many more followed.
    struct Repeat {
        QString first;
        qint64 more = 0;
    };
    struct Reference {
        QString column;
        QString refTable;
        QString refKey;  // "table.column", lower-cased
        bool declared = true;
    };
    struct TableRun;

    void log(LogLevel level, const QString& message);
    // A warning that may come once a row: the first of each `kind` in a table is written, the
    // rest are counted and told in one line when the table ends (endRepeats). An empty kind
    // is never collapsed.
    void warn(const QString& kind, const QString& message);
    void endRepeats(const QString& table);
    void publish(const MigrationProgress& snapshot);
    void checkCancelled() const;
    void lookups();
    // The money columns of the mapping's target that the validation sums, each with its
    // source column: a number type, a name of money, a source column mapped.
    static QList<std::pair<QString, QString>> summedColumns(const TableMapping& mapping,
                                                            const QList<ColumnMetadata>& columns);
    // The indices of the mappings in run order: referenced tables first, the first mapping
    // of each target table only.
    QList<int> _runOrder();
    void migrateTable(int index, int mappingIndex);
    void rowStep(TableRun& run, MappingStats& stats, const Row& source);
    // The steps of one row, in this order; one that returns false has left the row out.
    // The mapped fields, the mapping's defaults and the target's types:
    void mapStep(TableRun& run, const Row& source);
    // The foreign sales' payment and order type, their lines' item names, the users' PINs:
    void saleStep(TableRun& run, const Row& source);
    // Each reference rewritten to the parent's new key, repaired, or the row left out:
    bool referenceStep(TableRun& run, MappingStats& stats);
    // Values of this system's columns made readable, defaulted, or the row left out:
    bool valueStep(TableRun& run, MappingStats& stats, bool& defaulted);
    // References to keys the run did not write, reported:
    void orphanCheck(TableRun& run);
    // The write, and the keys the referring tables look up:
    void insertStep(TableRun& run, MappingStats& stats, bool defaulted);
    // How a warning names the row being copied.
    static QString rowName(const TableRun& run);
    // Reads every table the run wrote back through the application's own reads; fails
    // naming the first table and row that they refuse.
    void proveTarget();
    // All time in periods of about 2,000 orders each (one period without orders).
    static QList<DateTime> periodsOf(Store& db, bool withOrders);
    void proveOrders(Store& db, const QList<DateTime>& periods, QStringList& proven);
    // The text of a read that failed, naming the first row of `tables` that its record
    // refuses.
    QString unreadable(Store& db, const QStringList& tables, const std::exception& failure);
    std::optional<qint64> getOrCreateFallbackCategory();
    void transferSettings();
    void validationSummary();
    // Every row of a table, page by page, checking for cancel before each page.
    void forEachRow(DatabaseEngine& engine, const QString& table, const QString& filter,
                    const std::function<void(const Row&)>& fn);

    const QList<ColumnMetadata>& targetColumns(const QString& table);
    // What the target reports plus, for this system's own tables, the schema's references.
    QList<Reference> referencesOf(const QString& table, bool failuresPass);
    QString keyColumnOf(const QString& table);

    std::shared_ptr<DatabaseEngine> _source;
    std::shared_ptr<DatabaseEngine> _target;
    QList<TableMapping> _mappings;
    std::atomic<bool> _cancelled{false};

    // State of one run.
    MigrationLog _log;
    MigrationProgress _current;
    QHash<QString, KeySet> _keySets;
    QHash<QString, KeyMap> _keyMaps;
    QSet<QString> _referenced;  // "table.column" pairs some reference of the run names
    std::optional<qint64> _fallbackCategory;
    QHash<MigrationKey, QString> _accountMethods;
    QHash<qint64, QString> _accountMethodsById;  // the same, for whole-number keys
    QHash<MigrationKey, QString> _productNames;
    QHash<qint64, QString> _productNamesById;              // the same, for whole-number keys
    QHash<QString, QList<ColumnMetadata>> _targetColumns;  // lower-cased table name
    QHash<QString, QList<ForeignKeyMetadata>> _targetForeignKeys;
    QHash<QString, QString> _pinOwners;  // plain PIN -> username, to warn of shared PINs
    QList<MappingStats> _stats;          // one per mapping, in the order received
    QHash<QString, qsizetype> _repeatOf;
    QList<Repeat> _repeats;
    qint64 _warningsRaised = 0;
    qint64 _rowsNotMigrated = 0;
    int _usersWritten = 0;
    bool _superAdminWritten = false;
};
