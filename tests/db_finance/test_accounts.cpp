/*
 * Tests the movements of money between accounts, suppliers and customers, and the upkeep of
 * customer and supplier records. Most tests make a call on the helper, then check the balances,
 * the posting rows and the record that the call wrote. Many end with expectBooksBalance(), which
 * ties the account balances to the postings. Refused calls are checked with a snapshot of the
 * whole store taken before and after. The last test hands infinite and NaN amounts to a range of
 * writing calls.
 */
#include "finance_fixture.h"

#include <functional>
#include <limits>

namespace {

TEST_F(FinanceTest, TransferTakesFromOneAccountAndGivesToTheOtherWithTwoRows) {
    struct Case {
        const char* name;
        qint64 from, to;
        double amount;
        QString notes;
        // The expected change of each balance, not the balance itself, since the cases run one
        // after another on the same accounts.
        double drawerMove, pettyMove;
        QStringList rows;
    };
    // The drawer opens at 0, so the first case takes it to -200: a transfer may overdraw an
    // account. In the second, the 75 leaves and returns to the same account, which changes no
    // balance but still writes both rows.
    const std::vector<Case> cases = {
        {"drawer to petty cash",
         kDrawer,
         kPetty,
         200,
         "float top-up",
         -200,
         200,
         {"1|Cash-Out|200|transfer|Transfer to account ID #2: float top-up",
          "2|Cash-In|200|transfer|Transfer from account ID #1: float top-up"}},
        {"one account to itself",
         kPetty,
         kPetty,
         75,
         "noop",
         0,
         0,
         {"2|Cash-Out|75|transfer|Transfer to account ID #2: noop",
          "2|Cash-In|75|transfer|Transfer from account ID #2: noop"}},
        {"empty notes",
         kPetty,
         kDrawer,
         10,
         "",
         10,
         -10,
         {"2|Cash-Out|10|transfer|Transfer to account ID #1: ",
          "1|Cash-In|10|transfer|Transfer from account ID #2: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves only the two rows of this case to compare. The balances keep the effect of
        // earlier cases, so they no longer agree with the remaining postings, and
        // expectBooksBalance() cannot be used in this test.
        db->remove("account_transactions");
        const double drawer = balance(kDrawer), petty = balance(kPetty);
        // The notes stand between the two accounts in the argument list. The result is the id of
        // the Cash-Out row, as checked below.
        const qint64 outId = h.transferFunds(c.from, c.notes, c.to, c.amount);
        EXPECT_DOUBLE_EQ(balance(kDrawer), drawer + c.drawerMove);
        EXPECT_DOUBLE_EQ(balance(kPetty), petty + c.pettyMove);
        EXPECT_DOUBLE_EQ(balance(kBank), 25000);
        EXPECT_EQ(postingsOf("transfer", std::nullopt), c.rows);  // no reference id
        const Rows written =
            db->rawQuery("SELECT id, account_id, created_at FROM account_transactions ORDER BY id");
        ASSERT_EQ(written.size(), 2);
        EXPECT_EQ(written[0].value(u"id").toLongLong(), outId);
        EXPECT_EQ(written[0].value(u"account_id").toLongLong(), c.from);
        EXPECT_EQ(written[1].value(u"account_id").toLongLong(), c.to);
        // Both halves carry one time, so they read as a single event.
        EXPECT_EQ(written[0].value(u"created_at"), written[1].value(u"created_at"));
    }
}

TEST_F(FinanceTest, TransferWithAMissingAccountMovesNothing) {
    // The missing account is tried on both sides. When it is the receiver, the sender exists and
    // could already have been charged, so the snapshot shows that nothing of a failed transfer
    // remains.
    for (const auto& [from, to] : {std::pair<qint64, qint64>{kDrawer, 99}, {99, kDrawer}}) {
        const QStringList before = snapshot();
        EXPECT_EQ(appErrorOf([&] { h.transferFunds(from, "x", to, 50); }),
                  "Account #99 not found: the payment was not stored");
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(FinanceTest, SupplierPaymentLowersTheSupplierAndThePayingAccount) {
    // Sets a debt to pay off: 500 - 100 - 300 leaves the 100 expected below.
    setSupplierBalance(dairy, 500);
    const qint64 older = h.recordSupplierPayment(kBank, "first", "Bank", dairy, 100);
    // Taken just before the second payment, as a lower bound for the time stored with it.
    const DateTime before = DateTime::now();
    const qint64 id = h.recordSupplierPayment(kDrawer, "cheque 12", "Cash", dairy, 300);

    EXPECT_DOUBLE_EQ(supplierBalance(dairy), 100);
    // The drawer opened at 0, so a payment may take it below zero, just as a transfer may.
    EXPECT_DOUBLE_EQ(balance(kDrawer), -300);
    EXPECT_DOUBLE_EQ(balance(kBank), 24900);
    // The posting points back to the payment through its id, which is why the lookup by that id
    // finds just this one and not the earlier payment from the bank.
    EXPECT_EQ(postingsOf("supplier_payment", id),
              QStringList{"1|Cash-Out|300|supplier_payment|Payment to Supplier. Notes: cheque 12"});

    const Rows payments = h.getSupplierPayments(dairy);
    ASSERT_EQ(payments.size(), 2);
    // Newest first, although the older payment was stored before it.
    EXPECT_EQ(payments[0].value(u"id").toLongLong(), id);
    EXPECT_EQ(payments[1].value(u"id").toLongLong(), older);
    const Row& p = payments[0];
    // Names and order of the columns are both fixed here, so adding or moving a column in the
    // query fails this check.
    EXPECT_EQ(p.names(), (QStringList{"id", "supplier_id", "amount", "payment_method", "account_id",
                                      "notes", "created_at"}));
    EXPECT_EQ(p.value(u"supplier_id").toLongLong(), dairy);
    EXPECT_DOUBLE_EQ(p.value(u"amount").toDouble(), 300);
    EXPECT_EQ(p.value(u"payment_method").toString(), "Cash");
    EXPECT_EQ(p.value(u"account_id").toLongLong(), kDrawer);
    EXPECT_EQ(p.value(u"notes").toString(), "cheque 12");
    EXPECT_LE(before, *DateTime::parse(p.value(u"created_at").toString()));
    // The list is limited to the supplier asked for; the other one has no payments.
    EXPECT_TRUE(h.getSupplierPayments(city).isEmpty());
    expectBooksBalance();
}

TEST_F(FinanceTest, SupplierPaymentToOrFromNobodyStoresNothing) {
    const QStringList before = snapshot();
    EXPECT_EQ(appErrorOf([&] { h.recordSupplierPayment(99, "", "Cash", dairy, 10); }),
              "Account #99 not found: the payment was not stored");
    // Here the account exists and the supplier does not. appErrorOf() gives "(no error)" when
    // nothing is thrown, so the check asks for some error and leaves its wording open.
    EXPECT_NE(appErrorOf([&] { h.recordSupplierPayment(kDrawer, "", "Cash", 77, 10); }),
              "(no error)");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FinanceTest, LedgerInstalmentWritesAPaymentRowAndRaisesTheReceivingAccount) {
    const qint64 two = db->first("customers", {.where = "name = ?", .args = {"Customer Two"}})
                           ->value(u"id")
                           .toLongLong();
    // What the customer owes is worked out from the ledger rows: a sale adds its amount and a row
    // of another type takes it off.
    auto outstanding = [&] {
        double owed = 0;
        for (const Row& r : h.getCustomerLedger(two))
            owed += (r.value(u"type") == "sale" ? 1 : -1) * r.value(u"amount").toDouble();
        return owed;
    };
    EXPECT_DOUBLE_EQ(outstanding(), 150);

    const qint64 id = h.recordLedgerPayment(kBank, two, "instalment 2", 150);

    // The instalment equals the 150 still owed, so the debt comes to exactly 0.
    EXPECT_DOUBLE_EQ(outstanding(), 0);
    // The seeded 25000 plus the 150 received.
    EXPECT_DOUBLE_EQ(balance(kBank), 25150);
    EXPECT_EQ(postingsOf("ledger_payment", id),
              QStringList{"3|Cash-In|150|ledger_payment|Ledger Payment: instalment 2"});
    const Rows ledger = h.getCustomerLedger(two);
    ASSERT_EQ(ledger.size(), 3);  // oldest first: the seed's sale and payment, then this one
    EXPECT_EQ(ledger[0].value(u"type").toString(), "sale");
    EXPECT_EQ(ledger[1].value(u"notes").toString(), "Installment payment - receipt #101");
    const Row& row = ledger[2];
    EXPECT_EQ(row.value(u"id").toLongLong(), id);
    EXPECT_EQ(row.value(u"type").toString(), "payment");
    EXPECT_DOUBLE_EQ(row.value(u"amount").toDouble(), 150);
    // An instalment pays off the account as a whole, so the row names no order.
    EXPECT_TRUE(row.value(u"order_id").isNull());
    EXPECT_EQ(row.value(u"notes").toString(), "instalment 2");
    expectBooksBalance();

    // Taken after the good payment, so the refused ones below are compared with a ledger that
    // already has three rows.
    const QStringList before = snapshot();
    EXPECT_EQ(appErrorOf([&] { h.recordLedgerPayment(99, two, "x", 5); }),
              "Account #99 not found: the payment was not stored");
    // A customer that does not exist: refused by SQLite's foreign key (SQL Server mode
    // declares none).
    if (!sqlServerVariant()) {
        EXPECT_NE(appErrorOf([&] { h.recordLedgerPayment(kBank, 999, "x", 5); }), "(no error)");
    }
    // Neither a missing account nor a missing customer may leave a ledger row or a raised balance
    // behind.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FinanceTest, AccountsAndTheirPostingsReadBackNewestFirst) {
    const QList<Account> accounts = h.getAccounts();
    ASSERT_EQ(accounts.size(), 3);
    // The drawer comes first and carries the default flag, which the bank does not have.
    EXPECT_EQ(accounts[0].name, "Main Cash Drawer");
    EXPECT_TRUE(accounts[0].is_default);
    EXPECT_EQ(accounts[1].name, "Petty Cash Fund");
    EXPECT_DOUBLE_EQ(accounts[1].balance, 500);
    EXPECT_EQ(accounts[2].name, "Business Bank Account");
    EXPECT_FALSE(accounts[2].is_default);

    // The money goes from the bank to the drawer. The id returned is that of the outgoing row, so
    // it is looked for in the bank's list and not in the drawer's.
    const qint64 transfer = h.transferFunds(kBank, "float", kDrawer, 400);
    h.recordSupplierPayment(kDrawer, "", "Cash", dairy, 100);
    QStringList notes;
    for (const Row& r : h.getAccountTransactions(kDrawer)) notes << r.value(u"notes").toString();
    // The supplier payment came last and is listed first. The posting of the bank's side is left
    // out, as it belongs to another account.
    EXPECT_EQ(notes,
              (QStringList{"Payment to Supplier. Notes: ", "Transfer from account ID #3: float"}));
    const Rows bank = h.getAccountTransactions(kBank);
    ASSERT_EQ(bank.size(), 1);
    EXPECT_EQ(bank[0].value(u"id").toLongLong(), transfer);
    // An account that took no part gives an empty list, not an error.
    EXPECT_TRUE(h.getAccountTransactions(kPetty).isEmpty());
}

TEST_F(FinanceTest, CustomersAreStoredReadByNameAndRewrittenWhole) {
    // The name is chosen to sort before the seeded customers, so the new one is expected at index
    // 0.
    Customer c("Aaron Buyer", DateTime::now());
    c.phone = "+971 50 000 0001";
    c.credit_limit = 800;
    c.customer_group = "VIP";
    const qint64 id = h.insertCustomer(c);
    c.id = id;

    QList<Customer> all = h.getCustomers();
    // Three seeded customers and the new one.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], c);
    EXPECT_EQ(all[1].name, "Customer One");

    c.loyalty_points = 12.5;
    // Clearing the phone checks that an empty value is written too. An update that skipped unset
    // fields would keep the old number, and the comparison below would fail.
    c.phone.reset();
    c.customer_group = "Wholesale";
    EXPECT_EQ(h.updateCustomer(c), 1);
    EXPECT_EQ(h.getCustomers()[0], c);

    Customer missing = c;
    missing.id = id + 100;
    // An id that no customer has changes nothing and gives 0.
    EXPECT_EQ(h.updateCustomer(missing), 0);
}

TEST_F(FinanceTest, SuppliersAreStoredRewrittenWholeAndDeletedWithTheirPayments) {
    Supplier s("Al Noor Trading");
    s.email = "hello@alnoor.example";
    const qint64 id = h.insertSupplier(s);
    s.id = id;
    const QList<Supplier> all = h.getSuppliers();
    ASSERT_EQ(all.size(), 3);
    // Sorted by name, so the new supplier comes before the seeded ones.
    EXPECT_EQ(all[0], s);
    EXPECT_EQ(all[1].name, "City Food Distributors");

    const qint64 purchase = h.insertMaterialPurchase(purchaseOf(90, 30, 60, kDrawer, id), {});
    const qint64 expense = h.insertExpense(expenseOf("Delivery", 20, 0, 20, kDrawer, id));
    const qint64 payment = h.recordSupplierPayment(kDrawer, "part", "Cash", id, 50);
    // The unpaid parts raise the debt and the payment lowers it: 60 + 20 - 50 = 30.
    EXPECT_DOUBLE_EQ(supplierBalance(id), 30);

    // The record in hand was never read back, so it knows nothing of that 30. Code that updates a
    // supplier should start from a fresh read if it means to keep the balance.
    s.balance = 0;  // the stored 30 is overwritten: updates write every column
    EXPECT_EQ(h.updateSupplier(s), 1);
    EXPECT_DOUBLE_EQ(supplierBalance(id), 0);
    Supplier missing = s;
    missing.id = id + 100;
    EXPECT_EQ(h.updateSupplier(missing), 0);

    EXPECT_EQ(h.deleteSupplier(id), 1);
    // The payments go with the supplier, while the purchase and the expense stay and merely lose
    // their link to it.
    EXPECT_TRUE(h.getSupplierPayments(id).isEmpty());
    EXPECT_TRUE(
        db->first("purchases", {.where = "id = ? AND supplier_id IS NULL", .args = {purchase}}));
    EXPECT_TRUE(
        db->first("expenses", {.where = "id = ? AND supplier_id IS NULL", .args = {expense}}));
    // The posting outlives the payment it came from. The money did leave the drawer, and without
    // this row the books would no longer balance.
    EXPECT_EQ(postingsOf("supplier_payment", payment).size(), 1);
    expectBooksBalance();
    EXPECT_EQ(h.deleteSupplier(id), 0);

    // A purchase whose supplier is gone can still be edited and deleted.
    Purchase edit = purchaseOf(90, 10, 0, kBank, std::nullopt);
    // The edit moves the payment from 30 out of the drawer to 10 out of the bank, so it touches
    // two accounts and has no supplier balance to adjust.
    edit.id = purchase;
    h.updateMaterialPurchase(edit);
    h.deleteMaterialPurchase(purchase);
    EXPECT_EQ(h.deleteExpense(expense), 1);
    // After the edit and both deletions the balances still have to equal the opening amounts plus
    // the postings that remain.
    expectBooksBalance();
}

}  // namespace

TEST_F(FinanceTest, AmountsThatAreNotFiniteNumbersAreRefusedAndNothingIsWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const qint64 milk = itemId("100001");
    // The total also serves as the subtotal. An infinite total is therefore reported as the
    // subtotal, which has to be the first of the two checked.
    auto saleOf = [&](double price, double quantity, double total) {
        Order o(QStringLiteral("Takeaway"), QStringLiteral("Completed"), total, 0, total,
                DateTime::now(), DateTime::now());
        o.payment_method = QStringLiteral("Cash");
        o.cash_amount = 5;
        o.items = {OrderItem(milk, QStringLiteral("Milk"), price, 1, quantity)};
        return o;
    };
    // A valid sale stored before the snapshot, so that the edit and the settlement below have
    // something real to damage.
    const qint64 stored = h.insertOrder(saleOf(5, 1, 5));
    struct Case {
        const char* name;
        // The calls are wrapped so that they run inside the loop, after the snapshot, and not
        // while the list is built.
        std::function<void()> write;
        QString error;
    };
    // An infinite amount would spoil a balance for good: infinity plus any finite number stays
    // infinite, and taking infinity off again gives NaN. Where several figures are bad, the
    // message names one, as with the purchase whose total and due are both NaN.
    const std::vector<Case> cases = {
        {"transfer", [&] { h.transferFunds(kDrawer, "x", kPetty, inf); },
         "Amount is not a finite number"},
        {"supplier payment", [&] { h.recordSupplierPayment(kBank, "x", "Bank", dairy, nan); },
         "Amount is not a finite number"},
        {"ledger payment", [&] { h.recordLedgerPayment(kDrawer, 1, "x", -inf); },
         "Amount is not a finite number"},
        {"expense", [&] { h.insertExpense(expenseOf("Rent", inf, inf, 0, kBank)); },
         "Amount is not a finite number"},
        {"purchase total",
         [&] { h.insertMaterialPurchase(purchaseOf(nan, 0, nan, kBank, dairy), {}); },
         "Total amount is not a finite number"},
        {"purchase line",
         [&] {
             // The header is valid and only the line is bad, so the refusal must not leave a
             // purchase without its line or a bank account already charged.
             h.insertMaterialPurchase(purchaseOf(10, 10, 0, kBank, std::nullopt),
                                      {purchaseLine(milk, inf, 1)});
         },
         "Quantity is not a finite number"},
        {"voucher", [&] { h.insertVoucher("VCH-INF", inf); },
         "Voucher amount is not a finite number"},
        {"sale total", [&] { h.insertOrder(saleOf(5, 1, inf)); },
         "Subtotal is not a finite number"},
        {"sale quantity", [&] { h.insertOrder(saleOf(5, inf, 5)); },
         "Quantity of Milk is not a finite number"},
        {"sale price", [&] { h.insertOrder(saleOf(nan, 1, 5)); },
         "Price of Milk is not a finite number"},
        {"edited sale", [&] { h.updateOrder(stored, saleOf(5, -inf, 5)); },
         "Quantity of Milk is not a finite number"},
        {"settlement", [&] { h.updateOrderStatus(stored, std::nullopt, "Card", inf, 0); },
         "Card amount is not a finite number"},
    };
    const QStringList before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            // A failure that does not end the test, so the snapshot below still shows what an
            // accepted write changed.
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.error);
        }
        // Checked after every case against the same snapshot, so the trace names the call that
        // left something behind.
        EXPECT_EQ(snapshot(), before);
    }
    // The stored sale can still be deleted, and the books still balance.
    EXPECT_EQ(h.deleteOrder(stored), 1);
    expectBooksBalance();
}
