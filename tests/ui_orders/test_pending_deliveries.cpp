// Pending deliveries over a real store: old deliveries are listed and settle once.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "orders_fixture.h"
#include "screens/orders/pending_deliveries_screen.h"
#include "widgets/message_bar.h"

using ui::click;
using ui::visible;

namespace {

// Scaffolding for these tests: a store with a delivery of known value, the screen opened over it,
// and the settlement dialog reached through that delivery's card. A delivery has to be stored
// before openScreen(), or be followed by reload(), for the screen to list it.
class PendingDeliveriesTest : public OrdersUiTest {
protected:
    // The product is looked up once here. storeDelivery() dereferences its id, so the looked-up
    // item must carry one.
    PendingDeliveriesTest() : water(item("100004")) {}

    // A delivery of `bottles` waters at 1.50 and one of 97.00 worth of them: 100.00 together.
    qint64 storeDelivery(const DateTime& created) {
        // 2 x 1.50 + 1 x 97.00 = 100.00. The nullopt is the payment method: nothing has been paid
        // until the delivery is settled.
        return storeOrder("Pending Delivery", created, std::nullopt,
                          {OrderItem(*water.id, water.name, 1.5, water.cost, 2),
                           OrderItem(*water.id, water.name, 97.0, water.cost, 1)});
    }
    PendingDeliveriesScreen* openScreen() {
        auto* screen = new PendingDeliveriesScreen(s);
        place(screen);
        // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot stand in a
        // function that returns a pointer. Both conditions are needed: one load has finished and
        // no other is running.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return screen->hasLoaded() && !screen->isLoading(); }, 10000));
        QTest::qWait(10);
        return screen;
    }
    QDialog* openSettlement(PendingDeliveriesScreen* screen, qint64 id) {
        // The card's object name ends in the order id, so the right delivery is found however many
        // are listed.
        QWidget* card = visible<QWidget>(screen, QStringLiteral("deliveryCard_%1").arg(id));
        EXPECT_NE(card, nullptr);
        // A null result lets the caller's ASSERT_NE end the test, where going on would dereference
        // a missing card.
        if (!card) return nullptr;
        click(card->findChild<QPushButton*>(QStringLiteral("deliverySettle")));
        return dialog(QStringLiteral("SettlePaymentDialog"));
    }
    int postings(qint64 id, const char* type) {
        // Counts the account postings that point at this order, of one kind. The tests use it to
        // tell a single settlement from a repeated one.
        return count("account_transactions", "reference_id = ? AND reference_type = ?",
                     {id, QString::fromLatin1(type)});
    }

    Item water;
};

}  // namespace

TEST_F(PendingDeliveriesTest, ADeliveryOlderThanTheCachedDaysIsListedAndSettlesOnce) {
    const qint64 id = storeDelivery(DateTime::now().addDays(-45));
    await(s.refreshData());
    // At 45 days old the delivery is missing from the state's own list, so finding it on the
    // screen below proves that the screen does not depend on that cache.
    ASSERT_TRUE(s.pendingDeliveries().isEmpty());  // outside the cached 30 days
    // The accounts may already hold money, so the later checks compare against these starting
    // balances.
    const double drawer0 = balance(kDrawer), bank0 = balance(kBank);

    PendingDeliveriesScreen* screen = openScreen();
    ASSERT_EQ(screen->deliveries().size(), 1);
    QWidget* card = visible<QWidget>(screen, QStringLiteral("deliveryCard_%1").arg(id));
    ASSERT_NE(card, nullptr);
    QStringList info;
    for (QLabel* l : card->findChildren<QLabel*>(QStringLiteral("deliveryInfo"))) info << l->text();
    EXPECT_EQ(info, (QStringList{"Customer: Walk-in", "Phone: N/A", "Address: N/A"}));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("deliveryTotal"))->text(), "100.00 AED");
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("deliveryBadge"))->text(),
              "Pending Delivery");

    QDialog* settle = openSettlement(screen, id);
    ASSERT_NE(settle, nullptr);
    // Choosing Split starts with the whole total in the cash part and zero in the card part, a
    // pair that already adds up.
    click(settle, QStringLiteral("settleMethod_Split"));
    auto* cash = settle->findChild<QLineEdit*>(QStringLiteral("settleCashPortion"));
    auto* cardPart = settle->findChild<QLineEdit*>(QStringLiteral("settleCardPortion"));
    ASSERT_TRUE(cash && cardPart);
    EXPECT_EQ(cash->text(), "100.00");
    EXPECT_EQ(cardPart->text(), "0.00");

    // Parts more than 0.02 off the total are refused and nothing is stored.
    cash->setText("30.00");
    // 30.00 + 69.97 = 99.97, which is 0.03 short and so just outside the tolerance.
    cardPart->setText("69.97");
    click(settle, QStringLiteral("settleFinalize"));
    auto* error = settle->findChild<QLabel*>(QStringLiteral("settleError"));
    ASSERT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Split values must sum up to the order total: 100.00 AED");
    // Read back from the store, not from the screen, to show that the refusal came before anything
    // was written.
    EXPECT_EQ(h().getOrderById(id)->status, "Pending Delivery");

    // 0.01 off is accepted; a double press settles once.
    cardPart->setText("69.99");
    const int printed0 = static_cast<int>(printed().size());
    auto* finalize = settle->findChild<QPushButton*>(QStringLiteral("settleFinalize"));
    // Nothing waits between the two presses, so the second arrives before the test has seen the
    // first one finish.
    QTest::mouseClick(finalize, Qt::LeftButton);
    QTest::mouseClick(finalize, Qt::LeftButton);
    ASSERT_TRUE(gone(QStringLiteral("SettlePaymentDialog")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->deliveries().isEmpty(); }));
    QTest::qWait(20);

    const std::optional<Order> settled = h().getOrderById(id);
    EXPECT_EQ(settled->status, "Completed");
    EXPECT_EQ(settled->payment_method, "Split");
    // Two postings fit one split settlement, one for the drawer and one for the bank. There is no
    // undo posting, since the delivery had no earlier payment to take back.
    EXPECT_EQ(postings(id, "order_edit_apply"), 2);
    EXPECT_EQ(postings(id, "order_edit_undo"), 0);
    EXPECT_DOUBLE_EQ(balance(kDrawer), drawer0 + 30.0);
    EXPECT_DOUBLE_EQ(balance(kBank), bank0 + 69.99);
    EXPECT_EQ(MessageBar::currentText(window.get()),
              QStringLiteral("Order #%1 closed and Tax Invoice printed successfully!").arg(id));
    const QStringList docs = printedAtLeast(printed0 + 1);
    // A second receipt would come late, if at all. The pause gives it time to show up before the
    // exact count is checked.
    QTest::qWait(200);
    EXPECT_EQ(printed().size(), printed0 + 1) << "one receipt for one settlement";
    EXPECT_TRUE(docs.last().contains("TAX INVOICE"));
    EXPECT_NE(visible<QLabel>(screen, QStringLiteral("deliveriesEmpty")), nullptr);
}

// Covers the failing path: the dialog stays open with the reason and can be used again, while the
// list behind it drops the delivery that no longer exists.
TEST_F(PendingDeliveriesTest, ASettlementThatFailsIsReportedInTheDialog) {
    const qint64 id = storeDelivery(DateTime::now());
    await(s.refreshData());
    PendingDeliveriesScreen* screen = openScreen();
    QDialog* settle = openSettlement(screen, id);
    ASSERT_NE(settle, nullptr);
    click(settle, QStringLiteral("settleMethod_Card"));
    // Gone from the store behind the screen's back (another till deleted it).
    h().deleteOrder(id);
    // The dialog was opened before the deletion, so it still holds the order and the failure
    // arises when the settlement is stored.
    click(settle, QStringLiteral("settleFinalize"));
    auto* error = settle->findChild<QLabel*>(QStringLiteral("settleError"));
    // The error appears some time after the press, hence the wait instead of an immediate check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), "Order not found");
    EXPECT_TRUE(settle->isVisible());
    EXPECT_TRUE(settle->findChild<QPushButton*>(QStringLiteral("settleFinalize"))->isEnabled());
    // The list follows the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->deliveries().isEmpty(); }));
    click(settle, QStringLiteral("settleCancel"));
    EXPECT_TRUE(gone(QStringLiteral("SettlePaymentDialog")));
}

TEST_F(PendingDeliveriesTest, CardSettlementPassesTheTypedReferenceAndNoneWhenEmpty) {
    // Each case pairs what is typed with what must be stored. An untouched field has to end as no
    // value at all, which differs from an empty string.
    const struct {
        const char* reference;
        std::optional<QString> stored;
    } cases[] = {{"", std::nullopt}, {"TX-889", QStringLiteral("TX-889")}};
    // One screen serves both cases and is opened before any delivery exists, so each round calls
    // reload() to bring its delivery in.
    PendingDeliveriesScreen* screen = openScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const qint64 id = storeDelivery(DateTime::now());
        screen->reload();
        // Exactly one is listed because the previous round ends by waiting until its own delivery
        // has left the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->deliveries().size() == 1; }));
        QTest::qWait(20);
        QDialog* settle = openSettlement(screen, id);
        ASSERT_NE(settle, nullptr);
        click(settle, QStringLiteral("settleMethod_Card"));
        QTest::keyClicks(settle->findChild<QLineEdit*>(QStringLiteral("settleBankRef")),
                         c.reference);
        // Typed under Card, kept through a switch of method.
        click(settle, QStringLiteral("settleMethod_Split"));
        // Card and Split have separate reference fields. The text typed in one must appear in the
        // other, and must survive the way back to Card.
        EXPECT_EQ(settle->findChild<QLineEdit*>(QStringLiteral("settleCardRef"))->text(),
                  c.reference);
        click(settle, QStringLiteral("settleMethod_Card"));
        click(settle, QStringLiteral("settleFinalize"));
        ASSERT_TRUE(gone(QStringLiteral("SettlePaymentDialog")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->deliveries().isEmpty(); }));
        const std::optional<Order> settled = h().getOrderById(id);
        EXPECT_EQ(settled->bank_ref, c.stored);
        // Paid by card alone, the full 100.00 counts as the card amount.
        EXPECT_DOUBLE_EQ(settled->card_amount, 100.0);
    }
}
