/*
 * Checks the administrative operations of AppState against a seeded store: users, pricing rules,
 * configuration, shifts, reset, restore, first set-up, provider switching, installation passwords
 * and the folder dialog. The fixture loads the users and the configuration into an AppState, and
 * tests that need a session place a user there with signIn instead of going through the login.
 * Operations are then called on the AppState and awaited, with failureOf turning a refusal into
 * its text. Results are read back from the store itself as well as from memory, and many refusals
 * are framed by a snapshot or file contents taken before and compared after. Since an accepted
 * call changes both the store and the session, the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <functional>
#include <limits>

#include "platform/file_dialogs.h"
#include "platform/paths.h"
#include "services/provider_settings.h"
#include "state/app_state.h"
#include "store/sqlite_store.h"
#include "support/await.h"
#include "support/db_support.h"
#include "support/store_variant.h"
#include "support/temp_env.h"

namespace {

namespace pw = installation_passwords;

// The seeded users: 1 "Super Admin Owner" 3749, 2 "Store Manager" 6947, 3 "Front Cashier"
// 3749, 4 "Sales Associate" 3749.
DatabaseHelper& store() {
    // The configuration is loaded and the instance asked for on each call, so a check made after a
    // restore or a provider switch does not go through a reference taken before it.
    DatabaseHelper::loadDbConfig();
    return DatabaseHelper::instance();
}

// Waits for the future and maps the outcome to text: the message of an AppError, or a fixed "(no
// error)" on success, so both outcomes can be compared with EXPECT_EQ. The value of a successful
// future is dropped. An exception of another type is not caught here and fails the calling test.
template <class T>
QString failureOf(QFuture<T> future) {
    try {
        await(std::move(future));
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Reads the store, not the list in AppState, and returns a copy, so changing the result has no
// effect until it is passed to an update. The match is exact, blanks and case included, and a
// missing name throws.
User userNamed(const QString& name) {
    for (const User& u : store().getAllUsers()) {
        if (u.username == name) return u;
    }
    throw std::runtime_error("no such user");
}

// A file that cannot be opened gives an empty array, so a comparison of before and after also
// holds when the file did not exist at either moment.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A loopback port nobody listens on.
quint16 closedPort() {
    // Listening without naming a port makes the system pick a free one. The number has to be read
    // before close(), because a closed server reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A state over the seeded store, signed in as the seeded user `id`.
class StateAdminTest : public ::testing::Test {
protected:
    // refreshData fills s.users, which signIn searches. The configuration is then set from the
    // store because the tests dereference s.config without checking it.
    StateAdminTest() {
        await(s.refreshData());
        s.config = store().getAppConfig();
    }
    // Puts the user straight into the session, with no PIN asked. The user comes from the list in
    // memory, so a row changed by direct SQL is seen here only after refreshData. An unknown id
    // leaves nobody signed in and fails the assertion.
    void signIn(qint64 id) {
        s.currentUser.reset();
        for (const User& u : s.users) {
            if (u.id == id) s.currentUser = u;
        }
        ASSERT_TRUE(s.currentUser.has_value());
    }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the state is built and outlives it.
    TempEnv env;
    AppState s;
};

}  // namespace

// ---- Who may do what --------------------------------------------------------------------------

TEST_F(StateAdminTest, OnlyTheirRolesWriteUsersAndPricingRules) {
    const QString users = "Only a Super Admin can manage users";
    const QString rules =
        "Only a Super Admin or a Manager can change the pricing rules / "
        "تعديل قواعد الأسعار لمدير النظام والمدير فقط";
    PromoCampaignRule promo("Two for one", "BOGO_FREE", "2025-01-01", "2099-12-31");
    promo.item_id_buy = promo.item_id_get = 1;
    CustomerGroupPriceRule group("VIP", "markup_on_cost");
    // One snapshot covers both rounds of the loop below: neither the calls with nobody signed in
    // nor those of the cashier may leave a trace.
    const QStringList before = storeSnapshot(*store().database());
    const User someone("Night Cashier", "5151", "Cashier");

    // The empty optional stands for no session and 3 for the seeded cashier; both must get the
    // same refusals.
    for (const std::optional<qint64> who : {std::optional<qint64>(), std::optional<qint64>(3)}) {
        SCOPED_TRACE(who ? "a cashier" : "nobody signed in");
        if (who) {
            signIn(*who);
        } else {
            s.currentUser.reset();
        }
        EXPECT_EQ(failureOf(s.addUser(someone)), users);
        EXPECT_EQ(failureOf(s.updateUser(userNamed("Front Cashier"))), users);
        EXPECT_EQ(failureOf(s.deleteUser(4)), users);
        EXPECT_EQ(failureOf(s.savePromoCampaignRuleNoNotify(promo)), rules);
        EXPECT_EQ(failureOf(s.updatePromoCampaignRuleNoNotify(promo)), rules);
        EXPECT_EQ(failureOf(s.deletePromoCampaignRule(1)), rules);
        EXPECT_EQ(failureOf(s.saveCustomerGroupPricingRuleNoNotify(group)), rules);
        EXPECT_EQ(failureOf(s.updateCustomerGroupPricingRuleNoNotify(group)), rules);
        EXPECT_EQ(failureOf(s.deleteCustomerGroupPricingRule(1)), rules);
        // The current password is the right one and the two new ones match, so only the role can
        // be the reason for this refusal.
        EXPECT_EQ(failureOf(s.changeInstallationPassword(pw::Kind::Maintenance, "qolt7w41",
                                                         "another", "another")),
                  "Only a Super Admin can change the installation passwords / "
                  "تغيير كلمات مرور النظام لمدير النظام فقط");
    }
    EXPECT_EQ(storeSnapshot(*store().database()), before);
    EXPECT_TRUE(await(s.verifyInstallationPassword(pw::Kind::Maintenance, "qolt7w41")));

    // A manager keeps the pricing rules but not the users.
    signIn(2);
    // The await throws if the save is refused, so reaching the next line is the proof that a
    // manager may store the rule.
    await(s.saveCustomerGroupPricingRuleNoNotify(group));
    EXPECT_EQ(failureOf(s.addUser(someone)), users);
    signIn(1);
    await(s.addUser(someone));
    EXPECT_EQ(userNamed("Night Cashier").role, "Cashier");
}

// ---- Users ------------------------------------------------------------------------------------

TEST_F(StateAdminTest, UserInputIsCheckedBeforeAnythingIsStored) {
    signIn(1);
    // Each row has one defect. A name is trimmed before the duplicate check, as the padded "Store
    // Manager" shows, but a PIN is not: a leading blank makes it invalid. The PINs of 3 and 7
    // digits lie just outside the allowed 4 to 6.
    const struct {
        const char* name;
        const char* pin;
        const char* role;
        const char* refusal;
    } cases[] = {
        {"   ", "5151", "Cashier", "Username is required"},
        {"Store Manager", "5151", "Cashier", "The username Store Manager is already taken"},
        {" Store Manager ", "5151", "Cashier", "The username Store Manager is already taken"},
        {"New", "515", "Cashier", "The PIN must be 4 to 6 digits"},
        {"New", "5151515", "Cashier", "The PIN must be 4 to 6 digits"},
        {"New", "51a1", "Cashier", "The PIN must be 4 to 6 digits"},
        {"New", " 5151", "Cashier", "The PIN must be 4 to 6 digits"},
        {"New", "", "Cashier", "The PIN must be 4 to 6 digits"},
        {"New", "6947", "Cashier", "This PIN is already used by another user"},
        {"New", "5151", "Owner", "Unknown role: Owner"},
    };
    const QStringList before = storeSnapshot(*store().database());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.pin);
        EXPECT_EQ(failureOf(s.addUser(User(c.name, c.pin, c.role))), c.refusal);
    }
    EXPECT_EQ(storeSnapshot(*store().database()), before);

    // The shortest and the longest PIN allowed, 4 and 6 digits.
    for (const char* pin : {"5151", "515151"}) {
        SCOPED_TRACE(pin);
        // The PIN is built into the name so that the two users do not collide on the unique
        // username. "  Till 5151  " must come back as "Till 5151".
        await(s.addUser(User(QString("  Till ") + pin + "  ", pin, "Waiter")));
        const User added = userNamed(QString("Till ") + pin);  // stored trimmed
        // The stored PIN is checked through pinMatches instead of being compared as text, so the
        // test does not depend on the form in which it is kept.
        EXPECT_TRUE(DatabaseHelper::pinMatches(pin, added.pin));
    }
}

TEST_F(StateAdminTest, AnEditWithAnEmptyPinKeepsTheSignIn) {
    signIn(1);
    User manager = userNamed("Store Manager");
    manager.username = "Floor Manager";
    manager.pin = QString();  // the dialog's PIN field starts empty
    await(s.updateUser(manager));
    // The rename was stored without a PIN, so the old one must still open the session. The login
    // also replaces the Super Admin in s.currentUser with the manager.
    EXPECT_TRUE(await(s.loginUser(*manager.id, "6947")));
    EXPECT_EQ(s.currentUser->username, "Floor Manager");

    // The login above left the manager in the session, who may not edit users, so the Super Admin
    // has to be put back before the next edit.
    signIn(1);
    manager.pin = "8080";
    await(s.updateUser(manager));
    // Both directions are needed: the old PIN must stop working and the new one must start.
    EXPECT_FALSE(await(s.loginUser(*manager.id, "6947")));
    EXPECT_TRUE(await(s.loginUser(*manager.id, "8080")));

    signIn(1);
    manager.pin = "80a0";
    EXPECT_EQ(failureOf(s.updateUser(manager)), "The PIN must be 4 to 6 digits");
    // The refused edit must not have touched the PIN set before it.
    EXPECT_TRUE(await(s.loginUser(*manager.id, "8080")));
}

TEST_F(StateAdminTest, TheLastSuperAdminStays) {
    signIn(1);
    const QString last = "The last Super Admin can neither be deleted nor given another role";
    User owner = userNamed("Super Admin Owner");
    owner.role = "Manager";
    // The copy carries the PIN as the store keeps it. Emptying it leaves the role as the only
    // thing this edit changes.
    owner.pin = QString();
    // Giving up the role and deleting the row would both leave no Super Admin, so both get the
    // same refusal.
    EXPECT_EQ(failureOf(s.updateUser(owner)), last);
    EXPECT_EQ(failureOf(s.deleteUser(*owner.id)), last);
    EXPECT_TRUE(userNamed("Super Admin Owner").isSuperAdmin());

    // With a second Super Admin the first may step down; editing the signed-in user updates
    // the session, and the one left is kept in turn.
    await(s.addUser(User("Second Owner", "2468", "Super Admin")));
    // Attached only after the second owner was added, so the count covers the notifications of the
    // role change alone.
    QSignalSpy spy(&s, &AppState::changed);
    await(s.updateUser(owner));
    EXPECT_EQ(s.currentUser->role, "Manager");
    EXPECT_EQ(s.currentUser->id, owner.id);
    EXPECT_GE(spy.count(), 2);  // the reload, then the session
    // The same edit now fails for another reason: the session already holds the new Manager role,
    // which may not manage users.
    EXPECT_EQ(failureOf(s.updateUser(owner)), "Only a Super Admin can manage users");

    // The id was assigned by the store, so it is looked up by name. signIn finds the user because
    // adding one also reloads the list in memory.
    signIn(userNamed("Second Owner").id.value());
    EXPECT_EQ(failureOf(s.deleteUser(*userNamed("Second Owner").id)), last);
    // The first owner is a Manager by now, so deleting that row no longer removes the last Super
    // Admin.
    await(s.deleteUser(*owner.id));
    // Four seeded users, one added and one deleted make four again.
    EXPECT_EQ(store().getAllUsers().size(), 4);
}

// ---- Configuration, shifts, restore -------------------------------------------------------------

TEST_F(StateAdminTest, ConfigurationInMemoryChangesOnlyOnceStored) {
    AppConfig values = *s.config;
    values.restaurant_name = "Corner Shop";
    // Renaming the table away makes the write fail while the store stays open. The shop name is
    // used because changing it needs neither a role nor a password, so nothing else can refuse the
    // update.
    store().database()->execute("ALTER TABLE app_config RENAME TO app_config_away");
    EXPECT_NE(failureOf(s.updateConfig(values)), "(no error)");
    EXPECT_EQ(s.config->restaurant_name, "Velka Retail Store");
    // The row moves back with its table, so the very same values can now be stored.
    store().database()->execute("ALTER TABLE app_config_away RENAME TO app_config");
    await(s.updateConfig(values));
    EXPECT_EQ(s.config->restaurant_name, "Corner Shop");
    EXPECT_EQ(store().getAppConfig().restaurant_name, "Corner Shop");
}

TEST_F(StateAdminTest, ADoubleCloseClosesOnce) {
    signIn(3);
    await(s.startShift(100.0));
    ASSERT_TRUE(s.activeShift.has_value());
    // Two presses that both saw the shift open.
    QFuture<void> first = s.closeShift(160.0);
    // Both calls are made before either result is awaited, so the second one is requested without
    // knowing how the first ended.
    QFuture<void> second = s.closeShift(999.0);
    EXPECT_EQ(failureOf(first), "(no error)");
    EXPECT_EQ(failureOf(second), "This shift is already closed / هذه الوردية مغلقة بالفعل");
    const QList<Shift> shifts = store().getShiftsHistory();
    ASSERT_EQ(shifts.size(), 1);
    // The ending cash of the first call is kept; the 999 of the second must not overwrite it.
    EXPECT_EQ(shifts.first().ending_cash, 160.0);
    EXPECT_FALSE(s.activeShift.has_value());

    // Closed by the close of day meanwhile: the screen's close fails and the lists follow.
    await(s.startShift(50.0));
    // Written directly to the store, so s.activeShift still holds the shift as open when
    // closeShift is called.
    store().database()->execute("UPDATE shifts SET status = 'Closed' WHERE status = 'Open'");
    EXPECT_EQ(failureOf(s.closeShift(70.0)),
              "This shift is already closed / هذه الوردية مغلقة بالفعل");
    // Even though the close failed, the state in memory must now agree with the store that no
    // shift is open.
    EXPECT_FALSE(s.activeShift.has_value());
}

TEST_F(StateAdminTest, RestoreReadsTheSignedInUserAgain) {
    VELKA_SQLITE_ONLY("backups and restores are of the local file");
    // Taken before the edits below, so the backup holds the seeded role of user 3 and the seeded
    // name of user 4.
    const std::optional<QString> backup = store().backupDatabase(true);
    ASSERT_TRUE(backup.has_value());
    store().database()->execute("UPDATE users SET role = 'Waiter' WHERE id = 3");
    store().database()->execute("UPDATE users SET username = 'Associate' WHERE id = 4");
    // Without this reload signIn would take the users as they were before the edits, and they
    // would match the backup.
    await(s.refreshData());

    const struct {
        qint64 id;
        bool stays;
    } cases[] = {
        {1, true},   // the same user with the same role
        {3, false},  // a Waiter here, a Cashier in the backup
        {4, false},  // no user of that name there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        signIn(c.id);
        // The PIN belongs to the store manager and consents to the restore whoever is signed in.
        EXPECT_TRUE(await(s.restoreDatabase(*backup, "6947")).has_value());
        EXPECT_EQ(s.currentUser.has_value(), c.stays);
        // The restore has put the rows of the backup back, so the differences must be made again
        // before the next case.
        store().database()->execute("UPDATE users SET role = 'Waiter' WHERE id = 3");
        store().database()->execute("UPDATE users SET username = 'Associate' WHERE id = 4");
        await(s.refreshData());
    }
}

// ---- The configuration's rules ------------------------------------------------------------------

TEST_F(StateAdminTest, ConfigurationNumbersOutOfTheirRangeAreRefused) {
    signIn(1);
    // NaN compares false with every number, so a check written only as "below 0 or above 100"
    // would let it pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString vat = "The VAT percentage must be between 0 and 100";
    const struct {
        const char* what;
        std::function<void(AppConfig&)> change;
        QString refusal;  // empty: stored
    } cases[] = {
        {"VAT -5", [](AppConfig& c) { c.vat_percentage = -5; }, vat},
        {"VAT 100.01", [](AppConfig& c) { c.vat_percentage = 100.01; }, vat},
        {"VAT NaN", [nan](AppConfig& c) { c.vat_percentage = nan; }, vat},
        {"points -1", [](AppConfig& c) { c.points_per_aed = -1; },
         "Points earned per 1 AED cannot be negative"},
        {"points inf", [inf](AppConfig& c) { c.points_per_aed = inf; },
         "Points earned per 1 AED cannot be negative"},
        {"voucher 0", [](AppConfig& c) { c.points_per_voucher_aed = 0; },
         "Points required for 1 AED must be above 0"},
        {"sticker 0", [](AppConfig& c) { c.barcode_sticker_height = 0; },
         "The sticker width and height must be above 0"},
        {"scale 0", [](AppConfig& c) { c.scale_barcode_length = 0; },
         "The scale barcode SKU length must be above 0"},
        {"the edges",
         [](AppConfig& c) {
             // 100 and 0 are limits that are themselves allowed. The points per voucher must be
             // above 0, so 0.01 probes just inside that limit.
             c.vat_percentage = 100;
             c.points_per_aed = 0;
             c.points_per_voucher_aed = 0.01;
             c.scale_barcode_length = 1;
         },
         {}},
        {"VAT 0", [](AppConfig& c) { c.vat_percentage = 0; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because the accepted cases do change the store.
        const QStringList before = storeSnapshot(*store().database());
        // Starts from the configuration in memory, so values stored by an accepted case carry over
        // into the cases after it.
        AppConfig values = *s.config;
        c.change(values);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(failureOf(s.updateConfig(values)), "(no error)");
            // The whole configuration is compared, which shows that the other settings survived
            // the update too.
            EXPECT_EQ(store().getAppConfig(), values);
            continue;
        }
        EXPECT_EQ(failureOf(s.updateConfig(values)), c.refusal);
        EXPECT_EQ(storeSnapshot(*store().database()), before);
    }
    // In the language of the configuration.
    await(s.toggleLanguage());
    // Copied after the toggle, so the values sent carry the new language and the refusal comes in
    // it.
    AppConfig values = *s.config;
    values.vat_percentage = -5;
    EXPECT_EQ(failureOf(s.updateConfig(values)), "نسبة الضريبة يجب أن تكون بين 0 و 100");
}

TEST_F(StateAdminTest, OnlyASuperAdminOrAManagerChangesTaxPrintersLabelsLoyaltyAndBackups) {
    const QString refusal =
        "Only a Super Admin or a Manager can change the tax, printer, label, loyalty and backup "
        "settings / تعديل إعدادات الضريبة والطابعات والملصقات والولاء والنسخ الاحتياطي لمدير "
        "النظام والمدير فقط";
    // Each change touches a single setting, so a refusal can be traced to that one. The rows
    // marked false must be stored for everybody, even with nobody signed in.
    const struct {
        const char* what;
        std::function<void(AppConfig&)> change;
        bool restricted;
    } changes[] = {
        {"TRN", [](AppConfig& c) { c.trn += "9"; }, true},
        {"VAT", [](AppConfig& c) { c.vat_percentage += 1; }, true},
        {"VAT inclusive", [](AppConfig& c) { c.is_vat_inclusive = !c.is_vat_inclusive; }, true},
        {"receipt printer", [](AppConfig& c) { c.receipt_printer_address = "10.0.0.9"; }, true},
        {"kitchen printer", [](AppConfig& c) { c.kot_printer_address = "KOT-2"; }, true},
        {"label printer", [](AppConfig& c) { c.barcode_printer_address = "LBL"; }, true},
        {"receipt barcode",
         [](AppConfig& c) { c.print_receipt_barcode = !c.print_receipt_barcode; }, true},
        {"sticker", [](AppConfig& c) { c.barcode_sticker_width += 5; }, true},
        {"scale length", [](AppConfig& c) { c.scale_barcode_length += 1; }, true},
        {"loyalty", [](AppConfig& c) { c.loyalty_enabled = !c.loyalty_enabled; }, true},
        {"points", [](AppConfig& c) { c.points_per_voucher_aed += 50; }, true},
        {"backups", [](AppConfig& c) { c.is_backup_enabled = !c.is_backup_enabled; }, true},
        {"backup folder", [](AppConfig& c) { c.backup_directory = "/srv/elsewhere"; }, true},
        {"shop name", [](AppConfig& c) { c.restaurant_name += " 2"; }, false},
        {"logo", [](AppConfig& c) { c.restaurant_logo = QString(); }, false},
    };
    // The two who may not change the restricted settings come first, then the manager and the
    // Super Admin, whose changes are stored and stay for the rows that follow.
    for (const std::optional<qint64> who : {std::optional<qint64>(), std::optional<qint64>(3),
                                            std::optional<qint64>(2), std::optional<qint64>(1)}) {
        if (who) {
            signIn(*who);
        } else {
            s.currentUser.reset();
        }
        // An empty optional is unequal to any value, so nobody signed in gives false here without
        // a separate check.
        const bool may = who == 1 || who == 2;
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(c.what) + " by " +
                         (who ? s.currentUser->role.toStdString() : std::string("nobody")));
            AppConfig values = *s.config;
            c.change(values);
            const AppConfig before = store().getAppConfig();
            if (c.restricted && !may) {
                EXPECT_EQ(failureOf(s.updateConfig(values)), refusal);
                // Compares the stored configuration as a whole, so a refused change may not be
                // stored in part.
                EXPECT_EQ(store().getAppConfig(), before);
            } else {
                EXPECT_EQ(failureOf(s.updateConfig(values)), "(no error)");
                EXPECT_EQ(store().getAppConfig(), values);
            }
        }
    }
}

TEST_F(StateAdminTest, ANewShopAddressOrPhoneNeedsTheSupervisorPassword) {
    signIn(3);  // anyone, with the password
    AppConfig cleared = *s.config;
    // Removing the seeded phone prepares the case further down in which a first phone is entered.
    // This update is given the supervisor password.
    cleared.restaurant_phone = QString();
    await(s.updateConfig(cleared, "qolt7w41BRAVE"));
    // The attempts below are about replacing an address, so one must already be there.
    ASSERT_FALSE(s.config->restaurant_address.isEmpty());

    AppConfig values = *s.config;
    values.restaurant_address = "Al Wasl Road 7";
    // An empty password, the supervisor password with a blank after it, and the maintenance
    // password. The second shows that the input is not trimmed here.
    for (const char* wrong : {"", "qolt7w41BRAVE ", "qolt7w41"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(failureOf(s.updateConfig(values, wrong)), "Incorrect password!");
        EXPECT_NE(store().getAppConfig().restaurant_address, "Al Wasl Road 7");
    }
    await(s.updateConfig(values, "qolt7w41BRAVE"));
    EXPECT_EQ(store().getAppConfig().restaurant_address, "Al Wasl Road 7");

    // A first phone needs none; a second one does.
    values = *s.config;
    values.restaurant_phone = "+971 4 000 0000";
    await(s.updateConfig(values));
    // The update above stored a phone, so this one replaces it and is refused without the
    // password.
    values.restaurant_phone = "+971 4 111 1111";
    EXPECT_EQ(failureOf(s.updateConfig(values)), "Incorrect password!");
    EXPECT_EQ(store().getAppConfig().restaurant_phone, "+971 4 000 0000");
}

TEST_F(StateAdminTest, TheResetNeedsTheMaintenancePasswordAndASupervisorPinAndBacksUpFirst) {
    User cashier = userNamed("Front Cashier");
    // In the seed the cashier shares a PIN with the Super Admin. A PIN of its own is needed for
    // the case in which a cashier's PIN is refused. The change goes straight to the store, so no
    // role is needed for it.
    cashier.pin = "1111";
    store().updateUser(cashier);
    signIn(3);
    const int customers = rowCount(*store().database(), "customers");
    // With no customers to begin with, finding none after the reset would prove nothing.
    ASSERT_GT(customers, 0);
    // The first two rows pair a manager's PIN with a wrong password, the other three the right
    // password with a PIN that does not consent, so each row fails for one reason.
    const struct {
        const char* password;
        const char* pin;
        const char* refusal;
    } refused[] = {
        {"qolt7w41BRAVE", "6947", "Incorrect password!"},
        {"", "6947", "Incorrect password!"},
        {"qolt7w41", "1111", "Access Denied: Manager or Admin PIN required / غير مصرح"},
        {"qolt7w41", "0000", "Invalid PIN / الرمز غير صحيح"},
        {"qolt7w41", "", "Invalid PIN / الرمز غير صحيح"},
    };
    const QStringList before = storeSnapshot(*store().database());
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.password) + " / " + c.pin);
        EXPECT_EQ(failureOf(s.factoryReset(c.password, c.pin)), c.refusal);
    }
    EXPECT_EQ(storeSnapshot(*store().database()), before);

    // The reset trims the password; a manager's PIN consents.
    const std::optional<QString> backup = await(s.factoryReset("  qolt7w41 ", "6947"));
    EXPECT_EQ(rowCount(*store().database(), "customers"), 0);
    if (sqlServerVariant()) {
        EXPECT_FALSE(backup.has_value());  // no local file to copy
        return;
    }
    ASSERT_TRUE(backup.has_value());
    SqliteOpenCallbacks none;
    auto copy = SqliteStore::open(*backup, none);
    // The copy still has the customers that the live store has lost, so it was made before the
    // data was removed.
    EXPECT_EQ(rowCount(*copy, "customers"), customers);
    copy->close();
}

TEST_F(StateAdminTest, ARestoreNeedsASupervisorPinAndSaysWhyItRefusesAFile) {
    VELKA_SQLITE_ONLY("backups and restores are of the local file");
    User cashier = userNamed("Front Cashier");
    cashier.pin = "1111";
    store().updateUser(cashier);
    const std::optional<QString> backup = store().backupDatabase(true);
    ASSERT_TRUE(backup.has_value());
    const QString junk = env.file("junk.db");
    {
        // The inner block closes the file, which writes its contents out before the restore reads
        // it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes lack the header an SQLite file starts with, which leads to the "file is not a
        // database" in the refusal below.
        f.write(QByteArray(4096, 'x'));
    }
    AppConfig renamed = store().getAppConfig();
    // The name serves as a marker: the backup holds the seeded one, the live store this one, so
    // reading it tells which of the two is in force.
    renamed.restaurant_name = "After The Backup";
    store().updateAppConfig(renamed);
    signIn(3);
    const struct {
        QString path;
        const char* pin;
        QString refusal;
    } refused[] = {
        {*backup, "1111", "Access Denied: Manager or Admin PIN required / غير مصرح"},
        {*backup, "0000", "Invalid PIN / الرمز غير صحيح"},
        {env.file("missing.db"), "6947", "The file " + env.file("missing.db") + " does not exist"},
        {junk, "6947", junk + " is not a usable database: file is not a database"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.refusal.toStdString());
        QString failure = "(no error)";
        // The call itself is inside the try, so an AppError is caught whether it is thrown at once
        // or delivered through the future.
        try {
            await(s.restoreDatabase(c.path, c.pin));
        } catch (const AppError& e) {
            failure = e.message();
        }
        EXPECT_EQ(failure, c.refusal);
        EXPECT_EQ(store().getAppConfig().restaurant_name, "After The Backup");
    }
    // The path returned is that of a copy of the store as it was just before the restore replaced
    // it.
    const std::optional<QString> kept = await(s.restoreDatabase(*backup, "6947"));
    ASSERT_TRUE(kept.has_value());
    EXPECT_NE(*kept, *backup);
    EXPECT_TRUE(QFile::exists(*backup));  // never replaced by the kept copy
    EXPECT_EQ(store().getAppConfig().restaurant_name, "Velka Retail Store");
    SqliteOpenCallbacks none;
    // The kept copy is opened directly, and its shop name must be the one given after the backup,
    // which shows that it holds the replaced data.
    auto copy = SqliteStore::open(*kept, none);
    EXPECT_EQ(copy->rawQuery("SELECT restaurant_name FROM app_config")
                  .first()
                  .value(u"restaurant_name")
                  .toString(),
              "After The Backup");
    copy->close();
}

TEST_F(StateAdminTest, TheFirstSetUpKeepsVatInRangeAndSetsTheInstallationPasswords) {
    // The seeded store already has its users, so the flag is set by hand to make completeSignup
    // act as on a first run.
    s.needsSignup = true;
    const QList<User> owner = {User("Owner", "482915", "Super Admin")};
    // Fixes everything but the VAT and the two passwords. An empty password means that none was
    // given, and the installed one then stays.
    auto setUp = [&](double vat, const QString& supervisor, const QString& maintenance) {
        return s.completeSignup("Shop", "Road 1", "+971", "100", vat, true, "", "", "", owner,
                                supervisor, maintenance);
    };
    const QStringList before = storeSnapshot(*store().database());
    EXPECT_EQ(failureOf(setUp(-5, "", "")), "The VAT percentage must be between 0 and 100");
    EXPECT_EQ(failureOf(setUp(101, "", "")), "The VAT percentage must be between 0 and 100");
    EXPECT_EQ(failureOf(setUp(5, " Sup-1", "")),
              "The new password cannot begin or end with a blank / لا يمكن أن تبدأ كلمة المرور "
              "الجديدة أو تنتهي بمسافة");
    EXPECT_EQ(storeSnapshot(*store().database()), before);
    EXPECT_TRUE(pw::verify(pw::Kind::Supervisor, "qolt7w41BRAVE"));

    // Only the supervisor password given: the maintenance password stays the installed one.
    await(setUp(5, "Sup-Pass-1", ""));
    // The successful set-up clears the flag, and the refusal of the next call rests on that.
    EXPECT_FALSE(s.needsSignup);
    EXPECT_TRUE(pw::verify(pw::Kind::Supervisor, "Sup-Pass-1"));
    EXPECT_FALSE(pw::verify(pw::Kind::Supervisor, "qolt7w41BRAVE"));
    EXPECT_TRUE(pw::verify(pw::Kind::Maintenance, "qolt7w41"));

    // Once set up, the passwords change only with the one in force.
    EXPECT_EQ(failureOf(setUp(5, "", "Maint-2")),
              "The installation passwords are set up only once, at the first start / "
              "تُعيَّن كلمات مرور النظام مرة واحدة عند التشغيل الأول فقط");
    EXPECT_TRUE(pw::verify(pw::Kind::Maintenance, "qolt7w41"));

    // A first run on a new store sets only a password still at its installed default.
    s.needsSignup = true;
    EXPECT_EQ(failureOf(setUp(5, "Sup-Pass-2", "")),
              "This installation already has its own supervisor password; change it in the "
              "settings / لهذا التثبيت كلمة مرور خاصة به بالفعل، غيّرها من الإعدادات");
    // The refusal applies to the supervisor password alone and leaves it as it was. The
    // maintenance password is still the installed one, so the next call may set it.
    EXPECT_TRUE(pw::verify(pw::Kind::Supervisor, "Sup-Pass-1"));
    await(setUp(5, "", "Maint-2"));
    EXPECT_TRUE(pw::verify(pw::Kind::Maintenance, "Maint-2"));
    EXPECT_TRUE(pw::verify(pw::Kind::Supervisor, "Sup-Pass-1"));
}

// ---- Another store ------------------------------------------------------------------------------

TEST_F(StateAdminTest, ASqlServerThatDoesNotAnswerChangesNothing) {
    VELKA_SQLITE_ONLY("it switches away from the local store it starts on");
    signIn(1);
    // Kept as raw bytes, so even a rewrite with different formatting would show up as a change.
    const QByteArray file = bytesOf(paths::providerFile());
    const auto config =
        provider_settings::providerConfig("sql_server", "server=127.0.0.1,1;uid=sa;pwd=x", "en");
    // Only the fact of a failure is checked, not its text. The lines after it look at what a
    // half-done switch could have altered: the provider file, the provider in use, the session and
    // the data.
    EXPECT_NE(failureOf(s.switchDatabaseProvider(config, "qolt7w41")), "(no error)");
    EXPECT_EQ(bytesOf(paths::providerFile()), file);
    EXPECT_FALSE(DatabaseHelper::useSqlServer());
    EXPECT_EQ(s.currentUser->username, "Super Admin Owner");
    EXPECT_EQ(store().getAppConfig().restaurant_name, "Velka Retail Store");
}

TEST_F(StateAdminTest, SwitchToTheLocalStoreRunsTheStartUpAgain) {
    signIn(1);
    // The connection string plays no part in opening the local store, but it must come through the
    // switch unchanged, as the comparison of the configurations below requires.
    const auto config = provider_settings::providerConfig("sqlite", "server=kept", "en");
    await(s.switchDatabaseProvider(config, "qolt7w41"));
    EXPECT_TRUE(s.isInitialized);
    EXPECT_FALSE(s.initError.has_value());
    EXPECT_EQ(DatabaseHelper::dbConfig(), config);
    EXPECT_EQ(s.currentUser->username, "Super Admin Owner");  // the same store
}

TEST_F(StateAdminTest, SwitchingBackToTheLocalStoreNeedsNoServer) {
    VELKA_SQLITE_ONLY("it moves between the local store and a server that is down");
    signIn(1);
    // The shop runs on a SQL Server that has gone down.
    auto config = DatabaseHelper::defaultDbConfig();
    config["provider"] = "sql_server";
    config["sql_server"]["connection_string"] =
        QStringLiteral("Server=127.0.0.1,%1;Uid=sa;Pwd=x").arg(closedPort()).toStdString();
    DatabaseHelper::writeDbConfig(config);
    // The local store is still open at this point. It is closed and the configuration read again,
    // so that the next instance follows the file just written.
    DatabaseHelper::closeAndReset();
    DatabaseHelper::loadDbConfig();
    ASSERT_TRUE(DatabaseHelper::useSqlServer());
    // Confirms the starting point: the store in use really cannot be reached, so what follows
    // works without it.
    EXPECT_THROW(DatabaseHelper::instance().getAllUsers(), std::exception);

    const auto local = provider_settings::providerConfig("sqlite", "", "en");
    // Read after the configuration was written, so it holds the SQL Server settings that a refused
    // switch must leave alone.
    const QByteArray file = bytesOf(paths::providerFile());
    // The second entry has a blank before the right password: unlike factoryReset, the switch does
    // not trim it. The third is the supervisor password, which does not open this operation.
    for (const char* wrong : {"", " qolt7w41", "qolt7w41BRAVE"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(failureOf(s.switchDatabaseProvider(local, wrong)), "Incorrect password!");
        EXPECT_EQ(bytesOf(paths::providerFile()), file);
        EXPECT_TRUE(DatabaseHelper::useSqlServer());
    }
    // The password has to be accepted while the server is down, so checking it cannot depend on
    // reaching the current store.
    await(s.switchDatabaseProvider(local, "qolt7w41"));
    EXPECT_FALSE(DatabaseHelper::useSqlServer());
    EXPECT_FALSE(s.initError.has_value());
    ASSERT_TRUE(s.currentUser.has_value());
    EXPECT_EQ(s.currentUser->username, "Super Admin Owner");
    EXPECT_EQ(store().getAllUsers().size(), 4);
}

// ---- Installation passwords --------------------------------------------------------------------

TEST_F(StateAdminTest, ChangingAnInstallationPassword) {
    signIn(1);
    // The first three rows give the right current password with an unusable new one, the last the
    // reverse. The mismatch differs only in the case of one letter, so the repetition is compared
    // exactly.
    const struct {
        const char* current;
        const char* next;
        const char* repeated;
        const char* refusal;
    } refused[] = {
        {"qolt7w41", "", "",
         "The new password cannot be empty / كلمة المرور الجديدة لا يمكن أن تكون فارغة"},
        {"qolt7w41", " spaced", " spaced",
         "The new password cannot begin or end with a blank / لا يمكن أن تبدأ كلمة المرور "
         "الجديدة أو تنتهي بمسافة"},
        {"qolt7w41", "n3w-one", "n3w-onE",
         "The new passwords do not match / كلمتا المرور الجديدتان غير متطابقتين"},
        {"qolt7w41BRAVE", "n3w-one", "n3w-one", "Incorrect password! / كلمة المرور غير صحيحة!"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.refusal);
        EXPECT_EQ(failureOf(s.changeInstallationPassword(pw::Kind::Maintenance, c.current, c.next,
                                                         c.repeated)),
                  c.refusal);
        // Checked after each row, so a refusal that still replaced the password would be reported
        // at the row that caused it.
        EXPECT_TRUE(await(s.verifyInstallationPassword(pw::Kind::Maintenance, "qolt7w41")));
    }
    await(s.changeInstallationPassword(pw::Kind::Maintenance, "qolt7w41", "n3w-one", "n3w-one"));
    EXPECT_TRUE(await(s.verifyInstallationPassword(pw::Kind::Maintenance, "n3w-one")));
    EXPECT_FALSE(await(s.verifyInstallationPassword(pw::Kind::Maintenance, "qolt7w41")));
    // The two kinds are independent: changing the maintenance password leaves the supervisor one
    // in force.
    EXPECT_TRUE(await(s.verifyInstallationPassword(pw::Kind::Supervisor, "qolt7w41BRAVE")));
}

// ---- The folder dialog
// ---------------------------------------------------------------------------

TEST_F(StateAdminTest, FolderChoiceOutsideWindowsIsTheFileDialogsOne) {
    // The pointer is shared, so the recorded requests can still be read after the dialogs have
    // been taken out of use at the end.
    auto dialogs = std::make_shared<FixedFileDialogs>();
    setFileDialogs(dialogs);
    // Answers are used up in the order given, one for each pickDirectory call: a folder, a cancel
    // and an error. The blanks around the path are trimmed, the one inside it stays.
    dialogs->answer(QStringLiteral(" /srv/backups/shop one "));
    dialogs->answer(std::nullopt);
    dialogs->answerError(QStringLiteral("no display"));
    EXPECT_EQ(await(s.pickDirectory()), QStringLiteral("/srv/backups/shop one"));
    EXPECT_EQ(await(s.pickDirectory()), QString());  // cancelled
    {
        LogCapture log;
        // An error gives no value at all, while a cancel gives an empty string, so a caller can
        // tell the two apart.
        EXPECT_EQ(await(s.pickDirectory()), std::nullopt);
        EXPECT_TRUE(log.contains("Error picking directory: no display"));
    }
    // The dialogs are set for the whole process, so they are taken out again before the assertion
    // below, which ends the test if it fails.
    setFileDialogs(nullptr);
    ASSERT_EQ(dialogs->folderRequests.size(), 3);
    EXPECT_EQ(dialogs->folderRequests.first().title, "Select Backup Directory");
}
