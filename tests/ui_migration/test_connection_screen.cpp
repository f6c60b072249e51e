// The connection screen through its widgets: SQLite files, the SQL Server panel against the
// TDS test server, and the way out.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "screens/migration/mapping_screen.h"
#include "sql_server_double.h"
#include "support/screenshot.h"
#include "tds_fixture.h"
#include "tool_fixture.h"
#include "widgets/busy_button.h"

namespace {

using Side = ConnectionPanel::Side;

// Works the connection screen by clicks and typing, then compares the panels' texts and buttons
// with the notifier behind them. The fixture opens the tool before a test body starts. Connecting
// and analysing run on a worker, so a click is followed by waitIdle or WAIT_UNTIL before its
// result is read. Engines are also closed there, which is why tests that close the tool drain the
// worker before looking at a connection.
class ConnectionScreenTest : public ToolTest {
protected:
    ConnectionScreenTest() { openTool(); }
    QString statusLine() { return find<QLabel>("migrationStatusLine")->text(); }
    BusyButton* analyze() { return find<BusyButton>("analyzeButton"); }
};

// Both texts are compared whole. The line changes from this one to the next when the second side
// connects, and back when a side is lost.
const QString kWaiting =
    QStringLiteral("Ensure both databases are connected to run automated schema mapping.");
const QString kReady =
    QStringLiteral("Both databases connected. Ready to analyze schemas and field mapping.");

TEST_F(ConnectionScreenTest, AFreshScreenOffersTwoUnconnectedSqlitePanels) {
    for (Side side : {Side::Source, Side::Target}) {
        ConnectionPanel* p = panel(side);
        EXPECT_TRUE(p->isSqlite());
        EXPECT_TRUE(p->pathField()->isVisible());
        EXPECT_EQ(p->pathField()->text(), "");
        EXPECT_EQ(p->pathField()->placeholderText(), "Select SQLite File (.db, .sqlite)...");
        // The server fields already hold their defaults while the SQLite side of the panel is
        // showing, so after a switch of kind just the database and password are still blank.
        EXPECT_EQ(p->hostField()->text(), "localhost");
        EXPECT_EQ(p->portField()->text(), "1433");
        EXPECT_EQ(p->databaseField()->text(), "");
        EXPECT_EQ(p->userField()->text(), "sa");
        EXPECT_EQ(p->passwordField()->text(), "");
        EXPECT_EQ(p->passwordField()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(p->connectButton()->label(), "Test & Connect");
        EXPECT_EQ(p->statusText(), "");
    }
    EXPECT_EQ(statusLine(), kWaiting);
    EXPECT_FALSE(analyze()->isEnabled());
    // English and left to right also when the application runs in Arabic.
    EXPECT_EQ(tool->layoutDirection(), Qt::LeftToRight);
    saveScreenshot(tool, "migration_connection");
}

TEST_F(ConnectionScreenTest, BothSidesConnectedLeadToTheMapping) {
    ConnectionPanel* source = panel(Side::Source);
    // Nothing has been picked yet. The notifier's own error text appears in the panel unchanged.
    QTest::mouseClick(source->connectButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_EQ(source->statusText(), "Exception: Please select a SQLite database file.");
    EXPECT_EQ(notifier().sourceEngine, nullptr);

    // A picked file replaces what was typed; cancelling the dialog changes nothing.
    const QString file = foreignSource();
    // Something is typed first, so the check can tell replacing the text from adding to it.
    QTest::keyClicks(source->pathField(), "typed.db");
    // The answer is laid ready before the click, because the dialog takes it when it is asked to
    // open.
    dialogs->answer(file);
    click("sourcePickFile");
    WAIT_UNTIL(source->pathField()->text() == file);
    EXPECT_TRUE(dialogs->openRequests.front().filters.isEmpty());
    EXPECT_EQ(dialogs->openRequests.front().title, "");
    dialogs->answer(std::nullopt);
    click("sourcePickFile");
    // No change is expected, so there is no condition to wait for. A short turn of the event loop
    // gives an unwanted change the chance to show.
    QTest::qWait(20);
    EXPECT_EQ(source->pathField()->text(), file);

    QTest::mouseClick(source->connectButton(), Qt::LeftButton);
    // The attempt runs on the worker: the button waits with its spinner meanwhile.
    EXPECT_TRUE(source->connectButton()->isBusy());
    EXPECT_FALSE(source->connectButton()->isEnabled());
    waitIdle();
    EXPECT_EQ(source->statusText(), "Connected: SQLite (" + file + ")");
    EXPECT_EQ(source->connectButton()->label(), "Re-test Connection");
    // One connected side is not enough to analyse.
    EXPECT_FALSE(analyze()->isEnabled());
    EXPECT_EQ(statusLine(), kWaiting);

    // Switching a connected panel's kind keeps its connection until the next attempt.
    click("sourceSqlServerChip");
    EXPECT_FALSE(source->isSqlite());
    EXPECT_TRUE(source->hostField()->isVisible());
    EXPECT_EQ(source->statusText(), "Connected: SQLite (" + file + ")");
    EXPECT_EQ(source->connectButton()->label(), "Re-test Connection");
    click("sourceSqlServerChip");  // the chosen chip again: nothing
    EXPECT_FALSE(source->isSqlite());
    // Back to the SQLite side of the panel; the connection made from it has lasted through the
    // switches.
    click("sourceSqliteChip");

    connectFile(Side::Target, appStore());
    EXPECT_EQ(statusLine(), kReady);
    ASSERT_TRUE(analyze()->isEnabled());
    saveScreenshot(tool, "migration_connection_connected");
    QTest::mouseClick(analyze(), Qt::LeftButton);
    EXPECT_TRUE(analyze()->isBusy());
    // The first screen stays underneath, so a depth of 2 means that the mapping screen was put on
    // top of it.
    WAIT_UNTIL(tool->depth() == 2);
    EXPECT_NE(qobject_cast<MappingScreen*>(tool->currentScreen()), nullptr);
    EXPECT_EQ(notifier().mappings.size(), 9);
}

TEST_F(ConnectionScreenTest, AFailedReTestDropsTheSide) {
    connectFile(Side::Source, foreignSource());
    connectFile(Side::Target, appStore());
    ASSERT_TRUE(analyze()->isEnabled());
    // An empty path fails the field check before a file is opened, and even so the working
    // connection is given up. The button label, the status line and the analyse button all fall
    // back, although the source is still connected.
    panel(Side::Target)->pathField()->clear();
    QTest::mouseClick(panel(Side::Target)->connectButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_EQ(panel(Side::Target)->statusText(),
              "Exception: Please select a SQLite database file.");
    EXPECT_EQ(panel(Side::Target)->connectButton()->label(), "Test & Connect");
    EXPECT_FALSE(analyze()->isEnabled());
    EXPECT_EQ(statusLine(), kWaiting);
}

TEST_F(ConnectionScreenTest, AMappingThatFindsNothingStillOpensTheMappingScreen) {
    const QString empty = path("empty.db");
    // One unrelated table makes this a valid database that connects normally, so the empty result
    // comes from the matching and not from a failed connection.
    execSql(empty, "CREATE TABLE unrelated (x INTEGER);");
    connectFile(Side::Source, empty);
    connectFile(Side::Target, appStore());
    click("analyzeButton");
    WAIT_UNTIL(tool->depth() == 2);
    EXPECT_TRUE(notifier().mappings.isEmpty());
    EXPECT_TRUE(find("noMappings")->isVisible());
}

TEST_F(ConnectionScreenTest, TheSqlServerPanelConnectsToTheServer) {
    // Declared before the server, whose handler comes from it, and so destroyed after it.
    SqlServerDouble db;
    db.createStoreSchema();
    tdsfixture::TdsServer server({}, db.handler());
    notifier().mssqlOptions.extraRootsFile = server.caFile();
    ConnectionPanel* target = panel(Side::Target);
    click("targetSqlServerChip");
    EXPECT_FALSE(target->pathField()->isVisible());
    const QString port = QString::number(server.port());
    // The field starts with 1433, so the port is set as a whole; typed keys would be added to that
    // text. Database and password start empty and can be typed.
    target->portField()->setText(port);
    QTest::keyClicks(target->databaseField(), "velka_pos");
    QTest::keyClicks(target->passwordField(), "secret");
    QTest::mouseClick(target->connectButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_EQ(target->statusText(), "Connected: SQL Server (localhost:" + port + "/velka_pos)");
    ASSERT_FALSE(server.logins().empty());
    EXPECT_EQ(server.logins().back().password, u"secret");
    // The user was not touched, so this is the panel's default reaching the server.
    EXPECT_EQ(server.logins().back().user, u"sa");
    saveScreenshot(tool, "migration_connection_sql_server");

    // A refused login puts the server's text in the panel; the other side still connects.
    tdsfixture::ServerOptions refuse;
    refuse.loginError = 18456;
    // The running server takes the new options for the next login, so the same panel with the same
    // entries now fails.
    server.setOptions(refuse);
    QTest::mouseClick(target->connectButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_TRUE(target->statusText().contains("Login failed for user 'sa'."))
        << target->statusText().toStdString();
    // The refused login cost the target the connection it had a moment ago.
    EXPECT_EQ(notifier().targetEngine, nullptr);
    connectFile(Side::Source, foreignSource());
    EXPECT_TRUE(panel(Side::Source)->statusText().startsWith("Connected: SQLite ("));
}

TEST_F(ConnectionScreenTest, TheCloseControlAndEscLeaveTheTool) {
    for (bool escape : {false, true}) {
        // The first pass closes the tool opened by the fixture, so the second needs a new one.
        if (!tool) openTool();
        connectFile(Side::Source, foreignSource(escape ? "b.db" : "a.db"));
        // This copy outlives the tool and its notifier, so the engine can still be asked about its
        // connection afterwards.
        const auto engine = notifier().sourceEngine;
        if (escape) {
            QTest::keyClick(tool->connectionScreen(), Qt::Key_Escape);
        } else {
            click("migrationClose");
        }
        WAIT_UNTIL(tool.isNull());
        AppNotifier::worker()->waitForDone();
        EXPECT_FALSE(engine->isConnected()) << "escape " << escape;
    }
}

// The entry the settings screen uses: a page over the whole window, left to right under an
// Arabic window, following the window's size, gone once its first screen closes.
TEST_F(ToolTest, TheToolOpensOverTheWindowLeftToRight) {
    QWidget window;
    // The window runs right to left, so the tool has to set its own direction instead of
    // inheriting this one.
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tool = MigrationTool::open(&window);
    EXPECT_EQ(tool->parentWidget(), &window);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(tool->geometry(), window.rect());
    EXPECT_EQ(tool->layoutDirection(), Qt::LeftToRight);
    // Positions are taken in the window's coordinates. In a mirrored layout the source would lie
    // to the right of the target, so this tests the actual placing and not just the direction
    // property.
    const auto left = [&](Side side) { return panel(side)->mapTo(&window, QPoint()).x(); };
    EXPECT_LT(left(Side::Source), left(Side::Target));

    window.resize(1000, 700);
    // The tool follows the new size through the event loop, hence a wait instead of a direct
    // check.
    WAIT_UNTIL(tool->geometry() == window.rect());
    connectFile(Side::Source, foreignSource());
    const auto engine = notifier().sourceEngine;
    QTest::keyClick(tool->connectionScreen(), Qt::Key_Escape);
    WAIT_UNTIL(tool.isNull());
    // The tool is gone before its engine has necessarily closed; the worker must finish first.
    AppNotifier::worker()->waitForDone();
    EXPECT_FALSE(engine->isConnected());
}

}  // namespace
