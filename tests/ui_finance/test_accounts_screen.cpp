/*
 * Drives the accounts screen over the seeded store: transfers and top-ups, the paged ledger and
 * the closing balances of a past day. The tests work the dialogs through their object names, then
 * compare what is shown with what the store holds. Refused input is checked by equal store
 * snapshots before and after, accepted input by balances and posting rows. Ledger and closing
 * reads end later than the calls that start them, so the tests poll for a row count or the loading
 * flag before checking the result.
 */
#include <QComboBox>

#include "finance_ui_fixture.h"
#include "screens/accounts/accounts_screen.h"
#include "widgets/busy_button.h"
#include "widgets/data_table.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"

namespace {

const QString kTransferAmount =
    "Transfer Amount: enter a number above 0 / مبلغ التحويل: أدخل رقماً أكبر من صفر";

class AccountsScreenTest : public FinanceUiTest {
protected:
    // Items are found by account id, not by their text. An empty name sets index -1, the state of
    // a list in which nothing was chosen; an account that is not offered ends there too, as
    // findData then returns -1.
    void choose(FormDialog* d, const QString& combo, const QString& account) {
        auto* c = d->findChild<QComboBox*>(combo);
        c->setCurrentIndex(account.isEmpty() ? -1 : c->findData(qlonglong(accountId(account))));
    }
    // Keeps the order of the list, so a comparison covers the order of the accounts as well as
    // which ones are offered.
    QStringList targets(FormDialog* d) {
        QStringList out;
        auto* c = d->findChild<QComboBox*>("transferTo");
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
};

TEST_F(AccountsScreenTest, BadTransfersAndTopUpsGiveAMessageAndStoreNothing) {
    auto* screen = open<AccountsScreen>();
    const struct {
        const char* name;
        bool topUp;
        // For a top-up, from is the funding account and to stays unused, because that dialog has
        // no target list.
        QString from, to, amount, message;
    } cases[] = {
        {"transfer of 0", false, kBank, kPetty, "0", kTransferAmount},
        {"transfer not a number", false, kBank, kPetty, "ten", kTransferAmount},
        {"negative transfer", false, kBank, kPetty, "-10", kTransferAmount},
        {"transfer without a source", false, "", kPetty, "10",
         "Choose the account to transfer from / اختر الحساب المحوَّل منه"},
        {"transfer without a target", false, kBank, "", "10",
         "Choose the account to transfer to / اختر الحساب المحوَّل إليه"},
        {"top-up of 0", true, kBank, "", "0",
         "Top Up Amount: enter a number above 0 / مبلغ الشحن: أدخل رقماً أكبر من صفر"},
        {"top-up without a source", true, "", "", "10",
         "Choose the fund source account / اختر حساب مصدر المبلغ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case and before its dialog opens, so a difference can be put down to
        // that case alone.
        const QStringList before = storeSnapshot(*db());
        FormDialog* d = c.topUp ? screen->_showTopUpDialog() : screen->_showTransferDialog();
        if (c.topUp) {
            choose(d, "topUpSource", c.from);
            type(d->findChild<QLineEdit*>("topUpAmount"), c.amount);
        } else {
            choose(d, "transferFrom", c.from);
            choose(d, "transferTo", c.to);
            type(d->findChild<QLineEdit*>("transferAmount"), c.amount);
        }
        confirm(d);
        EXPECT_EQ(d->errorText(), c.message);
        EXPECT_EQ(storeSnapshot(*db()), before);
        d->reject();
    }
}

TEST_F(AccountsScreenTest, TheTargetListNeverOffersTheSourceAndATransferWritesOnce) {
    auto* screen = open<AccountsScreen>();
    // Selected before the transfer, so that its ledger is on show and has to be read again when
    // the new posting arrives.
    screen->selectAccount(accountId(kPetty));
    FormDialog* d = screen->_showTransferDialog();
    // The order matters: the target is chosen first, and making the same account the source then
    // has to remove it from the list and clear the choice.
    choose(d, "transferTo", kPetty);
    choose(d, "transferFrom", kPetty);  // the chosen target is no longer offered
    EXPECT_EQ(targets(d), (QStringList{kDrawer, kBank}));
    EXPECT_EQ(d->findChild<QComboBox*>("transferTo")->currentIndex(), -1);
    choose(d, "transferTo", kDrawer);
    type(d->findChild<QLineEdit*>("transferAmount"), "600");  // more than it holds
    // Pressed twice in a row to imitate a double click. The transfer may still be written just
    // once, which the two postings counted below confirm.
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    // Allowed, once asked.
    auto* ask = qobject_cast<FormDialog*>(dialog("askFirstDialog"));
    ASSERT_NE(ask, nullptr);
    // The question alone writes nothing; the postings follow its confirmation.
    EXPECT_EQ(count("account_transactions"), 0);
    confirm(ask);
    ASSERT_TRUE(gone("TransferDialog"));
    settle();
    // One transfer makes two postings, one on each side. Petty goes from 500 to 500 - 600 = -100,
    // the drawer from 0 to 600; a second write would give four rows.
    EXPECT_EQ(count("account_transactions"), 2);
    EXPECT_DOUBLE_EQ(balance(kPetty), -100);
    EXPECT_DOUBLE_EQ(balance(kDrawer), 600);
    // The selected account's ledger was read again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledger().size() == 1; }, 5000));
    EXPECT_EQ(screen->ledgerTable()->cellText(0, 1), "-600.0 AED");
    // The other account is named, not numbered.
    EXPECT_TRUE(
        screen->ledgerTable()->cellText(0, 0).startsWith("Transfer to Main Cash Drawer: \n"))
        << screen->ledgerTable()->cellText(0, 0).toStdString();
    // The stored note keeps the account's id, and the screen puts the name in its place for
    // display. The first row by id is the source's side.
    EXPECT_EQ(
        db()->rawQuery("SELECT notes FROM account_transactions ORDER BY id")[0].value(u"notes"),
        QString("Transfer to account ID #%1: ").arg(accountId(kDrawer)));
    expectBooksBalance();
}

TEST_F(AccountsScreenTest, ATopUpGoesToThePettyAccountOrSaysThereIsNone) {
    auto* screen = open<AccountsScreen>();
    FormDialog* d = screen->_showTopUpDialog();
    auto* source = d->findChild<QComboBox*>("topUpSource");
    // The seed has three accounts, so two remain once the petty one is left out.
    ASSERT_EQ(source->count(), 2);  // every account but the petty one
    choose(d, "topUpSource", kBank);
    type(d->findChild<QLineEdit*>("topUpAmount"), "250");
    confirm(d);
    ASSERT_TRUE(gone("TopUpDialog"));
    EXPECT_DOUBLE_EQ(balance(kPetty), 750);
    // Index 1 is the second posting, the one on the receiving side, whose note names the source by
    // id. The petty balance is 500 + 250 = 750.
    EXPECT_EQ(
        db()->rawQuery("SELECT notes FROM account_transactions ORDER BY id")[1].value(u"notes"),
        "Transfer from account ID #3: Petty Cash Top Up. Notes: ");

    // With this name no account can be recognised as the petty one any more. The refresh brings
    // the new name to the screen's data, and the snapshot is taken after it so that the rename
    // does not count as a change.
    db()->rawUpdate("UPDATE accounts SET name = 'Float Fund' WHERE name = ?", {kPetty});
    await(s.refreshData());
    const QStringList before = storeSnapshot(*db());
    d = screen->_showTopUpDialog();
    choose(d, "topUpSource", kBank);
    type(d->findChild<QLineEdit*>("topUpAmount"), "10");
    confirm(d);
    EXPECT_EQ(d->errorText(), "No account named \"Petty\" to top up / لا يوجد حساب للنثرية");
    EXPECT_EQ(storeSnapshot(*db()), before);
}

TEST_F(AccountsScreenTest, TheLedgerIsReadInPagesNewestFirstAsItScrolls) {
    const qint64 drawer = accountId(kDrawer);
    // Posting i is dated 10000 - i seconds ago, so a higher number is newer and "Sale 249" has to
    // lead the list. All are in place before the screen opens, so its first read already finds
    // 250.
    db()->transaction([&](Store& tx) {
        for (int i = 0; i < 250; ++i) {
            tx.insert("account_transactions",
                      Row{{"account_id", drawer},
                          {"type", i % 2 ? "Cash-In" : "Cash-Out"},
                          {"amount", 1.0},
                          {"reference_type", "order"},
                          {"notes", QString("Sale %1").arg(i)},
                          {"created_at", DateTime::now().addSecs(-10000 + i).toIso()}});
        }
    });
    auto* screen = open<AccountsScreen>();
    screen->selectAccount(drawer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledger().size() == 100; }, 5000));
    EXPECT_TRUE(screen->ledgerTable()->cellText(0, 0).startsWith("Sale 249\n"));
    EXPECT_TRUE(screen->hasMorePostings());
    // The pages hold 100, 100 and the remaining 50. Each is waited for before the next is asked
    // for, so the sizes show one page per call.
    screen->loadMorePostings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledger().size() == 200; }, 5000));
    screen->loadMorePostings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledger().size() == 250; }, 5000));
    EXPECT_FALSE(screen->hasMorePostings());
    // The oldest posting in the last row, with 250 rows in all, shows that the pages join without
    // a gap or a repeat at 100 and 200.
    EXPECT_TRUE(screen->ledgerTable()->cellText(249, 0).startsWith("Sale 0\n"));
    EXPECT_EQ(screen->ledgerTable()->rowCount(), 250);
}

TEST_F(AccountsScreenTest, ClosingBalancesByNameAndAFailedReadClearsTheSpinner) {
    DailyClosing closing;
    closing.closed_at = DateTime(QDateTime(QDate(2025, 3, 14), QTime(22, 0)));
    // Three different amounts, so a closing column matched to the wrong account would show in the
    // list.
    closing.main_cash_balance = 10;
    closing.petty_cash_balance = 20;
    closing.bank_balance = 30;
    h().insertDailyClosing(closing);
    auto* screen = open<AccountsScreen>();
    // Reads the amount column in the order of the list at each call, so the same lambda serves all
    // three states below.
    const auto amounts = [&] {
        QStringList out;
        for (int r = 0; r < screen->accountList()->rowCount(); ++r)
            out << screen->accountList()->cellText(r, 1);
        return out;
    };
    screen->_loadHistoryForDate(QDate(2025, 3, 14));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000));
    // "Main Cash Drawer" holds "Main Cash"; "Petty Cash Fund" "Petty Cash"; the bank "Bank".
    EXPECT_EQ(amounts(), (QStringList{"10.00 AED", "20.00 AED", "30.00 AED"}));
    EXPECT_TRUE(screen->banner()->text().startsWith("Historical Closing Balances for 2025-03-14"));

    // With the table out of reach the read itself fails. The day also differs from the one shown,
    // so amounts left over from the 14th would be noticed: the list has to fall to zeros and the
    // loading flag has to clear.
    db()->execute("ALTER TABLE daily_closings RENAME TO daily_closings_away");
    screen->_loadHistoryForDate(QDate(2025, 3, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000));
    db()->execute("ALTER TABLE daily_closings_away RENAME TO daily_closings");
    EXPECT_TRUE(messageBar().startsWith("Error loading closing balances: "))
        << messageBar().toStdString();
    EXPECT_EQ(amounts(), (QStringList{"0.00 AED", "0.00 AED", "0.00 AED"}));
    EXPECT_TRUE(screen->banner()->text().startsWith("No closing record found for 2025-03-15"));

    // Leaving the past day brings back the live balances, which are still the opening ones as no
    // money moved.
    screen->clearClosingDate();
    EXPECT_EQ(amounts(), (QStringList{"0.00 AED", "500.00 AED", "25000.00 AED"}));
}

}  // namespace
