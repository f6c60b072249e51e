// Checkout and the actions on stored orders and vouchers, over a real store.
#include <QSemaphore>
#include <QSignalSpy>

#include "cart_fixture.h"

namespace {

const QString kDrawer = QStringLiteral("Main Cash Drawer");
const QString kBank = QStringLiteral("Business Bank Account");

// Matches by substring over the whole list, so a check does not depend on which document was
// printed first. An empty list gives false.
bool anyContains(const QStringList& docs, const QString& text) {
    for (const QString& d : docs)
        if (d.contains(text)) return true;
    return false;
}

// A stored sale of `lines`, made without the cart (an invoice of earlier days).
Order storedSale(const QString& status, const DateTime& created, const QList<OrderItem>& lines) {
    // The three zeros are placeholders: total, tax and subtotal are worked out from the lines
    // below. Creation and update time are the same.
    Order o(QStringLiteral("Takeaway"), status, 0, 0, 0, created, created);
    o.payment_method = QStringLiteral("Cash");
    // Takes price times quantity only. A discount on a line is not counted here, so a test that
    // sets one gets a stored total higher than what the cart works out for the same lines.
    for (const OrderItem& l : lines) o.total += l.price * l.quantity;
    // Prices already contain 5 percent VAT, so the tax is taken out of the total, not put on top:
    // 19.50 gives 19.50 - 18.57 = 0.93.
    o.tax = o.total - o.total / 1.05;
    // Taken as the remainder, so subtotal and tax add up to the total again.
    o.subtotal = o.total - o.tax;
    o.cash_amount = o.total;
    o.items = lines;
    return o;
}

// Fixture for all tests here: a real store behind the state, a kitchen printer address set, and
// two stock items at hand. Most tests act through the state `s` and check the result by reading
// the store through `h()`.
class CheckoutTest : public CartTest {
protected:
    CheckoutTest() {
        // With this address set, a checkout that has lines prints two documents, the kitchen
        // ticket and the receipt. The document counts in the tests below rely on it.
        configure([](AppConfig& c) { c.kot_printer_address = "KITCHEN-PRN"; });
        milk = item("100001");
        bread = item("100002");
    }
    // 2 x 7.50 + 4.50 = 19.50, VAT included.
    void fillCart() {
        // Adding the same item twice raises the quantity of one line, so the cart ends with two
        // lines, not three.
        s.addToCart(milk);
        s.addToCart(milk);
        s.addToCart(bread);
    }
    // Reads the list cached in the state, which can lag behind the store. Use storedCustomer() to
    // see what a checkout has written.
    Customer customer(int index) { return s.customers.at(index); }
    // Goes to the store on each call, so it shows new points without waiting for a reload. An
    // unknown id throws and fails the test, instead of handing back an empty customer that could
    // pass a comparison.
    Customer storedCustomer(qint64 id) {
        for (const Customer& c : h().getCustomers())
            if (c.id == id) return c;
        throw std::runtime_error("no such customer");
    }

    Item milk, bread;
};

}  // namespace

// Runs one full checkout per row in the same store. Sales of earlier rows stay there, so balances,
// stock, ledger rows and documents are all compared as changes from values read at the start of
// the row.
TEST_F(CheckoutTest, SaleRoadForEachPaymentMethod) {
    const struct {
        const char* method;
        const char* orderType;
        double cash, card;
        bool customer;
        const char* status;
        // Expected changes of the two accounts and the customer ledger. The ledger figure serves
        // only as a flag: above zero means one new ledger row, and its amount is not compared.
        double drawer, bank, ledger;
        const char* receipt;
    } cases[] = {
        {"Cash", "Takeaway", 19.5, 0, false, "Completed", 19.5, 0, 0, "TAX INVOICE"},
        {"Card", "Takeaway", 0, 19.5, false, "Completed", 0, 19.5, 0, "TAX INVOICE"},
        {"Split", "Takeaway", 10, 9.5, false, "Completed", 10, 9.5, 0, "TAX INVOICE"},
        {"Credit", "Takeaway", 0, 0, true, "Completed", 0, 0, 19.5, "TAX INVOICE"},
        {"Cash", "Delivery", 19.5, 0, true, "Pending Delivery", 0, 0, 0, "DELIVERY RECEIPT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.status);
        const double drawer0 = balance(kDrawer), bank0 = balance(kBank);
        const double milk0 = stock(*milk.id);
        const int ledger0 = count("customer_ledger");
        // Index of the first document that belongs to this row; what earlier rows printed lies
        // before it.
        const int printed0 = static_cast<int>(printer->documents().size());
        fillCart();
        s.switchOrderType(c.orderType);
        if (c.customer) s.selectedCustomer = customer(1);
        // Created after the cart is filled, so the signals of filling it are not counted.
        QSignalSpy spy(&s, &AppState::changed);

        // The card part comes before the cash part in the arguments, the reverse of the order in
        // the table.
        const CheckoutOutcome outcome = await(
            s.checkoutCart(std::optional<QString>("REF-9"), c.method, c.status, c.card, c.cash));
        const qint64 id = outcome.invoiceNumber;

        const std::optional<Order> o = h().getOrderById(id);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->status, c.status);
        EXPECT_EQ(o->payment_method, c.method);
        EXPECT_EQ(o->order_type, c.orderType);
        EXPECT_NEAR(o->total, 19.5, 1e-9);
        EXPECT_NEAR(o->tax, 19.5 - 19.5 / 1.05, 1e-9);
        EXPECT_NEAR(o->subtotal, 19.5 / 1.05, 1e-9);
        EXPECT_EQ(o->vat_rate, 5.0);
        EXPECT_EQ(o->vat_type, "inclusive");
        EXPECT_EQ(o->bank_ref, "REF-9");
        EXPECT_EQ(o->customer_id.has_value(), c.customer);
        if (c.customer) {
            EXPECT_EQ(o->customer_name, customer(1).name);
        }
        ASSERT_EQ(o->items.size(), 2);
        EXPECT_DOUBLE_EQ(o->items[0].quantity, 2.0);
        // For the delivery row this stays 0 although 19.50 in cash is passed: the money is booked
        // when the delivery is settled, not at checkout.
        EXPECT_NEAR(balance(kDrawer) - drawer0, c.drawer, 1e-9);
        EXPECT_NEAR(balance(kBank) - bank0, c.bank, 1e-9);
        EXPECT_EQ(count("customer_ledger") - ledger0, c.ledger > 0 ? 1 : 0);
        // The stock goes down at checkout in all rows, also for the delivery that is still
        // pending.
        EXPECT_DOUBLE_EQ(milk0 - stock(*milk.id), 2.0);

        // Reset, then the reload, which lands after the checkout has ended.
        EXPECT_TRUE(s.cart.isEmpty());
        EXPECT_FALSE(s.selectedCustomer || s.editingOrder);
        EXPECT_EQ(s.orderType, "Takeaway");
        EXPECT_TRUE(s.isQuickService);
        // `s.orders` is filled by the reload, so looking for the new sale before this wait could
        // miss it.
        await(outcome.reloaded);
        EXPECT_GE(spy.count(), 2);
        EXPECT_TRUE(std::any_of(s.orders.begin(), s.orders.end(),
                                [&](const Order& x) { return x.id == id; }));

        // The kitchen ticket, then the receipt of its kind.
        const QStringList docs = printedAtLeast(printed0 + 2).mid(printed0);
        // The list holds all documents since the start of the test, so the earlier ones are cut
        // off first. Exactly two must remain.
        ASSERT_EQ(docs.size(), 2);
        EXPECT_TRUE(anyContains(docs, "KITCHEN TICKET"));
        EXPECT_TRUE(anyContains(docs, c.receipt));
        // A pending delivery gets no tax invoice yet; that one is printed when it is settled.
        if (std::string(c.status) == "Pending Delivery") {
            EXPECT_FALSE(anyContains(docs, "TAX INVOICE"));
        }
    }
}

TEST_F(CheckoutTest, EmptyCartStoresAnOrderWithoutLinesAndPrintsOnlyTheReceipt) {
    const qint64 id = await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 0)).invoiceNumber;
    const std::optional<Order> o = h().getOrderById(id);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->items.isEmpty());
    EXPECT_FALSE(o->customer_id || o->customer_name);
    const QStringList docs = printedAtLeast(1);
    // Gives a second document time to arrive. Without this wait the count of one could pass just
    // because a kitchen ticket was late.
    pumpEvents(100);
    ASSERT_EQ(printer->documents().size(), 1);
    EXPECT_FALSE(anyContains(docs, "KITCHEN TICKET"));
}

TEST_F(CheckoutTest, SplitPartsMustMakeUpTheTotalToTheCent) {
    // Priced with half a unit, so a split that is right only in whole units can be told from an
    // exact one.
    insertItem("Odd Amount", 100.5, 50, "ODD-1");
    const Item odd = *h().findItemByBarcode("ODD-1");
    const int orders0 = count("orders");
    s.addToCart(odd);
    // Each pair is cash, then card. 60 + 40 = 100 falls 0.50 short. -10 + 110.50 is exactly 100.50
    // but has a negative part, so a matching sum alone is not enough.
    for (const auto& parts : {std::pair{60.0, 40.0}, std::pair{-10.0, 110.5}}) {
        EXPECT_EQ(failureOf(s.checkoutCart(std::nullopt, "Split", "Completed", parts.second,
                                           parts.first)),
                  "Cannot checkout: amounts must sum to exact total.");
    }
    // The refusals store nothing and keep the cart, which is why the valid split below needs no
    // new addToCart().
    EXPECT_EQ(count("orders"), orders0);
    EXPECT_EQ(s.cart.size(), 1);
    // 60.00 in cash and 40.50 by card make 100.50, so the same cart now goes through.
    const qint64 id =
        await(s.checkoutCart(std::nullopt, "Split", "Completed", 40.5, 60.0)).invoiceNumber;
    EXPECT_NEAR(h().getOrderById(id)->cash_amount, 60.0, 1e-9);
}

TEST_F(CheckoutTest, ASecondCheckoutWhileOneRunsIsRefused) {
    fillCart();
    const int orders0 = count("orders");
    // The future is kept and not awaited, so the next call comes while this checkout is still
    // running.
    QFuture<CheckoutOutcome> first = s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 19.5);
    EXPECT_EQ(failureOf(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 19.5)),
              "A checkout is already in progress");
    await(first);
    // One order more, not two: the refused call left no sale behind, and the first was not
    // disturbed by it.
    EXPECT_EQ(count("orders"), orders0 + 1);

    // A finished checkout, successful or not, lets the next one start.
    Order gone = storedSale("Completed", DateTime::now(), {});
    // An id with no stored order. Loading it puts the cart into editing, so the checkout tries to
    // update that order and fails in the store, after it has started.
    gone.id = 999999;
    s.loadOrderForEditing(gone);
    EXPECT_EQ(failureOf(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 0)),
              "Order not found");
    EXPECT_TRUE(s.editingOrder);  // nothing was stored: the cart stays as it was
    // Also ends the editing, so the last checkout is a new sale and not another try at the missing
    // order.
    s.clearCart();
    await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 0));
    EXPECT_EQ(count("orders"), orders0 + 2);
}

TEST_F(CheckoutTest, AFailureAfterTheSaleWasStoredStillClearsTheCart) {
    fillCart();
    s.selectedCustomer = customer(0);
    const int orders0 = count("orders");
    // The reload after the sale cannot read the wastage log.
    db()->execute("DROP TABLE wastage_logs");
    // Must exist before the checkout starts, or the line logged about the failed reload would be
    // missed.
    LogCapture log;
    const CheckoutOutcome outcome =
        await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 19.5));
    // The checkout ends as the stored sale it is; the reload that failed after it is reported
    // as what came after the sale.
    EXPECT_EQ(count("orders"), orders0 + 1);
    const std::optional<Order> stored = h().getOrderById(outcome.invoiceNumber);
    ASSERT_TRUE(stored);
    EXPECT_NEAR(stored->total, 19.5, 1e-9);
    // Empty because the reload is not reported here: its failure travels in the `reloaded` future
    // and is thrown when that is awaited.
    EXPECT_EQ(outcome.laterFailure, "");
    QString reloadFailure;
    try {
        await(outcome.reloaded);
    } catch (const std::exception& e) {
        reloadFailure = QString::fromUtf8(e.what());
    }
    // If the await had not thrown, the text would still be empty and this check would fail, so a
    // reload that wrongly succeeds is noticed too.
    EXPECT_TRUE(reloadFailure.contains("wastage_logs")) << reloadFailure.toStdString();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Sale %1 is stored; after it: %2")
                                         .arg(outcome.invoiceNumber)
                                         .arg(reloadFailure)))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(s.cart.isEmpty());
    EXPECT_FALSE(s.selectedCustomer);
    // And the next sale is not refused as a running checkout.
    EXPECT_NE(failureOf(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 0)),
              "A checkout is already in progress");
}

TEST_F(CheckoutTest, AVoucherIsSpentOnceWithItsSale) {
    await(s.createVoucher("VCH-123456", 5.0));
    const std::optional<Row> row = await(s.checkVoucher("VCH-123456"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(u"amount").toDouble(), 5.0);
    // Looking a voucher up does not spend it; only the stored sale does, as checked further down.
    EXPECT_EQ(row->value(u"is_used").toInt(), 0);
    EXPECT_FALSE(await(s.checkVoucher("VCH-000000")));

    fillCart();
    // The cart takes code and amount from these two fields, so 19.50 - 5.00 leaves 14.50 to pay.
    s.voucherCode = "VCH-123456";
    s.voucherAmount = 5.0;
    const qint64 id =
        await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 14.5)).invoiceNumber;
    const Order o = *h().getOrderById(id);
    EXPECT_EQ(o.voucher_code, "VCH-123456");
    EXPECT_EQ(o.voucher_discount, 5.0);
    EXPECT_NEAR(o.total, 14.5, 1e-9);
    EXPECT_EQ(h().getVoucher("VCH-123456")->value(u"is_used").toInt(), 1);

    // The same voucher again, or one that does not exist: nothing of the sale is stored.
    for (const auto& [code, message] : {std::pair{"VCH-123456", "Voucher has already been used!"},
                                        std::pair{"VCH-654321", "Voucher not found!"}}) {
        SCOPED_TRACE(code);
        // Counts, stock and drawer are read again for each code, so a sale stored in part would
        // show up in at least one of them.
        const int orders0 = count("orders");
        const double milk0 = stock(*milk.id), drawer0 = balance(kDrawer);
        fillCart();
        s.voucherCode = QString(code);
        s.voucherAmount = 5.0;
        EXPECT_EQ(failureOf(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 14.5)), message);
        EXPECT_EQ(count("orders"), orders0);
        EXPECT_EQ(stock(*milk.id), milk0);
        EXPECT_EQ(balance(kDrawer), drawer0);
        // Two lines, the milk (quantity 2) and the bread: the cart and the voucher code are kept
        // after the refusal.
        EXPECT_EQ(s.cart.size(), 2);
        EXPECT_EQ(s.voucherCode, code);
        // The refused cart stays filled, so without this the next round would add its items on top
        // of it.
        s.clearCart();
    }
}

TEST_F(CheckoutTest, LoyaltyPointsFollowTheInvoiceTotal) {
    configure([](AppConfig& c) {
        c.loyalty_enabled = true;
        // One point for each unit of the total, with fractions kept: 52.50 paid gives 52.5 points.
        c.points_per_aed = 1.0;
    });
    insertItem("Fifty-two fifty", 52.5, 30, "LOY-1");
    const Item fifty = *h().findItemByBarcode("LOY-1");
    const Customer before = customer(0);
    const qint64 cid = *before.id;

    s.addToCart(fifty);
    s.selectedCustomer = before;
    const qint64 id =
        await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 52.5)).invoiceNumber;
    Customer after = storedCustomer(cid);
    EXPECT_DOUBLE_EQ(after.loyalty_points, 52.5);
    // With the old points put back, the comparison of the whole customer covers the other fields
    // at once.
    after.loyalty_points = before.loyalty_points;
    EXPECT_EQ(after, before);  // nothing else of the customer changes

    // A sale without a customer earns nothing.
    s.addToCart(fifty);
    await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 52.5));
    EXPECT_DOUBLE_EQ(storedCustomer(cid).loyalty_points, 52.5);

    // Editing the invoice moves the points by the change of its total only.
    s.loadOrderForEditing(*await(s.getOrderById(id)));
    ASSERT_EQ(s.selectedCustomer->id, cid);
    // The total goes from 52.50 to 57.00, so 4.5 points are added. Counting the new total in full
    // would give 109.5.
    s.addToCart(bread);  // + 4.50
    EXPECT_EQ(await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 57)).invoiceNumber, id);
    EXPECT_DOUBLE_EQ(storedCustomer(cid).loyalty_points, 57.0);

    s.loadOrderForEditing(*await(s.getOrderById(id)));
    // Removes the first line, the 52.50 item, and leaves the bread: 57 - 52.5 = 4.5 points.
    s.removeFromCart(0);  // - 52.50
    await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 4.5));
    EXPECT_DOUBLE_EQ(storedCustomer(cid).loyalty_points, 4.5);

    // Points taken back never leave a negative balance (they may have been redeemed).
    db()->rawUpdate("UPDATE customers SET loyalty_points = 1 WHERE id = ?", {cid});
    // The update above went past the state, so the cached customers must be read again before the
    // invoice is loaded with its customer.
    await(s.refreshData());
    s.loadOrderForEditing(*await(s.getOrderById(id)));
    // Takes out the last line, so the total drops from 4.50 to 0. Taking back 4.5 points from a
    // balance of 1 would give -3.5; the balance stops at 0.
    s.removeFromCart(0);
    await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 0));
    EXPECT_DOUBLE_EQ(storedCustomer(cid).loyalty_points, 0.0);
}

TEST_F(CheckoutTest, TheStateHoldsCreditSalesToTheCreditLimit) {
    // Owes 4,900 of a 5,000 limit: 5,000 bought on credit, 100 paid back.
    const Customer buyer = customer(1);
    const qint64 cid = *buyer.id;
    // Written straight to the table after `buyer` was copied, so the copy handed to the cart does
    // not carry this change.
    db()->rawUpdate("UPDATE customers SET credit_limit = 5000 WHERE id = ?", {cid});
    const qint64 earlier = h().insertOrder(storedSale("Completed", DateTime::now().addDays(-2),
                                                      {OrderItem(*milk.id, "Milk", 5000, 1, 1)}));
    // The `order_id` ties this debt to the invoice. The correction at the end of the test needs
    // that link to replace the 5,000 of this order.
    db()->insert("customer_ledger", Row{{"customer_id", cid},
                                        {"type", "sale"},
                                        {"amount", 5000.0},
                                        {"order_id", earlier},
                                        {"created_at", DateTime::now().addDays(-2).toIso()}});
    // Payments are stored as positive amounts and told apart by type: 5,000 sold less 100 paid
    // leaves 4,900 owed.
    db()->insert("customer_ledger", Row{{"customer_id", cid},
                                        {"type", "payment"},
                                        {"amount", 100.0},
                                        {"created_at", DateTime::now().addDays(-1).toIso()}});
    insertItem("Hundred", 100, 50, "CREDIT-100");
    insertItem("Hundred and a cent", 100.01, 50, "CREDIT-10001");

    const struct {
        const char* barcode;
        bool linked;
        const char* refusal;  // null: stored
    } cases[] = {
        {"CREDIT-10001", true, "Credit limit exceeded! Checkout blocked."},
        {"CREDIT-100", false, "Cannot checkout: a customer must be selected for Credit."},
        {"CREDIT-100", true, nullptr},                                     // exactly at the limit
        {"CREDIT-100", true, "Credit limit exceeded! Checkout blocked."},  // now over it
    };
    // The order of the rows matters. 4,900 + 100.01 goes a cent over the limit and is refused;
    // 4,900 + 100 is exactly 5,000 and is stored. The same sale again would make 5,100 and is
    // refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode);
        s.clearCart();
        s.addToCart(*h().findItemByBarcode(c.barcode));
        if (c.linked) s.selectedCustomer = buyer;
        const int orders0 = count("orders"), ledger0 = count("customer_ledger");
        QFuture<CheckoutOutcome> sale = s.checkoutCart(std::nullopt, "Credit", "Completed", 0, 0);
        if (c.refusal) {
            EXPECT_EQ(failureOf(sale), c.refusal);
            EXPECT_EQ(count("orders"), orders0);
            EXPECT_EQ(count("customer_ledger"), ledger0);
            EXPECT_EQ(s.cart.size(), 1);  // kept for another method
        } else {
            EXPECT_GT(await(std::move(sale)).invoiceNumber, 0);
            // The stored credit sale adds its own ledger row, and that row is what makes the next
            // case fail.
            EXPECT_EQ(count("customer_ledger"), ledger0 + 1);
        }
    }

    // Correcting the earlier credit invoice: its own 5,000 is replaced, not added.
    s.clearCart();
    s.loadOrderForEditing(*h().getOrderById(earlier));
    // The earlier order was stored without a customer, so loading it selects none, and a credit
    // checkout needs one.
    s.selectedCustomer = buyer;
    s.cart[0].price = 5000;  // 5,100 bought less 100 paid: 5,000 owed
    EXPECT_EQ(await(s.checkoutCart(std::nullopt, "Credit", "Completed", 0, 0)).invoiceNumber,
              earlier);
    s.loadOrderForEditing(*h().getOrderById(earlier));
    s.selectedCustomer = buyer;
    // One cent more: 5,000.01 + 100 - 100 is over the limit, so an edit is held to it just like a
    // new sale.
    s.cart[0].price = 5000.01;
    EXPECT_EQ(failureOf(s.checkoutCart(std::nullopt, "Credit", "Completed", 0, 0)),
              "Credit limit exceeded! Checkout blocked.");
}

TEST_F(CheckoutTest, EditingAnInvoiceKeepsItsIdDateAndVoucher) {
    const ProductPacking box(*milk.id, "Crate", "CRATE-1", 12, 80.0, 55.0);
    const qint64 boxId = h().insertItemPacking(box);
    // A line sold by packing: one crate at 80.00 that stands for 12 pieces. Its packing id and
    // piece count must survive loading into the cart.
    OrderItem crate(*milk.id, "Whole Milk 1L (Crate)", 80.0, 55.0, 1);
    crate.item_packing_id = boxId;
    crate.pcs_in_packing = 12;
    OrderItem loaf(*bread.id, bread.name, 4.5, 3.0, 2);
    loaf.discount = 10;
    loaf.discount_type = "percentage";
    const DateTime created = DateTime::now().addDays(-3);
    // storedSale() sums 80 + 9 = 89 and knows nothing of the discounts or the voucher set here.
    // The 81.10 expected after the edit therefore has to come from the cart's own calculation.
    Order invoice = storedSale("Completed", created, {crate, loaf});
    invoice.order_type = "Dine-In";
    invoice.table_number = "T7";
    invoice.discount = 2;
    invoice.voucher_code = "VCH-222222";
    invoice.voucher_discount = 5;
    invoice.customer_id = customer(2).id;
    const qint64 id = h().insertOrder(invoice);
    h().insertVoucher("VCH-222222", 5);
    // The voucher is already spent by this invoice. Saving the edit must still succeed, where a
    // new sale with a used voucher is refused.
    h().useVoucher("VCH-222222");
    // The customer is no longer among the cached ones.
    s.customers.removeAt(2);

    QSignalSpy spy(&s, &AppState::changed);
    s.loadOrderForEditing(*h().getOrderById(id));
    EXPECT_GE(spy.count(), 1);
    EXPECT_EQ(s.orderType, "Dine-In");
    EXPECT_EQ(s.tableNumber, "T7");
    EXPECT_FALSE(s.isQuickService);
    // The invoice names a customer, but the cached list no longer has that id, so none is selected
    // and loading still works.
    EXPECT_FALSE(s.selectedCustomer);
    EXPECT_EQ(s.cartDiscount, 2.0);
    EXPECT_EQ(s.voucherCode, "VCH-222222");
    ASSERT_EQ(s.cart.size(), 2);
    EXPECT_EQ(s.cart[0].item_packing_id, boxId);
    EXPECT_EQ(s.cart[0].pcs_in_packing, 12.0);
    EXPECT_EQ(s.cart[1].discount_type, "percentage");
    // 80 + 9 less 10 percent, less the cart discount and the voucher.
    EXPECT_NEAR(s.cartTotal(), 80 + 8.1 - 2 - 5, 1e-9);

    const int printed0 = static_cast<int>(printer->documents().size());
    EXPECT_EQ(await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 81.1)).invoiceNumber, id);
    const Order o = *h().getOrderById(id);
    // The edit keeps the creation time from three days ago instead of taking the time of this
    // checkout.
    EXPECT_EQ(o.created_at, invoice.created_at);
    EXPECT_NEAR(o.total, 81.1, 1e-9);
    EXPECT_EQ(o.order_type, "Dine-In");
    EXPECT_EQ(s.orderType, "Takeaway");
    EXPECT_TRUE(s.isQuickService);
    EXPECT_FALSE(s.editingOrder);
    // Saving an edited invoice prints both documents again, the kitchen ticket and the receipt.
    EXPECT_EQ(printedAtLeast(printed0 + 2).size(), printed0 + 2);
}

TEST_F(CheckoutTest, EditedInvoiceLinesArePricedFromTheStoredItems) {
    const qint64 far = insertItem("Far Item", 10.0, 4.0, "FAR-2", "", false, 2);
    const qint64 id = h().insertOrder(
        storedSale("Completed", DateTime::now(), {OrderItem(far, "Far Item", 10.0, 4.0, 1)}));
    CustomerGroupPriceRule rule("VIP", "flat_category_discount");
    rule.discount_percent = 10;
    s.customerGroupPricingRules = {rule};
    // With no cached items, the record of the edited line has to be fetched from the store before
    // the group price can apply.
    s.items.clear();
    s.loadOrderForEditing(*h().getOrderById(id));
    Customer vip = customer(0);
    vip.customer_group = "VIP";
    s.selectedCustomer = vip;
    // The record arrives from the store after the load.
    static_cast<void>(QTest::qWaitFor([&] { return s.cartTotal() < 9.5; }, 5000));
    // 10.00 less 10 percent is 9.00. The result of the wait is dropped on purpose: if the record
    // never came, the unchanged total fails here and is shown.
    EXPECT_NEAR(s.cartTotal(), 9.0, 1e-9);
}

TEST_F(CheckoutTest, EditingASettledDeliveryKeepsItCompleted) {
    fillCart();
    s.switchOrderType("Delivery");
    const int before = static_cast<int>(printer->documents().size());
    const CheckoutOutcome outcome =
        await(s.checkoutCart(std::nullopt, "Cash", "Pending Delivery", 0, 19.5));
    const qint64 id = outcome.invoiceNumber;
    // Read after the checkout, which books nothing for a pending delivery, so the difference below
    // is the settlement alone.
    const double drawer0 = balance(kDrawer);
    // pendingDeliveries() works on the cached orders, so the new one appears there only after the
    // reload.
    await(outcome.reloaded);
    ASSERT_EQ(s.pendingDeliveries().size(), 1);

    // The kitchen ticket and the delivery receipt of the checkout come first.
    const int printed0 = static_cast<int>(printedAtLeast(before + 2).size());
    // Both documents must be in before the settlement; a late one would be taken for the document
    // the settlement prints.
    ASSERT_EQ(printed0, before + 2);
    await(s.updateOrderStatus(id, std::nullopt, "Cash", 0, 19.5));
    EXPECT_EQ(h().getOrderById(id)->status, "Completed");
    EXPECT_NEAR(balance(kDrawer) - drawer0, 19.5, 1e-9);
    EXPECT_TRUE(s.pendingDeliveries().isEmpty());
    EXPECT_TRUE(anyContains(printedAtLeast(printed0 + 1).mid(printed0), "TAX INVOICE"));

    // The checkout dialog passes "Pending Delivery" for every delivery order.
    s.loadOrderForEditing(*h().getOrderById(id));
    EXPECT_EQ(s.orderType, "Delivery");
    s.addToCart(bread);
    await(s.checkoutCart(std::nullopt, "Cash", "Pending Delivery", 0, 24));
    const Order o = *h().getOrderById(id);
    EXPECT_EQ(o.status, "Completed");
    // 19.50 from the settlement and 4.50 for the added bread. The edit books only the difference,
    // not 24.00 on top of the 19.50.
    EXPECT_NEAR(balance(kDrawer) - drawer0, 24.0, 1e-9);

    EXPECT_EQ(failureOf(s.updateOrderStatus(999999, std::nullopt, "Cash", 0, 0)),
              "Order not found");
}

TEST_F(CheckoutTest, TheCheckoutEndsWhenTheSaleIsStoredAndTheListsFollow) {
    fillCart();
    const quint64 reloads0 = s.reloadCount;
    QFuture<CheckoutOutcome> checkout = s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 19.5);
    // The store worker takes the sale first, then this gate, then the reload that follows.
    auto gate = std::make_shared<QSemaphore>(0);
    // The semaphore starts at zero, so the worker stops here until it is released. Queued after
    // the sale and before the reload, it holds the state between the two. The shared pointer keeps
    // the semaphore alive for as long as the task needs it.
    s.onStoreWorker([gate] { gate->acquire(); });
    const CheckoutOutcome outcome = await(checkout);
    const qint64 id = outcome.invoiceNumber;
    // Ended with the sale stored and the cart cleared, before the lists are read again.
    EXPECT_TRUE(h().getOrderById(id));
    EXPECT_TRUE(s.cart.isEmpty());
    // No reload has been counted, so the cleared cart comes from the checkout itself.
    EXPECT_EQ(s.reloadCount, reloads0);
    EXPECT_TRUE(
        std::none_of(s.orders.begin(), s.orders.end(), [&](const Order& x) { return x.id == id; }));
    EXPECT_FALSE(outcome.reloaded.isFinished());
    // The next checkout may start at once: it is not refused as one still running.
    fillCart();
    QFuture<CheckoutOutcome> next = s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 19.5);
    // Has to come before the two waits below: the reload and the next sale are both queued behind
    // the gate, and waiting for them first would never end.
    gate->release();
    await(outcome.reloaded);
    // At least one, since the reload of the second checkout may have run by now as well.
    EXPECT_GE(s.reloadCount, reloads0 + 1);
    EXPECT_TRUE(
        std::any_of(s.orders.begin(), s.orders.end(), [&](const Order& x) { return x.id == id; }));
    EXPECT_GT(await(next).invoiceNumber, id);
}

TEST_F(CheckoutTest, DeleteOrderGivesTheStockBackAndReloads) {
    fillCart();
    // Read before the sale, so an equal stock at the end means that both pieces came back.
    const double milk0 = stock(*milk.id);
    const qint64 id =
        await(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, 19.5)).invoiceNumber;
    ASSERT_TRUE(await(s.getOrderById(id)));
    await(s.deleteOrder(id));
    EXPECT_FALSE(await(s.getOrderById(id)));
    EXPECT_EQ(stock(*milk.id), milk0);
    EXPECT_TRUE(
        std::none_of(s.orders.begin(), s.orders.end(), [&](const Order& x) { return x.id == id; }));
    QSignalSpy spy(&s, &AppState::changed);
    await(s.deleteOrder(id));   // no such order: nothing deleted, still reloaded
    EXPECT_EQ(spy.count(), 2);  // the first page, then the rest
}

TEST_F(CheckoutTest, PendingDeliveriesOlderThanTheCachedWindowAreListedFromTheStore) {
    const OrderItem line(*milk.id, milk.name, 7.5, 5.0, 1);
    Order old = storedSale("Pending Delivery", DateTime::now().addDays(-40), {line});
    old.order_type = "Delivery";
    const qint64 oldId = h().insertOrder(old);
    // This one keeps the order type "Takeaway" from storedSale() and is still expected in both
    // lists, so they go by the status and not by the type.
    const qint64 recentId =
        h().insertOrder(storedSale("Pending Delivery", DateTime::now().addDays(-1), {line}));
    // Older than the cached window too, but completed: the store query must leave it out.
    h().insertOrder(storedSale("Completed", DateTime::now().addDays(-50), {line}));
    await(s.refreshData());

    // After the reload the cached list holds only the delivery from yesterday; the one from 40
    // days ago must be asked for separately.
    ASSERT_EQ(s.pendingDeliveries().size(), 1);
    EXPECT_EQ(s.pendingDeliveries().front().id, recentId);
    const QList<Order> all = await(s.loadPendingDeliveries());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, recentId);  // newest first
    EXPECT_EQ(all[1].id, oldId);
    // The orders come with their lines, so a delivery outside the cache can be shown in full.
    ASSERT_EQ(all[1].items.size(), 1);
    EXPECT_EQ(all[1].items[0].item_name, milk.name);

    // The old delivery is settled and printed like any other.
    const int printed0 = static_cast<int>(printer->documents().size());
    // The id is missing from the cached pending deliveries, so settling and printing must work
    // from the stored order.
    await(s.updateOrderStatus(oldId, std::nullopt, "Card", 0, 0));
    EXPECT_EQ(h().getOrderById(oldId)->status, "Completed");
    EXPECT_EQ(printedAtLeast(printed0 + 1).size(), printed0 + 1);
}
