// Pictures of the sales screen and its checkout dialog, in English and Arabic, wide and
// narrow, saved into the build folder's screenshots/.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <QApplication>

#include "pos_fixture.h"
#include "screens/pos/checkout_dialog.h"

using pos_test::click;
using pos_test::type;

namespace {

// Saves what `window` shows, with `overlay` (a dialog covering it) drawn on top, as
// pos_<name>.png; checks that most of the picture has the dark theme.
void save(QWidget* window, const QString& name, QWidget* overlay = nullptr) {
    QTest::qWait(60);
    QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    if (overlay) {
        QPainter p(&shot);
        p.drawPixmap(overlay->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()),
                     overlay->grab());
    }
    const QString dir = QStringLiteral(VELKA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("pos_") + name + ".png")));
    const QImage image = shot.toImage();
    int dark = 0;
    int samples = 0;
    for (int y = 5; y < image.height(); y += 37) {
        for (int x = 5; x < image.width(); x += 41) {
            ++samples;
            if (image.pixelColor(x, y).lightness() < 90) ++dark;
        }
    }
    EXPECT_GT(dark * 2, samples) << name.toStdString();
}

}  // namespace

TEST_F(PosTest, ScreenshotsInEnglishAndArabicWideAndNarrow) {
    const qint64 id = insertItem(QStringLiteral("Basmati Rice 5kg Premium Long Grain"), 42.0,
                                 QStringLiteral("100900"), QStringLiteral("GRO-RICE-12"));
    h().insertItemPacking(
        ProductPacking(id, QStringLiteral("Carton"), QStringLiteral("100901"), 4, 160, 120));
    AppConfig c = h().getAppConfig();
    c.loyalty_enabled = true;
    h().updateAppConfig(c);
    s->config = c;
    reload();
    scan(QStringLiteral("100001"));
    scan(QStringLiteral("100001"));
    scan(QStringLiteral("200001013000"));
    scan(QStringLiteral("100901"));
    ASSERT_TRUE(waitForLines(3));
    s->addToCart(s->items.at(6), {s->addons.at(0)});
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
    ASSERT_TRUE(waitClosed(QStringLiteral("checkoutDialog")));

    resize(800);
    save(window.get(), QStringLiteral("narrow_catalogue_en"));
    click(screen, QStringLiteral("posViewCart"));
    save(window.get(), QStringLiteral("narrow_cart_en"));

    await(s->toggleLanguage());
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

    scan(QStringLiteral("5550001112"));
    QDialog* quickAdd = waitForDialog(QStringLiteral("quickAddDialog"));
    ASSERT_NE(quickAdd, nullptr);
    save(window.get(), QStringLiteral("quick_add_ar"), quickAdd);
    click(quickAdd, QStringLiteral("quickAddCancel"));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
