/*
 * Drives the real window with clicks, typed PINs and pointer moves, and compares what it shows
 * with what AppState and the database hold. The ShellStart tests begin with a fresh TempEnv and
 * look at start-up and the set-up wizard; the SignedUpStore tests begin at the sign-in screen of a
 * store that the wizard has already filled with kStaff. In both, TempEnv is created before the
 * window so that it outlives it. Much of the interface answers on a later turn of the event loop,
 * so such results are waited for with qWaitFor or await before they are compared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

#include "support/print_stand_ins.h"

#include "platform/paths.h"
#include "screens/admin/pin_verify_dialog.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/signup_screen.h"
#include "screens/main_navigation.h"
#include "screens/orders/orders_screen.h"
#include "screens/pos/pos_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/shell/desktop_hover_window_controls.h"
#include "screens/shell/my_app.h"
#include "services/database_helper.h"
#include "services/localization.h"
#include "shell_helpers.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/temp_env.h"
#include "widgets/card_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/pin_pad.h"
#include "widgets/printer_chooser.h"

using ui::click;
using ui::visible;
using Home = MyApp::Home;

namespace {

// Six digits, the longest PIN typed in these tests, and unlike every PIN in kStaff, because the
// wizard refuses a PIN that two users share.
const QString kAdminPin = QStringLiteral("482915");
const QList<shell::WizardUser> kStaff{
    {QStringLiteral("Mona Manager"), QStringLiteral("2468"), QStringLiteral("Manager")},
    {QStringLiteral("Carl Cashier"), QStringLiteral("1357"), QStringLiteral("Cashier")},
    // Begins with the cashier's PIN: typing it passes through "1357".
    {QStringLiteral("Nadia Night Manager"), QStringLiteral("135799"), QStringLiteral("Manager")},
    {QStringLiteral("Walid Waiter"), QStringLiteral("86420"), QStringLiteral("Waiter")},
};

// Compared word for word with the rail's labels, so these hold just while the interface is in
// English.
const QStringList kManagerOnly{QStringLiteral("Pricing Rules & Promos"),
                               QStringLiteral("Import Products (Excel)")};
const QString kUserControl = QStringLiteral("User Control");

using shell::Window;

// Signs in from the profile choice as `name` with `pin`.
void signIn(Window& w, const QString& name, const QString& pin) {
    LoginScreen* login = w.login();
    ASSERT_NE(login, nullptr);
    const auto it = std::find_if(w.state.users.begin(), w.state.users.end(),
                                 [&](const User& u) { return u.username == name; });
    ASSERT_NE(it, w.state.users.end());
    // The cards are numbered in the order of state.users, so the position in that list is the
    // card's number: the third user is reached through profileCard_2.
    const int position = static_cast<int>(it - w.state.users.begin());
    click(login, QStringLiteral("profileCard_%1").arg(position));
    ASSERT_TRUE(login->selectedUser().has_value());
    // No OK key is pressed: a right PIN signs in once its last digit is typed. Callers wait for
    // the result, because this may return before the check has answered.
    ui::typePin(login->pinPad(), pin);
}

// A store set up through the wizard, then a fresh start over it: the sign-in screen.
class SignedUpStore : public ::testing::Test {
protected:
    // Runs the wizard in a window of its own and drops that window before the database is closed,
    // so the second window has to read users and configuration back from the store. init() then
    // leads to Login, because a signed-up store no longer needs the wizard.
    void SetUp() override {
        {
            Window w;
            await(w.state.init());
            shell::completeWizard(w.app, kAdminPin, kStaff);
        }
        DatabaseHelper::closeAndReset();
        window = std::make_unique<Window>();
        await(window->state.init());
        ASSERT_TRUE(window->waitFor(Home::Login));
    }
    // The window goes before the database it reads. env is a member declared ahead of window, so
    // it is destroyed after this, with the fixture.
    void TearDown() override {
        window.reset();
        DatabaseHelper::closeAndReset();
    }
    TempEnv env;
    std::unique_ptr<Window> window;
};

TEST(ShellStart, FirstRunGoesThroughTheWizardAndEndsSignedInAsTheSuperAdmin) {
    TempEnv env;
    {
        Window w;
        EXPECT_EQ(w.app.home(), Home::Loading);
        EXPECT_TRUE(visible<QLabel>(&w.app, QStringLiteral("loadingText")));
        EXPECT_EQ(w.app.layoutDirection(), Qt::LeftToRight);  // no configuration yet
        await(w.state.init());
        ASSERT_EQ(w.app.home(), Home::Signup);

        // The preset super administrator has no PIN: finishing is refused until one is typed.
        auto* signup = qobject_cast<SignupScreen*>(w.app.homeScreen());
        ASSERT_NE(signup, nullptr);
        ASSERT_EQ(signup->users().size(), 1);
        EXPECT_TRUE(signup->users().first().pin.isEmpty());
        click(&w.app, QStringLiteral("setupNext"));
        click(&w.app, QStringLiteral("setupNext"));
        EXPECT_TRUE(visible<QLabel>(&w.app, QStringLiteral("userPinMissing_0")));
        // Shown as "INITIALIZE TERMINAL & GO": a single "&" would be taken for a shortcut mark.
        EXPECT_EQ(visible<QPushButton>(&w.app, QStringLiteral("setupFinish"))->text(),
                  "INITIALIZE TERMINAL && GO");
        click(&w.app, QStringLiteral("setupFinish"));
        auto* alert = visible<CardDialog>(&w.app);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(),
                  "Configuration Error");
        click(alert, QStringLiteral("alertButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<CardDialog>(&w.app); }));
        EXPECT_EQ(w.app.home(), Home::Signup);

        // The wizard is already on the users step after the refusal, and completeWizard accepts
        // that: it gives the administrator a PIN, adds kStaff and finishes.
        shell::completeWizard(w.app, kAdminPin, kStaff);
        ASSERT_TRUE(w.state.currentUser.has_value());
        EXPECT_EQ(w.state.currentUser->username, "Super Admin");
        EXPECT_FALSE(w.state.needsSignup);
        ASSERT_TRUE(w.state.config.has_value());
        // pinMatches is asked because it, and not a plain comparison, decides whether a typed PIN
        // fits the stored value; a PIN that was not typed has to fail as well.
        EXPECT_TRUE(DatabaseHelper::pinMatches(kAdminPin, w.state.config->super_admin_pin));
        EXPECT_FALSE(
            DatabaseHelper::pinMatches(QStringLiteral("3749"), w.state.config->super_admin_pin));
        const QStringList rail = shell::visibleLabels(w.nav(), QStringLiteral("navEntry_"));
        EXPECT_EQ(rail.size(), 17);
        EXPECT_EQ(rail.last(), kUserControl);
    }
    DatabaseHelper::closeAndReset();
    {
        // A restart over the same folder asks who is signing in.
        Window w;
        await(w.state.init());
        ASSERT_TRUE(w.waitFor(Home::Login));
        EXPECT_EQ(w.state.users.size(), 1 + kStaff.size());
    }
    DatabaseHelper::closeAndReset();
}

TEST(ShellStart, AFailedPrintJobIsToldInTheWindowWhateverStartedIt) {
    TempEnv env;
    Window w;
    AppConfig config;
    config.receipt_printer_address = QStringLiteral(" 127.0.0.1 ");
    w.state.config = config;
    w.state.printService().setNetworkPort(closedPort());
    const PrintOutcome outcome = await(w.state.printText(QStringLiteral("THANK YOU\n")));
    ASSERT_TRUE(outcome.failed());
    const QString line = QStringLiteral(
        "Document not printed: printer 127.0.0.1 not reachable / لم تتم طباعة المستند: الطابعة "
        "127.0.0.1 غير متصلة");
    // The bar is filled by the window and not by the caller of printText, so the message is given
    // up to two seconds to appear.
    EXPECT_TRUE(QTest::qWaitFor([&] { return MessageBar::currentText(&w.app) == line; }, 2000));
}

TEST(ShellStart, AFailedStartShowsItsReasonOnTheLoadingScreen) {
    TempEnv env;
    const QString store = paths::databaseFile();
    {
        // The block closes the file, and so writes it out, before the window tries to open it as a
        // database.
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));  // not a database
    }
    Window w;
    await(w.state.init());
    ASSERT_EQ(w.app.home(), Home::Failed);
    auto* reason = visible<QLabel>(&w.app, QStringLiteral("startupFailure"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().contains(store)) << reason->text().toStdString();
    ASSERT_TRUE(w.state.initError.has_value());
    EXPECT_EQ(reason->text(), *w.state.initError);
    EXPECT_EQ(visible<QLabel>(&w.app, QStringLiteral("loadingText"))->text(),
              "The system could not start / تعذر تشغيل النظام");

    // Once the store is sound again, a new start leaves the failure behind.
    DatabaseHelper::closeAndReset();
    // The broken file has to be closed before it is removed. init() is then run a second time on
    // the same state, and with no store in place it must clear initError and lead to Signup.
    QFile::remove(store);
    await(w.state.init());
    EXPECT_FALSE(w.state.initError.has_value());
    EXPECT_EQ(w.app.home(), Home::Signup);
}

TEST(ShellStart, WizardUserDialogRules) {
    TempEnv env;
    Window w;
    await(w.state.init());
    ASSERT_EQ(w.app.home(), Home::Signup);
    auto* signup = qobject_cast<SignupScreen*>(w.app.homeScreen());
    click(&w.app, QStringLiteral("setupNext"));
    click(&w.app, QStringLiteral("setupNext"));
    click(&w.app, QStringLiteral("userEdit_0"));
    // The dialog asks for Cashier to show that this choice is ignored for the preset user, while
    // its name and PIN are taken over. Owner and 2580 are also what the cases below collide with.
    shell::fillUserDialog(w.app, QStringLiteral("Owner"), QStringLiteral("2580"),
                          QStringLiteral("Cashier"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<QDialog>(&w.app, "userDialog"); }));
    // Editing the super administrator cannot change its role.
    EXPECT_EQ(signup->users().at(0).role, "Super Admin");
    EXPECT_EQ(signup->users().at(0).pin, "2580");
    EXPECT_FALSE(visible<QWidget>(&w.app, QStringLiteral("userDelete_0")));

    struct Case {
        const char* name;
        const char* pin;
        const char* error;  // empty: silently kept open; null: saved
    };
    // The order counts. 258 is too short and keeps the dialog open without a message; 2580 and
    // Owner belong to the first user. The last case uses 9999 again after it was refused along
    // with Owner, which shows that a cancelled dialog leaves no user behind.
    const Case cases[] = {
        {"Short", "258", ""},
        {"", "1111", ""},
        {"Same PIN", "2580",
         "This PIN is already used by another user / هذا الرمز مستخدم لمستخدم آخر"},
        {"Owner", "9999", "This username is already taken / اسم المستخدم موجود"},
        {"Cashier One", "9999", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(&w.app, QStringLiteral("setupAddUser"));
        shell::fillUserDialog(w.app, QString::fromUtf8(c.name), QString::fromUtf8(c.pin),
                              QStringLiteral("Cashier"));
        auto* dialog = visible<QDialog>(&w.app, QStringLiteral("userDialog"));
        // For a saved case the dialog may still be closing here, so it is waited out; the pointer
        // is checked just for the refused ones.
        if (!c.error) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<QDialog>(&w.app, "userDialog"); }));
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("userDialogError"));
        // findChild returns the label even when it is hidden, so a hidden one is read as no text
        // and not by what it may still hold.
        EXPECT_EQ(error->isVisible() ? error->text() : QString(), QString::fromUtf8(c.error));
        click(dialog, QStringLiteral("userDialogCancel"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<QDialog>(&w.app, "userDialog"); }));
    }
    ASSERT_EQ(signup->users().size(), 2);
    EXPECT_EQ(signup->users().at(1).username, "Cashier One");
    // Other rows can be deleted.
    click(&w.app, QStringLiteral("userDelete_1"));
    EXPECT_EQ(signup->users().size(), 1);
    EXPECT_TRUE(SignupScreen::usersProblem(signup->users()).isEmpty());
}

TEST(ShellStart, WizardProfileValidation) {
    TempEnv env;
    Window w;
    await(w.state.init());
    auto* signup = qobject_cast<SignupScreen*>(w.app.homeScreen());
    ASSERT_NE(signup, nullptr);
    auto* name = visible<QLineEdit>(&w.app, QStringLiteral("setupName"));
    auto* vat = visible<QLineEdit>(&w.app, QStringLiteral("setupVat"));
    name->setText(QStringLiteral("   "));
    vat->setText(QStringLiteral("abc"));
    click(&w.app, QStringLiteral("setupNext"));
    EXPECT_EQ(signup->currentStep(), 0);
    EXPECT_EQ(visible<QLabel>(&w.app, QStringLiteral("setupNameError"))->text(),
              "Required / مطلوب");
    EXPECT_EQ(visible<QLabel>(&w.app, QStringLiteral("setupVatError"))->text(),
              "Invalid number / غير صحيح");
    name->setText(QStringLiteral("Corner Shop"));
    // Blanks around the number are tolerated, so 7.5 is read from this and Next goes on to step 1.
    vat->setText(QStringLiteral(" 7.5 "));
    click(&w.app, QStringLiteral("setupNext"));
    EXPECT_EQ(signup->currentStep(), 1);
    click(&w.app, QStringLiteral("setupBack"));
    EXPECT_EQ(signup->currentStep(), 0);
    EXPECT_EQ(name->text(), "Corner Shop");  // values stay
}

TEST(ShellStart, WizardKeepsTheVatPercentageInItsRange) {
    TempEnv env;
    Window w;
    await(w.state.init());
    auto* signup = qobject_cast<SignupScreen*>(w.app.homeScreen());
    ASSERT_NE(signup, nullptr);
    auto* vat = visible<QLineEdit>(&w.app, QStringLiteral("setupVat"));
    // Both texts are numbers, so they get past the check that refuses abc and fail on the range.
    // The lower bound itself is allowed: 0 is accepted below and leads to step 1.
    for (const char* typed : {"-5", "100.5"}) {
        SCOPED_TRACE(typed);
        vat->setText(QString::fromLatin1(typed));
        click(&w.app, QStringLiteral("setupNext"));
        EXPECT_EQ(signup->currentStep(), 0);
        EXPECT_EQ(visible<QLabel>(&w.app, QStringLiteral("setupVatError"))->text(),
                  "The VAT percentage must be between 0 and 100 / نسبة الضريبة يجب أن تكون بين "
                  "0 و 100");
    }
    vat->setText(QStringLiteral("0"));
    click(&w.app, QStringLiteral("setupNext"));
    EXPECT_EQ(signup->currentStep(), 1);
}

TEST(ShellStart, WizardSetsTheInstallationPasswordsOrKeepsTheInstalledOnes) {
    namespace pw = installation_passwords;
    TempEnv env;
    Window w;
    await(w.state.init());
    ASSERT_EQ(w.app.home(), Home::Signup);
    click(&w.app, QStringLiteral("setupNext"));
    click(&w.app, QStringLiteral("setupNext"));
    click(&w.app, QStringLiteral("userEdit_0"));
    // The PIN is set first so that finishing fails on the passwords and not on a user without a
    // PIN.
    shell::fillUserDialog(w.app, QStringLiteral("Super Admin"), QStringLiteral("482915"),
                          QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<QDialog>(&w.app, "userDialog"); }));
    // A failed ASSERT leaves just this lambda. setText replaces what the field held, which lets
    // the test correct the repeated password later and leave the first one as typed.
    const auto type = [&](const char* name, const char* text) {
        auto* edit = visible<QLineEdit>(&w.app, QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->setText(QString::fromUtf8(text));
    };
    // Typed twice unalike: refused before anything is stored, naming the password.
    type("setupSupervisorPassword", "Owner-2026");
    type("setupSupervisorPasswordRepeat", "Owner-2062");
    click(&w.app, QStringLiteral("setupFinish"));
    auto* alert = visible<CardDialog>(&w.app);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(),
              "Configuration Error");
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alertText"))->text(),
              "Supervisor password / كلمة مرور المشرف:\nThe new passwords do not match / كلمتا "
              "المرور الجديدتان غير متطابقتين");
    click(alert, QStringLiteral("alertButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<CardDialog>(&w.app); }));
    EXPECT_EQ(w.app.home(), Home::Signup);
    // The password in force before the wizard still verifies, which is how the test knows that the
    // refused click stored nothing.
    EXPECT_TRUE(pw::verify(pw::Kind::Supervisor, "qolt7w41BRAVE"));

    // The maintenance password left empty keeps the installed one.
    type("setupSupervisorPasswordRepeat", "Owner-2026");
    // Just the repeat was typed again, so this click passes because the first field kept its text
    // through the alert.
    click(&w.app, QStringLiteral("setupFinish"));
    ASSERT_TRUE(shell::waitForHome(w.app, static_cast<int>(Home::Navigation)));
    EXPECT_TRUE(pw::verify(pw::Kind::Supervisor, "Owner-2026"));
    EXPECT_FALSE(pw::verify(pw::Kind::Supervisor, "qolt7w41BRAVE"));
    EXPECT_TRUE(pw::verify(pw::Kind::Maintenance, "qolt7w41"));
}

TEST(ShellStart, WizardOnANewStoreOffersOnlyThePasswordsStillAtTheirDefault) {
    namespace pw = installation_passwords;
    TempEnv env;
    // Changed before the window exists, because init() and the wizard must find it already set.
    pw::change(pw::Kind::Supervisor, "Owner-2026");  // set by an earlier set-up
    Window w;
    await(w.state.init());
    ASSERT_EQ(w.app.home(), Home::Signup);
    click(&w.app, QStringLiteral("setupNext"));
    click(&w.app, QStringLiteral("setupNext"));
    // The label is waited for before the other widgets are looked up, since those lookups are made
    // once and nullptr is the expected answer for two of them. An absent widget proves something
    // just when the step is up to date.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return visible<QLabel>(&w.app, QStringLiteral("setupSupervisorPasswordAlreadySet"));
    }));
    EXPECT_EQ(visible<QLineEdit>(&w.app, QStringLiteral("setupSupervisorPassword")), nullptr);
    EXPECT_NE(visible<QLineEdit>(&w.app, QStringLiteral("setupMaintenancePassword")), nullptr);
    EXPECT_EQ(visible<QLabel>(&w.app, QStringLiteral("setupMaintenancePasswordAlreadySet")),
              nullptr);
}

TEST(ShellStart, WizardDiscoverFillsThePrinterFieldWhoseButtonWasPressed) {
    TempEnv env;
    WorkDir dir;
    Window w;
    await(w.state.init());
    ASSERT_EQ(w.app.home(), Home::Signup);
    click(&w.app, QStringLiteral("setupNext"));
    auto* receipt = visible<QLineEdit>(&w.app, QStringLiteral("setupReceiptPrinter"));
    auto* barcode = visible<QLineEdit>(&w.app, QStringLiteral("setupBarcodePrinter"));
    ASSERT_TRUE(receipt && barcode);
    EXPECT_EQ(visible<QPushButton>(&w.app, QStringLiteral("setupReceiptDiscover"))->text(),
              "Discover");

    // Waits for the chooser that a Discover button opens. The assignment inside the condition
    // keeps the pointer of the last look, and EXPECT is used because a lambda that returns a value
    // cannot use ASSERT; the caller checks for nullptr.
    auto chooser = [&]() -> PrinterChooser* {
        PrinterChooser* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = visible<PrinterChooser>(&w.app)); }));
        return found;
    };
    // Rows of a QListWidget are not widgets, so the click is sent to the viewport, in whose
    // coordinates visualItemRect answers.
    auto chooseRow = [](PrinterChooser* c, int row) {
        auto* list = c->findChild<QListWidget*>(QStringLiteral("printerList"));
        ASSERT_NE(list, nullptr);
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    };
    // exitCode separates two kinds of empty listing: code 1 means the query failed and one
    // fallback row is offered, while code 0 with no output means that there are no printers. The
    // first case splits two lines at the line breaks and picks row 1, Zebra ZD420. The third uses
    // the receipt button again, so that a chooser closed without a choice can be seen to leave
    // that text alone.
    const struct {
        const char* button;
        QByteArray listing;
        int exitCode;
        QStringList rows;  // empty: the chooser says none were found
        int chosen;
    } cases[] = {
        {"setupReceiptDiscover", "POS-80\r\nZebra ZD420\r\n", 0, {"POS-80", "Zebra ZD420"}, 1},
        {"setupBarcodeDiscover", "", 1, {"Default System Printer"}, 0},  // the listing failed
        {"setupReceiptDiscover", "", 0, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto ps = StandInPowerShell::install(c.exitCode);
        qputenv("POWERSHELL_STAND_IN_STDOUT", c.listing);
        click(&w.app, QString::fromLatin1(c.button));
        PrinterChooser* shown = chooser();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("printerChooserTitle"))->text(),
                  "Select System Printer");
        if (c.rows.isEmpty()) {
            EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("noPrintersFound"))->text(),
                      "No printers found / لم يتم العثور على طابعات");
            click(shown, QStringLiteral("printerChooserClose"));
        } else {
            auto* list = shown->findChild<QListWidget*>(QStringLiteral("printerList"));
            ASSERT_EQ(list->count(), c.rows.size());
            for (int i = 0; i < c.rows.size(); ++i) EXPECT_EQ(list->item(i)->text(), c.rows[i]);
            chooseRow(shown, c.chosen);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<PrinterChooser>(&w.app); }));
        qunsetenv("POWERSHELL_STAND_IN_STDOUT");
        StandInPowerShell::uninstall();
    }
    // Each choice went into its own field; closing the empty chooser changed nothing.
    EXPECT_EQ(receipt->text(), "Zebra ZD420");
    EXPECT_EQ(barcode->text(), "Default System Printer");
    EXPECT_TRUE(visible<QLineEdit>(&w.app, QStringLiteral("setupKotPrinter"))->text().isEmpty());

    await(w.state.toggleLanguage());
    EXPECT_EQ(visible<QPushButton>(&w.app, QStringLiteral("setupBarcodeDiscover"))->text(), "كشف");
    auto ps = StandInPowerShell::install(1);
    click(&w.app, QStringLiteral("setupBarcodeDiscover"));
    PrinterChooser* arabic = chooser();
    ASSERT_NE(arabic, nullptr);
    EXPECT_EQ(arabic->findChild<QLabel*>(QStringLiteral("printerChooserTitle"))->text(),
              "اختر طابعة النظام");
    click(arabic, QStringLiteral("printerChooserClose"));
    StandInPowerShell::uninstall();
}

TEST(ShellStart, AFailedSetupIsReportedAndKeepsEveryValueForAnotherTry) {
    TempEnv env;
    Window w;
    await(w.state.init());
    ASSERT_EQ(w.app.home(), Home::Signup);
    visible<QLineEdit>(&w.app, QStringLiteral("setupName"))->setText(QStringLiteral("Corner Shop"));
    click(&w.app, QStringLiteral("setupNext"));
    click(&w.app, QStringLiteral("setupNext"));
    click(&w.app, QStringLiteral("userEdit_0"));
    shell::fillUserDialog(w.app, QStringLiteral("Super Admin"), kAdminPin, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<QDialog>(&w.app, "userDialog"); }));

    // The store refuses the users.
    std::shared_ptr<Store> db = DatabaseHelper::instance().database();
    // Renaming the table in the open database makes the writing of users fail while the other
    // tables stay in place, and it can be undone by the opposite rename.
    db->execute(QStringLiteral("ALTER TABLE users RENAME TO users_away"));
    click(&w.app, QStringLiteral("setupFinish"));
    CardDialog* alert = nullptr;
    // The wait asks for the title as well, so a CardDialog without alertTitle does not end it.
    // Because alert is assigned at each look, it holds the dialog that met the condition.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        alert = visible<CardDialog>(&w.app);
        return alert && alert->findChild<QLabel*>(QStringLiteral("alertTitle"));
    }));
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(), "Error");
    const QString text = alert->findChild<QLabel*>(QStringLiteral("alertText"))->text();
    EXPECT_TRUE(text.startsWith("Setup initialization failed: ")) << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("Setup initialization failed: ").size());
    EXPECT_EQ(alert->findChild<QPushButton*>(QStringLiteral("alertButton"))->text(), "Close");
    EXPECT_FALSE(visible<QDialog>(&w.app, QStringLiteral("ModalSpinner")));
    click(alert, QStringLiteral("alertButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible<CardDialog>(&w.app); }));
    EXPECT_EQ(w.app.home(), Home::Signup);
    // A failed set-up must leave the program as before the click: still asking for the wizard,
    // with nobody signed in.
    EXPECT_TRUE(w.state.needsSignup);
    EXPECT_FALSE(w.state.currentUser.has_value());

    // Once the store takes them, the same values finish the set-up.
    db->execute(QStringLiteral("ALTER TABLE users_away RENAME TO users"));
    // Nothing is typed again: the shop name and the PIN come from the wizard's own fields and
    // list, which the failure left untouched.
    click(&w.app, QStringLiteral("setupFinish"));
    ASSERT_TRUE(w.waitFor(Home::Navigation));
    EXPECT_EQ(w.state.config->restaurant_name, "Corner Shop");
    EXPECT_TRUE(DatabaseHelper::pinMatches(kAdminPin, w.state.config->super_admin_pin));
    // The shared_ptr held here would keep the Store alive past the close.
    db.reset();
    DatabaseHelper::closeAndReset();
}

TEST_F(SignedUpStore, SectionsFollowTheRole) {
    Window& w = *window;
    // sections counts the labels visible in the rail, and the two flags name the entries that make
    // the difference: 14 for a cashier or waiter, 16 with the two of kManagerOnly, 17 with
    // kUserControl.
    const struct {
        QString name;
        QString pin;
        int sections;
        bool managerSections;
        bool userControl;
    } cases[] = {
        {QStringLiteral("Carl Cashier"), QStringLiteral("1357"), 14, false, false},
        {QStringLiteral("Walid Waiter"), QStringLiteral("86420"), 14, false, false},
        {QStringLiteral("Mona Manager"), QStringLiteral("2468"), 16, true, false},
        {QStringLiteral("Super Admin"), kAdminPin, 17, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(w.waitFor(Home::Login));
        signIn(w, c.name, c.pin);
        ASSERT_TRUE(w.waitFor(Home::Navigation));
        EXPECT_EQ(w.state.currentUser->username, c.name);
        const QStringList rail = shell::visibleLabels(w.nav(), QStringLiteral("navEntry_"));
        EXPECT_EQ(rail.size(), c.sections);
        EXPECT_EQ(rail.contains(kManagerOnly[0]), c.managerSections);
        EXPECT_EQ(rail.contains(kManagerOnly[1]), c.managerSections);
        EXPECT_EQ(rail.contains(kUserControl), c.userControl);
        click(w.nav(), QStringLiteral("navLogout"));
    }
}

TEST_F(SignedUpStore, PinEntryOnTheSignInScreen) {
    Window& w = *window;
    const QString invalid = QStringLiteral("Invalid PIN code. Please try again.");
    LoginScreen* login = w.login();
    // The pad belongs to the sign-in screen and stays the same object while profiles are chosen
    // and left, so one pointer serves the whole test.
    PinPad* pad = login->pinPad();

    // A wrong PIN of six digits is reported and emptied.
    signIn(w, QStringLiteral("Carl Cashier"), QStringLiteral("999999"));
    // With six digits there is nothing more to type, so the pad checks the entry without OK.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pad->errorText().isEmpty(); }));
    EXPECT_EQ(pad->errorText(), invalid);
    EXPECT_TRUE(pad->entry().isEmpty());
    EXPECT_TRUE(visible<QLabel>(login, QStringLiteral("pinError")));

    // A wrong PIN of four digits is kept (it may grow into a longer PIN) until confirmed.
    ui::typePin(pad, QStringLiteral("9999"));
    EXPECT_TRUE(pad->errorText().isEmpty());
    // Nothing visible is expected here, so there is no condition to wait for; 200 ms give the
    // check of the four digits time to answer before the entry is compared.
    pumpEvents(200);
    EXPECT_EQ(pad->entry(), "9999");
    EXPECT_TRUE(pad->errorText().isEmpty());
    click(login, QStringLiteral("pinKeyOk"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pad->errorText().isEmpty(); }));
    EXPECT_EQ(pad->errorText(), invalid);
    EXPECT_EQ(w.app.home(), Home::Login);

    // Another user's right PIN signs nobody in: the PIN goes with the chosen profile.
    ui::typePin(pad, QStringLiteral("2468"));
    click(login, QStringLiteral("pinKeyOk"));
    // Typing cleared the refusal of 9999, as the step before shows for the first one, so this
    // waits for a new answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pad->errorText().isEmpty(); }));
    EXPECT_FALSE(w.state.currentUser.has_value());

    // Back to the profiles, then a five-digit PIN: its first four digits are refused on the
    // way without emptying the entry.
    click(login, QStringLiteral("loginBack"));
    EXPECT_FALSE(login->selectedUser().has_value());
    signIn(w, QStringLiteral("Walid Waiter"), QStringLiteral("86420"));
    ASSERT_TRUE(w.waitFor(Home::Navigation));
    EXPECT_EQ(w.state.currentUser->username, "Walid Waiter");
}

TEST_F(SignedUpStore, TheKeyboardTypesThePinsAndALanguageSwitchClearsTheRefusal) {
    Window& w = *window;
    LoginScreen* login = w.login();
    PinPad* pad = login->pinPad();
    const auto it = std::find_if(w.state.users.begin(), w.state.users.end(),
                                 [](const User& u) { return u.username == "Carl Cashier"; });
    // The card is found by name through the list, and clicking it hands the keyboard to the pad.
    // keyClicks goes to whatever has the focus, so the digits arrive just when that hand-over
    // worked.
    click(login, QStringLiteral("profileCard_%1").arg(it - w.state.users.begin()));
    ASSERT_EQ(QApplication::focusWidget(), pad);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("999999"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pad->errorText().isEmpty(); }));
    EXPECT_EQ(pad->errorText(), "Invalid PIN code. Please try again.");

    // The refusal was in English: switching the language takes it away.
    click(login, QStringLiteral("brandLanguage"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pad->errorText().isEmpty(); }));
    EXPECT_EQ(w.state.language(), "ar");
    EXPECT_EQ(QApplication::focusWidget(), pad);

    // 1358 is wrong but four digits long, so it stays in the pad; Backspace leaves 135 and 7 makes
    // it 1357, which signs in by itself.
    QTest::keyClicks(pad, QStringLiteral("1358"));
    QTest::keyClick(pad, Qt::Key_Backspace);
    QTest::keyClicks(pad, QStringLiteral("7"));
    ASSERT_TRUE(w.waitFor(Home::Navigation));
    EXPECT_EQ(w.state.currentUser->username, "Carl Cashier");

    // The supervisor check takes the keyboard too, Enter confirming.
    QFuture<bool> result = verifySupervisorPin(w.nav());
    auto* dialog = visible<PinVerifyDialog>(&w.app);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), dialog->pinPad());
    QTest::keyClicks(dialog->pinPad(), QStringLiteral("3749"));
    // A wrong PIN of four digits waits to be confirmed, so Enter is needed for the refusal; 2468
    // further down is right and finishes the future without it.
    QTest::keyClick(dialog->pinPad(), Qt::Key_Enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->pinPad()->errorText().isEmpty(); }));
    EXPECT_EQ(dialog->pinPad()->errorText(), "Invalid PIN / الرمز غير صحيح");
    QTest::keyClicks(dialog->pinPad(), QStringLiteral("2468"));
    EXPECT_TRUE(await(result));
    await(w.state.toggleLanguage());
}

TEST_F(SignedUpStore, ASignInTheStoreCannotAnswerShowsItsMessage) {
    Window& w = *window;
    LoginScreen* login = w.login();
    PinPad* pad = login->pinPad();
    std::shared_ptr<Store> db = DatabaseHelper::instance().database();
    // signIn finds the user in state.users, which is already in memory, so the sign-in gets as far
    // as the PIN check before the missing table stops it.
    db->execute(QStringLiteral("ALTER TABLE users RENAME TO users_away"));
    signIn(w, QStringLiteral("Carl Cashier"), QStringLiteral("1357"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pad->errorText().isEmpty(); }));
    // The store's own message, emptied entry, nobody signed in.
    EXPECT_NE(pad->errorText(), "Invalid PIN code. Please try again.");
    EXPECT_FALSE(pad->errorText().contains("Exception: "));
    EXPECT_TRUE(pad->entry().isEmpty());
    EXPECT_FALSE(w.state.currentUser.has_value());
    EXPECT_EQ(w.app.home(), Home::Login);

    db->execute(QStringLiteral("ALTER TABLE users_away RENAME TO users"));
    // The chosen profile is kept and the entry was emptied, so the PIN alone is enough for the
    // second try.
    ui::typePin(pad, QStringLiteral("1357"));
    ASSERT_TRUE(w.waitFor(Home::Navigation));
}

TEST_F(SignedUpStore, SupervisorPinCheck) {
    Window& w = *window;
    signIn(w, QStringLiteral("Carl Cashier"), QStringLiteral("1357"));
    ASSERT_TRUE(w.waitFor(Home::Navigation));

    // Starts a check and returns its dialog, which is open as soon as verifySupervisorPin returns.
    // The future goes to the caller by reference because it finishes later, when a PIN is accepted
    // or Cancel is pressed. A missing dialog is recorded and returned as nullptr for the caller to
    // stop on.
    auto openDialog = [&](QFuture<bool>& result) -> PinVerifyDialog* {
        result = verifySupervisorPin(w.nav());
        auto* dialog = visible<PinVerifyDialog>(&w.app);
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("pinVerifyTitle"))->text(),
                      "Security Override Required / تفويض أمني مطلوب");
        }
        return dialog;
    };

    // Accepted: a manager's PIN while a cashier is signed in, a six-digit manager PIN whose
    // first four digits are a cashier's, and the super administrator's six-digit PIN.
    for (const QString& pin : {QStringLiteral("2468"), QStringLiteral("135799"), kAdminPin}) {
        SCOPED_TRACE(pin.toStdString());
        QFuture<bool> result;
        PinVerifyDialog* dialog = openDialog(result);
        ASSERT_NE(dialog, nullptr);
        ui::typePin(dialog->pinPad(), pin);
        EXPECT_TRUE(await(result));
    }

    // A PIN that belongs to a cashier or waiter is told apart from one that belongs to nobody: the
    // first is denied for the role, the second is called invalid.
    const struct {
        QString pin;
        QString error;
    } refused[] = {
        {QStringLiteral("1357"),
         QStringLiteral("Access Denied: Manager or Admin PIN required / غير مصرح")},
        {QStringLiteral("86420"),
         QStringLiteral("Access Denied: Manager or Admin PIN required / غير مصرح")},
        {QStringLiteral("3749"), QStringLiteral("Invalid PIN / الرمز غير صحيح")},
        {QStringLiteral("000000"), QStringLiteral("Invalid PIN / الرمز غير صحيح")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.pin.toStdString());
        QFuture<bool> result;
        PinVerifyDialog* dialog = openDialog(result);
        ASSERT_NE(dialog, nullptr);
        PinPad* pad = dialog->pinPad();
        ui::typePin(pad, c.pin);
        // An entry of full length is checked by itself, and 000000 needs no OK; the shorter ones
        // have to be confirmed.
        if (c.pin.size() < PinPad::kMaxDigits) click(dialog, QStringLiteral("pinKeyOk"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pad->errorText().isEmpty(); }));
        EXPECT_EQ(pad->errorText(), c.error);
        EXPECT_TRUE(pad->entry().isEmpty());
        // A refusal is not an answer: the future stays open, so the user can try again or cancel.
        EXPECT_FALSE(result.isFinished());
        // Escape and a click on the dimmed layer leave it open; Cancel answers false.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_TRUE(dialog->isVisible());
        click(dialog, QStringLiteral("pinKeyCancel"));
        EXPECT_FALSE(await(result));
    }
}

TEST_F(SignedUpStore, ArabicTurnsTheInterfaceRightToLeft) {
    Window& w = *window;
    signIn(w, QStringLiteral("Super Admin"), kAdminPin);
    ASSERT_TRUE(w.waitFor(Home::Navigation));
    MainNavigation* nav = w.nav();
    click(nav, QStringLiteral("navLanguage"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.app.layoutDirection() == Qt::RightToLeft; }));
    QTest::qWait(0);  // the relabelled entries show on the next turn
    EXPECT_EQ(w.state.config->language, "ar");
    EXPECT_TRUE(nav->isRightToLeft());
    EXPECT_TRUE(w.app.controls()->strip()->isRightToLeft());
    const QStringList rail = shell::visibleLabels(nav, QStringLiteral("navEntry_"));
    ASSERT_EQ(rail.size(), 17);
    EXPECT_EQ(rail[0], "نقطة البيع والطلبات");
    EXPECT_EQ(rail[4], "إعدادات النظام");
    EXPECT_EQ(rail[8], "Purchases");  // never translated
    // A section's own screen follows the language.
    click(nav, QStringLiteral("navEntry_4"));
    auto* settings = qobject_cast<SettingsScreen*>(nav->currentScreen());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(visible<QLabel>(settings, QStringLiteral("settingsTitle"))->text(), "إعدادات النظام");
    // The rail stands at the right edge.
    auto* railWidget = nav->findChild<QWidget*>(QStringLiteral("navRail"));
    // x counts from the left whatever the layout direction: in a window 1280 wide the rail has to
    // begin beyond 640.
    EXPECT_GT(railWidget->x(), nav->width() / 2);

    // Signing out shows the sign-in in Arabic too; back to English turns it left-to-right.
    click(nav, QStringLiteral("navLogout"));
    ASSERT_TRUE(w.waitFor(Home::Login));
    EXPECT_TRUE(w.login()->isRightToLeft());
    // Compared with the translation table and not a fixed text, so rewording the title does not
    // break the test.
    EXPECT_EQ(visible<QLabel>(w.login(), QStringLiteral("loginTitle"))->text(),
              Localization::translate(QStringLiteral("login_title"), QStringLiteral("ar")));
    click(w.login(), QStringLiteral("brandLanguage"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.app.layoutDirection() == Qt::LeftToRight; }));
    EXPECT_EQ(w.state.config->language, "en");
}

TEST_F(SignedUpStore, NavigationAdaptsToTheWidth) {
    Window& w = *window;
    signIn(w, QStringLiteral("Super Admin"), kAdminPin);
    ASSERT_TRUE(w.waitFor(Home::Navigation));
    MainNavigation* nav = w.nav();

    // Wide: the collapsed rail; a click on an entry selects its section.
    ASSERT_TRUE(nav->isWide());
    EXPECT_TRUE(nav->isRailCollapsed());
    click(nav, QStringLiteral("navEntry_5"));
    EXPECT_EQ(w.state.navigationIndex, 5);
    EXPECT_NE(qobject_cast<OrdersScreen*>(nav->currentScreen()), nullptr);
    click(nav, QStringLiteral("navExpand"));
    EXPECT_FALSE(nav->isRailCollapsed());
    EXPECT_EQ(visible<QWidget>(nav, QStringLiteral("navShopName"))->property("text").toString(),
              "Velka Retail Store");
    EXPECT_EQ(visible<QLabel>(nav, QStringLiteral("navRole"))->text(), "Super Admin");

    // Exactly 900 keeps the rail; below it the app bar, the drawer and the bottom bar.
    w.app.resize(900, 700);
    // The resize reaches the navigation through the layout, so the width is waited for before
    // isWide() is read. The limit is inclusive: 900 is wide and 899 is not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->width() == 900; }));
    EXPECT_TRUE(nav->isWide());
    w.app.resize(899, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nav->isWide(); }));
    QTest::qWait(0);
    EXPECT_FALSE(visible<QWidget>(nav, QStringLiteral("navRail")));
    const QStringList items = shell::visibleLabels(nav, QStringLiteral("bottomItem_"));
    const QList<NavigationItem> sections = MainNavigation::_getNavigationItems(w.state);
    ASSERT_EQ(items.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(items[i], sections[i].label);
    EXPECT_EQ(visible<QLabel>(nav, QStringLiteral("navAppBarTitle"))->text(), "Invoice History");
    // Returns the navIndex of the first marked button that is visible, or -1 if there is none; 0
    // would not do, being the index of the first item.
    auto marked = [&]() {
        for (QAbstractButton* b : nav->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->property("navMarked").toBool())
                return b->property("navIndex").toInt();
        }
        return -1;
    };
    EXPECT_EQ(marked(), 0);  // section 5 is not in the bottom bar: its first item is marked

    click(nav, QStringLiteral("bottomItem_3"));
    EXPECT_EQ(w.state.navigationIndex, 3);
    EXPECT_EQ(marked(), 3);

    // The drawer lists every section; choosing one closes it.
    click(nav, QStringLiteral("navMenuButton"));
    ASSERT_TRUE(nav->isDrawerOpen());
    // The rail is hidden at this width, so the visible navEntry_ buttons are the drawer's and are
    // not counted twice.
    EXPECT_EQ(shell::visibleLabels(nav, QStringLiteral("navEntry_")).size(), 17);
    click(nav, QStringLiteral("navEntry_7"));
    EXPECT_FALSE(nav->isDrawerOpen());
    EXPECT_EQ(w.state.navigationIndex, 7);
    EXPECT_EQ(visible<QLabel>(nav, QStringLiteral("navAppBarTitle"))->text(), "Credit Ledger");
    EXPECT_EQ(marked(), 0);
}

TEST_F(SignedUpStore, ASectionTheRoleLacksShowsTheFirst) {
    Window& w = *window;
    // A cashier has 14 sections, 0 to 13, so 16 is out of range once signed in. The first section
    // is then shown, yet no visible entry counts as selected.
    w.state.setNavigationIndex(16);  // left by a super administrator
    signIn(w, QStringLiteral("Carl Cashier"), QStringLiteral("1357"));
    ASSERT_TRUE(w.waitFor(Home::Navigation));
    MainNavigation* nav = w.nav();
    EXPECT_EQ(nav->shownSection(), 0);
    EXPECT_NE(qobject_cast<PosScreen*>(nav->currentScreen()), nullptr);
    for (QAbstractButton* b : nav->findChildren<QAbstractButton*>()) {
        if (!b->isVisible()) continue;
        EXPECT_FALSE(b->property("navSelected").toBool()) << b->objectName().toStdString();
    }
}

// The widget a click at `p` (window coordinates) lands on, or what it belongs to.
bool clickReaches(MyApp& app, const QPoint& p, QWidget* control) {
    // childAt gives the innermost widget at the point, which may be a part of the control, hence
    // the ancestor check; it gives nullptr where there is no child.
    QWidget* hit = app.childAt(p);
    return hit && (hit == control || control->isAncestorOf(hit));
}

TEST_F(SignedUpStore, EveryControlAtTheTopIsReachableWhileTheStripShows) {
    Window& w = *window;
    signIn(w, QStringLiteral("Super Admin"), kAdminPin);
    ASSERT_TRUE(w.waitFor(Home::Navigation));
    // Events are sent to the window and not to the control, so Qt itself finds the widget under
    // the point. Sent to the control directly, a click would arrive even with the strip lying over
    // it.
    QWindow* handle = w.app.windowHandle();
    DesktopHoverWindowControls* controls = w.app.controls();
    const int band = DesktopHoverWindowControls::kHeight;
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        // Toggles just when needed: the state starts in English, so the first round leaves it and
        // the second switches to Arabic.
        if (w.state.language() != QString::fromLatin1(language)) await(w.state.toggleLanguage());
        QTest::qWait(30);
        auto* pos = qobject_cast<PosScreen*>(w.nav()->currentScreen());
        ASSERT_NE(pos, nullptr);
        // The barcode field's clear button is the tool button of its action.
        auto* clear = pos->findChild<QAction*>(QStringLiteral("posBarcodeClear"));
        ASSERT_NE(clear, nullptr);
        QWidget* clearButton = nullptr;
        // The action is attached to the field as well as to the button that shows it, so the tool
        // button is picked out by its type.
        for (QObject* o : clear->associatedObjects()) {
            if (auto* b = qobject_cast<QToolButton*>(o)) clearButton = b;
        }
        ASSERT_NE(clearButton, nullptr);

        int clicks = 0;
        // Moves the pointer into the band until the strip shows, then clicks one pixel below the
        // control's top edge, at its middle. That point has to lie at or below band, or the strip
        // would take the click. clicks is raised last, so a failed ASSERT, which leaves just this
        // lambda, shows up in the total.
        auto clickTopEdge = [&](QWidget* control, const char* what) {
            SCOPED_TRACE(what);
            ASSERT_NE(control, nullptr);
            ASSERT_TRUE(control->isVisible());
            const QPoint top = control->mapTo(&w.app, QPoint(control->width() / 2, 1));
            // The pointer comes from the band, as a hand reaching for the top of the screen.
            QTest::mouseMove(handle, QPoint(top.x(), band / 2));
            ASSERT_TRUE(QTest::qWaitFor([&] { return controls->isHovered(); }, 2000));
            EXPECT_GE(top.y(), band);
            EXPECT_TRUE(clickReaches(w.app, top, control));
            QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, top);
            ++clicks;
        };

        // Text fields take the focus and what is typed.
        clickTopEdge(pos->searchField(), "search field");
        EXPECT_TRUE(pos->searchField()->hasFocus());
        clickTopEdge(pos->barcodeField(), "barcode field");
        EXPECT_TRUE(pos->barcodeField()->hasFocus());
        QTest::keyClicks(pos->barcodeField(), QStringLiteral("12"));
        EXPECT_EQ(pos->barcodeField()->text(), "12");
        clickTopEdge(clearButton, "barcode clear button");
        EXPECT_TRUE(pos->barcodeField()->text().isEmpty());

        // Buttons are pressed.
        for (const char* name : {"posCounterButton", "posEditItems", "posCloseDay"}) {
            auto* button = visible<QAbstractButton>(pos, QString::fromLatin1(name));
            // The spy is set before the click because it records just what is emitted after it is
            // made.
            QSignalSpy pressed(button, &QAbstractButton::clicked);
            clickTopEdge(button, name);
            EXPECT_EQ(pressed.count(), 1) << name;
            if (pos->openPage()) {
                // The page's own back arrow is reachable at its top edge too.
                clickTopEdge(visible<QWidget>(pos, QStringLiteral("innerPageBack")), "back arrow");
                EXPECT_EQ(pos->openPage(), nullptr);
            }
        }
        auto* delivery = visible<QAbstractButton>(pos, QStringLiteral("posDeliveryButton"));
        QSignalSpy deliveryPressed(delivery, &QAbstractButton::clicked);
        clickTopEdge(delivery, "delivery button");
        EXPECT_EQ(deliveryPressed.count(), 1);
        // A dialog left open would stand in the way of the clicks that follow, and closing it may
        // leave the window inactive.
        if (auto* picker = visible<QDialog>(&w.app, QStringLiteral("customersDialog")))
            picker->done(QDialog::Rejected);
        w.app.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app));

        auto* expand = visible<QWidget>(w.nav(), QStringLiteral("navExpand"));
        clickTopEdge(expand, "rail expand button");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.nav()->isRailCollapsed(); }, 2000));
        // Collapsed again so that navExpand is there for the second language.
        click(w.nav(), QStringLiteral("navCollapse"));
        // Three for the fields and the clear button, three for the buttons, two for the back
        // arrows of posEditItems and posCloseDay, one for delivery and one for the rail: 10.
        EXPECT_EQ(clicks, 10);
    }
    // The strip's own buttons still work.
    QTest::mouseMove(handle, QPoint(600, band / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls->isHovered(); }, 2000));
    EXPECT_TRUE(
        controls->strip()->findChild<QWidget*>(QStringLiteral("windowMaximize"))->isVisible());
}

TEST_F(SignedUpStore, ChoosingThePointOfSaleAgainShowsTheSalesScreen) {
    Window& w = *window;
    signIn(w, QStringLiteral("Super Admin"), kAdminPin);
    ASSERT_TRUE(w.waitFor(Home::Navigation));
    // The screen is kept while other sections are shown, so this pointer stays good for the whole
    // test, and a page left open could still be open on return.
    auto* pos = qobject_cast<PosScreen*>(w.nav()->currentScreen());
    ASSERT_NE(pos, nullptr);

    // The rail entry of the section already shown.
    click(pos, QStringLiteral("posEditItems"));
    ASSERT_NE(pos->openPage(), nullptr);
    click(w.nav(), QStringLiteral("navEntry_0"));
    EXPECT_EQ(pos->openPage(), nullptr);
    EXPECT_TRUE(pos->barcodeField()->isVisible());

    // Back from another section, by the rail or as the invoice history does.
    click(pos, QStringLiteral("posCloseDay"));
    ASSERT_NE(pos->openPage(), nullptr);
    click(w.nav(), QStringLiteral("navEntry_5"));
    w.state.setNavigationIndex(0);
    EXPECT_EQ(w.nav()->currentScreen(), pos);
    EXPECT_EQ(pos->openPage(), nullptr);

    // A notification that chooses nothing leaves the page open.
    click(pos, QStringLiteral("posEditItems"));
    // Listeners hear of this as of a choice of section, but no index was set, so the page has to
    // survive it.
    w.state.notifyListeners();
    EXPECT_NE(pos->openPage(), nullptr);

    // The bottom bar of the narrow layout.
    w.app.resize(800, 700);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return visible<QWidget>(w.nav(), QStringLiteral("bottomItem_0")) != nullptr; },
        2000));
    // Narrowing the window is no choice of a section either; the click on the first item is.
    EXPECT_NE(pos->openPage(), nullptr);
    click(w.nav(), QStringLiteral("bottomItem_0"));
    EXPECT_EQ(pos->openPage(), nullptr);
}

TEST_F(SignedUpStore, WindowControlStripShowsOnlyAtTheTopEdge) {
    Window& w = *window;
    DesktopHoverWindowControls* controls = w.app.controls();
    QWindow* handle = w.app.windowHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(controls->isHovered());
    EXPECT_FALSE(controls->strip()->isVisible());
    QTest::mouseMove(handle, QPoint(400, 300));
    EXPECT_FALSE(controls->isHovered());
    QTest::mouseMove(handle, QPoint(400, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls->isHovered(); }, 2000));
    EXPECT_TRUE(controls->strip()->isVisible());
    auto* close = controls->strip()->findChild<QWidget*>(QStringLiteral("windowClose"));
    EXPECT_EQ(close->toolTip(), "Close / إغلاق");
    QTest::mouseMove(handle, QPoint(400, 200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controls->isHovered(); }, 2000));
    // The strip may still be visible when isHovered() turns false, so its hiding is waited for on
    // its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controls->strip()->isVisible(); }, 2000));
}

}  // namespace
