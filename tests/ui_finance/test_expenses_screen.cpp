/*
 * Drives the expenses screen: the entry form, the log with its period, and the edit and delete
 * dialogs behind a supervisor PIN. fill and save carry a case through the form, and expenseAt
 * makes rows that enter the store without it. An expense touches up to three places, its own row,
 * the account that paid and the supplier's due, so the tests compare these with each other.
 * Refusals are checked by their message and an unchanged store.
 */
#include <QPlainTextEdit>
#include <functional>

#include "finance_ui_fixture.h"
#include "screens/expenses/expenses_screen.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"

namespace {

// Opens the messages about a missing or bad field, each followed by a line that names the field;
// the one for the paid amount stands alone. It has to be defined before the constants that append
// to it, as those are built in the order they are written.
const QString kMandatory = "Please fill all mandatory fields / الرجاء ملء جميع الخانات";
const QString kPaid =
    "Amount paid must be between 0 and the total / المبلغ المدفوع يجب أن يكون بين صفر والإجمالي";
const QString kNoCategory =
    kMandatory + "\nChoose the category from the list / اختر التصنيف من القائمة";
const QString kBadTotal = kMandatory +
                          "\nTotal Amount: enter a number above 0 / المبلغ الإجمالي: أدخل رقماً "
                          "أكبر من صفر";

class ExpensesScreenTest : public FinanceUiTest {
protected:
    // Returns once the button is no longer busy. For refused input that may be at once, so the
    // same helper serves both outcomes. A failed ASSERT leaves this method, not the test that
    // called it.
    void save(ExpensesScreen* screen) {
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 10000));
        settle();
    }
    // An empty category or account means that none is picked, while the three text fields are
    // typed in even when empty. The screen comes back unsaved, so a test can change it first.
    ExpensesScreen* fill(const QString& category, const QString& description, const QString& total,
                         const QString& paid, const QString& account) {
        auto* screen = open<ExpensesScreen>();
        if (!category.isEmpty()) pick(screen->categoryField(), category);
        type(screen->descriptionField()->edit(), description);
        type(screen->totalField()->edit(), total);
        type(screen->paidField()->edit(), paid);
        if (!account.isEmpty()) pick(screen->accountField(), account);
        return screen;
    }
    // Paid in full from the petty account, 80 of 80, so nothing is due and no supplier is
    // involved.
    Expense expenseAt(const DateTime& when, const QString& title) {
        Expense e(2, title, 80, "Cash", accountId(kPetty), when);
        e.amount_paid = 80;
        return e;
    }
};

TEST_F(ExpensesScreenTest, BadInputGivesItsMessageAndStoresNothing) {
    // Where the total is the fault, paid is left empty so that it cannot fail as well. 50.01
    // against 50 tries the upper limit of paid by the smallest step, and -1 goes below the lower
    // one.
    const struct {
        const char* name;
        QString category, description, total, paid, account, message;
    } cases[] = {
        {"no category", "", "Water", "50", "50", "Petty", kNoCategory},
        {"a description of blanks", "Utility", "   ", "50", "50", "Petty",
         kMandatory + "\nEnter the description / أدخل البيان"},
        {"total not a number", "Utility", "Water", "fifty", "", "Petty", kBadTotal},
        {"total 0", "Utility", "Water", "0", "", "Petty", kBadTotal},
        {"negative total", "Utility", "Water", "-50", "", "Petty", kBadTotal},
        {"no account", "Utility", "Water", "50", "50", "",
         kMandatory + "\nChoose the account from the list / اختر الحساب من القائمة"},
        {"paid above the total", "Utility", "Water", "50", "50.01", "Petty", kPaid},
        {"negative paid", "Utility", "Water", "50", "-1", "Petty", kPaid},
        {"paid not a number", "Utility", "Water", "50", "all", "Petty", kPaid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = storeSnapshot(*db());
        // Each case gets a new screen, deleted at its end, so no choice or text is carried into
        // the next.
        ExpensesScreen* screen = fill(c.category, c.description, c.total, c.paid, c.account);
        save(screen);
        EXPECT_EQ(messageBar(), c.message);
        EXPECT_EQ(storeSnapshot(*db()), before);
        delete screen;
    }
}

TEST_F(ExpensesScreenTest, SavingPostsThePaidPartOnceAndResetsTheForm) {
    ExpensesScreen* screen = fill("Staff", "Overtime", "120", "", "Petty");
    screen->notesField()->edit()->setPlainText("March");
    // Two presses before any waiting, so the second arrives while the first may still be saving.
    // save() presses just once, so its waiting is written out here.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 10000));
    settle();
    EXPECT_EQ(messageBar(), "Expense logged successfully!");
    ASSERT_EQ(count("expenses"), 1);
    const Expense e = Expense::fromMap(*db()->first("expenses"));
    EXPECT_EQ(e.category_id, 3);
    EXPECT_DOUBLE_EQ(e.amount_paid, 0);  // empty paid is 0: everything is due
    EXPECT_DOUBLE_EQ(e.due_amount, 120);
    EXPECT_FALSE(e.supplier_id);
    EXPECT_EQ(e.notes, "March");
    // Nothing was paid, so the petty account keeps its 500 and the whole 120 is recorded as due.
    EXPECT_DOUBLE_EQ(balance(kPetty), 500);
    // After a save the form drops its choices as well as its text, so the next expense cannot take
    // over the last category or account unnoticed.
    EXPECT_FALSE(screen->selectedCategoryId());
    EXPECT_FALSE(screen->selectedAccountId());
    EXPECT_TRUE(screen->descriptionField()->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loggedExpenses().size() == 1; }, 5000));
    // The time comes from the stored row, not from the clock, so a minute passing during the test
    // makes no difference.
    EXPECT_EQ(screen->logTable()->cellText(0, 0),
              "Overtime\nCat: Staff | Account: Petty Cash Fund | Mode: Cash\n" +
                  e.created_at.toQDateTime().toString("yyyy-MM-dd HH:mm") + "\nNotes: March");
    EXPECT_EQ(screen->logTable()->cellText(0, 2), "Due: 120.00 AED");
}

TEST_F(ExpensesScreenTest, EditingAQuickExpenseKeepsItsSuppliersDue) {
    const qint64 dairy = supplierId("Fresh Dairy Supplies");
    // Of 100, 40 is paid, so the supplier is owed 60 and the petty account is left with 460. Those
    // are the figures the edit starts from.
    await(s.quickAddExpense(accountId(kPetty), 5, "", "Cash", dairy, 100, 40, "Ice delivery"));
    ASSERT_DOUBLE_EQ(supplierBalance("Fresh Dairy Supplies"), 60);
    auto* screen = open<ExpensesScreen>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loggedExpenses().size() == 1; }, 5000));

    FormDialog* edit = screen->_showEditExpenseDialog(screen->loggedExpenses()[0]);
    type(edit->findChild<QLineEdit*>("editTitle"), "   ");
    // The supervisor is asked before the input is judged, so even a blank title needs the PIN
    // first. The dialog then stays open with its error, and the second attempt uses it again.
    QTest::mouseClick(edit->confirmButton(), Qt::LeftButton);
    passSupervisorCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->confirmButton()->isBusy(); }, 5000));
    EXPECT_EQ(edit->errorText(),
              "Invalid inputs / الخانات غير صالحة\nEnter the expense title / "
              "أدخل عنوان المصروف");

    type(edit->findChild<QLineEdit*>("editTitle"), "  Ice delivery  ");
    type(edit->findChild<QLineEdit*>("editPaid"), "50");
    QTest::mouseClick(edit->confirmButton(), Qt::LeftButton);
    passSupervisorCheck();  // asked again at the next press
    ASSERT_TRUE(gone("EditExpenseDialog"));
    settle();
    const Expense stored = Expense::fromMap(*db()->first("expenses"));
    EXPECT_EQ(stored.supplier_id, dairy);
    EXPECT_EQ(stored.title, "Ice delivery");
    // Paid goes from 40 to 50, so the due falls to 100 - 50 = 50 and the petty account to 500 - 50
    // = 450. Both hold only if the old 40 is replaced, not added to. Dropping the supplier in the
    // edit would lose the link to that due.
    EXPECT_DOUBLE_EQ(supplierBalance("Fresh Dairy Supplies"), 50);
    EXPECT_DOUBLE_EQ(balance(kPetty), 450);
    expectBooksBalance();
}

TEST_F(ExpensesScreenTest, TheLogReadsThePickedPeriodFromTheStore) {
    const DateTime sixtyDaysAgo = DateTime::now().addDays(-60);
    h().insertExpense(expenseAt(sixtyDaysAgo, "Old water bill"));
    h().insertExpense(expenseAt(DateTime::now(), "Today's bill"));
    await(s.refreshData());
    // The refreshed state holds one of the two expenses, so a log that merely filtered this list
    // could not show the old one.
    ASSERT_EQ(s.expenses.size(), 1);
    auto* screen = open<ExpensesScreen>();
    // The same day at both ends: a period includes its first and last day.
    screen->setPeriod(sixtyDaysAgo.date(), sixtyDaysAgo.date());
    // The title is part of the condition because today's bill alone already makes a log of one
    // row, so the size could be right before the new period has been read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !screen->isLogLoading() && screen->loggedExpenses().size() == 1 &&
                   screen->loggedExpenses()[0].title == "Old water bill";
        },
        5000));
    EXPECT_DOUBLE_EQ(screen->totalPaid(), 80);
}

TEST_F(ExpensesScreenTest, DeletingAsksThePinThenConfirmsAndRefunds) {
    h().insertExpense(expenseAt(DateTime::now(), "Courier"));
    await(s.refreshData());
    auto* screen = open<ExpensesScreen>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loggedExpenses().size() == 1; }, 5000));
    // A refused PIN says so and deletes nothing.
    screen->_deleteExpense(screen->loggedExpenses()[0].id.value());
    // Stands for a supervisor who gives up: the deletion has to end here, before its own question
    // appears.
    dialog("PinVerifyDialog")->done(QDialog::Rejected);
    ASSERT_TRUE(gone("PinVerifyDialog"));
    pumpEvents(20);
    EXPECT_EQ(messageBar(), "Supervisor PIN Required / تفويض أمني مطلوب");
    EXPECT_EQ(count("expenses"), 1);
    // A fresh start after the refusal: the PIN comes first, then the question, and the row goes
    // after both.
    screen->_deleteExpense(screen->loggedExpenses()[0].id.value());
    passSupervisorCheck();
    auto* ask = qobject_cast<ConfirmDialog*>(dialog("DeleteExpenseDialog"));
    ASSERT_NE(ask, nullptr);
    confirm(ask);
    ASSERT_TRUE(gone("DeleteExpenseDialog"));
    EXPECT_EQ(messageBar(), "Expense deleted successfully.");
    EXPECT_EQ(count("expenses"), 0);
    // Back at the opening 500. The books are checked too, so the refund has to exist as a posting
    // and not just as a changed balance.
    EXPECT_DOUBLE_EQ(balance(kPetty), 500);
    expectBooksBalance();
}

TEST_F(ExpensesScreenTest, TypedButNotPickedChoosesNothing) {
    const struct {
        const char* name;
        // Types into one field of a form that is otherwise complete, so the choice made before is
        // the one thing that can go missing.
        std::function<void(ExpensesScreen*)> typeOver;
        QString message;
    } cases[] = {
        {"category", [&](ExpensesScreen* e) { type(e->categoryField()->lineEdit(), "Rent"); },
         kNoCategory},
        {"account", [&](ExpensesScreen* e) { type(e->accountField()->lineEdit(), "Bank"); },
         kMandatory + "\nChoose the account from the list / اختر الحساب من القائمة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = storeSnapshot(*db());
        // Starts from valid picks, so the refusal shows that typing over a field drops its earlier
        // choice instead of saving it behind the new text.
        ExpensesScreen* screen = fill("Utility", "Water", "50", "50", "Petty");
        c.typeOver(screen);
        save(screen);
        EXPECT_EQ(messageBar(), c.message);
        EXPECT_EQ(storeSnapshot(*db()), before);
        delete screen;
    }
    // Picked after typing: the new choice is stored.
    ExpensesScreen* screen = fill("Utility", "Water", "50", "50", "Petty");
    // The account moves from Petty to Bank by a real pick, so the bank pays the 50 and Petty keeps
    // its 500.
    pick(screen->accountField(), "Bank");
    save(screen);
    EXPECT_EQ(messageBar(), "Expense logged successfully!");
    EXPECT_DOUBLE_EQ(balance(kBank), 25000 - 50);
    EXPECT_DOUBLE_EQ(balance(kPetty), 500);
}

}  // namespace
