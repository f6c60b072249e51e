// The invoice history over a real store: scanning, editing, deleting, listing.
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include "orders_fixture.h"
#include "screens/orders/orders_screen.h"
#include "services/printing/string_formatter.h"
#include "widgets/document_view.h"
#include "widgets/message_bar.h"

using ui::click;
using ui::visible;

namespace {

class InvoiceHistoryTest : public OrdersUiTest {
protected:
    InvoiceHistoryTest() : milk(item("100001")), bread(item("100002")) {}

    OrderItem milkLine(double quantity) {
        return OrderItem(*milk.id, milk.name, milk.price, milk.cost, quantity);
    }
    // The screen in the window, its first load done.
    OrdersScreen* openScreen() {
        auto* screen = new OrdersScreen(s);
        place(screen);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 10000));
        QTest::qWait(10);
        return screen;
    }
    QPushButton* card(OrdersScreen* screen, qint64 id) {
        return visible<QPushButton>(screen, QStringLiteral("invoiceCard_%1").arg(id));
    }
    QLineEdit* scanField() {
        QDialog* d = dialog(QStringLiteral("ScanInvoiceDialog"));
        return d ? d->findChild<QLineEdit*>(QStringLiteral("scanInvoiceField")) : nullptr;
    }
    void scan(QLineEdit* field, const QString& text) {
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QString bar() { return MessageBar::currentText(window.get()); }

    Item milk, bread;
};

// The receipt without the moment it was made, which the clock may have moved past meanwhile.
QString withoutPrintTime(QString receipt) {
    static const QRegularExpression printAt(QStringLiteral("Print at: [0-9-]+ [0-9:]+"));
    return receipt.replace(printAt, QStringLiteral("Print at: <time>"));
}

}  // namespace

TEST(InvoiceNumber, ParsingTable) {
    const struct {
        const char* text;
        std::optional<qint64> id;
    } cases[] = {
        {"INV-000042", 42},
        {"INV42", 42},
        {"inv-000123", 123},
        {"inv123", 123},
        {"Inv-7", 7},
        {"000123", 123},
        {"123", 123},
        {"  000045  ", 45},
        {"Receipt INV-123", 123},
        {"xxINV-5yy", 5},  // the digits after the first INV, wherever it stands
        {"12A", std::nullopt},
        {"INV 12", std::nullopt},
        {"INV-", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"garbage", std::nullopt},
        {"12.5", std::nullopt},
        {"99999999999999999999", std::nullopt},  // beyond 64 bits
        {"INV-99999999999999999999", std::nullopt},
        {"INV-9223372036854775807", 9223372036854775807LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrdersScreen::parseInvoiceId(QString::fromUtf8(c.text)), c.id) << c.text;
    }
}

TEST_F(InvoiceHistoryTest, ScannedNumberOpensTheInvoiceAfterThePinAndTheEditMovesTheMoneyToCard) {
    // An invoice older than the cached days, paid in cash: only the store has it.
    const DateTime old = DateTime::now().addDays(-40);
    ASSERT_EQ(storeOrder("Completed", old, QStringLiteral("Cash"), {milkLine(2)}, 42), 42);
    await(s.refreshData());
    ASSERT_TRUE(
        std::none_of(s.orders.begin(), s.orders.end(), [](const Order& o) { return o.id == 42; }));
    const double drawer0 = balance(kDrawer), bank0 = balance(kBank);
    const double milk0 = stock(*milk.id);

    OrdersScreen* screen = openScreen();
    click(screen, QStringLiteral("scanInvoiceButton"));
    QLineEdit* field = scanField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasFocus());

    // Unreadable and unknown numbers are reported; the dialog stays for another try.
    scan(field, QStringLiteral("12A"));
    EXPECT_EQ(bar(), "Invalid barcode format / صيغة باركود غير صحيحة");
    scan(field, QStringLiteral("INV-000999"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar().startsWith("Invoice #999"); }));
    EXPECT_EQ(bar(), "Invoice #999 not found / الفاتورة غير موجودة");
    EXPECT_TRUE(visible<QDialog>(window.get(), QStringLiteral("ScanInvoiceDialog")));
    EXPECT_FALSE(screen->isScanInProgress());

    // A scanner that sends Enter twice: the second one is ignored.
    scan(field, QStringLiteral("INV-000042"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(screen->isScanInProgress());
    ASSERT_TRUE(gone(QStringLiteral("ScanInvoiceDialog")));
    passSupervisorCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.editingOrder.has_value(); }));
    EXPECT_FALSE(screen->isScanInProgress());
    QTest::qWait(50);
    EXPECT_FALSE(visible<QDialog>(window.get(), QStringLiteral("PinVerifyDialog")))
        << "a second edit was started";

    EXPECT_EQ(s.editingOrder->id, 42);
    EXPECT_EQ(s.navigationIndex, 0);
    ASSERT_EQ(s.cart.size(), 1);
    EXPECT_EQ(s.cart.front().quantity, 2);
    EXPECT_TRUE(bar().contains("Invoice #42 loaded into POS cart for editing"))
        << bar().toStdString();

    // The loaded cart is paid by card now: the drawer gives back the cash, the bank gets it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qAbs(s.cartTotal() - 15.0) < 1e-9; }));
    EXPECT_EQ(await(s.checkoutCart(std::nullopt, "Card", "Completed", 15.0, 0.0)).invoiceNumber,
              42);
    EXPECT_DOUBLE_EQ(balance(kDrawer), drawer0 - 15.0);
    EXPECT_DOUBLE_EQ(balance(kBank), bank0 + 15.0);
    EXPECT_DOUBLE_EQ(stock(*milk.id), milk0);
    const std::optional<Order> stored = h().getOrderById(42);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->payment_method, "Card");
    EXPECT_EQ(stored->created_at, old);
    EXPECT_EQ(count("orders"), 1);
}

TEST_F(InvoiceHistoryTest, EditingOverACartInProgressAsksFirst) {
    const qint64 id =
        storeOrder("Completed", DateTime::now(), QStringLiteral("Cash"), {milkLine(3)});
    await(s.refreshData());
    s.addToCart(bread);
    OrdersScreen* screen = openScreen();
    click(card(screen, id));
    ASSERT_TRUE(screen->selectedOrder().has_value());

    // Declined: the sale being rung up stays.
    click(screen, QStringLiteral("editInvoiceButton"));
    passSupervisorCheck();
    QDialog* ask = dialog(QStringLiteral("ReplaceCartDialog"));
    ASSERT_NE(ask, nullptr);
    click(ask, QStringLiteral("confirmCancel"));
    ASSERT_TRUE(gone(QStringLiteral("ReplaceCartDialog")));
    EXPECT_FALSE(s.editingOrder.has_value());
    ASSERT_EQ(s.cart.size(), 1);
    EXPECT_EQ(s.cart.front().item_id, *bread.id);
    EXPECT_TRUE(screen->selectedOrder().has_value());

    // Confirmed: the invoice replaces it.
    click(screen, QStringLiteral("editInvoiceButton"));
    passSupervisorCheck();
    ask = dialog(QStringLiteral("ReplaceCartDialog"));
    ASSERT_NE(ask, nullptr);
    click(ask, QStringLiteral("confirmAccept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.editingOrder.has_value(); }));
    EXPECT_EQ(s.editingOrder->id, id);
    ASSERT_EQ(s.cart.size(), 1);
    EXPECT_EQ(s.cart.front().item_id, *milk.id);
    EXPECT_FALSE(screen->selectedOrder().has_value());
}

TEST_F(InvoiceHistoryTest, DeletingReversesStockAndMoneyAndTheListReloads) {
    const double drawer0 = balance(kDrawer);
    const double milk0 = stock(*milk.id);
    const qint64 keep = storeOrder("Completed", DateTime::now().addSecs(-60),
                                   QStringLiteral("Card"), {milkLine(1)});
    const qint64 id =
        storeOrder("Completed", DateTime::now(), QStringLiteral("Cash"), {milkLine(4)});
    ASSERT_DOUBLE_EQ(balance(kDrawer), drawer0 + 30.0);
    await(s.refreshData());
    OrdersScreen* screen = openScreen();
    ASSERT_EQ(screen->loadedOrders().size(), 2);
    click(card(screen, id));

    // A cancelled PIN check deletes nothing.
    click(screen, QStringLiteral("deleteInvoiceButton"));
    auto* pin = dialog(QStringLiteral("PinVerifyDialog"));
    ASSERT_NE(pin, nullptr);
    click(pin, QStringLiteral("pinKeyCancel"));
    ASSERT_TRUE(gone(QStringLiteral("PinVerifyDialog")));
    EXPECT_FALSE(visible<QDialog>(window.get(), QStringLiteral("DeleteInvoiceDialog")));

    click(screen, QStringLiteral("deleteInvoiceButton"));
    passSupervisorCheck();
    QDialog* ask = dialog(QStringLiteral("DeleteInvoiceDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(),
              QStringLiteral("Delete Invoice #_%1?").arg(id));
    click(ask, QStringLiteral("confirmAccept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loadedOrders().size() == 1; }));
    QTest::qWait(20);

    EXPECT_FALSE(h().getOrderById(id).has_value());
    EXPECT_DOUBLE_EQ(balance(kDrawer), drawer0);
    EXPECT_DOUBLE_EQ(stock(*milk.id), milk0 - 1);  // the kept card sale's one bottle
    EXPECT_EQ(count("account_transactions", "reference_id = ? AND reference_type = ?",
                    {id, "order_deleted"}),
              1);
    EXPECT_EQ(bar(), QStringLiteral("Invoice #_%1 deleted successfully.").arg(id));
    EXPECT_FALSE(screen->selectedOrder().has_value());
    EXPECT_EQ(card(screen, id), nullptr);
    EXPECT_NE(card(screen, keep), nullptr);
}

TEST_F(InvoiceHistoryTest, ListPeriodFilterPreviewAndReprint) {
    const DateTime now = DateTime::now();
    const qint64 done =
        storeOrder("Completed", now.addSecs(-120), QStringLiteral("Cash"), {milkLine(1)});
    const qint64 pending =
        storeOrder("Pending Delivery", now.addSecs(-60), std::nullopt, {milkLine(2)});
    const qint64 older =
        storeOrder("Completed", now.addDays(-9), QStringLiteral("Cash"), {milkLine(1)});
    await(s.refreshData());
    OrdersScreen* screen = openScreen();

    // Without a shift: from the date seven days back to today, newest first.
    EXPECT_EQ(screen->periodStart().date(), QDate::currentDate().addDays(-7));
    EXPECT_EQ(screen->periodEnd().date(), QDate::currentDate());
    EXPECT_EQ(visible<QPushButton>(screen, QStringLiteral("periodButton"))->text(),
              QDate::currentDate().addDays(-7).toString("yyyy-MM-dd") + " ~ " +
                  QDate::currentDate().toString("yyyy-MM-dd"));
    ASSERT_EQ(screen->visibleOrders().size(), 2);
    EXPECT_EQ(screen->visibleOrders().at(0).id, pending);
    EXPECT_EQ(card(screen, older), nullptr);
    EXPECT_EQ(card(screen, pending)->findChild<QLabel*>("invoiceMethod")->text(), "Unpaid");
    EXPECT_EQ(card(screen, done)->findChild<QLabel*>("invoiceTotal")->text(), "7.50 AED");

    // Selecting shows the receipt; filtering drops the selection and the pending delivery.
    click(card(screen, pending));
    const auto* preview = visible<DocumentView>(screen, QStringLiteral("receiptPreview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(withoutPrintTime(preview->text()).contains("Print at: <time>"));
    EXPECT_EQ(withoutPrintTime(preview->text()),
              withoutPrintTime(s.generateReceiptText(*screen->selectedOrder(), pending)));
    screen->setStatusFilter("Completed");
    EXPECT_FALSE(screen->selectedOrder().has_value());
    ASSERT_EQ(screen->visibleOrders().size(), 1);
    EXPECT_EQ(card(screen, pending), nullptr);
    EXPECT_NE(card(screen, done), nullptr);
    EXPECT_NE(visible<QLabel>(screen, QStringLiteral("ordersNoSelection")), nullptr);
    screen->setStatusFilter("Cancelled");
    EXPECT_NE(visible<QLabel>(screen, QStringLiteral("ordersEmpty")), nullptr);
    screen->setStatusFilter("All");

    // A wider period brings the older invoice in.
    screen->setPeriod(QDateTime::currentDateTime().addDays(-10), QDateTime::currentDateTime());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loadedOrders().size() == 3; }));

    // Reprint sends the selected invoice's receipt.
    QTest::qWait(20);
    click(card(screen, done));
    const int printed0 = static_cast<int>(printed().size());
    click(screen, QStringLiteral("reprintInvoiceButton"));
    EXPECT_EQ(bar(), "Simulated reprint sent to printer queue!");
    const QStringList docs = printedAtLeast(printed0 + 1);
    ASSERT_EQ(docs.size(), printed0 + 1);
    EXPECT_TRUE(docs.last().contains("TAX INVOICE"));
}

TEST_F(InvoiceHistoryTest, AFailedLoadKeepsTheListShownAndSaysWhyInTheLog) {
    const qint64 done = storeOrder("Completed", DateTime::now().addSecs(-60),
                                   QStringLiteral("Cash"), {milkLine(1)});
    OrdersScreen* screen = openScreen();
    ASSERT_EQ(screen->loadedOrders().size(), 1);

    LogCapture log;
    db()->execute(QStringLiteral("ALTER TABLE orders RENAME TO orders_away"));
    screen->setPeriod(QDateTime::currentDateTime().addDays(-30), QDateTime::currentDateTime());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 10000));
    db()->execute(QStringLiteral("ALTER TABLE orders_away RENAME TO orders"));
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading orders history: ")));
    ASSERT_EQ(screen->loadedOrders().size(), 1);
    EXPECT_NE(card(screen, done), nullptr);
}

TEST_F(InvoiceHistoryTest, AnOpenShiftSetsThePeriodAndNarrowWindowsUseTabs) {
    await(s.startShift(100.0));
    ASSERT_TRUE(s.activeShift.has_value());
    OrdersScreen* screen = openScreen();
    EXPECT_EQ(screen->periodStart(), s.activeShift->start_time.toQDateTime());
    EXPECT_TRUE(screen->isWide());
    window->resize(700, 720);
    QTest::qWait(20);
    EXPECT_FALSE(screen->isWide());
    auto* tabs = visible<QTabWidget>(screen, QStringLiteral("ordersTabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "Invoices");
    EXPECT_EQ(tabs->tabText(1), "Details && Control");  // "&&" shows one "&"
    window->resize(1280, 720);
    QTest::qWait(20);
    EXPECT_TRUE(screen->isWide());
    EXPECT_NE(visible<QWidget>(screen, QStringLiteral("ordersControlSection")), nullptr);
}

TEST_F(InvoiceHistoryTest, TheScanDialogFitsItsTextsAndDimsTheScreenBelowIt) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        configure([&](AppConfig& c) { c.language = QString::fromLatin1(language); });
        window->setLayoutDirection(language == std::string("ar") ? Qt::RightToLeft
                                                                 : Qt::LeftToRight);
        window->resize(1280, 720);
        OrdersScreen* screen = openScreen();
        QWidget* button = visible<QWidget>(screen, QStringLiteral("scanInvoiceButton"));
        const QPoint spot = button->mapTo(window.get(), QPoint(12, button->height() / 2));
        const QColor before = window->grab().toImage().pixelColor(spot);
        click(screen, QStringLiteral("scanInvoiceButton"));
        QDialog* d = dialog(QStringLiteral("ScanInvoiceDialog"));
        ASSERT_NE(d, nullptr);
        QTest::qWait(30);

        // Every text of the card has the room it needs at the card's width.
        for (QLabel* l : d->findChildren<QLabel*>()) {
            if (!l->isVisible()) continue;
            SCOPED_TRACE(l->text().toStdString());
            const int needed =
                l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
            EXPECT_GE(l->height(), needed);
        }
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_GE(b->height(), b->sizeHint().height());
            EXPECT_GE(b->width(), b->sizeHint().width());
        }
        QWidget* cardFrame = d->findChild<QWidget*>(QStringLiteral("DialogCard"));
        EXPECT_TRUE(window->rect().contains(
            QRect(cardFrame->mapTo(window.get(), QPoint()), cardFrame->size())));

        // The screen below shows through the dimmed layer, darker but not black.
        const QColor after = window->grab().toImage().pixelColor(spot);
        const double kept = 1.0 - 140.0 / 255.0;
        EXPECT_NEAR(after.red(), before.red() * kept, 3);
        EXPECT_NEAR(after.green(), before.green() * kept, 3);
        EXPECT_NEAR(after.blue(), before.blue() * kept, 3);
        EXPECT_GT(after.blue(), 40);

        d->reject();
        ASSERT_TRUE(gone(QStringLiteral("ScanInvoiceDialog")));
        screen->deleteLater();
    }
}

TEST_F(InvoiceHistoryTest, AFailedDeletionStaysInItsQuestionWithTheReasonAndMayBeTriedAgain) {
    const qint64 id =
        storeOrder("Completed", DateTime::now(), QStringLiteral("Cash"), {milkLine(2)});
    await(s.refreshData());
    OrdersScreen* screen = openScreen();
    click(card(screen, id));
    click(screen, QStringLiteral("deleteInvoiceButton"));
    passSupervisorCheck();
    QDialog* ask = dialog(QStringLiteral("DeleteInvoiceDialog"));
    ASSERT_NE(ask, nullptr);

    db()->execute(QStringLiteral("ALTER TABLE orders RENAME TO orders_away"));
    click(ask, QStringLiteral("confirmAccept"));
    auto* error = ask->findChild<QLabel*>(QStringLiteral("confirmError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 10000));
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_TRUE(ask->isVisible());
    EXPECT_TRUE(screen->selectedOrder().has_value());
    EXPECT_NE(bar(), QStringLiteral("Invoice #_%1 deleted successfully.").arg(id));
    db()->execute(QStringLiteral("ALTER TABLE orders_away RENAME TO orders"));
    EXPECT_TRUE(h().getOrderById(id).has_value());

    // Again, with the store back: deleted, and the list follows.
    click(ask, QStringLiteral("confirmAccept"));
    ASSERT_TRUE(gone(QStringLiteral("DeleteInvoiceDialog")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loadedOrders().isEmpty(); }, 10000));
    EXPECT_FALSE(h().getOrderById(id).has_value());
    EXPECT_EQ(bar(), QStringLiteral("Invoice #_%1 deleted successfully.").arg(id));
}

TEST_F(InvoiceHistoryTest, ThePeriodPickerStartsAtThePeriodAndAppliesTheChosenDays) {
    const qint64 older = storeOrder("Completed", DateTime::now().addDays(-12),
                                    QStringLiteral("Cash"), {milkLine(1)});
    OrdersScreen* screen = openScreen();
    EXPECT_EQ(card(screen, older), nullptr);

    click(screen, QStringLiteral("periodButton"));
    QDialog* picker = dialog(QStringLiteral("PeriodDialog"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("dateRangeTitle"))->text(),
              "Select Period / اختر الفترة");
    auto* from = picker->findChild<QCalendarWidget*>(QStringLiteral("dateRangeStart"));
    auto* to = picker->findChild<QCalendarWidget*>(QStringLiteral("dateRangeEnd"));
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->selectedDate(), screen->periodStart().date());
    EXPECT_EQ(to->selectedDate(), screen->periodEnd().date());

    // Cancelled: nothing changes.
    click(picker, QStringLiteral("dateRangeCancel"));
    ASSERT_TRUE(gone(QStringLiteral("PeriodDialog")));
    EXPECT_EQ(screen->periodStart().date(), QDate::currentDate().addDays(-7));

    click(screen, QStringLiteral("periodButton"));
    picker = dialog(QStringLiteral("PeriodDialog"));
    ASSERT_NE(picker, nullptr);
    picker->findChild<QCalendarWidget*>(QStringLiteral("dateRangeStart"))
        ->setSelectedDate(QDate::currentDate().addDays(-14));
    auto* apply = picker->findChild<QPushButton*>(QStringLiteral("dateRangeOk"));
    EXPECT_EQ(apply->text(), "Apply / تطبيق");
    click(apply);
    ASSERT_TRUE(gone(QStringLiteral("PeriodDialog")));
    EXPECT_EQ(screen->periodStart(), QDateTime(QDate::currentDate().addDays(-14), QTime(0, 0)));
    EXPECT_EQ(screen->periodEnd(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card(screen, older) != nullptr; }, 10000));
    EXPECT_EQ(visible<QPushButton>(screen, QStringLiteral("periodButton"))->text(),
              QDate::currentDate().addDays(-14).toString("yyyy-MM-dd") + " ~ " +
                  QDate::currentDate().toString("yyyy-MM-dd"));
}
