#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QtTest/QTest>

#include "screens/admin/pin_verify_dialog.h"
#include "screens/auth/login_screen.h"
#include "screens/main_navigation.h"
#include "screens/shell/my_app.h"
#include "services/database_helper.h"
#include "shell_helpers.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/temp_env.h"
#include "widgets/pin_pad.h"

using shell::click;
using Home = MyApp::Home;

namespace {

// Saves what `window` shows, with the dialog `overlay` (which covers it) drawn on top, as
// <name>.png in the screenshot folder; checks that the picture has the dark theme.
void save(QWidget* window, const QString& name, QWidget* overlay = nullptr) {
    QTest::qWait(50);  // let replaced widgets go and layouts settle
    QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    if (overlay) {
        QPainter p(&shot);
        p.drawPixmap(overlay->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()),
                     overlay->grab());
    }
    const QString dir = QStringLiteral(VELKA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(shot.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    // Most of a dark-themed screen is dark (the sign-in's brand panel is the bright part).
    const QImage image = shot.toImage();
    int dark = 0;
    int samples = 0;
    for (int y = 5; y < image.height(); y += 37) {
        for (int x = 5; x < image.width(); x += 41) {
            ++samples;
            if (image.pixelColor(x, y).lightness() < 80) ++dark;
        }
    }
    EXPECT_GT(dark * 2, samples) << name.toStdString();
}

TEST(Screenshots, WizardSignInAndNavigationInEnglishAndArabic) {
    shell::applyTheme();
    TempEnv env;
    {
        AppState state;
        MyApp app(state);
        app.resize(1280, 720);
        app.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
        await(state.init());
        ASSERT_EQ(app.home(), Home::Signup);
        save(&app, QStringLiteral("wizard_profile_en"));
        click(&app, QStringLiteral("setupNext"));
        save(&app, QStringLiteral("wizard_printers_en"));
        click(&app, QStringLiteral("setupNext"));
        click(&app, QStringLiteral("setupAddUser"));
        shell::fillUserDialog(app, QStringLiteral("Front Cashier"), QStringLiteral("1357"),
                              QStringLiteral("Cashier"));
        save(&app, QStringLiteral("wizard_users_en"));
        click(&app, QStringLiteral("userEdit_0"));
        auto* dialog = shell::visible<QDialog>(&app, QStringLiteral("userDialog"));
        ASSERT_NE(dialog, nullptr);
        save(&app, QStringLiteral("wizard_user_dialog_en"), dialog);
        dialog->reject();
        await(state.toggleLanguage());
        save(&app, QStringLiteral("wizard_users_ar"));
        click(&app, QStringLiteral("setupBack"));
        click(&app, QStringLiteral("setupBack"));
        save(&app, QStringLiteral("wizard_profile_ar"));
        app.resize(860, 720);
        save(&app, QStringLiteral("wizard_narrow_ar"));
        await(state.toggleLanguage());
        app.resize(1280, 720);
        shell::completeWizard(
            app, QStringLiteral("482915"),
            {{QStringLiteral("Store Manager Mona"), QStringLiteral("2468"),
              QStringLiteral("Manager")},
             {QStringLiteral("Waiter Walid"), QStringLiteral("8642"), QStringLiteral("Waiter")}});

        auto* nav = qobject_cast<MainNavigation*>(app.homeScreen());
        ASSERT_NE(nav, nullptr);
        save(&app, QStringLiteral("navigation_rail_collapsed_en"));
        click(nav, QStringLiteral("navExpand"));
        QTest::qWait(400);  // the rail's widening
        save(&app, QStringLiteral("navigation_rail_expanded_en"));
        app.resize(800, 720);
        QTest::qWait(50);
        save(&app, QStringLiteral("navigation_narrow_en"));
        click(nav, QStringLiteral("navMenuButton"));
        save(&app, QStringLiteral("navigation_drawer_en"));
        nav->closeDrawer();
        app.resize(1280, 720);
        await(state.toggleLanguage());
        QTest::qWait(400);
        save(&app, QStringLiteral("navigation_rail_expanded_ar"));
        app.resize(800, 720);
        save(&app, QStringLiteral("navigation_narrow_ar"));
        app.resize(1280, 720);

        QFuture<bool> check = verifySupervisorPin(nav);
        auto* pinDialog = shell::visible<PinVerifyDialog>(&app);
        ASSERT_NE(pinDialog, nullptr);
        shell::typePin(pinDialog->pinPad(), QStringLiteral("13"));
        save(&app, QStringLiteral("supervisor_dialog_ar"), pinDialog);
        click(pinDialog, QStringLiteral("pinKeyCancel"));
        EXPECT_FALSE(await(check));

        click(nav, QStringLiteral("navLogout"));
        ASSERT_TRUE(shell::waitForHome(app, static_cast<int>(Home::Login)));
        save(&app, QStringLiteral("signin_profiles_ar"));
        await(state.toggleLanguage());
        save(&app, QStringLiteral("signin_profiles_en"));
        auto* login = qobject_cast<LoginScreen*>(app.homeScreen());
        click(login, QStringLiteral("profileCard_0"));
        shell::typePin(login->pinPad(), QStringLiteral("999999"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !login->pinPad()->errorText().isEmpty(); }));
        shell::typePin(login->pinPad(), QStringLiteral("12"));
        save(&app, QStringLiteral("signin_pin_en"));
        await(state.toggleLanguage());
        save(&app, QStringLiteral("signin_pin_ar"));
        app.resize(700, 720);
        save(&app, QStringLiteral("signin_pin_narrow_ar"));
    }
    DatabaseHelper::closeAndReset();
}

}  // namespace
