/*
 * Turns a widget name or a table cell into real key and mouse input, and gives the tests a store
 * whose items they can add and read back and a window that holds one screen at a time. The free
 * helpers assert inside void functions, so a failed check ends only the helper and the calling
 * test runs on.
 */
#include "inventory_fixture.h"

#include <QTableView>

#include "screens/inventory/menu_management.h"
#include "screens/inventory/wastage_screen.h"
#include "widgets/data_table.h"

namespace inv {

void type(QObject* root, const QString& name, const QString& text) {
    auto* field = visible<QLineEdit>(root, name);
    ASSERT_NE(field, nullptr) << "no visible " << name.toStdString();
    type(field, text);
}

void clickAction(DataTable* table, int row, int column, int action) {
    ASSERT_NE(table, nullptr);
    const QRect r = table->actionRect(row, column, action);
    ASSERT_TRUE(r.isValid());
    // The rectangle is in the viewport's coordinates, so the event goes to the viewport and not to
    // the view around it.
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::qWait(0);
}

void clickSwitch(DataTable* table, int row, int column) {
    ASSERT_NE(table, nullptr);
    const QRect r = table->switchRect(row, column);
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::qWait(0);
}

}  // namespace inv

InventoryTest::InventoryTest() : SignedUpUiTest(Loopback::Label) {
    reload();
}

qint64 InventoryTest::addItem(const QString& name, double price, double cost,
                              const QString& barcode, const QString& sku, qint64 categoryId,
                              double stock) {
    Item i(categoryId, name, price, cost);
    if (!barcode.isEmpty()) i.barcode = barcode;
    i.sku = sku;
    i.stock = stock;
    return h().insertItem(i);
}

std::optional<Item> InventoryTest::storedItem(qint64 id) {
    const auto row = db()->first(QStringLiteral("items"), {.where = "id = ?", .args = {id}});
    if (!row) return std::nullopt;
    return Item::fromMap(*row);
}

MenuManagement* InventoryTest::showCatalogue(int width, int height) {
    MenuManagement* made = nullptr;
    // The factory stores the new screen through a reference to this local, so it has to run before
    // replace returns.
    win.replace(
        screen, [&](QWidget* parent) { return made = new MenuManagement(*s, parent); }, width,
        height);
    return made;
}

WastageScreen* InventoryTest::showWastage(int width, int height) {
    WastageScreen* made = nullptr;
    win.replace(
        screen, [&](QWidget* parent) { return made = new WastageScreen(*s, parent); }, width,
        height);
    return made;
}
