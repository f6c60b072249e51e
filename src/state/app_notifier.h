#pragma once

#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "mssql.h"
#include "services/migration/db_engine.h"
#include "services/migration/migration_records.h"

class MigrationService;
class QThreadPool;

// The kind of database one side of the migration tool connects to.
enum class EngineKind { Sqlite, SqlServer };

// The columns of one mapping's two tables, as a card of the mapping screen shows them, or
// the failure of reading them.
struct MappingColumns {
    QList<ColumnMetadata> source;
    QList<ColumnMetadata> target;
    std::optional<QString> error;
};

// The migration tool's state, shared by its three screens: the two connections, the table
// mappings, the run options and the progress of the current run. changed() is the
// notification the screens redraw on.
//
// Threading: fields are read and written on the UI thread only. Every engine call (connects,
// the automatic mapping, the column loads, the target's preparation and the run itself)
// runs on one worker thread, in the order the actions were started, so an engine is never
// used by two threads at once and the window never waits for a database; results continue
// on the UI thread, and those that arrive after dispose() are dropped. Progress snapshots
// arrive as queued signals.
class AppNotifier : public QObject {
    Q_OBJECT

public:
    explicit AppNotifier(QObject* parent = nullptr);
    // dispose()
    ~AppNotifier() override;

    // ---- Fields ------------------------------------------------------------------------
    // Set only once its connect succeeded.
    std::shared_ptr<DatabaseEngine> sourceEngine;
    std::shared_ptr<DatabaseEngine> targetEngine;
    bool isConnectingSource = false;
    bool isConnectingTarget = false;
    // The text of the side's last failed attempt.
    std::optional<QString> sourceError;
    std::optional<QString> targetError;
    QList<TableMapping> mappings;
    bool isAutoMapping = false;
    // The last snapshot of the current run.
    std::optional<MigrationProgress> progress;
    std::shared_ptr<MigrationService> migrationService;
    QMetaObject::Connection progressSubscription;
    // From startMigration until its run has ended (or its preparation failed): a second
    // run, a connect or an automatic mapping is refused meanwhile.
    bool isMigrating = false;
    // How SQL Server connections are made (tests trust their server's certificate here).
    tds::MssqlOptions mssqlOptions;

    // The two run options, never both on; they apply to a SQLite target only.
    bool useCleanCopy() const { return _useCleanCopy; }
    bool clearTargetDb() const { return _clearTargetDb; }
    void setUseCleanCopy(bool value);
    void setClearTargetDb(bool value);

    // ---- Actions -----------------------------------------------------------------------
    // Connects one side; the texts are taken as typed. Answers whether it connected; a
    // failure becomes the side's error text.
    QFuture<bool> connectSource(EngineKind kind, const QString& path, const QString& host,
                                const QString& port, const QString& user, const QString& password,
                                const QString& database);
    QFuture<bool> connectTarget(EngineKind kind, const QString& path, const QString& host,
                                const QString& port, const QString& user, const QString& password,
                                const QString& database);
    // Replaces the mappings with the automatic ones (none when that fails); does nothing
    // unless both sides are connected.
    QFuture<void> runAutoMapping();
    // Ignored for an index outside the list.
    void updateMapping(int index, const TableMapping& mapping);
    // Prepares the target (clean copy or wipe of a SQLite target) and starts a run; finishes
    // once the run has been started, or with the preparation's failure shown as the error
    // entry of a final snapshot (no run then). Fails with an AppError, changing nothing, when
    // the target the run would write is the source itself, or when a clean copy would replace
    // a file already there and `replaceCleanCopy` is not given (the screens ask first). Does
    // nothing without both sides, without mappings or while a run is under way.
    QFuture<void> startMigration(bool replaceCleanCopy = false);
    // The clean copy a run would make when a file is already at its place (an earlier run's),
    // which the run would replace; none otherwise.
    std::optional<QString> existingCleanCopy() const;
    // Asks the run to stop at its next check.
    void cancelMigration();
    // Drops the subscription, cancels a run and disconnects both engines once the worker is
    // done with them (after the run's end). Later results are dropped.
    void dispose();

    // The columns of a mapping's source and target tables, read on the worker.
    QFuture<MappingColumns> loadColumns(const QString& sourceTable, const QString& targetTable);

    // Whether a run from `source` into `target`, or into its clean copy, would write the
    // database it reads: the same file, or the same server (host without case), port and
    // database.
    static bool sameDatabase(const DatabaseEngine& source, const DatabaseEngine& target,
                             bool intoCleanCopy);

    // The one thread every engine call of the tool runs on. It ends with the application,
    // which waits for it: a run still going when the window closes is cancelled by dispose()
    // and ends before its engines are disconnected.
    static QThreadPool* worker();

signals:
    void changed();

private:
    enum class Side { Source, Target };
    QFuture<bool> _connect(Side side, EngineKind kind, const QString& path, const QString& host,
                           const QString& port, const QString& user, const QString& password,
                           const QString& database);
    void _startRun(const std::shared_ptr<DatabaseEngine>& target);

    bool _useCleanCopy = true;
    bool _clearTargetDb = false;
    bool _disposed = false;
    // Counts runs: a snapshot or an end of an earlier run is dropped.
    quint64 _run = 0;
};
