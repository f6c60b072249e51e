/*
 * Expenses are stored, edited, deleted and listed through h, and each step is checked against
 * account balances, supplier balances and posting rows. The paid part of an expense leaves an
 * account and gets a posting, while the due part raises the balance of its supplier, if it has
 * one. An edit replaces the old posting, whereas a delete keeps it and adds a reversing one. The
 * cases within a test share one database, so expected figures are either changes from a value read
 * just before or totals that follow from the preceding calls.
 */
#include "finance_fixture.h"

namespace {

// Reads the row straight from the table instead of through getExpenses, and throws when it is
// absent so that a test stops there.
Expense storedExpense(Store& db, qint64 id) {
    const auto row = db.first("expenses", {.where = "id = ?", .args = {id}});
    if (!row) throw AppError("no expense");
    return Expense::fromMap(*row);
}

TEST_F(FinanceTest, ExpenseStoresItsRowOwesTheDuePartAndPostsThePaidPart) {
    struct Case {
        const char* name;
        double paid, due;
        bool supplier;
        double dairyRise;
    };
    // The rise in debt equals the due part when there is a supplier and the part is positive. With
    // 50 due and no supplier, nobody is owed anything.
    const std::vector<Case> cases = {
        {"paid and owed", 120, 30, true, 30},
        {"fully paid", 150, 0, true, 0},
        {"on credit", 0, 150, true, 150},
        {"owed to no supplier", 100, 50, false, 0},
        {"negative parts move nothing", -1, -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Balances carry over from case to case, so each case compares with what it found.
        const double petty = balance(kPetty), owed = supplierBalance(dairy);
        const int rows = count("account_transactions");
        Expense e = expenseOf("Electricity bill", 150, c.paid, c.due, kPetty,
                              c.supplier ? std::optional<qint64>(dairy) : std::nullopt);
        e.notes = "March";
        const qint64 id = h.insertExpense(e);

        // The caller's copy has no id until now; with it set, the whole record must come back
        // equal, notes included.
        e.id = id;
        EXPECT_EQ(storedExpense(*db, id), e);
        const bool posts = c.paid > 0;
        EXPECT_DOUBLE_EQ(balance(kPetty), petty - (posts ? c.paid : 0));
        EXPECT_DOUBLE_EQ(supplierBalance(dairy), owed + c.dairyRise);
        EXPECT_EQ(count("account_transactions"), rows + (posts ? 1 : 0));
        // A posting reads as account, type, amount, reference type and notes. For the first case
        // that is 120 out of account 2, and a case with nothing paid expects an empty list.
        EXPECT_EQ(postingsOf("expense", id),
                  posts ? QStringList{QString("2|Cash-Out|%1|expense|Expense ID #%2: "
                                              "Electricity bill")
                                          .arg(c.paid)
                                          .arg(id)}
                        : QStringList{});
    }
    expectBooksBalance();
}

TEST_F(FinanceTest, ExpenseThatCannotBePaidStoresNothing) {
    // The first expense is paid from account 99 and the second is owed to supplier 77, neither of
    // which exists. The second pays nothing, so its error has to come from the supplier side.
    for (const Expense& e :
         {expenseOf("Rent", 100, 100, 0, 99), expenseOf("Rent", 100, 0, 100, kDrawer, 77)}) {
        const QStringList before = snapshot();
        EXPECT_NE(appErrorOf([&] { h.insertExpense(e); }), "(no error)");
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(FinanceTest, EditingAnExpenseReplacesItsPostingAndMovesTheMoneySide) {
    // Petty cash goes from 500 to 450 and the dairy is owed 20. The edit must bring both back
    // before it charges 30 to the bank and 10 to the other supplier.
    const qint64 id = h.insertExpense(expenseOf("Electricity", 70, 50, 20, kPetty, dairy));
    Expense edit = expenseOf("Electricity (corrected)", 40, 30, 10, kBank, city);
    edit.id = id;
    // Changed so that the comparison of the stored row also covers the category.
    edit.category_id = 4;
    h.updateExpense(edit);

    EXPECT_DOUBLE_EQ(balance(kPetty), 500);
    EXPECT_DOUBLE_EQ(balance(kBank), 25000 - 30);
    EXPECT_DOUBLE_EQ(supplierBalance(dairy), 0);
    EXPECT_DOUBLE_EQ(supplierBalance(city), 10);
    // One row, not three: the old posting is gone and giving back the 50 leaves no row.
    EXPECT_EQ(count("account_transactions"), 1);
    EXPECT_EQ(postingsOf("expense", id),
              QStringList{QString("3|Cash-Out|30|expense|Updated Expense ID #%1: Electricity "
                                  "(corrected)")
                              .arg(id)});
    EXPECT_EQ(storedExpense(*db, id), edit);
    expectBooksBalance();

    // Without a paid part or a supplier, the edit just undoes: the bank regains 30, the city
    // supplier loses its 10 and no posting remains.
    Expense unpaid = expenseOf("Electricity", 40, 0, 40, kBank, std::nullopt);
    unpaid.id = id;
    h.updateExpense(unpaid);
    EXPECT_DOUBLE_EQ(balance(kBank), 25000);
    EXPECT_DOUBLE_EQ(supplierBalance(city), 0);
    EXPECT_EQ(count("account_transactions"), 0);
    expectBooksBalance();

    Expense missing = unpaid;
    missing.id = id + 1;
    const QStringList before = snapshot();
    // An unknown id and an expense with no id set are both ignored without an error.
    h.updateExpense(missing);
    h.updateExpense(expenseOf("never stored", 1, 1, 0, kDrawer));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FinanceTest, DeletingAnExpenseRefundsItWithAReversingRowAndKeepsItsPosting) {
    const qint64 id = h.insertExpense(expenseOf("Cleaning", 80, 50, 30, kDrawer, dairy));
    EXPECT_EQ(h.deleteExpense(id), 1);

    EXPECT_FALSE(db->first("expenses", {.where = "id = ?", .args = {id}}));
    // The drawer pays 50 and gets 50 back, ending where it began.
    EXPECT_DOUBLE_EQ(balance(kDrawer), 0);
    EXPECT_DOUBLE_EQ(supplierBalance(dairy), 0);
    // The reversing row carries its own reference type, so the original posting can still be found
    // unchanged under "expense".
    EXPECT_EQ(postingsOf("expense", id),
              QStringList{QString("1|Cash-Out|50|expense|Expense ID #%1: Cleaning").arg(id)});
    EXPECT_EQ(postingsOf("expense_deleted", id),
              QStringList{"1|Cash-In|50|expense_deleted|Deleted Expense Refund: Cleaning"});
    expectBooksBalance();

    // A second delete returns 0 and must not refund again.
    const QStringList before = snapshot();
    EXPECT_EQ(h.deleteExpense(id), 0);
    EXPECT_EQ(snapshot(), before);

    // Nothing was paid, so there is nothing to refund: the debt of 60 goes, and no reversing row
    // appears.
    const qint64 unpaid = h.insertExpense(expenseOf("Repairs", 60, 0, 60, kDrawer, city));
    EXPECT_EQ(h.deleteExpense(unpaid), 1);
    EXPECT_DOUBLE_EQ(supplierBalance(city), 0);
    EXPECT_TRUE(postingsOf("expense_deleted", unpaid).isEmpty());
}

TEST_F(FinanceTest, ExpensesOfAPeriodIncludeItsStartAndExcludeItsEnd) {
    const QDate day(2024, 3, 10);
    const DateTime start = DateTime::fromDate(day), end = DateTime::fromDate(day.addDays(1));
    // With nothing paid and no supplier, the time of creation is what sets these expenses apart.
    auto at = [&](const DateTime& when) {
        Expense e = expenseOf("Water", 5, 0, 0, kDrawer);
        e.created_at = when;
        return h.insertExpense(e);
    };
    const qint64 first = at(start);
    const qint64 noon = at(start.addSecs(12 * 3600));
    // One expense exactly on the end and one a microsecond before the start, the nearest misses on
    // either side.
    at(end);
    at(start.addMicros(-1));

    QList<qint64> ids;
    for (const Expense& e : h.getExpenses(start, end)) ids << e.id.value_or(0);
    // The noon expense comes first because the list runs from newest to oldest.
    EXPECT_EQ(ids, (QList<qint64>{noon, first}));
    EXPECT_TRUE(h.getExpenses(start.addDays(5), end.addDays(5)).isEmpty());
}

}  // namespace
