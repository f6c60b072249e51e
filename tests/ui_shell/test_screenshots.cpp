/*
 * Walks one window through set-up, navigation, the supervisor PIN dialog and sign-in, saving a
 * picture at each stop in English, Arabic or both. It is one long path: a stop starts from the
 * language, width and page the one before it left, so moving a step changes the pictures after it.
 * The checks serve mainly to stop the walk when a screen is not the expected one. The window and
 * its state live in an inner block, which ends before the database is closed.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QtTest/QTest>

#include "screens/admin/pin_verify_dialog.h"
#include "screens/auth/login_screen.h"
#include "screens/main_navigation.h"
#include "screens/shell/my_app.h"
#include "services/database_helper.h"
#include "shell_helpers.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/screenshot.h"
#include "support/temp_env.h"
#include "widgets/pin_pad.h"

using ui::click;
using Home = MyApp::Home;

namespace {

void save(QWidget* window, const QString& name, QWidget* overlay = nullptr) {
    saveScreenshot(window, name, overlay);
}

TEST(Screenshots, WizardSignInAndNavigationInEnglishAndArabic) {
    ui::applyTheme();
    TempEnv env;
    {
        // Declared before app, which is built on it, so that app is destroyed first.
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
        auto* dialog = ui::visible<QDialog>(&app, QStringLiteral("userDialog"));
        ASSERT_NE(dialog, nullptr);
        save(&app, QStringLiteral("wizard_user_dialog_en"), dialog);
        // Rejecting the dialog leaves the first user as it was, so its PIN is still to be typed by
        // completeWizard.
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
        // The two clicks on setupBack returned the wizard to its first step, from which
        // completeWizard goes forward again. Front Cashier is still listed, so with the preset
        // administrator and these two the store gets four users.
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
        auto* pinDialog = ui::visible<PinVerifyDialog>(&app);
        ASSERT_NE(pinDialog, nullptr);
        // With two digits typed the check is still unanswered, so the picture shows a part-filled
        // pad; Cancel then finishes the future with false.
        ui::typePin(pinDialog->pinPad(), QStringLiteral("13"));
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
        // Six wrong digits are checked without the OK key. The wait for the refusal matters,
        // because the two digits typed next must land in the emptied pad and not be added to a
        // full one.
        ui::typePin(login->pinPad(), QStringLiteral("999999"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !login->pinPad()->errorText().isEmpty(); }));
        ui::typePin(login->pinPad(), QStringLiteral("12"));
        save(&app, QStringLiteral("signin_pin_en"));
        await(state.toggleLanguage());
        save(&app, QStringLiteral("signin_pin_ar"));
        app.resize(700, 720);
        save(&app, QStringLiteral("signin_pin_narrow_ar"));
    }
    DatabaseHelper::closeAndReset();
}

}  // namespace
