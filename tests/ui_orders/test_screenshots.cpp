// Pictures of the invoice history, the pending deliveries and the two sales-screen dialogs, in
// English and in Arabic, for a look by eye.
#include <QLineEdit>
#include <QPushButton>

#include "orders_fixture.h"
#include "screens/orders/orders_screen.h"
#include "screens/orders/pending_deliveries_screen.h"
#include "screens/pos/pos_dialogs.h"
#include "support/screenshot.h"

namespace {

// Builds sample data, then walks screens and dialogs through their states and saves a picture of
// each. The assertions mainly guard the steps that lead to a picture; how the picture looks is
// left to the viewer.
class ScreenshotsTest : public OrdersUiTest {
protected:
    void save(const QString& name, QWidget* overlay = nullptr) {
        saveScreenshot(window.get(), name, overlay);
    }
    // Takes the order by value and returns the changed copy. The order keeps its own name, phone
    // and address beside the customer's id. The index must lie within the cached customers.
    Order withCustomer(Order o, int customerIndex) {
        const Customer c = s.customers.at(customerIndex);
        o.customer_id = c.id;
        o.customer_name = c.name;
        o.customer_phone = c.phone;
        o.customer_address = c.address;
        return o;
    }
    // Stores four orders: two completed sales, one and two hours old, and two pending deliveries,
    // ten and twenty minutes old. The refresh comes last so that the state sees them all.
    void storeSample() {
        const Item milk = item("100001");
        const Item juice = item("100003");
        const Item chips = item("100005");
        const DateTime now = DateTime::now();
        storeOrder("Completed", now.addSecs(-7200), QStringLiteral("Cash"),
                   {OrderItem(*milk.id, milk.name, milk.price, milk.cost, 2),
                    OrderItem(*chips.id, chips.name, chips.price, chips.cost, 3)});
        storeOrder("Completed", now.addSecs(-3600), QStringLiteral("Card"),
                   {OrderItem(*juice.id, juice.name, juice.price, juice.cost, 1)});
        for (int i = 0; i < 2; ++i) {
            // The amounts start at zero because the total is known only once the lines have been
            // added up below.
            Order o(QStringLiteral("Delivery"), QStringLiteral("Pending Delivery"), 0, 0, 0,
                    now.addSecs(-600 * (i + 1)), now.addSecs(-600 * (i + 1)));
            o = withCustomer(o, i);
            // The first delivery has two milks and the second three. The juice line has a long
            // name of its own, so the pictures show how a lengthy line is laid out.
            o.items = {OrderItem(*milk.id, milk.name, milk.price, milk.cost, 2 + i),
                       OrderItem(*juice.id,
                                 QStringLiteral("Organic Apple Juice (Family Size, "
                                                "Cold Pressed, No Added Sugar)"),
                                 juice.price, juice.cost, 1)};
            for (const OrderItem& l : o.items) o.total += l.price * l.quantity;
            // Prices include 5% tax, so the net amount is the total divided by 1.05. A total of
            // 105.00 gives 105.00 - 100.00 = 5.00 tax and a subtotal of 100.00.
            o.tax = o.total - o.total / 1.05;
            o.subtotal = o.total - o.tax;
            h().insertOrder(o);
        }
        await(s.refreshData());
    }
};

}  // namespace

TEST_F(ScreenshotsTest, InvoiceHistoryAndPendingDeliveries) {
    storeSample();
    auto* orders = new OrdersScreen(s);
    place(orders);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !orders->isLoading(); }, 10000));
    QTest::qWait(20);
    // The third order is selected next, and at(2) needs at least three entries.
    ASSERT_GE(orders->visibleOrders().size(), 3);
    orders->selectOrder(orders->visibleOrders().at(2));
    save(QStringLiteral("orders_history_en"));
    orders->_showScanBarcodeDialog();
    QDialog* scan = dialog(QStringLiteral("ScanInvoiceDialog"));
    ASSERT_NE(scan, nullptr);
    save(QStringLiteral("orders_scan_dialog_en"), scan);
    // The dialog must be gone before the next picture is taken, or it could still be on the
    // screen.
    scan->reject();
    ASSERT_TRUE(gone(QStringLiteral("ScanInvoiceDialog")));
    // The language changes while the screen is open, so this picture also shows whether existing
    // widgets follow the switch.
    setLanguage(QStringLiteral("ar"));
    save(QStringLiteral("orders_history_ar"));
    window->resize(700, 720);
    save(QStringLiteral("orders_history_narrow_ar"));
    // Size and language are put back before the next screen, whose first picture is in English at
    // full width.
    window->resize(1280, 720);
    setLanguage(QStringLiteral("en"));
    // Deleting the widget also takes it out of the window, which leaves the place free for the
    // deliveries screen.
    delete orders;

    auto* deliveries = new PendingDeliveriesScreen(s);
    place(deliveries);
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries->hasLoaded(); }, 10000));
    QTest::qWait(20);
    // Both pending deliveries from storeSample() and neither of the completed sales.
    ASSERT_EQ(deliveries->deliveries().size(), 2);
    save(QStringLiteral("pending_deliveries_en"));
    // The dialog is opened by a direct call on the first delivery instead of a press on its card.
    // The last argument is false here and true for the Arabic picture.
    deliveries->_showClosePaymentModal(deliveries->deliveries().first(), false);
    QDialog* settle = dialog(QStringLiteral("SettlePaymentDialog"));
    ASSERT_NE(settle, nullptr);
    ui::click(settle, QStringLiteral("settleMethod_Split"));
    save(QStringLiteral("settle_payment_en"), settle);
    settle->reject();
    ASSERT_TRUE(gone(QStringLiteral("SettlePaymentDialog")));
    setLanguage(QStringLiteral("ar"));
    save(QStringLiteral("pending_deliveries_ar"));
    deliveries->_showClosePaymentModal(deliveries->deliveries().first(), true);
    // The first dialog has been closed, so the pointer is fetched anew for the second one.
    settle = dialog(QStringLiteral("SettlePaymentDialog"));
    ASSERT_NE(settle, nullptr);
    save(QStringLiteral("settle_payment_ar"), settle);
    settle->reject();
    ASSERT_TRUE(gone(QStringLiteral("SettlePaymentDialog")));
    window->resize(560, 720);
    save(QStringLiteral("pending_deliveries_narrow_ar"));
    window->resize(1280, 720);
}

TEST_F(ScreenshotsTest, QuickExpenseAndRedemptionDialogs) {
    // Loyalty is switched on before the redemption dialog is opened, as the dialog is shown for a
    // customer with points to spend.
    configure([](AppConfig& c) {
        c.loyalty_enabled = true;
        c.points_per_voucher_aed = 100;
    });
    Customer c = h().getCustomers().front();
    // A balance with a fraction, large enough for the 1000 points redeemed below. The local copy
    // keeps this value through both rounds.
    c.loyalty_points = 1250.5;
    h().updateCustomer(c);
    await(s.refreshData());
    // A plain widget is enough as the parent of the dialogs; no sales screen is needed.
    auto* screen = new QWidget;
    place(screen);

    for (const char* language : {"en", "ar"}) {
        setLanguage(QString::fromLatin1(language));
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);
        showQuickExpenseDialog(screen, s);
        QDialog* expense = dialog(QStringLiteral("QuickExpenseDialog"));
        ASSERT_NE(expense, nullptr);
        save(QStringLiteral("quick_expense") + suffix, expense);
        expense->reject();
        ASSERT_TRUE(gone(QStringLiteral("QuickExpenseDialog")));

        showRedeemDialog(screen, s, c);
        QDialog* redeem = dialog(QStringLiteral("RedeemDialog"));
        ASSERT_NE(redeem, nullptr);
        // Saved before any points are typed, so the picture shows the dialog as it opens.
        save(QStringLiteral("redeem") + suffix, redeem);
        auto* points = redeem->findChild<QLineEdit*>(QStringLiteral("redeemPoints"));
        points->setText(QStringLiteral("1000"));
        ui::click(redeem, QStringLiteral("redeemConfirm"));
        QDialog* done = dialog(QStringLiteral("VoucherCreatedDialog"));
        ASSERT_NE(done, nullptr);
        save(QStringLiteral("voucher_created") + suffix, done);
        done->accept();
        ASSERT_TRUE(gone(QStringLiteral("VoucherCreatedDialog")));
        // Redeeming changes the stored balance. Writing the local copy back restores 1250.5, and
        // the refresh brings the state in line with the store.
        h().updateCustomer(c);  // the same points again for the next language
        await(s.refreshData());
    }
}
