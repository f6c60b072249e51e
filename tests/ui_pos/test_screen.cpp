// The sales screen's catalogue, cart lines and their editors, the customer and voucher
// fields, the narrow layout and the pages it opens.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <functional>

#include "pos_fixture.h"
#include "screens/pos/product_grid.h"
#include "screens/pos/virtual_list.h"
#include "widgets/message_bar.h"

using pos_test::click;
using pos_test::type;

namespace {

// Returns the text of the visible label with that name, or the marker "<hidden>" when no visible
// one is found. Comparing with the marker therefore checks that a badge is gone, and a missing
// label fails an expectation instead of crashing on a null pointer.
QString labelText(QWidget* root, const char* name) {
    auto* l = pos_test::visible<QLabel>(root, QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<hidden>");
}

}  // namespace

TEST_F(PosTest, TheCatalogueListsLoadedItemsByCategoryAndPagesByScrolling) {
    // The numbers in the names are padded to three digits, so item 12 is "Bulk 012". The search
    // for "Bulk 12" further down then matches only Bulk 120 to Bulk 129, ten items.
    for (int i = 0; i < 130; ++i)
        insertItem(QStringLiteral("Bulk %1").arg(i, 3, 10, QChar(u'0')), 2.0 + i,
                   QStringLiteral("9%1").arg(i, 5, 10, QChar(u'0')),
                   QStringLiteral("BLK-%1").arg(i), false, 2);
    // Goes into the same category as the bulk items, so that only its availability flag can keep
    // it out of that category's list.
    Item hidden(2, QStringLiteral("Hidden Tea"), 9.0, 4.0);
    hidden.is_available = false;
    h().insertItem(hidden);
    reload();
    ProductGrid* grid = screen->productGrid();
    // More than 130 items are stored, but one page of 50 is shown at first.
    ASSERT_EQ(screen->shownProductCount(), 50);
    ASSERT_EQ(grid->count(), 50);
    // Only the tiles in view exist.
    EXPECT_LT(grid->poolSize(), 20);
    ProductTile* first = grid->tileFor(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Whole Milk 1L");
    EXPECT_EQ(first->details(), "SKU: GRO-MILK-01 | Barcode: 100001");
    EXPECT_EQ(first->priceText(), "7.50 AED");
    // QRgb is laid out as alpha, red, green, blue, so the leading FF demands a fully opaque bar.
    EXPECT_EQ(first->barColor().rgba(), 0xFF2ECC71);

    // A category: only its loaded, available items.
    click(screen, QStringLiteral("posCategory_2"));
    EXPECT_EQ(screen->selectedCategory(), 2);
    ASSERT_EQ(screen->shownProductCount(), 50);
    for (int i = 0; i < screen->shownProductCount(); ++i) {
        EXPECT_EQ(screen->shownProduct(i)->category_id, 2);
        EXPECT_NE(screen->shownProduct(i)->name, "Hidden Tea");
    }
    // Scrolling to within 200 pixels of the end shows 50 more.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() - 150);
    // The bar stands 150 pixels short of its maximum, inside the 200 pixel margin but not at the
    // end. The zero wait runs the event loop once, so that work queued by the scroll is done
    // before the counts are read.
    QTest::qWait(0);
    EXPECT_EQ(s->visibleItemCount, 100);
    EXPECT_EQ(screen->shownProductCount(), 100);

    // Typing searches the store within the category; clearing returns to the loaded items.
    QTest::keyClicks(screen->searchField(), QStringLiteral("Bulk 12"));
    // The search answers later than the key presses. The flag alone could be set before the
    // results are there, so the wait asks for both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->isSearching && s->searchResults.size() == 10; }));
    // The state having its results does not mean the screen has taken them over, hence a second
    // wait on the shown count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shownProductCount() == 10; }));
    EXPECT_EQ(grid->tileFor(0)->name(), "Bulk 120");
    // Still 100 from the paging above. Outside a search the jump to the very end would add another
    // 50, so an unchanged count shows that paging is off.
    const int visible = s->visibleItemCount;
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_EQ(s->visibleItemCount, visible);  // no paging during a search
    screen->searchField()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->isSearching; }));
    // Ending the search brings back the 100 items paged in before it; the list does not start over
    // at 50.
    EXPECT_EQ(screen->shownProductCount(), 100);
    click(screen, QStringLiteral("posCategoryAll"));
    // With all categories chosen, the selection is empty rather than some special id.
    EXPECT_FALSE(screen->selectedCategory());
}

TEST_F(PosTest, TilesAddProductsAndALongPressOffersAddOns) {
    Item shirt(6, QStringLiteral("Polo Shirt"), 60.0, 25.0);
    // One size price is enough to make this an item with options; the small and medium prices stay
    // unset.
    shirt.price_large = 70.0;
    h().insertItem(shirt);
    reload();
    ProductGrid* grid = screen->productGrid();
    // A plain item goes straight into the cart.
    click(grid->tileFor(0));
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(s->cart[0].item_name, "Whole Milk 1L");

    // Long press: add-ons in ticking order, then the tap rule.
    ProductTile* bread = grid->tileFor(1);
    // Press and release are sent apart, because a simulated click would let go at once. The wait
    // between them runs 150 ms past the long-press time, so the press has been recognised before
    // the button comes up.
    QTest::mousePress(bread, Qt::LeftButton, Qt::NoModifier, bread->rect().center());
    QTest::qWait(ProductTile::kLongPressMs + 150);
    QTest::mouseRelease(bread, Qt::LeftButton, Qt::NoModifier, bread->rect().center());
    QDialog* addons = waitForDialog(QStringLiteral("addonsDialog"));
    ASSERT_NE(addons, nullptr);
    EXPECT_EQ(s->cart.size(), 1);  // the press was no tap
    auto boxes = addons->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2);
    // Ticked from the bottom up, against the order on display. Only then can the checks tell
    // ticking order from list order.
    click(boxes[1]);  // Extended Warranty
    click(boxes[0]);  // Gift Wrapping
    click(addons, QStringLiteral("addonsAdd"));
    ASSERT_TRUE(waitForLines(2));
    ASSERT_EQ(s->cart[1].addons.size(), 2);
    EXPECT_EQ(s->cart[1].addons[0].name, "Extended Warranty");
    EXPECT_EQ(rowText(1, "cartRowAddons"), "+ Extended Warranty, Gift Wrapping");
    EXPECT_EQ(rowText(1, "cartRowPrice"), "64.50");

    // An item with a size opens the option dialog on tap.
    int shirtRow = -1;
    // Looks the shirt up by name, so the test does not depend on where the catalogue sorts it. The
    // -1 stays if it is not among the shown products and stops the test at the assertion.
    for (int i = 0; i < screen->shownProductCount(); ++i)
        if (screen->shownProduct(i)->name == u"Polo Shirt") shirtRow = i;
    ASSERT_GE(shirtRow, 0);
    // Tiles exist only around the visible part, so the shirt has to be scrolled into view before
    // tileFor can return its tile. A value beyond the end is clamped by the scroll bar.
    grid->verticalScrollBar()->setValue(shirtRow * grid->rowHeight());
    QTest::qWait(0);
    click(grid->tileFor(shirtRow));
    QDialog* options = waitForDialog(QStringLiteral("optionDialog"));
    ASSERT_NE(options, nullptr);
    click(options, QStringLiteral("optionStandard"));
    ASSERT_TRUE(waitForLines(3));
    // The standard choice leaves the name as it is, without a size in brackets.
    EXPECT_EQ(s->cart[2].item_name, "Polo Shirt");
}

TEST_F(PosTest, CartLinesAreChangedByTheirControlsAndEditors) {
    scan(QStringLiteral("100001"));
    ASSERT_TRUE(waitForLines(1));
    scan(QStringLiteral("200001013000"));  // 2 kg of bananas
    ASSERT_TRUE(waitForLines(2));
    // Held for a single press only. The later steps ask the table for the row again each time, so
    // they do not rely on this widget outliving a change to the cart.
    QWidget* milk = screen->cartTable()->rowFor(0);

    click(milk->findChild<QWidget*>("cartRowPlus"));
    EXPECT_EQ(rowText(0, "cartRowQty"), "2");

    // Quantity: letters change nothing; 0.75 is kept; the editor opens with the text shown.
    const struct {
        const char* typed;
        const char* shown;
    } quantities[] = {{"abc", "2"}, {"", "2"}, {"0.75", "0.75"}, {"3", "3"}};
    // The cases build on one another: "abc" and the empty text leave the 2 set by the plus
    // control, then 0.75 and 3 replace it. The order matters, since the price and discount checks
    // below count on ending at 3.
    for (const auto& q : quantities) {
        SCOPED_TRACE(q.typed);
        click(screen->cartTable()->rowFor(0)->findChild<QWidget*>("cartRowQty"));
        QDialog* editor = waitForDialog(QStringLiteral("qtyEditor"));
        ASSERT_NE(editor, nullptr);
        type(editor->findChild<QLineEdit*>("editorField"), QString::fromLatin1(q.typed));
        click(editor, QStringLiteral("editorSave"));
        ASSERT_TRUE(waitClosed(QStringLiteral("qtyEditor")));
        EXPECT_EQ(rowText(0, "cartRowQty"), QString::fromLatin1(q.shown));
    }

    // Price: 7.5 becomes the unit price; letters leave it.
    click(screen->cartTable()->rowFor(0)->findChild<QWidget*>("cartRowPrice"));
    QDialog* editor = waitForDialog(QStringLiteral("priceEditor"));
    ASSERT_NE(editor, nullptr);
    // The editor starts with the price in two decimals, just as the row shows it.
    EXPECT_EQ(editor->findChild<QLineEdit*>("editorField")->text(), "7.50");
    type(editor->findChild<QLineEdit*>("editorField"), QStringLiteral("6.25"));
    click(editor, QStringLiteral("editorSave"));
    ASSERT_TRUE(waitClosed(QStringLiteral("priceEditor")));
    EXPECT_EQ(rowText(0, "cartRowPrice"), "6.25");
    // 3 x 6.25 = 18.75, so the new unit price applies to the whole quantity.
    EXPECT_EQ(rowText(0, "cartRowTotal"), "18.75");

    // Discount: a percentage of the line, then a fixed amount; Cancel keeps the type.
    click(screen->cartTable()->rowFor(0)->findChild<QWidget*>("cartRowDiscount"));
    editor = waitForDialog(QStringLiteral("discountEditor"));
    ASSERT_NE(editor, nullptr);
    // With no discount set, the field starts at "0.0" rather than empty.
    EXPECT_EQ(editor->findChild<QLineEdit*>("editorField")->text(), "0.0");
    click(editor, QStringLiteral("discountTypePercentage"));
    type(editor->findChild<QLineEdit*>("editorField"), QStringLiteral("10"));
    click(editor, QStringLiteral("editorSave"));
    ASSERT_TRUE(waitClosed(QStringLiteral("discountEditor")));
    EXPECT_EQ(rowText(0, "cartRowDiscount"), "10%");
    // 10% of 18.75 is 1.875, which leaves 16.875, shown rounded as 16.88.
    EXPECT_EQ(rowText(0, "cartRowTotal"), "16.88");
    click(screen->cartTable()->rowFor(0)->findChild<QWidget*>("cartRowDiscount"));
    editor = waitForDialog(QStringLiteral("discountEditor"));
    // Switches the type inside the dialog and then cancels. The line must still say "percentage"
    // afterwards, so the switch may reach the cart only through Save.
    click(editor, QStringLiteral("discountTypeAmount"));
    click(editor, QStringLiteral("editorCancel"));
    ASSERT_TRUE(waitClosed(QStringLiteral("discountEditor")));
    EXPECT_EQ(s->cart[0].discount_type, "percentage");
    click(screen->cartTable()->rowFor(0)->findChild<QWidget*>("cartRowDiscount"));
    editor = waitForDialog(QStringLiteral("discountEditor"));
    click(editor, QStringLiteral("discountTypeAmount"));
    type(editor->findChild<QLineEdit*>("editorField"), QStringLiteral("5"));
    click(editor, QStringLiteral("editorSave"));
    ASSERT_TRUE(waitClosed(QStringLiteral("discountEditor")));
    EXPECT_EQ(rowText(0, "cartRowDiscount"), "5.0");
    // The fixed amount comes off the line once, not per piece: 18.75 - 5 = 13.75, whereas 5 off
    // each of the 3 pieces would leave 3.75.
    EXPECT_EQ(rowText(0, "cartRowTotal"), "13.75");
    // 13.75 + 13.00 of bananas, VAT included.
    EXPECT_EQ(labelText(screen, "posTotal"), "TOTAL: 26.75 AED");

    // Minus on a weighed line of 0.4 removes it; the delete control removes a line.
    s->updateCartQty(1, 0.4);
    // 0.4 is less than the one unit a press of plus adds, so a step down would leave nothing to
    // sell. The line has to go instead of staying at zero or below.
    click(screen->cartTable()->rowFor(1)->findChild<QWidget*>("cartRowMinus"));
    ASSERT_TRUE(waitForLines(1));
    click(screen->cartTable()->rowFor(0)->findChild<QWidget*>("cartRowDelete"));
    ASSERT_TRUE(waitForLines(0));
    EXPECT_NE(pos_test::visible<QLabel>(screen, "posCartEmpty"), nullptr);
    // An empty cart cannot be paid.
    EXPECT_FALSE(pos_test::visible<QPushButton>(screen, "posPay")->isEnabled());
}

TEST_F(PosTest, TheCartShowsWhatThePricingChargesAndThePromotionAsTheReceiptDoes) {
    const qint64 cans = insertItem(QStringLiteral("Cola Can"), 2.50, QStringLiteral("CAN-330"));
    // The items are loaded first and the rules set afterwards, directly in the state, so that
    // nothing the refresh loads can replace them.
    await(s->refreshData());
    // From 12 pieces on, each can costs 2.20 instead of 2.50.
    TieredPriceRule twelve(cans, 12, 2.20, QStringLiteral("unit"));
    // The dates span 2000 to 2999, so the campaign is running whenever the test runs.
    PromoCampaignRule free(QStringLiteral("13th free"), QStringLiteral("BOGO_FREE"),
                           QStringLiteral("2000-01-01"), QStringLiteral("2999-12-31"));
    free.item_id_buy = cans;
    // Twelve cans have to be bought to get one more, so the free can needs 13 of the same item in
    // the cart, which is also past the tier's threshold of 12.
    free.qty_buy = 12;
    free.item_id_get = cans;
    free.qty_get = 1;
    free.discount_percent_get = 100;
    s->tieredPricingRules = {twelve};
    s->promotions = {free};
    for (int i = 0; i < 13; ++i) scan(QStringLiteral("CAN-330"));
    // The scans are handled one after another and merge into a single line. Its quantity reaching
    // 13 is the sign that the last one has been taken in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->cart.isEmpty() && s->cart[0].quantity == 13; }));
    pumpEvents(20);
    // The line as charged: 13 at the tier's 2.20; one of them free.
    EXPECT_EQ(rowText(0, "cartRowPrice"), "2.20");
    EXPECT_EQ(rowText(0, "cartRowTotal"), "28.60");
    // The free can is worth what it was charged at, the tier's 2.20 and not the list price of
    // 2.50: 13 x 2.20 = 28.60, less 2.20 gives 26.40.
    EXPECT_EQ(labelText(screen, "posBadgePromo"),
              QStringLiteral("Promo Discount / خصم العرض: -2.20 AED"));
    EXPECT_EQ(labelText(screen, "posTotal"), "TOTAL: 26.40 AED");
    // Two cans are below both thresholds. The price has to climb back to 2.50 and the badge has to
    // vanish, so neither may linger from the larger quantity.
    s->updateCartQty(0, 2);
    EXPECT_EQ(rowText(0, "cartRowPrice"), "2.50");
    EXPECT_EQ(labelText(screen, "posBadgePromo"), "<hidden>");
}

TEST_F(PosTest, DiscountVoucherAndBadges) {
    scan(QStringLiteral("100003"));  // 12.00
    ASSERT_TRUE(waitForLines(1));
    await(s->createVoucher(QStringLiteral("VCH-123456"), 2.5));
    await(s->createVoucher(QStringLiteral("VCH-654321"), 1.0));
    // Marks the second voucher as used directly in the table, so no sale has to be run just to
    // spend it.
    db()->execute("UPDATE vouchers SET is_used = 1 WHERE code = 'VCH-654321'");

    auto* discount = pos_test::visible<QLineEdit>(screen, "posCartDiscount");
    type(discount, QStringLiteral("2"));
    // The discount follows the typing at once; there is no Return and no save step.
    EXPECT_DOUBLE_EQ(s->cartDiscount, 2.0);
    EXPECT_EQ(labelText(screen, "posBadgeDiscount"), "Cart Disc: -2.00 AED");
    EXPECT_EQ(labelText(screen, "posTotal"), "TOTAL: 10.00 AED");
    // Text that is no number counts as no discount and also drops the 2.00 from before. The
    // voucher checks below therefore start from the full 12.00.
    type(discount, QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(s->cartDiscount, 0.0);
    EXPECT_EQ(labelText(screen, "posBadgeDiscount"), "<hidden>");

    auto* voucher = pos_test::visible<QLineEdit>(screen, "posVoucherField");
    const struct {
        const char* typed;
        const char* message;
        double amount;
    } cases[] = {
        {"  VCH-000000 ", "Voucher not found!", 0},
        {"VCH-654321", "Voucher has already been used!", 0},
        {" VCH-123456 ", "Voucher discount applied successfully!", 2.5},
        {"VCH-999999", "Voucher not found!", 2.5},  // the applied one stays
    };
    // The order of the cases matters. The two refusals come while nothing is applied and expect 0,
    // and the last one comes after the success and expects the 2.5 to survive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(voucher, QString::fromLatin1(c.typed));
        QTest::keyClick(voucher, Qt::Key_Return);
        // No two neighbouring cases share a message, so this wait cannot be satisfied by the text
        // left over from the case before. Keep it that way when adding cases.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return MessageBar::currentText(screen) == QString::fromLatin1(c.message); }));
        EXPECT_DOUBLE_EQ(s->voucherAmount, c.amount);
    }
    // The code is stored without the blanks typed around it. The later failed attempt has not
    // replaced it, and the field shows it as its placeholder.
    EXPECT_EQ(s->voucherCode, "VCH-123456");
    EXPECT_EQ(voucher->placeholderText(), "VCH-123456");
    EXPECT_EQ(labelText(screen, "posBadgeVoucher"), "Voucher: -2.50 AED");
    EXPECT_EQ(labelText(screen, "posTotal"), "TOTAL: 9.50 AED");
    // The prices contain the 5% tax, so it is taken out of the total instead of added: 9.50 - 9.50
    // / 1.05 = 0.45. The base is the total after the voucher, not the 12.00 before it.
    EXPECT_EQ(labelText(screen, "posBadgeTax"),
              QStringLiteral("Tax (5%): ") + QString::number(9.5 - 9.5 / 1.05, 'f', 2) + " AED");
    voucher->findChild<QAction*>("posVoucherRemove")->trigger();
    // Removing the voucher empties the code altogether, and the total returns to 12.00.
    EXPECT_FALSE(s->voucherCode);
    EXPECT_EQ(labelText(screen, "posTotal"), "TOTAL: 12.00 AED");

    // A cleared cart empties the discount field too.
    type(discount, QStringLiteral("1.5"));
    click(screen, QStringLiteral("posCancel"));
    EXPECT_TRUE(s->cart.isEmpty());
    EXPECT_TRUE(discount->text().isEmpty());
}

TEST_F(PosTest, DeliveryNeedsACustomerAndFallsBackToTheCounter) {
    click(screen, QStringLiteral("posDeliveryButton"));
    QDialog* picker = waitForDialog(QStringLiteral("customersDialog"));
    ASSERT_NE(picker, nullptr);
    // The order type changes as soon as the button is pressed, before a customer is chosen. That
    // is why cancelling the picker has to set it back to Takeaway.
    EXPECT_EQ(s->orderType, "Delivery");
    // Not dismissed by a tap outside; "Cancel" closes it without a choice.
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(picker->isVisible());
    click(picker, QStringLiteral("customersCancel"));
    ASSERT_TRUE(waitClosed(QStringLiteral("customersDialog")));
    EXPECT_EQ(s->orderType, "Takeaway");
    EXPECT_EQ(MessageBar::currentText(screen),
              "No customer selected. Falling back to Counter mode / لم يتم اختيار عميل. العودة "
              "لوضع السفري");

    // A customer without an address cannot be chosen for a delivery, nor created.
    Customer walkIn(QStringLiteral("No Address"), DateTime::now());
    // Has a phone but no address, so a refusal can only come from the missing address.
    walkIn.phone = QStringLiteral("0500000000");
    h().insertCustomer(walkIn);
    reload();
    click(screen, QStringLiteral("posDeliveryButton"));
    picker = waitForDialog(QStringLiteral("customersDialog"));
    ASSERT_NE(picker, nullptr);
    // Upper case and only part of the name: the search must ignore case and accept a fragment.
    type(picker->findChild<QLineEdit*>("customersSearch"), QStringLiteral("NO ADD"));
    auto* list = picker->findChild<VirtualList*>("customersList");
    ASSERT_EQ(list->count(), 1);
    click(list->widgetFor(0));
    EXPECT_TRUE(MessageBar::currentText(screen).startsWith("Selected customer must have a phone"));
    EXPECT_TRUE(picker->isVisible());
    click(picker, QStringLiteral("customersCreateNew"));
    type(picker->findChild<QLineEdit*>("customerName"), QStringLiteral("Nadia"));
    type(picker->findChild<QLineEdit*>("customerPhone"), QStringLiteral("0501112222"));
    click(picker, QStringLiteral("customersSave"));
    // The refused form keeps the name and phone already typed, so the next attempt only adds the
    // address.
    EXPECT_EQ(MessageBar::currentText(screen), "Address is required / العنوان مطلوب");
    type(picker->findChild<QLineEdit*>("customerAddress"), QStringLiteral("JLT, Dubai"));
    click(picker, QStringLiteral("customersSave"));
    ASSERT_TRUE(waitClosed(QStringLiteral("customersDialog")));
    ASSERT_TRUE(s->selectedCustomer);
    EXPECT_EQ(s->selectedCustomer->name, "Nadia");
    // An id is present, so the customer was stored before being handed to the sale and is not just
    // the contents of the form.
    EXPECT_TRUE(s->selectedCustomer->id);
    // The form was given no credit limit; 5000 is what a new customer gets without one.
    EXPECT_DOUBLE_EQ(s->selectedCustomer->credit_limit, 5000.0);
    EXPECT_EQ(s->orderType, "Delivery");
    EXPECT_EQ(labelText(screen, "posCustomerName"), "Nadia");
    EXPECT_EQ(labelText(screen, "posCustomerPhone"), "0501112222");

    // Unlinking leaves the walk-in card.
    click(screen, QStringLiteral("posUnlinkCustomer"));
    EXPECT_FALSE(s->selectedCustomer);
    EXPECT_EQ(labelText(screen, "posCustomerName"), "Walk-In Customer / زبون عابر");
    EXPECT_EQ(labelText(screen, "posCustomerPhone"), "No customer linked");
}

TEST_F(PosTest, ACustomerTheStoreRefusesIsNotHandedOverAndTheFormStays) {
    click(screen, QStringLiteral("posLinkCustomer"));
    QDialog* picker = waitForDialog(QStringLiteral("customersDialog"));
    ASSERT_NE(picker, nullptr);
    click(picker, QStringLiteral("customersCreateNew"));
    // The picker was opened by the link button and not for a delivery, so a name alone is enough
    // to save.
    type(picker->findChild<QLineEdit*>("customerName"), QStringLiteral("Omar"));

    // Moving the table away makes the insert fail with a genuine database error, and renaming it
    // back restores the store unharmed.
    db()->execute(QStringLiteral("ALTER TABLE customers RENAME TO customers_away"));
    click(picker, QStringLiteral("customersSave"));
    auto* save = picker->findChild<QPushButton*>(QStringLiteral("customersSave"));
    // The button is disabled during a write, so its return marks the end of the failed attempt.
    // Renaming the table back earlier could let that same attempt succeed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return save->isEnabled(); }));
    db()->execute(QStringLiteral("ALTER TABLE customers_away RENAME TO customers"));
    EXPECT_FALSE(MessageBar::currentText(screen).isEmpty());
    EXPECT_TRUE(picker->isVisible());
    // The refused customer must not end up in the sale, where it would have no stored record
    // behind it.
    EXPECT_FALSE(s->selectedCustomer);
    EXPECT_EQ(picker->findChild<QLineEdit*>("customerName")->text(), "Omar");

    // The same form saves once the store takes it.
    click(picker, QStringLiteral("customersSave"));
    ASSERT_TRUE(waitClosed(QStringLiteral("customersDialog")));
    ASSERT_TRUE(s->selectedCustomer);
    EXPECT_EQ(s->selectedCustomer->name, "Omar");
    EXPECT_TRUE(s->selectedCustomer->id);
}

TEST_F(PosTest, NarrowLayoutShowsOnePanelAtATime) {
    scan(QStringLiteral("200001013000"));
    ASSERT_TRUE(waitForLines(1));
    // 901 and 900 sit on either side of the switch: 901 is still wide, 900 is already narrow.
    resize(901);
    EXPECT_TRUE(screen->isWide());
    resize(900);
    EXPECT_FALSE(screen->isWide());
    EXPECT_EQ(pos_test::visible<QWidget>(screen, "posCartPanel"), nullptr);
    // Lines, not units: 2 kg count one.
    EXPECT_EQ(labelText(screen, "posBottomCount"), "Cart: 1 items");
    EXPECT_EQ(labelText(screen, "posBottomTotal"), "13.00 AED");
    click(screen, QStringLiteral("posViewCart"));
    EXPECT_TRUE(screen->isCartViewOpen());
    EXPECT_NE(pos_test::visible<QWidget>(screen, "posCartPanel"), nullptr);
    EXPECT_EQ(pos_test::visible<QWidget>(screen, "posCataloguePanel"), nullptr);
    // The system back action returns to the catalogue and stays on the screen.
    QTest::keyClick(screen, Qt::Key_Back);
    // The first back press is used up by closing the cart view, so it does not leave the sales
    // screen.
    EXPECT_FALSE(screen->isCartViewOpen());
    EXPECT_NE(pos_test::visible<QWidget>(screen, "posCataloguePanel"), nullptr);
    click(screen, QStringLiteral("posViewCart"));
    click(screen, QStringLiteral("posCartBack"));
    EXPECT_FALSE(screen->isCartViewOpen());
}

TEST_F(PosTest, EditItemsAndCloseDayOpenPagesLeftByTheBackArrowOrEsc) {
    const struct {
        const char* button;
        const char* title;
        bool byEsc;
    } cases[] = {{"posEditItems", "Items & Categories", false},
                 {"posCloseDay", "Closing Day / Shift Close", false},
                 {"posEditItems", "Items & Categories", true},
                 {"posCloseDay", "Closing Day / Shift Close", true}};
    // Each page is opened twice, once for each way of leaving it, and each round starts from the
    // screen the previous one returned to.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.byEsc ? " Esc" : " back arrow"));
        click(screen, QString::fromLatin1(c.button));
        ASSERT_NE(screen->openPage(), nullptr);
        EXPECT_EQ(labelText(screen, "innerPageTitle"), QString::fromUtf8(c.title));
        if (c.byEsc) {
            // Wherever the focus went inside the page.
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            // isAncestorOf does not count a widget as its own ancestor, so the case where the page
            // itself holds the focus needs the second test.
            ASSERT_TRUE(screen->openPage()->isAncestorOf(focused) || focused == screen->openPage());
            // The key goes to the focused widget and not to the page, so Esc has to work from
            // there as well.
            QTest::keyClick(focused, Qt::Key_Escape);
        } else {
            click(screen, QStringLiteral("innerPageBack"));
        }
        EXPECT_EQ(screen->openPage(), nullptr);
        EXPECT_TRUE(screen->barcodeField()->isVisible());
        // The focus may return to the barcode field a moment after the page is gone, so it gets up
        // to two seconds. Without it the next scan would not land in the field.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->barcodeField()->hasFocus(); }, 2000));
    }
}

TEST_F(PosTest, TheDrawerIsSaidToOpenOnlyOnceThePulseWasWritten) {
    click(screen, QStringLiteral("posOptions"));
    const QString sent = QStringLiteral("Cash drawer open command sent!");

    // A printer that refuses the connection: the line names it, and "sent" never shows.
    s->printService().setNetworkPort(closedPort());
    click(screen, QStringLiteral("posCashboxOpen"));
    const QString refused = QStringLiteral(
        "Cash drawer not opened: printer 127.0.0.1 not reachable / لم يتم فتح درج النقدية: "
        "الطابعة 127.0.0.1 غير متصلة");
    ASSERT_TRUE(QTest::qWaitFor([&] { return MessageBar::currentText(screen) == refused; }));
    // Leaves time for a late success message, which would overwrite the refusal and be caught by
    // the second check.
    QTest::qWait(100);
    EXPECT_EQ(MessageBar::currentText(screen), refused);

    // No receipt printer at all: nothing can be sent, and the cashier is told so.
    s->config->receipt_printer_address.clear();
    click(screen, QStringLiteral("posCashboxOpen"));
    // Waits for any change of the message instead of the exact text, so a wrong wording shows up
    // in the comparison below and not as a bare timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return MessageBar::currentText(screen) != refused; }));
    EXPECT_EQ(MessageBar::currentText(screen),
              "No receipt printer is set for the cash drawer / لم يتم تعيين طابعة الإيصالات لدرج "
              "النقدية");

    // The printer back: the pulse is written, then the line says so.
    s->config->receipt_printer_address = QStringLiteral("127.0.0.1");
    // Both settings have to be restored, the address cleared just above and the port changed at
    // the start, before a pulse can get through.
    s->printService().setNetworkPort(printer.port());
    click(screen, QStringLiteral("posCashboxOpen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return MessageBar::currentText(screen) == sent; }));
    // The message alone would prove little, so the bytes that reached the printer are compared
    // with the pulse too.
    EXPECT_EQ(newJobs(1).front(), pos_test::kDrawerPulse);
}

TEST_F(PosTest, OptionsRowAndEditingBanner) {
    click(screen, QStringLiteral("posOptions"));
    EXPECT_TRUE(screen->isOptionsRowOpen());
    click(screen, QStringLiteral("posCashboxOpen"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MessageBar::currentText(screen) == "Cash drawer open command sent!"; }));
    EXPECT_EQ(newJobs(1).front(), pos_test::kDrawerPulse);

    Order stored(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 0, 0, 0, DateTime::now(),
                 DateTime::now());
    // The id makes it look like an order that has been stored before; the banner takes its number
    // from it.
    stored.id = 77;
    stored.items = {OrderItem(1, QStringLiteral("Whole Milk 1L"), 7.5, 5, 1)};
    s->loadOrderForEditing(stored);
    EXPECT_EQ(labelText(screen, "posEditingText"), "Editing Invoice #_77");
    click(screen, QStringLiteral("posEditingCancel"));
    // Cancelling drops the edited order together with the lines it had put into the cart, so they
    // cannot be sold as a new sale.
    EXPECT_FALSE(s->editingOrder);
    EXPECT_TRUE(s->cart.isEmpty());
    EXPECT_EQ(labelText(screen, "posEditingText"), "<hidden>");
}

TEST_F(PosTest, TheNewCustomerActionsShowTheirWholeTexts) {
    click(screen, QStringLiteral("posDeliveryButton"));
    QDialog* picker = waitForDialog(QStringLiteral("customersDialog"));
    ASSERT_NE(picker, nullptr);
    click(picker, QStringLiteral("customersCreateNew"));
    // Gives the newly opened form time to be laid out, because widths read before that would not
    // be the final ones.
    QTest::qWait(30);
    for (const char* name : {"customersBack", "customersSave"}) {
        auto* b = picker->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        // "Save & Select / حفظ واختيار" in bold is the widest: never narrower than its text.
        EXPECT_GE(b->width(), b->sizeHint().width()) << name;
    }
    // Leaving takes two steps: Back returns from the form to the list, and only the list's Cancel
    // closes the dialog.
    click(picker, QStringLiteral("customersBack"));
    click(picker, QStringLiteral("customersCancel"));
    ASSERT_TRUE(waitClosed(QStringLiteral("customersDialog")));
}

TEST_F(PosTest, ASecondPressWhileARecordIsStoredStoresItOnce) {
    // A COUNT query yields one row even when nothing matches, so front() has a row to read.
    const auto count = [this](const QString& sql) {
        return db()->rawQuery(sql).front().value(u"n").toInt();
    };
    const struct {
        const char* dialog;
        const char* save;
        // Fills in just enough for the dialog to accept the save. What follows, the double press
        // and the count, is the same for both dialogs.
        std::function<void(QDialog*)> fill;
        QString counted;
    } cases[] = {
        {"customersDialog", "customersSave",
         [](QDialog* d) {
             click(d, QStringLiteral("customersCreateNew"));
             type(d->findChild<QLineEdit*>("customerName"), QStringLiteral("Hessa"));
         },
         QStringLiteral("SELECT COUNT(*) AS n FROM customers WHERE name = 'Hessa'")},
        {"quickAddDialog", "quickAddSave",
         [](QDialog* d) {
             type(d->findChild<QLineEdit*>("quickAddName"), QStringLiteral("Saffron 1g"));
             type(d->findChild<QLineEdit*>("quickAddCost"), QStringLiteral("9"));
             type(d->findChild<QLineEdit*>("quickAddPrice"), QStringLiteral("14"));
         },
         QStringLiteral("SELECT COUNT(*) AS n FROM items WHERE barcode = '6290001112'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        if (QString::fromLatin1(c.dialog) == u"customersDialog") {
            click(screen, QStringLiteral("posLinkCustomer"));
        } else {
            scan(QStringLiteral("6290001112"));
        }
        QDialog* d = waitForDialog(QString::fromLatin1(c.dialog));
        ASSERT_NE(d, nullptr);
        c.fill(d);
        // The dialog may close and take its button with it before the second press. QPointer
        // becomes null when the button is deleted, so the test can check for that instead of
        // touching a dead object.
        const QPointer<QPushButton> save = d->findChild<QPushButton*>(QString::fromLatin1(c.save));
        click(d, QString::fromLatin1(c.save));
        // The first write is under way: the second press finds the button disabled.
        if (save) {
            EXPECT_FALSE(save->isEnabled());
            // Qt ignores a click on a disabled button, so this press must not start a second
            // write.
            QTest::mouseClick(save, Qt::LeftButton);
        }
        ASSERT_TRUE(waitClosed(QString::fromLatin1(c.dialog)));
        // Exactly 1: a count of 2 would mean both presses stored a record, 0 that neither did.
        EXPECT_EQ(count(c.counted), 1);
    }
    // Only the quick-add case puts something into the cart, so one line in total also shows that
    // the second press did not add the item again.
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(s->cart[0].item_name, "Saffron 1g");
}
