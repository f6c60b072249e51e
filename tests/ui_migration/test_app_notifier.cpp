// The migration tool's state over real SQLite files and the TDS test server.
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtTest/QTest>

#include "models/qt_printers.h"
#include "services/database_helper.h"
#include "services/migration/migration_service.h"
#include "services/migration/mssql_engine.h"
#include "services/reports/report_data.h"
#include "sql_server_double.h"
#include "support/await.h"
#include "support/db_support.h"
#include "tds_fixture.h"
#include "tool_fixture.h"

namespace {

// Takes an AppNotifier through connecting, mapping and migrating on real files, then checks its
// public state, the files on disk and the number of change signals. A run needs a source, a target
// and mappings, in that order, which connectAndMap provides. startMigration's future ends once the
// run is under way or has been turned down, so waitForEnd has to follow before results are read.
// The tests share the notifications counter and set it to 0 just before a step, so that the
// expected number covers that step alone.
class NotifierTest : public ToolTest {
protected:
    NotifierTest() {
        QObject::connect(&n, &AppNotifier::changed, [this] { ++notifications; });
    }
    // The five empty arguments are host, port, user, password and database. For SQLite the path
    // alone decides, so they may stay empty.
    bool connectSource(const QString& file) {
        return await(n.connectSource(EngineKind::Sqlite, file, {}, {}, {}, {}, {}));
    }
    bool connectTarget(const QString& file) {
        return await(n.connectTarget(EngineKind::Sqlite, file, {}, {}, {}, {}, {}));
    }
    // Both sides connected (the foreign source into the application's store) and mapped.
    void connectAndMap() {
        // The ASSERT macros return from the enclosing function without a value, which is why this
        // helper is void and reports nothing to its caller.
        ASSERT_TRUE(connectSource(foreignSource()));
        // The path is kept because later checks read the file directly: its bytes, its row counts
        // and the copy written beside it.
        ASSERT_TRUE(connectTarget(store = appStore()));
        await(n.runAutoMapping());
        ASSERT_EQ(n.mappings.size(), 9);
    }
    // Waits for both flags, since the notifier's own state and the last progress report are
    // separate values. The test on progress comes before it is dereferenced, as it is empty until
    // a run has been prepared. The wait keeps the event loop turning, so reports from the worker
    // can arrive; it gives up after 30 seconds.
    void waitForEnd() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !n.isMigrating && n.progress && !n.progress->isRunning; }, 30000));
    }
    // Dereferences progress unchecked, so call it once a run has begun.
    QStringList messages() const {
        QStringList out;
        for (const MigrationLogEntry& e : n.progress->logs) out << e.message;
        return out;
    }
    // Counts through a read-only connection of its own, so the number is what was committed to the
    // file and not what the notifier's connection believes.
    qint64 count(const QString& file, const QString& table) {
        SqliteEngine e(file, SqliteEngine::Access::ReadOnly);
        e.connect();
        return e.getRecordCount(table);
    }

    AppNotifier n;
    int notifications = 0;
    QString store;
};

TEST_F(NotifierTest, AFailedAttemptLeavesTheSideUnconnectedWithItsText) {
    const QString junk = path("junk.db");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file exists and can be opened, but its content has no SQLite header. The failure
        // therefore comes from SQLite itself, and its text lacks the "Exception: " prefix of the
        // notifier's field checks.
        f.write(QByteArray(4096, 'x'));
    }
    // The kind picks the fields that are checked: the first case fails on its empty path although
    // host and database are filled, while the second and third fail on host or database although a
    // path is given.
    const struct {
        EngineKind kind;
        QString path, host, database;
        QString error;
    } cases[] = {
        {EngineKind::Sqlite, "", "localhost", "velka_pos",
         "Exception: Please select a SQLite database file."},
        {EngineKind::SqlServer, "a.db", "", "velka_pos",
         "Exception: Server address and Database name are required."},
        {EngineKind::SqlServer, "a.db", "localhost", "",
         "Exception: Server address and Database name are required."},
        {EngineKind::Sqlite, junk, "", "", "file is not a database"},
    };
    const QString good = foreignSource();
    for (const auto& c : cases) {
        // Starting from a working connection makes the null engine below a proof that the failure
        // dropped it. The copy in before keeps the old engine alive, so it can still be asked
        // whether it was closed.
        ASSERT_TRUE(connectSource(good));
        const std::shared_ptr<DatabaseEngine> before = n.sourceEngine;
        EXPECT_FALSE(n.sourceError.has_value()) << "cleared by the success";
        notifications = 0;
        EXPECT_FALSE(await(n.connectSource(c.kind, c.path, c.host, "1433", "sa", "", c.database)));
        EXPECT_EQ(n.sourceEngine, nullptr) << c.error.toStdString();
        EXPECT_EQ(n.sourceError, c.error);
        EXPECT_FALSE(n.isConnectingSource);
        EXPECT_EQ(notifications, 2);  // the attempt starts, the attempt ends
        EXPECT_FALSE(before->isConnected()) << "the earlier connection was dropped";
        EXPECT_EQ(n.targetEngine, nullptr);
        EXPECT_FALSE(n.targetError.has_value());
    }
    // A source must exist; the target side is created when missing.
    EXPECT_FALSE(connectSource(path("missing.db")));
    EXPECT_FALSE(QFile::exists(path("missing.db")));
    EXPECT_TRUE(connectTarget(path("new.db")));
    EXPECT_EQ(n.targetEngine->displayName(), "SQLite (" + path("new.db") + ")");
}

TEST_F(NotifierTest, EmptyUserPasswordOrPortPassTheCheck) {
    SqlServerDouble db;
    db.createStoreSchema();
    tdsfixture::TdsServer server({}, db.handler());
    // Set before the attempt, because the engine needs the test server's CA file while it
    // connects.
    n.mssqlOptions.extraRootsFile = server.caFile();
    const QString port = QString::number(server.port());
    EXPECT_TRUE(
        await(n.connectTarget(EngineKind::SqlServer, {}, "localhost", port, "", "", "velka_pos")));
    EXPECT_EQ(n.targetEngine->displayName(), "SQL Server (localhost:" + port + "/velka_pos)");
    // An empty port means 1433, where nothing answers: the engine's own failure.
    EXPECT_FALSE(
        await(n.connectTarget(EngineKind::SqlServer, {}, "127.0.0.1", "", "", "", "velka_pos")));
    // Messages of the field check begin with "Exception: ". Without that prefix the failure came
    // later, so the empty port was accepted.
    EXPECT_FALSE(n.targetError->startsWith("Exception: ")) << n.targetError->toStdString();
}

TEST_F(NotifierTest, AutoMappingNeedsBothSidesAndFailsToNoMappings) {
    ASSERT_TRUE(connectSource(foreignSource()));
    notifications = 0;
    // With one side missing the call returns a future that is already finished, so nothing has to
    // be awaited and no signal is sent.
    EXPECT_TRUE(n.runAutoMapping().isFinished());
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(n.isAutoMapping);

    ASSERT_TRUE(connectTarget(appStore()));
    await(n.runAutoMapping());
    EXPECT_EQ(n.mappings.size(), 9);
    // A side that fails underneath: no mappings, and no report.
    n.sourceEngine->disconnect();
    notifications = 0;
    await(n.runAutoMapping());
    EXPECT_TRUE(n.mappings.isEmpty());
    EXPECT_FALSE(n.isAutoMapping);
    // One signal for the start and one for the end, also when the mapping fails.
    EXPECT_EQ(notifications, 2);
}

TEST_F(NotifierTest, UpdateMappingReplacesOnlyWithinTheList) {
    // The list is filled by hand, as editing a mapping needs no connection.
    n.mappings = {TableMapping{"a", "b", std::nullopt, {}, {}, {}},
                  TableMapping{"c", "d", std::nullopt, {}, {}, {}}};
    const TableMapping edited{"c", "d", std::nullopt, {{"x", "y"}}, {}, {}};
    // Valid positions in a list of two are 0 and 1; -1 and 2 are the nearest ones outside. Both
    // are ignored without a signal.
    for (int index : {-1, 2}) {
        notifications = 0;
        n.updateMapping(index, edited);
        EXPECT_EQ(notifications, 0) << index;
    }
    n.updateMapping(1, edited);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(n.mappings[1], edited);
    EXPECT_EQ(n.mappings[0].targetTable, "b");
}

TEST_F(NotifierTest, TheTwoOptionsAreNeverBothOn) {
    EXPECT_TRUE(n.useCleanCopy());
    EXPECT_FALSE(n.clearTargetDb());
    // Switching one option on switches the other off: in the first row the wipe is on, setting the
    // clean copy gives clean on and wipe off. Switching one off does not bring the other on, so
    // the third row ends with both off. The fifth row changes nothing and still sends its one
    // signal.
    const struct {
        bool cleanBefore, wipeBefore;
        bool setClean;  // else the wipe is set
        bool value;
        bool cleanAfter, wipeAfter;
    } cases[] = {
        {false, true, true, true, true, false},    {true, false, false, true, false, true},
        {true, false, true, false, false, false},  {false, true, false, false, false, false},
        {false, false, true, false, false, false}, {true, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        // The starting state is made with the same setters. Setting the wipe second is harmless
        // where it is false, since switching it off leaves the clean copy on, as the last row
        // shows.
        n.setUseCleanCopy(c.cleanBefore);
        n.setClearTargetDb(c.wipeBefore);
        notifications = 0;
        if (c.setClean) {
            n.setUseCleanCopy(c.value);
        } else {
            n.setClearTargetDb(c.value);
        }
        EXPECT_EQ(n.useCleanCopy(), c.cleanAfter);
        EXPECT_EQ(n.clearTargetDb(), c.wipeAfter);
        EXPECT_EQ(notifications, 1);
    }
}

TEST_F(NotifierTest, StartNeedsBothSidesAndMappings) {
    notifications = 0;
    // First nothing is connected, then both sides are but there are no mappings. Either way the
    // future is already finished and progress stays empty, so no trace of a run appears.
    EXPECT_TRUE(n.startMigration().isFinished());
    ASSERT_TRUE(connectSource(foreignSource()));
    ASSERT_TRUE(connectTarget(appStore()));
    notifications = 0;
    EXPECT_TRUE(n.startMigration().isFinished());  // no mappings
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(n.isMigrating);
    EXPECT_FALSE(n.progress.has_value());
}

TEST_F(NotifierTest, ACleanCopyIsWrittenBesideTheTargetWhichStaysAsItWas) {
    connectAndMap();
    // The copy goes into the target's folder, with "_migrated" added to the base name:
    // velka_pos-retail.db gives velka_pos-retail_migrated.db.
    const QString copy = QDir(QFileInfo(store).path()).filePath("velka_pos-retail_migrated.db");
    // A table the store does not have marks the earlier copy, so its absence later shows that the
    // file was replaced and not added to.
    execSql(copy, "CREATE TABLE stale (id INTEGER);");
    const QByteArray before = fileBytes(store);
    const QByteArray earlier = fileBytes(copy);
    const auto target = n.targetEngine;
    // An earlier copy is replaced only when that is asked for.
    EXPECT_EQ(n.existingCleanCopy(), copy);
    notifications = 0;
    // The refusal travels in the returned future and is thrown when that is waited for. State,
    // signals and the earlier copy stay untouched.
    QFuture<void> refused = n.startMigration();
    EXPECT_EQ(appErrorOf([&] { refused.waitForFinished(); }),
              "velka_pos-retail_migrated.db is already there from an earlier migration; it is "
              "replaced only when you confirm it.");
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(n.isMigrating);
    EXPECT_EQ(fileBytes(copy), earlier);
    // Without the clean copy option no copy would be written, so there is none to confirm, even
    // though the file is still on disk.
    n.setUseCleanCopy(false);
    EXPECT_FALSE(n.existingCleanCopy());
    n.setUseCleanCopy(true);
    // The argument is the confirmation that the earlier copy may be replaced.
    await(n.startMigration(true));
    waitForEnd();
    EXPECT_FALSE(n.progress->error) << n.progress->error->toStdString();
    // The target serves as the pattern for the copy, yet must come out of the run with the same
    // bytes, the same engine and an open connection.
    EXPECT_EQ(fileBytes(store), before);
    EXPECT_EQ(n.targetEngine, target);
    EXPECT_TRUE(target->isConnected());
    // The copy holds the store's schema and the migrated rows, nothing of the stale file.
    SqliteEngine written(copy, SqliteEngine::Access::ReadOnly);
    written.connect();
    EXPECT_FALSE(written.getTables().contains("stale"));
    EXPECT_EQ(written.getRecordCount("orders"), 4);  // the fixture's sales
    // The copy's engine belonged to the run and was closed with it.
    EXPECT_NE(n.migrationService->targetEngine(), target);
    EXPECT_FALSE(n.migrationService->targetEngine()->isConnected());
}

TEST_F(NotifierTest, SalesMigratedIntoTheOpenStoreAreInItsReports) {
    connectAndMap();
    n.setUseCleanCopy(false);
    // The application has its store open, with report summaries of no sales yet.
    DatabaseHelper& h = DatabaseHelper::instance();
    // The range is wide enough to take in the fixture's sales whatever their dates.
    const DateTime from = DateTime::fromDate(QDate(1990, 1, 1));
    const DateTime to = DateTime::fromDate(QDate(2100, 1, 1));
    // Reading before the run matters: summaries that the migration failed to bring up to date
    // would still say 0 afterwards, while the lines themselves would give 4.
    ASSERT_EQ(h.getSalesCollections(from, to).invoiceCount, 0);
    await(n.startMigration());
    waitForEnd();
    ASSERT_FALSE(n.progress->error) << n.progress->error->toStdString();
    const reports::SalesCollections kept = h.getSalesCollections(from, to);
    // Switches the reports to counting from the lines, as a yardstick for the kept summaries. The
    // switch is static and would carry over into later tests, so it is put back before the checks.
    DatabaseHelper::readReportsFromLinesForTesting(true);
    const reports::SalesCollections plain = h.getSalesCollections(from, to);
    DatabaseHelper::readReportsFromLinesForTesting(false);
    EXPECT_EQ(plain.invoiceCount, 4);  // the fixture's sales
    EXPECT_EQ(kept.invoiceCount, plain.invoiceCount);
    EXPECT_DOUBLE_EQ(kept.totalSales, plain.totalSales);
}

TEST_F(NotifierTest, AWipeEmptiesTheTargetButItsConfiguration) {
    connectAndMap();
    // This also switches the clean copy off, so the run writes into the store itself.
    n.setClearTargetDb(true);
    n.mappings = {n.mappings.front()};  // one table is enough
    const QString table = n.mappings.front().targetTable;
    // No remaining mapping fills suppliers, so a count of 0 after the run can be put down to the
    // wipe. The inserted row makes sure there was something to remove.
    execSql(store, "INSERT INTO suppliers (name) VALUES ('gone');");
    ASSERT_GT(count(store, "suppliers"), 0);
    await(n.startMigration());
    waitForEnd();
    EXPECT_FALSE(n.progress->error);
    EXPECT_EQ(count(store, "suppliers"), 0);
    EXPECT_EQ(count(store, "app_config"), 1);
    EXPECT_GT(count(store, table), 0);
}

TEST_F(NotifierTest, AFailedPreparationStopsWithoutARun) {
    connectAndMap();
    // A folder where the copy would go: it can be neither removed nor opened.
    const QString copy = QDir(QFileInfo(store).path()).filePath("velka_pos-retail_migrated.db");
    // The inner folder keeps the outer one from being empty, so removing it as a folder fails too.
    // A folder also does not count as an earlier copy to confirm: the start goes ahead without the
    // argument and fails in the preparation.
    ASSERT_TRUE(QDir().mkpath(copy + "/inside"));
    const QByteArray before = fileBytes(store);
    LogCapture log;
    // No waitForEnd here: the preparation fails before a run exists, so the state is final when
    // this future ends.
    await(n.startMigration());
    ASSERT_TRUE(n.progress.has_value());
    EXPECT_FALSE(n.isMigrating);
    EXPECT_FALSE(n.progress->isRunning);
    // The failed attempt still leaves a progress record with the planned number of tables, so the
    // error has a place to be shown.
    EXPECT_EQ(n.progress->totalTables, 9);
    EXPECT_EQ(n.progress->completedTables, 0);
    ASSERT_EQ(n.progress->logs.size(), 1);
    const MigrationLogEntry& entry = n.progress->logs.first();
    EXPECT_EQ(entry.level, LogLevel::error);
    EXPECT_TRUE(entry.message.startsWith("Clean copy setup failed: "))
        << entry.message.toStdString();
    EXPECT_EQ(n.progress->error, entry.message);
    EXPECT_TRUE(log.contains("Clean copy setup failed: "));
    EXPECT_EQ(n.migrationService, nullptr);
    EXPECT_EQ(fileBytes(store), before);
    // Lets work still queued on the worker finish first, so the check sees the target's lasting
    // state: connected and ready for another attempt.
    AppNotifier::worker()->waitForDone();
    EXPECT_TRUE(n.targetEngine && n.targetEngine->isConnected());
}

TEST_F(NotifierTest, TheRunMayNotWriteWhatItReads) {
    const QString a = foreignSource("a.db");
    const QString b = foreignSource("b.db");
    const QString copied = foreignSource("c_migrated.db");
    const QString link = path("link.db");
    // The link has another path but leads to the same file, so comparing path texts would not be
    // enough.
    ASSERT_TRUE(QFile::link(a, link));
    // None of these engines is connected; the comparison has to manage with what they were
    // constructed with.
    const auto file = [](const QString& f) -> std::shared_ptr<DatabaseEngine> {
        return std::make_shared<SqliteEngine>(f);
    };
    const auto server = [](const QString& host, const QString& port,
                           const QString& db) -> std::shared_ptr<DatabaseEngine> {
        return std::make_shared<MssqlEngine>(host, port, db, "sa", "x");
    };
    // With a clean copy, what counts is the file that will be written. For target c.db that is
    // c_migrated.db, here the source itself, so the fifth row is refused; without the copy c.db is
    // written and the same pair is allowed. For servers the host's letter case is ignored and an
    // empty port equals 1433.
    const struct {
        std::shared_ptr<DatabaseEngine> source, target;
        bool cleanCopy;
        bool same;
    } cases[] = {
        {file(a), file(a), false, true},
        {file(a), file(link), false, true},
        {file(a), file(a), true, false},  // a clean copy of the source itself
        {file(a), file(b), false, false},
        {file(copied), file(path("c.db")), true, true},  // its clean copy is the source
        {file(copied), file(path("c.db")), false, false},
        {server("Shop", "1433", "pos"), server("shop", "", "pos"), false, true},
        {server("shop", "1433", "pos"), server("shop", "1434", "pos"), false, false},
        {server("shop", "1433", "pos"), server("shop", "1433", "pos2"), true, false},
        {file(a), server("shop", "1433", "pos"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppNotifier::sameDatabase(*c.source, *c.target, c.cleanCopy), c.same)
            << c.source->displayName().toStdString() << " into "
            << c.target->displayName().toStdString() << ", clean copy " << c.cleanCopy;
    }

    // Refused before anything changes.
    ASSERT_TRUE(connectSource(a));
    ASSERT_TRUE(connectTarget(a));
    // One mapping is enough to get past the check for an empty list, so the refusal below is about
    // the database.
    n.mappings = {TableMapping{"TblCategory", "TblCategory", std::nullopt, {}, {}, {}}};
    // Switching the wipe on switches the clean copy off. With the clean copy on, the same file on
    // both sides would be allowed.
    n.setClearTargetDb(true);
    const QByteArray before = fileBytes(a);
    notifications = 0;
    QFuture<void> refused = n.startMigration();
    EXPECT_EQ(appErrorOf([&] { refused.waitForFinished(); }),
              "Source and target are the same database.");
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(n.isMigrating);
    EXPECT_FALSE(n.progress.has_value());
    EXPECT_EQ(fileBytes(a), before);
}

TEST_F(NotifierTest, OneRunAtATime) {
    connectAndMap();
    n.setUseCleanCopy(false);  // into the store as it is
    // Holds the run at this table, so the calls below meet a run that is still under way. It has
    // to be in place before the start.
    RunPause pause(n, "TblTransactionsDetails", 0);
    await(n.startMigration());
    ASSERT_TRUE(pause.waitUntilHeld());
    EXPECT_TRUE(n.isMigrating);
    const auto service = n.migrationService;
    // While a run is on, a start, a connection attempt and a mapping are all turned away silently.
    // Unlike a failed attempt at other times, the refused one leaves the source engine in place.
    notifications = 0;
    EXPECT_TRUE(n.startMigration().isFinished());
    EXPECT_FALSE(await(n.connectSource(EngineKind::Sqlite, path("x.db"), {}, {}, {}, {}, {})));
    EXPECT_TRUE(n.runAutoMapping().isFinished());
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(n.migrationService, service);
    EXPECT_NE(n.sourceEngine, nullptr);

    // Cancelled while the run is still held; released first, it could finish before the cancel
    // arrives.
    n.cancelMigration();
    pause.release();
    waitForEnd();
    EXPECT_FALSE(n.progress->error.has_value());
    EXPECT_EQ(messages().back(), "Migration cancelled.");
    // The next run may start.
    await(n.startMigration());
    // The copy in service keeps the first run's object alive, so a new one cannot reuse its
    // address and the comparison is sound.
    EXPECT_NE(n.migrationService, service);
    waitForEnd();
}

TEST_F(NotifierTest, DisposingDuringARunCancelsItBeforeTheEnginesClose) {
    // Made on the heap instead of using the fixture's n, so that it can be deleted in the middle
    // of a run.
    auto* notifier = new AppNotifier;
    ASSERT_TRUE(
        await(notifier->connectSource(EngineKind::Sqlite, foreignSource(), {}, {}, {}, {}, {})));
    ASSERT_TRUE(await(notifier->connectTarget(EngineKind::Sqlite, appStore(), {}, {}, {}, {}, {})));
    await(notifier->runAutoMapping());
    notifier->setUseCleanCopy(false);
    RunPause pause(*notifier, "TblTransactionsDetails", 0);
    const auto source = std::dynamic_pointer_cast<HookEngine>(notifier->sourceEngine);
    const auto target = notifier->targetEngine;
    await(notifier->startMigration());
    ASSERT_TRUE(pause.waitUntilHeld());
    // This copy keeps the service, and with it the signal connected below, alive after the
    // notifier is gone.
    const auto service = notifier->migrationService;
    MigrationProgress last;
    // A direct connection runs the lambda on the thread that emits, so the last report arrives
    // without an event loop and without the notifier. The variable last is read after waitForDone,
    // when the worker no longer writes it.
    QObject::connect(
        service.get(), &MigrationService::progressStream, service.get(),
        [&](const MigrationProgress& p) { last = p; }, Qt::DirectConnection);
    delete notifier;
    // Deleting returned while the run was still held, so closing the engines must wait until the
    // run lets go of them.
    EXPECT_TRUE(source->isConnected());  // the run still reads
    pause.release();
    AppNotifier::worker()->waitForDone();
    EXPECT_FALSE(last.isRunning);
    EXPECT_FALSE(last.error.has_value());
    EXPECT_EQ(last.logs.last().message, "Migration cancelled.");
    EXPECT_FALSE(source->isConnected());
    EXPECT_FALSE(target->isConnected());
}

}  // namespace
