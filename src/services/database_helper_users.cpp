// Configuration, users with their protected PINs, cashier shifts and the close of day.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "database_helper.h"
#include "finite_amounts.h"
#include "models/record_fields.h"
#include "postings.h"

namespace {

const QString kAppConfig = QStringLiteral("app_config");
const QString kUsers = QStringLiteral("users");
const QString kShifts = QStringLiteral("shifts");
const QString kDailyClosings = QStringLiteral("daily_closings");
const QString kById = QStringLiteral("id = ?");

// A record without an id matches no row: "id = NULL" is never true.
QVariant idArg(const std::optional<qint64>& id) {
    return fields::of(id);
}

// Each PIN test is a deliberately slow hash, so the users are tried on several threads at once.
// The threads are made per call and end with it: OpenSSL frees what a thread keeps for its
// hashing only when the thread ends. Returns the lowest index whose PIN matches.
std::optional<qsizetype> firstMatchingPin(const QString& pin, const Rows& users) {
    // next hands out the indices in rising order and best holds the lowest match so far, with n
    // meaning none yet. A worker may stop once its index reaches best, because every lower index
    // has already been taken by a thread that will finish testing it. With matches at 1 and 3,
    // best may become 3 first and is then lowered to 1.
    const qsizetype n = users.size();
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> best = n;
    auto work = [&] {
        for (qsizetype i = next++; i < n && i < best.load(); i = next++) {
            bool match = false;
            // Caught inside the loop, since an exception that leaves a helper thread would end the
            // process.
            try {
                match = DatabaseHelper::pinMatches(pin, users[i].value(u"pin").toString());
            } catch (const std::exception&) {
                // A stored PIN that cannot be read matches nothing.
            }
            if (!match) continue;
            // A failed exchange reloads seen, so the loop ends when i is stored or a lower index
            // is already there.
            qsizetype seen = best.load();
            while (i < seen && !best.compare_exchange_weak(seen, i)) {
            }
        }
    };
    // hardware_concurrency may return 0, hence the floor of 1. The calling thread works too, so
    // one helper fewer is started. With no users no helper starts, work returns at once and best
    // equals n.
    const qsizetype threads =
        std::min<qsizetype>(n, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> helpers;
    for (qsizetype t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    // All workers must be done before best is read: one still hashing could hold a lower index.
    helpers.clear();  // joins
    if (best.load() == n) return std::nullopt;
    return best.load();
}

// insertUser and updateUser both build their row here. The pin is set after toMap, so the result
// of protectPin is what gets stored.
Row userRow(const User& user) {
    Row row = user.toMap();
    row.set(QStringLiteral("pin"), DatabaseHelper::protectPin(user.pin));
    return row;
}

}  // namespace

AppConfig DatabaseHelper::getAppConfig() {
    auto db = database();
    const auto row = db->first(kAppConfig);
    if (!row) throw AppError(QStringLiteral("AppConfig not found in database"));
    return AppConfig::fromMap(*row);
}

int DatabaseHelper::updateAppConfig(const AppConfig& config) {
    auto db = database();
    Row row = config.toMap();
    row.set(QStringLiteral("super_admin_pin"), protectPin(config.super_admin_pin));
    return db->update(kAppConfig, row, kById, {idArg(config.id)});
}

QList<User> DatabaseHelper::getAllUsers() {
    return fields::recordsOf<User>(database()->query(kUsers));
}

qint64 DatabaseHelper::insertUser(const User& user) {
    auto db = database();
    return db->insert(kUsers, userRow(user));
}

int DatabaseHelper::updateUser(const User& user) {
    auto db = database();
    return db->update(kUsers, userRow(user), kById, {idArg(user.id)});
}

int DatabaseHelper::deleteUser(qint64 id) {
    auto db = database();
    return db->remove(kUsers, kById, {id});
}

std::optional<User> DatabaseHelper::verifyUserPin(const QString& pin) {
    // Two users with the same PIN: the lower id wins.
    const Rows users = database()->query(kUsers, {.orderBy = QStringLiteral("id ASC")});
    // The lowest index stands for the lowest id only because the query sorts by id.
    const std::optional<qsizetype> first = firstMatchingPin(pin, users);
    if (!first) return std::nullopt;
    return User::fromMap(users[*first]);
}

std::optional<User> DatabaseHelper::verifyUserPinAndId(qint64 userId, const QString& pin) {
    auto db = database();
    const auto row = db->first(kUsers, {.where = kById, .args = {userId}});
    // An unknown id and a wrong PIN give the same empty result. One row means one hash, done on
    // the calling thread, and an exception from pinMatches goes on to the caller here.
    if (!row || !pinMatches(pin, row->value(u"pin").toString())) return std::nullopt;
    return User::fromMap(*row);
}

std::optional<Shift> DatabaseHelper::getActiveShift() {
    auto db = database();
    const auto row = db->first(
        kShifts, {.where = QStringLiteral("status = ?"), .args = {QStringLiteral("Open")}});
    if (!row) return std::nullopt;
    return Shift::fromMap(*row);
}

QList<Shift> DatabaseHelper::getShiftsHistory() {
    return fields::recordsOf<Shift>(
        database()->query(kShifts, {.orderBy = QStringLiteral("start_time DESC")}));
}

qint64 DatabaseHelper::insertShift(const Shift& shift) {
    auto db = database();
    return db->insert(kShifts, shift.toMap());
}

// Writes the shift whatever status its row has; closeOpenShift is the one that leaves a shift
// alone unless it is open.
int DatabaseHelper::updateShift(const Shift& shift) {
    auto db = database();
    return db->update(kShifts, shift.toMap(), kById, {idArg(shift.id)});
}

// The status is tested in the same statement that changes it, so a second close matches no row and
// the first end time, cash and notes stay. Blank notes are stored as NULL, others untrimmed.
int DatabaseHelper::closeOpenShift(qint64 id, const DateTime& end, double endingCash,
                                   const QString& notes) {
    auto db = database();
    const QVariant storedNotes = notes.trimmed().isEmpty() ? QVariant() : QVariant(notes);
    return db->rawUpdate(QStringLiteral("UPDATE shifts SET end_time = ?, ending_cash = ?, "
                                        "status = 'Closed', notes = ? "
                                        "WHERE id = ? AND status = 'Open'"),
                         {end.toIso(), endingCash, storedNotes, id});
}

// Each subquery is an aggregate without GROUP BY and gives one row even when nothing matches, so
// the cross join gives one row too; joining orders to expenses directly would count sums
// repeatedly. A cash order of 50 and a split one of 60 cash and 40 card give cash_sales 110 and
// card_sales 40. The period runs from just after the shift's start with no upper end, and expenses
// count by what was paid.
ShiftMetrics DatabaseHelper::getShiftMetrics(const Shift& shift) {
    const QString after = shift.start_time.toIso();
    auto db = database();
    const Rows rows = db->rawQuery(
        QStringLiteral(
            "SELECT s.cash_sales, s.card_sales, e.paid_expenses FROM "
            "(SELECT COALESCE(SUM(CASE WHEN payment_method = 'Cash' THEN total "
            "WHEN payment_method = 'Split' THEN COALESCE(cash_amount, 0) ELSE 0 END), 0) "
            "AS cash_sales, "
            "COALESCE(SUM(CASE WHEN payment_method = 'Card' THEN total "
            "WHEN payment_method = 'Split' THEN COALESCE(card_amount, 0) ELSE 0 END), 0) "
            "AS card_sales "
            "FROM orders WHERE status = 'Completed' AND created_at > ?) s CROSS JOIN "
            "(SELECT COALESCE(SUM(COALESCE(amount_paid, 0)), 0) AS paid_expenses "
            "FROM expenses WHERE created_at > ?) e"),
        {after, after});
    ShiftMetrics m;
    m.startingFloat = shift.starting_cash;
    if (!rows.isEmpty()) {
        m.cashSales = rows.first().value(u"cash_sales").toDouble();
        m.cardSales = rows.first().value(u"card_sales").toDouble();
        m.paidExpenses = rows.first().value(u"paid_expenses").toDouble();
    }
    return m;
}

qint64 DatabaseHelper::insertDailyClosing(const DailyClosing& closing) {
    // storeDailyClosing sets the id before it returns, so there is a value to read.
    return *storeDailyClosing(closing).id;
}

DailyClosing DatabaseHelper::storeDailyClosing(const DailyClosing& given) {
    finite_amounts::require(given.actual_cash, QStringLiteral("Counted cash"));
    // Taken once, so the shifts' end and both postings carry the same moment.
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) {
        // The caller's closing stays as it was; the copy returned carries the id and, with a
        // default account, the expected cash and difference. An exception in here rolls back the
        // closing, the shifts and the postings together.
        DailyClosing closing = given;
        const auto drawer =
            tx.first(QStringLiteral("accounts"),
                     {.where = QStringLiteral("is_default = 1"),
                      .columns = {QStringLiteral("id"), QStringLiteral("balance")}});
        // Counted against the drawer as it stands in this transaction, which is what the
        // postings below move; without a default account nothing is reset.
        double shortOrOver = 0.0;
        if (drawer) {
            const double held = drawer->value(u"balance").toDouble();
            shortOrOver = closing.actual_cash - held;
            closing.expected_cash = held;
            // A count of 40.15 against 38.00 gives a difference of 2.15. A count of 100.00 against
            // 100.001 rounds to -0, which the next line turns into 0.
            const double cents = std::round(shortOrOver * 100.0) / 100.0;
            closing.difference = cents == 0.0 ? 0.0 : cents;  // never -0
        }
        // Inserted before the postings because they refer to its id.
        closing.id = tx.insert(kDailyClosings, closing.toMap());
        // Closes every shift still open, with or without a drawer. COALESCE keeps an ending cash
        // already entered and puts 0.0 for a missing one.
        tx.rawUpdate(QStringLiteral("UPDATE shifts SET status = 'Closed', end_time = ?, "
                                    "ending_cash = COALESCE(ending_cash, 0.0) "
                                    "WHERE status = 'Open'"),
                     {now.toIso()});
        // With 500 held and 480 counted, a cash-out of 20 brings the drawer to 480 and a second
        // one of 480 empties it. With 510 counted, a cash-in of 10 comes first.
        if (drawer) {
            // The shortfall or surplus is booked first, so the drawer holds what was counted;
            // handing that over leaves it at 0.0 for the next day. Every change of the
            // balance is a posting, so balances and balance sheets of any moment agree.
            const qint64 drawerId = drawer->value(u"id").toLongLong();
            // In whole cents when the two amounts were (40.15 - 38.00 is 2.1499999...).
            double amount = std::abs(shortOrOver);
            const double cents = std::round(amount * 100.0) / 100.0;
            // Only noise below a millionth is rounded away. A real fraction is booked as it is:
            // 100.004 held and 100 counted posts 0.004, although the stored difference is 0.
            if (std::abs(amount - cents) < 1e-6) amount = cents;
            if (amount != 0.0) {
                // The amount has lost its sign, so the direction comes from shortOrOver.
                const bool surplus = shortOrOver > 0;
                postings::post(tx, drawerId, surplus ? postings::kCashIn : postings::kCashOut,
                               amount, closing.id, QStringLiteral("eod_reset"),
                               (surplus ? QStringLiteral("End-of-Day Count Surplus of %1 AED")
                                        : QStringLiteral("End-of-Day Count Shortfall of %1 AED"))
                                   .arg(QString::number(amount, 'f', 2)),
                               now);
            }
            postings::post(tx, drawerId, postings::kCashOut, closing.actual_cash, closing.id,
                           QStringLiteral("eod_reset"),
                           QStringLiteral("End-of-Day Drawer Reset to 0.00 AED starting balance"),
                           now);
            // What binary fractions leave over from the two postings.
            tx.rawUpdate(QStringLiteral("UPDATE accounts SET balance = ? WHERE id = ?"),
                         {0.0, drawerId});
        }
        return closing;
    });
}

// The range includes the day's start and excludes the next day's, so a closing at exactly midnight
// belongs to the new day. Of several closings in a day the latest is returned. An impossible date
// such as 2023-02-30 gives an empty result without a query.
std::optional<DailyClosing> DatabaseHelper::getDailyClosingForDate(const QString& date) {
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return std::nullopt;
    auto db = database();
    const auto row =
        db->first(kDailyClosings, {.where = QStringLiteral("closed_at >= ? AND closed_at < ?"),
                                   .args = {dayStartIso(day), nextDayStartIso(day)},
                                   .orderBy = QStringLiteral("closed_at DESC")});
    if (!row) return std::nullopt;
    return DailyClosing::fromMap(*row);
}
