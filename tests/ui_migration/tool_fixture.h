#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QSemaphore>
#include <QString>
#include <QtTest/QTest>
#include <memory>

#include "migration_fixture.h"
#include "platform/file_dialogs.h"
#include "screens/migration/connection_panel.h"
#include "screens/migration/connection_screen.h"
#include "screens/migration/migration_tool.h"
#include "state/app_notifier.h"
#include "support/temp_env.h"
#include "support/ui_dialogs.h"

// Runs the event loop until `cond` holds; fails the test (and returns) when it does not
// within 20 s.
#define WAIT_UNTIL(cond) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 20000)) << #cond

// Holds a run inside a table: the source's page `page` of `table` waits until release().
class RunPause {
public:
    // Wraps the notifier's source engine so that its pages can be held.
    RunPause(AppNotifier& notifier, const QString& table, int page);
    ~RunPause();
    // Waits until the run is held.
    bool waitUntilHeld(int timeoutMs = 20000);
    void release() { _go.release(); }
    std::shared_ptr<HookEngine> engine() const { return _engine; }

private:
    std::shared_ptr<HookEngine> _engine;
    QSemaphore _held, _go;
    bool _released = false;
};

// Gives every named object under `root` (and `root`) another name and styles them again, as
// a test that renames objects would; what the theme draws must not change.
void renameEveryObject(QWidget* root);

// The migration tool over real files in a temporary documents folder, with file dialogs that
// answer fixed paths.
class ToolTest : public ::testing::Test {
protected:
    ToolTest();
    ~ToolTest() override;

    QString path(const QString& name) const { return env.file(name); }
    // A source in the foreign schema, made from the fixture.
    QString foreignSource(const QString& name = QStringLiteral("foreign.db"));
    // The application's own store, made by its schema code and closed again.
    QString appStore();

    MigrationTool* openTool();
    AppNotifier& notifier() const { return tool->notifier(); }
    template <class T = QWidget>
    T* find(const QString& name) const {
        T* w = tool->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    ConnectionPanel* panel(ConnectionPanel::Side side) const;
    // Types the path into a panel on SQLite and presses its connect button; waits for the
    // attempt to end.
    void connectFile(ConnectionPanel::Side side, const QString& file);
    void click(const QString& name);
    // Waits until nothing the tool started is under way.
    void waitIdle();
    // Waits until the run has ended and the progress screen shows its last snapshot.
    void waitForRunEnd();

    TempEnv env;
    ui::FixedFileDialogsScope fileDialogs;
    std::shared_ptr<FixedFileDialogs>& dialogs = fileDialogs.dialogs;
    QPointer<MigrationTool> tool;
};
