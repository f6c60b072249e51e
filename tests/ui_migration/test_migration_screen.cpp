// The progress screen: its figures from snapshots, the console and its filter, the log export,
// and a live run held inside a table for Cancel and Restart.
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "screens/migration/migration_console.h"
#include "screens/migration/migration_screen.h"
#include "support/screenshot.h"
#include "tool_fixture.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

using Side = ConnectionPanel::Side;

// The time has to be valid ISO text, as the parsed result is used unchecked.
MigrationLogEntry entry(LogLevel level, const QString& message, const QString& iso) {
    return {level, message, *DateTime::parse(iso)};
}

// The progress screen alone over a notifier whose snapshots the test hands in.
class ProgressFiguresTest : public ToolTest {
protected:
    // The screen reads from the notifier n, a member that is already built when this body runs.
    // ASSERT can't be used in a constructor, hence EXPECT. The window must be exposed because the
    // tests ask for isVisible() and grab its pixels.
    ProgressFiguresTest() {
        screen = new MigrationScreen(n);
        screen->resize(1280, 800);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
    }
    // The screen is deleted here, before the members go, because it still refers to the notifier
    // n.
    ~ProgressFiguresTest() override { delete screen; }
    // Puts the snapshot in place before the signal, as the screen reads it on being told. The
    // tests look at the widgets straight afterwards without waiting, so the refresh has to happen
    // within the emit.
    void show(const MigrationProgress& p) {
        n.progress = p;
        emit n.changed();
    }
    template <class T = QWidget>
    T* child(const QString& name) {
        // ASSERT needs a function returning void, so a missing widget is reported by name and
        // comes back as null.
        T* w = screen->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString& name) { return child<QLabel>(name)->text(); }
    // isVisible() also depends on the parents, so this is meaningful only because the screen
    // itself is shown.
    bool shown(const QString& name) { return child(name)->isVisible(); }
    int bar(const QString& name) { return child<QProgressBar>(name)->value(); }
    MigrationConsole* console() { return screen->console(); }
    // Sends a wheel turn to the viewport, where a scroll area takes its wheel events. A notch is
    // 120; positive values scroll up, negative ones down.
    void wheel(int delta) {
        QWidget* viewport = console()->viewport();
        const QPoint at = viewport->rect().center();
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    }
    // Also true while the lines all fit, when the maximum is 0. Tests that rely on it add enough
    // lines to scroll.
    bool atEnd() {
        const QScrollBar* bar = console()->verticalScrollBar();
        return bar->value() == bar->maximum();
    }

    AppNotifier n;
    MigrationScreen* screen = nullptr;
};

TEST_F(ProgressFiguresTest, FiguresFollowTheLatestSnapshot) {
    // Before the first snapshot only the waiting indicator shows.
    EXPECT_TRUE(shown("migrationWaiting"));
    EXPECT_FALSE(child("cancelMigration")->isVisible());
    EXPECT_FALSE(child("exportLog")->isVisible());
    // The bars count in thousandths while the text rounds to whole percent: 3 of 8 is 375 on the
    // bar and 38% in the text, 1 of 8 is 125 and 13%. For the table, 250 of 600 records gives 417.
    // A total of zero, for tables or for records, gives 0 rather than a division by zero.
    const struct {
        int total, completed;
        bool running;
        QString table;
        qint64 records, migrated;
        QString overall;
        int overallBar;
        QString current, currentRecords;
        int tableBar;
    } cases[] = {
        {0, 0, false, "", 0, 0, "0 of 0 Tables Complete (0%)", 0, "", "", 0},
        {8, 3, true, "items", 0, 0, "3 of 8 Tables Complete (38%)", 375,
         "Current: Migrating Table [items]", "0 / 0 records", 0},
        {3, 1, true, "orders", 600, 250, "1 of 3 Tables Complete (33%)", 333,
         "Current: Migrating Table [orders]", "250 / 600 records", 417},
        {8, 1, true, "users", 4, 4, "1 of 8 Tables Complete (13%)", 125,
         "Current: Migrating Table [users]", "4 / 4 records", 1000},
        {9, 9, false, "users", 4, 4, "9 of 9 Tables Complete (100%)", 1000, "", "", 0},
    };
    for (const auto& c : cases) {
        show(MigrationProgress{
            c.total, c.completed, c.table, c.records, c.migrated, {}, c.running, std::nullopt});
        EXPECT_FALSE(shown("migrationWaiting"));
        EXPECT_EQ(text("overallFigure"), c.overall);
        EXPECT_EQ(bar("overallBar"), c.overallBar) << c.overall.toStdString();
        EXPECT_EQ(shown("currentTable"), c.running);
        // Once the run is over the table's figures are hidden, so the empty strings in those cases
        // are never compared.
        if (c.running) {
            EXPECT_EQ(text("currentTable"), c.current);
            EXPECT_EQ(text("currentRecords"), c.currentRecords);
            EXPECT_EQ(bar("tableBar"), c.tableBar) << c.currentRecords.toStdString();
        }
        // Cancel belongs to a running migration, Back and Restart to one that has ended; the two
        // sets never show together.
        EXPECT_EQ(shown("cancelMigration"), c.running);
        EXPECT_EQ(shown("backToStart"), !c.running);
        EXPECT_EQ(shown("restartMigration"), !c.running);
        EXPECT_TRUE(shown("exportLog"));
        EXPECT_FALSE(child<QPushButton>("exportLog")->isEnabled());  // the log is empty
    }
    // The notifier drops its snapshot for a restart: the last figures stay.
    n.progress.reset();
    emit n.changed();
    EXPECT_EQ(text("overallFigure"), "9 of 9 Tables Complete (100%)");
}

// How a run ended is said under the figures: red whenever rows did not reach the target,
// even with every table done.
TEST_F(ProgressFiguresTest, TheOutcomeOfTheRunIsSaid) {
    // An error is reported first. Without one, an unfinished run counts as cancelled, and a
    // finished one is a plain success only if no rows were left out. The cases with 1 and 3 rows
    // cover the singular and the plural wording.
    const struct {
        std::optional<QString> error;
        bool completed;
        qint64 notMigrated;
        QString text;
        QString tone;
    } cases[] = {
        {std::nullopt, true, 0, "Migration completed successfully.", "positive"},
        {std::nullopt, true, 3,
         "Completed with warnings: 3 source rows were not migrated. The validation summary in "
         "the console names each table.",
         "negative"},
        {std::nullopt, true, 1,
         "Completed with warnings: 1 source row was not migrated. The validation summary in "
         "the console names each table.",
         "negative"},
        {QString("The application cannot read table items, row id 9: bad"), false, 0,
         "Migration failed: The application cannot read table items, row id 9: bad", "negative"},
        {std::nullopt, false, 0, "Migration cancelled.", "warning"},
    };
    // While the run goes on there is no outcome to show yet.
    show(MigrationProgress{2, 1, "items", 10, 5, {}, true, std::nullopt});
    EXPECT_FALSE(shown("runOutcome"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The figures are 2 of 2 in all the cases, so only the error, the completed flag and the
        // count of rows left out can decide the text and its tone.
        MigrationProgress p{2, 2, "items", 10, 10, {}, false, c.error};
        p.completed = c.completed;
        p.rowsNotMigrated = c.notMigrated;
        show(p);
        EXPECT_EQ(text("overallFigure"), "2 of 2 Tables Complete (100%)");
        EXPECT_TRUE(shown("runOutcome"));
        EXPECT_EQ(text("runOutcome"), c.text);
        EXPECT_EQ(child("runOutcome")->property("tone").toString(), c.tone);
    }
}

// The bars, the console's box and the buttons take their looks from kit properties: renaming
// every object changes nothing that is drawn.
TEST_F(ProgressFiguresTest, TheLooksDoNotHangOnObjectNames) {
    MigrationLog log;
    // Enough lines to overflow the console, so that it can be scrolled, with every third one a
    // warning so that both colours are in the picture.
    for (int i = 0; i < 300; ++i) {
        log.append(entry(i % 3 == 0 ? LogLevel::warning : LogLevel::info,
                         QStringLiteral("Line %1").arg(i), "2024-03-05T10:00:01"));
    }
    // The tables stand at 1 of 4 and the records at 4 of 10, so both bars are partly filled and
    // their colours can be sampled near the left edge.
    show(MigrationProgress{4, 1, "items", 10, 4, log, true, std::nullopt});
    // Following the end happens a little later, so scrolling up before that could be undone.
    WAIT_UNTIL(atEnd());
    // Scrolled away from the end, the console offers to go back.
    wheel(120);
    ASSERT_TRUE(shown("scrollToBottom"));
    auto* overall = child<QProgressBar>("overallBar");
    auto* table = child<QProgressBar>("tableBar");
    QWidget* box = child("migrationConsoleBox");
    const QImage before = screen->grab().toImage();
    renameEveryObject(screen);
    EXPECT_EQ(screen->grab().toImage(), before);
    // The overall bar is blue, the table's green; the console's box is the dark one.
    const QImage shot = screen->grab().toImage();
    // Samples four pixels in from the left at half height, which lies in the filled part of bars
    // that are 25% and 40% full.
    auto filled = [&](QWidget* w) {
        return shot.pixelColor(w->mapTo(screen, QPoint(4, w->height() / 2)));
    };
    EXPECT_EQ(filled(overall).rgb(), Theme::primary().rgb());
    EXPECT_EQ(filled(table).rgb(), Theme::secondary().rgb());
    // Sampled four pixels above the lower edge of the box, away from the lines of text.
    EXPECT_EQ(
        shot.pixelColor(box->mapTo(screen, QPoint(box->width() / 2, box->height() - 4))).rgb(),
        QColor(0x02, 0x06, 0x17).rgb());
}

TEST_F(ProgressFiguresTest, TheConsoleFiltersWhileTheExportWritesEveryEntry) {
    // The times carry no fraction, microseconds and milliseconds, and the third message goes
    // beyond ASCII. The console shows whole seconds only, while the export has to keep the
    // fractions and write UTF-8.
    MigrationLog log{
        entry(LogLevel::info, "Starting database migration process...", "2024-03-05T10:00:01"),
        entry(LogLevel::warning, "Orphan Keep: row kept", "2024-03-05T10:00:02.500123"),
        entry(LogLevel::error, "Ünïcode fails: «x»", "2024-03-05T23:59:59.999"),
        entry(LogLevel::info, "Done", "2024-03-06T00:00:00.001"),
    };
    show(MigrationProgress{1, 0, "items", 0, 0, log, true, std::nullopt});
    EXPECT_TRUE(child<QPushButton>("exportLog")->isEnabled());
    MigrationConsole* c = console();
    ASSERT_EQ(c->rowCount(), 4);
    // A line is made of three runs: the time, the level in bold and the message. Level and message
    // share the level's colour; the time has its own.
    const QList<MigrationConsole::Run> runs = c->lineRuns(1);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].text, "[10:00:02] ");
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[1].text, "[WARNING] ");
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[2].text, "Orphan Keep: row kept");
    EXPECT_EQ(runs[1].color, MigrationConsole::levelColor(LogLevel::warning));
    EXPECT_EQ(runs[2].color, runs[1].color);
    EXPECT_NE(runs[0].color, runs[1].color);
    EXPECT_NE(MigrationConsole::levelColor(LogLevel::error),
              MigrationConsole::levelColor(LogLevel::warning));
    // The fraction is cut off, not rounded: 23:59:59.999 does not become midnight.
    EXPECT_EQ(c->lineText(2), "[23:59:59] [ERROR] Ünïcode fails: «x»");

    const struct {
        QString chip;
        QStringList lines;
    } filters[] = {
        {"filterWARNING", {"[10:00:02] [WARNING] Orphan Keep: row kept"}},
        {"filterERROR", {"[23:59:59] [ERROR] Ünïcode fails: «x»"}},
        {"filterINFO",
         {"[10:00:01] [INFO] Starting database migration process...", "[00:00:00] [INFO] Done"}},
    };
    // Pressing a chip replaces the filter before it, so the lists do not add up from one case to
    // the next.
    for (const auto& f : filters) {
        QTest::mouseClick(child<QPushButton>(f.chip), Qt::LeftButton);
        QStringList lines;
        for (int i = 0; i < c->rowCount(); ++i) lines << c->lineText(i);
        EXPECT_EQ(lines, f.lines) << f.chip.toStdString();
        EXPECT_TRUE(child<QPushButton>(f.chip)->isChecked());
    }
    // A filter stays on during the export, so the four lines found in the file show that the
    // export does not go by it.
    QTest::mouseClick(child<QPushButton>("filterWARNING"), Qt::LeftButton);
    EXPECT_EQ(screen->logFilter(), "WARNING");
    saveScreenshot(screen, "migration_progress_filtered");

    // The export replaces an existing file with every entry.
    const QString file = path("exported.txt");
    {
        // The inner block closes the file, so its content is on disk before the export opens it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Far longer than the export, so if the file were overwritten without being cut, a tail of
        // "o" would be left.
        old.write(QByteArray(10000, 'o'));
    }
    // The answer is set before the click, as the export asks for the file name while handling the
    // press.
    dialogs->answer(file);
    QTest::mouseClick(child<QPushButton>("exportLog"), Qt::LeftButton);
    WAIT_UNTIL(MessageBar::currentText(screen) == "Log exported successfully!");
    ASSERT_EQ(dialogs->saveRequests.size(), 1);
    const SaveFileRequest asked = dialogs->saveRequests.front();
    EXPECT_EQ(asked.title, "Export Migration Log");
    EXPECT_TRUE(
        QRegularExpression("^migration_log_[0-9]{13}\\.txt$").match(asked.proposedName).hasMatch())
        << asked.proposedName.toStdString();
    EXPECT_TRUE(asked.filters.isEmpty());
    // The fraction has three digits, padded with zeros, and six only where there are microseconds.
    // The last line has no line break after it.
    EXPECT_EQ(fileBytes(file),
              QString("[2024-03-05T10:00:01.000] [INFO] Starting database migration process...\n"
                      "[2024-03-05T10:00:02.500123] [WARNING] Orphan Keep: row kept\n"
                      "[2024-03-05T23:59:59.999] [ERROR] Ünïcode fails: «x»\n"
                      "[2024-03-06T00:00:00.001] [INFO] Done")
                  .toUtf8());

    // A file that cannot be written says why, in red; a cancelled dialog says nothing.
    dialogs->answer(path("no such folder/log.txt"));
    QTest::mouseClick(child<QPushButton>("exportLog"), Qt::LeftButton);
    // Only the prefix is fixed, as the reason comes from the failed write; the size check then
    // makes sure that a reason follows.
    WAIT_UNTIL(MessageBar::currentText(screen).startsWith("Log export failed: "));
    EXPECT_GT(MessageBar::currentText(screen).size(), QString("Log export failed: ").size());
    dialogs->answer(std::nullopt);
    QTest::mouseClick(child<QPushButton>("exportLog"), Qt::LeftButton);
    // A cancelled dialog gives nothing to wait for, so a short pause lets an unwanted message turn
    // up. The third request shows the dialog was asked, and the older failure text is still there
    // because nothing replaced it.
    QTest::qWait(20);
    EXPECT_EQ(dialogs->saveRequests.size(), 3);
    EXPECT_TRUE(MessageBar::currentText(screen).startsWith("Log export failed: "));
}

TEST_F(ProgressFiguresTest, TheConsoleAppendsAndFollowsTheEndUntilScrolledAway) {
    MigrationLog run;
    // Here n is the number of lines to add and hides the fixture's notifier. The log keeps growing
    // and each snapshot carries all of it, so the console has to work out which entries are new.
    // The rows are numbered by the log's size: 0 to 299, then 300 to 349.
    auto add = [&](int n, LogLevel level = LogLevel::warning) {
        for (int i = 0; i < n; ++i) {
            run.append(entry(level, QString("row %1").arg(run.size()), "2024-03-05T10:00:00"));
        }
        show(MigrationProgress{1, 0, "items", 0, 0, run, true, std::nullopt});
    };
    add(300);
    EXPECT_EQ(console()->rowCount(), 300);
    EXPECT_TRUE(console()->autoScroll());
    WAIT_UNTIL(atEnd());
    EXPECT_FALSE(shown("scrollToBottom"));

    // More than 20 pixels up: the list stays where the user put it.
    wheel(120);
    EXPECT_FALSE(console()->autoScroll());
    EXPECT_TRUE(shown("scrollToBottom"));
    const int held = console()->verticalScrollBar()->value();
    add(50);
    EXPECT_EQ(console()->rowCount(), 350);
    // Leaves time for a late scroll to the end, which must not happen while the user is elsewhere
    // in the list.
    QTest::qWait(250);
    EXPECT_EQ(console()->verticalScrollBar()->value(), held);

    QTest::mouseClick(child<QPushButton>("scrollToBottom"), Qt::LeftButton);
    EXPECT_TRUE(console()->autoScroll());
    WAIT_UNTIL(atEnd());
    EXPECT_FALSE(shown("scrollToBottom"));

    // Back at the end by hand, it follows again.
    wheel(120);
    ASSERT_FALSE(console()->autoScroll());
    // Ten notches down, more than the one notch up, so the list surely reaches its end.
    wheel(-1200);
    EXPECT_TRUE(console()->autoScroll());

    // A filtered console appends only what passes; another run starts it afresh.
    QTest::mouseClick(child<QPushButton>("filterERROR"), Qt::LeftButton);
    // The 350 lines so far are all warnings, so the error filter leaves none.
    EXPECT_EQ(console()->rowCount(), 0);
    add(2, LogLevel::error);
    EXPECT_EQ(console()->rowCount(), 2);
    // The two errors got the numbers 350 and 351, so the second line shown is row 351. The numbers
    // count the whole log, not the filtered lines.
    EXPECT_EQ(console()->lineText(1), "[10:00:00] [ERROR] row 351");
    // This log is shorter than the one shown and starts with another entry. It belongs to a new
    // run, so the console drops its old lines instead of looking for additions.
    show(MigrationProgress{1, 0, "items", 0, 0,
                           MigrationLog{entry(LogLevel::error, "next run", "2024-03-05T11:00:00")},
                           true, std::nullopt});
    ASSERT_EQ(console()->rowCount(), 1);
    EXPECT_EQ(console()->lineText(0), "[11:00:00] [ERROR] next run");
}

// A live run through the tool, held inside a table by the source engine.
class LiveRunTest : public ToolTest {
protected:
    // Stops at the mapping screen with nothing run yet, so a test can put its RunPause in place
    // before calling execute().
    void SetUp() override {
        openTool();
        connectFile(Side::Source, foreignSource());
        connectFile(Side::Target, appStore());
        click("analyzeButton");
        WAIT_UNTIL(tool->depth() == 2);
    }
    // Starts the run and returns as soon as the progress screen is up, while the run itself may
    // still be going. Clean copy is on by default, so the target file is not written to.
    void execute() {
        click("executeMigration");
        WAIT_UNTIL(tool->depth() == 3);
        screen = qobject_cast<MigrationScreen*>(tool->currentScreen());
        ASSERT_NE(screen, nullptr);
    }
    QString overall() { return find<QLabel>("overallFigure")->text(); }

    MigrationScreen* screen = nullptr;
};

TEST_F(LiveRunTest, OnlyTheIndicatorShowsBeforeTheFirstSnapshot) {
    RunPause pause(notifier(), "TblAccounts", 0);  // read before the run's first snapshot
    execute();
    ASSERT_TRUE(pause.waitUntilHeld());
    // Delivers what the worker has already queued for the screen, so the checks see its true state
    // and do not pass merely because an update is still on its way.
    QCoreApplication::processEvents();
    EXPECT_TRUE(find("migrationWaiting")->isVisible());
    for (const char* button : {"cancelMigration", "backToStart", "exportLog", "restartMigration"}) {
        EXPECT_FALSE(find(button)->isVisible()) << button;
    }
    saveScreenshot(tool, "migration_progress_waiting");
    // The run must be let go before waiting for its end, or the wait would be for a run that is
    // still held.
    pause.release();
    waitForRunEnd();
    EXPECT_FALSE(find("migrationWaiting")->isVisible());
    EXPECT_EQ(overall(), "9 of 9 Tables Complete (100%)");
    EXPECT_TRUE(find<QPushButton>("exportLog")->isEnabled());
    saveScreenshot(tool, "migration_progress_done");
}

TEST_F(LiveRunTest, CancelStaysUntilTheRunSaysItHasStopped) {
    // The pause names the source table, while the screen names the target table it goes into,
    // order_items.
    RunPause pause(notifier(), "TblTransactionsDetails", 0);
    execute();
    ASSERT_TRUE(pause.waitUntilHeld());
    WAIT_UNTIL(find<QLabel>("currentTable")->text() == "Current: Migrating Table [order_items]");
    EXPECT_TRUE(find("currentTable")->isVisible());
    // How many tables are done by now depends on the order of the run, so the percentage is worked
    // out from the live snapshot. With 4 of 9 done it would be 44.4, shown as 44%.
    EXPECT_TRUE(overall().endsWith(
        "Tables Complete (" +
        QString::number(std::lround(100.0 * notifier().progress->completedTables / 9)) + "%)"));
    saveScreenshot(tool, "migration_progress_running");
    click("cancelMigration");
    // The worker is held and can't react to the cancel yet. The pause gives the buttons time to
    // change too early, which they must not do.
    QTest::qWait(50);
    EXPECT_TRUE(find("cancelMigration")->isVisible());
    EXPECT_FALSE(find("backToStart")->isVisible());
    pause.release();
    waitForRunEnd();
    EXPECT_FALSE(find("cancelMigration")->isVisible());
    EXPECT_TRUE(find("backToStart")->isVisible());
    EXPECT_TRUE(find("restartMigration")->isVisible());
    EXPECT_FALSE(find("currentTable")->isVisible());
    // Stopped inside a table: the figures go back to none complete.
    EXPECT_EQ(overall(), "0 of 9 Tables Complete (0%)");
    // The time prefix "[hh:mm:ss] " is 11 characters long and differs from run to run, so it is
    // cut off before comparing.
    EXPECT_EQ(screen->console()->lineText(screen->console()->rowCount() - 1).mid(11),
              "[WARNING] Migration cancelled.");
}

TEST_F(LiveRunTest, RestartKeepsTheLastFiguresUntilTheNewRunReports) {
    execute();
    waitForRunEnd();
    // The first run's number of lines is kept to tell that the console is left alone until the
    // second run reports.
    const int rows = screen->console()->rowCount();
    ASSERT_EQ(overall(), "9 of 9 Tables Complete (100%)");
    // Made only after the first run has ended, so it is the second one that is held, at a table
    // that is read before the first snapshot.
    RunPause pause(notifier(), "TblAccounts", 0);
    click("restartMigration");
    // The copy the first run made is replaced only once that is confirmed.
    auto* confirm = tool->findChild<ConfirmDialog*>("replaceCopyConfirmation");
    ASSERT_NE(confirm, nullptr);
    const QString asked = confirm->findChild<QLabel*>("confirmText")->text();
    EXPECT_TRUE(asked.startsWith(
        "velka_pos-retail_migrated.db is already there from an earlier migration."))
        << asked.toStdString();
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(pause.waitUntilHeld());
    // The old figures have to survive the updates already queued, so those are delivered before
    // the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(tool->depth(), 3);
    EXPECT_EQ(overall(), "9 of 9 Tables Complete (100%)");
    EXPECT_EQ(screen->console()->rowCount(), rows);
    EXPECT_FALSE(find<QPushButton>("restartMigration")->isEnabled());  // one run at a time
    pause.release();
    waitForRunEnd();
    EXPECT_EQ(overall(), "9 of 9 Tables Complete (100%)");
    EXPECT_TRUE(find<QPushButton>("restartMigration")->isEnabled());
    EXPECT_EQ(screen->console()->rowCount(), rows);  // the new run's log, as long as the first
}

TEST_F(LiveRunTest, BackToStartLeavesTheTool) {
    execute();
    waitForRunEnd();
    // A copy of the pointer, taken while the tool exists, so the engine can still be asked after
    // the tool and its notifier are gone.
    const auto source = notifier().sourceEngine;
    click("backToStart");
    WAIT_UNTIL(tool.isNull());
    // Leaving hands the disconnecting to the worker, so its queue has to be empty before the
    // connection is checked.
    AppNotifier::worker()->waitForDone();
    EXPECT_FALSE(source->isConnected());
}

}  // namespace
