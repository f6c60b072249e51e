/*
 * Drives the suppliers screen through its dialogs for adding, editing, deleting and paying, and
 * compares what it shows with the database. Debts are made by the helper owe, a screen is opened
 * on one supplier by openOn, and the dialogs are then filled and confirmed. The recurring concern
 * is stale data: a balance copied before a purchase, a history that belongs to the supplier shown
 * before, or a second press on a button. Refusals are checked by comparing the store before and
 * after.
 */
#include <QComboBox>

#include "finance_ui_fixture.h"
#include "screens/purchases/suppliers_screen.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"

namespace {

const QString kDairy = "Fresh Dairy Supplies";

class SuppliersScreenTest : public FinanceUiTest {
protected:
    // The supplier has to be selected before the edit, pay or delete dialogs are used, since they
    // act on the current selection.
    SuppliersScreen* openOn(const QString& supplier) {
        auto* screen = open<SuppliersScreen>();
        screen->selectSupplier(supplierId(supplier));
        return screen;
    }
    // Records a purchase without lines of which nothing is paid, so the supplier's balance rises
    // by exactly the amount and no account changes.
    void owe(const QString& supplier, double amount) {
        Purchase p(amount, "Credit", accountId(kBank), DateTime::now());
        p.supplier_id = supplierId(supplier);
        p.due_amount = amount;
        await(s.recordMaterialPurchase(p, {}));
    }
    // Looks the account up by its id, which the list keeps as data, so the tests do not depend on
    // the order or wording of the entries.
    void chooseAccount(FormDialog* d, const QString& name) {
        auto* combo = d->findChild<QComboBox*>("paymentAccount");
        combo->setCurrentIndex(combo->findData(qlonglong(accountId(name))));
    }
};

// The dialog is filled when it opens. Were all its fields written back on saving, the 200 owed
// since then would be overwritten with the old balance of 0.
TEST_F(SuppliersScreenTest, AnEditAfterAPurchaseKeepsTheNewBalance) {
    SuppliersScreen* screen = openOn(kDairy);
    FormDialog* edit = screen->_showEditSupplierDialog();
    owe(kDairy, 200);  // while the dialog is open, from its copy of balance 0
    type(edit->findChild<QLineEdit*>("supplierNameField"), "   ");
    confirm(edit);
    EXPECT_EQ(edit->errorText(), "Name is required / الاسم مطلوب");
    type(edit->findChild<QLineEdit*>("supplierNameField"), "Fresh Dairy LLC");
    // An emptied field is stored as NULL and not as an empty text.
    type(edit->findChild<QLineEdit*>("supplierEmailField"), "");
    confirm(edit);
    ASSERT_TRUE(gone("EditSupplierDialog"));
    const Row row = *db()->first("suppliers", {.where = "name = 'Fresh Dairy LLC'"});
    EXPECT_DOUBLE_EQ(row.value(u"balance").toDouble(), 200);
    EXPECT_TRUE(row.value(u"email").isNull());
    // The selection follows its record: the new name and balance show.
    ASSERT_TRUE(screen->selectedSupplier());
    EXPECT_EQ(screen->selectedSupplier()->name, "Fresh Dairy LLC");
    EXPECT_DOUBLE_EQ(screen->selectedSupplier()->balance, 200);
    // Paying is possible only while something is owed; the 200 must reach the button too.
    EXPECT_TRUE(screen->payButton()->isEnabled());
}

TEST_F(SuppliersScreenTest, BadPaymentsGiveTheMessageAndStoreNothing) {
    // A balance with cents puts the limit between 125.50 and 125.51, so the check is tested to the
    // cent.
    owe(kDairy, 125.5);
    SuppliersScreen* screen = openOn(kDairy);
    const QString invalid = "Enter a valid payment amount & account\n";
    const QString aboveZero =
        invalid + "Payment Amount: enter a number above 0 / مبلغ الدفعة: أدخل رقماً أكبر من صفر";
    const struct {
        const char* name;
        QString amount;
        QString account;
        QString message;
    } cases[] = {
        {"empty", "", kBank, aboveZero},
        {"not a number", "abc", kBank, aboveZero},
        {"zero", "0", kBank, aboveZero},
        {"negative", "-5", kBank, aboveZero},
        {"a cent above the balance", "125.51", kBank,
         invalid + "Payment Amount: at most the balance of 125.50 AED / مبلغ الدفعة: لا يزيد عن "
                   "الرصيد 125.50 AED"},
        {"no account", "50", "",
         invalid + "Choose the account from the list / اختر الحساب من القائمة"},
    };
    // One dialog serves all the cases: a refusal leaves it open. Each case therefore sets both the
    // amount and the account, or a value from the case before would remain.
    FormDialog* pay = screen->_showMakePaymentDialog();
    ASSERT_NE(pay, nullptr);
    // The dialog offers the whole balance as the amount to pay.
    EXPECT_EQ(pay->findChild<QLineEdit*>("paymentAmount")->text(), "125.5");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = storeSnapshot(*db());
        type(pay->findChild<QLineEdit*>("paymentAmount"), c.amount);
        auto* combo = pay->findChild<QComboBox*>("paymentAccount");
        // An index of -1 clears the choice, which is how the case without an account is made.
        combo->setCurrentIndex(
            c.account.isEmpty() ? -1 : combo->findData(qlonglong(accountId(c.account))));
        confirm(pay);
        EXPECT_EQ(pay->errorText(), c.message);
        EXPECT_EQ(storeSnapshot(*db()), before);
    }
}

// Follows one payment from the dialog to the books, the history and the printed voucher, and
// expects each of them once.
TEST_F(SuppliersScreenTest, PayingTheWholeBalanceOnceWithItsVoucher) {
    owe(kDairy, 300);
    SuppliersScreen* screen = openOn(kDairy);
    FormDialog* pay = screen->_showMakePaymentDialog();
    chooseAccount(pay, kDrawer);
    type(pay->findChild<QLineEdit*>("paymentNotes"), "cheque 12");
    QTest::mouseClick(pay->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(pay->confirmButton(), Qt::LeftButton);  // a second press writes nothing
    // The drawer holds nothing: paying out of it asks first (it may go below 0).
    auto* ask = qobject_cast<ConfirmDialog*>(dialog("askFirstDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>("confirmText")->text(),
              "Main Cash Drawer holds 0.00 AED: paying 300.00 AED out of it leaves -300.00 AED. "
              "Go on? / الحساب Main Cash Drawer فيه 0.00 AED: دفع 300.00 AED منه يترك -300.00 "
              "AED. هل تريد المتابعة؟");
    // While the question is open nothing may be written yet; the payment waits for the answer.
    EXPECT_EQ(count("supplier_payments"), 0);
    confirm(ask);
    ASSERT_TRUE(gone("PaySupplierDialog"));
    settle();
    EXPECT_EQ(count("supplier_payments"), 1);
    EXPECT_DOUBLE_EQ(supplierBalance(kDairy), 0);
    EXPECT_DOUBLE_EQ(balance(kDrawer), -300);
    // The history is read again after the payment, so the row comes a little later than the dialog
    // closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->paymentHistory().size() == 1; }, 5000));
    EXPECT_TRUE(screen->historyTable()->cellText(0, 0).startsWith("300.0 AED - Cash\n"));
    EXPECT_TRUE(screen->historyTable()->cellText(0, 0).endsWith("\nNotes: cheque 12"));
    // The balance is 0 now, so there is nothing left to pay.
    EXPECT_FALSE(screen->payButton()->isEnabled());
    const QStringList vouchers = printedAtLeast(1);
    // Exactly one voucher, though the button was pressed twice.
    ASSERT_EQ(vouchers.size(), 1);
    EXPECT_TRUE(vouchers[0].contains("Supplier: Fresh Dairy Supplies\nPaid Amount: 300.0 AED\n"));

    // Printing again makes a second voucher from the stored payment; the number of payments must
    // stay at 1.
    screen->reprintVoucher(0);
    EXPECT_EQ(messageBar(), "Simulated payment voucher printed!");
    ASSERT_EQ(printedAtLeast(2).size(), 2);
    EXPECT_EQ(count("supplier_payments"), 1);
    expectBooksBalance();
}

// The list starts with two suppliers: adding makes three, and deleting the selected one brings it
// back to two.
TEST_F(SuppliersScreenTest, AddedSuppliersListAndADeletedOneClearsTheSelection) {
    SuppliersScreen* screen = openOn(kDairy);
    FormDialog* add = screen->_showAddSupplierDialog();
    type(add->findChild<QLineEdit*>("supplierNameField"), "Al Noor Trading");
    confirm(add);
    ASSERT_TRUE(gone("AddSupplierDialog"));
    EXPECT_EQ(screen->supplierList()->rowCount(), 3);
    // The new supplier has no phone or address, and the row says so instead of leaving gaps.
    EXPECT_EQ(screen->supplierList()->cellText(0, 0), "Al Noor Trading\nNo Phone | No Address");
    EXPECT_EQ(screen->selectedSupplier()->name, kDairy);  // the selection stays

    screen->_deleteSupplier();
    auto* ask = qobject_cast<ConfirmDialog*>(dialog("DeleteSupplierDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>("confirmTitle")->text(),
              "Delete Supplier Fresh Dairy Supplies?");
    confirm(ask);
    ASSERT_TRUE(gone("DeleteSupplierDialog"));
    // A selection left on the deleted supplier would let the dialogs act on a record that is gone.
    EXPECT_FALSE(screen->selectedSupplier());
    EXPECT_TRUE(screen->paymentHistory().isEmpty());
    EXPECT_EQ(screen->supplierList()->rowCount(), 2);
}

// The history is read in the background, so for a moment after a switch the answer is not there
// yet. The table and the history behind it must be emptied together at that moment.
TEST_F(SuppliersScreenTest, SwitchingSupplierDropsTheHistoryShownAtOnce) {
    const qint64 dairy = supplierId(kDairy);
    for (double amount : {10.0, 20.0, 30.0}) {
        // Each debt is paid at once in full, so the supplier ends with three payments and a
        // balance of 0.
        owe(kDairy, amount);
        h().recordSupplierPayment(accountId(kBank), "part", "Bank", dairy, amount);
    }
    SuppliersScreen* screen = openOn(kDairy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->historyTable()->rowCount() == 3; }, 5000));
    screen->historyTable()->grab();  // the rows are drawn

    // The other supplier has no payments; before its read answers, and after, the table
    // lists only what the history holds (drawing it would read past the list otherwise).
    const qint64 other =
        db()->first("suppliers", {.where = "id <> ?", .args = {dairy}})->value(u"id").toLongLong();
    screen->selectSupplier(other);
    // Checked before any events run: the old rows must be gone when selectSupplier returns, not
    // when the new read answers.
    EXPECT_EQ(screen->historyTable()->rowCount(), 0);
    EXPECT_TRUE(screen->historyTable()->showsEmptyText());
    screen->historyTable()->grab();
    settle();
    EXPECT_EQ(screen->historyTable()->rowCount(), screen->paymentHistory().size());

    // A read that fails leaves an empty history and says so; no row of the earlier one stays.
    screen->selectSupplier(dairy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->historyTable()->rowCount() == 3; }, 5000));
    // With its table renamed, the read of the payments fails. The name is put back only after
    // settle, because the read must have run while the table was away.
    db()->execute("ALTER TABLE supplier_payments RENAME TO supplier_payments_away");
    screen->selectSupplier(other);
    settle();
    db()->execute("ALTER TABLE supplier_payments_away RENAME TO supplier_payments");
    EXPECT_TRUE(messageBar().startsWith("Error loading payments: ")) << messageBar().toStdString();
    EXPECT_TRUE(screen->paymentHistory().isEmpty());
    EXPECT_EQ(screen->historyTable()->rowCount(), 0);
    // Drawn once more, as a row count that disagreed with the history would show up in the
    // painting.
    screen->historyTable()->grab();
}

// Two suppliers whose names differ only in case or spacing would be hard to tell apart in a list,
// so such names count as the same.
TEST_F(SuppliersScreenTest, BlankAndTakenNamesAreRefusedNamingTheHolder) {
    SuppliersScreen* screen = openOn(kDairy);
    // The edit flag decides which dialog the name is typed into. In the taken name, capitals and
    // the double space are ignored for the comparison; the message quotes the name as typed,
    // without the space at its end.
    const struct {
        bool edit;
        QString name;
        QString error;
    } cases[] = {
        {false, "   ", "Name is required / الاسم مطلوب"},
        {false, "fresh  dairy SUPPLIES ",
         "The name \"fresh  dairy SUPPLIES\" already belongs to the supplier \"Fresh Dairy "
         "Supplies\" / الاسم \"fresh  dairy SUPPLIES\" مستخدم للمورد \"Fresh Dairy Supplies\""},
        {true, "   ", "Name is required / الاسم مطلوب"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QStringList before = tableRows(*db(), "suppliers");
        FormDialog* d =
            c.edit ? screen->_showEditSupplierDialog() : screen->_showAddSupplierDialog();
        type(d->findChild<QLineEdit*>("supplierNameField"), c.name);
        confirm(d);
        EXPECT_EQ(d->errorText(), c.error);
        EXPECT_EQ(tableRows(*db(), "suppliers"), before);
        // A refused dialog stays open, so it is closed here before the next case looks for its
        // own.
        d->reject();
    }
    // Renaming a supplier to another's name is refused too; keeping its own name is not.
    const QString other = db()->first("suppliers", {.where = "name <> ?", .args = {kDairy}})
                              ->value(u"name")
                              .toString();
    FormDialog* edit = screen->_showEditSupplierDialog();
    type(edit->findChild<QLineEdit*>("supplierNameField"), other);
    confirm(edit);
    EXPECT_TRUE(edit->errorText().contains("already belongs to the supplier \"" + other + "\""))
        << edit->errorText().toStdString();
    // The supplier's own record must not count as the holder of the name, or no other field could
    // be changed without a new name.
    type(edit->findChild<QLineEdit*>("supplierNameField"), kDairy);
    type(edit->findChild<QLineEdit*>("supplierPhoneField"), "050-1234567");
    confirm(edit);
    ASSERT_TRUE(gone("EditSupplierDialog"));
    EXPECT_EQ(db()->first("suppliers", {.where = "name = ?", .args = {kDairy}})
                  ->value(u"phone")
                  .toString(),
              "050-1234567");
}

// The dialog opens with the whole 800, while the petty cash holds 500, so confirming it would
// leave -300.
TEST_F(SuppliersScreenTest, PayingMoreThanTheAccountHoldsAsksFirst) {
    owe(kDairy, 800);
    SuppliersScreen* screen = openOn(kDairy);
    FormDialog* pay = screen->_showMakePaymentDialog();
    chooseAccount(pay, kPetty);  // holds 500
    const QStringList before = storeSnapshot(*db());
    QTest::mouseClick(pay->confirmButton(), Qt::LeftButton);
    auto* ask = qobject_cast<ConfirmDialog*>(dialog("askFirstDialog"));
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(gone("askFirstDialog"));
    // The question closes first; the payment has ended only when the button is free again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pay->confirmButton()->isBusy(); }, 5000));
    // Cancelled: the payment dialog stays as it was and nothing is stored.
    EXPECT_TRUE(pay->isVisible());
    // Declining is the user's own choice and not an error, so no message appears.
    EXPECT_TRUE(pay->errorText().isEmpty());
    EXPECT_EQ(storeSnapshot(*db()), before);

    // An amount the account holds asks nothing.
    type(pay->findChild<QLineEdit*>("paymentAmount"), "500");
    confirm(pay);
    ASSERT_TRUE(gone("PaySupplierDialog"));
    EXPECT_DOUBLE_EQ(balance(kPetty), 0);
    EXPECT_DOUBLE_EQ(supplierBalance(kDairy), 300);
}

}  // namespace
