// The migration tool's interface under load: the foreign-schema source of bench_migration
// (5,000 products, 50,000 sales, 200,000 lines) migrated through AppNotifier into a clean
// copy of a fresh store while the progress screen is shown, timing the longest gap between
// the ticks of a 5 ms timer on the interface thread; then appending 250 entries to a console
// that holds 100,000, drawn each time.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/paths.h"
#include "screens/migration/migration_console.h"
#include "screens/migration/migration_screen.h"
#include "services/database_helper.h"
#include "state/app_notifier.h"
#include "support.h"

namespace {

template <class T>
T wait(QFuture<T> future) {
    while (!future.isFinished()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
    if constexpr (!std::is_void_v<T>) return future.result();
}

// The longest gap between two ticks of a 5 ms timer while the run goes, in milliseconds.
double runWithScreen(AppNotifier& notifier) {
    MigrationScreen screen(notifier);
    screen.resize(1280, 800);
    screen.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    wait(notifier.startMigration());
    clock.start();
    ticks.start();
    while (notifier.isMigrating) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticks.stop();
    const MigrationProgress& p = *notifier.progress;
    std::printf("run: %d of %d tables, %lld log entries, %.2f s%s\n", p.completedTables,
                p.totalTables, static_cast<long long>(p.logs.size()),
                static_cast<double>(clock.elapsed()) / 1000.0,
                p.error ? qPrintable(" (failed: " + *p.error + ")") : "");
    return static_cast<double>(worst) / 1e6;
}

// Appending 250 entries to a console of 100,000, drawn at once; the median of 40.
double consoleAppend() {
    MigrationConsole console;
    console.resize(1200, 600);
    console.show();
    MigrationLog log;
    const DateTime at = DateTime::now();
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            log.append({LogLevel::warning,
                        QStringLiteral("Orphan Keep: Table order_items row kept. Reference "
                                       "[item_id = %1] points to non-existent parent in items; "
                                       "stored as 0.")
                            .arg(log.size()),
                        at});
        }
    };
    add(100000);
    console.setLog(log);
    QApplication::processEvents();
    return bench::medianMs(40, [&] {
        add(250);
        console.setLog(log);
        console.viewport()->repaint();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists("/etc/localtime")) {
        qputenv("TZ", ":/etc/localtime");
    }
    qputenv("QT_LOGGING_RULES", "*.info=false");
    QApplication app(argc, argv);
    bench::useTemporaryDocuments();
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath("source.db");
    bench::generateForeignSource(source);
    DatabaseHelper::loadDbConfig();
    DatabaseHelper::instance().database();
    DatabaseHelper::closeAndReset();

    double stallMs = 0;
    {
        AppNotifier notifier;
        const bool connected =
            wait(notifier.connectSource(EngineKind::Sqlite, source, {}, {}, {}, {}, {})) &&
            wait(notifier.connectTarget(EngineKind::Sqlite, paths::databaseFile(), {}, {}, {}, {},
                                        {}));
        if (!connected) {
            std::fprintf(stderr, "could not connect the databases\n");
            return 1;
        }
        wait(notifier.runAutoMapping());
        stallMs = runWithScreen(notifier);
    }
    AppNotifier::worker()->waitForDone();
    const double appendMs = consoleAppend();
    std::printf("longest interface stall during the run: %.1f ms\n", stallMs);
    std::printf("250 entries appended to a 100,000-entry console: %.2f ms\n", appendMs);
    bench::metric("migration_ui_max_stall_ms", stallMs, "ms");
    bench::metric("migration_console_append_ms", appendMs, "ms");
    return 0;
}
