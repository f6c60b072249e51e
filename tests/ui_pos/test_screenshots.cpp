// Pictures of the sales screen and its checkout dialog, in English and Arabic, wide and
// narrow, saved into the build folder's screenshots/.
#include <QApplication>

#include "pos_fixture.h"
#include "screens/pos/checkout_dialog.h"
#include "support/screenshot.h"

using pos_test::click;
using pos_test::type;

namespace {

// Saved as pos_<name>.png; the sales screen's panels are a little lighter than the rest.
void save(QWidget* window, const QString& name, QWidget* overlay = nullptr) {
    saveScreenshot(window, QStringLiteral("pos_") + name, overlay, 90);
}

}  // namespace

// The pictures come from one window taken through a chain of states, so a step moved or dropped
// changes each picture after it.
TEST_F(PosTest, ScreenshotsInEnglishAndArabicWideAndNarrow) {
    const qint64 id = insertItem(QStringLiteral("Basmati Rice 5kg Premium Long Grain"), 42.0,
                                 QStringLiteral("100900"), QStringLiteral("GRO-RICE-12"));
    // The carton hangs on the id insertItem returned, and its own barcode is the last one scanned
    // below.
    h().insertItemPacking(
        ProductPacking(id, QStringLiteral("Carton"), QStringLiteral("100901"), 4, 160, 120));
    AppConfig c = h().getAppConfig();
    c.loyalty_enabled = true;
    h().updateAppConfig(c);
    // The setting goes into the store and into the state's copy, so both agree when the screen
    // reloads.
    s->config = c;
    reload();
    scan(QStringLiteral("100001"));
    scan(QStringLiteral("100001"));
    scan(QStringLiteral("200001013000"));
    scan(QStringLiteral("100901"));
    // Four scans give three lines, because the repeated 100001 raises the quantity of its line.
    ASSERT_TRUE(waitForLines(3));
    s->addToCart(s->items.at(6), {s->addons.at(0)});
    // A copy gets the points; the entry in the state's list keeps its own.
    Customer vip = s->customers.at(0);
    vip.loyalty_points = 125;
    s->selectedCustomer = vip;
    type(pos_test::visible<QLineEdit>(screen, "posCartDiscount"), QStringLiteral("5"));
    click(screen, QStringLiteral("posOptions"));

    save(window.get(), QStringLiteral("wide_en"));
    CheckoutDialog* dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    save(window.get(), QStringLiteral("checkout_en"), dialog);
    click(dialog, QStringLiteral("payMethod_Split"));
    type(pos_test::visible<QLineEdit>(dialog, "checkoutCashPortion"), QStringLiteral("50"));
    save(window.get(), QStringLiteral("checkout_split_en"), dialog);
    click(dialog, QStringLiteral("checkoutClose"));
    // The dialog has to be gone before the resize, or it would cover the narrow pictures.
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));

    resize(800);
    save(window.get(), QStringLiteral("narrow_catalogue_en"));
    click(screen, QStringLiteral("posViewCart"));
    save(window.get(), QStringLiteral("narrow_cart_en"));

    await(s->toggleLanguage());
    // The direction belongs to the whole application and is set by hand after the language; the
    // short wait lets the mirrored layout settle before the picture.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QTest::qWait(30);
    save(window.get(), QStringLiteral("narrow_cart_ar"));
    click(screen, QStringLiteral("posCartBack"));
    save(window.get(), QStringLiteral("narrow_catalogue_ar"));
    resize(1280);
    save(window.get(), QStringLiteral("wide_ar"));
    dialog = openCheckout();
    ASSERT_NE(dialog, nullptr);
    click(dialog, QStringLiteral("payMethod_Credit"));
    QTest::qWait(200);
    save(window.get(), QStringLiteral("checkout_credit_ar"), dialog);
    click(dialog, QStringLiteral("checkoutClose"));
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));

    // No item has this barcode, so the scan offers to add one.
    scan(QStringLiteral("5550001112"));
    QDialog* quickAdd = waitForDialog(QStringLiteral("quickAddDialog"));
    ASSERT_NE(quickAdd, nullptr);
    save(window.get(), QStringLiteral("quick_add_ar"), quickAdd);
    click(quickAdd, QStringLiteral("quickAddCancel"));
    // The application object outlives this test, so the direction is put back for the tests that
    // follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
