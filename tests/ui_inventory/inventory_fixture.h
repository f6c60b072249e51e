#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QtTest/QTest>
#include <memory>

#include "support/signed_up_ui_test.h"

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

// A fresh store whose label printer is the loopback listener, and the window for the screen
// under test.
class InventoryTest : public SignedUpUiTest {
protected:
    InventoryTest();

    qint64 addItem(const QString& name, double price, double cost, const QString& barcode = {},
                   const QString& sku = {}, qint64 categoryId = 1, double stock = 10);
    std::optional<Item> storedItem(qint64 id);

    // Shows a screen in the test window (replacing the one shown).
    MenuManagement* showCatalogue(int width = 1280, int height = 760);
    WastageScreen* showWastage(int width = 1280, int height = 760);

    QWidget* screen = nullptr;
};
