#include "pos_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/pos/cart_table.h"
#include "screens/pos/checkout_dialog.h"
#include "screens/shell/my_app.h"
#include "widgets/theme.h"

PosTest::PosTest() {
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
        QStringLiteral("+971 4 000 0000"), QStringLiteral("100200300400003"), 5.0, true,
        QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), QString(),
        {User(QStringLiteral("Owner"), QStringLiteral("482915"), QStringLiteral("Super Admin"))}));
    static_cast<void>(QTest::qWaitFor([&] { return !s->isPreFetching; }, 20000));

    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("testWindow"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    screen = new PosScreen(*s, window.get());
    layout->addWidget(screen);
    MyApp::showPrintFailures(*s, window.get());
    window->resize(1280, 720);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(20);
}

PosTest::~PosTest() {
    window.reset();
    // Print jobs still on their way end before the state goes.
    QTest::qWait(20);
}

qint64 PosTest::insertItem(const QString& name, double price, const QString& barcode,
                           const QString& sku, bool weighted, qint64 categoryId) {
    Item i(categoryId, name, price, price / 2);
    if (!barcode.isEmpty()) i.barcode = barcode;
    i.sku = sku;
    i.is_weighted = weighted;
    i.unit = weighted ? QStringLiteral("Kg") : QStringLiteral("Pcs");
    i.stock = 100;
    return h().insertItem(i);
}

void PosTest::reload() {
    await(s->refreshData());
    static_cast<void>(QTest::qWaitFor([&] { return !s->isPreFetching; }, 20000));
    QTest::qWait(0);
}

void PosTest::resize(int width, int height) {
    window->resize(width, height);
    QTest::qWait(30);
}

void PosTest::scan(const QString& code) {
    QLineEdit* field = screen->barcodeField();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

bool PosTest::waitForLines(int lines) {
    return QTest::qWaitFor(
        [&] {
            return s->cart.size() == lines &&
                   (lines == 0 || screen->cartTable()->rowFor(lines - 1) != nullptr);
        },
        10000);
}

QString PosTest::rowText(int index, const QString& cell) const {
    QWidget* row = screen->cartTable()->rowFor(index);
    if (!row) return QStringLiteral("<no row>");
    QObject* w = row->findChild<QObject*>(cell);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return QStringLiteral("<no cell>");
}

QDialog* PosTest::waitForDialog(const QString& name) {
    QDialog* found = nullptr;
    static_cast<void>(QTest::qWaitFor(
        [&] { return (found = pos_test::visible<QDialog>(window.get(), name)) != nullptr; },
        10000));
    if (found) QTest::qWait(10);
    return found;
}

bool PosTest::waitClosed(const QString& name) {
    return QTest::qWaitFor(
        [&] { return pos_test::visible<QDialog>(window.get(), name) == nullptr; }, 10000);
}

CheckoutDialog* PosTest::openCheckout() {
    pos_test::click(screen, QStringLiteral("posPay"));
    return qobject_cast<CheckoutDialog*>(waitForDialog(QStringLiteral("checkoutDialog")));
}

int PosTest::orderCount() {
    return db()
        ->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM orders"))
        .front()
        .value(u"n")
        .toInt();
}

std::optional<Order> PosTest::lastOrder() {
    const Rows rows = db()->rawQuery(QStringLiteral("SELECT MAX(id) AS id FROM orders"));
    if (rows.isEmpty() || rows.front().value(u"id").isNull()) return std::nullopt;
    return h().getOrderById(rows.front().value(u"id").toLongLong());
}

QList<QByteArray> PosTest::newJobs(int count) {
    const QList<QByteArray> all = printer.waitForJobs(_jobsSeen + count);
    const QList<QByteArray> fresh = all.mid(_jobsSeen);
    _jobsSeen = static_cast<int>(all.size());
    return fresh;
}
