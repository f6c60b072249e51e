#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

#include "state/app_state.h"
#include "support/await.h"
#include "support/print_stand_ins.h"
#include "support/ui_dialogs.h"
#include "support/ui_input.h"
#include "support/ui_store.h"
#include "support/ui_window.h"

// The till's and the catalogue's set-up, composed of the support parts: a store set up from
// fresh in a temporary folder, signed in as its super administrator "Owner", whose printers
// named by `loopback` are a loopback listener, and a themed window (shown by the fixture once
// it holds a screen).
class SignedUpUiTest : public ::testing::Test {
protected:
    enum class Loopback { KitchenAndReceipt, Label };

    explicit SignedUpUiTest(Loopback loopback);
    ~SignedUpUiTest() override;

    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }
    // Reloads the cached lists and lets the catalogue pre-fetch finish.
    void reload() { store.reload(); }
    void resize(int width, int height = 720) { win.resize(width, height); }
    int count(const QString& table) { return store.count(table); }

    // The dialog named `name` once it is shown, or nullptr.
    QDialog* waitForDialog(const QString& name) { return ui::waitForDialog(window.get(), name); }
    bool waitClosed(const QString& name) { return ui::waitClosed(window.get(), name); }
    // Runs the event loop until `done` holds (the write and the reload after it).
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
        return QTest::qWaitFor(done, timeoutMs);
    }
    // The message bar's text, or the empty text.
    QString bar() const;

    LoopbackPrinter printer;
    ui::UiStore store;
    TempEnv& env = store.env;
    std::unique_ptr<AppState>& s = store.state;
    ui::TestWindow win{false};
    std::unique_ptr<QWidget>& window = win.window;
};
