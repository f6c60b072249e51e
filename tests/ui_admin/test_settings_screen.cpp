// The settings screen over a real store: the form, its save with the supervisor password, the
// backup controls, restore, factory reset and the database card.
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>

#include "admin_ui_fixture.h"
#include "platform/paths.h"
#include "screens/admin/pin_verify_dialog.h"
#include "screens/migration/migration_tool.h"
#include "screens/settings/password_prompt.h"
#include "screens/settings/settings_screen.h"
#include "services/installation_passwords.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/inner_pages.h"
#include "widgets/message_bar.h"
#include "widgets/pin_pad.h"
#include "widgets/spinner.h"
#include "widgets/toggle_switch.h"

namespace {

namespace pw = installation_passwords;

// A file that cannot be opened reads as an empty array, so a caller comparing contents cannot tell
// it from an empty file.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the steps the settings tests share. press() and answer() start work that ends later and
// wait for it, and stored() reads the configuration back, so a test compares the form with what
// was really saved. Their ASSERT lines end the helper alone: after a failed wait the test itself
// runs on.
class SettingsUiTest : public AdminUiTest {
protected:
    SettingsScreen* open() {
        // The base class must be named here: this open() hides the base's template of the same
        // name, so an unqualified open<SettingsScreen>() would not compile.
        auto* screen = FinanceUiTest::open<SettingsScreen>();
        return screen;
    }
    // Presses a BusyButton and waits until what it started has ended.
    void press(BusyButton* button) {
        // A QPointer turns null when its button is deleted. The wait below then ends as well,
        // instead of reading a destroyed button, if the action tears down the widget that was
        // pressed.
        QPointer<BusyButton> b(button);
        QTest::mouseClick(b, Qt::LeftButton);
        // The 10000 ms are a limit and not a delay: the wait returns as soon as the button is
        // idle, and runs the event loop meanwhile so that the work can finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !b || !b->isBusy(); }, 10000));
        settle();
    }
    PasswordPrompt* prompt(const QString& name) {
        // The cast gives null for a dialog of another class; answer() checks for that before it
        // uses the pointer.
        return qobject_cast<PasswordPrompt*>(dialog(name));
    }
    // Types into the open prompt and presses its confirming button.
    void answer(PasswordPrompt* p, const QString& text) {
        ASSERT_NE(p, nullptr);
        // An accepted password may close and delete the prompt while the wait below is still
        // running, so the wait goes through this guard and not through `p`.
        QPointer<PasswordPrompt> guard(p);
        p->field()->setText(text);
        QTest::mouseClick(p->confirmButton(), Qt::LeftButton);
        // Ends in both outcomes: the prompt is gone, or it stays open with its confirming button
        // idle again after a refusal.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !guard || !guard->confirmButton()->isBusy(); }, 10000));
        pumpEvents(20);
    }
    AppConfig stored() { return h().getAppConfig(); }
};

}  // namespace

// Runs its rows one after another on a single screen, so a stored row changes what the next one
// starts from. Text that is no number is replaced by a fallback and saved, while a number outside
// its range stops the save.
TEST_F(SettingsUiTest, NumbersOutOfRangeAreRefusedAndUnreadableOnesTakeTheirFallback) {
    SettingsScreen* screen = open();
    // Each refused row breaks one field and keeps the others valid, so its message points at one
    // check. The third row sits on the limits: VAT 100 and 0 points per AED are accepted, while
    // the remaining fields need more than 0, which 0.1 and 0.5 satisfy.
    const struct {
        NumberField* SettingsScreen::*unused;
        const char* vat;
        const char* perAed;
        const char* perVoucher;
        const char* width;
        const char* height;
        const char* scale;
        const char* refusal;  // nullptr: stored
    } cases[] = {
        {nullptr, "abc", "", "", "", "", "7.5", nullptr},
        {nullptr, "", "x", "", " ", "", "", nullptr},
        {nullptr, "100", "0", "0.5", "0.1", "0.1", "1", nullptr},
        {nullptr, "150", "1", "100", "50", "30", "7",
         "The VAT percentage must be between 0 and 100"},
        {nullptr, "-1", "1", "100", "50", "30", "7",
         "The VAT percentage must be between 0 and 100"},
        {nullptr, "5", "-0.5", "100", "50", "30", "7",
         "Points earned per 1 AED cannot be negative"},
        {nullptr, "5", "1", "0", "50", "30", "7", "Points required for 1 AED must be above 0"},
        {nullptr, "5", "1", "100", "0", "30", "7", "The sticker width and height must be above 0"},
        {nullptr, "5", "1", "100", "50", "-3", "7", "The sticker width and height must be above 0"},
        {nullptr, "5", "1", "100", "50", "30", "0", "The scale barcode SKU length must be above 0"},
        {nullptr, "5", "1", "100", "50", "30", "-2",
         "The scale barcode SKU length must be above 0"},
    };
    // One entry for each row without a refusal, in the same order. In the first row "abc" becomes
    // 5 and the empty fields become 1, 100, 50 and 30, while "7.5" ends as 7. A new row that is
    // stored needs its entry here, or the index below runs past the end.
    const struct {
        double vat, perAed, perVoucher, width, height;
        qint64 scale;
    } storedValues[] = {
        {5, 1, 100, 50, 30, 7},
        {5, 1, 100, 50, 30, 7},
        {100, 0, 0.5, 0.1, 0.1, 1},
    };
    int storedCase = 0;
    for (const auto& c : cases) {
        // The first operand is made a std::string so that + joins the texts; two const char
        // pointers cannot be added.
        SCOPED_TRACE(std::string(c.vat) + "|" + c.perAed + "|" + c.perVoucher + "|" + c.width +
                     "|" + c.height + "|" + c.scale);
        // Read again for each row, because the rows stored earlier have already changed the
        // configuration.
        const AppConfig before = stored();
        screen->vatField()->setText(c.vat);
        screen->pointsPerAed()->setText(c.perAed);
        screen->pointsPerVoucherAed()->setText(c.perVoucher);
        screen->stickerWidth()->setText(c.width);
        screen->stickerHeight()->setText(c.height);
        screen->scaleLength()->setText(c.scale);
        press(screen->saveButton());
        if (c.refusal) {
            EXPECT_EQ(messageBar(), c.refusal);
            // Compares the whole configuration: one refused field must also hold back the valid
            // values typed beside it.
            EXPECT_EQ(stored(), before);
            continue;
        }
        EXPECT_EQ(messageBar(), "Settings updated successfully!");
        // The index moves on for stored rows alone; refused rows have left the loop body by now.
        const auto& v = storedValues[storedCase++];
        const AppConfig after = stored();
        EXPECT_DOUBLE_EQ(after.vat_percentage, v.vat);
        EXPECT_DOUBLE_EQ(after.points_per_aed, v.perAed);
        EXPECT_DOUBLE_EQ(after.points_per_voucher_aed, v.perVoucher);
        EXPECT_DOUBLE_EQ(after.barcode_sticker_width, v.width);
        EXPECT_DOUBLE_EQ(after.barcode_sticker_height, v.height);
        EXPECT_EQ(after.scale_barcode_length, v.scale);
    }
}

// Follows one form through a save without a question, a cancelled question, a wrong password and a
// right one, then repeats the question for the phone after the password has changed. Each stage
// relies on what the stage before it stored.
TEST_F(SettingsUiTest, AnAddressOrPhoneChangeAsksTheSupervisorPassword) {
    SettingsScreen* screen = open();
    const QString address = stored().restaurant_address;
    ASSERT_FALSE(address.isEmpty());

    // The name alone asks nothing; blanks of the typed texts are kept, the barcode printer's
    // and the folder's are trimmed.
    screen->shopName()->setText(" Corner Shop ");
    screen->barcodePrinter()->setText("  LABELS-1  ");
    press(screen->saveButton());
    EXPECT_EQ(stored().restaurant_name, " Corner Shop ");
    EXPECT_EQ(stored().barcode_printer_address, "LABELS-1");
    EXPECT_EQ(messageBar(), "Settings updated successfully!");

    screen->shopAddress()->setText("Al Wasl Road 7");
    // Changed together with the address, so that a cancel can be seen to hold back the whole save
    // and not just the protected field.
    screen->shopName()->setText("Corner Shop 2");
    // A plain click, because the save button stays busy while the prompt is open and press() would
    // wait until its limit.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    PasswordPrompt* check = prompt("SupervisorPasswordDialog");
    ASSERT_NE(check, nullptr);
    // Cancel stores nothing and says nothing.
    MessageBar::show(window.get(), QString());
    QTest::mouseClick(check->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(gone("SupervisorPasswordDialog"));
    settle();
    EXPECT_EQ(stored().restaurant_address, address);
    EXPECT_EQ(stored().restaurant_name, " Corner Shop ");
    // A cancel must also release the button, or no further save could be started.
    EXPECT_FALSE(screen->saveButton()->isBusy());

    // A wrong password (a trailing blank counts) keeps the dialog open.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // The address and name typed before the cancel are still in the form, so this save asks again
    // without new input.
    check = prompt("SupervisorPasswordDialog");
    answer(check, "qolt7w41BRAVE ");
    EXPECT_EQ(check->errorText(), "Incorrect password!");
    EXPECT_EQ(messageBar(), "Incorrect password!");
    EXPECT_TRUE(check->isVisible());
    EXPECT_TRUE(screen->saveButton()->isBusy());  // one save at a time
    // Uses the same pointer as the refused try, which works because a refusal leaves that very
    // dialog open.
    answer(check, "qolt7w41BRAVE");
    ASSERT_TRUE(gone("SupervisorPasswordDialog"));
    // The prompt closes before the save has ended, so the store is read only once the button is
    // idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 10000));
    settle();
    EXPECT_EQ(stored().restaurant_address, "Al Wasl Road 7");
    EXPECT_EQ(stored().restaurant_name, "Corner Shop 2");
    // The remembered address has to follow the save; otherwise the next save, with nothing but a
    // new name, could still look like a change of address.
    EXPECT_EQ(screen->lastSavedAddress(), "Al Wasl Road 7");

    // Saved: the name alone asks nothing again. A changed supervisor password is the one asked.
    screen->shopName()->setText("Corner Shop 3");
    press(screen->saveButton());
    EXPECT_EQ(stored().restaurant_name, "Corner Shop 3");
    // Changed while the screen stays open, so the next prompt has to check against the password
    // now in force and not one remembered from when the screen was opened.
    await(s.changeInstallationPassword(pw::Kind::Supervisor, "qolt7w41BRAVE", "Owner-2025",
                                       "Owner-2025"));
    screen->shopPhone()->setText("+971 50 000 0000");
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    check = prompt("SupervisorPasswordDialog");
    // The former password is tried first, to show that it stopped working with the change.
    answer(check, "qolt7w41BRAVE");
    EXPECT_EQ(check->errorText(), "Incorrect password!");
    answer(check, "Owner-2025");
    ASSERT_TRUE(gone("SupervisorPasswordDialog"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 10000));
    settle();
    EXPECT_EQ(stored().restaurant_phone, "+971 50 000 0000");
}

TEST_F(SettingsUiTest, TheFormIsReadAgainWhenTheSectionIsShownAgain) {
    SettingsScreen* screen = open();
    screen->shopName()->setText("typed, never saved");
    // Set to the opposite of the loaded value, so that agreement with the store later proves a
    // reload.
    screen->loyaltySwitch()->setChecked(!screen->loyaltySwitch()->isChecked());
    // Changes the stored configuration without going through the form, which still holds the typed
    // name.
    configure([](AppConfig& c) { c.restaurant_name = "Stored Elsewhere"; });
    // Hiding and showing the same object is what triggers the reload; no new screen is made.
    screen->hide();
    screen->show();
    EXPECT_EQ(screen->shopName()->text(), "Stored Elsewhere");
    EXPECT_EQ(screen->loyaltySwitch()->isChecked(), stored().loyalty_enabled);
    // The loyalty fields are visible just when loyalty is on, so their visibility has to follow
    // the reloaded switch too.
    EXPECT_EQ(screen->loyaltyFields()->isVisible(), stored().loyalty_enabled);
}

TEST_F(SettingsUiTest, LogoMustBeAPictureAndIsStoredWithTheNextSave) {
    SettingsScreen* screen = open();
    // Plain text under a picture's file name: the refusal must come from the content, not from the
    // extension.
    const QString text = env.file("notes.png");
    {
        // The file object lives in its own block, so it is closed and its bytes are written out
        // before the screen reads the file.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString picture = env.file("logo.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    // The answer is set before the click, because the click is what asks for a file.
    dialogs->answer(text);
    QTest::mouseClick(screen->findChild<QPushButton*>("uploadLogo"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messageBar().isEmpty(); }, 5000));
    EXPECT_EQ(messageBar(), "The chosen file is not a picture");
    // No value and an empty string both count as having no logo.
    EXPECT_FALSE(screen->logo().has_value() && !screen->logo()->isEmpty());

    dialogs->answer(picture);
    QTest::mouseClick(screen->findChild<QPushButton*>("uploadLogo"), Qt::LeftButton);
    // Waits for the logo itself, since the message bar may still show the refusal from the first
    // try.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->logo() && !screen->logo()->isEmpty(); }, 5000));
    // The logo is the Base64 text of the file's own bytes; the picture is not encoded anew on the
    // way.
    EXPECT_EQ(*screen->logo(), QString::fromLatin1(bytesOf(picture).toBase64()));
    EXPECT_TRUE(screen->removeLogoButton()->isVisible());
    EXPECT_FALSE(stored().restaurant_logo && !stored().restaurant_logo->isEmpty());  // not yet
    press(screen->saveButton());
    EXPECT_EQ(stored().restaurant_logo, screen->logo());

    QTest::mouseClick(screen->removeLogoButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->removeLogoButton()->isVisible());
    press(screen->saveButton());
    // The store may hold no value or an empty string after the removal; value_or makes the two
    // equal.
    EXPECT_EQ(stored().restaurant_logo.value_or(QString()), QString());
}

// Browsing saves on its own, without the save button: it stores the folder and turns backups on,
// and leaves other edits in the form unsaved.
TEST_F(SettingsUiTest, BrowseStoresTheFolderAndBackupGoesThere) {
    SettingsScreen* screen = open();
    EXPECT_FALSE(screen->backupRow()->isVisible());
    screen->backupSwitch()->click();  // on, not saved
    EXPECT_TRUE(screen->backupRow()->isVisible());
    // Left unsaved on purpose. If browsing stored the whole form, this address would reach the
    // store without the supervisor password.
    screen->shopAddress()->setText("An edited address");
    const QString folder = env.file("shop backups");

    dialogs->answer(std::nullopt);  // cancelled: nothing
    press(screen->findChild<BusyButton*>("browseBackup"));
    // The switch is on in the form, but a cancelled choice of folder must not store even that.
    EXPECT_FALSE(stored().is_backup_enabled);

    dialogs->answer(folder);
    press(screen->findChild<BusyButton*>("browseBackup"));
    EXPECT_EQ(messageBar(), "Backup directory saved: " + folder);
    EXPECT_TRUE(stored().is_backup_enabled);
    EXPECT_EQ(stored().backup_directory, folder);
    EXPECT_NE(stored().restaurant_address, "An edited address");  // no password was asked

    press(screen->backupButton());
    // An ASSERT, because the next check cuts the path out of this message.
    ASSERT_TRUE(messageBar().startsWith("Backup created successfully at:\n" + folder + "/"))
        << messageBar().toStdString();
    // Takes everything after the first line break, which is the path of the backup file, and looks
    // for that file on disk.
    EXPECT_TRUE(QFile::exists(messageBar().section(u'\n', 1)));
}

// ---- What a cashier's session alone cannot do
// ----------------------------------------------------

TEST_F(SettingsUiTest, RestoreNeedsAManagersPinBesidesTheConfirmation) {
    // Remembered from before the backup, as the value that a successful restore has to bring back.
    const QString original = stored().restaurant_name;
    // Kept apart from the backup folder, where the sign-in's own backup of this second goes.
    const std::optional<QString> taken = h().backupDatabase(true);
    ASSERT_TRUE(taken.has_value());
    const std::optional<QString> backup = env.file("chosen.db");
    // QFile::copy returns false instead of overwriting an existing target, so this check also
    // covers a name that is already taken.
    ASSERT_TRUE(QFile::copy(*taken, *backup));
    // Made after the backup, so the store and the backup now differ and a restore shows as the
    // name changing back.
    configure([](AppConfig& c) {
        c.restaurant_name = "After The Backup";
        c.is_backup_enabled = true;
    });
    signInCashier();
    SettingsScreen* screen = open();
    // The cashier's PIN goes first, while the changed name can still prove that nothing was
    // restored. Both rounds choose the file and confirm, so the PIN alone decides between them.
    for (const QString& pin : {kCashierPin, kManagerPin}) {
        SCOPED_TRACE(pin.toStdString());
        dialogs->answer(*backup);
        QTest::mouseClick(screen->findChild<QPushButton*>("restoreBackup"), Qt::LeftButton);
        confirm(form("ConfirmRestore"));
        typeSupervisorPin(pin);
        if (pin == kCashierPin) {
            EXPECT_EQ(pinDialog()->pinPad()->errorText(),
                      "Access Denied: Manager or Admin PIN required / غير مصرح");
            // A refused PIN leaves its dialog open; it has to be cancelled before the next round
            // can begin.
            cancelPinDialog();
            settle();
            EXPECT_EQ(stored().restaurant_name, "After The Backup");
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return messageBar() == "Database restored successfully!"; }, 10000));
        EXPECT_EQ(stored().restaurant_name, original);
        EXPECT_EQ(screen->shopName()->text(), original);  // the form follows
    }
}

TEST_F(SettingsUiTest, FactoryResetNeedsTheMaintenancePasswordAndAManagersPin) {
    signInCashier();
    SettingsScreen* screen = open();
    const int customers = count("customers");
    // Without customers to start with, a count of 0 after the reset would prove nothing.
    ASSERT_GT(customers, 0);

    // A wrong password closes the dialog with its message; nothing is deleted.
    QTest::mouseClick(screen->findChild<QPushButton*>("factoryReset"), Qt::LeftButton);
    // This is the supervisor password, which the tests above use for address changes; it must not
    // open the factory reset.
    answer(prompt("FactoryResetDialog"), "qolt7w41BRAVE");
    ASSERT_TRUE(gone("FactoryResetDialog"));
    EXPECT_EQ(messageBar(), "Incorrect password!");
    EXPECT_EQ(count("customers"), customers);

    for (const QString& pin : {kCashierPin, kManagerPin}) {
        SCOPED_TRACE(pin.toStdString());
        QTest::mouseClick(screen->findChild<QPushButton*>("factoryReset"), Qt::LeftButton);
        // The blanks are accepted in this prompt, unlike in the supervisor prompt and the unlock
        // field, where they make the password wrong.
        answer(prompt("FactoryResetDialog"), "  qolt7w41 ");  // trimmed here
        // The password is settled before the PIN is asked for, so this dialog must be gone before
        // the PIN is typed.
        ASSERT_TRUE(gone("FactoryResetDialog"));
        typeSupervisorPin(pin);
        if (pin == kCashierPin) {
            cancelPinDialog();
            settle();
            // The right maintenance password without an approved PIN deletes nothing.
            EXPECT_EQ(count("customers"), customers);
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return messageBar() == "Factory reset completed successfully!"; }, 10000));
        EXPECT_EQ(count("customers"), 0);
        EXPECT_FALSE(shell::visible<ModalSpinner>(window.get()));
    }
}

TEST_F(SettingsUiTest, FailedFactoryResetClosesTheSpinnerAndSaysSo) {
    SettingsScreen* screen = open();
    // With the table under another name the reset runs into a database error, after both the
    // password and the PIN have been accepted.
    db()->execute("ALTER TABLE vouchers RENAME TO vouchers_away");
    QTest::mouseClick(screen->findChild<QPushButton*>("factoryReset"), Qt::LeftButton);
    answer(prompt("FactoryResetDialog"), "qolt7w41");
    typeSupervisorPin(kSupervisorPin);
    // Only the start of the message is compared, as the rest depends on the error.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messageBar().startsWith("Factory reset failed: "); }, 10000))
        << messageBar().toStdString();
    EXPECT_FALSE(shell::visible<ModalSpinner>(window.get()));
    // Puts the table back under its own name, so the store does not stay in the altered state.
    db()->execute("ALTER TABLE vouchers_away RENAME TO vouchers");
}

// Goes through the card in order: a refused and an accepted unlock, a switch stopped by the PIN, a
// switch stopped by the connection, a switch that succeeds, and the lock when the section is left.
// The signed-in user stays a cashier throughout.
TEST_F(SettingsUiTest, DatabaseCardUnlocksLocksAndSwitchesOnlyToAStoreThatAnswers) {
    // A SQL Server connection string with its password stored.
    auto config = DatabaseHelper::defaultDbConfig();
    // Written and loaded before the screen is opened, so that the form finds a stored connection
    // string to show.
    config["sql_server"]["connection_string"] = "Server=db1,1500;Uid=pos;Pwd=Secr3t;Database=shop";
    DatabaseHelper::writeDbConfig(config);
    DatabaseHelper::loadDbConfig();
    signInCashier();
    SettingsScreen* screen = open();
    EXPECT_FALSE(screen->isDatabaseCardUnlocked());

    // The unlock is exact: blanks around the password are refused.
    screen->unlockField()->setText(" qolt7w41");
    press(screen->unlockButton());
    EXPECT_EQ(messageBar(), "Incorrect password!");
    EXPECT_FALSE(screen->isDatabaseCardUnlocked());
    // Refused text stays in the field for correction; an accepted password is cleared from it, as
    // checked below.
    EXPECT_EQ(screen->unlockField()->text(), " qolt7w41");
    screen->unlockField()->setText("qolt7w41");
    press(screen->unlockButton());
    ASSERT_TRUE(screen->isDatabaseCardUnlocked());
    EXPECT_TRUE(screen->unlockField()->text().isEmpty());

    // The stored password never shows.
    EXPECT_EQ(screen->connectionStringField()->text(),
              "Server=db1,1500;Uid=pos;Pwd=****;Database=shop");
    // The connection string field is shown for this provider and hidden again for SQLite.
    screen->providerField()->setValue(QStringLiteral("sql_server"));
    EXPECT_TRUE(screen->connectionStringField()->isVisible());

    // A cashier's PIN is refused; a manager's goes on to a store that cannot be reached, which
    // changes nothing.
    const QByteArray file = bytesOf(paths::providerFile());
    for (const QString& pin : {kCashierPin, kManagerPin}) {
        SCOPED_TRACE(pin.toStdString());
        QTest::mouseClick(screen->applyDatabaseButton(), Qt::LeftButton);
        typeSupervisorPin(pin);
        if (pin == kCashierPin) cancelPinDialog();
        // Longer than the other waits, because the manager's round tries to connect to a server.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !screen->applyDatabaseButton()->isBusy(); }, 20000));
        settle();
        EXPECT_EQ(bytesOf(paths::providerFile()), file);
        EXPECT_FALSE(DatabaseHelper::useSqlServer());
    }
    // Checked after the loop, so it speaks of the manager's round, where the connection itself
    // failed.
    EXPECT_TRUE(messageBar().startsWith("Database configuration failed: "))
        << messageBar().toStdString();
    // A manager's PIN approves one action; it does not sign the manager in.
    EXPECT_EQ(s.currentUser->username, "Front Cashier");
    EXPECT_EQ(count("users"), 4);  // the store in use still answers
    // What was typed stays to be mended.
    EXPECT_EQ(screen->connectionStringField()->text(),
              "Server=db1,1500;Uid=pos;Pwd=****;Database=shop");

    // Back to SQLite, the field untouched: the stored password is kept, not "****".
    screen->providerField()->setValue(QStringLiteral("sqlite"));
    EXPECT_FALSE(screen->connectionStringField()->isVisible());
    // The field still holds the masked text at this point. Saving it literally would replace the
    // real password with asterisks, so an untouched mask has to stand for the stored value.
    QTest::mouseClick(screen->applyDatabaseButton(), Qt::LeftButton);
    typeSupervisorPin(kManagerPin);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return messageBar() == "Database configurations saved and re-initialized successfully!";
        },
        20000))
        << messageBar().toStdString();
    const auto now = DatabaseHelper::dbConfig();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ((*now)["provider"], "sqlite");
    EXPECT_EQ((*now)["sql_server"]["connection_string"],
              "Server=db1,1500;Uid=pos;Pwd=Secr3t;Database=shop");
    // The loaded configuration gives the password back in full, yet the file on disk must not
    // contain it as readable text.
    EXPECT_FALSE(bytesOf(paths::providerFile()).contains("Secr3t"));

    // Leaving the section locks the card again.
    screen->hide();
    screen->show();
    EXPECT_FALSE(screen->isDatabaseCardUnlocked());
}

// Two gates stand before the wizard: the password that unlocks the card, then a PIN.
TEST_F(SettingsUiTest, MigrationWizardOpensItsPageBehindAPin) {
    SettingsScreen* screen = open();
    screen->unlockField()->setText("qolt7w41");
    press(screen->unlockButton());
    ASSERT_TRUE(screen->isDatabaseCardUnlocked());
    QTest::mouseClick(screen->migrationButton(), Qt::LeftButton);
    typeSupervisorPin(kSupervisorPin);
    // Searched from the window, since the wizard is a page of its own and need not be a child of
    // the settings screen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->window()->findChild<MigrationTool*>() != nullptr; }, 5000));
    screen->window()->findChild<MigrationTool*>()->leave();
}

TEST_F(SettingsUiTest, OnlyASuperAdminSeesTheInstallationPasswords) {
    SettingsScreen* screen = open();
    EXPECT_TRUE(screen->passwordsCard()->isVisible());
    QTest::mouseClick(screen->findChild<QPushButton*>("changeMaintenancePassword"), Qt::LeftButton);
    FormDialog* change = form("ChangePasswordDialog");
    ASSERT_NE(change, nullptr);
    change->findChild<QLineEdit*>("currentPassword")->setText("qolt7w41");
    change->findChild<QLineEdit*>("newPassword")->setText("Maint-2");
    change->findChild<QLineEdit*>("repeatPassword")->setText("Maint-3");
    // The new password and its repetition differ here, so the dialog stays open and keeps its
    // fields; correcting the repetition is enough for the second try.
    confirm(change);
    EXPECT_EQ(change->errorText(),
              "The new passwords do not match / كلمتا المرور الجديدتان غير متطابقتين");
    change->findChild<QLineEdit*>("repeatPassword")->setText("Maint-2");
    confirm(change);
    EXPECT_TRUE(gone("ChangePasswordDialog"));
    EXPECT_EQ(messageBar(), "Password changed");
    // Asks the password check itself, so the success message is not the only evidence.
    EXPECT_TRUE(pw::verify(pw::Kind::Maintenance, "Maint-2"));

    // The user changes while the screen stays open, and the card has to disappear without the
    // screen being opened again.
    signInCashier();
    EXPECT_FALSE(screen->passwordsCard()->isVisible());
}
