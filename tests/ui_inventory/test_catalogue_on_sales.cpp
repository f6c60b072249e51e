// What the catalogue makes reaches the till: the sales screen's "Edit Items" page is the
// catalogue screen, a packing made there scans as a packing line, a tier prices the line,
// and wastage logged on the wastage screen lowers the stock the till sells from.
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>

#include "inventory_fixture.h"
#include "screens/inventory/menu_management.h"
#include "screens/inventory/packing_tier_dialogs.h"
#include "screens/pos/pos_screen.h"
#include "widgets/busy_button.h"

using inv::click;
using inv::type;

namespace {

PosScreen* showSales(QWidget* window, QWidget*& screen, AppState& s) {
    auto* pos = new PosScreen(s, window);
    window->layout()->addWidget(pos);
    screen = pos;
    window->resize(1280, 760);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(20);
    return pos;
}

}  // namespace

TEST_F(InventoryTest, APackingAndATierMadeInTheCatalogueWorkAtTheTill) {
    const qint64 juice = addItem("Juice Box", 2.0, 1.2, "JB-1", "JB", 2, 100);
    reload();
    PosScreen* pos = showSales(window.get(), screen, *s);

    // "Edit Items" opens the catalogue on a page of the sales screen.
    click(pos, "posEditItems");
    auto* catalogue = inv::visible<MenuManagement>(pos);
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(inv::visible<QLabel>(pos, "innerPageTitle")->text(), "Items & Categories");

    catalogue->_showPackingDialog(*storedItem(juice));
    auto* packing = qobject_cast<PackingDialog*>(waitForDialog("packingDialog"));
    ASSERT_NE(packing, nullptr);
    type(packing, "packingName", "Six Pack");
    type(packing, "packingBarcode", "JB-6");
    type(packing, "packingPcs", "6");
    type(packing, "packingPrice", "10");
    click(packing->addButton());
    ASSERT_TRUE(waitFor([&] { return packing->listedTexts().size() == 1; }));
    click(packing, "dialogClose");
    ASSERT_TRUE(waitClosed("packingDialog"));

    catalogue->_showTieredPricingDialog(*storedItem(juice));
    auto* tiers = qobject_cast<TieredPricingDialog*>(waitForDialog("tierDialog"));
    ASSERT_NE(tiers, nullptr);
    type(tiers, "tierMinQty", "3");
    type(tiers, "tierPrice", "1.5");
    click(tiers->addButton());
    ASSERT_TRUE(waitFor([&] { return tiers->listedTexts().size() == 1; }));
    click(tiers, "dialogClose");
    ASSERT_TRUE(waitClosed("tierDialog"));

    click(pos, "innerPageBack");
    ASSERT_EQ(pos->openPage(), nullptr);

    // The packing's code gives a packing line at its own price.
    auto scan = [&](const QString& code) {
        QTest::keyClicks(pos->barcodeField(), code);
        QTest::keyClick(pos->barcodeField(), Qt::Key_Return);
    };
    scan("JB-6");
    ASSERT_TRUE(waitFor([&] { return s->cart.size() == 1; }));
    EXPECT_EQ(s->cart.at(0).item_packing_id, s->itemPackings.last().id);
    EXPECT_EQ(s->cart.at(0).price, 10.0);
    EXPECT_EQ(s->cart.at(0).pcs_in_packing, 6.0);
    s->clearCart();

    // Three single boxes reach the tier: 1.50 each instead of 2.00.
    for (int i = 0; i < 3; ++i) scan("JB-1");
    ASSERT_TRUE(waitFor([&] { return !s->cart.isEmpty() && s->cart.at(0).quantity == 3.0; }));
    EXPECT_DOUBLE_EQ(s->pricingResult().lineTotal(juice), 4.5);
    EXPECT_DOUBLE_EQ(s->cartTotal(), 4.5);
}
