#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "platform/file_dialogs.h"
#include "platform/paths.h"
#include "services/provider_settings.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/db_support.h"
#include "support/store_variant.h"
#include "support/temp_env.h"

namespace {

namespace pw = installation_passwords;

// The seeded users: 1 "Super Admin Owner" 3749, 2 "Store Manager" 6947, 3 "Front Cashier"
// 3749, 4 "Sales Associate" 3749.
DatabaseHelper& store() {
    DatabaseHelper::loadDbConfig();
    return DatabaseHelper::instance();
}

QString failureOf(QFuture<void> future) {
    try {
        await(std::move(future));
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

User userNamed(const QString& name) {
    for (const User& u : store().getAllUsers()) {
        if (u.username == name) return u;
    }
    throw std::runtime_error("no such user");
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A state over the seeded store, signed in as the seeded user `id`.
class StateAdminTest : public ::testing::Test {
protected:
    StateAdminTest() {
        await(s.refreshData());
        s.config = store().getAppConfig();
    }
    void signIn(qint64 id) {
        s.currentUser.reset();
        for (const User& u : s.users) {
            if (u.id == id) s.currentUser = u;
        }
        ASSERT_TRUE(s.currentUser.has_value());
    }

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
    const QStringList before = storeSnapshot(*store().database());
    const User someone("Night Cashier", "5151", "Cashier");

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
        EXPECT_EQ(failureOf(s.changeInstallationPassword(pw::Kind::Maintenance, "qolt7w41",
                                                         "another", "another")),
                  "Only a Super Admin can change the installation passwords / "
                  "تغيير كلمات مرور النظام لمدير النظام فقط");
    }
    EXPECT_EQ(storeSnapshot(*store().database()), before);
    EXPECT_TRUE(await(s.verifyInstallationPassword(pw::Kind::Maintenance, "qolt7w41")));

    // A manager keeps the pricing rules but not the users.
    signIn(2);
    await(s.saveCustomerGroupPricingRuleNoNotify(group));
    EXPECT_EQ(failureOf(s.addUser(someone)), users);
    signIn(1);
    await(s.addUser(someone));
    EXPECT_EQ(userNamed("Night Cashier").role, "Cashier");
}

// ---- Users ------------------------------------------------------------------------------------

TEST_F(StateAdminTest, UserInputIsCheckedBeforeAnythingIsStored) {
    signIn(1);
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

    for (const char* pin : {"5151", "515151"}) {
        SCOPED_TRACE(pin);
        await(s.addUser(User(QString("  Till ") + pin + "  ", pin, "Waiter")));
        const User added = userNamed(QString("Till ") + pin);  // stored trimmed
        EXPECT_TRUE(DatabaseHelper::pinMatches(pin, added.pin));
    }
}

TEST_F(StateAdminTest, AnEditWithAnEmptyPinKeepsTheSignIn) {
    signIn(1);
    User manager = userNamed("Store Manager");
    manager.username = "Floor Manager";
    manager.pin = QString();  // the dialog's PIN field starts empty
    await(s.updateUser(manager));
    EXPECT_TRUE(await(s.loginUser(*manager.id, "6947")));
    EXPECT_EQ(s.currentUser->username, "Floor Manager");

    signIn(1);
    manager.pin = "8080";
    await(s.updateUser(manager));
    EXPECT_FALSE(await(s.loginUser(*manager.id, "6947")));
    EXPECT_TRUE(await(s.loginUser(*manager.id, "8080")));

    signIn(1);
    manager.pin = "80a0";
    EXPECT_EQ(failureOf(s.updateUser(manager)), "The PIN must be 4 to 6 digits");
    EXPECT_TRUE(await(s.loginUser(*manager.id, "8080")));
}

TEST_F(StateAdminTest, TheLastSuperAdminStays) {
    signIn(1);
    const QString last = "The last Super Admin can neither be deleted nor given another role";
    User owner = userNamed("Super Admin Owner");
    owner.role = "Manager";
    owner.pin = QString();
    EXPECT_EQ(failureOf(s.updateUser(owner)), last);
    EXPECT_EQ(failureOf(s.deleteUser(*owner.id)), last);
    EXPECT_TRUE(userNamed("Super Admin Owner").isSuperAdmin());

    // With a second Super Admin the first may step down; editing the signed-in user updates
    // the session, and the one left is kept in turn.
    await(s.addUser(User("Second Owner", "2468", "Super Admin")));
    QSignalSpy spy(&s, &AppState::changed);
    await(s.updateUser(owner));
    EXPECT_EQ(s.currentUser->role, "Manager");
    EXPECT_EQ(s.currentUser->id, owner.id);
    EXPECT_GE(spy.count(), 2);  // the reload, then the session
    EXPECT_EQ(failureOf(s.updateUser(owner)), "Only a Super Admin can manage users");

    signIn(userNamed("Second Owner").id.value());
    EXPECT_EQ(failureOf(s.deleteUser(*userNamed("Second Owner").id)), last);
    await(s.deleteUser(*owner.id));
    EXPECT_EQ(store().getAllUsers().size(), 4);
}

// ---- Configuration, shifts, restore -------------------------------------------------------------

TEST_F(StateAdminTest, ConfigurationInMemoryChangesOnlyOnceStored) {
    AppConfig values = *s.config;
    values.restaurant_name = "Corner Shop";
    store().database()->execute("ALTER TABLE app_config RENAME TO app_config_away");
    EXPECT_NE(failureOf(s.updateConfig(values)), "(no error)");
    EXPECT_EQ(s.config->restaurant_name, "Velka Retail Store");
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
    QFuture<void> second = s.closeShift(999.0);
    EXPECT_EQ(failureOf(first), "(no error)");
    EXPECT_EQ(failureOf(second), "This shift is already closed / هذه الوردية مغلقة بالفعل");
    const QList<Shift> shifts = store().getShiftsHistory();
    ASSERT_EQ(shifts.size(), 1);
    EXPECT_EQ(shifts.first().ending_cash, 160.0);
    EXPECT_FALSE(s.activeShift.has_value());

    // Closed by the close of day meanwhile: the screen's close fails and the lists follow.
    await(s.startShift(50.0));
    store().database()->execute("UPDATE shifts SET status = 'Closed' WHERE status = 'Open'");
    EXPECT_EQ(failureOf(s.closeShift(70.0)),
              "This shift is already closed / هذه الوردية مغلقة بالفعل");
    EXPECT_FALSE(s.activeShift.has_value());
}

TEST_F(StateAdminTest, RestoreReadsTheSignedInUserAgain) {
    VELKA_SQLITE_ONLY("backups and restores are of the local file");
    const std::optional<QString> backup = store().backupDatabase(true);
    ASSERT_TRUE(backup.has_value());
    store().database()->execute("UPDATE users SET role = 'Waiter' WHERE id = 3");
    store().database()->execute("UPDATE users SET username = 'Associate' WHERE id = 4");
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
        EXPECT_TRUE(await(s.restoreDatabase(*backup)));
        EXPECT_EQ(s.currentUser.has_value(), c.stays);
        store().database()->execute("UPDATE users SET role = 'Waiter' WHERE id = 3");
        store().database()->execute("UPDATE users SET username = 'Associate' WHERE id = 4");
        await(s.refreshData());
    }
}

// ---- Another store ------------------------------------------------------------------------------

TEST_F(StateAdminTest, ASqlServerThatDoesNotAnswerChangesNothing) {
    VELKA_SQLITE_ONLY("it switches away from the local store it starts on");
    signIn(1);
    const QByteArray file = bytesOf(paths::providerFile());
    const auto config =
        provider_settings::providerConfig("sql_server", "server=127.0.0.1,1;uid=sa;pwd=x", "en");
    EXPECT_NE(failureOf(s.switchDatabaseProvider(config)), "(no error)");
    EXPECT_EQ(bytesOf(paths::providerFile()), file);
    EXPECT_FALSE(DatabaseHelper::useSqlServer());
    EXPECT_EQ(s.currentUser->username, "Super Admin Owner");
    EXPECT_EQ(store().getAppConfig().restaurant_name, "Velka Retail Store");
}

TEST_F(StateAdminTest, SwitchToTheLocalStoreRunsTheStartUpAgain) {
    signIn(1);
    const auto config = provider_settings::providerConfig("sqlite", "server=kept", "en");
    await(s.switchDatabaseProvider(config));
    EXPECT_TRUE(s.isInitialized);
    EXPECT_FALSE(s.initError.has_value());
    EXPECT_EQ(DatabaseHelper::dbConfig(), config);
    EXPECT_EQ(s.currentUser->username, "Super Admin Owner");  // the same store
}

// ---- Installation passwords --------------------------------------------------------------------

TEST_F(StateAdminTest, ChangingAnInstallationPassword) {
    signIn(1);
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
        EXPECT_TRUE(await(s.verifyInstallationPassword(pw::Kind::Maintenance, "qolt7w41")));
    }
    await(s.changeInstallationPassword(pw::Kind::Maintenance, "qolt7w41", "n3w-one", "n3w-one"));
    EXPECT_TRUE(await(s.verifyInstallationPassword(pw::Kind::Maintenance, "n3w-one")));
    EXPECT_FALSE(await(s.verifyInstallationPassword(pw::Kind::Maintenance, "qolt7w41")));
    EXPECT_TRUE(await(s.verifyInstallationPassword(pw::Kind::Supervisor, "qolt7w41BRAVE")));
}

// ---- The folder dialog
// ---------------------------------------------------------------------------

TEST_F(StateAdminTest, FolderChoiceOutsideWindowsIsTheFileDialogsOne) {
    auto dialogs = std::make_shared<FixedFileDialogs>();
    setFileDialogs(dialogs);
    dialogs->answer(QStringLiteral(" /srv/backups/shop one "));
    dialogs->answer(std::nullopt);
    dialogs->answerError(QStringLiteral("no display"));
    EXPECT_EQ(await(s.pickDirectory()), QStringLiteral("/srv/backups/shop one"));
    EXPECT_EQ(await(s.pickDirectory()), QString());  // cancelled
    {
        LogCapture log;
        EXPECT_EQ(await(s.pickDirectory()), std::nullopt);
        EXPECT_TRUE(log.contains("Error picking directory: no display"));
    }
    setFileDialogs(nullptr);
    ASSERT_EQ(dialogs->folderRequests.size(), 3);
    EXPECT_EQ(dialogs->folderRequests.first().title, "Select Backup Directory");
}
