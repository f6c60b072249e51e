#include "reports_ui_fixture.h"

#include <QVBoxLayout>

#include "support/db_support.h"

ReportsUiTest::ReportsUiTest() : ps(StandInPowerShell::install()) {
    shell::applyTheme();
    await(s.init());
    EXPECT_TRUE(await(s.loginUser(1, QStringLiteral("3749"))));
    AppConfig c = h().getAppConfig();
    c.receipt_printer_address = QStringLiteral("Front Desk");
    c.kot_printer_address = QString();
    h().updateAppConfig(c);
    s.config = c;
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("TestWindow"));
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->resize(1280, 720);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

ReportsUiTest::~ReportsUiTest() {
    // A test that failed while holding the worker must not leave the state waiting for it.
    for (const auto& gate : gates) gate->release();
    window.reset();
    pumpEvents(50);
    StandInPowerShell::uninstall();
}

void ReportsUiTest::place(QWidget* screen) {
    window->layout()->addWidget(screen);
    screen->show();
    QTest::qWait(20);
}

Item ReportsUiTest::item(const QString& barcode) {
    const auto found = h().findItemByBarcode(barcode);
    if (!found) throw std::runtime_error("no seeded item with that barcode");
    return *found;
}

qint64 ReportsUiTest::sale(const QString& status, const DateTime& created,
                           const std::optional<QString>& method, const QList<OrderItem>& lines,
                           double discount) {
    Order o(QStringLiteral("Takeaway"), status, 0, 0, 0, created, created);
    o.payment_method = method;
    for (const OrderItem& l : lines) o.total += l.itemTotal();
    o.total -= discount;
    o.discount = discount;
    o.tax = o.total - o.total / 1.05;
    o.subtotal = o.total - o.tax;
    if (method == u"Cash") o.cash_amount = o.total;
    if (method == u"Card") o.card_amount = o.total;
    o.items = lines;
    const qint64 id = h().insertOrder(o);
    await(s.refreshData());
    return id;
}

int ReportsUiTest::count(const QString& table) {
    return rowCount(*db(), table);
}

void ReportsUiTest::setDrawer(double balance) {
    db()->rawUpdate("UPDATE accounts SET balance = ? WHERE is_default = 1", {balance});
    await(s.refreshData());
}

QDialog* ReportsUiTest::dialog(const QString& name) {
    QDialog* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] { return (found = shell::visible<QDialog>(window.get(), name)) != nullptr; }, 10000));
    if (found) QTest::qWait(10);
    return found;
}

bool ReportsUiTest::gone(const QString& dialogName) {
    return QTest::qWaitFor([&] { return !shell::visible<QDialog>(window.get(), dialogName); },
                           10000);
}

std::shared_ptr<QSemaphore> ReportsUiTest::holdStoreWorker() {
    auto gate = std::make_shared<QSemaphore>(0);
    s.onStoreWorker([gate] { gate->acquire(); });
    gates << gate;
    return gate;
}

std::shared_ptr<QSemaphore> ReportsUiTest::holdReportsWorker() {
    auto gate = std::make_shared<QSemaphore>(0);
    s.onReportsWorker([gate] { gate->acquire(); });
    gates << gate;
    return gate;
}
