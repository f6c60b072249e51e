// The quick expense and loyalty redemption dialogs of the sales screen, over a real store.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "screens/pos/pos_dialogs.h"
#include "screens/pos/pos_quick_expense_dialog.h"
#include "screens/pos/pos_redeem_dialog.h"
#include "support/seeded_ui_test.h"
#include "widgets/app_typeahead.h"
#include "widgets/message_bar.h"

using ui::click;
using ui::visible;

namespace {

class PosDialogsTest : public SeededUiTest {
protected:
    PosDialogsTest() {
        screen = new QWidget;
        screen->setObjectName(QStringLiteral("SalesScreenStandIn"));
        place(screen);
    }
    // Customer One with `points` and group VIP, as stored and as the cached list has it.
    Customer loyalCustomer(double points) {
        // A copy of the first customer, returned by value: later redemptions lower the stored
        // points but not the ones in this copy.
        Customer c = h().getCustomers().front();
        c.loyalty_points = points;
        c.customer_group = QStringLiteral("VIP");
        h().updateCustomer(c);
        // The refresh has to follow the update, or the cached list would still hold the old points
        // and group.
        await(s.refreshData());
        return c;
    }
    // Reads the customers afresh on every call, so an assertion sees the points as they are now,
    // not as in a copy the test holds.
    Customer stored(qint64 id) {
        for (const Customer& c : h().getCustomers())
            if (c.id == id) return c;
        throw std::runtime_error("no such customer");
    }
    QString labelText(QDialog* d, const char* name) {
        auto* l = d->findChild<QLabel*>(QString::fromLatin1(name));
        // A label that is not there gives a text no expectation matches, so the test fails with a
        // readable difference instead of dereferencing null.
        return l ? l->text() : QStringLiteral("<missing>");
    }
    // Opens the redemption dialog for `c`, types `points` and presses the redeem button.
    QDialog* redeem(const Customer& c, const QString& points) {
        showRedeemDialog(screen, s, c);
        QDialog* d = dialog(QStringLiteral("RedeemDialog"));
        if (!d) return nullptr;
        auto* field = d->findChild<QLineEdit*>(QStringLiteral("redeemPoints"));
        // The field opens prefilled with the customer's whole points, so without clearing, "250"
        // would be added to "300".
        field->clear();
        QTest::keyClicks(field, points);
        click(d, QStringLiteral("redeemConfirm"));
        // Returned whether the redemption succeeded or was refused. Callers check the outcome
        // themselves through the message bar, the next dialog or the store.
        return d;
    }
    QString bar() { return MessageBar::currentText(window.get()); }

    QWidget* screen = nullptr;
};

// Chooses the option of `field` whose text is `text`, as a tap on the list would.
template <class T>
void choose(AppTypeAheadField<T>* field, const QString& text) {
    // ASSERT macros return from this helper only, which is why it must be void. The calling test
    // carries on after a failure here.
    ASSERT_NE(field, nullptr);
    // indexOf gives -1 for a text that is not listed, and the next check stops before that reaches
    // chooseListed.
    const int row = static_cast<int>(field->listedTexts().indexOf(text));
    ASSERT_GE(row, 0) << text.toStdString() << " not listed";
    field->chooseListed(row);
}

}  // namespace

TEST_F(PosDialogsTest, QuickExpenseRecordsOnlyWhatIsCompleteAndStoresIt) {
    // Later counts are compared with this baseline, so the test does not depend on how many
    // expenses the seed holds.
    const int expenses0 = count("expenses");
    showQuickExpenseDialog(screen, s);
    auto* d = qobject_cast<QuickExpenseDialog*>(dialog(QStringLiteral("QuickExpenseDialog")));
    ASSERT_NE(d, nullptr);
    auto* description = d->findChild<QLineEdit*>(QStringLiteral("quickExpenseDescription"));
    auto* total = d->findChild<QLineEdit*>(QStringLiteral("quickExpenseTotal"));
    auto* paid = d->findChild<QLineEdit*>(QStringLiteral("quickExpensePaid"));
    // Qt's meta-object system does not support class templates, so the lookup goes through the
    // plain base class. The static cast is unchecked and relies on this field listing Account
    // options.
    auto* account = static_cast<AppTypeAheadField<Account>*>(
        d->findChild<TypeAheadFieldBase*>(QStringLiteral("quickExpenseAccount")));
    ASSERT_TRUE(description && total && paid && account);
    // An option's text includes the balance, so choosing an account below needs the full text, not
    // just the name.
    EXPECT_EQ(account->listedTexts(),
              (QStringList{"Main Cash Drawer (0.0 AED)", "Petty Cash Fund (500.0 AED)",
                           "Business Bank Account (25000.0 AED)"}));

    // Each missing piece makes "Record" do nothing, silently: first no account, then the rest.
    const struct {
        const char* description;
        const char* total;
    } incomplete[] = {{"Ice", "100"}, {"", "100"}, {"Ice", "0"}, {"Ice", "abc"}, {"Ice", "-3"}};
    for (const auto& c : incomplete) {
        description->setText(c.description);
        total->setText(c.total);
        click(d, QStringLiteral("quickExpenseRecord"));
        // Lets the event loop run, so that a wrongly started save or close would show before the
        // checks.
        QTest::qWait(50);
        EXPECT_TRUE(d->isVisible()) << c.description << "/" << c.total;
        EXPECT_EQ(count("expenses"), expenses0);
        // Runs after the first round only. "Ice" with 100 therefore fails for want of an account,
        // while the other four rounds have one and fail on their description or total alone.
        if (!d->accountId()) choose(account, "Petty Cash Fund (500.0 AED)");
    }

    // Complete: no category chosen stores category 1; overpaid leaves nothing due.
    description->setText("Ice delivery");
    total->setText("100");
    // 150 paid on a total of 100 is stored as entered, and the due amount stops at 0 rather than
    // becoming -50.
    paid->setText("150");
    // Index 1 is the entry stored as "Card", as the payment method check below shows.
    d->findChild<QComboBox*>(QStringLiteral("quickExpenseMode"))->setCurrentIndex(1);
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("quickExpenseNotes")), "cold room");
    click(d, QStringLiteral("quickExpenseRecord"));
    ASSERT_TRUE(gone(QStringLiteral("QuickExpenseDialog")));
    ASSERT_EQ(count("expenses"), expenses0 + 1);
    const Row e = db()->rawQuery("SELECT * FROM expenses ORDER BY id DESC LIMIT 1").front();
    EXPECT_EQ(e.value(u"category_id").toLongLong(), 1);
    EXPECT_EQ(e.value(u"title").toString(), "Ice delivery");
    EXPECT_DOUBLE_EQ(e.value(u"amount").toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(e.value(u"amount_paid").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(e.value(u"due_amount").toDouble(), 0.0);
    EXPECT_EQ(e.value(u"payment_method").toString(), "Card");
    EXPECT_EQ(e.value(u"notes").toString(), "cold room");
    EXPECT_TRUE(e.value(u"supplier_id").isNull());
}

TEST_F(PosDialogsTest, RedemptionDialogShowsTheRateAndValue) {
    // The value is points divided by the rate: 250 / 100 and 125 / 50 both give 2.50. A rate of
    // zero or below falls back to 100, and empty or non-numeric points count as 0.
    const struct {
        double configured;
        const char* points;
        const char* rate;
        const char* value;
    } cases[] = {
        {100, "250", "Conversion Rate: 100 points = 1 AED", "Voucher Value: AED 2.50"},
        {0, "250", "Conversion Rate: 100 points = 1 AED", "Voucher Value: AED 2.50"},
        {-5, "", "Conversion Rate: 100 points = 1 AED", "Voucher Value: AED 0.00"},
        {50, "x", "Conversion Rate: 50 points = 1 AED", "Voucher Value: AED 0.00"},
        {50, "125", "Conversion Rate: 50 points = 1 AED", "Voucher Value: AED 2.50"},
    };
    // The fraction tells two displays apart: the label keeps one decimal, 300.4, while the field
    // is prefilled with whole points, 300.
    const Customer c = loyalCustomer(300.4);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.configured);
        configure([&](AppConfig& cfg) { cfg.points_per_voucher_aed = k.configured; });
        showRedeemDialog(screen, s, c);
        QDialog* d = dialog(QStringLiteral("RedeemDialog"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(labelText(d, "redeemAvailable"), "Available Points: 300.4");
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("redeemPoints"))->text(), "300");
        EXPECT_EQ(labelText(d, "redeemRate"), k.rate);
        auto* field = d->findChild<QLineEdit*>(QStringLiteral("redeemPoints"));
        field->clear();
        QTest::keyClicks(field, k.points);
        EXPECT_EQ(labelText(d, "redeemValue"), k.value);
        click(d, QStringLiteral("redeemCancel"));
        ASSERT_TRUE(gone(QStringLiteral("RedeemDialog")));
    }
    // Typing points and cancelling, five times over, leaves no voucher and takes no points.
    EXPECT_EQ(count("vouchers"), 0);
    EXPECT_DOUBLE_EQ(stored(*c.id).loyalty_points, 300.4);
}

TEST_F(PosDialogsTest, ARedeemedVoucherPrintsAndItsPointsAndCodeCannotBeUsedTwice) {
    configure([](AppConfig& c) {
        c.loyalty_enabled = true;
        c.points_per_voucher_aed = 100;
    });
    const Customer c = loyalCustomer(300);
    // Selected on the sales screen state as well, so the test can check that a redemption updates
    // this copy along with the store.
    s.selectedCustomer = c;

    // Nothing, less than nothing or more than held is refused in the dialog.
    for (const char* bad : {"0", "-5", "300.5", "abc"}) {
        QDialog* d = redeem(c, bad);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(bar(), "Invalid points amount!") << bad;
        EXPECT_TRUE(d->isVisible());
        click(d, QStringLiteral("redeemCancel"));
        ASSERT_TRUE(gone(QStringLiteral("RedeemDialog")));
    }
    EXPECT_EQ(count("vouchers"), 0);

    const int printed0 = static_cast<int>(printed().size());
    ASSERT_NE(redeem(c, "250"), nullptr);
    QDialog* done = dialog(QStringLiteral("VoucherCreatedDialog"));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(gone(QStringLiteral("RedeemDialog")));
    const QString code = labelText(done, "voucherCreatedCode");
    EXPECT_TRUE(QRegularExpression("^VCH-[1-9][0-9]{5}$").match(code).hasMatch())
        << code.toStdString();
    EXPECT_EQ(labelText(done, "voucherCreatedText"),
              "Discount voucher of AED 2.50 is ready for use.");

    // Stored in one step: the voucher, and the customer 250 points fewer, still VIP.
    const std::optional<Row> voucher = h().getVoucher(code);
    ASSERT_TRUE(voucher.has_value());
    EXPECT_DOUBLE_EQ(voucher->value(u"amount").toDouble(), 2.5);
    EXPECT_EQ(voucher->value(u"is_used").toInt(), 0);
    EXPECT_DOUBLE_EQ(stored(*c.id).loyalty_points, 50.0);
    EXPECT_EQ(stored(*c.id).customer_group, "VIP");
    ASSERT_TRUE(s.selectedCustomer.has_value());
    // 300 - 250 = 50 here too; otherwise the sales screen would go on offering points already
    // spent.
    EXPECT_DOUBLE_EQ(s.selectedCustomer->loyalty_points, 50.0);

    // Printed on the receipt printer.
    const QStringList docs = printedAtLeast(printed0 + 1);
    ASSERT_GT(docs.size(), printed0);
    EXPECT_TRUE(docs.last().contains(code));
    click(done, QStringLiteral("voucherCreatedOk"));
    ASSERT_TRUE(gone(QStringLiteral("VoucherCreatedDialog")));

    // The same 250 points again, from a card that still shows 300: the store refuses.
    QDialog* again = redeem(c, "250");
    ASSERT_NE(again, nullptr);
    // The bar may still show an earlier refusal: wait for this redemption's own outcome.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* confirm = again->findChild<QPushButton*>(QStringLiteral("redeemConfirm"));
        // The text alone would match the refusals from the loop above, so the enabled button is
        // needed as a second sign that this attempt has finished.
        return confirm && confirm->isEnabled() && bar() == "Invalid points amount!";
    }));
    EXPECT_TRUE(visible<QDialog>(window.get(), QStringLiteral("RedeemDialog")));
    EXPECT_EQ(count("vouchers"), 1);
    EXPECT_DOUBLE_EQ(stored(*c.id).loyalty_points, 50.0);
    click(dialog(QStringLiteral("RedeemDialog")), QStringLiteral("redeemCancel"));
    ASSERT_TRUE(gone(QStringLiteral("RedeemDialog")));

    // Spent at a checkout, the code is refused at the next one.
    const Item milk = item("100001");
    s.addToCart(milk);
    s.voucherCode = code;
    s.voucherAmount = 2.5;
    await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0.0, 5.0));
    EXPECT_EQ(await(s.checkVoucher(code))->value(u"is_used").toInt(), 1);
    // Sets up the same item, code and amount as the first checkout, so the used mark on the
    // voucher is what decides the refusal.
    s.addToCart(milk);
    s.voucherCode = code;
    s.voucherAmount = 2.5;
    EXPECT_EQ(failureOf(s.checkoutCart(std::nullopt, "Cash", "Completed", 0.0, 5.0)),
              "Voucher has already been used!");
}

TEST_F(PosDialogsTest, ArabicRedemptionTexts) {
    configure([](AppConfig& c) { c.language = QStringLiteral("ar"); });
    const Customer c = loyalCustomer(120);
    // 500 is more than the 120 held, so it is refused, yet the value label still works out 500 /
    // 100 = 5.00. Numbers and "AED" stay in Latin script within the Arabic text.
    QDialog* d = redeem(c, "500");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(bar(), "قيمة نقاط غير صالحة!");
    EXPECT_EQ(labelText(d, "redeemTitle"), "استرداد نقاط الولاء");
    EXPECT_EQ(labelText(d, "redeemAvailable"), "النقاط المتوفرة: 120.0");
    EXPECT_EQ(labelText(d, "redeemValue"), "قيمة القسيمة: AED 5.00");
    click(d, QStringLiteral("redeemCancel"));
    ASSERT_TRUE(gone(QStringLiteral("RedeemDialog")));
}

TEST_F(PosDialogsTest, RedemptionStoreStep) {
    const Customer c = loyalCustomer(300);
    const qint64 id = *c.id;
    // Takes this code in advance so that the first draw below collides with it.
    h().insertVoucher(QStringLiteral("VCH-111111"), 1.0);

    // A code drawn before is drawn again; the points go once.
    QStringList draws{QStringLiteral("VCH-111111"), QStringLiteral("VCH-222222")};
    int drawn = 0;
    // The code generator is passed in, which lets the test fix the draws. The first is taken and
    // the second is free, so two draws cost 100 points once: 300 - 100 = 200.
    const QString code = h().redeemLoyaltyPoints(id, 100, 1.0, [&] { return draws.at(drawn++); });
    EXPECT_EQ(code, "VCH-222222");
    EXPECT_EQ(drawn, 2);
    EXPECT_DOUBLE_EQ(stored(id).loyalty_points, 200.0);
    // The voucher inserted beforehand and the newly redeemed one; the rejected draw left nothing
    // behind.
    EXPECT_EQ(count("vouchers"), 2);

    // A code that keeps colliding fails in the end, and the points stay.
    EXPECT_THROW(h().redeemLoyaltyPoints(id, 100, 1.0, [] { return QStringLiteral("VCH-111111"); }),
                 StoreError);
    EXPECT_DOUBLE_EQ(stored(id).loyalty_points, 200.0);

    // Points the customer does not hold, or none, change nothing.
    for (double points : {200.5, 0.0, -1.0}) {
        try {
            h().redeemLoyaltyPoints(id, points, 1.0,
                                    [] { return AppState::generateVoucherCode(); });
            // Reached only if nothing was thrown. It records the failure without ending the test,
            // so the remaining amounts are still tried.
            ADD_FAILURE() << points << " was redeemed";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), "Invalid points amount!");
        }
    }
    EXPECT_DOUBLE_EQ(stored(id).loyalty_points, 200.0);
    EXPECT_EQ(count("vouchers"), 2);

    // Every code is "VCH-" and six digits, never starting with 0.
    const QRegularExpression format("^VCH-[1-9][0-9]{5}$");
    // One good code says little about a generator, so many are drawn. The pattern allows 100000 to
    // 999999, and the first code outside it ends the test and is printed.
    for (int i = 0; i < 2000; ++i) {
        const QString generated = AppState::generateVoucherCode();
        ASSERT_TRUE(format.match(generated).hasMatch()) << generated.toStdString();
    }
}
