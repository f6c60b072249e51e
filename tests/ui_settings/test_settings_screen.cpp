// The settings screen over a real store: the form, its save with the supervisor password, the
// backup controls, restore, factory reset and the database card.
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include "platform/paths.h"
#include "screens/admin/pin_verify_dialog.h"
#include "screens/migration/migration_tool.h"
#include "screens/settings/password_prompt.h"
#include "screens/settings/settings_screen.h"
#include "services/installation_passwords.h"
#include "store/sqlite_store.h"
#include "support/admin_ui_test.h"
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

// A file that cannot be opened gives empty bytes, the same as an empty file. It is used to compare
// the provider file before and after an action, byte for byte.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// press() suits actions that end on their own. Where a button opens a dialog and stays busy behind
// it, the tests click with QTest::mouseClick and answer the dialog, because press() would wait its
// ten seconds for a button that cannot become free.
class SettingsUiTest : public AdminUiTest {
protected:
    SettingsScreen* open() {
        auto* screen = SeededUiTest::open<SettingsScreen>();
        return screen;
    }
    // Presses a BusyButton and waits until what it started has ended.
    void press(BusyButton* button) {
        // What the button starts may destroy it. The QPointer then turns null and the wait ends,
        // instead of asking a widget that no longer exists.
        QPointer<BusyButton> b(button);
        QTest::mouseClick(b, Qt::LeftButton);
        // A failed ASSERT leaves this helper and not the test that called it; the test goes on
        // with its next line.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !b || !b->isBusy(); }, 10000));
        settle();
    }
    PasswordPrompt* prompt(const QString& name) {
        // Gives null when no such dialog is open, and also when the dialog of that name is of
        // another class.
        return qobject_cast<PasswordPrompt*>(dialog(name));
    }
    // Types into the open prompt and presses its confirming button.
    void answer(PasswordPrompt* p, const QString& text) {
        ASSERT_NE(p, nullptr);
        // A right answer closes the prompt, which may destroy it during the wait; a wrong one
        // leaves it open with its button free again. The guard lets the wait end in both cases.
        QPointer<PasswordPrompt> guard(p);
        p->field()->setText(text);
        QTest::mouseClick(p->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !guard || !guard->confirmButton()->isBusy(); }, 10000));
        pumpEvents(20);
    }
    // Read through the helper at each call, so the tests compare what was saved and not what the
    // form shows.
    AppConfig stored() { return h().getAppConfig(); }
};

}  // namespace

TEST_F(SettingsUiTest, NumbersOutOfRangeOrUnreadableAreRefusedAndEmptyOnesTakeTheirFallback) {
    SettingsScreen* screen = open();
    // Each case fills in all six fields, so none depends on what the case before it left there. A
    // refused case must give exactly this message and leave the stored settings as they were.
    const struct {
        const char* vat;
        const char* perAed;
        const char* perVoucher;
        const char* width;
        const char* height;
        const char* scale;
        const char* refusal;  // nullptr: stored
    } cases[] = {
        {"", "", "", " ", "", "", nullptr},
        {"100", "0", "0.5", "0.1", "0.1", "1", nullptr},
        // Text that is no number is refused, naming the field, never stored as a fallback.
        {"abc", "", "", "", "", "", "VAT Percentage (%): \"abc\" is not a number"},
        {"5", "x", "", "", "", "", "Points Earned per 1 AED Spent: \"x\" is not a number"},
        {"5", "1", "100", "5O", "30", "7", "Sticker Width (mm): \"5O\" is not a number"},
        {"5", "1", "100", "50", "30", "7.5",
         "Scale Barcode SKU Length: \"7.5\" is not a whole number"},
        {"150", "1", "100", "50", "30", "7", "The VAT percentage must be between 0 and 100"},
        {"-1", "1", "100", "50", "30", "7", "The VAT percentage must be between 0 and 100"},
        {"5", "-0.5", "100", "50", "30", "7", "Points earned per 1 AED cannot be negative"},
        {"5", "1", "0", "50", "30", "7", "Points required for 1 AED must be above 0"},
        {"5", "1", "100", "0", "30", "7", "The sticker width and height must be above 0"},
        {"5", "1", "100", "50", "-3", "7", "The sticker width and height must be above 0"},
        {"5", "1", "100", "50", "30", "0", "The scale barcode SKU length must be above 0"},
        {"5", "1", "100", "50", "30", "-2", "The scale barcode SKU length must be above 0"},
    };
    // The expected values of the cases that are stored, in the order in which those appear above.
    // The first are the fallbacks of empty fields, where a lone blank in the width counts as empty
    // too. The second are values at or near the limits: a VAT of 100 and zero points per AED are
    // allowed, while the sizes need only be above 0.
    const struct {
        double vat, perAed, perVoucher, width, height;
        qint64 scale;
    } storedValues[] = {
        {5, 1, 100, 50, 30, 7},
        {100, 0, 0.5, 0.1, 0.1, 1},
    };
    // Counts the stored cases and so picks the matching entry of storedValues. The refused ones
    // leave the loop before it moves on.
    int storedCase = 0;
    for (const auto& c : cases) {
        // Joins the typed values, so that a failure names its case: the VAT of 150 reads
        // "150|1|100|50|30|7".
        SCOPED_TRACE(std::string(c.vat) + "|" + c.perAed + "|" + c.perVoucher + "|" + c.width +
                     "|" + c.height + "|" + c.scale);
        // Taken anew for each case, since a stored one changes what the next refusal must leave
        // untouched.
        const AppConfig before = stored();
        screen->vatField()->setText(c.vat);
        screen->pointsPerAed()->setText(c.perAed);
        screen->pointsPerVoucherAed()->setText(c.perVoucher);
        screen->stickerWidth()->setText(c.width);
        screen->stickerHeight()->setText(c.height);
        screen->scaleLength()->setText(c.scale);
        // No password prompt comes in between, because neither the address nor the phone is edited
        // here.
        press(screen->saveButton());
        if (c.refusal) {
            EXPECT_EQ(messageBar(), c.refusal);
            EXPECT_EQ(stored(), before);
            continue;
        }
        EXPECT_EQ(messageBar(), "Settings updated successfully!");
        const auto& v = storedValues[storedCase++];
        const AppConfig after = stored();
        EXPECT_DOUBLE_EQ(after.vat_percentage, v.vat);
        EXPECT_DOUBLE_EQ(after.points_per_aed, v.perAed);
        EXPECT_DOUBLE_EQ(after.points_per_voucher_aed, v.perVoucher);
        EXPECT_DOUBLE_EQ(after.barcode_sticker_width, v.width);
        EXPECT_DOUBLE_EQ(after.barcode_sticker_height, v.height);
        EXPECT_EQ(after.scale_barcode_length, v.scale);
    }
    // Shows that both stored cases were reached; a case refused by mistake would otherwise leave
    // its expected values unused.
    EXPECT_EQ(storedCase, 2);
}

TEST_F(SettingsUiTest, AnAddressOrPhoneChangeAsksTheSupervisorPassword) {
    SettingsScreen* screen = open();
    const QString address = stored().restaurant_address;
    // The seed must have an address, or finding it unchanged after Cancel would prove little.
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
    // The name is edited along with the address to show that the prompt holds back the whole save:
    // after Cancel neither of the two is stored.
    screen->shopName()->setText("Corner Shop 2");
    // Clicked without press(), as the button stays busy for as long as the prompt is open.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    PasswordPrompt* check = prompt("SupervisorPasswordDialog");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->findChild<QLabel*>("promptAsked")->text(),
              "Password asked: supervisor password");
    // Cancel stores nothing and says nothing.
    MessageBar::show(window.get(), QString());
    QTest::mouseClick(check->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(gone("SupervisorPasswordDialog"));
    settle();
    EXPECT_EQ(stored().restaurant_address, address);
    EXPECT_EQ(stored().restaurant_name, " Corner Shop ");
    // Cancel has to free the button, or no later save could be started.
    EXPECT_FALSE(screen->saveButton()->isBusy());

    // A wrong password (a trailing blank counts) keeps the dialog open.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // Each save attempt opens its own prompt, so the pointer to the cancelled one must not be used
    // again.
    check = prompt("SupervisorPasswordDialog");
    answer(check, "qolt7w41BRAVE ");
    EXPECT_EQ(check->errorText(), "Incorrect password!");
    EXPECT_EQ(messageBar(), "Incorrect password!");
    EXPECT_TRUE(check->isVisible());
    EXPECT_TRUE(screen->saveButton()->isBusy());  // one save at a time
    // Typed into the same dialog that refused the first try; the edited form is still waiting
    // behind it.
    answer(check, "qolt7w41BRAVE");
    ASSERT_TRUE(gone("SupervisorPasswordDialog"));
    // The prompt closes before the save is through, so the end of the save is waited for
    // separately, on the button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->saveButton()->isBusy(); }, 10000));
    settle();
    EXPECT_EQ(stored().restaurant_address, "Al Wasl Road 7");
    EXPECT_EQ(stored().restaurant_name, "Corner Shop 2");
    // The screen tells a changed address by comparing with the last saved one. It has to move on
    // with the save, or the next save of the name alone would ask for the password again.
    EXPECT_EQ(screen->lastSavedAddress(), "Al Wasl Road 7");

    // Saved: the name alone asks nothing again. A changed supervisor password is the one asked.
    screen->shopName()->setText("Corner Shop 3");
    press(screen->saveButton());
    EXPECT_EQ(stored().restaurant_name, "Corner Shop 3");
    // Changed through the state while the screen stays open. The prompt must check against the
    // password in force now: below, the old one is refused and the new one accepted.
    await(s.changeInstallationPassword(pw::Kind::Supervisor, "qolt7w41BRAVE", "Owner-2025",
                                       "Owner-2025"));
    // The phone alone, with the address untouched, is enough to ask for the password.
    screen->shopPhone()->setText("+971 50 000 0000");
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    check = prompt("SupervisorPasswordDialog");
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
    // An unsaved edit of a switch as well as of a text, since both kinds of field must be read
    // again.
    screen->loyaltySwitch()->setChecked(!screen->loyaltySwitch()->isChecked());
    // Changes the stored settings without the form, so the text found after show() can come
    // neither from the typing nor from an earlier read.
    configure([](AppConfig& c) { c.restaurant_name = "Stored Elsewhere"; });
    screen->hide();
    screen->show();
    // Read straight after show(), with no wait: the form is filled by the time the section is
    // visible.
    EXPECT_EQ(screen->shopName()->text(), "Stored Elsewhere");
    EXPECT_EQ(screen->loyaltySwitch()->isChecked(), stored().loyalty_enabled);
    // The loyalty fields follow their switch, so when the switch is read again their visibility
    // must be brought in line with it.
    EXPECT_EQ(screen->loyaltyFields()->isVisible(), stored().loyalty_enabled);
}

TEST_F(SettingsUiTest, LogoMustBeAPictureAndIsStoredWithTheNextSave) {
    SettingsScreen* screen = open();
    // Text under a picture's name: the check has to go by the content of the file, as the ending
    // would let it pass.
    const QString text = env.file("notes.png");
    {
        // The inner block closes the file, and so writes it out, before the screen reads it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString picture = env.file("logo.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    // The answer of the file dialog is set before the click that opens it.
    dialogs->answer(text);
    QTest::mouseClick(screen->findChild<QPushButton*>("uploadLogo"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messageBar().isEmpty(); }, 5000));
    EXPECT_EQ(messageBar(), "The chosen file is not a picture");
    // A missing value and an empty text both count as no logo, here and in the checks of the
    // stored settings below.
    EXPECT_FALSE(screen->logo().has_value() && !screen->logo()->isEmpty());

    dialogs->answer(picture);
    QTest::mouseClick(screen->findChild<QPushButton*>("uploadLogo"), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->logo() && !screen->logo()->isEmpty(); }, 5000));
    // The logo is the file's own bytes in base64, not the picture encoded again, so it can be
    // compared exactly.
    EXPECT_EQ(*screen->logo(), QString::fromLatin1(bytesOf(picture).toBase64()));
    EXPECT_TRUE(screen->removeLogoButton()->isVisible());
    EXPECT_FALSE(stored().restaurant_logo && !stored().restaurant_logo->isEmpty());  // not yet
    press(screen->saveButton());
    // The upload changed the form alone; it is this save that carries the logo into the store.
    EXPECT_EQ(stored().restaurant_logo, screen->logo());

    QTest::mouseClick(screen->removeLogoButton(), Qt::LeftButton);
    // The button goes as soon as the logo is removed from the form, while the stored logo stays
    // until the save that follows.
    EXPECT_FALSE(screen->removeLogoButton()->isVisible());
    press(screen->saveButton());
    EXPECT_EQ(stored().restaurant_logo.value_or(QString()), QString());
}

TEST_F(SettingsUiTest, BrowseStoresTheFolderAndBackupGoesThere) {
    SettingsScreen* screen = open();
    EXPECT_FALSE(screen->backupRow()->isVisible());
    screen->backupSwitch()->click();  // on, not saved
    EXPECT_TRUE(screen->backupRow()->isVisible());
    // An edit that would need the supervisor password if the whole form were saved. It must stay
    // out of the store when the folder is chosen.
    screen->shopAddress()->setText("An edited address");
    const QString folder = env.file("shop backups");

    dialogs->answer(std::nullopt);  // cancelled: nothing
    press(screen->findChild<BusyButton*>("browseBackup"));
    // The switch is already on in the form, but a cancelled dialog saves nothing, so the stored
    // setting is still off.
    EXPECT_FALSE(stored().is_backup_enabled);

    dialogs->answer(folder);
    press(screen->findChild<BusyButton*>("browseBackup"));
    EXPECT_EQ(messageBar(), "Backup directory saved: " + folder);
    // Choosing a folder stores the switch together with the path, and nothing else of the form.
    EXPECT_TRUE(stored().is_backup_enabled);
    EXPECT_EQ(stored().backup_directory, folder);
    EXPECT_NE(stored().restaurant_address, "An edited address");  // no password was asked

    press(screen->backupButton());
    ASSERT_TRUE(messageBar().startsWith("Backup created successfully at:\n" + folder + "/"))
        << messageBar().toStdString();
    // The message has the path on its second line; section() with '\n' and 1 gives what follows
    // the first line break.
    EXPECT_TRUE(QFile::exists(messageBar().section(u'\n', 1)));
}

// ---- What a cashier's session alone cannot do
// ----------------------------------------------------

TEST_F(SettingsUiTest, RestoreNeedsAManagersPinBesidesTheConfirmation) {
    // The name at the time of the backup. It is changed after the copy is taken, so finding it
    // again shows that the restored store is in use.
    const QString original = stored().restaurant_name;
    // Kept apart from the backup folder, where the sign-in's own backup of this second goes.
    const std::optional<QString> taken = h().backupDatabase(true);
    // An ASSERT, because the path is dereferenced right below.
    ASSERT_TRUE(taken.has_value());
    const std::optional<QString> backup = env.file("chosen.db");
    ASSERT_TRUE(QFile::copy(*taken, *backup));
    configure([](AppConfig& c) {
        c.restaurant_name = "After The Backup";
        c.is_backup_enabled = true;
    });
    // The session stays a cashier's throughout, so the PIN typed at the end is what allows the
    // restore, not the user who is signed in.
    signInCashier();
    SettingsScreen* screen = open();
    // The refused PIN comes first: the manager's round replaces the store, and after it the check
    // that nothing was restored would say nothing.
    for (const QString& pin : {kCashierPin, kManagerPin}) {
        SCOPED_TRACE(pin.toStdString());
        // Each round walks the whole way again: the file, the confirmation, then the PIN.
        dialogs->answer(*backup);
        QTest::mouseClick(screen->findChild<QPushButton*>("restoreBackup"), Qt::LeftButton);
        confirm(form("ConfirmRestore"));
        typeSupervisorPin(pin);
        if (pin == kCashierPin) {
            EXPECT_EQ(pinDialog()->pinPad()->errorText(),
                      "Access Denied: Manager or Admin PIN required / غير مصرح");
            // A refused PIN leaves its dialog open, so it is cancelled here, and nothing may have
            // been restored by then.
            cancelPinDialog();
            settle();
            EXPECT_EQ(stored().restaurant_name, "After The Backup");
            continue;
        }
        // Only the start is compared, because the message goes on to name the copy kept of the
        // replaced store.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return messageBar().startsWith("Database restored successfully!\n"); }, 10000))
            << messageBar().toStdString();
        // The dialog opened in the backups folder.
        EXPECT_EQ(dialogs->openRequests.last().directory,
                  QDir(paths::appDir()).filePath("backups"));
        EXPECT_EQ(stored().restaurant_name, original);
        EXPECT_EQ(screen->shopName()->text(), original);  // the form follows
    }
}

TEST_F(SettingsUiTest, RestoreNamesTheBackupKeepsTheReplacedStoreAndSaysWhyAFileIsRefused) {
    // A backup of 09:30 on a day with two sales made after it.
    const QString backup = env.file("velka_pos_backup_20250102_093000-retail.db");
    // The copy is taken now, yet the question must say 2025-01-02 09:30: the time comes from the
    // file's name and not from the file's own date.
    ASSERT_TRUE(QFile::copy(*h().backupDatabase(true), backup));
    for (const char* at :
         {"2025-01-02T09:30:00", "2025-01-02T11:00:00.250", "2025-01-03T08:00:00"}) {
        // The first of the three orders falls exactly on the time of the backup, the other two
        // after it. They are stored once the copy has been taken, so none of them is in the
        // backup.
        storeOrder("Completed", *DateTime::parse(at), QStringLiteral("Cash"),
                   {OrderItem(*s.items.first().id, s.items.first().name, 4.0, 1.0, 1.0)});
    }
    // Made after 09:30: the two above and whatever the seed holds of later days.
    const int later = count("orders", "created_at > ?", {"2025-01-02T09:30:00.000"});
    // Set after the copy as well, so this name marks the store that the restore replaces.
    configure([](AppConfig& c) {
        c.restaurant_name = "Before The Restore";
        c.is_backup_enabled = true;
    });
    SettingsScreen* screen = open();

    // The question names the file and its time, and what goes with the restore.
    dialogs->answer(backup);
    QTest::mouseClick(screen->findChild<QPushButton*>("restoreBackup"), Qt::LeftButton);
    FormDialog* ask = form("ConfirmRestore");
    ASSERT_NE(ask, nullptr);
    const QString question = ask->findChild<QLabel*>("confirmText")->text();
    // Compared with the count taken from the store, which includes the seed's later orders. The
    // order at exactly 09:30:00 is not among them, as the query asks for times strictly greater.
    EXPECT_EQ(question, SettingsScreen::restoreQuestion(
                            {"velka_pos_backup_20250102_093000-retail.db",
                             QDateTime(QDate(2025, 1, 2), QTime(9, 30)), true, later},
                            "en"));
    EXPECT_EQ(
        SettingsScreen::restoreQuestion({"velka_pos_backup_20250102_093000-retail.db",
                                         QDateTime(QDate(2025, 1, 2), QTime(9, 30)), true, 2},
                                        "en"),
        QStringLiteral("Are you sure you want to restore? This will completely replace the current "
                       "database with the selected backup file.\n\n"
                       "Backup: \u2066velka_pos_backup_20250102_093000-retail.db\u2069, taken "
                       "\u20662025-01-02 09:30\u2069.\n"
                       "Everything recorded after that is lost: the sales made since then (2) and "
                       "every purchase, expense, payment and stock change.\n"
                       "The current database is kept as a backup first."));
    confirm(ask);
    typeSupervisorPin(kSupervisorPin);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messageBar().startsWith("Database restored successfully!\n"); }, 10000))
        << messageBar().toStdString();
    const QString prefix = QStringLiteral(
        "Database restored successfully!\nThe replaced database was kept as a "
        "backup: \u2066");
    ASSERT_TRUE(messageBar().startsWith(prefix));
    // The path stands between the two direction marks: mid() skips the prefix, which ends with the
    // opening one, and chopped(1) takes off the closing one. With either left in, the file could
    // not be opened.
    const QString kept = messageBar().mid(prefix.size()).chopped(1);
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("velka_pos_backup_")) << kept.toStdString();
    EXPECT_NE(stored().restaurant_name, "Before The Restore");
    // The kept copy is the store as it was, sales and all.
    {
        // Opened directly as a second store beside the one in use, with callbacks that are left
        // empty.
        SqliteOpenCallbacks none;
        auto copy = SqliteStore::open(kept, none);
        EXPECT_EQ(copy->rawQuery("SELECT restaurant_name FROM app_config")
                      .first()
                      .value(u"restaurant_name"),
                  "Before The Restore");
        // count("orders") now reads the restored store, which lacks the three orders stored after
        // the copy was taken. The replaced one therefore has exactly three more.
        EXPECT_EQ(copy->rawQuery("SELECT COUNT(*) AS n FROM orders").first().value(u"n").toInt(),
                  count("orders") + 3);
        copy->close();
    }

    // A file that is no store of this system: refused, saying why; nothing changes.
    const QString notes = env.file("notes.db");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("shopping list: milk, bread");
    }
    // Taken after the successful restore, as that is the state which the refused file must leave
    // alone.
    const AppConfig before = stored();
    dialogs->answer(notes);
    QTest::mouseClick(screen->findChild<QPushButton*>("restoreBackup"), Qt::LeftButton);
    // The file is refused only after the confirmation and the PIN, so both have to be given here
    // too.
    confirm(form("ConfirmRestore"));
    typeSupervisorPin(kSupervisorPin);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messageBar().startsWith("Database restore failed!\n"); }, 10000))
        << messageBar().toStdString();
    EXPECT_TRUE(messageBar().contains(notes)) << messageBar().toStdString();
    // The message must be longer than its heading and the file's path together, which leaves room
    // for the reason of the refusal.
    EXPECT_GT(messageBar().size(),
              QStringLiteral("Database restore failed!\n").size() + notes.size());
    EXPECT_EQ(stored(), before);
}

TEST_F(SettingsUiTest, FactoryResetNeedsTheMaintenancePasswordAndAManagersPin) {
    // As with the restore, a cashier is signed in, so that the manager's PIN is what decides.
    signInCashier();
    SettingsScreen* screen = open();
    const int customers = count("customers");
    // With no customers to begin with, finding none after the reset would prove nothing.
    ASSERT_GT(customers, 0);

    // A wrong password closes the dialog with its message; nothing is deleted.
    QTest::mouseClick(screen->findChild<QPushButton*>("factoryReset"), Qt::LeftButton);
    PasswordPrompt* warning = prompt("FactoryResetDialog");
    ASSERT_NE(warning, nullptr);
    // Beside the invoices, purchases and expenses it names, all else it clears.
    const QString text = warning->findChild<QLabel*>("promptText")->text();
    EXPECT_TRUE(
        text.startsWith("WARNING: This will delete all invoices, purchases, expenses, "
                        "and reset balances to start fresh. Enter password to confirm:"));
    for (const char* cleared : {"customers", "suppliers", "vouchers", "shifts", "day closings",
                                "customer credit", "every item's stock", "every account's balance",
                                "A backup of the database is taken first."}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(cleared))) << cleared;
    }
    EXPECT_EQ(warning->findChild<QLabel*>("promptAsked")->text(),
              "Password asked: maintenance password");
    // This is the supervisor password, which does not open the reset: the two installation
    // passwords do not stand in for each other. Unlike the supervisor prompt, this dialog closes
    // on a wrong password and leaves its message on the screen.
    answer(warning, "qolt7w41BRAVE");
    ASSERT_TRUE(gone("FactoryResetDialog"));
    EXPECT_EQ(messageBar(), "Incorrect password!");
    EXPECT_EQ(count("customers"), customers);

    // The cashier's round has to come first, because the manager's clears the customers that the
    // check of the refusal counts.
    for (const QString& pin : {kCashierPin, kManagerPin}) {
        SCOPED_TRACE(pin.toStdString());
        QTest::mouseClick(screen->findChild<QPushButton*>("factoryReset"), Qt::LeftButton);
        // Blanks around the password are accepted here, while the unlock of the database card
        // takes it exactly as typed.
        answer(prompt("FactoryResetDialog"), "  qolt7w41 ");  // trimmed here
        ASSERT_TRUE(gone("FactoryResetDialog"));
        typeSupervisorPin(pin);
        if (pin == kCashierPin) {
            cancelPinDialog();
            settle();
            // The right password alone deletes nothing: with the PIN cancelled the customers are
            // still there.
            EXPECT_EQ(count("customers"), customers);
            continue;
        }
        // Ends with the opening direction mark, so the rest of the message is the path of the
        // backup and one closing mark, which chopped(1) removes below.
        const QString done =
            QStringLiteral("Factory reset completed successfully!\nThe backup taken first: \u2066");
        ASSERT_TRUE(QTest::qWaitFor([&] { return messageBar().startsWith(done); }, 10000))
            << messageBar().toStdString();
        EXPECT_EQ(count("customers"), 0);
        EXPECT_FALSE(ui::visible<ModalSpinner>(window.get()));
        // The backup holds what the reset cleared.
        const QString backup = messageBar().mid(done.size()).chopped(1);
        // The backup is opened as a store of its own, beside the one just emptied, and must still
        // hold the number of customers counted before the reset.
        SqliteOpenCallbacks none;
        auto copy = SqliteStore::open(backup, none);
        EXPECT_EQ(copy->rawQuery("SELECT COUNT(*) AS n FROM customers").first().value(u"n"),
                  customers);
        copy->close();
    }
}

TEST_F(SettingsUiTest, FailedFactoryResetClosesTheSpinnerAndSaysSo) {
    SettingsScreen* screen = open();
    // With one table out of reach the reset runs into a database error, after the password and the
    // PIN have been accepted.
    db()->execute("ALTER TABLE vouchers RENAME TO vouchers_away");
    QTest::mouseClick(screen->findChild<QPushButton*>("factoryReset"), Qt::LeftButton);
    answer(prompt("FactoryResetDialog"), "qolt7w41");
    typeSupervisorPin(kSupervisorPin);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messageBar().startsWith("Factory reset failed: "); }, 10000))
        << messageBar().toStdString();
    // The spinner is modal, so it has to go on a failure too, or the window would stay blocked
    // behind it.
    EXPECT_FALSE(ui::visible<ModalSpinner>(window.get()));
    // The table gets its name back, so the store is whole again for what still uses it.
    db()->execute("ALTER TABLE vouchers_away RENAME TO vouchers");
}

TEST_F(SettingsUiTest, DatabaseCardUnlocksLocksAndSwitchesOnlyToAStoreThatAnswers) {
    // A SQL Server connection string with its password stored.
    auto config = DatabaseHelper::defaultDbConfig();
    // Only the connection string is set; the provider keeps its default, so the local store stays
    // in use while the card has a server to show.
    config["sql_server"]["connection_string"] = "Server=db1,1500;Uid=pos;Pwd=Secr3t;Database=shop";
    // Written and loaded before the screen opens, since the card shows the settings that it reads
    // at that time.
    DatabaseHelper::writeDbConfig(config);
    DatabaseHelper::loadDbConfig();
    signInCashier();
    SettingsScreen* screen = open();
    EXPECT_FALSE(screen->isDatabaseCardUnlocked());
    // The card names the password it asks for.
    EXPECT_EQ(screen->unlockField()->caption()->text(), "Maintenance password");

    // The unlock is exact: blanks around the password are refused.
    screen->unlockField()->setText(" qolt7w41");
    press(screen->unlockButton());
    EXPECT_EQ(messageBar(), "Incorrect password!");
    EXPECT_FALSE(screen->isDatabaseCardUnlocked());
    // A refused text stays in the field to be corrected; an accepted one is cleared, so the
    // password does not stand on the screen.
    EXPECT_EQ(screen->unlockField()->text(), " qolt7w41");
    screen->unlockField()->setText("qolt7w41");
    press(screen->unlockButton());
    ASSERT_TRUE(screen->isDatabaseCardUnlocked());
    EXPECT_TRUE(screen->unlockField()->text().isEmpty());

    // The stored password never shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isDatabaseCardLoading(); }, 10000));
    // The password alone is replaced by stars. The server, the user and the database stay
    // readable, so that they can be edited.
    EXPECT_EQ(screen->connectionStringField()->text(),
              "Server=db1,1500;Uid=pos;Pwd=****;Database=shop");
    // The field for the connection string belongs to this provider and is visible only while it is
    // chosen.
    screen->providerField()->setValue(QStringLiteral("sql_server"));
    EXPECT_TRUE(screen->connectionStringField()->isVisible());

    // The maintenance password that unlocked the card confirms the switch: no PIN is asked.
    // A store that cannot be reached changes nothing.
    const QByteArray file = bytesOf(paths::providerFile());
    // The connection has to be given up first, so the wait allows 20 seconds.
    QTest::mouseClick(screen->applyDatabaseButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->applyDatabaseButton()->isBusy(); }, 20000));
    settle();
    EXPECT_EQ(ui::visible<QDialog>(window.get(), "PinVerifyDialog"), nullptr);
    // The provider file must be the same to the byte, so that the next start still opens the store
    // that works.
    EXPECT_EQ(bytesOf(paths::providerFile()), file);
    EXPECT_FALSE(DatabaseHelper::useSqlServer());
    EXPECT_TRUE(messageBar().startsWith("Database configuration failed: "))
        << messageBar().toStdString();
    // The failed switch must not sign the user out either: session and store both stay as they
    // were.
    EXPECT_EQ(s.currentUser->username, "Front Cashier");
    EXPECT_EQ(count("users"), 4);  // the store in use still answers
    // What was typed stays to be mended.
    EXPECT_EQ(screen->connectionStringField()->text(),
              "Server=db1,1500;Uid=pos;Pwd=****;Database=shop");

    // Back to SQLite, the field untouched: the stored password is kept, not "****".
    screen->providerField()->setValue(QStringLiteral("sqlite"));
    // The string is hidden with the other provider chosen, but it is still saved with the
    // settings, as the check further down shows.
    EXPECT_FALSE(screen->connectionStringField()->isVisible());
    QTest::mouseClick(screen->applyDatabaseButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return messageBar() == "Database configurations saved and re-initialized successfully!";
        },
        20000))
        << messageBar().toStdString();
    EXPECT_EQ(ui::visible<QDialog>(window.get(), "PinVerifyDialog"), nullptr);
    // The settings in use after the switch, which hold the readable string.
    const auto now = DatabaseHelper::dbConfig();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ((*now)["provider"], "sqlite");
    // The form held stars in place of the password. Saving them as they stand would lose it, so an
    // unchanged mask is turned back into the stored password.
    EXPECT_EQ((*now)["sql_server"]["connection_string"],
              "Server=db1,1500;Uid=pos;Pwd=Secr3t;Database=shop");
    // The settings in memory hold the password, but the provider file must not contain it as plain
    // text.
    EXPECT_FALSE(bytesOf(paths::providerFile()).contains("Secr3t"));

    // A maintenance password changed while the card was open no longer confirms a switch.
    pw::change(pw::Kind::Maintenance, "Maint-9");
    const QByteArray kept = bytesOf(paths::providerFile());
    // The card loads its settings again after the switch, and the button can be pressed once that
    // is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isDatabaseCardLoading(); }, 10000));
    // The card is still unlocked, yet this is refused: the password given at the unlock is checked
    // again at the moment of the switch.
    press(screen->applyDatabaseButton());
    EXPECT_EQ(messageBar(), "Database configuration failed: Incorrect password!");
    EXPECT_EQ(bytesOf(paths::providerFile()), kept);

    // Leaving the section locks the card again.
    screen->hide();
    screen->show();
    EXPECT_FALSE(screen->isDatabaseCardUnlocked());
}

TEST_F(SettingsUiTest, MigrationWizardOpensItsPageBehindAPin) {
    SettingsScreen* screen = open();
    screen->unlockField()->setText("qolt7w41");
    press(screen->unlockButton());
    ASSERT_TRUE(screen->isDatabaseCardUnlocked());
    // A plain click, because the PIN dialog comes up before the page does.
    QTest::mouseClick(screen->migrationButton(), Qt::LeftButton);
    typeSupervisorPin(kSupervisorPin);
    // The page is looked for in the whole window, since it does not open inside the settings
    // screen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->window()->findChild<MigrationTool*>() != nullptr; }, 5000));
    // Leaves the wizard in the way it offers itself, so the test does not end with its page open.
    screen->window()->findChild<MigrationTool*>()->leave();
}

TEST_F(SettingsUiTest, OnlyASuperAdminSeesTheInstallationPasswords) {
    SettingsScreen* screen = open();
    // The seeded session is that of the super admin, so the card shows without signing anybody in.
    EXPECT_TRUE(screen->passwordsCard()->isVisible());
    QTest::mouseClick(screen->findChild<QPushButton*>("changeMaintenancePassword"), Qt::LeftButton);
    FormDialog* change = form("ChangePasswordDialog");
    ASSERT_NE(change, nullptr);
    change->findChild<QLineEdit*>("currentPassword")->setText("qolt7w41");
    change->findChild<QLineEdit*>("newPassword")->setText("Maint-2");
    change->findChild<QLineEdit*>("repeatPassword")->setText("Maint-3");
    // The repeated password differs from the new one, so the dialog must stay open with its error.
    // Correcting that one field is enough afterwards; the other two keep their text.
    confirm(change);
    EXPECT_EQ(change->errorText(),
              "The new passwords do not match / كلمتا المرور الجديدتان غير متطابقتين");
    change->findChild<QLineEdit*>("repeatPassword")->setText("Maint-2");
    confirm(change);
    EXPECT_TRUE(gone("ChangePasswordDialog"));
    EXPECT_EQ(messageBar(), "Password changed");
    // Asks the password store directly, so the change is proved and not merely reported.
    EXPECT_TRUE(pw::verify(pw::Kind::Maintenance, "Maint-2"));

    signInCashier();
    // The same screen, neither hidden nor built again: the change of user alone must take the card
    // away.
    EXPECT_FALSE(screen->passwordsCard()->isVisible());
}

// ---- The store behind the database card
// -----------------------------------------------------------

namespace {

// Names a SQL Server on the loopback `port` in the provider file and moves the helper to it,
// as a start-up on that file would, without asking it anything.
void runOnSqlServerAt(quint16 port) {
    auto config = DatabaseHelper::defaultDbConfig();
    config["provider"] = "sql_server";
    config["sql_server"]["connection_string"] =
        QStringLiteral("Server=127.0.0.1,%1;Uid=sa;Pwd=x;Database=shop").arg(port).toStdString();
    // The order matters: the file is written first, then the open store is let go, and only then
    // is the file loaded, so that the helper ends up on the new provider with no store open from
    // before.
    DatabaseHelper::writeDbConfig(config);
    DatabaseHelper::closeAndReset();
    DatabaseHelper::loadDbConfig();
}

// The longest time the event loop went without running a 5 ms timer, from start() on.
class EventLoopProbe : public QObject {
public:
    // Each tick measures the time since the one before it. While the event loop is blocked no tick
    // can run, so a freeze shows as one long gap.
    void start() {
        _clock.start();
        _last = 0;
        _worst = 0;
        _timer.setInterval(5);
        connect(&_timer, &QTimer::timeout, this, [this] {
            // With ticks at 5, 10 and 70 ms the gaps are 5, 5 and 60, and _worst ends at 60.
            const qint64 now = _clock.elapsed();
            _worst = std::max(_worst, now - _last);
            _last = now;
        });
        _timer.start();
    }
    // Counts the time since the last tick as well, so a freeze that no tick has followed yet is
    // not missed: with the last tick at 70 and the call at 200 the result is at least 130.
    qint64 worstGapMs() {
        const qint64 now = _clock.elapsed();
        return std::max(_worst, now - _last);
    }

private:
    QElapsedTimer _clock;
    QTimer _timer;
    // The time of the latest tick in milliseconds since start(). Zero stands for the start itself,
    // so a delay before the first tick counts as a gap too.
    qint64 _last = 0;
    qint64 _worst = 0;
};

}  // namespace

TEST_F(SettingsUiTest, SwitchingBackToSqliteNeedsNoStoreWhenTheServerIsDown) {
    SettingsScreen* screen = open();
    // The shop was moved to a SQL Server that has since gone down.
    runOnSqlServerAt(closedPort());
    // Makes sure that the helper really stands on the server, or the way back to SQLite below
    // would be no switch at all.
    ASSERT_TRUE(DatabaseHelper::useSqlServer());
    // Showing the section again makes the card read the provider settings, which have changed
    // since it was opened.
    screen->hide();
    screen->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isDatabaseCardLoading(); }, 10000));
    EXPECT_EQ(screen->providerField()->value(), QVariant("sql_server"));

    // The unlock has to work with no store to ask, as the server that is configured does not
    // answer.
    screen->unlockField()->setText("qolt7w41");
    press(screen->unlockButton());
    ASSERT_TRUE(screen->isDatabaseCardUnlocked());
    screen->providerField()->setValue(QStringLiteral("sqlite"));
    QTest::mouseClick(screen->applyDatabaseButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return messageBar() == "Database configurations saved and re-initialized successfully!";
        },
        20000))
        << messageBar().toStdString();
    // No PIN was asked of the server that is down.
    EXPECT_EQ(ui::visible<QDialog>(window.get(), "PinVerifyDialog"), nullptr);
    // Both are checked: the provider that the helper uses now, and the one in its settings.
    EXPECT_FALSE(DatabaseHelper::useSqlServer());
    EXPECT_EQ((*DatabaseHelper::dbConfig())["provider"], "sqlite");
    ASSERT_TRUE(s.currentUser.has_value());  // the local store has the same owner
    EXPECT_EQ(s.currentUser->username, "Super Admin Owner");
    // The users are counted in the local store, which shows that it is open again and still holds
    // its data.
    EXPECT_EQ(count("users"), 4);
}

TEST_F(SettingsUiTest, TheScreenAnswersWhileTheStoreIsConnecting) {
    SettingsScreen* screen = open();
    // Hidden first, so that the show() further down starts the reading of the form and the
    // settings while the connect is hanging and the probe is running.
    screen->hide();
    // A server that takes the connection and never answers: each connect runs to its time-out.
    QTcpServer silent;
    // Without a port given, the system picks a free one. The test never accepts the connection;
    // the system completes it all the same, so the client is connected and waits for an answer.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Three seconds are long enough to check the screen in the middle of a connect, and short
    // enough for the ten-second wait below to see its end.
    DatabaseHelper::setSqlServerTimeoutsForTesting(std::chrono::seconds(3),
                                                   std::chrono::seconds(3));
    runOnSqlServerAt(silent.serverPort());
    QFuture<void> reload = s.refreshData();  // reaches for the store and waits on the connect
    // A pending connection proves that the store is being reached for before the screen is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 5000));

    EventLoopProbe probe;
    // Started just before show(), so that the work done in showing the section counts as well.
    probe.start();
    screen->show();  // the section shown: its form and the provider settings are read
    EXPECT_TRUE(screen->isDatabaseCardLoading());
    EXPECT_TRUE(screen->databaseCardSpinner()->isVisible());
    QTest::qWait(50);
    // The screen is usable meanwhile: typing, and the card's unlock, which reads no store.
    QTest::keyClicks(screen->shopName()->edit(), QStringLiteral(" 2"));
    screen->unlockField()->setText("qolt7w41");
    QTest::mouseClick(screen->unlockButton(), Qt::LeftButton);
    // The limit of two seconds is shorter than the time-out of the connect, and the card must
    // still be loading on the next line. The unlock has therefore not waited for the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isDatabaseCardUnlocked(); }, 2000));
    EXPECT_TRUE(screen->isDatabaseCardLoading());
    // Unlocked is not enough: the switch stays disabled until the settings it would save have been
    // read.
    EXPECT_FALSE(screen->applyDatabaseButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isDatabaseCardLoading(); }, 10000));
    // A connect made on the window's own thread would leave a gap of about 3000 ms; 50 ms leave
    // room for ordinary painting and layout.
    EXPECT_LT(probe.worstGapMs(), 50);
    EXPECT_FALSE(screen->databaseCardSpinner()->isVisible());
    EXPECT_EQ(screen->providerField()->value(), QVariant("sql_server"));
    EXPECT_TRUE(screen->applyDatabaseButton()->isEnabled());
    // The reload ends with the error of its connect, and await() passes it on. Waiting for it here
    // also makes sure that it is over before the store is reset below.
    EXPECT_THROW(await(reload), std::exception);

    // The time-outs, the provider file and the open store belong to DatabaseHelper's static
    // functions and not to this test's objects, so they would outlast the test if they were not
    // set again here.
    DatabaseHelper::setSqlServerTimeoutsForTesting(std::chrono::milliseconds(0),
                                                   std::chrono::milliseconds(0));
    DatabaseHelper::writeDbConfig(DatabaseHelper::defaultDbConfig());
    DatabaseHelper::closeAndReset();
    DatabaseHelper::loadDbConfig();
}

// ---- Who may change what
// ------------------------------------------------------------------------------

TEST_F(SettingsUiTest, ACashierSeesTheTaxPrinterLabelLoyaltyAndBackupSettingsReadOnly) {
    configure([](AppConfig& c) { c.is_backup_enabled = true; });
    // Signed in before the screen opens, so the form is built for a cashier from the start.
    signInCashier();
    SettingsScreen* screen = open();
    EXPECT_TRUE(screen->restrictedNote()->isVisible());
    // Kept as a list because the same widgets are checked twice: disabled for the cashier, and
    // enabled once a manager has signed in.
    const QList<QWidget*> restricted = {
        screen->trnField(),
        screen->vatField(),
        screen->vatInclusiveSwitch(),
        screen->receiptPrinter(),
        screen->kotPrinter(),
        screen->receiptBarcodeBox(),
        screen->barcodePrinter(),
        screen->stickerWidth(),
        screen->stickerHeight(),
        screen->scaleLength(),
        screen->backupSwitch(),
        screen->loyaltySwitch(),
        screen->pointsPerAed(),
        screen->pointsPerVoucherAed(),
        screen->findChild<QPushButton*>("discoverPrinters"),
        screen->findChild<QPushButton*>("discoverBarcodePrinters"),
        screen->findChild<QPushButton*>("browseBackup"),
    };
    for (QWidget* w : restricted) {
        // The last three are looked up by name, which gives null when no such button exists.
        ASSERT_NE(w, nullptr);
        // Qt also reports a widget as disabled when a parent of it is, so this holds whether the
        // field or its group was switched off.
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    for (QWidget* w : QList<QWidget*>{
             screen->shopName(), screen->shopAddress(), screen->shopPhone(), screen->saveButton(),
             screen->backupButton(), screen->findChild<QPushButton*>("restoreBackup")}) {
        // The restore button stays enabled for a cashier, because a manager's PIN is asked for
        // later on that way.
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }

    // The shop's name is a cashier's to change.
    screen->shopName()->setText("Corner Shop");
    // The save sends the tax and printer settings along with the name. It passes because they are
    // unchanged: the rule is about changing them.
    press(screen->saveButton());
    EXPECT_EQ(messageBar(), "Settings updated successfully!");
    EXPECT_EQ(stored().restaurant_name, "Corner Shop");

    // A VAT change that got past the screen is refused by the state.
    screen->vatField()->setEnabled(true);
    screen->vatField()->setText("15");
    // The field was enabled by hand, so this change reaches the state, which checks the role of
    // the user for itself and refuses the save.
    press(screen->saveButton());
    EXPECT_EQ(messageBar(),
              "Settings not saved: Only a Super Admin or a Manager can change the tax, printer, "
              "label, loyalty and "
              "backup settings / تعديل إعدادات الضريبة والطابعات والملصقات والولاء والنسخ "
              "الاحتياطي لمدير النظام والمدير فقط");
    // The seeded rate is still stored, and the refused 15 stands only in the form.
    EXPECT_DOUBLE_EQ(stored().vat_percentage, 5.0);

    // A manager at the same screen may.
    for (const User& u : s.users) {
        if (u.role == u"Manager") {
            // Signs in on the same screen, so the fields have to be unlocked by the change of user
            // and not by opening the section again.
            ASSERT_TRUE(await(s.loginUser(*u.id, kManagerPin)));
        }
    }
    // Lets the screen take in the new user before its fields are looked at.
    settle();
    EXPECT_FALSE(screen->restrictedNote()->isVisible());
    for (QWidget* w : restricted) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Nothing is typed again: the 15 from the refused save is still in the form, and the same save
    // goes through now that a manager is signed in.
    press(screen->saveButton());
    EXPECT_EQ(messageBar(), "Settings updated successfully!");
    EXPECT_DOUBLE_EQ(stored().vat_percentage, 15.0);
}
