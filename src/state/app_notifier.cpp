/*
 * Holds the migration tool's connections, mappings and run state, and does its database work as
 * jobs on a one-thread pool. An action such as _connect() or runAutoMapping() checks the state,
 * sets a busy flag and emits changed(); the job works on shared copies of the engines, and a
 * callback stores the result, clears the flag and finishes the returned future. A run takes two
 * jobs: prepare() settles which engine is written to, then _startRun() executes the migration.
 * _run numbers the runs so that late snapshots are dropped, and dispose() queues the disconnects
 * behind the work in hand.
 */
#include "app_notifier.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "future_utils.h"
#include "platform/paths.h"
#include "services/database_helper.h"
#include "services/migration/mapping_service.h"
#include "services/migration/migration_service.h"
#include "services/migration/migration_values.h"
#include "services/migration/mssql_engine.h"
#include "services/migration/sqlite_engine.h"
#include "services/migration/target_preparation.h"

namespace {

const QString kSameDatabase = QStringLiteral("Source and target are the same database.");

// What a job on the worker gives back: its value, or the text of its failure.
template <class T>
struct Outcome {
    std::optional<T> value;
    QString error;
};

// Turns an exception into data, so the callback that takes the result needs no try block. fn must
// return a value, since there is no std::optional<void>.
template <class Fn>
auto outcomeOf(Fn&& fn) -> Outcome<std::invoke_result_t<Fn>> {
    try {
        return {fn(), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, migration_values::errorText(e)};
    }
}

// A failure of this tool's own checks, in the text form the screens show.
class CheckFailed : public AppError {
public:
    explicit CheckFailed(const QString& message)
        : AppError(QStringLiteral("Exception: ") + message) {}
};

template <class T>
QFuture<T> finished(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Resolves links and relative parts, so two spellings of one file compare equal. A file that does
// not exist gives an empty string, which is why callers test for empty: two missing files would
// otherwise count as the same.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// Whether `target` is the store the application itself runs on: its report summaries then
// have to count what the run wrote.
bool isOpenStore(const DatabaseEngine& target) {
    if (const auto* file = dynamic_cast<const SqliteEngine*>(&target)) {
        if (DatabaseHelper::useSqlServer()) return false;
        const QString a = canonical(file->path());
        return !a.isEmpty() && a == canonical(paths::databaseFile());
    }
    const auto* server = dynamic_cast<const MssqlEngine*>(&target);
    if (!server || !DatabaseHelper::useSqlServer()) return false;
    try {
        const std::optional<nlohmann::ordered_json> config = DatabaseHelper::dbConfig();
        if (!config) return false;
        const SqlServerSettings open = DatabaseHelper::_sqlServerSettings(*config);
        return open.host.compare(server->host(), Qt::CaseInsensitive) == 0 &&
               open.port == server->portNumber() && open.database == server->database();
    } catch (const std::exception&) {
        return false;  // no readable provider file: not the open store
    }
}

// What the preparation of a target gives the run.
struct Prepared {
    std::shared_ptr<DatabaseEngine> target;  // the effective target, connected
    std::optional<QString> failure;          // the log line of a failed preparation
    bool targetConnected = true;             // the tool's own target after a failure
};

// Runs on the worker. `copy` and `wipe` apply to a SQLite target.
Prepared prepare(const std::shared_ptr<DatabaseEngine>& target, bool copy, bool wipe) {
    auto* sqlite = dynamic_cast<SqliteEngine*>(target.get());
    // A SQL Server target, or a SQLite one with both options off, is written as it stands, over
    // the connection it already has.
    if (!sqlite || (!copy && !wipe)) return {target};
    const QString prefix = copy ? QStringLiteral("Clean copy setup failed: ")
                                : QStringLiteral("Wipe target DB failed: ");
    try {
        // Closed first so that this engine does not hold the file while it is copied or wiped;
        // each branch connects it again.
        target->disconnect();
        std::shared_ptr<DatabaseEngine> effective = target;
        if (copy) {
            const QString path = MigrationTargetPreparation::prepareCleanCopy(sqlite->path());
            target->connect();
            // The run writes to the copy through an engine of its own, while the tool's target
            // stays on the original file.
            effective = std::make_shared<SqliteEngine>(path, SqliteEngine::Access::ReadWrite);
            effective->connect();
        } else {
            MigrationTargetPreparation::wipe(sqlite->path());
            target->connect();
        }
        return {effective};
    } catch (const std::exception& e) {
        const QString line = prefix + migration_values::errorText(e);
        qWarning().noquote() << line;
        Prepared failed{target, line};
        try {
            // The failure may lie on either side of the reconnect above. If the copy's connect()
            // threw, the target is already back and needs no second connect; if the copying itself
            // threw, it is still closed.
            if (!target->isConnected()) target->connect();
        } catch (const std::exception&) {
            failed.targetConnected = false;
        }
        return failed;
    }
}

}  // namespace

AppNotifier::AppNotifier(QObject* parent) : QObject(parent) {
    // Snapshots cross from the worker to this object's thread in queued signals, which need the
    // type registered.
    qRegisterMetaType<MigrationProgress>();
}

AppNotifier::~AppNotifier() {
    dispose();
}

QThreadPool* AppNotifier::worker() {
    static QThreadPool* pool = [] {
        // Parented to the application object, so the first call must come once that exists. The
        // static makes all notifiers share one pool.
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setObjectName(QStringLiteral("migrationWorker"));
        // With one thread, jobs run one after another in the order they were queued. dispose() and
        // the rule that no two threads use an engine at once both rest on this limit.
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

void AppNotifier::setUseCleanCopy(bool value) {
    _useCleanCopy = value;
    // Switching one option on switches the other off, but switching it off leaves the other alone.
    // Both can therefore be off, and a run then writes straight into the target as it is.
    if (value) _clearTargetDb = false;
    emit changed();
}

void AppNotifier::setClearTargetDb(bool value) {
    _clearTargetDb = value;
    if (value) _useCleanCopy = false;
    emit changed();
}

QFuture<bool> AppNotifier::connectSource(EngineKind kind, const QString& path, const QString& host,
                                         const QString& port, const QString& user,
                                         const QString& password, const QString& database) {
    return _connect(Side::Source, kind, path, host, port, user, password, database);
}

QFuture<bool> AppNotifier::connectTarget(EngineKind kind, const QString& path, const QString& host,
                                         const QString& port, const QString& user,
                                         const QString& password, const QString& database) {
    return _connect(Side::Target, kind, path, host, port, user, password, database);
}

QFuture<bool> AppNotifier::_connect(Side side, EngineKind kind, const QString& path,
                                    const QString& host, const QString& port, const QString& user,
                                    const QString& password, const QString& database) {
    bool& connecting = side == Side::Source ? isConnectingSource : isConnectingTarget;
    // Refused without touching the error text or the live connection. Each side has its own flag,
    // so one may be started while the other is still connecting.
    if (_disposed || isMigrating || connecting) return finished(false);
    std::shared_ptr<DatabaseEngine>& engine = side == Side::Source ? sourceEngine : targetEngine;
    std::optional<QString>& error = side == Side::Source ? sourceError : targetError;
    connecting = true;
    error.reset();
    // A new attempt drops the side's connection first.
    std::shared_ptr<DatabaseEngine> previous = std::move(engine);
    engine.reset();
    emit changed();

    const SqliteEngine::Access access =
        side == Side::Source ? SqliteEngine::Access::ReadOnly : SqliteEngine::Access::ReadWrite;
    // A local copy for [=] to capture; naming the member inside the lambda would read it through
    // this on the worker.
    const tds::MssqlOptions options = mssqlOptions;
    auto job = QtConcurrent::run(worker(), [=] {
        return outcomeOf([&]() -> std::shared_ptr<DatabaseEngine> {
            // Comes before the checks below, so an attempt with an empty path or host still ends
            // the old connection.
            if (previous) previous->disconnect();
            std::shared_ptr<DatabaseEngine> next;
            if (kind == EngineKind::Sqlite) {
                if (path.isEmpty()) throw CheckFailed("Please select a SQLite database file.");
                next = std::make_shared<SqliteEngine>(path, access);
            } else {
                if (host.isEmpty() || database.isEmpty()) {
                    throw CheckFailed("Server address and Database name are required.");
                }
                next = std::make_shared<MssqlEngine>(host, port, database, user, password, options);
            }
            next->connect();
            return next;
        });
    });
    // The caller's future is separate from the job's. It gets its answer only after the callback
    // has updated the fields, so whoever waits on it sees the new engine or error.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    onFinished(job, this,
               [this, side, answer](QFuture<Outcome<std::shared_ptr<DatabaseEngine>>> f) {
                   Outcome<std::shared_ptr<DatabaseEngine>> outcome = f.result();
                   (side == Side::Source ? isConnectingSource : isConnectingTarget) = false;
                   std::optional<QString>& error = side == Side::Source ? sourceError : targetError;
                   if (outcome.value) {
                       (side == Side::Source ? sourceEngine : targetEngine) = *outcome.value;
                       error.reset();
                   } else {
                       error = outcome.error;
                   }
                   emit changed();
                   answer->addResult(outcome.value.has_value());
                   answer->finish();
               });
    return answer->future();
}

QFuture<void> AppNotifier::runAutoMapping() {
    // A side being connected has already lost its engine, so the engine tests cover that case as
    // well. The future returned here is empty and cancelled.
    if (_disposed || isMigrating || isAutoMapping || !sourceEngine || !targetEngine) {
        return QFuture<void>();
    }
    isAutoMapping = true;
    emit changed();
    auto job = QtConcurrent::run(worker(), [source = sourceEngine, target = targetEngine] {
        return outcomeOf([&] { return MappingService::automap(*source, *target); });
    });
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    onFinished(job, this, [this, done](QFuture<Outcome<QList<TableMapping>>> f) {
        // A failed mapping is not reported: the mapping screen then shows no tables.
        mappings = f.result().value.value_or(QList<TableMapping>());
        isAutoMapping = false;
        emit changed();
        done->finish();
    });
    return done->future();
}

void AppNotifier::updateMapping(int index, const TableMapping& mapping) {
    if (index < 0 || index >= mappings.size()) return;
    mappings[index] = mapping;
    emit changed();
}

bool AppNotifier::sameDatabase(const DatabaseEngine& source, const DatabaseEngine& target,
                               bool intoCleanCopy) {
    const auto* sourceFile = dynamic_cast<const SqliteEngine*>(&source);
    const auto* targetFile = dynamic_cast<const SqliteEngine*>(&target);
    if (sourceFile && targetFile) {
        // What counts is the file the run would write. Migrating a file into itself by way of a
        // clean copy passes when the copy has another path; using the target's earlier clean copy
        // as the source does not.
        const QString written = intoCleanCopy
                                    ? MigrationTargetPreparation::cleanCopyPath(targetFile->path())
                                    : targetFile->path();
        const QString a = canonical(sourceFile->path());
        // A copy that is not there yet resolves to an empty string and so differs from any source
        // that exists.
        return !a.isEmpty() && a == canonical(written);
    }
    const auto* sourceServer = dynamic_cast<const MssqlEngine*>(&source);
    const auto* targetServer = dynamic_cast<const MssqlEngine*>(&target);
    if (sourceServer && targetServer) {
        return sourceServer->host().compare(targetServer->host(), Qt::CaseInsensitive) == 0 &&
               sourceServer->portNumber() == targetServer->portNumber() &&
               sourceServer->database() == targetServer->database();
    }
    return false;
}

std::optional<QString> AppNotifier::existingCleanCopy() const {
    const auto* sqlite = dynamic_cast<const SqliteEngine*>(targetEngine.get());
    if (!sqlite || !_useCleanCopy) return std::nullopt;
    const QString copy = MigrationTargetPreparation::cleanCopyPath(sqlite->path());
    if (!QFileInfo(copy).isFile()) return std::nullopt;
    return copy;
}

QFuture<void> AppNotifier::startMigration(bool replaceCleanCopy) {
    if (_disposed || isMigrating || !sourceEngine || !targetEngine || mappings.isEmpty()) {
        return QFuture<void>();
    }
    const bool sqliteTarget = dynamic_cast<SqliteEngine*>(targetEngine.get()) != nullptr;
    // For a SQL Server target both flags are false, whatever the options say, and prepare() passes
    // it through. With _useCleanCopy off and _clearTargetDb on, a SQLite target gives copy false
    // and wipe true.
    const bool copy = sqliteTarget && _useCleanCopy;
    const bool wipe = sqliteTarget && !copy && _clearTargetDb;
    const auto refuse = [](const QString& why) {
        QPromise<void> refused;
        refused.start();
        refused.setException(std::make_exception_ptr(AppError(why)));
        refused.finish();
        return refused.future();
    };
    // Both refusals come before any field is changed, so the last run's progress stays on show and
    // isMigrating is still false.
    if (sameDatabase(*sourceEngine, *targetEngine, copy)) return refuse(kSameDatabase);
    if (const std::optional<QString> earlier = existingCleanCopy(); earlier && !replaceCleanCopy) {
        return refuse(QFileInfo(*earlier).fileName() +
                      QStringLiteral(" is already there from an earlier migration; it is "
                                     "replaced only when you confirm it."));
    }

    QObject::disconnect(progressSubscription);
    progressSubscription = {};
    progress.reset();  // the screen keeps what it shows until the new run's first snapshot
    // Disconnecting does not recall snapshots already queued for this thread. Each carries the
    // number of its run, so one from run 1 is dropped once _run is 2.
    ++_run;
    isMigrating = true;
    emit changed();

    auto job = QtConcurrent::run(
        worker(), [target = targetEngine, copy, wipe] { return prepare(target, copy, wipe); });
    auto started = std::make_shared<QPromise<void>>();
    started->start();
    onFinished(job, this, [this, started](QFuture<Prepared> f) {
        const Prepared prepared = f.result();
        if (prepared.failure) {
            if (!prepared.targetConnected) {
                // The target could be neither prepared nor reconnected, so the side goes back to
                // unconnected with the failure as its error.
                targetEngine.reset();
                targetError = *prepared.failure;
            }
            // No run: the failure is the run's one log entry.
            const MigrationLogEntry entry{LogLevel::error, *prepared.failure, DateTime::now()};
            progress = MigrationProgress{static_cast<int>(mappings.size()),
                                         0,
                                         QString(),
                                         0,
                                         0,
                                         MigrationLog{entry},
                                         false,
                                         prepared.failure};
            isMigrating = false;
            emit changed();
        } else {
            // isMigrating stays set here; the callback at the end of the run clears it.
            _startRun(prepared.target);
        }
        started->finish();
    });
    return started->future();
}

void AppNotifier::_startRun(const std::shared_ptr<DatabaseEngine>& target) {
    auto service = std::make_shared<MigrationService>(sourceEngine, target, mappings);
    migrationService = service;
    const quint64 run = _run;
    // Connected before the job is queued, so the first snapshot is not missed. With this as the
    // context, what the worker emits is delivered on this object's thread.
    progressSubscription = connect(service.get(), &MigrationService::progressStream, this,
                                   [this, run](const MigrationProgress& snapshot) {
                                       if (run != _run) return;
                                       progress = snapshot;
                                       emit changed();
                                   });
    // A clean copy belongs to the run and is closed when it ends.
    std::shared_ptr<DatabaseEngine> copy = target == targetEngine ? nullptr : target;
    // Orders written straight into the open store bypass the writes that keep its report
    // summaries, so they are counted afresh once the run has ended (however it ended).
    const bool intoOpenStore = !copy && isOpenStore(*target);
    auto job = QtConcurrent::run(worker(), [service, copy, intoOpenStore] {
        service->execute();
        if (copy) copy->disconnect();
        if (intoOpenStore) {
            // The migration itself is over by now, so a failure to rebuild is only logged.
            try {
                DatabaseHelper::instance().rebuildReportSummaries();
            } catch (const std::exception& e) {
                qWarning().noquote() << "Report summaries not rebuilt after the migration: " +
                                            QString::fromUtf8(e.what());
            }
        }
    });
    // The job also covers closing the copy and rebuilding the summaries, so isMigrating falls only
    // once those are done. After dispose() the numbers differ and nothing is changed.
    onFinished(job, this, [this, run](QFuture<void>) {
        if (run != _run) return;
        isMigrating = false;
        emit changed();
    });
}

void AppNotifier::cancelMigration() {
    // This only asks: isMigrating stays true until the run's job has ended.
    if (migrationService) migrationService->cancel();
}

void AppNotifier::dispose() {
    if (_disposed) return;
    _disposed = true;
    QObject::disconnect(progressSubscription);
    // Snapshots and the end callback of a run still going now compare unequal and return without
    // touching a field.
    ++_run;
    // Lets the run end early, as the disconnect job below has to wait for it on the one thread.
    if (migrationService) migrationService->cancel();
    // Queued behind whatever the worker still does with them, the run above all.
    static_cast<void>(QtConcurrent::run(
        worker(), [source = std::move(sourceEngine), target = std::move(targetEngine),
                   service = std::move(migrationService)] {
            if (source) source->disconnect();
            if (target) target->disconnect();
        }));
}

QFuture<MappingColumns> AppNotifier::loadColumns(const QString& sourceTable,
                                                 const QString& targetTable) {
    if (_disposed || !sourceEngine || !targetEngine) {
        return finished(MappingColumns{{}, {}, QStringLiteral("Database is not connected.")});
    }
    // isMigrating is not tested: during a run this read queues behind it, and the future finishes
    // only after the run's job. The result goes to the caller alone; no field is set and changed()
    // is not emitted.
    return QtConcurrent::run(
        worker(), [source = sourceEngine, target = targetEngine, sourceTable, targetTable] {
            MappingColumns out;
            try {
                out.source = source->getColumns(sourceTable);
                out.target = target->getColumns(targetTable);
            } catch (const std::exception& e) {
                // Also discards source columns already read when the target's fail, so an error
                // comes with both lists empty.
                out = MappingColumns{{}, {}, migration_values::errorText(e)};
            }
            return out;
        });
}
