#include "orders_fixture.h"

#include <QApplication>
#include <QVBoxLayout>

#include "screens/admin/pin_verify_dialog.h"
#include "widgets/pin_pad.h"

const QString OrdersUiTest::kDrawer = QStringLiteral("Main Cash Drawer");
const QString OrdersUiTest::kBank = QStringLiteral("Business Bank Account");
const QString OrdersUiTest::kSupervisorPin = QStringLiteral("3749");

OrdersUiTest::OrdersUiTest() : ps(StandInPowerShell::install()) {
    shell::applyTheme();
    await(s.init());
    EXPECT_TRUE(await(s.loginUser(1, kSupervisorPin)));
    configure([](AppConfig& c) {
        c.receipt_printer_address = QStringLiteral("Front Desk");
        c.kot_printer_address = QString();
    });
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("TestWindow"));
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->resize(1280, 720);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

OrdersUiTest::~OrdersUiTest() {
    qApp->setLayoutDirection(Qt::LeftToRight);
    window.reset();
    // Let started print jobs and deferred deletions end before the stand-in goes.
    pumpEvents(50);
    StandInPowerShell::uninstall();
}

void OrdersUiTest::place(QWidget* screen) {
    window->layout()->addWidget(screen);
    screen->show();
    QTest::qWait(20);
}

void OrdersUiTest::setLanguage(const QString& language) {
    configure([&](AppConfig& c) { c.language = language; });
    const Qt::LayoutDirection d = language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
    qApp->setLayoutDirection(d);
    window->setLayoutDirection(d);
    s.notifyListeners();
}

Item OrdersUiTest::item(const QString& barcode) {
    const auto found = h().findItemByBarcode(barcode);
    if (!found) throw std::runtime_error("no seeded item with that barcode");
    return *found;
}

qint64 OrdersUiTest::storeOrder(const QString& status, const DateTime& created,
                                const std::optional<QString>& method, const QList<OrderItem>& lines,
                                std::optional<qint64> id) {
    Order o(QStringLiteral("Takeaway"), status, 0, 0, 0, created, created);
    o.id = id;
    o.payment_method = method;
    for (const OrderItem& l : lines) o.total += l.price * l.quantity;
    o.tax = o.total - o.total / 1.05;
    o.subtotal = o.total - o.tax;
    if (method == u"Cash") o.cash_amount = o.total;
    if (method == u"Card") o.card_amount = o.total;
    o.items = lines;
    return h().insertOrder(o);
}

double OrdersUiTest::balance(const QString& accountName) {
    return db()
        ->first("accounts", {.where = "name = ?", .args = {accountName}})
        ->value(u"balance")
        .toDouble();
}

double OrdersUiTest::stock(qint64 itemId) {
    return db()->first("items", {.where = "id = ?", .args = {itemId}})->value(u"stock").toDouble();
}

int OrdersUiTest::count(const QString& table, const QString& where, const Args& args) {
    QString sql = "SELECT COUNT(*) AS n FROM " + quoteIdentifier(table);
    if (!where.isEmpty()) sql += " WHERE " + where;
    return db()->rawQuery(sql, args).front().value(u"n").toInt();
}

QStringList OrdersUiTest::printed() {
    return ps->documents();
}

QStringList OrdersUiTest::printedAtLeast(int n) {
    static_cast<void>(QTest::qWaitFor([&] { return printed().size() >= n; }, 10000));
    return printed();
}

QDialog* OrdersUiTest::dialog(const QString& name) {
    QDialog* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] { return (found = shell::visible<QDialog>(window.get(), name)) != nullptr; }, 10000));
    // Let the dialog lay itself out before it is clicked.
    if (found) QTest::qWait(10);
    return found;
}

bool OrdersUiTest::gone(const QString& dialogName) {
    return QTest::qWaitFor([&] { return !shell::visible<QDialog>(window.get(), dialogName); },
                           10000);
}

void OrdersUiTest::passSupervisorCheck() {
    auto* pin = qobject_cast<PinVerifyDialog*>(dialog(QStringLiteral("PinVerifyDialog")));
    ASSERT_NE(pin, nullptr) << "no supervisor PIN dialog";
    shell::typePin(pin->pinPad(), kSupervisorPin);
    ASSERT_TRUE(gone(QStringLiteral("PinVerifyDialog")));
}
