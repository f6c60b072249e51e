/*
 * Helpers for the migration tests: SQL run directly on SQLite files, connected engines, and
 * recorders for the statements, pages and progress of a migration. Loading this code also sets the
 * time zone of the whole test process.
 */
#include "migration_fixture.h"

#include <sqlite3.h>

#include <QFile>
#include <ctime>

#include "models/app_error.h"

namespace {

// The migration's tests run four hours ahead of UTC, so local and UTC forms differ.
const bool kZone = [] {
    // POSIX counts offsets west of UTC, so "-04" means four hours ahead. This happens during
    // static initialization, before a test runs.
    qputenv("TZ", "<+04>-04");
    tzset();
    return true;
}();

}  // namespace

void execSql(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        throw AppError("cannot open " + path);
    }
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The text is copied before it is freed, and the throw waits until the connection is closed.
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw AppError(msg);
}

QString fixtureText(const QString& name) {
    QFile f(QStringLiteral(VELKA_FIXTURES_DIR) + u'/' + name);
    if (!f.open(QIODevice::ReadOnly)) throw AppError("missing fixture " + name);
    return QString::fromUtf8(f.readAll());
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // An unreadable file gives the same result as an empty one, unlike fixtureText, which throws.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// SQLite keeps a bare pointer to the list, so the caller must hold the returned pointer for as
// long as the engine runs statements.
std::shared_ptr<QStringList> traceStatements(SqliteEngine& engine) {
    auto out = std::make_shared<QStringList>();
    sqlite3_trace_v2(
        engine.db(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* stmt, void*) -> int {
            const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
            // The table-valued pragmas run a statement of their own.
            if (!sql.startsWith(u"PRAGMA ")) static_cast<QStringList*>(ctx)->append(sql);
            return 0;
        },
        out.get());
    return out;
}

std::shared_ptr<SqliteEngine> connectedSource(const QString& path) {
    auto e = std::make_shared<SqliteEngine>(path, SqliteEngine::Access::ReadOnly);
    e->connect();
    return e;
}

std::shared_ptr<SqliteEngine> connectedTarget(const QString& path) {
    auto e = std::make_shared<SqliteEngine>(path);
    e->connect();
    return e;
}

qint64 HookEngine::getRecordCount(const QString& t, const QString& filter) {
    if (failCount) throw AppError("count refused");
    return _inner->getRecordCount(t, filter);
}

Rows HookEngine::fetchPage(const QString& t, const QString& filter, int limit, PageCursor& c) {
    const int page = _pageCount[t]++;
    // Noted before the hook runs, so a page whose hook throws is still listed. Page numbers start
    // at 0 for each table.
    pages << QStringLiteral("%1@%2").arg(t).arg(c.rowsRead);
    if (beforePage) beforePage(t, page);
    return _inner->fetchPage(t, filter, limit, c);
}

ProgressRecorder::ProgressRecorder(MigrationService& service) {
    // The lambda holds this recorder's address: it must stay in place while the service can still
    // publish.
    QObject::connect(&service, &MigrationService::progressStream, &service,
                     [this](const MigrationProgress& p) { snapshots << p; });
}

QStringList ProgressRecorder::messages() const {
    QStringList out;
    if (snapshots.isEmpty()) return out;
    for (const MigrationLogEntry& e : last().logs) out << e.message;
    return out;
}

QStringList ProgressRecorder::warnings() const {
    QStringList out;
    if (snapshots.isEmpty()) return out;
    for (const MigrationLogEntry& e : last().logs) {
        if (e.level == LogLevel::warning) out << e.message;
    }
    return out;
}
