// Scanned codes through the barcode field: item, weighing-scale and packing barcodes, the
// option dialog and quick-add of unknown codes.
#include <QCheckBox>
#include <QComboBox>

#include "pos_fixture.h"
#include "widgets/message_bar.h"

using pos_test::click;
using pos_test::type;

TEST_F(PosTest, ScannedCodesAddTheirLines) {
    insertItem(QStringLiteral("Loose Dates"), 20.0, QStringLiteral("12345"), QString(), true);
    const Item milk = *h().findItemByBarcode(QStringLiteral("100001"));
    h().insertItemPacking(
        ProductPacking(*milk.id, QStringLiteral("Crate"), QStringLiteral("500001"), 12, 80, 55));
    reload();

    const struct {
        const char* code;
        const char* name;
        const char* quantity;
        const char* price;
        const char* total;
        const char* barcode;
        const char* unit;
        double pieces;
    } cases[] = {
        // An item's own barcode.
        {"100001", "Whole Milk 1L", "1", "7.50", "7.50", "100001", "Bottle", 1},
        // A price label: item code and six price digits, 13.000 AED of a 6.50 item.
        {"200001013000", "Bulk Bananas", "2", "6.50", "13.00", "200001", "Kg", 1},
        // A weight label: 20, five code digits, 01500 grams, a check digit.
        {"2012345015005", "Loose Dates", "1.5", "20.00", "30.00", "12345", "Kg", 1},
        // A packing's barcode: the item under the packing's name and price.
        {"500001", "Whole Milk 1L (Crate)", "1", "80.00", "80.00", "100001", "Bottle", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        s->clearCart();
        ASSERT_TRUE(waitForLines(0));
        screen->barcodeField()->setFocus();
        scan(QString::fromLatin1(c.code));
        ASSERT_TRUE(waitForLines(1));
        EXPECT_EQ(s->cart[0].item_name, QString::fromUtf8(c.name));
        EXPECT_DOUBLE_EQ(s->cart[0].pcs_in_packing, c.pieces);
        EXPECT_EQ(rowText(0, "cartRowName"), QString::fromUtf8(c.name));
        EXPECT_EQ(rowText(0, "cartRowQty"), QString::fromLatin1(c.quantity));
        EXPECT_EQ(rowText(0, "cartRowPrice"), QString::fromLatin1(c.price));
        EXPECT_EQ(rowText(0, "cartRowTotal"), QString::fromLatin1(c.total));
        EXPECT_EQ(rowText(0, "cartRowBarcode"), QString::fromLatin1(c.barcode));
        EXPECT_EQ(rowText(0, "cartRowUnit"), QString::fromLatin1(c.unit));
        // Ready for the next code: emptied, and still the focus.
        EXPECT_TRUE(screen->barcodeField()->text().isEmpty());
        EXPECT_TRUE(screen->barcodeField()->hasFocus());
    }

    // The same plain code again merges into the line; a weighed label always adds a line.
    s->clearCart();
    scan(QStringLiteral("100001"));
    ASSERT_TRUE(waitForLines(1));
    scan(QStringLiteral("100001"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->cart[0].quantity == 2.0; }));
    scan(QStringLiteral("2012345015005"));
    scan(QStringLiteral("2012345015005"));
    ASSERT_TRUE(waitForLines(3));
    EXPECT_EQ(rowText(0, "cartRowQty"), "2");
}

TEST_F(PosTest, ABlankSubmissionDoesNothingAndTheClearControlEmptiesTheField) {
    scan(QStringLiteral("   "));
    QTest::qWait(100);
    EXPECT_TRUE(s->cart.isEmpty());
    EXPECT_EQ(pos_test::visible<QDialog>(window.get()), nullptr);

    QTest::keyClicks(screen->barcodeField(), QStringLiteral("1000"));
    auto* clear = screen->barcodeField()->findChild<QAction*>(QStringLiteral("posBarcodeClear"));
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_TRUE(screen->barcodeField()->text().isEmpty());
    EXPECT_TRUE(screen->barcodeField()->hasFocus());
}

TEST_F(PosTest, UnknownCodeOffersQuickAddAndTheStoredItemGoesIntoTheCart) {
    scan(QStringLiteral("8801234567"));
    QDialog* dialog = waitForDialog(QStringLiteral("quickAddDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("quickAddBarcode")->text(), "8801234567");
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("quickAddWeighed")->isChecked());
    EXPECT_EQ(dialog->findChild<QComboBox*>("quickAddUnit")->currentText(), "Pcs");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("quickAddStock")->text(), "10.0");
    // Not closed by a tap outside it.
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(dialog->isVisible());

    // A blank selling price is refused; the input stays.
    type(dialog->findChild<QLineEdit*>("quickAddName"), QStringLiteral("Rice 5kg"));
    type(dialog->findChild<QLineEdit*>("quickAddCost"), QStringLiteral("0"));
    click(dialog, QStringLiteral("quickAddSave"));
    EXPECT_EQ(MessageBar::currentText(screen), "Please fill in all required fields correctly");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit*>("quickAddName")->text(), "Rice 5kg");
    // So is a price of 0, by the state: nothing goes on sale at 0.00 by accident.
    type(dialog->findChild<QLineEdit*>("quickAddPrice"), QStringLiteral("0"));
    click(dialog, QStringLiteral("quickAddSave"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return MessageBar::currentText(screen).startsWith(
            "A new item needs a selling price above 0");
    }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(h().findItemByBarcode(QStringLiteral("8801234567")));

    // With a catalogue larger than one page the stored item is not among the loaded ones
    // right after the reload; it still reaches the cart.
    for (int i = 0; i < 80; ++i)
        insertItem(QStringLiteral("Filler %1").arg(i), 1.0,
                   QStringLiteral("77%1").arg(i, 4, 10, QChar(u'0')));
    type(dialog->findChild<QLineEdit*>("quickAddPrice"), QStringLiteral("32.5"));
    type(dialog->findChild<QLineEdit*>("quickAddStock"), QString());
    click(dialog, QStringLiteral("quickAddSave"));
    ASSERT_TRUE(waitClosed(QStringLiteral("quickAddDialog")));
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(s->cart[0].item_name, "Rice 5kg");
    EXPECT_DOUBLE_EQ(s->cart[0].price, 32.5);
    const std::optional<Item> stored = h().findItemByBarcode(QStringLiteral("8801234567"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sku, "SKU-234567");
    EXPECT_DOUBLE_EQ(stored->cost, 0.0);
    EXPECT_DOUBLE_EQ(stored->stock, 0.0);
    EXPECT_EQ(stored->unit, "Pcs");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->barcodeField()->hasFocus(); }));

    // Scanned again it is a known item: the line grows, nothing is created twice.
    scan(QStringLiteral("8801234567"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->cart[0].quantity == 2.0; }));
    EXPECT_EQ(pos_test::visible<QDialog>(window.get(), "quickAddDialog"), nullptr);
    EXPECT_EQ(db()->rawQuery("SELECT COUNT(*) AS n FROM items WHERE barcode = '8801234567'")
                  .front()
                  .value(u"n")
                  .toInt(),
              1);
}

TEST_F(PosTest, AnUnknownWeightLabelOffersAWeighedItemAndCancelStoresNothing) {
    const int items = static_cast<int>(h().getItems().size());
    scan(QStringLiteral("2099999012344"));
    QDialog* dialog = waitForDialog(QStringLiteral("quickAddDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("quickAddBarcode")->text(), "2099999012344");
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("quickAddWeighed")->isChecked());
    EXPECT_EQ(dialog->findChild<QComboBox*>("quickAddUnit")->currentText(), "Kg");
    click(dialog, QStringLiteral("quickAddCancel"));
    ASSERT_TRUE(waitClosed(QStringLiteral("quickAddDialog")));
    EXPECT_EQ(h().getItems().size(), items);
    EXPECT_TRUE(s->cart.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->barcodeField()->hasFocus(); }));
}

TEST_F(PosTest, AScannedItemWithSizesOpensTheOptionDialog) {
    Item pizza(2, QStringLiteral("Pizza"), 30.0, 12.0);
    pizza.barcode = QStringLiteral("300001");
    pizza.price_small = 20.0;
    pizza.price_medium = 28.0;
    pizza.cost_small = 8.0;
    const qint64 id = h().insertItem(pizza);
    h().insertItemPacking(
        ProductPacking(id, QStringLiteral("Party Box"), QStringLiteral("300009"), 4, 100, 40));
    reload();

    scan(QStringLiteral("300001"));
    QDialog* dialog = waitForDialog(QStringLiteral("optionDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(screen->barcodeField()->text().isEmpty());
    EXPECT_NE(dialog->findChild<QWidget*>("optionSmall"), nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>("optionMedium"), nullptr);
    EXPECT_EQ(dialog->findChild<QWidget*>("optionLarge"), nullptr);
    auto* box = dialog->findChild<QAbstractButton*>("optionPacking_0");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Party Box");
    click(dialog, QStringLiteral("optionMedium"));
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(s->cart[0].item_name, "Pizza (Medium)");
    EXPECT_DOUBLE_EQ(s->cart[0].price, 28.0);
    // No medium cost: the item's cost.
    EXPECT_DOUBLE_EQ(s->cart[0].cost, 12.0);

    // The packing's own code skips the dialog, sizes or not.
    scan(QStringLiteral("300009"));
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(s->cart[1].item_name, "Pizza (Party Box)");
    EXPECT_DOUBLE_EQ(s->cart[1].pcs_in_packing, 4.0);
}
