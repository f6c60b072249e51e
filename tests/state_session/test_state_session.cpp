/*
 * Exercises the parts of AppState tied to a session: configuration, sign-in, shifts, closing the
 * day, sign-up, users, restore and the directory dialog. Most tests use load to fill a state
 * without the start-up, sign a user in where the action needs one, and compare the state with what
 * store() reads back. Sign-up tests go through init instead, because needsSignup is decided there.
 * The cached lists follow the store only on a reload, and several tests rely on that gap to show
 * which of the two an action uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/paths.h"
#include "platform/process_runner.h"
#include "state/app_state.h"
#include "support/await.h"
#include "support/store_variant.h"
#include "support/temp_env.h"

namespace {

// The seeded sample users: 1 "Super Admin Owner" 3749, 2 "Store Manager" 6947,
// 3 "Front Cashier" 3749, 4 "Sales Associate" 3749.
DatabaseHelper& store() {
    // The configuration is loaded on each call, which also lets the helper be used after
    // closeAndReset.
    DatabaseHelper::loadDbConfig();
    return DatabaseHelper::instance();
}

// A state with the lists and configuration of the seeded store, without the start-up.
void load(AppState& s) {
    // The configuration is read separately into a copy. A later updateAppConfig on the store does
    // not reach it.
    await(s.refreshData());
    s.config = store().getAppConfig();
}

// When nothing is thrown the marker text is returned, so a comparison with an expected message
// fails in a readable way. Exceptions other than AppError pass through.
QString messageOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

DateTime at(const QDate& day, int h, int m, int sec, int ms = 0) {
    return DateTime(QDateTime(day, QTime(h, m, sec, ms)));
}

// Only an exact en switches to ar. Everything else, including an empty text, an unknown language
// and EN in capitals, becomes en.
TEST(AppStateConfig, ToggleLanguage) {
    TempEnv env;
    const struct {
        const char* before;
        const char* after;
    } cases[] = {{"en", "ar"}, {"ar", "en"}, {"", "en"}, {"fr", "en"}, {"EN", "en"}};
    AppState s;
    load(s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        s.config->language = c.before;
        // A new spy for each row starts its count at 0.
        QSignalSpy spy(&s, &AppState::changed);
        await(s.toggleLanguage());
        EXPECT_EQ(s.config->language, c.after);
        EXPECT_EQ(store().getAppConfig().language, c.after);
        EXPECT_EQ(spy.count(), 1);  // a notification, no reload
    }
    s.config.reset();
    // Without a configuration there is nothing to toggle, and the call must not create one.
    await(s.toggleLanguage());
    EXPECT_FALSE(s.config.has_value());
}

// The form's values reach the store except for the id, the PIN and the language, which keep their
// stored values. The logo has a rule of its own: no value keeps it, an empty text removes it.
TEST(AppStateConfig, UpdateConfigKeepsIdentityAndLogoRule) {
    TempEnv env;
    AppConfig stored = store().getAppConfig();
    stored.restaurant_logo = QStringLiteral("bG9nbw==");
    // The stored language has to differ from the form's en, or the check below could not tell a
    // kept value from an overwritten one.
    stored.language = QStringLiteral("ar");
    store().updateAppConfig(stored);
    stored = store().getAppConfig();

    AppState s;
    load(s);
    s.currentUser = s.users.first();  // the Super Admin: tax and backups are theirs to change
    AppConfig values;                 // a form that tries to change what it may not
    values.id = 99;
    values.super_admin_pin = QStringLiteral("0000");
    values.language = QStringLiteral("en");
    values.restaurant_name = QStringLiteral("Corner Shop");
    // The stored address and phone kept: a new one needs the supervisor password.
    values.restaurant_address = stored.restaurant_address;
    values.restaurant_phone = stored.restaurant_phone;
    values.vat_percentage = 15.0;
    values.is_backup_enabled = true;
    values.scale_barcode_length = 6;
    // No value means that the form says nothing about the logo, so the stored one stays.
    values.restaurant_logo = std::nullopt;
    QSignalSpy spy(&s, &AppState::changed);
    await(s.updateConfig(values));
    EXPECT_GE(spy.count(), 1);

    const AppConfig after = store().getAppConfig();
    EXPECT_EQ(after.id, stored.id);
    EXPECT_EQ(after.super_admin_pin, stored.super_admin_pin);
    EXPECT_TRUE(DatabaseHelper::pinMatches("3749", after.super_admin_pin));
    EXPECT_EQ(after.language, "ar");
    EXPECT_EQ(after.restaurant_logo, QStringLiteral("bG9nbw=="));
    EXPECT_EQ(after.restaurant_name, "Corner Shop");
    EXPECT_DOUBLE_EQ(after.vat_percentage, 15.0);
    EXPECT_TRUE(after.is_backup_enabled);
    EXPECT_EQ(after.scale_barcode_length, 6);
    // The cached configuration must equal the stored one in full, or the state would go on with
    // the id, PIN and language from the form.
    EXPECT_EQ(*s.config, after);

    values.restaurant_logo = QString();  // an empty text removes the logo
    await(s.updateConfig(values));
    // The expected value is an empty text that is present. A logo without any value would not
    // compare equal.
    EXPECT_EQ(store().getAppConfig().restaurant_logo, QString());
}

// The id and the PIN have to belong together. Three of the seeded users share 3749, so the PIN
// alone could not tell who is signing in.
TEST(AppStateSignIn, LoginNeedsThePinOfThatUser) {
    TempEnv env;
    AppConfig c = store().getAppConfig();
    c.is_backup_enabled = true;
    // Backups are switched on before load, because the state works with the configuration that
    // load copies.
    store().updateAppConfig(c);
    AppState s;
    load(s);

    EXPECT_FALSE(await(s.loginUser(2, "3749")));  // user 1's PIN, user 2's id
    // An unknown id is answered with false, like a wrong PIN, and not with an exception.
    EXPECT_FALSE(await(s.loginUser(99, "3749")));
    EXPECT_FALSE(await(s.loginUser(1, "0000")));
    EXPECT_FALSE(s.currentUser.has_value());

    // The spy is made after the failed attempts, so the one signal belongs to the successful
    // sign-in.
    QSignalSpy spy(&s, &AppState::changed);
    EXPECT_TRUE(await(s.loginUser(2, "6947")));
    ASSERT_TRUE(s.currentUser.has_value());
    EXPECT_EQ(s.currentUser->username, "Store Manager");
    EXPECT_EQ(spy.count(), 1);

    // With backups enabled the sign-in starts one (of the local file only).
    if (sqlServerVariant()) return;
    const QDir backups(QDir(env.appDir()).filePath("backups"));
    // The backup is not finished when loginUser returns, so the folder is polled for up to ten
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !backups.entryList({"velka_pos_backup_*-retail.db"}, QDir::Files).isEmpty(); },
        10000));

    s.navigationIndex = 5;
    s.logout();
    EXPECT_FALSE(s.currentUser.has_value());
    // Signing out removes the user but leaves the page index alone; only the sign-up sets it back
    // to 0.
    EXPECT_EQ(s.navigationIndex, 5);
}

// Starting without a user and closing without an open shift do nothing and raise no error. A
// second start while a shift is open is refused with an error.
TEST(AppStateShift, StartAndCloseGuards) {
    TempEnv env;
    AppState s;
    load(s);

    await(s.startShift(100.0));  // nobody signed in
    EXPECT_TRUE(store().getShiftsHistory().isEmpty());
    await(s.closeShift(10.0));  // no open shift
    EXPECT_TRUE(store().getShiftsHistory().isEmpty());

    ASSERT_TRUE(await(s.loginUser(1, "3749")));
    await(s.startShift(100.0));
    ASSERT_TRUE(s.activeShift.has_value());
    EXPECT_EQ(s.activeShift->user_id, 1);
    EXPECT_EQ(s.activeShift->username, "Super Admin Owner");
    EXPECT_EQ(s.activeShift->status, "Open");
    EXPECT_DOUBLE_EQ(s.activeShift->starting_cash, 100.0);
    EXPECT_FALSE(s.activeShift->end_time.has_value());

    EXPECT_EQ(messageOf([&] { await(s.startShift(50.0)); }), "A shift is already open");
    // The refused start must not have written a second shift before it failed.
    EXPECT_EQ(store().getShiftsHistory().size(), 1);

    await(s.closeShift(180.5));
    EXPECT_FALSE(s.activeShift.has_value());
    // The history comes from the state here, so the close has also brought the cached list up to
    // date.
    ASSERT_EQ(s.shiftsHistory.size(), 1);
    const Shift closed = s.shiftsHistory.first();
    EXPECT_EQ(closed.status, "Closed");
    EXPECT_EQ(closed.ending_cash, 180.5);
    EXPECT_TRUE(closed.end_time.has_value());
    // Closing fills in the end time and the counted cash but leaves the starting cash as it was.
    EXPECT_DOUBLE_EQ(closed.starting_cash, 100.0);

    await(s.startShift(20.0));  // a new shift once the last one is closed
    EXPECT_TRUE(s.activeShift.has_value());
}

// Midnight today counts and midnight tomorrow does not. Of the five orders only 10 and 20 are
// completed and within the day, which gives 30. Purchases give 3 + 4 = 7 and expenses, at twice
// those amounts, 6 + 8 = 14.
TEST(AppStateCloseDay, SumsTheHalfOpenDayFromTheCachedLists) {
    TempEnv env;
    const QDate today = QDate::currentDate();
    auto db = store().database();
    const struct {
        DateTime when;
        const char* status;
        double total;
    } orders[] = {
        {at(today, 0, 0, 0), "Completed", 10.0},              // the first instant counts
        {at(today, 23, 59, 59, 500), "Completed", 20.0},      // the last second counts
        {at(today, 12, 0, 0), "Pending", 400.0},              // not completed
        {at(today.addDays(1), 0, 0, 0), "Completed", 800.0},  // tomorrow
        {at(today.addDays(-1), 23, 59, 59, 999), "Completed", 1600.0},
    };
    for (const auto& o : orders) {
        // The rows are inserted directly so that each keeps its chosen time.
        db->insert("orders",
                   Order("Takeaway", o.status, o.total, 0.0, o.total, o.when, o.when).toMap());
    }
    for (const auto& [when, paid] :
         {std::pair{at(today, 0, 0, 0), 3.0}, std::pair{at(today, 23, 59, 59, 500), 4.0},
          std::pair{at(today.addDays(1), 0, 0, 0), 90.0}}) {
        Purchase p(paid, "Cash", 1, when);
        p.amount_paid = paid;
        db->insert("purchases", p.toMap());
        Expense e(1, "Cleaning", paid * 2, "Cash", 1, when);
        e.amount_paid = paid * 2;
        db->insert("expenses", e.toMap());
    }
    // No account is petty cash any more; the drawer holds 120 at the last reload.
    db->rawUpdate("UPDATE accounts SET name = 'Float Fund' WHERE name = 'Petty Cash Fund'");
    // This is done before load, so 120.0 is the balance that the state caches.
    db->rawUpdate("UPDATE accounts SET balance = 120.0 WHERE name = 'Main Cash Drawer'");

    AppState s;
    load(s);
    ASSERT_TRUE(await(s.loginUser(1, "3749")));
    await(s.startShift(50.0));
    // The cart and the discount are filled so that the close has something to clear.
    s.cart.append(OrderItem(1, "Whole Milk 1L", 7.5, 5.0, 2.0));
    s.cartDiscount = 1.0;
    // Changed behind the state's back: the close records the balances it has cached, but
    // counts the drawer as the store holds it, since that is what its postings move.
    db->rawUpdate("UPDATE accounts SET balance = 999.0 WHERE name = 'Main Cash Drawer'");

    // The 100.0 passed in does not reach the record. Expected cash is the stored 999.0, and the
    // difference is 95.5 - 999.0 = -903.5.
    await(s.performCloseDay("quiet day", 100.0, 95.5));

    const std::optional<DailyClosing> c =
        store().getDailyClosingForDate(today.toString("yyyy-MM-dd"));
    ASSERT_TRUE(c.has_value());
    EXPECT_DOUBLE_EQ(c->total_sales, 30.0);
    EXPECT_DOUBLE_EQ(c->total_purchases, 7.0);
    EXPECT_DOUBLE_EQ(c->total_expenses, 14.0);
    EXPECT_DOUBLE_EQ(c->expected_cash, 999.0);
    EXPECT_DOUBLE_EQ(c->actual_cash, 95.5);
    EXPECT_DOUBLE_EQ(c->difference, -903.5);
    EXPECT_EQ(c->notes, QStringLiteral("quiet day"));
    // This is the cached 120.0, not the stored 999.0. Petty cash is 0.0 below because no account
    // has that name any more, which is not treated as an error.
    EXPECT_DOUBLE_EQ(c->main_cash_balance, 120.0);
    EXPECT_DOUBLE_EQ(c->petty_cash_balance, 0.0);
    EXPECT_DOUBLE_EQ(c->bank_balance, 25000.0);

    // Closing the day also ends the session: the user is signed out, the cart is emptied and the
    // open shift is closed.
    EXPECT_FALSE(s.currentUser.has_value());
    EXPECT_TRUE(s.cart.isEmpty());
    EXPECT_DOUBLE_EQ(s.cartDiscount, 0.0);
    EXPECT_FALSE(s.activeShift.has_value());  // every open shift is closed
    for (const Account& a : s.accounts) {
        // The default account is the drawer.
        if (a.is_default) {
            EXPECT_DOUBLE_EQ(a.balance, 0.0);  // the drawer starts from 0
        }
    }
}

// Two closes fall on the same date. The second has to start where the first ended, or its sales
// would be 35 and not 25.
TEST(AppStateCloseDay, ASecondCloseOfTheDayCoversOnlyWhatCameAfterTheFirst) {
    TempEnv env;
    auto db = store().database();
    // The sale goes to the store only, so a state counts it after its next reload.
    auto sell = [&](double total) {
        Order o("Takeaway", "Completed", total, 0.0, total, DateTime::now(), DateTime::now());
        o.payment_method = "Cash";
        o.cash_amount = total;
        store().insertOrder(o);
    };
    AppState s;
    load(s);
    ASSERT_TRUE(await(s.loginUser(1, "3749")));
    sell(10.0);
    await(s.refreshData());
    // Before any close is known, the open day starts at midnight.
    EXPECT_EQ(s.openDayStart(), DateTime::fromDate(QDate::currentDate()));
    await(s.performCloseDay("first", 10.0, 10.0));
    const std::optional<DailyClosing> first =
        store().getDailyClosingForDate(QDate::currentDate().toString("yyyy-MM-dd"));
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->total_sales, 10.0);
    // The state takes over the close it has just recorded, and the open day now starts at that
    // moment.
    EXPECT_EQ(s.lastClosing, first);
    EXPECT_EQ(s.openDayStart(), first->closed_at);

    // After the close: a sale and a paid purchase.
    sell(25.0);
    Purchase p(4.0, "Cash", 1, DateTime::now());
    p.amount_paid = 4.0;
    db->insert("purchases", p.toMap());
    // A state started afresh knows of the first close only once it has read it.
    AppState later;
    // The load comes after the sale and the purchase, so both are in this state's lists. It does
    // not read the closings, as the next check shows.
    load(later);
    EXPECT_FALSE(later.lastClosing);
    await(later.loadLastClosing());
    EXPECT_EQ(later.lastClosing, first);
    // The moment of the close itself belongs to the closed day. Midnight, as the start of a day
    // without a close, is included, so the two kinds of start are treated differently.
    EXPECT_FALSE(later.inOpenDay(first->closed_at));
    EXPECT_TRUE(later.inOpenDay(DateTime::now()));
    ASSERT_TRUE(await(later.loginUser(1, "3749")));
    await(later.performCloseDay("second", 25.0, 25.0));

    // The second close adds a row and does not overwrite the first. Asking for the date then
    // returns the later of the two.
    ASSERT_EQ(db->query("daily_closings").size(), 2);
    const DailyClosing second =
        *store().getDailyClosingForDate(QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(second.notes, QStringLiteral("second"));
    EXPECT_DOUBLE_EQ(second.total_sales, 25.0);
    EXPECT_DOUBLE_EQ(second.total_purchases, 4.0);
    EXPECT_GT(second.closed_at, first->closed_at);
}

// The largest count taken is 90071992547409.91; one hundredth more is refused. Infinity and NaN
// get a message of their own, and 0 is a valid count for an empty drawer.
TEST(AppStateCloseDay, AnAbsurdCountIsRefusedBeforeAnythingIsStored) {
    TempEnv env;
    const struct {
        double counted;
        const char* refusal;  // a fragment; null: taken
    } cases[] = {
        {1e17, "too large"},
        {90071992547409.92, "too large"},
        {90071992547409.91, nullptr},
        {std::numeric_limits<double>::infinity(), "not a number"},
        {std::nan(""), "not a number"},
        {-0.01, "cannot be negative"},
        {0.0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counted);
        // The check is static and needs no state, so it can be asked before a close is started. No
        // value means that the count is accepted.
        const std::optional<QString> refusal = AppState::closeDayCountRefusal(c.counted);
        EXPECT_EQ(refusal.has_value(), c.refusal != nullptr);
        if (c.refusal) {
            EXPECT_TRUE(refusal->contains(QString::fromLatin1(c.refusal)));
        }
    }
    AppState s;
    load(s);
    ASSERT_TRUE(await(s.loginUser(1, "3749")));
    EXPECT_TRUE(messageOf([&] { await(s.performCloseDay("", 0.0, 1e17)); }).contains("too large"));
    // The close itself applies the same check before it writes. With a late refusal there would be
    // a record here, or the user would already be signed out.
    EXPECT_TRUE(store().database()->query("daily_closings").isEmpty());
    EXPECT_TRUE(s.currentUser.has_value());
}

// The team has a cashier first and two Super Admins after that, so neither the first nor the last
// user is the right answer. The first Super Admin in the list is signed in and gives the
// configuration its PIN.
TEST(AppStateSignup, ReplacesUsersAndEndsSignedInAsSuperAdmin) {
    TempEnv env;
    {
        AppState s;
        await(s.init());
        ASSERT_TRUE(s.needsSignup);
        // The sign-up takes no language, so the one in use is noted and must survive.
        const QString language = s.config->language;
        // A page other than the first is chosen so that the return to 0 can be seen.
        s.navigationIndex = 4;
        const QList<User> team = {User("Cashier A", "1111", "Cashier"),
                                  User("Owner", "2222", "Super Admin"),
                                  User("Second Owner", "3333", "Super Admin")};
        await(s.completeSignup("Corner Shop", "1 Main St", "050 123", "TRN-9", 15.0, false,
                               "10.0.0.5", "10.0.0.6", "10.0.0.7", team));

        EXPECT_FALSE(s.needsSignup);
        ASSERT_TRUE(s.currentUser.has_value());
        EXPECT_EQ(s.currentUser->username, "Owner");
        EXPECT_EQ(s.navigationIndex, 0);
        const QList<User> stored = store().getAllUsers();
        ASSERT_EQ(stored.size(), 3);
        EXPECT_EQ(stored[0].username, "Cashier A");
        EXPECT_NE(stored[1].pin, "2222");  // protected
        // The PIN is not stored as typed, so it is compared through pinMatches and not as text.
        EXPECT_TRUE(DatabaseHelper::pinMatches("2222", stored[1].pin));
        EXPECT_EQ(s.users.size(), 3);

        const AppConfig c = store().getAppConfig();
        EXPECT_EQ(c.restaurant_name, "Corner Shop");
        EXPECT_EQ(c.restaurant_address, "1 Main St");
        EXPECT_EQ(c.restaurant_phone, "050 123");
        EXPECT_EQ(c.trn, "TRN-9");
        EXPECT_DOUBLE_EQ(c.vat_percentage, 15.0);
        EXPECT_FALSE(c.is_vat_inclusive);
        EXPECT_EQ(c.kot_printer_address, "10.0.0.5");
        EXPECT_EQ(c.receipt_printer_address, "10.0.0.6");
        EXPECT_EQ(c.barcode_printer_address, "10.0.0.7");
        EXPECT_EQ(c.language, language);
        // The configuration follows the owner's new PIN, and the seeded one stops working there as
        // well.
        EXPECT_TRUE(DatabaseHelper::pinMatches("2222", c.super_admin_pin));
        EXPECT_FALSE(DatabaseHelper::pinMatches("3749", c.super_admin_pin));
        // These three settings are not asked for in the sign-up. They are checked to show what a
        // new shop starts with.
        EXPECT_FALSE(c.loyalty_enabled);
        EXPECT_EQ(c.scale_barcode_length, 7);
        EXPECT_TRUE(c.print_receipt_barcode);
        EXPECT_EQ(*s.config, c);
        EXPECT_TRUE(QFile::exists(paths::setupMarkerFile()));
    }
    // The state is gone and the helper is closed, so what follows is read from the store as on a
    // real second start.
    DatabaseHelper::closeAndReset();
    AppState next;
    await(next.init());
    EXPECT_FALSE(next.needsSignup);
    // The id is read from the store because the sign-up replaced the seeded users. The owner was
    // second in the team and is second here too.
    const qint64 owner = store().getAllUsers()[1].id.value();
    EXPECT_TRUE(await(next.loginUser(owner, "2222")));
}

// A refusal must come before the users are replaced: the four seeded users remain, the sign-up is
// still due and no marker is written. This also lets the second row start from the same state as
// the first.
TEST(AppStateSignup, RefusedListsChangeNothing) {
    TempEnv env;
    AppState s;
    await(s.init());
    const struct {
        const char* what;
        QList<User> team;
        const char* message;
    } cases[] = {
        {"shared PIN",
         {User("Owner", "2222", "Super Admin"), User("Cashier", "2222", "Cashier")},
         "This PIN is already used by another user"},
        {"no user", {}, "At least one user is needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(messageOf([&] {
                      await(s.completeSignup("Shop", "", "", "", 5.0, true, "", "", "", c.team));
                  }),
                  c.message);
        EXPECT_EQ(store().getAllUsers().size(), 4);
        EXPECT_TRUE(s.needsSignup);
        EXPECT_FALSE(QFile::exists(paths::setupMarkerFile()));
    }
}

// A new PIN is compared with those of the other users, and a conflict is refused before the write.
// A user's own PIN does not count as a conflict.
TEST(AppStateUsers, PinsStayUnique) {
    TempEnv env;
    AppState s;
    load(s);
    ASSERT_TRUE(await(s.loginUser(1, "3749")));  // users are the Super Admin's
    const QString taken = "This PIN is already used by another user";
    // Each call reads the user from the store again, so the checks see what was saved and not the
    // edited copy.
    auto cashier = [] {  // user 3, whose stored PIN 3749 the seed shares with user 1
        for (const User& u : store().getAllUsers()) {
            if (u.id == 3) return u;
        }
        return User();
    };

    EXPECT_EQ(messageOf([&] { await(s.addUser(User("New", "6947", "Cashier"))); }), taken);
    EXPECT_EQ(messageOf([&] { await(s.addUser(User("New", "3749", "Cashier"))); }), taken);
    await(s.addUser(User("New", "5555", "Cashier")));
    EXPECT_EQ(s.users.size(), 5);

    // Users 1 and 3 share a PIN, so checking an untouched one would block a simple change of name.
    // The unchanged stored text therefore has to pass.
    User edited = cashier();  // the stored protected PIN, unchanged
    edited.username = "Front Cashier 2";
    await(s.updateUser(edited));
    EXPECT_EQ(cashier().username, "Front Cashier 2");

    edited = cashier();
    // 5555 went to the user added above, so it is taken for everyone else.
    edited.pin = "5555";
    EXPECT_EQ(messageOf([&] { await(s.updateUser(edited)); }), taken);
    edited.pin = "7777";
    await(s.updateUser(edited));
    EXPECT_TRUE(DatabaseHelper::pinMatches("7777", cashier().pin));
    edited.pin = "7777";  // typed again, the same as its own: no other user has it
    await(s.updateUser(edited));
    EXPECT_TRUE(DatabaseHelper::pinMatches("7777", cashier().pin));
}

TEST(AppStateData, RestoreAndFactoryReset) {
    VELKA_SQLITE_ONLY("the restore replaces the local file");
    TempEnv env;
    AppState s;
    load(s);
    // The backup is made before the name is changed, so the old name coming back proves that the
    // restore took effect.
    const std::optional<QString> backup = store().backupDatabase(true);
    ASSERT_TRUE(backup.has_value());
    AppConfig c = store().getAppConfig();
    c.restaurant_name = "Renamed";
    store().updateAppConfig(c);
    // The state's copy is set by hand because the write above went to the store only.
    s.config = c;

    // A restore from a file that does not exist fails and leaves the current configuration in
    // place.
    EXPECT_THROW(await(s.restoreDatabase(env.file("missing.db"), "3749")), AppError);
    EXPECT_EQ(s.config->restaurant_name, "Renamed");

    QSignalSpy spy(&s, &AppState::changed);
    EXPECT_TRUE(await(s.restoreDatabase(*backup, "3749")).has_value());
    // The restore reads the configuration again as well as the lists; otherwise the state would
    // keep the name Renamed.
    EXPECT_EQ(s.config->restaurant_name, "Velka Retail Store");
    EXPECT_GE(spy.count(), 2);  // the reload and the final notification

    s.cart.append(OrderItem(1, "Whole Milk 1L", 7.5, 5.0, 1.0));
    // Customers have to exist beforehand, or the empty list after the reset would prove nothing.
    ASSERT_FALSE(s.customers.isEmpty());
    await(s.factoryReset("qolt7w41", "3749"));
    EXPECT_TRUE(s.cart.isEmpty());
    EXPECT_TRUE(s.customers.isEmpty());
    EXPECT_FALSE(s.items.isEmpty());  // the catalogue stays
}

// Plays PowerShell: records the call and answers as told.
class StandInRunner : public ProcessRunner {
public:
    // The test sets the answer before each call. The program and the arguments are overwritten on
    // each run, so they describe the latest one.
    ProcessResult answer;
    QString program;
    QStringList arguments;
    // The last parameter is not used, and no process is started.
    ProcessResult run(const QString& p, const QStringList& a, int) override {
        program = p;
        arguments = a;
        return answer;
    }
};

// The dialog has three results: a path, an empty text when it was cancelled, and no value when it
// failed. Callers have to keep the last two apart.
TEST(AppStatePickDirectory, AnswersOfTheDialog) {
    TempEnv env;
    AppState s;
    {
        // No PowerShell on this machine: the real runner cannot start it.
        LogCapture log;
        EXPECT_EQ(await(s._pickDirectoryWithPowerShell()), std::nullopt);
        EXPECT_TRUE(log.contains("Error picking directory: "));
    }
    // The test shares ownership of the runner, so it can change the answer between calls and read
    // the recorded call afterwards.
    const auto runner = std::make_shared<StandInRunner>();
    setProcessRunnerForTesting(runner);
    // Blanks and line ends around the path are removed, but the one inside Shop One stays. With
    // exit code 1 the output is ignored, even if it looks like a path.
    const struct {
        int exitCode;
        const char* output;
        std::optional<QString> expected;
    } cases[] = {
        {0, "  C:\\Backups\\Shop One \r\n", QStringLiteral("C:\\Backups\\Shop One")},
        {0, "\r\n", QString()},  // cancelled
        {1, "C:\\Backups\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        runner->answer = ProcessResult{c.exitCode, c.output, {}};
        EXPECT_EQ(await(s._pickDirectoryWithPowerShell()), c.expected);
    }
    // The runner is global, so it is taken out before the checks that could end the test early and
    // leave it to later tests.
    setProcessRunnerForTesting(nullptr);
    EXPECT_EQ(runner->program, "powershell");
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(runner->arguments.size(), 2);
    EXPECT_EQ(runner->arguments[0], "-Command");
    EXPECT_TRUE(runner->arguments[1].contains("Select Backup Directory"));
}

}  // namespace
