/*
 * Material purchases are inserted, edited, deleted and listed through h, with their effect on
 * stock, average cost, supplier debt, accounts and postings checked after each step. An insert
 * works through its lines in order, each starting from the stock and cost the one before left
 * behind, and then the paid and due parts move money and debt. An edit changes the money side and
 * leaves lines and stock as they are, while a delete takes back stock, debt and payment but not
 * the average cost. Calls that fail or name an unknown purchase must leave the snapshot unchanged.
 */
#include "finance_fixture.h"

namespace {

// For purchases of exactly one line. Any other number throws, so a lost or doubled line cannot
// pass unnoticed.
Row lineRow(Store& db, qint64 purchaseId) {
    const Rows rows = db.rawQuery(
        "SELECT item_id, item_packing_id, pcs_in_packing, quantity, unit_cost, previous_qty, "
        "new_qty FROM purchase_items WHERE purchase_id = ? ORDER BY id",
        {purchaseId});
    if (rows.size() != 1) throw AppError("expected one line");
    return rows.front();
}

TEST_F(FinanceTest, PurchaseLineRaisesStockAndAveragesTheCostOfOnePiece) {
    // unitCost is the price of one packing and pcs the pieces in it; a line without pcs counts as
    // single pieces.
    struct Case {
        const char* name;
        double stock, cost;
        double quantity, unitCost;
        std::optional<double> pcs;
        double newStock, newCost;
    };
    // The new cost is the value of the old stock plus that of the line, divided by all pieces: (30
    // * 4 + 10 * 60) / 150 = 4.8. Stock below zero enters the average as 0 but still counts in the
    // new stock, so -20 plus 10 is -10 at a cost of 3. When a line brings no pieces, the cost must
    // stay as it was.
    const std::vector<Case> cases = {
        {"10 cartons of 12 onto 30 pieces at 4", 30, 4, 10, 60, 12, 150, 4.8},
        {"pieces onto stock -20", -20, 4, 10, 3, std::nullopt, -10, 3},
        // The negative stock would otherwise pull the average to (-20 + 30) / 5 = 2.
        {"negative stock counts as none", -5, 4, 10, 3, std::nullopt, 5, 3},
        // ... or to (-900 + 30) / 1 = -870.
        {"negative stock just below the quantity bought", -9, 100, 10, 3, 1.0, 1, 3},
        {"empty stock takes the cost of one piece", 0, 7, 4, 24, 6, 24, 4},
        {"a line of no pieces leaves the cost", 10, 2, 0, 5, std::nullopt, 10, 2},
        {"a packing of 0 pieces leaves stock and cost", 10, 2, 3, 5, 0.0, 10, 2},
    };
    const qint64 milk = itemId("100001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets stock and cost afresh, so no case depends on the one before.
        setItem(milk, c.stock, c.cost);
        const qint64 id =
            h.insertMaterialPurchase(purchaseOf(100, 0, 100, kDrawer, dairy),
                                     {purchaseLine(milk, c.quantity, c.unitCost, c.pcs, 4)});
        EXPECT_DOUBLE_EQ(stock(milk), c.newStock);
        EXPECT_NEAR(cost(milk), c.newCost, 1e-9);
        const Row line = lineRow(*db, id);
        EXPECT_EQ(line.value(u"item_id").toLongLong(), milk);
        EXPECT_EQ(line.value(u"item_packing_id").toLongLong(), 4);
        // A line given without pcs is stored with 1, not with null.
        EXPECT_DOUBLE_EQ(line.value(u"pcs_in_packing").toDouble(), c.pcs.value_or(1.0));
        EXPECT_DOUBLE_EQ(line.value(u"quantity").toDouble(), c.quantity);
        EXPECT_DOUBLE_EQ(line.value(u"unit_cost").toDouble(), c.unitCost);
        // The line records the true stock before it, negative values included, and not the 0 used
        // for averaging.
        EXPECT_DOUBLE_EQ(line.value(u"previous_qty").toDouble(), c.stock);
        EXPECT_DOUBLE_EQ(line.value(u"new_qty").toDouble(), c.newStock);
    }
}

TEST_F(FinanceTest, PurchaseStoresItsLinesInOrderAndEachLineSeesTheOneBefore) {
    const qint64 milk = itemId("100001"), bread = itemId("100002");
    setItem(milk, 30, 4);
    Purchase p = purchaseOf(870, 100, 770, kPetty, dairy, QString("Weekly stock"));
    // Taken around the insert to bound the time stamp of its posting, checked at the end.
    const DateTime before = DateTime::now();
    const qint64 id =
        h.insertMaterialPurchase(p, {purchaseLine(milk, 10, 60, 12.0, 4), purchaseLine(bread, 5, 2),
                                     purchaseLine(milk, 30, 3.6)});
    const DateTime after = DateTime::now();

    // 30 at 4, then 120 at 5 each (150 at 4.8), then 30 at 3.6: 180 at 4.6.
    EXPECT_DOUBLE_EQ(stock(milk), 180);
    EXPECT_NEAR(cost(milk), 4.6, 1e-9);
    EXPECT_DOUBLE_EQ(stock(bread), 35);
    // The bread starts with 30 pieces at 3, and 5 more at 2 add 10 to their value: 100 / 35.
    EXPECT_NEAR(cost(bread), (30 * 3.0 + 10) / 35, 1e-9);

    // The period excludes its end, so a second is added on each side to keep the edges out of this
    // test.
    const QList<Purchase> read = h.getPurchases(before.addSecs(-1), after.addSecs(1));
    ASSERT_EQ(read.size(), 1);
    Purchase expected = p;
    expected.id = id;
    // The lines as they should be read back, in the order given. The third starts from 150, the
    // stock the first one left, which shows that the second milk line did not work from the
    // original 30.
    PurchaseItem cartons(milk, 10, 60), loaves(bread, 5, 2), pieces(milk, 30, 3.6);
    cartons.ingredient_name = pieces.ingredient_name = "Whole Milk 1L";
    loaves.ingredient_name = "White Bread Loaf";
    cartons.pcs_in_packing = 12;
    cartons.item_packing_id = 4;  // a packing the catalogue does not hold: no name
    cartons.previous_qty = 30, cartons.new_qty = 150;
    loaves.previous_qty = 30, loaves.new_qty = 35;
    pieces.previous_qty = 150, pieces.new_qty = 180;
    expected.items = {cartons, loaves, pieces};
    EXPECT_EQ(read.front(), expected);

    // The due 770 goes to the supplier of the purchase, and the paid 100 takes petty cash from 500
    // to 400. The other supplier and accounts must not move.
    EXPECT_DOUBLE_EQ(supplierBalance(dairy), 770);
    EXPECT_DOUBLE_EQ(supplierBalance(city), 0);
    EXPECT_DOUBLE_EQ(balance(kPetty), 400);
    EXPECT_DOUBLE_EQ(balance(kDrawer), 0);
    EXPECT_DOUBLE_EQ(balance(kBank), 25000);
    EXPECT_EQ(
        postingsOf("purchase", id),
        QStringList{
            QString("2|Cash-Out|100|purchase|Product Purchase ID #%1: Weekly stock").arg(id)});
    // This purchase made the one posting in the table, so the first row is the right one.
    const DateTime at = *DateTime::parse(
        db->rawQuery("SELECT created_at FROM account_transactions").front().valueAt(0).toString());
    EXPECT_LE(before, at);
    EXPECT_LE(at, after);
    expectBooksBalance();
}

TEST_F(FinanceTest, PurchaseMovesOnlyThePartsAboveZero) {
    struct Case {
        const char* name;
        double paid, due;
        std::optional<qint64> supplier;
        std::optional<QString> notes;
        QString postingNotes;  // empty: no posting
        double dairyRise;
    };
    // Paid and due are independent of each other: either can be absent without holding back the
    // other, and a part of -5 counts like 0.
    const std::vector<Case> cases = {
        {"fully paid leaves the supplier alone", 80, 0, 1, QString("cash"), "cash", 0},
        {"full credit leaves the account alone", 0, 80, 1, std::nullopt, "", 80},
        {"no supplier owes the due part to nobody", 20, 60, std::nullopt, QString("x"), "x", 0},
        {"no notes end the posting notes with the colon", 10, 5, 1, std::nullopt, "", 5},
        {"negative parts move nothing", -5, -5, 1, QString("neg"), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double drawer = balance(kDrawer), owed = supplierBalance(dairy);
        const int rows = count("account_transactions");
        // The value in the case is a mere flag; the supplier used is the dairy whenever it is set.
        const auto supplier = c.supplier ? std::optional<qint64>(dairy) : std::nullopt;
        const qint64 id =
            h.insertMaterialPurchase(purchaseOf(80, c.paid, c.due, kDrawer, supplier, c.notes), {});
        const bool posts = c.paid > 0;
        EXPECT_DOUBLE_EQ(balance(kDrawer), drawer - (posts ? c.paid : 0));
        EXPECT_DOUBLE_EQ(supplierBalance(dairy), owed + c.dairyRise);
        EXPECT_DOUBLE_EQ(supplierBalance(city), 0);
        EXPECT_EQ(count("account_transactions"), rows + (posts ? 1 : 0));
        // Where nothing is paid, the row count above already shows that no posting was added.
        if (posts) {
            EXPECT_EQ(postingsOf("purchase", id),
                      QStringList{QString("1|Cash-Out|%1|purchase|Product Purchase ID #%2: %3")
                                      .arg(c.paid)
                                      .arg(id)
                                      .arg(c.postingNotes)});
        }
    }
    expectBooksBalance();
}

TEST_F(FinanceTest, PurchaseThatCannotBeStoredWholeStoresNothing) {
    const qint64 milk = itemId("100001");
    struct Case {
        const char* name;
        Purchase purchase;
        Rows lines;
        QString error;  // empty: any AppError
    };
    // Every bad line follows a good one, so stock has been raised by the time the error occurs and
    // must be put back. The last case builds its line by hand to leave out the unit cost.
    const std::vector<Case> cases = {
        {"missing item after a good line",
         purchaseOf(50, 20, 30, kDrawer, dairy),
         {purchaseLine(milk, 2, 5), purchaseLine(9999, 1, 5)},
         "Item #9999 not found"},
        {"payment from a missing account",
         purchaseOf(50, 20, 30, 99, dairy),
         {purchaseLine(milk, 2, 5)},
         "Account #99 not found: the payment was not stored"},
        {"missing supplier", purchaseOf(50, 0, 50, kDrawer, 77), {purchaseLine(milk, 2, 5)}, ""},
        {"line without a unit cost",
         purchaseOf(50, 20, 30, kDrawer, dairy),
         {purchaseLine(milk, 2, 5), Row{{"item_id", milk}, {"quantity", 1.0}}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = snapshot();
        // Gives the message of the error, or "(no error)" when the call succeeds, which is why
        // that text is ruled out for cases without a fixed message.
        const QString error = appErrorOf([&] { h.insertMaterialPurchase(c.purchase, c.lines); });
        if (c.error.isEmpty()) {
            EXPECT_NE(error, "(no error)");
        } else {
            EXPECT_EQ(error, c.error);
        }
        // Compares the tables as a whole, so a leftover purchase row, line, posting or balance is
        // caught.
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(FinanceTest, EditingAPurchaseReplacesItsPostingAndChangesTheMoneySideOnly) {
    const qint64 milk = itemId("100001");
    const qint64 id = h.insertMaterialPurchase(
        purchaseOf(150, 100, 50, kPetty, dairy, QString("first")), {purchaseLine(milk, 10, 40)});
    // Read after the insert and before the edit, which must not apply the lines a second time or
    // take them back.
    const double stockAfter = stock(milk), costAfter = cost(milk);
    const Rows linesAfter = db->rawQuery("SELECT * FROM purchase_items ORDER BY id");

    // Account, supplier, amounts and notes all change, so both accounts and both suppliers show
    // whether the old side was undone.
    Purchase edit = purchaseOf(150, 60, 90, kBank, city, QString("corrected"));
    edit.id = id;
    h.updateMaterialPurchase(edit);

    EXPECT_DOUBLE_EQ(balance(kPetty), 500);  // the 100 came back
    EXPECT_DOUBLE_EQ(balance(kBank), 25000 - 60);
    EXPECT_DOUBLE_EQ(supplierBalance(dairy), 0);
    EXPECT_DOUBLE_EQ(supplierBalance(city), 90);
    // The old posting is replaced; the give-back has no row of its own.
    EXPECT_EQ(count("account_transactions"), 1);
    // The account is now 3 and the notes begin with "Updated", which tells the new posting from
    // the one it replaced.
    EXPECT_EQ(
        postingsOf("purchase", id),
        QStringList{QString("3|Cash-Out|60|purchase|Updated Purchase ID #%1: corrected").arg(id)});
    EXPECT_DOUBLE_EQ(stock(milk), stockAfter);
    EXPECT_DOUBLE_EQ(cost(milk), costAfter);
    EXPECT_EQ(db->rawQuery("SELECT * FROM purchase_items ORDER BY id"), linesAfter);
    // Compares the purchase row itself; its lines were compared above.
    Row stored = *db->first("purchases", {.where = "id = ?", .args = {id}});
    EXPECT_EQ(Purchase::fromMap(stored), edit);
    expectBooksBalance();

    // On to full credit: nothing paid, no posting left.
    Purchase credit = purchaseOf(150, 0, 150, kBank, city, std::nullopt);
    credit.id = id;
    h.updateMaterialPurchase(credit);
    EXPECT_DOUBLE_EQ(balance(kBank), 25000);
    // The 90 owed before is taken back and 150 added, giving 150 and not 240.
    EXPECT_DOUBLE_EQ(supplierBalance(city), 150);
    EXPECT_TRUE(postingsOf("purchase", id).isEmpty());
    EXPECT_EQ(count("account_transactions"), 0);
    expectBooksBalance();
}

TEST_F(FinanceTest, EditingAMissingPurchaseOrOneThatCannotBePaidChangesNothing) {
    // Gives the failing edit something to undo: 40 paid from petty cash and 60 owed to the dairy.
    const qint64 id = h.insertMaterialPurchase(purchaseOf(100, 40, 60, kPetty, dairy), {});
    Purchase missing = purchaseOf(100, 10, 0, kDrawer, std::nullopt);
    missing.id = id + 100;
    Purchase unsaved = purchaseOf(100, 10, 0, kDrawer, std::nullopt);
    Purchase missingAccount = purchaseOf(100, 10, 90, 99, city);
    missingAccount.id = id;

    const QStringList before = snapshot();
    // An unknown id and a purchase with no id are passed over silently, without charging the
    // drawer the 10.
    h.updateMaterialPurchase(missing);
    h.updateMaterialPurchase(unsaved);
    EXPECT_EQ(snapshot(), before);
    // This id does exist, so the edit really starts and fails on account 99. The old payment and
    // debt must then still stand.
    EXPECT_EQ(appErrorOf([&] { h.updateMaterialPurchase(missingAccount); }),
              "Account #99 not found: the payment was not stored");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FinanceTest, DeletingAPurchaseTakesBackItsStockAndMoneyAndRemovesItsRows) {
    const qint64 milk = itemId("100001"), bread = itemId("100002");
    setItem(milk, 30, 4);
    // A second purchase that shares the bread with the deleted one, to show that the delete
    // touches just its own rows and pieces.
    const qint64 keep =
        h.insertMaterialPurchase(purchaseOf(10, 10, 0, kBank, city), {purchaseLine(bread, 1, 10)});
    const qint64 id =
        h.insertMaterialPurchase(purchaseOf(625, 100, 525, kPetty, dairy),
                                 {purchaseLine(milk, 10, 60, 12.0), purchaseLine(bread, 5, 1)});
    EXPECT_DOUBLE_EQ(stock(milk), 150);
    // Most of the cartons are sold before the purchase is deleted.
    db->rawUpdate("UPDATE items SET stock = 10 WHERE id = ?", {milk});

    h.deleteMaterialPurchase(id);

    // The full 120 pieces come off the 10 left, so stock may fall below zero and is not held at 0.
    EXPECT_DOUBLE_EQ(stock(milk), -110);
    EXPECT_NEAR(cost(milk), 4.8, 1e-9);  // the average is not rolled back
    // 30 to start with, 1 from the purchase kept and 5 added and taken away again.
    EXPECT_DOUBLE_EQ(stock(bread), 31);
    EXPECT_DOUBLE_EQ(supplierBalance(dairy), 0);
    EXPECT_DOUBLE_EQ(balance(kPetty), 500);
    // Unlike a deleted expense, a deleted purchase loses its posting, and no reversing row is
    // written.
    EXPECT_TRUE(postingsOf("purchase", id).isEmpty());
    EXPECT_EQ(count("account_transactions"), 1);  // only the other purchase's posting
    EXPECT_FALSE(db->first("purchases", {.where = "id = ?", .args = {id}}));
    EXPECT_EQ(db->rawQuery("SELECT purchase_id FROM purchase_items").size(), 1);
    EXPECT_TRUE(db->first("purchases", {.where = "id = ?", .args = {keep}}));
    expectBooksBalance();

    // Deleting again must not take back the stock or refund the payment twice.
    const QStringList before = snapshot();
    h.deleteMaterialPurchase(id);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FinanceTest, PurchasesOfAPeriodIncludeItsStartAndExcludeItsEnd) {
    const QDate day(2024, 3, 10);
    const DateTime start = DateTime::fromDate(day), end = DateTime::fromDate(day.addDays(1));
    // Without lines, payment or debt, each purchase matters here just for its time.
    auto at = [&](const DateTime& when, double total) {
        Purchase p = purchaseOf(total, 0, 0, kDrawer, std::nullopt);
        p.created_at = when;
        return h.insertMaterialPurchase(p, {});
    };
    const qint64 first = at(start, 1);
    // The last microsecond of the day still belongs to it, so times must be stored and compared at
    // that precision.
    const qint64 last = at(end.addMicros(-1), 2);
    // These two fall on the excluded end and just before the start, and must not be listed.
    at(end, 3);
    at(start.addMicros(-1), 4);

    QList<qint64> ids;
    for (const Purchase& p : h.getPurchases(start, end)) ids << p.id.value_or(0);
    // Newest first, and value_or(0) would turn a purchase read without its id into a mismatch.
    EXPECT_EQ(ids, (QList<qint64>{last, first}));
    EXPECT_TRUE(h.getPurchases(start.addDays(5), end.addDays(5)).isEmpty());
}

}  // namespace
