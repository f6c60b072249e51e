/*
 * Drives the sales screen as a cashier would: codes are typed into the barcode field, Pay is
 * pressed, and the results are read from the cart, the table, the store and the loopback printer.
 * Actions on the screen finish later, so the helpers wait for cart lines, dialogs and print jobs.
 * The count of jobs already handed out is kept between calls, so each sale's printing can be
 * checked by itself.
 */
#include "pos_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>

#include "screens/pos/cart_table.h"
#include "screens/pos/checkout_dialog.h"
#include "screens/shell/my_app.h"

PosTest::PosTest() : SignedUpUiTest(Loopback::KitchenAndReceipt) {
    screen = new PosScreen(*s, window.get());
    window->layout()->addWidget(screen);
    MyApp::showPrintFailures(*s, window.get());
    win.show();
    QTest::qWait(20);
}

qint64 PosTest::insertItem(const QString& name, double price, const QString& barcode,
                           const QString& sku, bool weighted, qint64 categoryId) {
    // The cost is half the price and the stock is 100. An empty barcode is left unset. The row
    // goes straight to the store, and the tests call reload() before scanning it.
    Item i(categoryId, name, price, price / 2);
    if (!barcode.isEmpty()) i.barcode = barcode;
    i.sku = sku;
    i.is_weighted = weighted;
    i.unit = weighted ? QStringLiteral("Kg") : QStringLiteral("Pcs");
    i.stock = 100;
    return h().insertItem(i);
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
    // A readable text instead of a null makes a failed comparison say what was missing.
    if (!row) return QStringLiteral("<no row>");
    QObject* w = row->findChild<QObject*>(cell);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return QStringLiteral("<no cell>");
}

CheckoutDialog* PosTest::openCheckout() {
    pos_test::click(screen, QStringLiteral("posPay"));
    return qobject_cast<CheckoutDialog*>(waitForDialog(QStringLiteral("checkoutDialog")));
}

std::optional<Order> PosTest::lastOrder() {
    const Rows rows = db()->rawQuery(QStringLiteral("SELECT MAX(id) AS id FROM orders"));
    // MAX over an empty table still gives one row, holding null, so both checks are needed.
    if (rows.isEmpty() || rows.front().value(u"id").isNull()) return std::nullopt;
    return h().getOrderById(rows.front().value(u"id").toLongLong());
}

QList<QByteArray> PosTest::newJobs(int count) {
    const QList<QByteArray> all = printer.waitForJobs(_jobsSeen + count);
    const QList<QByteArray> fresh = all.mid(_jobsSeen);
    // Moves past all jobs received, even beyond `count`. With 3 seen and 2 asked for, it waits for
    // 5 and returns those from index 3 on.
    _jobsSeen = static_cast<int>(all.size());
    return fresh;
}
