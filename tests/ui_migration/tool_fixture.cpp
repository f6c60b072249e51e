#include "tool_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QThreadPool>
#include <QtTest/QTest>

#include "platform/paths.h"
#include "services/database_helper.h"
#include "support/ui_input.h"
#include "support/ui_window.h"
#include "widgets/busy_button.h"

RunPause::RunPause(AppNotifier& notifier, const QString& table, int page)
    : _engine(std::make_shared<HookEngine>(notifier.sourceEngine)) {
    _engine->beforePage = [this, table, page](const QString& t, int p) {
        if (t != table || p != page) return;
        _held.release();
        _go.acquire();
    };
    notifier.sourceEngine = _engine;
}

RunPause::~RunPause() {
    // Never leave the worker held.
    _go.release(100);
}

bool RunPause::waitUntilHeld(int timeoutMs) {
    // The event loop runs meanwhile: the run starts from a continuation on this thread.
    return QTest::qWaitFor([&] { return _held.tryAcquire(); }, timeoutMs);
}

ToolTest::ToolTest() {
    ui::applyTheme();
}

ToolTest::~ToolTest() {
    delete tool.data();
    // The engines are disconnected on the worker before the folder goes.
    AppNotifier::worker()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

QString ToolTest::foreignSource(const QString& name) {
    const QString file = path(name);
    execSql(file, fixtureText(QStringLiteral("quillmark_source.sql")));
    return file;
}

void renameEveryObject(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets << root;
    for (QWidget* w : std::as_const(widgets)) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_")) continue;
        w->setObjectName(QStringLiteral("renamed"));
    }
    for (QWidget* w : std::as_const(widgets)) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

QString ToolTest::appStore() {
    DatabaseHelper::loadDbConfig();
    DatabaseHelper::instance().database();
    DatabaseHelper::closeAndReset();
    return paths::databaseFile();
}

MigrationTool* ToolTest::openTool() {
    tool = new MigrationTool;
    tool->resize(1280, 800);
    tool->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tool));
    return tool;
}

ConnectionPanel* ToolTest::panel(ConnectionPanel::Side side) const {
    return side == ConnectionPanel::Side::Source ? tool->connectionScreen()->sourcePanel()
                                                 : tool->connectionScreen()->targetPanel();
}

void ToolTest::connectFile(ConnectionPanel::Side side, const QString& file) {
    ConnectionPanel* p = panel(side);
    p->pathField()->setText(file);
    QTest::mouseClick(p->connectButton(), Qt::LeftButton);
    waitIdle();
}

void ToolTest::click(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name.toStdString();
    ui::click(button);
}

void ToolTest::waitIdle() {
    AppNotifier& n = notifier();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !n.isConnectingSource && !n.isConnectingTarget && !n.isAutoMapping &&
                   !n.isMigrating;
        },
        20000));
    QCoreApplication::sendPostedEvents();
}

void ToolTest::waitForRunEnd() {
    AppNotifier& n = notifier();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !n.isMigrating && n.progress && !n.progress->isRunning; }, 30000));
    QCoreApplication::sendPostedEvents();
}
