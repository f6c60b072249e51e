// The checkout dialog over a real store and a loopback printer: every payment method, the
// split and credit checks, the cash drawer and a doubled confirmation.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include "pos_fixture.h"
#include "screens/pos/checkout_dialog.h"
#include "screens/pos/virtual_list.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/document_view.h"
#include "widgets/message_bar.h"

using pos_test::click;
using pos_test::type;

namespace {

// Counts jobs that consist of the pulse and nothing else; a pulse inside a longer job would not
// match.
int pulses(const QList<QByteArray>& jobs) {
    return static_cast<int>(std::count(jobs.begin(), jobs.end(), pos_test::kDrawerPulse));
}

// A hidden line counts as no error, even if it still holds an old text.
QString errorLine(CheckoutDialog* d) {
    auto* l = d->findChild<QLabel*>(QStringLiteral("checkoutError"));
    return l && l->isVisible() ? l->text() : QString();
}

}  // namespace

class CheckoutUiTest : public PosTest {
protected:
    // 2 x 7.50 + 4.50 = 19.50, VAT included.
    void fillCart() {
        // Scanning the same code twice raises the quantity of one line, so three scans give two
        // lines. The wait checks that quantity as well as the number of lines.
        scan(QStringLiteral("100001"));
        scan(QStringLiteral("100001"));
        scan(QStringLiteral("100002"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return s->cart.size() == 2 && s->cart[0].quantity == 2; }));
    }
    // Creates a customer with a limit of 5000.00 who already owes the given amounts, one ledger
    // row each. The row goes past the state, so a reload is needed before customerById() can find
    // the customer.
    qint64 creditCustomer(const QList<double>& owed) {
        Customer c(QStringLiteral("Credit Client"), DateTime::now());
        c.phone = QStringLiteral("+971 55 000 1111");
        c.address = QStringLiteral("Deira, Dubai");
        c.credit_limit = 5000.0;
        const qint64 id = h().insertCustomer(c);
        for (double amount : owed) {
            db()->insert(QStringLiteral("customer_ledger"),
                         Row{{"customer_id", id},
                             {"type", "sale"},
                             {"amount", amount},
                             {"notes", "earlier invoice"},
                             {"created_at", DateTime::now().toIso()}});
        }
        return id;
    }
    Customer customerById(qint64 id) {
        for (const Customer& c : s->customers)
            if (c.id == id) return c;
        // Throwing ends the test with a clear reason; there is no sensible customer to return
        // instead.
        throw std::runtime_error("customer not cached");
    }
    // "Select Customer" in the dialog, and the first customer of the picker.
    void pickFirstCustomer(CheckoutDialog* dialog) {
        click(dialog, QStringLiteral("checkoutSelectCustomer"));
        QDialog* picker = waitForDialog(QStringLiteral("customersDialog"));
        ASSERT_NE(picker, nullptr);
        auto* list = picker->findChild<VirtualList*>("customersList");
        // The list creates its row widgets after the picker opens, so the first row may not exist
        // yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->widgetFor(0) != nullptr; }));
        click(list->widgetFor(0));
        ASSERT_TRUE(waitClosed(QStringLiteral("customersDialog")));
    }
};

TEST_F(CheckoutUiTest, EachPaymentMethodStoresTheSaleAndPrintsTicketAndReceipt) {
    // Each row gives the method, the parts to type, whether a customer is needed, and then the
    // stored parts and drawer pulses to expect. The second Split row puts everything on the card:
    // its cash part is 0, so the drawer must stay shut.
    const struct {
        const char* method;
        const char* cash;
        const char* card;
        bool customer;
        double cashPart, cardPart;
        int drawerPulses;
    } cases[] = {
        {"Cash", "", "", false, 19.5, 0, 1},        {"Card", "", "", false, 0, 19.5, 0},
        {"Split", "10", "9.50", false, 10, 9.5, 1}, {"Split", "0", "19.5", false, 0, 19.5, 0},
        {"Credit", "", "", true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.cash);
        // All the cases share one store, so orders and ledger rows are compared with the counts at
        // the start of the round.
        const int before = orderCount();
        const int ledger0 =
            db()->rawQuery("SELECT COUNT(*) AS n FROM customer_ledger").front().value(u"n").toInt();
        fillCart();
        CheckoutDialog* dialog = openCheckout();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>("checkoutAmount")->text(), "19.50 AED");
        EXPECT_TRUE(dialog->findChild<DocumentView*>("checkoutPreview")
                        ->text()
                        .contains(QStringLiteral("Whole Milk 1L")));
        // The button names end in the method's name, which lets the table choose the button.
        click(dialog, QStringLiteral("payMethod_") + c.method);
        if (std::string(c.method) == "Split") {
            type(pos_test::visible<QLineEdit>(dialog, "checkoutCashPortion"), c.cash);
            type(pos_test::visible<QLineEdit>(dialog, "checkoutCardPortion"), c.card);
            // 10 + 9.50 and 0 + 19.5 both make 19.50, so no mismatch may be shown.
            EXPECT_EQ(errorLine(dialog), QString());
        }
        if (std::string(c.method) == "Card" || std::string(c.method) == "Split") {
            type(pos_test::visible<QLineEdit>(dialog, "checkoutBankRef"), QStringLiteral("BNK-77"));
        }
        if (c.customer) {
            // Until a customer is chosen the dialog shows a warning; the credit panel appears
            // after the choice.
            EXPECT_NE(pos_test::visible<QLabel>(dialog, "checkoutCreditWarning"), nullptr);
            // A fatal failure inside a helper returns from that helper alone. This wrapper carries
            // it on to the test.
            ASSERT_NO_FATAL_FAILURE(pickFirstCustomer(dialog));
            ASSERT_TRUE(s->selectedCustomer);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return pos_test::visible<QWidget>(dialog, "checkoutCreditPanel"); }));
        }
        click(dialog, QStringLiteral("checkoutConfirm"));
        ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
        ASSERT_EQ(orderCount(), before + 1);

        const std::optional<Order> o = lastOrder();
        ASSERT_TRUE(o);
        EXPECT_EQ(o->payment_method, c.method);
        EXPECT_EQ(o->status, "Completed");
        EXPECT_NEAR(o->total, 19.5, 1e-9);
        EXPECT_NEAR(o->cash_amount, c.cashPart, 1e-9);
        EXPECT_NEAR(o->card_amount, c.cardPart, 1e-9);
        EXPECT_EQ(o->items.size(), 2);
        // Card and Split keep the typed reference. For Cash and Credit nothing is typed, and the
        // order must hold no value.
        const bool bank = std::string(c.method) == "Card" || std::string(c.method) == "Split";
        EXPECT_EQ(o->bank_ref, bank ? std::optional<QString>("BNK-77") : std::nullopt);
        EXPECT_EQ(o->customer_id.has_value(), c.customer);
        const int ledger =
            db()->rawQuery("SELECT COUNT(*) AS n FROM customer_ledger").front().value(u"n").toInt();
        // A credit sale adds exactly one ledger row, the new debt; the paid methods add none.
        EXPECT_EQ(ledger - ledger0, c.customer ? 1 : 0);
        EXPECT_TRUE(s->cart.isEmpty());

        // The kitchen ticket and the receipt, and for a cash part the drawer pulse.
        const QList<QByteArray> jobs = newJobs(2 + c.drawerPulses);
        EXPECT_EQ(jobs.size(), 2 + c.drawerPulses);
        EXPECT_EQ(pulses(jobs), c.drawerPulses);
        // The jobs are told apart by content, so the order in which they arrive does not matter.
        for (const QByteArray& job : jobs) {
            if (job != pos_test::kDrawerPulse) {
                EXPECT_GT(job.size(), 1000);  // a raster image
            }
        }
    }
}

// Follows the check of a split through typing, confirming and switching methods, then stores one
// split that adds up in decimal but not in binary.
TEST_F(CheckoutUiTest, ASplitIsCheckedToTheCent) {
    insertItem(QStringLiteral("Hamper"), 100.5, QStringLiteral("400001"));
    insertItem(QStringLiteral("Sticker"), 0.3, QStringLiteral("400002"));
    reload();
    scan(QStringLiteral("400001"));
    ASSERT_TRUE(waitForLines(1));
    CheckoutDialog* dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("payMethod_Split"));
    auto* cash = pos_test::visible<QLineEdit>(dialog, "checkoutCashPortion");
    auto* card = pos_test::visible<QLineEdit>(dialog, "checkoutCardPortion");
    ASSERT_TRUE(cash && card);
    // Two untouched parts are not reported as a mismatch; the message waits for input.
    EXPECT_EQ(errorLine(dialog), QString());
    type(cash, QStringLiteral("60"));
    type(card, QStringLiteral("40"));
    // 60 + 40 = 100.00 against 100.50. Typing brings up a message with both sums, and confirming
    // replaces it with a refusal that stores nothing.
    EXPECT_EQ(errorLine(dialog), "Totals mismatch! Cash + Card (100.00) must equal Total (100.50)");
    click(dialog, QStringLiteral("checkoutConfirm"));
    EXPECT_EQ(errorLine(dialog), "Cannot checkout: amounts must sum to exact total.");
    EXPECT_EQ(orderCount(), 0);
    type(card, QStringLiteral("40.50"));
    EXPECT_EQ(errorLine(dialog), QString());

    // Switching methods empties both parts and the error line; the bank reference stays.
    type(pos_test::visible<QLineEdit>(dialog, "checkoutBankRef"), QStringLiteral("B-1"));
    click(dialog, QStringLiteral("payMethod_Card"));
    click(dialog, QStringLiteral("payMethod_Split"));
    // The two field pointers are used again after the switch, so the test relies on the dialog
    // keeping the same fields instead of building new ones.
    EXPECT_TRUE(cash->text().isEmpty() && card->text().isEmpty());
    EXPECT_EQ(errorLine(dialog), QString());
    type(cash, QStringLiteral("60"));
    type(card, QStringLiteral("40.5"));
    click(dialog, QStringLiteral("checkoutConfirm"));
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
    std::optional<Order> o = lastOrder();
    ASSERT_TRUE(o);
    EXPECT_NEAR(o->cash_amount, 60, 1e-9);
    EXPECT_NEAR(o->card_amount, 40.5, 1e-9);
    // Typed before the switch to Card and back and not typed again, so its presence in the order
    // shows that it was kept.
    EXPECT_EQ(o->bank_ref, "B-1");
    // Takes the ticket, the receipt and the drawer pulse of the first sale, so that they are not
    // counted with the second.
    newJobs(3);

    // 0.1 + 0.2 is not 0.3 in binary fractions, but it is 30 cents.
    scan(QStringLiteral("400002"));
    ASSERT_TRUE(waitForLines(1));
    dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("payMethod_Split"));
    type(pos_test::visible<QLineEdit>(dialog, "checkoutCashPortion"), QStringLiteral("0.1"));
    type(pos_test::visible<QLineEdit>(dialog, "checkoutCardPortion"), QStringLiteral("0.2"));
    // As doubles, 0.1 + 0.2 gives 0.30000000000000004. A plain comparison with 0.3 would report a
    // mismatch here.
    EXPECT_EQ(errorLine(dialog), QString());
    click(dialog, QStringLiteral("checkoutConfirm"));
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
    EXPECT_EQ(orderCount(), 2);
    newJobs(3);
}

// Checks both sides of the credit limit: a sale that reaches it exactly is stored, and one that
// goes beyond it is refused with the dialog left open.
TEST_F(CheckoutUiTest, ACreditSaleOverTheLimitIsRefused) {
    const qint64 plain = creditCustomer({4900.0});
    // Owed 4832.19, summed from two invoices as 4832.1900000000005.
    const qint64 summed = creditCustomer({148.63, 4683.56});
    insertItem(QStringLiteral("Voucher 100"), 100.0, QStringLiteral("410000"));
    insertItem(QStringLiteral("Voucher 100.01"), 100.01, QStringLiteral("410001"));
    // 4832.19 + 167.81 = 5000.00 exactly in cents. The tiny excess in the summed doubles must not
    // turn this into a refusal.
    insertItem(QStringLiteral("Voucher 167.81"), 167.81, QStringLiteral("410002"));
    reload();

    // For the first customer, 4900.00 + 100.00 reaches the limit and passes; a further 100.01 goes
    // over it.
    const struct {
        qint64 customer;
        const char* code;
        bool accepted;
    } cases[] = {
        {plain, "410000", true},
        {plain, "410001", false},
        {summed, "410002", true},  // exactly at the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const int before = orderCount();
        // A refused sale leaves its line in the cart, so each round starts by emptying it.
        s->clearCart();
        scan(QString::fromLatin1(c.code));
        ASSERT_TRUE(waitForLines(1));
        // The customer is set on the state before the dialog opens, which skips the picker. The
        // customers were cached by the reload above.
        s->selectedCustomer = customerById(c.customer);
        CheckoutDialog* dialog = openCheckout();
        ASSERT_NE(dialog, nullptr);
        click(dialog, QStringLiteral("payMethod_Credit"));
        QWidget* panel = nullptr;
        // The condition also stores the panel it finds, so the pointer is set once the wait
        // succeeds.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (panel = pos_test::visible<QWidget>(dialog, "checkoutCreditPanel")); }));
        // The panel shows the verdict before confirmation.
        EXPECT_EQ(panel->property("exceeded").toBool(), !c.accepted);
        EXPECT_EQ(pos_test::visible<QLabel>(dialog, "creditExceeded") != nullptr, !c.accepted);
        click(dialog, QStringLiteral("checkoutConfirm"));
        if (c.accepted) {
            ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
            EXPECT_EQ(orderCount(), before + 1);
            newJobs(2);
        } else {
            // The refusal arrives after the press, so it is waited for.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !errorLine(dialog).isEmpty(); }));
            EXPECT_EQ(errorLine(dialog), "Credit limit exceeded! Checkout blocked.");
            EXPECT_TRUE(dialog->isVisible());
            // The button has to be usable again, so that the cashier can change the method and
            // confirm once more.
            EXPECT_TRUE(dialog->findChild<QPushButton*>("checkoutConfirm")->isEnabled());
            EXPECT_EQ(orderCount(), before);
            // The dialog stays open after a refusal and must be closed by hand before the next
            // round opens its own.
            click(dialog, QStringLiteral("checkoutClose"));
            ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
        }
    }

    // Without a customer the credit sale cannot even be tried.
    s->clearCart();
    scan(QStringLiteral("410000"));
    ASSERT_TRUE(waitForLines(1));
    CheckoutDialog* dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("payMethod_Credit"));
    click(dialog, QStringLiteral("checkoutConfirm"));
    // Checked without a wait: this refusal is given at once on the press.
    EXPECT_EQ(errorLine(dialog), "Cannot checkout: a customer must be selected for Credit.");

    // Choosing one answers the refusal: the line goes.
    ASSERT_NO_FATAL_FAILURE(pickFirstCustomer(dialog));
    EXPECT_EQ(errorLine(dialog), QString());
}

// The first press must lock the dialog before it returns, so that further presses during the
// storing have no effect.
TEST_F(CheckoutUiTest, PressingConfirmTwiceStoresOneSale) {
    fillCart();
    CheckoutDialog* dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    auto* confirm = dialog->findChild<QPushButton*>("checkoutConfirm");
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Checked directly after the press, with no event loop run by the test in between. A lock set
    // any later would leave room for a second sale.
    EXPECT_TRUE(dialog->isConfirming());
    EXPECT_FALSE(confirm->isEnabled());
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
    QTest::qWait(200);
    EXPECT_EQ(orderCount(), 1);
    const QList<QByteArray> jobs = newJobs(3);
    EXPECT_EQ(pulses(jobs), 1);
    // A doubled sale would also print twice. The pause leaves time for late jobs before the
    // connections are counted.
    QTest::qWait(300);
    EXPECT_EQ(jobsSoFar(), 3);
}

// Selling must not wait for printing. The sale is stored and the next scan handled while the jobs
// are still trying to connect; their failures are reported later.
TEST_F(CheckoutUiTest, APrinterThatNeverAnswersNeitherBlocksTheTillNorLosesTheSale) {
    // The connection attempts of every job hang until the connect time-out.
    SilentListener silent;
    // Sends the jobs to the silent listener instead of the loopback printer. This has to happen
    // before the sale starts any.
    s->printService().setNetworkPort(silent.port());
    // The spy is set up before the confirmation so that no failure is missed.
    QSignalSpy failures(s.get(), &AppState::printFailed);
    insertItem(QStringLiteral("Green Tea"), 6.0, QStringLiteral("700001"));
    reload();
    fillCart();
    CheckoutDialog* dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    QElapsedTimer clock;
    clock.start();
    click(dialog, QStringLiteral("checkoutConfirm"));
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
    // Stored and the next customer's scan answered, all before any job could give up.
    ASSERT_TRUE(lastOrder());
    EXPECT_NEAR(lastOrder()->total, 19.5, 1e-9);
    scan(QStringLiteral("700001"));
    // One line means that the sold cart was emptied and the new item was added to a fresh one.
    ASSERT_TRUE(waitForLines(1));
    EXPECT_LT(clock.elapsed(), 2500);
    // No failure so far confirms that the steps above ran ahead of the printing, not after it.
    EXPECT_EQ(failures.count(), 0);

    // Then each job that gave up says so, naming its printer; the sale stays stored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() == 3; }, 15000));
    QStringList lines;
    for (const QList<QVariant>& call : failures) lines << call.at(0).toString();
    // The jobs may give up in any order, so the messages are sorted before being compared with a
    // sorted list.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{
                         "Cash drawer not opened: printer 127.0.0.1 not reachable / لم يتم فتح درج "
                         "النقدية: الطابعة 127.0.0.1 غير متصلة",
                         "Kitchen ticket not printed: printer 127.0.0.1 not reachable / لم تتم "
                         "طباعة طلب المطبخ: الطابعة 127.0.0.1 غير متصلة",
                         "Receipt not printed: printer 127.0.0.1 not reachable / لم تتم طباعة "
                         "الإيصال: الطابعة 127.0.0.1 غير متصلة"}));
    // The bar shows one message at a time, and which of the three came last is not fixed.
    EXPECT_TRUE(lines.contains(MessageBar::currentText(screen)));
    EXPECT_EQ(s->cart.size(), 1);
    EXPECT_EQ(orderCount(), 1);
}

TEST_F(CheckoutUiTest, TheReceiptPreviewOpensAtItsTopLeftInBothLanguages) {
    fillCart();
    // Closing the dialog without a sale leaves the cart as it was, so it is filled once for both
    // languages.
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        if (arabic) {
            await(s->toggleLanguage());
            // The layout direction belongs to the whole application. It is set back at the end, so
            // that later tests in the same process do not start from right to left.
            QApplication::setLayoutDirection(Qt::RightToLeft);
        }
        CheckoutDialog* dialog = openCheckout();
        ASSERT_NE(dialog, nullptr);
        auto* preview = dialog->findChild<DocumentView*>("checkoutPreview");
        ASSERT_NE(preview, nullptr);
        QTest::qWait(30);
        // The barcode line is longer than the paper is wide: it must not decide where it opens.
        EXPECT_GT(preview->documentSize().width(), preview->viewport()->width());
        EXPECT_EQ(preview->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(preview->verticalScrollBar()->value(), 0);
        // The receipt's first rule is in the top-left corner.
        const QImage shown = preview->viewport()->grab().toImage();
        // Counts the dark pixels in the top-left 80 x 30 of what is actually painted. More than 20
        // of these 2400 must be dark, so a blank corner fails even when the scroll bars read 0.
        int dark = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 80; ++x) dark += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
        }
        EXPECT_GT(dark, 20);
        click(dialog, QStringLiteral("checkoutClose"));
        ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// The drawer may open only for a sale that was stored. Here storing fails, so no job of any kind
// may reach the printer.
TEST_F(CheckoutUiTest, TheDrawerStaysShutWhenTheSaleIsNotStored) {
    // An invoice being edited that was deleted meanwhile: storing it fails.
    Order gone(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 0, 0, 0, DateTime::now(),
               DateTime::now());
    // No stored order has this id, so saving the edited invoice finds nothing to change.
    gone.id = 424242;
    gone.items = {OrderItem(1, QStringLiteral("Whole Milk 1L"), 7.5, 5, 1)};
    s->loadOrderForEditing(gone);
    ASSERT_TRUE(waitForLines(1));
    // The button's text confirms that the screen is editing an invoice, not starting a new sale.
    EXPECT_EQ(pos_test::visible<QPushButton>(screen, "posPay")->text(), "Save Changes");
    CheckoutDialog* dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("checkoutConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errorLine(dialog).isEmpty(); }));
    EXPECT_EQ(errorLine(dialog), "Order not found");
    EXPECT_TRUE(dialog->findChild<QPushButton*>("checkoutConfirm")->isEnabled());
    // A job sent in spite of the failure would need a moment to connect, so the count of zero is
    // checked after a pause.
    QTest::qWait(500);
    EXPECT_EQ(jobsSoFar(), 0);
    // The line stays in the cart, so the work is not lost with the failure.
    EXPECT_EQ(s->cart.size(), 1);
}

TEST_F(CheckoutUiTest, ADeliveryIsStoredPendingAndSaysSo) {
    fillCart();
    s->switchOrderType(QStringLiteral("Delivery"));
    // Pay without a customer: refused on the screen.
    click(screen, QStringLiteral("posPay"));
    EXPECT_EQ(MessageBar::currentText(screen),
              "A customer must be linked for Delivery / يجب ربط عميل للتوصيل");
    // The refusal comes before the checkout, so no dialog may have opened.
    EXPECT_EQ(pos_test::visible<QDialog>(window.get(), "checkoutDialog"), nullptr);
    s->selectedCustomer = s->customers.at(0);
    CheckoutDialog* dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("payMethod_Card"));
    click(dialog, QStringLiteral("checkoutConfirm"));
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
    const std::optional<Order> o = lastOrder();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status, "Pending Delivery");
    EXPECT_EQ(MessageBar::currentText(screen),
              QStringLiteral("Delivery Order #%1 saved as Pending Delivery / تم حفظ طلب التوصيل "
                             "كطلب معلق")
                  .arg(*o->id));
    // Paid by card: the ticket and the receipt, with no drawer pulse.
    EXPECT_EQ(newJobs(2).size(), 2);
}

TEST_F(CheckoutUiTest, AFailureAfterTheSaleIsStoredClosesTheDialogAndSaysTheSaleIsSaved) {
    fillCart();
    CheckoutDialog* dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    // The reload after the sale cannot read the wastage log.
    db()->execute(QStringLiteral("DROP TABLE wastage_logs"));
    click(dialog, QStringLiteral("checkoutConfirm"));
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
    EXPECT_EQ(orderCount(), 1);
    const std::optional<Order> sale = lastOrder();
    ASSERT_TRUE(sale);
    // The reload fails after the dialog has closed; its failure follows as the sale's.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            return MessageBar::currentText(screen).startsWith(
                QStringLiteral("Sale #%1 saved; then: ").arg(*sale->id));
        },
        10000));
    const QString line = MessageBar::currentText(screen);
    // The start and the end are compared separately, because the error text between them comes
    // from the failed reload.
    EXPECT_TRUE(line.startsWith(QStringLiteral("Sale #%1 saved; then: ").arg(*sale->id)))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(" / تم حفظ البيع #%1").arg(*sale->id)))
        << line.toStdString();
    EXPECT_TRUE(s->cart.isEmpty());
    newJobs(3);  // the kitchen ticket, the receipt and the drawer still go out
}

// Two doubts about one cart are put in a single question. Refusing it leads nowhere; agreeing
// opens the checkout, and the sale may take the stock below zero.
TEST_F(CheckoutUiTest, PayAsksFirstAboutALineAtZeroAndASaleBeyondTheStock) {
    Item sample(1, "Free Sample", 0.0, 0.0);
    sample.barcode = "SAMPLE-0";
    sample.stock = 100;
    h().insertItem(sample);  // an item stored before prices had to be above 0
    // With one in stock and two scanned, the sale goes one beyond what is there. The reload
    // follows both changes so that the state knows them.
    db()->rawUpdate("UPDATE items SET stock = 1 WHERE barcode = '100002'");
    reload();
    scan(QStringLiteral("SAMPLE-0"));
    scan(QStringLiteral("100002"));
    scan(QStringLiteral("100002"));
    // The bread was scanned second, so it is the line at index 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->cart.size() == 2 && s->cart[1].quantity == 2; }));

    // "Back to the cart": nothing opens, nothing is sold.
    pos_test::click(screen, QStringLiteral("posPay"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pos_test::visible<ConfirmDialog>(window.get(), "askFirstDialog"); }));
    auto* ask = pos_test::visible<ConfirmDialog>(window.get(), "askFirstDialog");
    QString text;
    // The texts of all the labels are joined, so the checks do not depend on which label holds
    // which warning.
    for (QLabel* l : ask->findChildren<QLabel*>()) text += l->text() + u'\n';
    EXPECT_TRUE(text.contains("Free Sample sells at 0.00 AED"));
    EXPECT_TRUE(text.contains("Only 1 Pack of White Bread Loaf in stock; this sale takes 2"))
        << text.toStdString();
    ask->reject();
    // Gives a checkout opened by mistake the time to appear before its absence is checked.
    pumpEvents(50);
    EXPECT_EQ(pos_test::visible<QDialog>(window.get(), "checkoutDialog"), nullptr);

    // "Sell": the checkout opens and the sale goes through, below the stock.
    pos_test::click(screen, QStringLiteral("posPay"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pos_test::visible<ConfirmDialog>(window.get(), "askFirstDialog"); }));
    QTest::mouseClick(
        pos_test::visible<ConfirmDialog>(window.get(), "askFirstDialog")->confirmButton(),
        Qt::LeftButton);
    // Waits for the dialog directly, because openCheckout() would press Pay a second time.
    auto* checkout = qobject_cast<CheckoutDialog*>(waitForDialog(QStringLiteral("checkoutDialog")));
    ASSERT_NE(checkout, nullptr);
    const int orders = orderCount();
    click(checkout, QStringLiteral("checkoutConfirm"));
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));
    EXPECT_EQ(orderCount(), orders + 1);
    // 1 in stock - 2 sold = -1: the shortage is recorded as it is, not cut off at zero.
    EXPECT_DOUBLE_EQ(h().findItemByBarcode("100002")->stock, -1.0);
}
