// Pictures of the five finance screens with some data, in English and Arabic, wide and narrow,
// for a look by eye; the narrow ones also check that the two-section screens turn into tabs.
#include "finance_ui_fixture.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/customers/credit_ledger_screen.h"
#include "screens/expenses/expenses_screen.h"
#include "screens/purchases/purchases_screen.h"
#include "screens/purchases/suppliers_screen.h"
#include "support/screenshot.h"
#include "widgets/two_section_layout.h"

namespace {

// The test body checks only row counts and the layout. The waits on row counts keep a picture from
// being taken before its screen has read its data.
class FinanceScreenshotsTest : public FinanceUiTest {
protected:
    // Stores two purchases, two expenses, a supplier payment and a transfer. Five of these move
    // money in the bank account: 100 and 90 paid on purchases, 25 to a supplier, 250 for an
    // expense and 40 transferred out. The accounts screen below waits for exactly those five
    // ledger rows, so a new bank entry here changes that number too.
    void storeSample() {
        const qint64 dairy = supplierId("Fresh Dairy Supplies");
        // 35 x 5.00 makes the total of 175; 100 is paid now and 75 stays due, which the payment of
        // 25 below brings down to 50.
        Purchase p(175, "Cash", accountId(kBank), DateTime::now());
        p.supplier_id = dairy;
        p.supplier_name = "Fresh Dairy Supplies";
        p.amount_paid = 100;
        p.due_amount = 75;
        p.notes = "Invoice FD-2291";
        h().insertMaterialPurchase(
            p,
            {Row{{"item_id", item("100001").id.value()}, {"quantity", 35.0}, {"unit_cost", 5.0}}});
        h().recordSupplierPayment(accountId(kBank), "cheque 12", "Bank", dairy, 25);
        // Paid from the petty cash, so it adds no row to the bank ledger.
        Expense e(2, "DEWA electricity", 320, "Cash", accountId(kPetty), DateTime::now());
        e.amount_paid = 300;
        e.due_amount = 20;
        h().insertExpense(e);
        // Arabic names beside Latin and numeric runs: a phone, dates, amounts, a transfer.
        Supplier noor(QStringLiteral("مؤسسة النور للتجارة"));
        noor.phone = QStringLiteral("050-1234567");
        noor.address = QStringLiteral("ديرة، دبي");
        const qint64 noorId = h().insertSupplier(noor);
        Purchase q(108, "Cash", accountId(kBank), DateTime::now().addSecs(-60));
        q.supplier_id = noorId;
        q.supplier_name = noor.name;
        q.amount_paid = 90;
        q.due_amount = 18;
        q.notes = QStringLiteral("فاتورة رقم 4471");
        h().insertMaterialPurchase(
            q,
            {Row{{"item_id", item("100002").id.value()}, {"quantity", 12.0}, {"unit_cost", 9.0}}});
        Expense f(4, QStringLiteral("صيانة المكيف"), 250, "Bank", accountId(kBank),
                  DateTime::now().addSecs(-120));
        f.amount_paid = 250;
        h().insertExpense(f);
        h().transferFunds(accountId(kBank), QStringLiteral("تحويل أسبوعي"), accountId(kPetty), 40);
        // The writes above go straight to the store; the refresh brings the state the screens
        // share up to date with them.
        await(s.refreshData());
    }
};

TEST_F(FinanceScreenshotsTest, EveryScreenInBothLanguagesWideAndNarrow) {
    // Stored once, before the language loop, so the expected counts are the same in both passes.
    storeSample();
    for (const QString& language : {QString("en"), QString("ar")}) {
        setLanguage(language);
        auto* purchases = open<PurchasesScreen>();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return purchases->loggedPurchases().size() == 2; }, 5000));
        // This row only fills the form for the picture. It is never saved and goes away with the
        // screen.
        purchases->_addItemRow();
        pick(purchases->itemRows()[0].picker, "milk");
        purchases->openPurchase(purchases->loggedPurchases()[1].id.value());
        saveScreenshot(window.get(), "finance_purchases_" + language);
        delete purchases;

        auto* suppliers = open<SuppliersScreen>();
        suppliers->selectSupplier(supplierId("مؤسسة النور للتجارة"));
        // No row count is awaited here, so the events get a fixed short time to bring in the
        // supplier's details.
        pumpEvents(50);
        saveScreenshot(window.get(), "finance_suppliers_" + language);
        delete suppliers;

        auto* expenses = open<ExpensesScreen>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return expenses->loggedExpenses().size() == 2; }, 5000));
        saveScreenshot(window.get(), "finance_expenses_" + language);
        delete expenses;

        auto* accounts = open<AccountsScreen>();
        accounts->selectAccount(accountId(kBank));
        ASSERT_TRUE(QTest::qWaitFor([&] { return accounts->ledger().size() == 5; }, 5000));
        saveScreenshot(window.get(), "finance_accounts_" + language);
        delete accounts;

        auto* credit = open<CreditLedgerScreen>();
        credit->selectCustomer(db()->first("customers", {.where = "name = 'Customer Two'"})
                                   ->value(u"id")
                                   .toLongLong());
        // storeSample writes nothing for customers: these two rows are data the fixture already
        // had.
        ASSERT_TRUE(QTest::qWaitFor([&] { return credit->ledgerRows().size() == 2; }, 5000));
        saveScreenshot(window.get(), "finance_credit_" + language);
        delete credit;
    }

    setLanguage("en");
    // The loop ends in Arabic at full width, so the language is set back and the window narrowed
    // before the screens below are built.
    window->resize(740, 720);
    auto* expenses = open<ExpensesScreen>();
    pumpEvents(50);
    EXPECT_FALSE(expenses->sections()->isSideBySide());
    saveScreenshot(window.get(), "finance_expenses_narrow");
    delete expenses;
    auto* accounts = open<AccountsScreen>();
    pumpEvents(50);
    EXPECT_FALSE(accounts->sections()->isSideBySide());
    delete accounts;
    // Back at 1280 a two-section screen must lie side by side again, which shows that the width
    // decides and that the checks above do not pass for a layout that is always tabs.
    window->resize(1280, 720);
    auto* wide = open<PurchasesScreen>();
    pumpEvents(50);
    EXPECT_TRUE(wide->sections()->isSideBySide());
}

}  // namespace
