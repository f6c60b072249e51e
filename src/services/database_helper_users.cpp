// Configuration, users with their protected PINs, cashier shifts and the close of day.
#include "database_helper.h"
#include "models/record_fields.h"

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
    auto db = database();
    // Two users with the same PIN: the lower id wins.
    for (const Row& r : db->query(kUsers, {.orderBy = QStringLiteral("id ASC")})) {
        if (pinMatches(pin, r.value(u"pin").toString())) return User::fromMap(r);
    }
    return std::nullopt;
}

std::optional<User> DatabaseHelper::verifyUserPinAndId(qint64 userId, const QString& pin) {
    auto db = database();
    const auto row = db->first(kUsers, {.where = kById, .args = {userId}});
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

int DatabaseHelper::updateShift(const Shift& shift) {
    auto db = database();
    return db->update(kShifts, shift.toMap(), kById, {idArg(shift.id)});
}

qint64 DatabaseHelper::insertDailyClosing(const DailyClosing& closing) {
    const DateTime now = DateTime::now();
    auto db = database();
    return db->transaction([&](Store& tx) {
        const qint64 closingId = tx.insert(kDailyClosings, closing.toMap());
        tx.rawUpdate(QStringLiteral("UPDATE shifts SET status = 'Closed', end_time = ?, "
                                    "ending_cash = COALESCE(ending_cash, 0.0) "
                                    "WHERE status = 'Open'"),
                     {now.toIso()});
        // The drawer starts the next day at 0.0; without a default account nothing is reset.
        const auto drawer =
            tx.first(QStringLiteral("accounts"), {.where = QStringLiteral("is_default = 1")});
        if (drawer) {
            const qint64 drawerId = drawer->value(u"id").toLongLong();
            tx.rawUpdate(QStringLiteral("UPDATE accounts SET balance = ? WHERE id = ?"),
                         {0.0, drawerId});
            tx.insert(QStringLiteral("account_transactions"),
                      Row{{QStringLiteral("account_id"), drawerId},
                          {QStringLiteral("type"), QStringLiteral("Cash-Out")},
                          {QStringLiteral("amount"), closing.actual_cash},
                          {QStringLiteral("reference_id"), closingId},
                          {QStringLiteral("reference_type"), QStringLiteral("eod_reset")},
                          {QStringLiteral("notes"),
                           QStringLiteral("End-of-Day Drawer Reset to 0.00 AED starting balance")},
                          {QStringLiteral("created_at"), now.toIso()}});
        }
        return closingId;
    });
}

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
