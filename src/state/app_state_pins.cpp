/*
 * Keeps users' PINs distinct before they are stored and decides whether an entered PIN belongs to
 * a supervisor. The ensure functions report a clash by throwing, while checkSupervisorPin answers
 * with an enum that requireSupervisorPin turns into the refusal text. Users are tried first, and
 * the configuration is read only when none of them matches.
 */
#include "app_state_pins.h"

#include <algorithm>

#include "models/app_error.h"
#include "services/database_helper.h"

namespace pins {
namespace {

AppError pinTaken() {
    return AppError(QStringLiteral("This PIN is already used by another user"));
}

// pinMatches takes the entered PIN first and the stored one second, so a caller comparing two list
// entries has to try both orders.
bool samePin(const QString& entered, const QString& stored) {
    return entered == stored || DatabaseHelper::pinMatches(entered, stored);
}

}  // namespace

// The explicit range admits only ASCII digits; QChar::isDigit would also accept those of other
// scripts. "0042" passes, "123" and "12a4" do not.
bool isValidFormat(const QString& pin) {
    if (pin.size() < 4 || pin.size() > 6) return false;
    return std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void ensureDistinct(const QList<User>& users) {
    for (qsizetype i = 0; i < users.size(); ++i) {
        for (qsizetype j = i + 1; j < users.size(); ++j) {
            if (samePin(users[i].pin, users[j].pin) || samePin(users[j].pin, users[i].pin)) {
                throw pinTaken();
            }
        }
    }
}

void ensureUnused(const User& user, const QList<User>& stored) {
    // A new user has no id yet, so this shortcut is skipped and the PIN is tested against everyone
    // stored.
    if (user.id) {
        for (const User& own : stored) {
            if (own.id == user.id && own.pin == user.pin) return;
        }
    }
    for (const User& other : stored) {
        if (user.id && other.id == user.id) continue;
        if (DatabaseHelper::pinMatches(user.pin, other.pin)) throw pinTaken();
    }
}

}  // namespace pins

SupervisorCheck checkSupervisorPin(const QString& pin) {
    DatabaseHelper& db = DatabaseHelper::instance();
    // A matching user settles the answer even when the role is refused: the configured PIN is then
    // not consulted.
    if (const std::optional<User> user = db.verifyUserPin(pin)) {
        return user->isSuperAdmin() || user->isManager() ? SupervisorCheck::Accepted
                                                         : SupervisorCheck::NotSupervisor;
    }
    try {
        const AppConfig config = db.getAppConfig();
        if (DatabaseHelper::pinMatches(pin, config.super_admin_pin)) {
            return SupervisorCheck::Accepted;
        }
    } catch (const std::exception&) {
        // No readable configuration: nothing more to match.
    }
    return SupervisorCheck::NoMatch;
}

void requireSupervisorPin(const QString& pin) {
    switch (checkSupervisorPin(pin)) {
        case SupervisorCheck::Accepted:
            return;
        case SupervisorCheck::NotSupervisor:
            throw AppError(
                QStringLiteral("Access Denied: Manager or Admin PIN required / غير مصرح"));
        case SupervisorCheck::NoMatch:
            break;
    }
    throw AppError(QStringLiteral("Invalid PIN / الرمز غير صحيح"));
}
