#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QtTest/QTest>
#include <memory>

#include "printing_transport/print_fixture.h"
#include "services/database_helper.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/temp_env.h"
#include "support/ui_input.h"

class DataTable;
class MenuManagement;
class WastageScreen;

namespace inv {

using ui::click;
using ui::type;
using ui::visible;
// Types into the visible line edit `name` under `root`.
void type(QObject* root, const QString& name, const QString& text);
// Clicks action `action` of row `row` in `column` of a table, or its switch.
void clickAction(DataTable* table, int row, int column, int action);
void clickSwitch(DataTable* table, int row, int column);

}  // namespace inv

// A seeded store in a temporary folder, a state signed in as a super administrator whose
// label printer is a loopback listener, and a window for the screen under test.
class InventoryTest : public ::testing::Test {
protected:
    InventoryTest();
    ~InventoryTest() override;

    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }
    // Reloads the cached lists and lets the catalogue pre-fetch finish.
    void reload();
    qint64 addItem(const QString& name, double price, double cost, const QString& barcode = {},
                   const QString& sku = {}, qint64 categoryId = 1, double stock = 10);
    std::optional<Item> storedItem(qint64 id);
    int count(const QString& table);

    // Shows a screen in the test window (replacing the one shown).
    MenuManagement* showCatalogue(int width = 1280, int height = 760);
    WastageScreen* showWastage(int width = 1280, int height = 760);
    void resize(int width, int height);

    // The dialog named `name` once it is shown, or nullptr.
    QDialog* waitForDialog(const QString& name);
    bool waitClosed(const QString& name);
    // Runs the event loop until `done` holds (the write and the reload after it).
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);
    QString bar() const;

    TempEnv env;
    LoopbackPrinter printer;
    std::unique_ptr<AppState> s;
    std::unique_ptr<QWidget> window;
    QWidget* screen = nullptr;
};
