/*
 * Two tests check the bookkeeping operations of the store as a whole. The first plants a database
 * trigger that makes each operation fail and compares a snapshot of the tables before and after,
 * so a missing rollback shows up as a difference. The second runs 600 random operations while
 * keeping its own model of stock, supplier debt and stored records, then compares that model with
 * the database once at the end. In both, the model or snapshot has to be taken in step with the
 * calls on h, since later expectations build on everything stored before.
 */
#include <functional>
#include <random>

#include "finance_fixture.h"

namespace {

// Each operation fails at its last statement: every table must be as it was before.
TEST_F(FinanceTest, AnOperationThatFailsAtItsLastStatementLeavesEveryTableAsItWas) {
    const qint64 milk = itemId("100001"), bread = itemId("100002");
    const qint64 two = 2;
    auto purchase = [&] {
        // Paid and due are both above zero and there are two lines, so one call touches the
        // account, the supplier, the stock and the line rows. A rollback that forgot one of them
        // would be caught.
        return h.insertMaterialPurchase(
            purchaseOf(200, 80, 120, kPetty, dairy),
            {purchaseLine(milk, 2, 30, 6.0), purchaseLine(bread, 4, 3)});
    };
    auto expense = [&] { return h.insertExpense(expenseOf("Gas", 90, 60, 30, kPetty, city)); };
    struct Case {
        const char* name;
        const char* trigger;
        std::function<qint64()> setup;
        std::function<void(qint64)> op;
    };
    // Edits and deletes need a stored record, so their setup inserts one and hands its id to op.
    // The other cases return 0 and ignore it. For the transfer, the WHEN clause leaves a Cash-Out
    // row alone and fires on the Cash-In row, so money has already left one account when the
    // failure comes.
    const std::vector<Case> cases = {
        {"record a purchase", "BEFORE INSERT ON account_transactions", [] { return qint64(0); },
         [&](qint64) { purchase(); }},
        {"edit a purchase", "BEFORE UPDATE ON purchases", purchase,
         [&](qint64 id) {
             // Amounts, account and supplier all differ from the stored purchase, so the edit has
             // old effects to undo as well as new ones to apply.
             Purchase p = purchaseOf(200, 150, 50, kBank, city, QString("edited"));
             p.id = id;
             h.updateMaterialPurchase(p);
         }},
        {"delete a purchase", "BEFORE DELETE ON purchases", purchase,
         [&](qint64 id) { h.deleteMaterialPurchase(id); }},
        {"record an expense", "BEFORE INSERT ON account_transactions", [] { return qint64(0); },
         [&](qint64) { expense(); }},
        {"edit an expense", "BEFORE UPDATE ON expenses", expense,
         [&](qint64 id) {
             Expense e = expenseOf("Gas", 90, 90, 0, kBank, dairy);
             e.id = id;
             h.updateExpense(e);
         }},
        {"delete an expense", "BEFORE DELETE ON expenses", expense,
         [&](qint64 id) { h.deleteExpense(id); }},
        {"transfer", "BEFORE INSERT ON account_transactions WHEN NEW.type = 'Cash-In'",
         [] { return qint64(0); }, [&](qint64) { h.transferFunds(kBank, "n", kPetty, 300); }},
        {"pay a supplier", "BEFORE INSERT ON account_transactions", [] { return qint64(0); },
         [&](qint64) { h.recordSupplierPayment(kDrawer, "n", "Cash", dairy, 40); }},
        {"take an instalment", "BEFORE INSERT ON account_transactions", [] { return qint64(0); },
         [&](qint64) { h.recordLedgerPayment(kDrawer, two, "n", 40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = c.setup();
        // Taken after setup, so the stored record belongs to the state that must survive.
        const QStringList before = snapshot();
        {
            // The inner block ends the trigger object's life before the next case, whose setup may
            // itself insert into the same table.
            FailingTrigger fail(*db, c.trigger);
            try {
                c.op(id);
                // ADD_FAILURE records the failure without leaving the test, so the remaining cases
                // still run.
                ADD_FAILURE() << "the operation did not fail";
            } catch (const StoreError& e) {
                // The text tells the planted failure from an unrelated store error.
                EXPECT_TRUE(e.message().contains("boom")) << e.message().toStdString();
            }
        }
        EXPECT_EQ(snapshot(), before);
    }
}

// A long run of every operation: the accounts, the suppliers and the stock always agree with
// the rows that explain them.
TEST_F(FinanceTest, AccountsSuppliersAndStockStayExplainedByTheirRows) {
    // The fixed seed makes a failing run repeatable with the same toolchain and standard library.
    std::mt19937 rng(20240310);
    // Gives 0 to n - 1 and needs n of at least 1, which is why picking from a hash of records is
    // guarded by isEmpty() below.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Multiples of 2.5 are exact in binary, so sums of them gather no rounding error in the model.
    auto money = [&] { return pick(41) * 2.5; };  // 0 .. 100, paid or due often 0
    const QList<qint64> items = {itemId("100001"), itemId("100002"), itemId("200001")};
    const QList<qint64> accounts = {kDrawer, kPetty, kBank};
    const QList<std::optional<qint64>> suppliers = {std::nullopt, dairy, city};

    // Stock starts from the real figures. Debt starts empty, which reads as 0 for a supplier never
    // touched.
    QHash<qint64, double> stockOf, owed;  // expected figures
    for (qint64 i : items) stockOf[i] = stock(i);
    // What the model must remember of a stored record to undo its effect on a later edit or
    // delete. Expenses leave pieces empty.
    struct Live {
        std::optional<qint64> supplier;
        double due;
        QList<std::pair<qint64, double>> pieces;
    };
    QHash<qint64, Live> purchases, expenses;
    // A due part counts only with a supplier and above zero. Sign 1 applies a record and -1 takes
    // it back, so an edit is a -1 with the old values followed by a 1 with the new.
    auto owe = [&](const std::optional<qint64>& s, double due, int sign) {
        if (s && due > 0) owed[*s] += sign * due;
    };

    for (int step = 0; step < 600; ++step) {
        const int op = pick(9);
        // Draws 0 to 2 concern purchases, 3 to 5 expenses, and 6 to 8 payments between accounts
        // and parties. With no purchase stored, an edit or delete draw becomes an insert.
        if (op == 0 || (op <= 2 && purchases.isEmpty())) {
            const auto supplier = suppliers[pick(3)];
            Rows lines;
            Live live{supplier, money(), {}};
            // Counts down from 0, 1 or 2, which gives one to three lines. The same item may come
            // up twice in a purchase.
            for (int n = pick(3); n >= 0; --n) {
                const qint64 item = items[pick(3)];
                // Four packings of 6 raise the stock by 24 pieces, and the same 24 must come off
                // again on deletion.
                const double qty = 1 + pick(10), pcs = pick(2) ? 1 : 6;
                lines << purchaseLine(item, qty, 1 + pick(20), pcs);
                live.pieces << std::pair{item, qty * pcs};
                stockOf[item] += qty * pcs;
            }
            // The due part was drawn beforehand because the model needs it too. The paid part and
            // the account are drawn inside the call and not kept, as no expected account balance
            // is modelled.
            const qint64 id = h.insertMaterialPurchase(
                purchaseOf(200, money(), live.due, accounts[pick(3)], supplier), lines);
            owe(supplier, live.due, 1);
            purchases.insert(id, live);
        } else if (op == 1) {
            const qint64 id = purchases.keys()[pick(purchases.size())];
            // A reference into the hash, so nothing may be inserted into purchases while it is in
            // use.
            Live& live = purchases[id];
            // The old debt is taken back before supplier and due are overwritten. An edit leaves
            // stockOf alone because it does not change the lines.
            owe(live.supplier, live.due, -1);
            live.supplier = suppliers[pick(3)];
            live.due = money();
            owe(live.supplier, live.due, 1);
            Purchase p = purchaseOf(200, money(), live.due, accounts[pick(3)], live.supplier);
            p.id = id;
            h.updateMaterialPurchase(p);
        } else if (op == 2) {
            const qint64 id = purchases.keys()[pick(purchases.size())];
            // take() returns a copy and removes the entry, so the values outlive it.
            const Live live = purchases.take(id);
            owe(live.supplier, live.due, -1);
            for (const auto& [item, pieces] : live.pieces) stockOf[item] -= pieces;
            h.deleteMaterialPurchase(id);
        } else if (op == 3 || (op <= 5 && expenses.isEmpty())) {
            Live live{suppliers[pick(3)], money(), {}};
            const qint64 id = h.insertExpense(
                expenseOf("Run", 100, money(), live.due, accounts[pick(3)], live.supplier));
            owe(live.supplier, live.due, 1);
            expenses.insert(id, live);
        } else if (op == 4) {
            const qint64 id = expenses.keys()[pick(expenses.size())];
            Live& live = expenses[id];
            owe(live.supplier, live.due, -1);
            live.supplier = suppliers[pick(3)];
            live.due = money();
            owe(live.supplier, live.due, 1);
            Expense e = expenseOf("Run", 100, money(), live.due, accounts[pick(3)], live.supplier);
            e.id = id;
            h.updateExpense(e);
        } else if (op == 5) {
            const qint64 id = expenses.keys()[pick(expenses.size())];
            // The debt must be taken back before remove(), which destroys the values it is read
            // from.
            owe(expenses[id].supplier, expenses[id].due, -1);
            expenses.remove(id);
            EXPECT_EQ(h.deleteExpense(id), 1);
        } else if (op == 6) {
            // Both accounts may be the same and the amount may be 0; neither stock nor supplier
            // debt changes.
            h.transferFunds(accounts[pick(3)], "t", accounts[pick(3)], money());
        } else if (op == 7) {
            const qint64 s = pick(2) ? dairy : city;
            const double amount = money();
            h.recordSupplierPayment(accounts[pick(3)], "p", "Cash", s, amount);
            // No check for a debt here: paying more than is owed takes the expected balance below
            // zero.
            owed[s] -= amount;
        } else {
            h.recordLedgerPayment(accounts[pick(3)], 1 + pick(3), "l", money());
        }
    }

    // Account balances have no model of their own in this test, so this call is what covers them.
    expectBooksBalance();
    for (qint64 s : {dairy, city}) EXPECT_NEAR(supplierBalance(s), owed.value(s), 1e-6) << s;
    for (qint64 i : items) EXPECT_NEAR(stock(i), stockOf.value(i), 1e-9) << i;
    // Equal counts show that each delete removed its row and that edits added none.
    EXPECT_EQ(count("purchases"), purchases.size());
    EXPECT_EQ(count("expenses"), expenses.size());
}

}  // namespace
