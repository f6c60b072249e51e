// Sign-in, the first-run set-up, configuration, shifts, reset and restore.
#include <QDebug>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <utility>

#include "app_state.h"
#include "app_state_pins.h"
#include "config_rules.h"
#include "platform/file_dialogs.h"
#include "platform/paths.h"
#include "platform/process_runner.h"

namespace {

namespace pw = installation_passwords;

// Compared with the role as exact, case-sensitive text.
const QString kSuperAdmin = QStringLiteral("Super Admin");

// Gives a refusal found on the calling thread the same form as an exception thrown on the store
// worker, so callers handle both in one place, on the future.
QFuture<void> refusedWith(const QString& message) {
    return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(AppError(message)));
}

// The first Super Admin of the list, else its first user.
std::optional<User> primaryUser(const QList<User>& users) {
    for (const User& u : users) {
        if (u.role == kSuperAdmin) return u;
    }
    // first() needs a non-empty list, so the empty case is answered before it.
    if (users.isEmpty()) return std::nullopt;
    return users.first();
}

// Truncates the file, so a repeated set-up replaces the earlier time. The flush pushes QFile's
// buffer out while the result can still be tested; an error on closing would go unnoticed.
void writeSetupMarker() {
    QFile marker(paths::setupMarkerFile());
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        marker.write(DateTime::now().toIso().toUtf8()) < 0 || !marker.flush()) {
        throw AppError(
            QStringLiteral("Could not record the completed set-up: %1").arg(marker.errorString()));
    }
}

// A folder-browser dialog; the path is written only when the dialog ends with OK.
const QString kPickFolderScript = QStringLiteral(
    "Add-Type -AssemblyName System.Windows.Forms; "
    "$d = New-Object System.Windows.Forms.FolderBrowserDialog; "
    "$d.Description = 'Select Backup Directory'; "
    "if ($d.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) "
    "{ Write-Output $d.SelectedPath }");

// The dialog waits on the user, so the limit is generous; it only frees a hung process.
constexpr int kPickFolderTimeoutMs = 30 * 60 * 1000;

}  // namespace

// Works in stages: the input is checked on the calling thread, a first worker job replaces
// passwords and users, a second stores the configuration and the marker, and the state then signs
// the primary user in and reloads. Any failure skips the later stages and ends in the returned
// future.
QFuture<void> AppState::completeSignup(
    const QString& shopName, const QString& address, const QString& phone, const QString& trn,
    double vatPercentage, bool vatInclusive, const QString& kotPrinterAddress,
    const QString& receiptPrinterAddress, const QString& barcodePrinterAddress,
    const QList<User>& newUsers, const QString& supervisorPassword,
    const QString& maintenancePassword) {
    if (const auto problem = config_rules::vatProblem(vatPercentage, language())) {
        return refusedWith(*problem);
    }
    const QList<std::pair<pw::Kind, QString>> passwords = {
        {pw::Kind::Supervisor, supervisorPassword}, {pw::Kind::Maintenance, maintenancePassword}};
    for (const auto& [kind, password] : passwords) {
        // An empty password means "leave this one as it is", here and in the worker job below.
        if (password.isEmpty()) continue;
        // Chosen without the one in force, so only while the installation is being set up.
        if (!needsSignup) {
            return refusedWith(QStringLiteral(
                "The installation passwords are set up only once, at the first start / "
                "تُعيَّن كلمات مرور النظام مرة واحدة عند التشغيل الأول فقط"));
        }
        // The sign-up has no repeated entry to compare, so the password is given twice and only
        // the rules on blanks can refuse it.
        if (const auto problem = config_rules::newPasswordProblem(password, password)) {
            return refusedWith(*problem);
        }
    }
    std::optional<AppConfig> next;
    // With no configuration loaded, `next` stays empty, and the later steps then neither replace
    // the one in memory nor write one to the store.
    if (config) {
        // Starts from a fresh record: the values copied from the current configuration are those
        // the sign-up does not ask for, and a field not set here keeps the default of AppConfig.
        AppConfig c;
        c.id = config->id;
        c.language = config->language;
        c.is_backup_enabled = config->is_backup_enabled;
        c.backup_directory = config->backup_directory;
        c.restaurant_logo = config->restaurant_logo;
        c.restaurant_name = shopName;
        c.restaurant_address = address;
        c.restaurant_phone = phone;
        c.trn = trn;
        c.vat_percentage = vatPercentage;
        c.is_vat_inclusive = vatInclusive;
        c.kot_printer_address = kotPrinterAddress;
        c.receipt_printer_address = receiptPrinterAddress;
        c.barcode_printer_address = barcodePrinterAddress;
        // The configured PIN follows the user who will be signed in at the end. It is still the
        // typed one here and is protected in the worker job.
        const std::optional<User> admin = primaryUser(newUsers);
        c.super_admin_pin = admin ? admin->pin : QString();
        c.loyalty_enabled = false;
        c.points_per_aed = 1.0;
        c.points_per_voucher_aed = 100.0;
        c.barcode_sticker_width = 50.0;
        c.barcode_sticker_height = 30.0;
        c.scale_barcode_length = 7;
        c.print_receipt_barcode = true;
        next = std::move(c);
    }

    return onStoreWorker([newUsers, passwords, built = std::move(next)] {
               // Captures are const in a lambda that is not mutable, so the PIN is replaced in a
               // copy.
               std::optional<AppConfig> next = built;
               if (newUsers.isEmpty()) {
                   throw AppError(QStringLiteral("At least one user is needed"));
               }
               // A first run on a new store (another database, a removed file) must not
               // replace passwords the installation already has without the one in force.
               for (const auto& [kind, password] : passwords) {
                   // Both kinds are tested before either is changed; otherwise a refusal of the
                   // second would leave the first already replaced.
                   if (!password.isEmpty() && !pw::isInstalledDefault(kind)) {
                       throw AppError(
                           QStringLiteral(
                               "This installation already has its own %1; change it in the "
                               "settings / لهذا التثبيت كلمة مرور خاصة به بالفعل، غيّرها من "
                               "الإعدادات")
                               .arg(kind == pw::Kind::Supervisor
                                        ? QStringLiteral("supervisor password")
                                        : QStringLiteral("maintenance password")));
                   }
               }
               // Checked before anything is replaced: with a shared PIN the lower id would
               // always win the sign-in.
               pins::ensureDistinct(newUsers);
               // Comes before the users are removed, so a password that cannot be changed leaves
               // the stored users as they were.
               for (const auto& [kind, password] : passwords) {
                   if (!password.isEmpty()) pw::change(kind, password);
               }
               DatabaseHelper& db = DatabaseHelper::instance();
               // No condition is given, so the whole table is emptied and the new list replaces
               // the earlier users instead of joining them.
               db.database()->remove(QStringLiteral("users"));
               for (const User& u : newUsers) db.insertUser(u);
               // Protected here, off the UI thread, so that the record in memory never holds
               // the typed PIN.
               if (next) next->super_admin_pin = DatabaseHelper::protectPin(next->super_admin_pin);
               return next;
           })
        .then(this,
              [this](const std::optional<AppConfig>& next) {
                  // Assigned in a continuation bound to the state, not inside the worker job, so
                  // the worker does not touch the state's members.
                  if (next) config = next;
                  return onStoreWorker([next] {
                      DatabaseHelper& db = DatabaseHelper::instance();
                      if (next) db.updateAppConfig(*next);
                      // Written after the users and the configuration: if storing either fails,
                      // the set-up is not recorded as completed.
                      writeSetupMarker();
                      // Read back from the store because the users passed in may lack the ids and
                      // the stored form of the PIN that later checks compare.
                      return db.getAllUsers();
                  });
              })
        .unwrap()
        .then(this,
              [this](const QList<User>& stored) {
                  // Cleared only once everything is stored. From here on, a call that brings
                  // installation passwords is refused.
                  needsSignup = false;
                  users = stored;
                  // Signs the primary user in without asking for a PIN. The stored list is used,
                  // so this is the record as the store returns it.
                  currentUser = primaryUser(stored);
                  navigationIndex = 0;
                  return refreshData();
              })
        .unwrap();
}

// The PIN is tested for the chosen user only, on the worker. A wrong one gives false and leaves
// the current user untouched, while an exception from the store arrives through the future instead
// of as false.
QFuture<bool> AppState::loginUser(qint64 userId, const QString& pin) {
    return onStoreWorker(
               [userId, pin] { return DatabaseHelper::instance().verifyUserPinAndId(userId, pin); })
        .then(this, [this](const std::optional<User>& user) {
            if (!user) return false;
            currentUser = user;
            notifyListeners();
            // Taken only when backups are enabled; it logs its own failures.
            onStoreWorker([] { DatabaseHelper::instance().backupDatabase(false); });
            return true;
        });
}

// Works on memory alone. The cart is emptied as well, so the next user does not take over an
// unfinished sale.
void AppState::logout() {
    currentUser.reset();
    clearCart();
    notifyListeners();
}

// Checks ranges and the user's role on the calling thread, then the password on the worker, and
// writes only when all agree. Without a loaded configuration it does nothing and answers with a
// finished future, which callers cannot tell from a success.
QFuture<void> AppState::updateConfig(const AppConfig& values, const QString& supervisorPassword) {
    if (!config) return QtFuture::makeReadyFuture();
    AppConfig next = values;
    // These fields are not editable here. Whatever the caller sends is overwritten, so a form
    // filled earlier cannot bring back an old language or PIN.
    next.id = config->id;
    next.super_admin_pin = config->super_admin_pin;
    next.language = config->language;
    // A missing logo means "unchanged", so this call can replace a logo but not remove it.
    if (!next.restaurant_logo) next.restaurant_logo = config->restaurant_logo;
    if (const auto problem = config_rules::rangeProblem(next, language())) {
        return refusedWith(*problem);
    }
    // Refuses only a real difference: a cashier may save a form that carries the restricted values
    // unchanged.
    if (!config_rules::mayChangeRestricted(currentUser) &&
        config_rules::changesRestricted(*config, next)) {
        return refusedWith(config_rules::restrictedRefusal());
    }
    // Worked out here with the message, because both read the state; the worker gets finished
    // values. When no contact detail that was already set changes, the supervisor password is not
    // looked at.
    const bool needsPassword = config_rules::changesShopContact(*config, next);
    const QString incorrect = language() == u"ar" ? QStringLiteral("كلمة المرور غير صحيحة!")
                                                  : QStringLiteral("Incorrect password!");
    return onStoreWorker([next, needsPassword, supervisorPassword, incorrect] {
               if (needsPassword && !pw::verify(pw::Kind::Supervisor, supervisorPassword)) {
                   throw AppError(incorrect);
               }
               DatabaseHelper::instance().updateAppConfig(next);
           })
        .then(this,
              [this, next] {
                  // Memory follows the store: a refused password or a failed write leaves the old
                  // configuration in force.
                  config = next;
                  return refreshData();
              })
        .unwrap();
}

QFuture<void> AppState::toggleLanguage() {
    if (!config) return QtFuture::makeReadyFuture();
    AppConfig next = *config;
    // Anything other than "en" turns into "en", so an unexpected value ends in a known language
    // after one toggle.
    next.language = next.language == u"en" ? QStringLiteral("ar") : QStringLiteral("en");
    // Set before the write, so a second toggle made meanwhile starts from the new value: en, ar,
    // en. Listeners are told only after the write.
    config = next;
    return onStoreWorker([next] { DatabaseHelper::instance().updateAppConfig(next); })
        .then(this, [this] { notifyListeners(); });
}

void AppState::setNavigationIndex(int index) {
    navigationIndex = index;
    notifyListeners();
}

// Without a signed-in user nothing is opened and the future ends normally.
QFuture<void> AppState::startShift(double startingCash) {
    if (!currentUser) return QtFuture::makeReadyFuture();
    // Built on the calling thread, so the start time is that of the call, not the moment the
    // worker gets to the job.
    const Shift shift(currentUser->id.value_or(1), currentUser->username, DateTime::now(),
                      startingCash, QStringLiteral("Open"));
    return onStoreWorker([shift] {
               DatabaseHelper& db = DatabaseHelper::instance();
               // Two open shifts would leave one of them unreachable.
               if (db.getActiveShift()) throw AppError(QStringLiteral("A shift is already open"));
               db.insertShift(shift);
           })
        .then(this, [this] { return refreshData(); })
        .unwrap();
}

// Uses the id of the shift in memory, which may have been closed in the store since the last
// reload. The count of closed rows tells the two cases apart.
QFuture<void> AppState::closeShift(double endingCash, const QString& notes) {
    if (!activeShift || !activeShift->id) return QtFuture::makeReadyFuture();
    const qint64 id = *activeShift->id;
    return onStoreWorker([id, endingCash, notes] {
               return DatabaseHelper::instance().closeOpenShift(id, DateTime::now(), endingCash,
                                                                notes);
           })
        .then(this,
              [this](int closed) {
                  // The reload comes before the error, so the state already shows the shift as it
                  // is stored when the caller gets the refusal.
                  return refreshData().then([closed] {
                      if (closed == 0) {
                          throw AppError(QStringLiteral(
                              "This shift is already closed / هذه الوردية مغلقة بالفعل"));
                      }
                  });
              })
        .unwrap();
}

// Needs both the maintenance password and a supervisor's PIN. Either one failing throws before the
// reset starts, so the cart and lists stay as they are. The answer is the optional text the reset
// returns.
QFuture<std::optional<QString>> AppState::factoryReset(const QString& maintenancePassword,
                                                       const QString& supervisorPin) {
    const QString incorrect = language() == u"ar" ? QStringLiteral("كلمة المرور غير صحيحة!")
                                                  : QStringLiteral("Incorrect password!");
    return onStoreWorker([maintenancePassword, supervisorPin, incorrect] {
               // Trimming cannot spoil a password accepted by newPasswordProblem, since that
               // refuses blanks at either end.
               if (!pw::verify(pw::Kind::Maintenance, maintenancePassword.trimmed())) {
                   throw AppError(incorrect);
               }
               requireSupervisorPin(supervisorPin);
               return DatabaseHelper::instance().factoryResetTransactions();
           })
        .then(this,
              [this](const std::optional<QString>& backup) {
                  clearCart();
                  return refreshData().then(this, [this, backup] {
                      notifyListeners();
                      return backup;
                  });
              })
        .unwrap();
}

// The PIN is tested against the store in use before the restore, so the users in the chosen file
// have no say in it.
QFuture<std::optional<QString>> AppState::restoreDatabase(const QString& path,
                                                          const QString& supervisorPin) {
    // Carries two results out of one worker job: the configuration for the state and the text for
    // the caller.
    struct Restored {
        AppConfig config;
        std::optional<QString> kept;
    };
    return onStoreWorker([path, supervisorPin] {
               requireSupervisorPin(supervisorPin);
               DatabaseHelper& db = DatabaseHelper::instance();
               Restored r;
               r.kept = db.restoreDatabaseFrom(path);
               // Read after the restore and in the same job, so it is the configuration of the
               // restored database.
               r.config = db.getAppConfig();
               return r;
           })
        .then(this,
              [this](const Restored& restored) {
                  config = restored.config;
                  return refreshData().then(this, [this, kept = restored.kept] {
                      // Has to follow the reload, when the users in memory are those of the
                      // restored database; the listeners are told last.
                      _keepSignedInUserIfStillThere();
                      notifyListeners();
                      return kept;
                  });
              })
        .unwrap();
}

QFuture<BackupFileInfo> AppState::describeBackup(const QString& path) {
    return onStoreWorker([path] { return DatabaseHelper::instance().describeBackupFile(path); });
}

// Passes true where the sign-in passes false, the form that is taken only when backups are
// enabled.
QFuture<std::optional<QString>> AppState::takeBackup() {
    return onStoreWorker([] { return DatabaseHelper::instance().backupDatabase(true); });
}

// Ends with nothing after an error and with an empty text when no folder was chosen, so callers
// have to test for both.
QFuture<std::optional<QString>> AppState::pickDirectory() {
#ifdef Q_OS_WIN
    return _pickDirectoryWithPowerShell();
#else
    // A QPromise cannot be copied; the shared pointer lets the callback be copied and keeps the
    // promise alive until the dialog answers.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    fileDialogs()->chooseFolder(
        {QStringLiteral("Select Backup Directory"), {}}, this, [promise](const FileChoice& choice) {
            if (!choice.error.isEmpty()) {
                qWarning().noquote() << "Error picking directory: " + choice.error;
                promise->addResult(std::nullopt);
            } else {
                promise->addResult(choice.path.value_or(QString()).trimmed());
            }
            // Needed on both paths: waiting callers and continuations go on only once the promise
            // is finished.
            promise->finish();
        });
    return promise->future();
#endif
}

QFuture<std::optional<QString>> AppState::_pickDirectoryWithPowerShell() {
    // Not on the store worker: the dialog may stay open for minutes.
    return QtConcurrent::run([]() -> std::optional<QString> {
        try {
            const ProcessResult r = processRunner()->run(
                QStringLiteral("powershell"), {QStringLiteral("-Command"), kPickFolderScript},
                kPickFolderTimeoutMs);
            // Cancelling is not a failure: the script then prints nothing and the result is an
            // empty text. Trimming also removes the line end that Write-Output adds to a path.
            if (r.exitCode != 0) return std::nullopt;
            return r.standardOutput.trimmed();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Error picking directory: " + QString::fromUtf8(e.what());
            return std::nullopt;
        }
    });
}
