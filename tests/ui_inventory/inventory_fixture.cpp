#include "inventory_fixture.h"

#include <QApplication>
#include <QTableView>
#include <QVBoxLayout>

#include "screens/inventory/menu_management.h"
#include "screens/inventory/wastage_screen.h"
#include "widgets/data_table.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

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

InventoryTest::InventoryTest() {
    static bool themed = false;
    if (!themed) {
        themed = true;
        Theme::apply(*qApp, QStringLiteral(VELKA_FONT_DIR));
    }
    EXPECT_TRUE(printer.listen());
    s = std::make_unique<AppState>();
    s->printService().setNetworkPort(printer.port());
    await(s->init());
    await(s->completeSignup(
        QStringLiteral("Velka Mart"), QStringLiteral("Al Barsha, Dubai"),
        QStringLiteral("+971 4 000 0000"), QStringLiteral("100200300400003"), 5.0, true, QString(),
        QString(), QStringLiteral("127.0.0.1"),
        {User(QStringLiteral("Owner"), QStringLiteral("482915"), QStringLiteral("Super Admin"))}));
    reload();
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("testWindow"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
}

InventoryTest::~InventoryTest() {
    window.reset();
    QTest::qWait(20);  // print jobs on their way end before the state goes
}

void InventoryTest::reload() {
    await(s->refreshData());
    static_cast<void>(QTest::qWaitFor([&] { return !s->isPreFetching; }, 20000));
    QTest::qWait(0);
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

int InventoryTest::count(const QString& table) {
    return db()
        ->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
        .front()
        .value(u"n")
        .toInt();
}

namespace {

template <class Screen>
Screen* showScreen(QWidget* window, QWidget*& screen, AppState& s, int width, int height) {
    if (screen) {
        window->layout()->removeWidget(screen);
        delete screen;
    }
    auto* made = new Screen(s, window);
    window->layout()->addWidget(made);
    screen = made;
    window->layout()->activate();  // the new screen's least size, not the old one's
    window->resize(width, height);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(20);
    return made;
}

}  // namespace

MenuManagement* InventoryTest::showCatalogue(int width, int height) {
    return showScreen<MenuManagement>(window.get(), screen, *s, width, height);
}

WastageScreen* InventoryTest::showWastage(int width, int height) {
    return showScreen<WastageScreen>(window.get(), screen, *s, width, height);
}

void InventoryTest::resize(int width, int height) {
    window->resize(width, height);
    QTest::qWait(30);
}

QDialog* InventoryTest::waitForDialog(const QString& name) {
    QDialog* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] { return (found = inv::visible<QDialog>(window.get(), name)) != nullptr; }, 10000));
    if (found) QTest::qWait(10);
    return found;
}

bool InventoryTest::waitClosed(const QString& name) {
    return QTest::qWaitFor([&] { return inv::visible<QDialog>(window.get(), name) == nullptr; },
                           10000);
}

bool InventoryTest::waitFor(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

QString InventoryTest::bar() const {
    return MessageBar::currentText(window.get());
}
