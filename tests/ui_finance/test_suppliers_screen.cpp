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
    SuppliersScreen* openOn(const QString& supplier) {
        auto* screen = open<SuppliersScreen>();
        screen->selectSupplier(supplierId(supplier));
        return screen;
    }
    void owe(const QString& supplier, double amount) {
        Purchase p(amount, "Credit", accountId(kBank), DateTime::now());
        p.supplier_id = supplierId(supplier);
        p.due_amount = amount;
        await(s.recordMaterialPurchase(p, {}));
    }
    void chooseAccount(FormDialog* d, const QString& name) {
        auto* combo = d->findChild<QComboBox*>("paymentAccount");
        combo->setCurrentIndex(combo->findData(qlonglong(accountId(name))));
    }
};

TEST_F(SuppliersScreenTest, AnEditAfterAPurchaseKeepsTheNewBalance) {
    SuppliersScreen* screen = openOn(kDairy);
    FormDialog* edit = screen->_showEditSupplierDialog();
    owe(kDairy, 200);  // while the dialog is open, from its copy of balance 0
    type(edit->findChild<QLineEdit*>("supplierNameField"), "   ");
    confirm(edit);
    EXPECT_EQ(edit->errorText(), "Name is required / الاسم مطلوب");
    type(edit->findChild<QLineEdit*>("supplierNameField"), "Fresh Dairy LLC");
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
    EXPECT_TRUE(screen->payButton()->isEnabled());
}

TEST_F(SuppliersScreenTest, BadPaymentsGiveTheMessageAndStoreNothing) {
    owe(kDairy, 125.5);
    SuppliersScreen* screen = openOn(kDairy);
    const struct {
        const char* name;
        QString amount;
        QString account;
    } cases[] = {
        {"empty", "", kBank},
        {"not a number", "abc", kBank},
        {"zero", "0", kBank},
        {"negative", "-5", kBank},
        {"a cent above the balance", "125.51", kBank},
        {"no account", "50", ""},
    };
    FormDialog* pay = screen->_showMakePaymentDialog();
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->findChild<QLineEdit*>("paymentAmount")->text(), "125.5");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = storeSnapshot(*db());
        type(pay->findChild<QLineEdit*>("paymentAmount"), c.amount);
        auto* combo = pay->findChild<QComboBox*>("paymentAccount");
        combo->setCurrentIndex(
            c.account.isEmpty() ? -1 : combo->findData(qlonglong(accountId(c.account))));
        confirm(pay);
        EXPECT_EQ(pay->errorText(), "Enter a valid payment amount & account");
        EXPECT_EQ(storeSnapshot(*db()), before);
    }
}

TEST_F(SuppliersScreenTest, PayingTheWholeBalanceOnceWithItsVoucher) {
    owe(kDairy, 300);
    SuppliersScreen* screen = openOn(kDairy);
    FormDialog* pay = screen->_showMakePaymentDialog();
    chooseAccount(pay, kDrawer);
    type(pay->findChild<QLineEdit*>("paymentNotes"), "cheque 12");
    QTest::mouseClick(pay->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(pay->confirmButton(), Qt::LeftButton);  // a second press writes nothing
    ASSERT_TRUE(gone("PaySupplierDialog"));
    settle();
    EXPECT_EQ(count("supplier_payments"), 1);
    EXPECT_DOUBLE_EQ(supplierBalance(kDairy), 0);
    EXPECT_DOUBLE_EQ(balance(kDrawer), -300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->paymentHistory().size() == 1; }, 5000));
    EXPECT_TRUE(screen->historyTable()->cellText(0, 0).startsWith("300.0 AED - Cash\n"));
    EXPECT_TRUE(screen->historyTable()->cellText(0, 0).endsWith("\nNotes: cheque 12"));
    EXPECT_FALSE(screen->payButton()->isEnabled());
    const QStringList vouchers = printedAtLeast(1);
    ASSERT_EQ(vouchers.size(), 1);
    EXPECT_TRUE(vouchers[0].contains("Supplier: Fresh Dairy Supplies\nPaid Amount: 300.0 AED\n"));

    screen->reprintVoucher(0);
    EXPECT_EQ(messageBar(), "Simulated payment voucher printed!");
    ASSERT_EQ(printedAtLeast(2).size(), 2);
    EXPECT_EQ(count("supplier_payments"), 1);
    expectBooksBalance();
}

TEST_F(SuppliersScreenTest, AddedSuppliersListAndADeletedOneClearsTheSelection) {
    SuppliersScreen* screen = openOn(kDairy);
    FormDialog* add = screen->_showAddSupplierDialog();
    type(add->findChild<QLineEdit*>("supplierNameField"), "Al Noor Trading");
    confirm(add);
    ASSERT_TRUE(gone("AddSupplierDialog"));
    EXPECT_EQ(screen->supplierList()->rowCount(), 3);
    EXPECT_EQ(screen->supplierList()->cellText(0, 0), "Al Noor Trading\nNo Phone | No Address");
    EXPECT_EQ(screen->selectedSupplier()->name, kDairy);  // the selection stays

    screen->_deleteSupplier();
    auto* ask = qobject_cast<ConfirmDialog*>(dialog("DeleteSupplierDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>("confirmTitle")->text(),
              "Delete Supplier Fresh Dairy Supplies?");
    confirm(ask);
    ASSERT_TRUE(gone("DeleteSupplierDialog"));
    EXPECT_FALSE(screen->selectedSupplier());
    EXPECT_TRUE(screen->paymentHistory().isEmpty());
    EXPECT_EQ(screen->supplierList()->rowCount(), 2);
}

}  // namespace
