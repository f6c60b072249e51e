/*
 * Drives the customer credit ledger: search, instalments, the credit limit dialog and the printed
 * statement. The tests start from one seeded customer who owes 150, and openOn returns once that
 * customer's rows are loaded. From there they follow a change through the dialog to the store and
 * back to the screen, which reloads after a save. Read counters on the screen show how often it
 * goes to the store.
 */
#include <QComboBox>

#include "finance_ui_fixture.h"
#include "screens/customers/credit_ledger_screen.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/data_table.h"
#include "widgets/document_view.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"

namespace {

const QString kTwo = "Customer Two";  // seeded: a sale of 250 and a payment of 100

class CreditLedgerScreenTest : public FinanceUiTest {
protected:
    qint64 customerId(const QString& name) {
        return db()
            ->first("customers", {.where = "name = ?", .args = {name}})
            ->value(u"id")
            .toLongLong();
    }
    // Waits for rows as well as for the loading flag, since the flag alone could be clear before
    // the read has begun. So it suits just customers who have ledger rows. EXPECT is used because
    // an ASSERT cannot stand in a function that returns a value.
    CreditLedgerScreen* openOn(const QString& name) {
        auto* screen = open<CreditLedgerScreen>();
        screen->selectCustomer(customerId(name));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !screen->isLedgerLoading() && screen->ledgerRows().size() > 0; }, 5000));
        return screen;
    }
    // A fresh copy from the store at each call, independent of what the screen has in memory.
    Customer stored(const QString& name) {
        return Customer::fromMap(*db()->first("customers", {.where = "name = ?", .args = {name}}));
    }
};

TEST_F(CreditLedgerScreenTest, StoreIsReadOncePerReloadNeverPerKeystroke) {
    auto* screen = openOn(kTwo);
    // openOn waited for the ledger, not for the totals of what customers owe. The counters are
    // noted once both are in: 250 - 100 = 150.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->outstanding().value(customerId(kTwo)) == 150; }, 5000));
    const int outstanding = screen->outstandingReads(), ledger = screen->ledgerReads();
    EXPECT_EQ(outstanding, 1);
    // Sent key by key, so a read per keystroke would raise the counters. The blanks and capitals
    // check that the search trims and ignores case: "customer t" fits Three and Two but no other
    // name.
    QTest::keyClicks(screen->searchField(), "  CUSTOMER T ");
    pumpEvents(50);
    QStringList names;
    for (const Customer& c : screen->listedCustomers()) names << c.name;
    EXPECT_EQ(names, (QStringList{"Customer Three", "Customer Two"}));
    type(screen->searchField(), "4502");  // by phone
    ASSERT_EQ(screen->listedCustomers().size(), 1);
    EXPECT_EQ(screen->listedCustomers()[0].name, kTwo);
    type(screen->searchField(), "zzz");
    EXPECT_TRUE(screen->customerList()->showsEmptyText());
    EXPECT_EQ(screen->outstandingReads(), outstanding);
    EXPECT_EQ(screen->ledgerReads(), ledger);

    await(s.refreshData());
    settle();
    // A reload costs one read of each kind. More would mean that one refresh sets off several
    // reads.
    EXPECT_EQ(screen->outstandingReads(), outstanding + 1);
    EXPECT_EQ(screen->ledgerReads(), ledger + 1);
}

TEST_F(CreditLedgerScreenTest, PaymentsAboveZeroWithAnAccountAreStoredOverpayingIncluded) {
    auto* screen = openOn(kTwo);
    EXPECT_EQ(screen->depositAccountId(), accountId(kDrawer));  // the first account
    FormDialog* pay = screen->_recordInstallmentDialog();
    auto* combo = pay->findChild<QComboBox*>("ledgerPaymentAccount");
    EXPECT_EQ(combo->currentText(), "Main Cash Drawer (0 AED)");
    // All four go through the same dialog, as a refusal leaves it open. The two ledger rows are
    // the seeded sale and payment.
    for (const char* bad : {"", "x", "0", "-5"}) {
        SCOPED_TRACE(bad);
        type(pay->findChild<QLineEdit*>("ledgerPaymentAmount"), bad);
        confirm(pay);
        EXPECT_EQ(pay->errorText(),
                  "Enter a payment above 0 and a deposit account / أدخل مبلغاً أكبر من صفر وحساب "
                  "الإيداع");
        EXPECT_EQ(count("customer_ledger"), 2);
    }
    combo->setCurrentIndex(combo->findData(qlonglong(accountId(kBank))));
    type(pay->findChild<QLineEdit*>("ledgerPaymentAmount"), "200");
    // A double click again: it may bring one question and, once confirmed, one payment.
    QTest::mouseClick(pay->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(pay->confirmButton(), Qt::LeftButton);
    // More than the 150 owed: recorded once asked.
    auto* ask = qobject_cast<FormDialog*>(dialog("askFirstDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>("confirmText")->text(),
              "Customer Two owes 150.00 AED: recording 200.00 AED leaves 50.00 AED in the "
              "customer's favour. Go on? / على Customer Two مبلغ 150.00 AED: تسجيل 200.00 AED "
              "يترك 50.00 AED لصالح العميل. هل تريد المتابعة؟");
    EXPECT_EQ(count("customer_ledger"), 2);
    confirm(ask);
    ASSERT_TRUE(gone("LedgerPaymentDialog"));
    settle();
    EXPECT_EQ(count("customer_ledger"), 3);
    EXPECT_EQ(
        db()->rawQuery("SELECT notes FROM customer_ledger ORDER BY id").back().value(u"notes"),
        "Installment payment");
    // The bank gets the whole 200 on top of its 25000, including the 50 above the debt.
    EXPECT_DOUBLE_EQ(balance(kBank), 25200);
    EXPECT_EQ(screen->depositAccountId(), accountId(kBank));  // the choice stays
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerRows().size() == 3; }, 5000));
    EXPECT_EQ(screen->outstandingTile()->text(), "-50.00 AED");
    // Row 2 is the new payment, below the two seeded rows: nothing in the sale column, 200 as
    // payment, and a running balance of 150 - 200 = -50, the same as the tile.
    EXPECT_EQ(screen->ledgerTable()->cellText(2, 5), "-50.00 AED");
    EXPECT_EQ(screen->ledgerTable()->cellText(2, 3), "-");
    EXPECT_EQ(screen->ledgerTable()->cellText(2, 4), "200.00 AED");
    expectBooksBalance();
}

TEST_F(CreditLedgerScreenTest, TheLimitDialogKeepsPointsEarnedSinceTheTap) {
    auto* screen = openOn(kTwo);
    // Opened before the points change, so the dialog starts from an older record than the one in
    // the store when it saves. Writing that whole record back would undo the 37.5 points.
    FormDialog* limit = screen->_showLimitDialog();
    EXPECT_EQ(limit->findChild<QLineEdit*>("creditLimitField")->text(), "500.0");
    // A sale meanwhile earns loyalty points (and rewrites the customer's row).
    db()->rawUpdate("UPDATE customers SET loyalty_points = 37.5 WHERE name = ?", {kTwo});
    await(s.refreshData());
    for (const char* bad : {"lots", "-1"}) {
        type(limit->findChild<QLineEdit*>("creditLimitField"), bad);
        confirm(limit);
        EXPECT_EQ(limit->errorText(),
                  "Enter a credit limit of 0 or more / أدخل حداً ائتمانياً صفراً أو أكثر");
        EXPECT_DOUBLE_EQ(stored(kTwo).credit_limit, 500);
    }
    // 0 is the lowest limit accepted, next to the -1 refused above.
    type(limit->findChild<QLineEdit*>("creditLimitField"), "0");
    auto* group = limit->findChild<QComboBox*>("customerGroupField");
    group->setCurrentIndex(group->findData("VIP"));
    confirm(limit);
    ASSERT_TRUE(gone("CreditLimitDialog"));
    const Customer after = stored(kTwo);
    EXPECT_DOUBLE_EQ(after.credit_limit, 0);
    EXPECT_EQ(after.customer_group, "VIP");
    EXPECT_DOUBLE_EQ(after.loyalty_points, 37.5);
    // The selection is the reloaded record.
    EXPECT_EQ(screen->selectedCustomer()->customer_group, "VIP");
    EXPECT_DOUBLE_EQ(screen->selectedCustomer()->loyalty_points, 37.5);
}

TEST_F(CreditLedgerScreenTest, TheStatementPreviewPrintsTheLedgerShown) {
    auto* screen = openOn(kTwo);
    CardDialog* preview = screen->printStatement();
    ASSERT_NE(preview, nullptr);
    auto* paper = preview->findChild<DocumentView*>("statementText");
    ASSERT_NE(paper, nullptr);
    // Kept from before printing, so the sheet can be compared with exactly what the preview
    // showed.
    const QString text = paper->text();
    // Every column of the 48 shows: the sheet is as wide as the statement.
    pumpEvents(20);
    EXPECT_LE(paper->documentSize().width(), paper->viewport()->width());
    EXPECT_TRUE(text.contains("Customer: Customer Two\nPhone: +971 50 123 4502\n"));
    EXPECT_TRUE(text.contains("Outstanding Balance: 150.00 AED\n"));
    // The last two figures are the amount and the balance after it: the sale brings 250, the
    // payment of 100 leaves 150. Longer descriptions are cut to keep the columns in line.
    EXPECT_TRUE(text.contains("   SALE    Initial cred     250    250\n"));
    EXPECT_TRUE(text.contains("   PAY     Installment      100    150\n"));
    QTest::mouseClick(preview->findChild<QPushButton*>("statementPrintNow"), Qt::LeftButton);
    EXPECT_EQ(messageBar(), "Sent to printer successfully! / تم الإرسال للطابعة");
    const QStringList printed = printedAtLeast(1);
    // printedAtLeast(1) allows for more, so the exact count is checked separately: one press, one
    // sheet.
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].toStdString(), text.toStdString());
}

}  // namespace
