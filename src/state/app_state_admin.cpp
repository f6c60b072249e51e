// Administration: users, who may change the pricing rules, the installation passwords and the
// move to another store.
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

#include "app_state.h"
#include "app_state_detail.h"
#include "app_state_pins.h"
#include "platform/password_hash.h"

namespace {

using app_state_detail::writeThenReload;
namespace pw = installation_passwords;

// Must stay above kRoles, which copies it: objects at namespace scope are initialised in the order
// they are defined within a file.
const QString kSuperAdmin = QStringLiteral("Super Admin");
// The role names a stored user may have. The comparison is exact, so "manager" in lower case would
// be refused.
const QStringList kRoles = {kSuperAdmin, QStringLiteral("Manager"), QStringLiteral("Cashier"),
                            QStringLiteral("Waiter")};

// Gives a refusal the same shape as a failure on the worker, so callers need only one way of
// handling errors.
QFuture<void> refused(const QString& message) {
    return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(AppError(message)));
}

// With nobody signed in the optional is empty and the answer is no.
bool isSuperAdmin(const std::optional<User>& user) {
    return user && user->isSuperAdmin();
}

std::optional<User> userById(const QList<User>& users, std::optional<qint64> id) {
    // Needed because two empty optionals compare equal: without it, a search with no id would
    // match a user that has none.
    if (!id) return std::nullopt;
    for (const User& u : users) {
        if (u.id == id) return u;
    }
    return std::nullopt;
}

qsizetype superAdminCount(const QList<User>& users) {
    return std::count_if(users.begin(), users.end(),
                         [](const User& u) { return u.isSuperAdmin(); });
}

// The checks both an add and an edit make against the stored users, on the store worker.
// `user` has its username trimmed and the PIN it will store.
void ensureStorable(const User& user, const QList<User>& stored) {
    if (user.username.isEmpty()) throw AppError(QStringLiteral("Username is required"));
    if (!kRoles.contains(user.role)) {
        throw AppError(QStringLiteral("Unknown role: %1").arg(user.role));
    }
    for (const User& other : stored) {
        // A new user has an empty id, which differs from those of stored users, so every name is
        // compared; an edited user skips only its own row. The comparison is case-sensitive.
        if (other.id != user.id && other.username == user.username) {
            throw AppError(QStringLiteral("The username %1 is already taken").arg(user.username));
        }
    }
    pins::ensureUnused(user, stored);
}

// Returns the error instead of throwing it, because addUser wraps it in a future while updateUser
// throws it on the worker.
AppError badPinFormat() {
    return AppError(QStringLiteral("The PIN must be 4 to 6 digits"));
}

AppError lastSuperAdmin() {
    return AppError(
        QStringLiteral("The last Super Admin can neither be deleted nor given another role"));
}

}  // namespace

// ---- Who may do what ------------------------------------------------------------------------

bool AppState::_mayChangePricingRules() const {
    return currentUser && (currentUser->isSuperAdmin() || currentUser->isManager());
}

QFuture<void> AppState::_refusedPricingRuleWrite() const {
    return refused(
        QStringLiteral("Only a Super Admin or a Manager can change the pricing rules / "
                       "تعديل قواعد الأسعار لمدير النظام والمدير فقط"));
}

// Needs users to be loaded from the current store already. The id alone is not enough after a
// move, since id 3 may belong to someone else there; the username and role must match too,
// otherwise the user is signed out.
void AppState::_keepSignedInUserIfStillThere() {
    if (!currentUser) return;
    const std::optional<User> now = userById(users, currentUser->id);
    if (now && now->username == currentUser->username && now->role == currentUser->role) {
        // Takes the copy from the new store, so the user's remaining fields come from there as
        // well.
        currentUser = now;
        return;
    }
    logout();
}

// ---- Users ------------------------------------------------------------------------------------

QFuture<void> AppState::addUser(const User& given) {
    if (!isSuperAdmin(currentUser)) {
        return refused(QStringLiteral("Only a Super Admin can manage users"));
    }
    User user = given;
    // Drops any id the caller left in, so that the duplicate check does not skip a stored user
    // with that id.
    user.id.reset();
    user.username = user.username.trimmed();
    // The format needs no store, so a bad PIN is refused before a job is queued.
    if (!pins::isValidFormat(user.pin))
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(badPinFormat()));
    return writeThenReload(this, [user] {
        DatabaseHelper& db = DatabaseHelper::instance();
        // Reading the users and inserting in one job lets the check see a user added by an earlier
        // job.
        ensureStorable(user, db.getAllUsers());
        db.insertUser(user);
    });
}

QFuture<void> AppState::updateUser(const User& given) {
    if (!isSuperAdmin(currentUser)) {
        return refused(QStringLiteral("Only a Super Admin can manage users"));
    }
    // Has to come before the id is dereferenced below.
    if (!given.id) return refused(QStringLiteral("User not found"));
    User user = given;
    user.username = user.username.trimmed();
    const qint64 id = *user.id;
    return writeThenReload(this,
                           [user] {
                               DatabaseHelper& db = DatabaseHelper::instance();
                               const QList<User> stored = db.getAllUsers();
                               // The stored row, not the caller's copy, decides what the old PIN
                               // and role were.
                               const std::optional<User> own = userById(stored, user.id);
                               if (!own) throw AppError(QStringLiteral("User not found"));
                               User next = user;
                               // The dialog never holds the stored PIN: empty keeps it.
                               if (next.pin.isEmpty() || next.pin == own->pin) {
                                   // An unchanged PIN skips the format check, so one that does not
                                   // fit the format cannot block an edit of the name or role.
                                   next.pin = own->pin;
                               } else if (!pins::isValidFormat(next.pin)) {
                                   throw badPinFormat();
                               }
                               // Matters only when a Super Admin loses that role: with two stored
                               // the change passes, with one it is refused.
                               if (own->isSuperAdmin() && !next.isSuperAdmin() &&
                                   superAdminCount(stored) == 1) {
                                   throw lastSuperAdmin();
                               }
                               // Runs after the PIN is settled, since it checks the PIN that will
                               // be stored and not the empty one from the dialog.
                               ensureStorable(next, stored);
                               db.updateUser(next);
                           })
        .then(this, [this, id] {
            // Runs after the reload, when users holds the new row. Without this, someone who
            // edited their own account would keep the old name and role, and the role checks would
            // go on using them.
            if (currentUser && currentUser->id == id) {
                currentUser = userById(users, id);
                notifyListeners();
            }
        });
}

QFuture<void> AppState::deleteUser(qint64 id) {
    if (!isSuperAdmin(currentUser)) {
        return refused(QStringLiteral("Only a Super Admin can manage users"));
    }
    return writeThenReload(this, [id] {
        DatabaseHelper& db = DatabaseHelper::instance();
        // Counted afresh in each job: of two Super Admins the first can be deleted, and the second
        // is then refused.
        const QList<User> stored = db.getAllUsers();
        const std::optional<User> target = userById(stored, id);
        if (target && target->isSuperAdmin() && superAdminCount(stored) == 1) {
            throw lastSuperAdmin();
        }
        db.deleteUser(id);
    });
}

// ---- Installation passwords -------------------------------------------------------------------

QFuture<bool> AppState::verifyInstallationPassword(pw::Kind kind, const QString& typed) {
    // Not on the store worker, which may be waiting for a server that does not answer.
    return QtConcurrent::run(password_hash::pool(),
                             [kind, typed] { return pw::verify(kind, typed); });
}

QFuture<bool> AppState::isInstalledDefaultPassword(pw::Kind kind) {
    // Runs on the password pool for the same reason as verifyInstallationPassword.
    return QtConcurrent::run(password_hash::pool(),
                             [kind] { return pw::isInstalledDefault(kind); });
}

QFuture<void> AppState::changeInstallationPassword(pw::Kind kind, const QString& current,
                                                   const QString& next, const QString& repeated) {
    if (!isSuperAdmin(currentUser)) {
        return refused(
            QStringLiteral("Only a Super Admin can change the installation passwords / "
                           "تغيير كلمات مرور النظام لمدير النظام فقط"));
    }
    if (next.isEmpty()) {
        return refused(QStringLiteral(
            "The new password cannot be empty / كلمة المرور الجديدة لا يمكن أن تكون فارغة"));
    }
    // Refused instead of trimmed, so that the stored password is never different from what was
    // typed.
    if (next != next.trimmed()) {
        return refused(
            QStringLiteral("The new password cannot begin or end with a blank / لا يمكن أن "
                           "تبدأ كلمة المرور الجديدة أو تنتهي بمسافة"));
    }
    if (next != repeated) {
        return refused(QStringLiteral(
            "The new passwords do not match / كلمتا المرور الجديدتان غير متطابقتين"));
    }
    // The checks above need only the typed text and the signed-in user. The current password is
    // verified in the same job as the change, directly before it.
    return onStoreWorker([kind, current, next] {
        if (!pw::verify(kind, current)) {
            throw AppError(QStringLiteral("Incorrect password! / كلمة المرور غير صحيحة!"));
        }
        pw::change(kind, next);
    });
}

// ---- Another store ------------------------------------------------------------------------------

QFuture<void> AppState::switchDatabaseProvider(const nlohmann::ordered_json& config,
                                               const QString& maintenancePassword) {
    // The text is chosen before the job starts, so the worker does not have to read the language
    // from this object.
    const QString incorrect = language() == u"ar" ? QStringLiteral("كلمة المرور غير صحيحة!")
                                                  : QStringLiteral("Incorrect password!");
    return onStoreWorker([config, maintenancePassword, incorrect] {
               // The password lives beside the provider file, not in a store: the switch
               // away from a server that is down is never refused for want of that server.
               if (!pw::verify(pw::Kind::Maintenance, maintenancePassword)) {
                   throw AppError(incorrect);
               }
               // Reached only with the right password. If one of these three steps throws, the
               // later ones and init() are skipped.
               DatabaseHelper::switchStore(config);
               DatabaseHelper::closeAndReset();
               DatabaseHelper::loadDbConfig();
           })
        .then(this, [this] { return init(); })
        .unwrap()
        .then(this, [this] {
            // init() leaves its failure in initError, so it is turned into a failed future here.
            // The signed-in user is compared only after a successful start, when the new store's
            // users are loaded.
            if (initError) throw AppError(*initError);
            _keepSignedInUserIfStillThere();
        });
}

QFuture<ProviderSnapshot> AppState::readProviderSettings() {
    // Beside the store worker: a read queued behind a reload would wait for the reload's
    // connect and then for the reload itself.
    return _onLookupWorker([] {
        // Both settings travel back in one value, so the caller's thread does not read them
        // itself.
        ProviderSnapshot snapshot;
        snapshot.sqlServer = DatabaseHelper::useSqlServer();
        snapshot.config = DatabaseHelper::dbConfig();
        return snapshot;
    });
}
