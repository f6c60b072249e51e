/*
 * Drives the sale operations of the database helper on a seeded store: a test rings up, edits,
 * settles or deletes orders, then compares stock, balances, postings, ledger rows and the orders
 * read back. Expected texts carry {id} where the order number belongs, which is filled in once
 * insertOrder has returned it. Where a table of cases runs on one store, earlier cases leave their
 * traces, so balances are compared as differences or brought back to their starting figures.
 * Refused and failing operations are checked by comparing snapshots of the store from before and
 * after.
 */
#include <functional>

#include "sales_fixture.h"

namespace {

// The list is taken by value, so the case tables keep their placeholders. A text without {id}
// passes through unchanged.
QStringList withId(QStringList lines, qint64 id) {
    for (QString& l : lines) l.replace(QStringLiteral("{id}"), QString::number(id));
    return lines;
}

// saleOrder fills the parts for Cash and Card only, so a split sets both here. Nothing checks that
// cash and card add up to the total; the caller picks figures that do.
Order splitOrder(double total, double cash, double card, const QString& ref) {
    Order o = saleOrder("Split", total);
    o.cash_amount = cash;
    o.card_amount = card;
    o.bank_ref = ref;
    return o;
}

TEST_F(SalesTest, SaleStoresTheOrderWithItsLinesAndAddOnsAndLowersStock) {
    const qint64 milk = itemId("100001"), bread = itemId("100002");
    // This line has one add-on with an id and one without, along with notes and a percentage
    // discount, so the optional parts of a line make the round trip too.
    OrderItem first = saleLine(milk, 2, 7.5);
    Addon wrap("Gift Wrapping", 10.0);
    wrap.id = 1;
    first.addons = {wrap, Addon("Hand note", 2.5)};
    first.notes = "no bag";
    first.discount = 10;
    first.discount_type = "percentage";
    // The total is 2 × (7.5 + 10 + 2.5) + 4.5 = 44.5, with none of the discounts taken off. It is
    // handed over ready-made and must come back as it was given.
    Order o = saleOrder("Cash", 44.5, {first, saleLine(bread, 1, 4.5)});
    o.customer_id = 1;
    o.customer_name = "Customer One";
    o.customer_phone = "+971 50 123 4501";
    o.customer_address = "Dubai Marina, UAE";
    o.voucher_code = "VCH-100200";
    o.voucher_discount = 5;
    o.promo_discount = 1.5;
    o.discount = 2;

    const qint64 id = h.insertOrder(o);

    const auto back = h.getOrderById(id);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->items.size(), 2);
    // The expected order is the one passed in plus the ids that storing assigns. Copying those
    // from the result lets one comparison cover all the other fields.
    Order expected = o;
    expected.id = id;
    for (int i = 0; i < 2; ++i) {
        // The id is optional and is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(back->items[i].id);
        expected.items[i].id = back->items[i].id;
        expected.items[i].order_id = id;
    }
    expected.items[0].addons[1].id = 0;  // an add-on without id is stored as add-on 0
    EXPECT_EQ(*back, expected);

    QStringList addonRows;
    for (const Row& r : db->rawQuery("SELECT order_item_id, addon_id, addon_name, price FROM "
                                     "order_item_addons ORDER BY id"))
        addonRows << rowToDebugString(r);
    // Both add-on rows must name the first line; the bread line has none and so adds no row.
    const QString line = QString::number(*back->items[0].id);
    EXPECT_EQ(
        addonRows,
        QStringList(
            {"{order_item_id: " + line + ", addon_id: 1, addon_name: Gift Wrapping, price: 10}",
             "{order_item_id: " + line + ", addon_id: 0, addon_name: Hand note, price: 2.5}"}));

    // The seed holds 50 of milk and 30 of bread, so selling 2 and 1 leaves 48 and 29.
    EXPECT_DOUBLE_EQ(stock(milk), 48.0);
    EXPECT_DOUBLE_EQ(stock(bread), 29.0);
    // The period starts at the very moment of the sale, so the order is found only if the start is
    // inclusive. The list must give the same order as the read by id.
    const QList<Order> period = h.getOrders(o.created_at, o.created_at.addSecs(1));
    ASSERT_EQ(period.size(), 1);
    EXPECT_EQ(period.front(), expected);
}

TEST_F(SalesTest, SalePostsEachPartToItsAccountWithItsNotes) {
    // The drawer and bank figures are the expected changes of accounts 1 and 3, not their
    // balances. The name only labels a failure.
    struct Case {
        const char* name;
        Order order;
        QStringList postings;
        QStringList ledger;
        double drawer, bank;
    };
    Order credit = saleOrder("Credit", 120);
    credit.customer_id = 1;
    Order card = saleOrder("Card", 50);
    card.bank_ref = "RRN-77";
    // A split posts one row for each part above 0, so a part of 0 leaves no row at all. A credit
    // sale goes to the customer ledger and moves no account. An order with no method or an unknown
    // one is stored but posts nothing anywhere.
    const std::vector<Case> cases = {
        {"cash",
         saleOrder("Cash", 105),
         {"1|Cash-In|105|order|Sale Invoice #{id} (Cash)"},
         {},
         105,
         0},
        {"card", card, {"3|Cash-In|50|order|Sale Invoice #{id} (Card Ref: RRN-77)"}, {}, 0, 50},
        {"card without reference",
         saleOrder("Card", 20),
         {"3|Cash-In|20|order|Sale Invoice #{id} (Card Ref: )"},
         {},
         0,
         20},
        {"split",
         splitOrder(100, 60, 40, "S-9"),
         {"1|Cash-In|60|order|Sale Invoice #{id} (Split - Cash Portion)",
          "3|Cash-In|40|order|Sale Invoice #{id} (Split - Card Portion Ref: S-9)"},
         {},
         60,
         40},
        {"split with card 0",
         splitOrder(80, 80, 0, "S-1"),
         {"1|Cash-In|80|order|Sale Invoice #{id} (Split - Cash Portion)"},
         {},
         80,
         0},
        {"split with cash 0",
         splitOrder(30, 0, 30, "S-2"),
         {"3|Cash-In|30|order|Sale Invoice #{id} (Split - Card Portion Ref: S-2)"},
         {},
         0,
         30},
        {"credit", credit, {}, {"1|sale|120|Credit Invoice #{id}"}, 0, 0},
        {"no method", saleOrder("", 10), {}, {}, 0, 0},
        {"unknown method", saleOrder("Voucher", 10), {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store and their money adds up, so each starts from the balances it
        // finds. Account 2 takes part in none of them and must stay as it is.
        const double drawer = balance(1), bank = balance(3), petty = balance(2);
        const DateTime before = DateTime::now();
        const qint64 id = h.insertOrder(c.order);
        EXPECT_EQ(postingsOf(id), withId(c.postings, id));
        EXPECT_EQ(ledgerOf(id), withId(c.ledger, id));
        EXPECT_DOUBLE_EQ(balance(1) - drawer, c.drawer);
        EXPECT_DOUBLE_EQ(balance(3) - bank, c.bank);
        EXPECT_DOUBLE_EQ(balance(2), petty);
        // One moment for every row the sale adds, taken when the operation began.
        const Rows stamps = db->rawQuery(
            "SELECT created_at FROM account_transactions WHERE reference_id = ? UNION "
            "SELECT created_at FROM customer_ledger WHERE order_id = ?",
            {id, id});
        // UNION drops equal values, so a single row left over means that all postings and ledger
        // rows of the sale carry the same moment. Cases that post nothing have no moment to
        // compare and are passed over.
        if (!c.postings.isEmpty() || !c.ledger.isEmpty()) {
            ASSERT_EQ(stamps.size(), 1);
            const auto at = DateTime::parse(stamps.front().value(u"created_at").toString());
            ASSERT_TRUE(at);
            // The stamp has to lie between the time taken before the call and the time now, which
            // shows that it comes from this operation.
            EXPECT_GE(*at, before);
            EXPECT_LE(*at, DateTime::now());
        }
    }
}

TEST_F(SalesTest, SaleAccountsAreTheDefaultAndTheBankByNameElseIdsOneAndThree) {
    // The drawer is found by the default flag and the bank by its name. Account 2 gets both here
    // while account 3 loses its bank name, so the two parts of 10 and 5 land in the same account.
    db->execute("UPDATE accounts SET is_default = (id = 2)");
    db->execute("UPDATE accounts SET name = 'Reserve' WHERE id = 3");
    db->execute("UPDATE accounts SET name = 'Bank Float' WHERE id = 2");
    qint64 id = h.insertOrder(splitOrder(15, 10, 5, "F"));
    EXPECT_EQ(postingsOf(id),
              withId({"2|Cash-In|10|order|Sale Invoice #{id} (Split - Cash Portion)",
                      "2|Cash-In|5|order|Sale Invoice #{id} (Split - Card "
                      "Portion Ref: F)"},
                     id));

    // With no default account and no bank name left on accounts 2 and 3, the fallback ids decide:
    // cash goes to account 1 and card to account 3, although account 3 is still called Reserve.
    db->execute("UPDATE accounts SET is_default = 0");
    db->execute("UPDATE accounts SET name = 'Petty Cash Fund' WHERE id = 2");
    id = h.insertOrder(splitOrder(15, 10, 5, "F"));
    EXPECT_EQ(postingsOf(id),
              withId({"1|Cash-In|10|order|Sale Invoice #{id} (Split - Cash Portion)",
                      "3|Cash-In|5|order|Sale Invoice #{id} (Split - Card "
                      "Portion Ref: F)"},
                     id));
}

TEST_F(SalesTest, PaymentToAnAccountThatDoesNotExistFailsTheWholeSale) {
    const struct {
        const char* name;
        const char* removeAccount;
        Order order;
    } cases[] = {
        {"no drawer", "DELETE FROM accounts WHERE id = 1",
         saleOrder("Cash", 10, {saleLine(itemId("100001"), 1, 10)})},
        {"no bank", "DELETE FROM accounts WHERE id = 3",
         saleOrder("Card", 10, {saleLine(itemId("100001"), 1, 10)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The deletions add up, so account 1 is still missing in the second case. That does not
        // disturb it, as a card sale pays into the bank alone.
        db->execute(c.removeAccount);
        // Taken after the account is removed, so that the comparison covers only what the sale
        // itself did.
        const QStringList before = snapshot();
        // The order has a line, so a sale that failed halfway would show up as an order row, a
        // line row or lowered stock.
        EXPECT_TRUE(appErrorOf([&] { h.insertOrder(c.order); }).contains("not found"));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(SalesTest, CreditSaleWithoutCustomerIsRefusedAndWritesNothing) {
    const qint64 milk = itemId("100001");
    // The edit and the settlement need an order to work on: one completed cash sale and one
    // delivery still waiting.
    const qint64 cashSale = h.insertOrder(saleOrder("Cash", 15, {saleLine(milk, 2, 7.5)}));
    const qint64 pending =
        h.insertOrder(saleOrder("Cash", 15, {saleLine(milk, 2, 7.5)}, "Pending Delivery"));
    const struct {
        const char* name;
        // The operations are kept as functions so that each runs inside appErrorOf, after its
        // snapshot has been taken.
        std::function<void()> op;
    } cases[] = {
        {"sale", [&] { h.insertOrder(saleOrder("Credit", 15, {saleLine(milk, 2, 7.5)})); }},
        {"edit",
         [&] { h.updateOrder(cashSale, saleOrder("Credit", 15, {saleLine(milk, 1, 15)})); }},
        {"settlement", [&] { h.updateOrderStatus(pending, std::nullopt, "Credit", 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = snapshot();
        // All three ways of reaching a completed credit sale are refused with the same words. For
        // the edit this also means that the stored cash payment and its stock are still in place
        // afterwards.
        EXPECT_EQ(appErrorOf(c.op), "A credit sale needs a customer");
        EXPECT_EQ(snapshot(), before);
    }

    // A delivery owes nothing until it is settled, so it may wait without its customer.
    const qint64 delivery = h.insertOrder(
        saleOrder("Credit", 15, {saleLine(milk, 1, 15)}, QStringLiteral("Pending Delivery")));
    // The missing customer is accepted here because a pending order writes neither a posting nor a
    // ledger row.
    EXPECT_TRUE(postingsOf(delivery).isEmpty());
    EXPECT_TRUE(ledgerOf(delivery).isEmpty());
}

TEST_F(SalesTest, StockMovesByPiecesOfPackingsAndByWeight) {
    const qint64 milk = itemId("100001"), bananas = itemId("200001");
    // The packing is created by the test so that the sale line can refer to a real row by its id.
    const qint64 crate = db->insert("product_packings", Row{{"item_id", milk},
                                                            {"name", "Crate"},
                                                            {"barcode", "900001"},
                                                            {"pcs_in_packing", 12.0},
                                                            {"price", 80.0}});
    OrderItem crates = saleLine(milk, 2, 80, 12);
    crates.item_packing_id = crate;
    const qint64 id =
        h.insertOrder(saleOrder("Cash", 164.875, {crates, saleLine(bananas, 0.75, 6.5)}));
    // Stock counts single pieces: 2 crates of 12 take 24 from 50 and leave 26. The weighed line
    // has a packing of 1, so its 0.75 is taken as it stands, from 80 down to 79.25.
    EXPECT_DOUBLE_EQ(stock(milk), 50 - 24);
    EXPECT_DOUBLE_EQ(stock(bananas), 80 - 0.75);

    const auto back = h.getOrderById(id);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->items.size(), 2);
    // The line must keep both the packing's id and its piece count, since the stock movement
    // depends on the count.
    EXPECT_EQ(back->items[0].item_packing_id, crate);
    EXPECT_DOUBLE_EQ(back->items[0].pcs_in_packing, 12);
    EXPECT_DOUBLE_EQ(back->items[1].quantity, 0.75);

    // Deletion gives back quantity times pieces, so 26 + 24 is 50 again. Returning only the
    // quantity would leave milk at 28.
    EXPECT_EQ(h.deleteOrder(id), 1);
    EXPECT_DOUBLE_EQ(stock(milk), 50);
    EXPECT_DOUBLE_EQ(stock(bananas), 80);
}

TEST_F(SalesTest, PendingDeliveryLowersStockAtOnceAndIsPostedOnceWhenSettled) {
    const qint64 milk = itemId("100001");
    Order delivery = saleOrder("Cash", 105, {saleLine(milk, 3, 35)}, "Pending Delivery");
    delivery.order_type = "Delivery";
    delivery.customer_address = "Jumeirah, Dubai";
    const qint64 id = h.insertOrder(delivery);
    // The goods leave the shelf when the delivery is stored, 50 - 3 = 47, while the money waits
    // for the settlement.
    EXPECT_DOUBLE_EQ(stock(milk), 47);
    EXPECT_TRUE(postingsOf(id).isEmpty());
    EXPECT_DOUBLE_EQ(balance(1), 0);

    const DateTime before = DateTime::now();
    // Both parts are passed as 0, yet the full 105 is posted: for a cash settlement the part comes
    // from the order's own total. The return value is the number of orders changed.
    EXPECT_EQ(h.updateOrderStatus(id, QString("CARD-1"), "Cash", 0, 0), 1);
    // The first posting of a delivery carries the type and words of an applied edit, not those of
    // a sale invoice. There is no undo before it, as nothing had been posted.
    EXPECT_EQ(
        postingsOf(id),
        withId({"1|Cash-In|105|order_edit_apply|Apply Invoice #{id} Cash payment post-edit"}, id));
    EXPECT_DOUBLE_EQ(balance(1), 105);
    // The stock was already lowered when the delivery was stored, so settling must not take the 3
    // pieces a second time.
    EXPECT_DOUBLE_EQ(stock(milk), 47);
    const auto settled = h.getOrderById(id);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->status, "Completed");
    EXPECT_EQ(settled->payment_method, "Cash");
    EXPECT_EQ(settled->bank_ref, "CARD-1");
    EXPECT_GE(settled->updated_at, before);
    // Settling moves the time of the last change but leaves the time of creation, so the order
    // stays in the period in which it was taken.
    EXPECT_EQ(settled->created_at, delivery.created_at);

    // Reading it back is no second posting.
    h.getOrders(delivery.created_at, DateTime::now().addSecs(1));
    EXPECT_EQ(postingsOf(id).size(), 1);

    // A delivery deleted before settlement gives its stock back and refunds nothing.
    const qint64 other =
        h.insertOrder(saleOrder("Card", 35, {saleLine(milk, 1, 35)}, "Pending Delivery"));
    // One more piece leaves the 47 that the settled delivery left behind; deleting the order
    // brings it back to 47.
    EXPECT_DOUBLE_EQ(stock(milk), 46);
    EXPECT_EQ(h.deleteOrder(other), 1);
    EXPECT_DOUBLE_EQ(stock(milk), 47);
    EXPECT_TRUE(postingsOf(other).isEmpty());
    // The bank still has its seeded 25000: a card delivery that was never settled has nothing to
    // refund.
    EXPECT_DOUBLE_EQ(balance(3), 25000);
}

TEST_F(SalesTest, SettlementWorksTheAmountsOutAgainFromTheStoredVatType) {
    // The first figures are stored with the order, the two arguments are what the settlement is
    // given, and the figures ending in Out are what must be stored afterwards.
    const struct {
        const char* name;
        const char* vatType;
        double rate, subtotal, total;
        const char* method;
        double cashArg, cardArg;
        // Inclusive VAT works back from the total: 105 / 1.05 = 100 with 5 tax, and the stored
        // subtotal of 99 is ignored. Exclusive VAT works up from the subtotal: 100 + 5 = 105, and
        // the stored total of 1 is ignored. A negative base counts as 0, which makes every amount
        // 0. Cash and card take the whole total whatever parts are passed, a split keeps the
        // passed parts, and another method has none.
        double subtotalOut, taxOut, totalOut, cashOut, cardOut;
    } cases[] = {
        {"inclusive", "inclusive", 5, 99, 105, "Cash", 7, 8, 100, 5, 105, 105, 0},
        {"exclusive", "exclusive", 5, 100, 1, "Card", 7, 8, 100, 5, 105, 0, 105},
        {"inclusive negative base", "inclusive", 5, 10, -20, "Cash", 0, 0, 0, 0, 0, 0, 0},
        {"exclusive negative base", "exclusive", 5, -3, 50, "Card", 0, 0, 0, 0, 0, 0, 0},
        {"split keeps the given parts", "inclusive", 5, 0, 105, "Split", 60, 45, 100, 5, 105, 60,
         45},
        {"other method pays no part", "inclusive", 10, 0, 110, "Voucher", 5, 5, 100, 10, 110, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Order o = saleOrder("Cash", c.total, {}, "Pending Delivery");
        o.vat_type = c.vatType;
        o.vat_rate = c.rate;
        o.subtotal = c.subtotal;
        o.discount = 3;
        o.table_number = "T4";
        o.bank_ref = "OLD";
        const qint64 id = h.insertOrder(o);
        // The card part comes before the cash part in this call. Of these cases only the split,
        // with 60 and 45, would notice if the two were swapped.
        EXPECT_EQ(h.updateOrderStatus(id, std::nullopt, c.method, c.cardArg, c.cashArg), 1);
        const auto s = h.getOrderById(id);
        ASSERT_TRUE(s);
        // The amounts come out of divisions by figures such as 1.05, so they are compared with a
        // small tolerance.
        EXPECT_NEAR(s->subtotal, c.subtotalOut, 1e-9);
        EXPECT_NEAR(s->tax, c.taxOut, 1e-9);
        EXPECT_NEAR(s->total, c.totalOut, 1e-9);
        EXPECT_NEAR(s->cash_amount, c.cashOut, 1e-9);
        EXPECT_NEAR(s->card_amount, c.cardOut, 1e-9);
        EXPECT_EQ(s->status, "Completed");
        EXPECT_EQ(s->payment_method, c.method);
        // The discount is kept but not taken off again: the totals above are the same as they
        // would be without it. Passing no bank reference leaves the stored one in place.
        EXPECT_DOUBLE_EQ(s->discount, 3);
        EXPECT_EQ(s->table_number, "T4");
        EXPECT_EQ(s->bank_ref, "OLD");
        EXPECT_EQ(s->vat_type, c.vatType);
    }
}

TEST_F(SalesTest, SettlingACompletedCashSaleByCardMovesTheMoneyFromDrawerToBank) {
    const qint64 id = h.insertOrder(saleOrder("Cash", 105, {saleLine(itemId("100003"), 1, 105)}));
    EXPECT_DOUBLE_EQ(balance(1), 105);
    // The order is already completed, so its stored cash payment is taken back first and the card
    // payment applied after it. The drawer goes from 105 to 0 and the bank from 25000 to 25105.
    EXPECT_EQ(h.updateOrderStatus(id, QString("POS-5"), "Card", 0, 0), 1);
    EXPECT_DOUBLE_EQ(balance(1), 0);
    EXPECT_DOUBLE_EQ(balance(3), 25105);
    // The original posting stays and is offset by a new one. The undo text ends in "for edit"
    // here, whereas updateOrder writes "for editing", so the two operations can be told apart in
    // the postings.
    EXPECT_EQ(postingsOf(id),
              withId({"1|Cash-In|105|order|Sale Invoice #{id} (Cash)",
                      "1|Cash-Out|105|order_edit_undo|Undo Invoice #{id} Cash payment for edit",
                      "3|Cash-In|105|order_edit_apply|Apply Invoice #{id} Card payment post-edit"},
                     id));
    const auto s = h.getOrderById(id);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->card_amount, 105);
    EXPECT_DOUBLE_EQ(s->cash_amount, 0);
    EXPECT_EQ(s->bank_ref, "POS-5");
    EXPECT_DOUBLE_EQ(stock(itemId("100003")), 39);  // settling a completed sale moves no stock
}

TEST_F(SalesTest, EditingACashSaleToCardMovesMoneyAndRestoresThenLowersStock) {
    const qint64 milk = itemId("100001"), bread = itemId("100002"), water = itemId("100004");
    // Bread is in both the stored order and the edit, milk only in the stored one and water only
    // in the edit, so a line that is kept, one that is dropped and one that is added are all
    // covered.
    Order o = saleOrder("Cash", 19.5, {saleLine(milk, 2, 7.5), saleLine(bread, 1, 4.5)});
    // The sale is dated three days back so that a creation time overwritten by the edit would be
    // noticed.
    o.created_at = DateTime::now().addDays(-3);
    o.voucher_code = "VCH-123456";
    o.voucher_discount = 5;
    o.promo_discount = 2;
    const qint64 id = h.insertOrder(o);
    EXPECT_DOUBLE_EQ(stock(milk), 48);

    Order edit = saleOrder("Card", 19.5, {saleLine(bread, 3, 4.5), saleLine(water, 4, 1.5)});
    edit.bank_ref = "E-1";
    edit.order_type = "Dine-In";
    edit.table_number = "7";
    edit.customer_id = 2;
    edit.customer_name = "Customer Two";
    // The edit brings its own voucher, promotion and creation time. None of them may reach the
    // stored order.
    edit.voucher_code = "VCH-999999";
    edit.voucher_discount = 1;
    edit.promo_discount = 9;
    edit.created_at = DateTime::now();
    const DateTime before = DateTime::now();
    h.updateOrder(id, edit);

    // The stored lines are given back before the new ones are taken. Milk returns from 48 to 50,
    // bread goes from 29 to 30 and then down by 3 to 27, and water drops from 200 to 196.
    EXPECT_DOUBLE_EQ(stock(milk), 50);
    EXPECT_DOUBLE_EQ(stock(bread), 27);
    EXPECT_DOUBLE_EQ(stock(water), 196);
    EXPECT_DOUBLE_EQ(balance(1), 0);
    EXPECT_DOUBLE_EQ(balance(3), 25019.5);
    // The undo follows the stored method and amount, and the new payment is posted after it. The
    // drawer ends at 0 and the bank at 25000 + 19.5.
    EXPECT_EQ(postingsOf(id),
              withId({"1|Cash-In|19.5|order|Sale Invoice #{id} (Cash)",
                      "1|Cash-Out|19.5|order_edit_undo|Undo Invoice #{id} Cash payment for editing",
                      "3|Cash-In|19.5|order_edit_apply|Apply Invoice #{id} Card payment post-edit"},
                     id));

    const auto back = h.getOrderById(id);
    ASSERT_TRUE(back);
    // Creation time, voucher and promotion stay those of the original sale. The method, order
    // type, table, customer and bank reference checked below come from the edit.
    EXPECT_EQ(back->created_at, o.created_at);
    EXPECT_EQ(back->voucher_code, "VCH-123456");
    EXPECT_DOUBLE_EQ(back->voucher_discount, 5);
    EXPECT_DOUBLE_EQ(back->promo_discount, 2);
    EXPECT_GE(back->updated_at, before);
    EXPECT_EQ(back->payment_method, "Card");
    EXPECT_EQ(back->order_type, "Dine-In");
    EXPECT_EQ(back->table_number, "7");
    EXPECT_EQ(back->customer_id, 2);
    EXPECT_EQ(back->bank_ref, "E-1");
    ASSERT_EQ(back->items.size(), 2);
    EXPECT_EQ(back->items[0].item_id, bread);
    EXPECT_DOUBLE_EQ(back->items[0].quantity, 3);
    EXPECT_EQ(back->items[1].item_id, water);
    // The edit replaces the lines instead of adding to them. This is the only order in the store,
    // so the whole table holds its two new lines and not four.
    EXPECT_EQ(count("order_items"), 2);
}

TEST_F(SalesTest, EditingUndoesTheStoredPartsAndAppliesTheNewOnes) {
    const struct {
        // Each case lists the postings of the sale, then those that undo it, then those of the new
        // payment. The undo uses the stored parts, 60 and 40 in the first case, while the new
        // parts are 30 and 0, and the part of 0 posts nothing. An edit to a pending delivery only
        // takes money back.
        const char* name;
        Order stored, edit;
        QStringList postings;
    } cases[] = {
        {"split to split with card 0",
         splitOrder(100, 60, 40, "A"),
         splitOrder(30, 30, 0, "B"),
         {"1|Cash-In|60|order|Sale Invoice #{id} (Split - Cash Portion)",
          "3|Cash-In|40|order|Sale Invoice #{id} (Split - Card Portion Ref: A)",
          "1|Cash-Out|60|order_edit_undo|Undo Invoice #{id} Split Cash payment for editing",
          "3|Cash-Out|40|order_edit_undo|Undo Invoice #{id} Split Card payment for editing",
          "1|Cash-In|30|order_edit_apply|Apply Invoice #{id} Split Cash payment post-edit"}},
        {"card to split",
         saleOrder("Card", 20),
         splitOrder(25, 5, 20, "C"),
         {"3|Cash-In|20|order|Sale Invoice #{id} (Card Ref: )",
          "3|Cash-Out|20|order_edit_undo|Undo Invoice #{id} Card payment for editing",
          "1|Cash-In|5|order_edit_apply|Apply Invoice #{id} Split Cash payment post-edit",
          "3|Cash-In|20|order_edit_apply|Apply Invoice #{id} Split Card payment post-edit"}},
        {"cash to pending",
         saleOrder("Cash", 12),
         saleOrder("Cash", 12, {}, "Pending Delivery"),
         {"1|Cash-In|12|order|Sale Invoice #{id} (Cash)",
          "1|Cash-Out|12|order_edit_undo|Undo Invoice #{id} Cash payment for editing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double drawer = balance(1), bank = balance(3);
        const qint64 id = h.insertOrder(c.stored);
        h.updateOrder(id, c.edit);
        EXPECT_EQ(postingsOf(id), withId(c.postings, id));
        // After sale, undo and new payment only the new parts remain: 60 - 60 + 30 = 30 in the
        // drawer for the first case. A pending order has a cash amount but has not been paid, so
        // its net change is 0.
        const bool applied = c.edit.status == u"Completed";
        EXPECT_DOUBLE_EQ(balance(1) - drawer, applied ? c.edit.cash_amount : 0.0);
        EXPECT_DOUBLE_EQ(balance(3) - bank, applied ? c.edit.card_amount : 0.0);
    }
}

TEST_F(SalesTest, CreditSalesKeepTheirLedgerRowsInStepWithEditsSettlementsAndDeletion) {
    const qint64 milk = itemId("100001");
    Order credit = saleOrder("Credit", 120, {saleLine(milk, 4, 30)});
    // Customer 1 already has ledger rows from the seed, but ledgerOf looks only at rows naming
    // this order.
    credit.customer_id = 1;
    const qint64 id = h.insertOrder(credit);
    EXPECT_EQ(ledgerOf(id), withId({"1|sale|120|Credit Invoice #{id}"}, id));

    Order edit = saleOrder("Credit", 80, {saleLine(milk, 2, 40)});
    edit.customer_id = 1;
    h.updateOrder(id, edit);
    // Unlike account postings, the ledger row is replaced and not offset: one row with the new
    // amount of 80 is left.
    EXPECT_EQ(ledgerOf(id), withId({"1|sale|80|Credit Invoice #{id} post-edit"}, id));

    // Settling a completed credit order again also swaps the row for a fresh one. The debt stays
    // 80 and is not doubled.
    EXPECT_EQ(h.updateOrderStatus(id, std::nullopt, "Credit", 0, 0), 1);
    EXPECT_EQ(ledgerOf(id), withId({"1|sale|80|Credit Invoice #{id} post-status-update"}, id));

    EXPECT_EQ(h.deleteOrder(id), 1);
    // Deletion takes the ledger row away with the order. A credit sale never touched an account,
    // so there is no refund posting either.
    EXPECT_TRUE(ledgerOf(id).isEmpty());
    EXPECT_TRUE(postingsOf(id).isEmpty());
    EXPECT_EQ(count("customer_ledger"), 2);  // the seed's rows stay
    EXPECT_DOUBLE_EQ(balance(1), 0);
    EXPECT_DOUBLE_EQ(balance(3), 25000);
    // The stock went from 50 to 46 with the sale and to 48 with the edit to 2 pieces; deleting the
    // order returns those 2.
    EXPECT_DOUBLE_EQ(stock(milk), 50);
}

TEST_F(SalesTest, CancelledOrdersHoldNoStock) {
    const qint64 milk = itemId("100001"), bread = itemId("100002");
    // A stored cancelled order, as other data may bring it: its stock already given back.
    auto cancelled = [&](const QString& method) {
        // Selling 2 lowers milk from 50 to 48. The direct updates then mark the order as cancelled
        // and put the 2 back, while its sale posting stays in the accounts.
        const qint64 id = h.insertOrder(saleOrder(method, 15, {saleLine(milk, 2, 7.5)}));
        db->execute("UPDATE orders SET status = 'Cancelled' WHERE id = ?", {id});
        db->execute("UPDATE items SET stock = stock + 2 WHERE id = ?", {milk});
        return id;
    };
    qint64 id = cancelled("Card");
    // Read after the cancelled card sale, so the bank still includes its 15. The edit must not
    // take that money out.
    const double bank = balance(3);
    // The stored order holds neither stock nor a payment to undo. The edit therefore only takes
    // the new line, leaving milk at 50 rather than 52, and posts the new cash payment.
    h.updateOrder(id, saleOrder("Cash", 4.5, {saleLine(bread, 1, 4.5)}));
    EXPECT_DOUBLE_EQ(stock(milk), 50);
    EXPECT_DOUBLE_EQ(stock(bread), 29);
    EXPECT_DOUBLE_EQ(balance(3), bank);
    EXPECT_EQ(
        postingsOf(id).last(),
        withId({"1|Cash-In|4.5|order_edit_apply|Apply Invoice #{id} Cash payment post-edit"}, id)
            .front());

    id = cancelled("Cash");
    const int rows = count("account_transactions");
    // Deleting the cancelled order removes it without giving stock back again and without a
    // refund, so the number of postings stays the same.
    EXPECT_EQ(h.deleteOrder(id), 1);
    EXPECT_DOUBLE_EQ(stock(milk), 50);
    EXPECT_EQ(count("account_transactions"), rows);

    id = cancelled("Cash");
    EXPECT_EQ(h.updateOrderStatus(id, std::nullopt, "Cash", 0, 0), 1);
    // Settling makes the order completed, so its 2 pieces have to be taken again: 50 goes down to
    // 48.
    EXPECT_DOUBLE_EQ(stock(milk), 48);
    EXPECT_EQ(postingsOf(id).size(), 2);  // the sale and the settlement; no undo

    // A new order stored as cancelled moves no stock either, so deleting it stays even.
    const qint64 n = h.insertOrder(saleOrder("Cash", 9, {saleLine(bread, 2, 4.5)}, "Cancelled"));
    // The 29 is what the edit of the first order left. Had the cancelled order taken its 2 pieces,
    // the stock would be 27 here.
    EXPECT_DOUBLE_EQ(stock(bread), 29);
    EXPECT_TRUE(postingsOf(n).isEmpty());
    EXPECT_EQ(h.deleteOrder(n), 1);
    EXPECT_DOUBLE_EQ(stock(bread), 29);
}

TEST_F(SalesTest, DeletingACompletedSaleRefundsEachPartAndGivesStockBack) {
    const qint64 chips = itemId("100005");
    // The refund texts differ by method: a single payment uses the invoice wording, a split names
    // the portion. A split part of 0 gets no refund row.
    const struct {
        const char* name;
        Order order;
        QStringList refunds;
    } cases[] = {
        {"cash",
         saleOrder("Cash", 11),
         {"1|Cash-Out|11|order_deleted|Order Deleted Refund: Invoice #{id}"}},
        {"card",
         saleOrder("Card", 11),
         {"3|Cash-Out|11|order_deleted|Order Deleted Refund: Invoice #{id}"}},
        {"split",
         splitOrder(11, 6, 5, "D"),
         {"1|Cash-Out|6|order_deleted|Order Deleted Refund: Split Cash portion for #{id}",
          "3|Cash-Out|5|order_deleted|Order Deleted Refund: Split Card portion for #{id}"}},
        {"split with cash 0",
         splitOrder(11, 0, 11, "D"),
         {"3|Cash-Out|11|order_deleted|Order Deleted Refund: Split Card portion for #{id}"}},
    };
    // Each case is copied because its order is given lines and an add-on inside the loop.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.order.items = {saleLine(chips, 2, 5.5)};
        // The add-on gives the order rows two levels down, so the deletion has to clear the
        // add-ons as well as the lines.
        Addon wrap("Gift Wrapping", 10.0);
        wrap.id = 1;
        c.order.items[0].addons = {wrap};
        const qint64 id = h.insertOrder(c.order);
        // The sale's own postings stay after the deletion. Counting them first lets the comparison
        // skip them and look only at the refunds.
        const int sold = postingsOf(id).size();
        EXPECT_EQ(h.deleteOrder(id), 1);
        EXPECT_EQ(postingsOf(id).mid(sold), withId(c.refunds, id));
        // Sale and refund cancel out, so each case ends on the seed's figures and the next one can
        // compare with the same absolute values.
        EXPECT_DOUBLE_EQ(balance(1), 0);
        EXPECT_DOUBLE_EQ(balance(3), 25000);
        EXPECT_DOUBLE_EQ(stock(chips), 100);
        EXPECT_FALSE(h.getOrderById(id));
        // No other order is in the store, so both tables must be empty once this one is gone.
        EXPECT_EQ(count("order_items"), 0);
        EXPECT_EQ(count("order_item_addons"), 0);
    }
}

TEST_F(SalesTest, UnknownOrderIdsChangeNothing) {
    // A real order is stored so that an operation which ignored the id would have something to
    // change.
    h.insertOrder(saleOrder("Cash", 10, {saleLine(itemId("100001"), 1, 10)}));
    const QStringList before = snapshot();
    // The operations report an unknown id differently: an edit throws, while settling and deleting
    // return 0 changed orders and a read gives an empty result.
    EXPECT_EQ(appErrorOf([&] { h.updateOrder(999, saleOrder("Cash", 5)); }), "Order not found");
    EXPECT_EQ(h.updateOrderStatus(999, QString("R"), "Cash", 0, 0), 0);
    EXPECT_EQ(h.deleteOrder(999), 0);
    EXPECT_FALSE(h.getOrderById(999));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SalesTest, PeriodIsHalfOpenAndNewestFirst) {
    const QDate day(2025, 3, 1);
    const DateTime start = DateTime::fromDate(day), end = DateTime::fromDate(day.addDays(1));
    // Stores an order at a chosen moment and returns its id. Both times are set, because saleOrder
    // stamps the present.
    auto at = [&](const DateTime& when, QList<OrderItem> lines) {
        Order o = saleOrder("Cash", 1, std::move(lines));
        o.created_at = o.updated_at = when;
        return h.insertOrder(o);
    };
    const qint64 milk = itemId("100001");
    // The orders are stored out of time order, so ids cannot stand in for the times when the
    // result is sorted. An order exactly at the start belongs to the day.
    const qint64 first = at(start, {saleLine(milk, 1, 1)});
    // An order without lines must still be listed.
    const qint64 noon = at(start.addSecs(12 * 3600), {});
    at(end, {saleLine(milk, 1, 1)});
    at(start.addMicros(-1), {saleLine(milk, 1, 1)});
    // One microsecond before the end is still inside, while the order at the end itself and the
    // one just before the start are both outside. Times must therefore be compared down to the
    // microsecond.
    const qint64 late = at(end.addMicros(-1), {saleLine(milk, 1, 1), saleLine(milk, 2, 1)});

    const QList<Order> orders = h.getOrders(start, end);
    QList<qint64> ids;
    for (const Order& o : orders) ids << o.id.value_or(0);
    EXPECT_EQ(ids, (QList<qint64>{late, noon, first}));
    ASSERT_EQ(orders.size(), 3);
    // The differing line counts of 2, 0 and 1 show that each order receives its own lines and not
    // those of its neighbour.
    EXPECT_EQ(orders[0].items.size(), 2);
    EXPECT_TRUE(orders[1].items.isEmpty());
    EXPECT_EQ(orders[2].items.size(), 1);

    EXPECT_TRUE(h.getOrders(end.addDays(5), end.addDays(6)).isEmpty());
}

TEST_F(SalesTest, ThousandAndOneOrdersAreReadBackWhole) {
    if (!sqlServerVariant()) db->execute("PRAGMA synchronous = OFF");  // seeding speed only
    const QDate day(2025, 4, 2);
    const DateTime start = DateTime::fromDate(day);
    Addon wrap("Gift Wrapping", 10.0);
    wrap.id = 1;
    Addon warranty("Extended Warranty", 50.0);
    warranty.id = 2;
    for (int i = 0; i < 1001; ++i) {
        QList<OrderItem> lines;
        // Even orders get one line and odd orders two. Over 1001 orders that makes 501 + 2 × 500 =
        // 1501 lines.
        for (int k = 0; k <= i % 2; ++k) {
            // The item ids run through 1 to 8 and start over, and the second line of an order
            // sells 2 pieces. Lines where i + k divides by 3 carry two add-ons, so lines with and
            // without them are mixed.
            OrderItem l = saleLine(1 + (i + k) % 8, 1 + k, 2.5);
            if ((i + k) % 3 == 0) l.addons = {wrap, warranty};
            lines << l;
        }
        Order o = saleOrder(i % 2 ? "Cash" : "Card", 10 + i, lines);
        // The orders lie one minute apart. The last starts 1000 minutes after midnight, at 16:40,
        // so all fit into the day and no two share a time.
        o.created_at = o.updated_at = start.addSecs(i * 60);
        h.insertOrder(o);
    }
    const QList<Order> orders = h.getOrders(start, start.addDays(1));
    ASSERT_EQ(orders.size(), 1001);
    int lines = 0, addons = 0;
    for (int i = 0; i < orders.size(); ++i) {
        const Order& o = orders[i];
        ASSERT_TRUE(o.id);
        // Each order from the list must equal the same order read on its own. A line or add-on
        // lost or misplaced between batches would show here.
        EXPECT_EQ(o, h.getOrderById(*o.id)) << "order " << *o.id;
        if (i > 0) {
            // Strictly falling times show that the order holds across the whole list, not only
            // within one batch.
            EXPECT_GT(orders[i - 1].created_at, o.created_at);
        }
        lines += o.items.size();
        for (const OrderItem& l : o.items) addons += l.addons.size();
    }
    // Comparing with the table counts shows that the list as a whole neither drops nor repeats a
    // line or an add-on.
    EXPECT_EQ(lines, count("order_items"));
    EXPECT_EQ(addons, count("order_item_addons"));
    EXPECT_GT(lines, 1000);  // the add-ons are read in more than one batch too
}

TEST_F(SalesTest, OrdersReadInPlaceKeepTheRulesOfTheRowMapping) {
    // The time has six digits after the second, so a reader that cut it to milliseconds would be
    // caught by the microsecond check below.
    const DateTime at = *DateTime::parse(QStringLiteral("2025-05-06T10:11:12.345678"));
    // This order fills the optional fields: customer, voucher, notes, discount and packing, with a
    // fractional quantity and an address outside ASCII. The bare order further down leaves them
    // unset, so the readers meet both values and gaps.
    Order full = saleOrder("Split", 30, {saleLine(1, 2, 7.5), saleLine(2, 0.375, 4.5, 6)});
    full.customer_id = 2;
    full.customer_name = "Customer Two";
    full.customer_phone = "+971 50 123 4502";
    full.customer_trn = "TRN-9";
    full.customer_address = "دبي";
    full.table_number = "T4";
    full.cash_amount = 10;
    full.card_amount = 20;
    full.bank_ref = "REF-1";
    full.voucher_code = "VCH-123456";
    full.voucher_discount = 1.5;
    full.promo_discount = 0.5;
    full.items[0].notes = "no ice";
    full.items[0].discount = 10;
    full.items[0].discount_type = "percentage";
    full.items[1].item_packing_id = 1;
    full.created_at = full.updated_at = at;
    const qint64 fullId = h.insertOrder(full);
    Order bare = saleOrder("", 5, {saleLine(3, 1, 5)});
    // One second later puts the bare order first in the newest-first list, which is why it is
    // read[0] below.
    bare.created_at = bare.updated_at = at.addSecs(1);
    const qint64 bareId = h.insertOrder(bare);
    // Columns a repair adds to older files come back null: the records' defaults hold.
    db->rawUpdate(
        "UPDATE orders SET vat_rate = NULL, vat_type = NULL, discount = NULL WHERE id = ?",
        {bareId});

    const QList<Order> read = h.getOrders(at, at.addDays(1));
    ASSERT_EQ(read.size(), 2);
    // getOrders and getOrderById must agree on the order with gaps as well as on the full one.
    EXPECT_EQ(read[0], *h.getOrderById(bareId));
    EXPECT_EQ(read[1], *h.getOrderById(fullId));
    // The three columns are null in the table by now, so these values can only come from the
    // defaults of Order.
    EXPECT_EQ(read[0].vat_rate, 5.0);
    EXPECT_EQ(read[0].vat_type, "inclusive");
    EXPECT_EQ(read[1].created_at.microsecond(), 345678);

    // A value of the wrong kind fails both ways with the same words.
    const struct {
        const char* sql;
        const char* fragment;
        bool sqliteOnly;
    } broken[] = {
        {"UPDATE orders SET total = 'abc' WHERE id = ?", "column 'total' expects a number", false},
        // Still inside the period as text, but no time of day.
        {"UPDATE orders SET created_at = '2025-05-06T99:00:00' WHERE id = ?",
         "invalid date-time '2025-05-06T99:00:00'", false},
        // SQL Server's INT column keeps no fraction: it stores 1.
        {"UPDATE order_items SET item_id = 1.5 WHERE order_id = ?",
         "column 'item_id' expects an integer", true},
    };
    // Each statement damages one value of the full order. Both readers must reject it with the
    // same message, and that message must contain the fragment.
    for (const auto& b : broken) {
        if (b.sqliteOnly && sqlServerVariant()) continue;
        SCOPED_TRACE(b.sql);
        // Inside a transaction that is then undone; its own thread reads what it wrote.
        EXPECT_THROW(db->transaction([&](Store& tx) {
            tx.rawUpdate(QString::fromLatin1(b.sql), {fullId});
            // Both reads run while the damage is in place and before the transaction ends. An
            // error from either is turned into text, so it does not leave the transaction early.
            const QString inPlace = appErrorOf([&] { h.getOrders(at, at.addDays(1)); });
            const QString byRows = appErrorOf([&] { h.getOrderById(fullId); });
            EXPECT_EQ(inPlace, byRows);
            EXPECT_TRUE(inPlace.contains(QString::fromLatin1(b.fragment))) << inPlace.toStdString();
            // Throwing rolls the damage back, so the next case starts from an intact order. It is
            // also the exception that the surrounding check waits for.
            throw StoreError("undo");
        }),
                     StoreError);
    }
}

TEST_F(SalesTest, VouchersAreStoredFoundAndMarkedUsed) {
    const DateTime before = DateTime::now();
    const qint64 id = h.insertVoucher("VCH-123456", 25.0);
    auto v = h.getVoucher("VCH-123456");
    ASSERT_TRUE(v);
    // The names are compared as a list, so their order counts as well.
    EXPECT_EQ(v->names(), QStringList({"id", "code", "amount", "is_used", "created_at"}));
    EXPECT_EQ(v->value(u"id").toLongLong(), id);
    EXPECT_DOUBLE_EQ(v->value(u"amount").toDouble(), 25.0);
    EXPECT_EQ(v->value(u"is_used").toInt(), 0);
    const auto created = DateTime::parse(v->value(u"created_at").toString());
    ASSERT_TRUE(created);
    EXPECT_GE(*created, before);

    // The return value is the number of vouchers marked: 1 for a known code and 0 for an unknown
    // one.
    EXPECT_EQ(h.useVoucher("VCH-123456"), 1);
    v = h.getVoucher("VCH-123456");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->value(u"is_used").toInt(), 1);  // a used voucher is still found

    EXPECT_EQ(h.useVoucher("VCH-000000"), 0);
    EXPECT_FALSE(h.getVoucher("VCH-000000"));
    // A code can be stored only once. The second insert throws, and the count below shows that it
    // left no row behind.
    EXPECT_THROW(h.insertVoucher("VCH-123456", 5.0), StoreError);
    EXPECT_EQ(count("vouchers"), 1);
}

TEST_F(SalesTest, FailureAtTheLastStatementLeavesEveryTableAsItWas) {
    const qint64 milk = itemId("100001"), choco = itemId("100006");
    // Two lines are used so that a failure at the second still has the first line's writes to
    // undo.
    auto lines = [&] { return QList<OrderItem>{saleLine(milk, 2, 7.5), saleLine(choco, 1, 3.5)}; };
    auto stored = [&](Order o) {
        o.items = lines();
        return h.insertOrder(o);
    };
    Order credit = saleOrder("Credit", 18.5, lines());
    credit.customer_id = 3;
    // Each trigger is narrowed to a late statement of its operation, so that earlier writes exist
    // and have to be undone. The split sale fails at its second posting, after the cash part. The
    // pending sale posts nothing, so it fails at the stock of its second line. The edit fails at
    // the new payment, after the old one has been taken back. The new sales need no order
    // beforehand, so their setup returns 0 and the id goes unused.
    const struct {
        const char* name;
        std::function<qint64()> setup;  // the order the operation works on
        const char* trigger;            // makes the operation's last statement fail
        std::function<void(qint64)> op;
    } cases[] = {
        {"cash sale", [] { return 0; }, "BEFORE INSERT ON account_transactions",
         [&](qint64) { h.insertOrder(saleOrder("Cash", 18.5, lines())); }},
        {"split sale", [] { return 0; },
         "BEFORE INSERT ON account_transactions WHEN NEW.notes LIKE '%Card Portion%'",
         [&](qint64) { h.insertOrder(splitOrder(18.5, 10, 8.5, "X")); }},
        {"credit sale", [] { return 0; }, "BEFORE INSERT ON customer_ledger",
         [&](qint64) { h.insertOrder(credit); }},
        {"pending sale", [] { return 0; },
         "BEFORE UPDATE OF stock ON items WHEN OLD.id = (SELECT id FROM items WHERE barcode = "
         "'100006')",
         [&](qint64) { h.insertOrder(saleOrder("Cash", 18.5, lines(), "Pending Delivery")); }},
        {"edit", [&] { return stored(saleOrder("Cash", 18.5)); },
         "BEFORE INSERT ON account_transactions WHEN NEW.reference_type = 'order_edit_apply'",
         [&](qint64 id) { h.updateOrder(id, saleOrder("Card", 7.5, {saleLine(milk, 1, 7.5)})); }},
        {"credit edit", [&] { return stored(credit); }, "BEFORE INSERT ON customer_ledger",
         [&](qint64 id) { h.updateOrder(id, credit); }},
        {"settlement", [&] { return stored(saleOrder("Cash", 18.5, {}, "Pending Delivery")); },
         "BEFORE INSERT ON account_transactions WHEN NEW.notes LIKE '%Split Card%'",
         [&](qint64 id) { h.updateOrderStatus(id, QString("Y"), "Split", 8.5, 10); }},
        {"deletion", [&] { return stored(saleOrder("Cash", 18.5)); }, "BEFORE DELETE ON orders",
         [&](qint64 id) { h.deleteOrder(id); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is stored before the trigger is in place; the setup's own inserts could
        // otherwise set it off.
        const qint64 id = c.setup();
        const FailingTrigger fail(*db, QLatin1String(c.trigger));
        // Taken after the setup and the trigger, so that any difference later comes from the
        // operation alone.
        const QStringList before = snapshot();
        try {
            c.op(id);
            // Reached only when nothing was thrown. Without it, a trigger that no longer matches
            // any statement would let the case pass unnoticed.
            ADD_FAILURE() << "the operation did not fail";
        } catch (const StoreError& e) {
            // The text tells the trigger's failure from other store errors, which would mean that
            // the operation stopped somewhere else.
            EXPECT_TRUE(e.message().contains("boom")) << e.message().toStdString();
        }
        // Every table must match, including the rows written before the failing statement, so the
        // operation has to run as a single transaction.
        EXPECT_EQ(snapshot(), before);
    }
}

}  // namespace
