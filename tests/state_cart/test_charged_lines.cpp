// What a sale stores and prints for each line is what the pricing engine charged for it: the
// stored lines, the printed lines and the order's discounts add up to its total to the cent,
// and the reports built from lines agree with those built from invoices.
#include <QRegularExpression>

#include "cart_fixture.h"
#include "models/qt_printers.h"
#include "services/charged_cart.h"

namespace {

// Amounts are compared as whole cents, so sums can be checked for equality without a tolerance:
// 26.40 becomes 2640.
qint64 cents(double amount) {
    return qRound64(amount * 100.0);
}

// The amounts a printed receipt shows: its line totals, its discount lines and its total.
struct PrintedReceipt {
    QList<qint64> lines;
    qint64 discounts = 0;
    // Starts at -1 so that a receipt without a total line cannot pass for one with a total of
    // 0.00, which one of the cases expects.
    qint64 total = -1;
};

// Reads the text line by line. Numbered rows are item lines and are dealt with first; of the other
// lines that end in an amount, just the total and the discounts are kept, and the rest are passed
// over.
PrintedReceipt readReceipt(QString text) {
    // These invisible marks set the writing direction. Left in, they could stand before the first
    // visible character and defeat the patterns and prefixes that look at the start of a line.
    text.remove(QChar(0x200E)).remove(QChar(0x200F));
    static const QRegularExpression row(QStringLiteral("^\\d+\\) "));
    // The sign has its own group and is not used, so a discount counts as a positive amount
    // whether or not it is printed with a minus.
    static const QRegularExpression amount(QStringLiteral("(-?)(\\d+\\.\\d\\d) AED$"));
    PrintedReceipt r;
    for (const QString& line : text.split(u'\n')) {
        if (row.match(line).hasMatch()) {
            // The line total is taken from the last nine characters of the row, which has room for
            // amounts up to 999999.99.
            r.lines << cents(line.right(9).trimmed().toDouble());
            continue;
        }
        const QRegularExpressionMatch m = amount.match(line);
        if (!m.hasMatch()) continue;
        const qint64 value = cents(m.captured(2).toDouble());
        if (line.startsWith(u"Total / ")) {
            r.total = value;
        } else if (line.startsWith(u"Discount / ") || line.startsWith(u"Voucher") ||
                   line.startsWith(u"Promo Discount / ")) {
            // A receipt can show several kinds of discount; they are added up because the check
            // needs just their sum.
            r.discounts += value;
        }
    }
    return r;
}

// Adds a small catalogue to the seeded store, with prices chosen so that the possible ways of
// pricing a line give different amounts.
class ChargedLinesTest : public CartTest {
protected:
    ChargedLinesTest() {
        cola = item(insertItem("Cola Can", 2.50, 1.20, "CL-COLA", {}, false, kDrinks));
        snack = item(insertItem("Crisps", 4.00, 2.00, "CL-CRISPS", {}, false, kSnacks));
        juice = item(insertItem("Orange Juice", 8.00, 5.00, "CL-JUICE", {}, false, kDrinks));
        cheese = item(insertItem("Deli Cheese", 7.99, 4.00, "CL-CHEESE", {}, true, kSnacks));
        odd = item(insertItem("Odd Price", 3.33, 1.00, "CL-ODD", {}, false, kSnacks));
        // The box is cheaper than six single juices in both price (45 against 48) and cost (28
        // against 30). A group price taken per piece, 6 x 5.00 x 1.20 = 36.00, therefore differs
        // from one taken from the box's own cost, 33.60.
        box = ProductPacking(*juice.id, "Box of 6", "CL-JUICE-6", 6, 45.0, 28.0);
        box.id = h().insertItemPacking(box);
        ice = Addon("Ice", 1.5);
        ice.id = h().insertAddon(ice);
        // The records went straight into the store, so the state has to reload to know them.
        await(s.refreshData());
    }
    // Hides the base class's lookup by barcode. The id must exist, as the first result is taken
    // unchecked.
    Item item(qint64 id) { return h().getItemsByIds({id}).front(); }
    // Changes a copy; the stored customer keeps its group.
    Customer ofGroup(const QString& group) {
        Customer c = s.customers.front();
        c.customer_group = group;
        return c;
    }

    static constexpr qint64 kDrinks = 2, kSnacks = 3;
    Item cola, snack, juice, cheese, odd;
    ProductPacking box;
    Addon ice;
};

// With "unit" the price is for one piece once minQty is reached. With "package" it is for a full
// set of minQty pieces, and what is left over sells at the normal price: seven crisps at 10 for
// three cost 2 x 10 + 4 = 24.
TieredPriceRule tier(const Item& item, double minQty, double price, const char* type) {
    TieredPriceRule t;
    t.item_id = *item.id;
    t.min_qty = minQty;
    t.price = price;
    t.type = QString::fromLatin1(type);
    return t;
}

}  // namespace

TEST_F(ChargedLinesTest, StoredAndPrintedLinesAndTheDiscountsMakeTheTotalAndTheReportsAgree) {
    CustomerGroupPriceRule markup("Wholesale", "markup_on_cost");
    markup.markup_percent = 20;
    CustomerGroupPriceRule drinks("VIP", "flat_category_discount");
    drinks.discount_percent = 10;
    drinks.category_id = kDrinks;
    // The second of two crisps is half price, so a pair at 8.00 gets 2.00 off. That is taken from
    // the order and not from the line, which stays at 8.00.
    PromoCampaignRule halfOff;
    halfOff.promo_type = "BOGO_HALF";
    halfOff.item_id_buy = snack.id;
    halfOff.item_id_get = snack.id;
    halfOff.qty_buy = 1;
    halfOff.qty_get = 1;
    halfOff.discount_percent_get = 50;
    halfOff.start_date = "2000-01-01";
    halfOff.end_date = "2999-12-31";

    struct Line {
        const Item* item;
        double quantity;
        double discount = 0;
        const char* type = "amount";
        bool packing = false;
        bool withIce = false;
    };
    struct Case {
        const char* label;
        QList<Line> lines;
        QList<TieredPriceRule> tiers;
        QList<CustomerGroupPriceRule> groups;
        const char* group;  // of the linked customer; null: none linked
        bool promotion;
        double voucher, cartDiscount;
        // Tiers, group prices and line discounts are already in these amounts; the promotion,
        // voucher and cart discount are not. In the promotion case the lines make 13.00, and 2.00,
        // 5.00 and 0.50 come off to leave 5.50.
        QList<double> lineTotals;  // as stored and printed
        double total;
    };
    // Some of the amounts worked out: wholesale cola is 3 x 1.20 x 1.20 = 4.32, and the VIP box is
    // 6 x 8.00 x 0.90 = 43.20. Cola with ice is 2.50 + 1.50 - 1.00 = 3.00. The cheese, 1.234 x
    // 7.99 = 9.86, and the odd price, 3.33 less 10 percent = 2.997, have to be rounded to the cent
    // on the line itself, or the lines would no longer add up to the total.
    const Case cases[] = {
        {"twelve cans at the unit tier's 2.20",
         {{&cola, 12}},
         {tier(cola, 12, 2.20, "unit")},
         {},
         nullptr,
         false,
         0,
         0,
         {26.40},
         26.40},
        {"a package tier with one left over, then 10 percent off the line",
         {{&snack, 7, 10, "percentage"}},
         {tier(snack, 3, 10, "package")},
         {},
         nullptr,
         false,
         0,
         0,
         {21.60},
         21.60},
        {"wholesale: cost plus 20 percent, a packing of the same item priced per piece",
         {{&cola, 3}, {&snack, 1}, {&juice, 1, 0, "amount", true}},
         {},
         {markup},
         "Wholesale",
         false,
         0,
         0,
         {4.32, 2.40, 36.00},
         42.72},
        {"VIP: 10 percent off drinks, a box of six at the group's piece price",
         {{&juice, 1, 0, "amount", true}, {&snack, 2}},
         {},
         {drinks},
         "VIP",
         false,
         0,
         0,
         {43.20, 8.00},
         51.20},
        {"a promotion, a voucher and a cart discount come off the lines",
         {{&snack, 2}, {&cola, 2}},
         {},
         {},
         nullptr,
         true,
         5,
         0.5,
         {8.00, 5.00},
         5.50},
        {"add-ons, and an amount discount larger than its line",
         {{&cola, 1, 1, "amount", false, true}, {&snack, 1, 9}},
         {},
         {},
         nullptr,
         false,
         0,
         0,
         {3.00, 0.00},
         3.00},
        {"a weighed line and a percentage that falls between two cents",
         {{&cheese, 1.234}, {&odd, 1, 10, "percentage"}},
         {},
         {},
         nullptr,
         false,
         0,
         0,
         {9.86, 3.00},
         12.86},
        {"discounts beyond the lines leave nothing to pay and are stored as far as they went",
         {{&cola, 1}},
         {},
         {},
         nullptr,
         false,
         2,
         10,
         {2.50},
         0.00},
    };

    // Running sums over all the cases, for comparison with the day's reports at the end.
    qint64 storedLineCents = 0, storedDiscountCents = 0, storedTotalCents = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        s.clearCart();
        // The rules are set in each round because the reload after a checkout replaces them with
        // the stored ones.
        s.tieredPricingRules = c.tiers;
        s.customerGroupPricingRules = c.groups;
        s.promotions = c.promotion ? QList<PromoCampaignRule>{halfOff} : QList<PromoCampaignRule>{};
        if (c.group) s.selectedCustomer = ofGroup(QString::fromLatin1(c.group));
        for (const Line& l : c.lines) {
            ASSERT_TRUE(s.addToCart(*l.item, l.withIce ? QList<Addon>{ice} : QList<Addon>{},
                                    l.packing ? std::optional(box) : std::nullopt, l.quantity));
            // No case lists an item twice, so each add opens a new line and last() is the line
            // just added.
            s.cart.last().discount = l.discount;
            s.cart.last().discount_type = QString::fromLatin1(l.type);
        }
        s.voucherAmount = c.voucher;
        s.cartDiscount = c.cartDiscount;
        // What the cart shows is what will be stored.
        const CartFigures figures = s.cartFigures();
        // Asserted, not just expected, because the loop below uses the expected count to index the
        // charged lines.
        ASSERT_EQ(figures.charged.lines.size(), c.lineTotals.size());
        for (qsizetype i = 0; i < c.lineTotals.size(); ++i)
            EXPECT_EQ(cents(figures.charged.lines[i].itemTotal()), cents(c.lineTotals[i])) << i;
        EXPECT_EQ(cents(s.cartTotal()), cents(c.total));
        // Taken before the sale, so that the receipts of earlier cases can be skipped.
        const int printed0 = static_cast<int>(printer->documents().size());

        // Waiting for the reload as well keeps it from landing in the next round and wiping the
        // rules set there.
        const qint64 id =
            awaitSaleAndReload(s.checkoutCart(std::nullopt, "Card", "Completed", c.total, 0))
                .invoiceNumber;

        // Read back from the store, so the checks cover what was saved and not what the cart held
        // in memory.
        const Order o = *h().getOrderById(id);
        EXPECT_EQ(cents(o.total), cents(c.total));
        qint64 lineCents = 0;
        ASSERT_EQ(o.items.size(), c.lineTotals.size());
        for (qsizetype i = 0; i < o.items.size(); ++i) {
            EXPECT_EQ(cents(o.items[i].itemTotal()), cents(c.lineTotals[i])) << i;
            // The small margin allows for floating-point noise in a discount of zero.
            EXPECT_GE(o.items[i].itemDiscountAmount(), -1e-9) << i;  // no negative discounts
            lineCents += cents(o.items[i].itemTotal());
        }
        // The discounts are stored as far as they were used. In the last case 2 and 10 are asked
        // for on a line of 2.50, so these three come to 250 cents and the total to 0.
        const qint64 discountCents =
            cents(o.discount) + cents(o.voucher_discount) + cents(o.promo_discount);
        EXPECT_EQ(lineCents - discountCents, cents(o.total));
        storedLineCents += lineCents;
        storedDiscountCents += discountCents;
        storedTotalCents += cents(o.total);

        // The receipt prints the same lines and adds up the same way.
        QString receipt;
        // Looks at the documents recorded since this sale began and picks the invoice among them.
        for (const QString& d : printedAtLeast(printed0 + 1).mid(printed0))
            if (d.contains(u"INVOICE")) receipt = d;
        const PrintedReceipt printed = readReceipt(receipt);
        QList<qint64> expectedLines;
        for (double t : c.lineTotals) expectedLines << cents(t);
        EXPECT_EQ(printed.lines, expectedLines);
        EXPECT_EQ(printed.total, cents(c.total));
        qint64 printedLines = 0;
        for (qint64 l : printed.lines) printedLines += l;
        // The paper must satisfy the same sum as the stored order: lines less discounts make the
        // total.
        EXPECT_EQ(printedLines - printed.discounts, printed.total);
    }

    // Reports read from lines agree with those read from invoices: the item-wise sales are the
    // invoices' totals with the order-level discounts (which the discount report lists) added.
    const DateTime from = DateTime::fromDate(QDate::currentDate());
    // From midnight to midnight, so the sales of all the cases fall within the reports.
    const DateTime to = from.addDays(1);
    const auto itemWise = h().getItemWiseReport(from, to);
    const auto invoiceWise = h().getInvoiceWiseReport(from, to);
    const auto discounts = h().getDiscountReport(from, to);
    EXPECT_EQ(cents(itemWise.totalSales), storedLineCents);
    EXPECT_EQ(cents(invoiceWise.collections.totalSales), storedTotalCents);
    EXPECT_EQ(cents(discounts.globalDiscount), storedDiscountCents);
    // Over the eight cases the lines make 173.28 and the order-level discounts 10.00, which leaves
    // 163.28 on the invoices.
    EXPECT_EQ(cents(itemWise.totalSales) - cents(discounts.globalDiscount),
              cents(invoiceWise.collections.totalSales));
}

TEST_F(ChargedLinesTest, ACartWithoutOrderLevelDiscountsReportsTheSameSalesByItemAndByInvoice) {
    CustomerGroupPriceRule markup("Wholesale", "markup_on_cost");
    markup.markup_percent = 20;
    // Set again after each checkout's reload, which reads the (empty) stored rules.
    const auto rules = [&] {
        s.tieredPricingRules = {tier(cola, 12, 2.20, "unit"), tier(snack, 3, 10, "package")};
        s.customerGroupPricingRules = {markup};
    };
    rules();
    // No customer is linked yet, so the markup rule rests and the tiers decide: 12 x 2.20 for the
    // cola, and 10.00 + 4.00 for four crisps.
    s.addToCart(cola, {}, std::nullopt, 12);
    s.addToCart(snack, {}, std::nullopt, 4);
    awaitSaleAndReload(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, s.cartTotal()));
    rules();
    s.selectedCustomer = ofGroup("Wholesale");
    // Now the group's markup applies: 6 x 5.00 x 1.20 for the box and 0.5 x 4.00 x 1.20 for the
    // cheese.
    s.addToCart(juice, {}, box);
    s.addToCart(cheese, {}, std::nullopt, 0.5);
    awaitSaleAndReload(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, s.cartTotal()));

    const DateTime from = DateTime::fromDate(QDate::currentDate());
    const auto itemWise = h().getItemWiseReport(from, from.addDays(1));
    const auto invoiceWise = h().getInvoiceWiseReport(from, from.addDays(1));
    // 26.40 + 14.00, then 36.00 + 2.40.
    EXPECT_EQ(cents(itemWise.totalSales), 7880);
    // With no voucher, promotion or cart discount between lines and invoices, both reports must
    // show the same figure without any correction.
    EXPECT_EQ(cents(invoiceWise.collections.totalSales), 7880);
}

TEST_F(ChargedLinesTest, AnInvoiceLoadedForEditingIsPricedAsItWasCharged) {
    // Set again after each checkout's reload, which reads the (empty) stored rules.
    const auto rules = [&] {
        s.tieredPricingRules = {tier(cola, 12, 2.20, "unit"), tier(snack, 3, 10, "package")};
    };
    rules();
    s.addToCart(cola, {}, std::nullopt, 12);
    s.addToCart(snack, {}, std::nullopt, 7);
    s.cart.last().discount = 1;
    const qint64 id =
        awaitSaleAndReload(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, s.cartTotal()))
            .invoiceNumber;
    const Order stored = *h().getOrderById(id);
    EXPECT_EQ(cents(stored.total), 2640 + 2300);  // 12 x 2.20; 2 x 10 + 4 - 1
    // The stored line has the price charged, not the catalogue's 2.50. Loading must therefore go
    // back to the catalogue's price, or the tier would work on an amount it has already lowered.
    EXPECT_DOUBLE_EQ(stored.items[0].price, 2.20);
    rules();

    // Loaded again, the cart holds the catalogue's prices and charges what was charged: no
    // tier is applied twice.
    s.loadOrderForEditing(stored);
    EXPECT_DOUBLE_EQ(s.cart[0].price, 2.50);
    EXPECT_DOUBLE_EQ(s.cart[1].price, 4.00);
    // The package tier saved 4.00 on the crisps (28.00 down to 24.00). That saving must not come
    // back as a line discount; just the 1.00 entered by hand may.
    EXPECT_DOUBLE_EQ(s.cart[1].discount, 1.0);
    EXPECT_EQ(cents(s.cartTotal()), 2640 + 2300);
    // Fewer cans than the tier's twelve are charged at the catalogue's price again.
    s.updateCartQty(0, 6);
    // Six cans at 2.50 make 15.00, and the crisps keep their package price and discount.
    EXPECT_EQ(cents(s.cartTotal()), 1500 + 2300);
    awaitSaleAndReload(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, s.cartTotal()));
    // Checking out an order loaded for editing updates that order, so the new total is found under
    // the same id.
    EXPECT_EQ(cents(h().getOrderById(id)->total), 3800);
    rules();

    // An old invoice, stored with list prices, is priced by the rules as before.
    Order old("Takeaway", "Completed", 0, 0, 26.40, DateTime::now(), DateTime::now());
    old.payment_method = "Cash";
    old.cash_amount = 26.40;
    old.items = {OrderItem(*cola.id, cola.name, 2.50, 1.20, 12)};
    // Inserted directly and not through a checkout, so the line keeps its list price of 2.50
    // although the invoice total is 26.40.
    const qint64 oldId = h().insertOrder(old);
    s.loadOrderForEditing(*h().getOrderById(oldId));
    EXPECT_DOUBLE_EQ(s.cart[0].price, 2.50);
    // The tier applies to this line, as its price is still the list price: 12 x 2.20, where 12 x
    // 2.50 would be 30.00.
    EXPECT_EQ(cents(s.cartTotal()), 2640);
}

TEST_F(ChargedLinesTest, TheTillAsksBeforeALineAtZeroOrASaleBeyondTheStock) {
    // Small stocks are written straight to the table so that a few pieces are enough to go past
    // them.
    db()->rawUpdate("UPDATE items SET stock = 5 WHERE id = ?", {*snack.id});
    db()->rawUpdate("UPDATE items SET stock = 1.5 WHERE id = ?", {*cheese.id});
    db()->rawUpdate("UPDATE items SET stock = 20 WHERE id = ?", {*juice.id});
    Item freebie(kSnacks, "Free Sample", 0.0, 0.0);
    // Plenty in stock, so the price is the one thing that can cause a warning for this item.
    freebie.stock = 50;
    freebie.id = h().insertItem(freebie);  // stored before prices had to be above 0
    struct Line {
        const Item* item;
        double quantity;
        bool packing = false;
        double percentOff = 0;
    };
    // Taking exactly what is there gives no warning: 5 of 5 crisps and 1.5 of 1.5 cheese pass in
    // the first case. Stock is counted in pieces, so four boxes of six need 24 juices against 20.
    const struct {
        const char* label;
        QList<Line> lines;
        QStringList warnings;
    } cases[] = {
        {"within the stock", {{&snack, 5}, {&juice, 1, true}, {&cheese, 1.5}}, {}},
        {"a line at 0.00",
         {{&freebie, 1}},
         {"Free Sample sells at 0.00 AED / Free Sample يباع بسعر 0.00"}},
        {"a line discounted to nothing",
         {{&cola, 1, false, 100}},
         {"Cola Can sells at 0.00 AED / Cola Can يباع بسعر 0.00"}},
        {"more than the stock, over two lines",
         {{&snack, 3}, {&snack, 3, false, 10}},
         {"Only 5 Pcs of Crisps in stock; this sale takes 6 / المتوفر من Crisps 5 Pcs فقط؛ هذا "
          "البيع يأخذ 6"}},
        {"a packing counts its pieces; a weighed item its weight",
         {{&juice, 4, true}, {&cheese, 2}},
         {"Only 20 Pcs of Orange Juice in stock; this sale takes 24 / المتوفر من Orange Juice 20 "
          "Pcs فقط؛ هذا البيع يأخذ 24",
          "Only 1.5 Pcs of Deli Cheese in stock; this sale takes 2 / المتوفر من Deli Cheese 1.5 "
          "Pcs فقط؛ هذا البيع يأخذ 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        s.clearCart();
        for (const Line& l : c.lines) {
            s.addToCart(*l.item, {}, l.packing ? std::optional(box) : std::nullopt, l.quantity);
            if (l.percentOff > 0) {
                s.cart.last().discount = l.percentOff;
                s.cart.last().discount_type = "percentage";
            }
        }
        // The whole list is compared, so an extra warning or a different order fails too.
        EXPECT_EQ(await(s.saleWarnings()), c.warnings);
    }

    // An invoice being corrected gives back what it took before its lines take theirs.
    s.clearCart();
    s.addToCart(snack, {}, std::nullopt, 4);
    const qint64 id =
        awaitSaleAndReload(s.checkoutCart(std::nullopt, "Cash", "Completed", 0, s.cartTotal()))
            .invoiceNumber;
    s.loadOrderForEditing(*h().getOrderById(id));  // 1 left, 4 on the invoice
    s.updateCartQty(0, 5);
    // Five fit exactly: the 1 still in stock and the 4 that the invoice gives back. Without
    // counting those 4, the correction would be warned about wrongly.
    EXPECT_TRUE(await(s.saleWarnings()).isEmpty());
    s.updateCartQty(0, 6);
    // Six is one more than the 5 available, so the warning returns.
    EXPECT_EQ(await(s.saleWarnings()).size(), 1);
}
