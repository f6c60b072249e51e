/*
 * Tests the administrative side of the database helper: configuration, users with protected PINs,
 * shifts and the close of day. Most tests write through the helper and then read back through it
 * or straight from the tables, so both the answer and the stored rows are checked. The close of
 * day ties the parts together: it stores a closing, closes the open shifts and empties the default
 * account with postings. Failure tests compare the rows before and after to show that nothing was
 * half written.
 */
#include "admin_fixture.h"
#include "platform/password_hash.h"

namespace {

Shift openShift(qint64 userId, const QString& name, const DateTime& start, double cash) {
    return Shift(userId, name, start, cash, QStringLiteral("Open"));
}

// The difference is counted minus expected, so 830 expected and 800 counted give -30. The other
// figures are fixed filler that has to survive the round trip.
DailyClosing closingAt(const DateTime& at, double expected, double actual) {
    DailyClosing c(at, 1200.0, 150.0, 40.0, expected, actual, actual - expected);
    c.notes = QStringLiteral("counted twice");
    c.main_cash_balance = expected;
    c.petty_cash_balance = 500.0;
    c.bank_balance = 25000.0;
    return c;
}

DateTime at(const char* iso) {
    // The parse result is dereferenced without a check, so the text has to be a valid ISO date and
    // time.
    return *DateTime::parse(QString::fromLatin1(iso));
}

}  // namespace

// ---- Configuration ----------------------------------------------------------------------

TEST_F(AdminTest, ConfigurationIsReadAndSavedWithItsPinProtected) {
    AppConfig config = h.getAppConfig();
    EXPECT_EQ(config.restaurant_name, "Velka Retail Store");
    EXPECT_TRUE(DatabaseHelper::pinMatches("3749", config.super_admin_pin));

    // Saved again unchanged: the protected PIN is written back as it is.
    const QString storedPin = config.super_admin_pin;
    EXPECT_EQ(h.updateAppConfig(config), 1);
    // Protecting the PIN a second time would store a hash of the hash, and 3749 would stop
    // matching. A save therefore has to tell a typed PIN from one already protected.
    EXPECT_EQ(h.getAppConfig().super_admin_pin, storedPin);

    config.restaurant_name = "Corner Shop";
    config.loyalty_enabled = true;
    config.super_admin_pin = "1234";  // typed in the settings
    EXPECT_EQ(h.updateAppConfig(config), 1);
    const AppConfig back = h.getAppConfig();
    EXPECT_EQ(back.restaurant_name, "Corner Shop");
    EXPECT_TRUE(back.loyalty_enabled);
    EXPECT_NE(back.super_admin_pin, "1234");
    EXPECT_TRUE(password_hash::isHash(back.super_admin_pin));
    EXPECT_TRUE(DatabaseHelper::pinMatches("1234", back.super_admin_pin));
    // The save rewrites the existing row and adds no second one.
    EXPECT_EQ(count("app_config"), 1);

    AppConfig noId = back;
    noId.id.reset();
    noId.restaurant_name = "Nobody";
    // Without an id there is no row to update: the result is 0, no error is raised and the stored
    // name stays.
    EXPECT_EQ(h.updateAppConfig(noId), 0);
    EXPECT_EQ(h.getAppConfig().restaurant_name, "Corner Shop");
}

TEST_F(AdminTest, MissingConfigurationRowRaisesItsMessage) {
    // The table stays and only its rows go, so the read finds nothing and has to raise an error
    // instead of handing back defaults.
    db()->remove("app_config");
    EXPECT_EQ(appErrorOf([&] { h.getAppConfig(); }), "AppConfig not found in database");
}

// ---- Users ------------------------------------------------------------------------------

TEST_F(AdminTest, UsersAreStoredWithProtectedPinsAndKeepThemWhenSavedAgain) {
    const QList<User> seeded = h.getAllUsers();
    QStringList names;
    for (const User& u : seeded) names << u.username;
    EXPECT_EQ(names, QStringList({"Super Admin Owner", "Store Manager", "Front Cashier",
                                  "Sales Associate"}));

    const qint64 id = h.insertUser(User("Night Waiter", "5821", "Waiter"));
    const auto stored = db()->first("users", {.where = "id = ?", .args = {id}});
    ASSERT_TRUE(stored);
    // Read straight from the table and kept, because the role change below is compared with this
    // exact text.
    const QString pin = stored->value(u"pin").toString();
    EXPECT_TRUE(password_hash::isHash(pin));
    EXPECT_LE(pin.size(), 100);

    const auto signedIn = h.verifyUserPinAndId(id, "5821");
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->username, "Night Waiter");
    EXPECT_EQ(signedIn->role, "Waiter");
    EXPECT_FALSE(h.verifyUserPinAndId(id, "5822"));
    // The PIN is right but belongs to another user, so the id has to match as well. The next check
    // does the same for an id that no user has.
    EXPECT_FALSE(h.verifyUserPinAndId(1, "5821"));
    EXPECT_FALSE(h.verifyUserPinAndId(999, "5821"));

    // A user read and saved again (a role change) keeps a PIN that still matches.
    User read = *signedIn;
    read.role = "Cashier";
    EXPECT_EQ(h.updateUser(read), 1);
    // The stored text is the same to the letter, so the update took the PIN as already protected
    // and did not hash it again.
    EXPECT_EQ(db()->first("users", {.where = "id = ?", .args = {id}})->value(u"pin"), pin);
    EXPECT_TRUE(h.verifyUserPinAndId(id, "5821"));

    // A new PIN typed in user management is protected on update as well.
    read.pin = "7777";
    EXPECT_EQ(h.updateUser(read), 1);
    EXPECT_TRUE(h.verifyUserPinAndId(id, "7777"));
    EXPECT_NE(db()->first("users", {.where = "id = ?", .args = {id}})->value(u"pin"), "7777");

    User ghost("Ghost", "1", "Cashier");
    // Both ghosts give 0 rather than an error: first there is no id to look for, then no row has
    // id 999.
    EXPECT_EQ(h.updateUser(ghost), 0);  // no id
    ghost.id = 999;
    EXPECT_EQ(h.updateUser(ghost), 0);
    EXPECT_EQ(h.deleteUser(id), 1);
    EXPECT_EQ(h.deleteUser(id), 0);
    // The four seeded users are left, so neither ghost update inserted a row.
    EXPECT_EQ(h.getAllUsers().size(), 4);
}

TEST_F(AdminTest, DuplicateUsernameFailsAndWritesNothing) {
    const QStringList before = rowsOf("users");
    // The name is already taken by a seeded user. The insert and the rename below both have to
    // fail, since a username may occur once.
    EXPECT_THROW(h.insertUser(User("Store Manager", "1111", "Cashier")), StoreError);
    User renamed = h.getAllUsers()[2];
    renamed.username = "Store Manager";
    EXPECT_THROW(h.updateUser(renamed), StoreError);
    // Whole rows are compared, so a changed PIN or role would show up as well as a changed name.
    EXPECT_EQ(rowsOf("users"), before);
}

TEST_F(AdminTest, VerifyUserPinTakesTheLowestIdAndAcceptsPlainLegacyPins) {
    // Users 1, 3 and 4 of the seed share 3749.
    auto owner = h.verifyUserPin("3749");
    ASSERT_TRUE(owner);
    // Three users match this PIN, so the lookup needs a fixed rule, and the lowest id wins.
    EXPECT_EQ(owner->id, 1);
    EXPECT_EQ(owner->username, "Super Admin Owner");
    EXPECT_EQ(h.verifyUserPin("6947")->username, "Store Manager");
    EXPECT_FALSE(h.verifyUserPin("0000"));
    // An empty PIN has to be refused, not matched with some user.
    EXPECT_FALSE(h.verifyUserPin(""));

    // A PIN only the configuration holds is no user's.
    AppConfig config = h.getAppConfig();
    config.super_admin_pin = "9999";
    h.updateAppConfig(config);
    // The PIN was saved in the configuration just above, but this lookup searches the users only.
    EXPECT_FALSE(h.verifyUserPin("9999"));

    // A PIN stored before PINs were protected.
    db()->rawUpdate("UPDATE users SET pin = ? WHERE id = 4", {"2468"});
    // The raw update put plain text in the column, so a match here means that unprotected PINs are
    // compared too.
    EXPECT_EQ(h.verifyUserPin("2468")->id, 4);
    EXPECT_EQ(h.verifyUserPinAndId(4, "2468")->username, "Sales Associate");
    // The first digits of a plain PIN are not enough; the whole text has to match.
    EXPECT_FALSE(h.verifyUserPin("246"));
}

TEST_F(AdminTest, VerifyUserPinAmongManyUsersStillTakesTheLowestId) {
    // Users are tested side by side; the answer must not depend on which finishes first.
    QList<qint64> ids;
    for (int i = 0; i < 24; ++i) {
        // Clerks 3, 10 and 17 share 8080, as i % 7 is 3 for them. The others get 5 and their
        // number padded to three digits, so clerk 0 has 5000 and clerk 23 has 5023.
        const QString pin =
            i % 7 == 3 ? QStringLiteral("8080") : QStringLiteral("5%1").arg(i, 3, 10, QChar('0'));
        ids << h.insertUser(User(QStringLiteral("Clerk %1").arg(i), pin, "Cashier"));
    }
    struct Case {
        QString pin;
        std::optional<qint64> id;
    };
    const Case cases[] = {
        {"8080", ids[3]},   // also held by clerks 10 and 17
        {"5023", ids[23]},  // the last user only
        {"5000", ids[0]},
        {"4242", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin.toStdString());
        // Repeated because an answer that depends on which check finishes first may come out right
        // once by luck.
        for (int run = 0; run < 3; ++run) {
            const std::optional<User> found = h.verifyUserPin(c.pin);
            // A user's id is itself optional, so a failed lookup and the expected nullopt compare
            // directly.
            EXPECT_EQ(found ? found->id : std::nullopt, c.id);
        }
    }
}

// ---- Shifts -----------------------------------------------------------------------------

TEST_F(AdminTest, ShiftsOpenCloseAndListNewestFirst) {
    // The seed holds no open shift, so the shifts seen below are the test's own.
    EXPECT_FALSE(h.getActiveShift());
    Shift morning = openShift(3, "Front Cashier", at("2024-05-01T08:00:00"), 200.0);
    morning.id = h.insertShift(morning);
    const qint64 later =
        h.insertShift(openShift(4, "Sales Associate", at("2024-05-02T09:30:00"), 150.0));

    EXPECT_EQ(h.getActiveShift(), morning);  // the first open row

    morning.status = "Closed";
    morning.end_time = at("2024-05-01T16:00:00");
    morning.ending_cash = 640.0;
    EXPECT_EQ(h.updateShift(morning), 1);
    // With the morning shift closed, the next open one takes its place as the active shift.
    EXPECT_EQ(h.getActiveShift()->id, later);

    const QList<Shift> history = h.getShiftsHistory();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].id, later);
    // The full comparison shows that the update stored the status, end time and ending cash and
    // kept the rest.
    EXPECT_EQ(history[1], morning);

    Shift unsaved = morning;
    unsaved.id.reset();
    // A shift without an id updates no row and gives 0.
    EXPECT_EQ(h.updateShift(unsaved), 0);
}

// ---- Close of day -----------------------------------------------------------------------

TEST_F(AdminTest, CloseOfDayStoresTheClosingClosesShiftsAndResetsOnlyTheDrawer) {
    // Written straight to the account, so the 830 in the drawer has no posting behind it and the
    // count taken below covers only what was there before the close.
    db()->rawUpdate("UPDATE accounts SET balance = 830.0 WHERE id = 1");
    const qint64 open1 =
        h.insertShift(openShift(3, "Front Cashier", at("2024-05-01T08:00:00"), 200.0));
    Shift counted = openShift(4, "Sales Associate", at("2024-05-01T09:00:00"), 100.0);
    // This shift is still open but already has a counted amount, which the close has to keep.
    counted.ending_cash = 50.0;
    const qint64 open2 = h.insertShift(counted);
    Shift closed = openShift(2, "Store Manager", at("2024-04-30T08:00:00"), 10.0);
    closed.status = "Closed";
    closed.end_time = at("2024-04-30T17:00:00");
    closed.ending_cash = 12.0;
    // Already closed the day before. It is compared whole at the end to show that the close passes
    // over it.
    closed.id = h.insertShift(closed);
    const int postingsBefore = count("account_transactions");

    // Taken before the close, so it is a lower bound for the time of the postings.
    const DateTime closedAt = DateTime::now();
    const DailyClosing closing = closingAt(closedAt, 830.0, 800.0);
    const qint64 id = h.insertDailyClosing(closing);

    DailyClosing expected = closing;
    expected.id = id;
    EXPECT_EQ(h.getDailyClosingForDate(closedAt.date().toString("yyyy-MM-dd")), expected);

    EXPECT_DOUBLE_EQ(balance(1), 0.0);
    // Petty cash and the bank keep their money; the close empties the drawer alone.
    EXPECT_DOUBLE_EQ(balance(2), 500.0);
    EXPECT_DOUBLE_EQ(balance(3), 25000.0);
    // The 30.00 short first, then the 800.00 counted: 830 - 30 - 800 = 0.
    ASSERT_EQ(count("account_transactions"), postingsBefore + 2);
    // Newest first, so index 0 is the drawer reset, written last, and index 1 is the shortfall
    // written before it.
    const Rows last = db()->query("account_transactions", {.orderBy = "id DESC", .limit = 2});
    const Row& shortfall = last.at(1);
    EXPECT_EQ(shortfall.value(u"account_id").toLongLong(), 1);
    EXPECT_EQ(shortfall.value(u"type"), "Cash-Out");
    EXPECT_DOUBLE_EQ(shortfall.value(u"amount").toDouble(), 30.0);
    EXPECT_EQ(shortfall.value(u"reference_id").toLongLong(), id);
    EXPECT_EQ(shortfall.value(u"reference_type"), "eod_reset");
    EXPECT_EQ(shortfall.value(u"notes"), "End-of-Day Count Shortfall of 30.00 AED");
    const Row& posting = last.at(0);
    EXPECT_EQ(posting.value(u"account_id").toLongLong(), 1);
    EXPECT_EQ(posting.value(u"type"), "Cash-Out");
    EXPECT_DOUBLE_EQ(posting.value(u"amount").toDouble(), 800.0);
    EXPECT_EQ(posting.value(u"reference_id").toLongLong(), id);
    EXPECT_EQ(posting.value(u"reference_type"), "eod_reset");
    EXPECT_EQ(posting.value(u"notes"), "End-of-Day Drawer Reset to 0.00 AED starting balance");
    const QString now = posting.value(u"created_at").toString();
    // Both are ISO texts, which sort in the order of their times, so comparing them as strings is
    // enough.
    EXPECT_GE(now, closedAt.toIso());

    auto shift = [&](qint64 shiftId) {
        return Shift::fromMap(*db()->first("shifts", {.where = "id = ?", .args = {shiftId}}));
    };
    for (qint64 s : {open1, open2}) {
        EXPECT_EQ(shift(s).status, "Closed");
        EXPECT_EQ(shift(s).end_time->toIso(), now);  // the same moment as the posting
    }
    // No cash was counted for this shift, so the close fills in 0. The other one keeps its 50.
    EXPECT_EQ(shift(open1).ending_cash, 0.0);
    EXPECT_EQ(shift(open2).ending_cash, 50.0);
    EXPECT_EQ(shift(*closed.id), closed);
    EXPECT_FALSE(h.getActiveShift());
}

TEST_F(AdminTest, CloseOfDayBooksTheCountSoEveryBalanceSheetStaysAsItWas) {
    const DateTime beforeAnything = DateTime::now().addDays(-1);
    // The sheet of yesterday is the fixed point: no close made today may alter it.
    const double sheetBefore = h.getBalanceSheet(beforeAnything).cashAndBank;
    const struct {
        const char* label;
        double counted;
        int postings;  // the close's own
        double difference;
    } cases[] = {
        {"short", 800.0, 2, -30.0},
        {"over", 850.25, 2, 20.25},
        {"even", 830.0, 1, 0.0},
        {"all gone", 0.0, 2, -830.0},
    };
    // The cases share one store, and each close leaves the drawer at 0. The next sale of 830
    // therefore brings it to 830 again, whatever was counted before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // 830.00 taken in cash today.
        Order sale("Takeaway", "Completed", 830.0 / 1.05, 830.0 - 830.0 / 1.05, 830.0,
                   DateTime::now(), DateTime::now());
        sale.payment_method = "Cash";
        sale.cash_amount = 830.0;
        h.insertOrder(sale);
        const DateTime beforeClose = DateTime::now();
        const double sheetOfToday = h.getBalanceSheet(beforeClose).cashAndBank;
        // Counted after the sale, so the difference taken below holds the rows of the close alone.
        const int postings0 = count("account_transactions");

        // The 12345 is deliberately wrong. It shows that the expected cash comes from the stored
        // drawer balance and that the difference is worked out anew.
        const DailyClosing stored =
            h.storeDailyClosing(closingAt(DateTime::now(), 12345.0, c.counted));

        EXPECT_DOUBLE_EQ(stored.expected_cash, 830.0);  // the drawer as stored, not as given
        // Counted minus 830: 850.25 gives 20.25 and 0 gives -830.
        EXPECT_DOUBLE_EQ(stored.difference, c.difference);
        // By the second case the day has several closings, so this also needs the latest one to be
        // returned.
        EXPECT_EQ(h.getDailyClosingForDate(DateTime::now().date().toString("yyyy-MM-dd")), stored);
        EXPECT_DOUBLE_EQ(balance(1), 0.0);
        // An even count has no difference to book and needs one row. With nothing counted there
        // are still two.
        EXPECT_EQ(count("account_transactions") - postings0, c.postings);
        // The past reads as it did; only what the close took out is gone from now on.
        EXPECT_NEAR(h.getBalanceSheet(beforeAnything).cashAndBank, sheetBefore, 1e-6);
        EXPECT_NEAR(h.getBalanceSheet(beforeClose).cashAndBank, sheetOfToday, 1e-6);
        // One second ahead, so that postings stamped a moment ago fall inside the sheet. It drops
        // by 830 whatever was counted: with 850.25 the surplus and the reset come to 20.25 -
        // 850.25 = -830.
        EXPECT_NEAR(h.getBalanceSheet(DateTime::now().addSecs(1)).cashAndBank, sheetOfToday - 830.0,
                    1e-6);
    }
}

TEST_F(AdminTest, CloseOfDayWithoutDefaultAccountChangesNoBalance) {
    // The drawer is found by this flag. With no account flagged, the close must not fall back on
    // account 1, although that holds the 830.
    db()->rawUpdate("UPDATE accounts SET is_default = 0");
    db()->rawUpdate("UPDATE accounts SET balance = 830.0 WHERE id = 1");
    const QStringList accounts = rowsOf("accounts");
    const QStringList postings = rowsOf("account_transactions");
    h.insertShift(openShift(3, "Front Cashier", DateTime::now(), 200.0));

    const qint64 id = h.insertDailyClosing(closingAt(DateTime::now(), 830.0, 800.0));

    EXPECT_GT(id, 0);
    EXPECT_EQ(count("daily_closings"), 1);
    // The closing and the shifts do not depend on the account: the row is stored and the shift
    // closed all the same.
    EXPECT_FALSE(h.getActiveShift());
    EXPECT_EQ(rowsOf("accounts"), accounts);
    EXPECT_EQ(rowsOf("account_transactions"), postings);
}

TEST_F(AdminTest, CloseOfDayFailingAtItsPostingChangesNothing) {
    db()->rawUpdate("UPDATE accounts SET balance = 830.0 WHERE id = 1");
    h.insertShift(openShift(3, "Front Cashier", DateTime::now(), 200.0));
    // Makes the insert of a posting fail. It is a named object so that it stays in force until the
    // test ends.
    const FailingTrigger fail(*db(), "BEFORE INSERT ON account_transactions");
    // Taken with the open shift and the trigger in place, so a difference can come only from the
    // close.
    const QStringList before = snapshot();

    EXPECT_THROW(h.insertDailyClosing(closingAt(DateTime::now(), 830.0, 800.0)), StoreError);

    // The closing row, the shift and the balance have to be as they were, so all steps of the
    // close belong to one transaction.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(AdminTest, ClosingForDateTakesTheLatestOfThatWholeDay) {
    for (const char* t : {"2024-05-01T09:00:00", "2024-05-01T18:30:00", "2024-05-01T23:59:59.500",
                          "2024-05-02T00:00:00", "2024-04-30T23:59:59.999"}) {
        // The notes carry the time text, which tells below which row was found. The neighbouring
        // days have rows at midnight and one millisecond before it, so a day boundary that is
        // slightly off would pick the wrong one.
        DailyClosing c = closingAt(at(t), 100.0, 100.0);
        c.notes = QString::fromLatin1(t);
        // Inserted directly, because a real close would also post to the accounts and close
        // shifts.
        db()->insert("daily_closings", c.toMap());
    }
    const struct {
        const char* date;
        const char* expected;  // notes of the closing found; empty: none
    } cases[] = {
        {"2024-05-01", "2024-05-01T23:59:59.500"},  // the last half second still counts
        {"2024-05-02", "2024-05-02T00:00:00"},
        {"2024-04-30", "2024-04-30T23:59:59.999"},
        {"2024-05-03", ""},
        {"not a date", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const auto found = h.getDailyClosingForDate(QString::fromLatin1(c.date));
        // The empty text stands for no closing. That covers a day without one and also a text that
        // is no date, which has to give nothing rather than an error.
        if (*c.expected == '\0') {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->notes, QString::fromLatin1(c.expected));
        }
    }
}
