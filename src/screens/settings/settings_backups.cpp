// Backups and the danger zone: the backup folder, a backup now, a restore, and the factory
// reset.
#include "settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/file_dialogs.h"
#include "screens/admin/pin_verify_dialog.h"
#include "screens/settings/password_prompt.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

#include "settings_parts.h"

namespace pw = installation_passwords;

// Builds the card from two parts: the switch with its labels, and below it the row with the folder
// and its three buttons. Browse and Backup are BusyButtons whose actions return a future; Restore
// is a plain button, because its work runs through several dialogs of its own.
QWidget* SettingsScreen::_buildBackups() {
    auto* column = new QVBoxLayout;
    column->addWidget(
        Kit::label(QStringLiteral("Database Backup Settings / النسخ الاحتياطي لقاعدة البيانات"),
                   Kit::TextRole::Heading));
    auto* switchRow = new QHBoxLayout;
    _backupEnabled = new ToggleSwitch(nullptr);
    _backupEnabled->setObjectName(QStringLiteral("settingsBackupEnabled"));
    switchRow->addWidget(_backupEnabled);
    auto* labels = new QVBoxLayout;
    labels->addWidget(Kit::label(QStringLiteral("Auto Backup Database / النسخ الاحتياطي التلقائي"),
                                 Kit::TextRole::Bold));
    labels->addWidget(Kit::label(QStringLiteral("Automatically backup after EOD close and logins"),
                                 Kit::TextRole::Muted));
    switchRow->addLayout(labels, 1);
    column->addLayout(switchRow);

    auto* row = new QHBoxLayout;
    _backupFolder = new TextField(QStringLiteral("Backup Directory Path / مسار المجلد للنسخ"),
                                  QStringLiteral("settingsBackupFolder"));
    // The path is not typed but chosen through Browse, which also stores it at once.
    _backupFolder->edit()->setReadOnly(true);
    row->addWidget(_backupFolder, 1);
    _browse =
        new BusyButton(QString(), Kit::ButtonVariant::Secondary, QStringLiteral("browseBackup"));
    _browse->setIcon(Icons::icon(Icon::FolderOpen, Theme::ink()));
    _browse->setAction([this] { return _pickBackupDirectory(); });
    _backup = new BusyButton(QString(), Kit::ButtonVariant::Primary, QStringLiteral("takeBackup"));
    _backup->setAction([this] { return _takeBackup(); });
    auto* restore =
        Kit::button(QString(), Kit::ButtonVariant::Danger, QStringLiteral("restoreBackup"));
    connect(restore, &QPushButton::clicked, this, &SettingsScreen::_restore);
    // The buttons are made without a caption, since the wording depends on the language; it is set
    // in this function handed to _follow.
    _follow([this, restore] {
        Kit::setButtonText(_browse,
                           Kit::pick(_state, QStringLiteral("Browse"), QStringLiteral("تصفح")));
        Kit::setButtonText(_backup,
                           Kit::pick(_state, QStringLiteral("Backup"), QStringLiteral("نسخ الآن")));
        Kit::setButtonText(restore,
                           Kit::pick(_state, QStringLiteral("Restore"), QStringLiteral("استعادة")));
    });
    // A braced list in a range loop needs one element type, hence the casts of the two BusyButtons
    // to their base.
    for (QPushButton* b :
         {static_cast<QPushButton*>(_browse), static_cast<QPushButton*>(_backup), restore}) {
        row->addWidget(b, 0, Qt::AlignBottom);
    }
    _bind(_backupEnabled, &AppConfig::is_backup_enabled, Access::Restricted);
    _restricted.append(_browse);
    // The row is wrapped in a widget of its own because a layout cannot be hidden, and the switch
    // shows or hides it as a whole.
    _backupRow = settings::section(row);
    column->addWidget(_backupRow);
    // The row follows the switch as it stands on the screen, saved or not.
    connect(_backupEnabled, &QAbstractButton::toggled, _backupRow, &QWidget::setVisible);
    return settings::section(column);
}

// Asks for a folder and then stores it, as one piece of work for the Browse button. The future
// returned belongs to a promise that spans both steps, so each way out below has to call finish(),
// or the button would stay busy.
QFuture<void> SettingsScreen::_pickBackupDirectory() {
    QFuture<std::optional<QString>> picked = _state.pickDirectory();
    // Shared, because QPromise cannot be copied and both callbacks need it after this function has
    // returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    onFinished(picked, this, [this, promise](const QFuture<std::optional<QString>>& done) {
        std::optional<QString> path;
        // A failed picker is reported here and leaves the path empty, so the next test ends the
        // work just as it does for a cancelled choice, which is passed over in silence.
        try {
            path = done.result();
        } catch (const std::exception& e) {
            _say(Kit::errorText(e), true);
        }
        if (!path || path->isEmpty()) {
            promise->finish();
            return;
        }
        _backupFolder->setText(*path);
        // The stored address and phone are passed, so no supervisor check is needed.
        const auto built = _formConfig(_lastSavedAddress, _lastSavedPhone, *path);
        // _formConfig gives either a text that says why the form cannot be stored or the finished
        // AppConfig. The refusal must be ruled out before std::get<AppConfig> below, which throws
        // when the other one is held.
        if (const QString* refusal = std::get_if<QString>(&built)) {
            _say(*refusal, true);
            promise->finish();
            return;
        }
        const QString chosen = *path;
        onFinished(_state.updateConfig(std::get<AppConfig>(built)), this,
                   [this, promise, chosen](QFuture<void> stored) {
                       try {
                           // The future has already ended, so this does not block; it is called
                           // because it throws a stored failure again, and the message of success
                           // is then skipped.
                           stored.waitForFinished();
                           _say(Kit::pick(_state, QStringLiteral("Backup directory saved: "),
                                          QStringLiteral("تم حفظ مسار النسخ الاحتياطي: ")) +
                                Kit::pick(_state, chosen, settings::isolated(chosen)));
                       } catch (const std::exception& e) {
                           _say(Kit::errorText(e), true);
                       }
                       // Stands after the try block so that the button is released whether storing
                       // worked or failed.
                       promise->finish();
                   });
    });
    return promise->future();
}

// There are three outcomes: a path means success, an empty result means failure without a reason,
// and an exception means failure with its text. The message is given in the callback, while the
// button gets the same work as a plain future.
QFuture<void> SettingsScreen::_takeBackup() {
    QFuture<std::optional<QString>> taken = _state.takeBackup();
    onFinished(taken, this, [this](const QFuture<std::optional<QString>>& done) {
        std::optional<QString> path;
        QString reason;
        try {
            path = done.result();
        } catch (const std::exception& e) {
            // Starts with a line break because it is added to the general failure text. Without an
            // exception it stays empty and the message ends after its first line.
            reason = u'\n' + Kit::errorText(e);
        }
        if (path) {
            _say(Kit::pick(_state, QStringLiteral("Backup created successfully at:"),
                           QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح في:")) +
                     u'\n' + Kit::pick(_state, *path, settings::isolated(*path)),
                 false, settings::kBackupMessageMs);
        } else {
            _say(
                Kit::pick(_state,
                          QStringLiteral("Backup failed! Ensure directory exists and is writable"),
                          QStringLiteral("فشل النسخ الاحتياطي! تأكد من صلاحيات الكتابة والمساحة")) +
                    reason,
                true, settings::kBackupMessageMs);
        }
    });
    // Drops the path from the type but follows the same work, so the button stays busy until the
    // backup has ended.
    return QFuture<void>(taken);
}

// First step of a restore. The path goes from the file dialog to describeBackup, then to the
// question in _confirmRestore, then to the supervisor PIN, and the database is touched after the
// last of these. Leaving at an earlier step changes nothing.
void SettingsScreen::_restore() {
    fileDialogs()->openFile(
        {Kit::pick(_state, QStringLiteral("Restore"), QStringLiteral("استعادة")),
         {},
         _state.backupsFolder()},
        this, [this](const FileChoice& choice) {
            // An error of the file dialog is told to the user, while closing it without a choice
            // ends quietly below.
            if (!choice.error.isEmpty()) {
                _say(choice.error, true);
                return;
            }
            if (!choice.path || choice.path->isEmpty()) return;
            const QString path = *choice.path;
            // The question names the backup and what goes with it, read off the
            // UI thread.
            onFinished(_state.describeBackup(path), this,
                       [this, path](const QFuture<BackupFileInfo>& described) {
                           // A file that cannot be described makes result() throw, so the question
                           // is never asked and the restore stops here.
                           try {
                               _confirmRestore(path, described.result());
                           } catch (const std::exception& e) {
                               _say(Kit::pick(_state, QStringLiteral("Database restore failed!"),
                                              QStringLiteral("فشلت عملية الاستعادة!")) +
                                        u'\n' + Kit::errorText(e),
                                    true);
                           }
                       });
        });
}

// Builds the question from its arguments alone, without the screen's state. The language is
// compared with "ar" exactly, and any other value gives the English text.
QString SettingsScreen::restoreQuestion(const BackupFileInfo& backup, const QString& language) {
    const bool ar = language == u"ar";
    QString text =
        Kit::pick(ar,
                  QStringLiteral("Are you sure you want to restore? This will completely "
                                 "replace the current database with the selected backup "
                                 "file."),
                  QStringLiteral("هل أنت متأكد من استعادة البيانات؟ سيتم استبدال قاعدة "
                                 "البيانات الحالية بالكامل بالنسخة المختارة."));
    const QString when = settings::isolated(settings::stamp(backup.takenAt));
    const QString name = settings::isolated(backup.fileName);
    text += QStringLiteral("\n\n");
    if (ar) {
        // A time taken from the file's name is given as the time of the backup; otherwise the
        // wording speaks of the file's last change, which need not be when the backup was made.
        text += (backup.takenAtFromName ? QStringLiteral("النسخة: %1، أُخذت في %2.")
                                        : QStringLiteral("الملف: %1، آخر تعديل في %2."))
                    .arg(name, when);
        text += u'\n' + QStringLiteral(
                            "سيُفقد كل ما سُجّل بعد ذلك: المبيعات منذ ذلك الوقت (%1) "
                            "وكل المشتريات والمصاريف والدفعات وتغييرات المخزون.")
                            .arg(settings::isolated(QString::number(backup.laterSales)));
        text += u'\n' + QStringLiteral("تُحفظ قاعدة البيانات الحالية أولاً كنسخة احتياطية.");
    } else {
        // Both values go into one arg() call, which fills the two places in a single pass. With
        // two calls in a row, a file name containing "%2" would have the time put into it.
        text += (backup.takenAtFromName ? QStringLiteral("Backup: %1, taken %2.")
                                        : QStringLiteral("File: %1, last changed %2."))
                    .arg(name, when);
        // The count covers sales alone; purchases, expenses and the rest are named without a
        // number. With laterSales at 12 the line reads "the sales made since then (12)".
        text += u'\n' + QStringLiteral(
                            "Everything recorded after that is lost: the sales made "
                            "since then (%1) and every purchase, expense, payment "
                            "and stock change.")
                            .arg(backup.laterSales);
        text += u'\n' + QStringLiteral("The current database is kept as a backup first.");
    }
    return text;
}

// Asks the question and, once it is answered, for the supervisor PIN, then runs the restore behind
// a spinner. The path is copied into each callback, as this function has long returned when they
// run.
void SettingsScreen::_confirmRestore(const QString& path, const BackupFileInfo& backup) {
    // The action given to the dialog is a future that is already finished, so confirming does no
    // work of its own. The restore hangs on the done signal below, which keeps the PIN dialog from
    // being part of this one.
    auto* confirm = ConfirmDialog::ask(
        this,
        Kit::pick(_state, QStringLiteral("Confirm Restore"), QStringLiteral("تأكيد الاستعادة")),
        restoreQuestion(backup, _state.language()),
        Kit::pick(_state, QStringLiteral("Restore"), QStringLiteral("استعادة")),
        Kit::pick(_state, QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
        [] { return QtFuture::makeReadyFuture(); });
    confirm->setObjectName(QStringLiteral("ConfirmRestore"));
    connect(confirm, &FormDialog::done, this, [this, path] {
        withSupervisorPin(this, [this, path](const QString& pin) {
            // Held by a QPointer because the spinner may be gone before the restore ends; the
            // callback tests it before use.
            QPointer<ModalSpinner> spinner = ModalSpinner::open(this);
            QFuture<std::optional<QString>> restored = _state.restoreDatabase(path, pin);
            onFinished(
                restored, this, [this, spinner](const QFuture<std::optional<QString>>& done) {
                    // Closed before the result is read, so that a failed restore does not leave
                    // the spinner standing.
                    if (spinner) spinner->finish();
                    std::optional<QString> kept;
                    try {
                        kept = done.result();
                    } catch (const std::exception& e) {
                        // The return in this branch leaves the form as it was; it is loaded again
                        // after a restore that worked.
                        _say(Kit::pick(_state, QStringLiteral("Database restore failed!"),
                                       QStringLiteral("فشلت عملية الاستعادة!")) +
                                 u'\n' + Kit::errorText(e),
                             true);
                        return;
                    }
                    _loadForm();  // the database card keeps its values
                    _redraw();
                    QString text =
                        Kit::pick(_state, QStringLiteral("Database restored successfully!"),
                                  QStringLiteral("تم استعادة قاعدة البيانات بنجاح!"));
                    // Set when the replaced database was kept as a backup. Without it the message
                    // says only that the restore succeeded.
                    if (kept) {
                        text += u'\n' +
                                Kit::pick(_state,
                                          QStringLiteral("The replaced database was kept as "
                                                         "a backup: "),
                                          QStringLiteral("حُفظت قاعدة البيانات المستبدلة كنسخة "
                                                         "احتياطية: ")) +
                                settings::isolated(*kept);
                    }
                    _say(text, false, settings::kBackupMessageMs);
                });
            // Hands the restore's own future to withSupervisorPin, so that it sees the work end or
            // fail, not merely start.
            return QFuture<void>(restored);
        });
    });
}

// The heading carries both languages in either case and just swaps their order, with the chosen
// one first; the button's caption is in one language. Both start empty and are filled in the
// function given to _follow.
QWidget* SettingsScreen::_buildDangerZone() {
    auto* column = new QVBoxLayout;
    auto* heading =
        Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("dangerZoneTitle"));
    Kit::setTone(heading, Kit::Tone::Negative);
    auto* reset =
        Kit::button(QString(), Kit::ButtonVariant::Danger, QStringLiteral("factoryReset"));
    connect(reset, &QPushButton::clicked, this, &SettingsScreen::_factoryReset);
    _follow([this, heading, reset] {
        heading->setText(Kit::pick(_state, QStringLiteral("Danger Zone / منطقة الخطر"),
                                   QStringLiteral("منطقة الخطر / Danger Zone")));
        Kit::setButtonText(reset, Kit::pick(_state, QStringLiteral("Factory Reset (Start Fresh)"),
                                            QStringLiteral("إعادة ضبط المصنع (البدء من جديد)")));
    });
    column->addWidget(heading);
    column->addWidget(reset, 0, Qt::AlignLeft);
    return settings::section(column);
}

// Puts the warning together from what is deleted, what else goes, what is kept, and whether a
// backup is made. The lists are fixed text, so a change to what AppState::factoryReset removes has
// to be carried over here, in both languages.
QString SettingsScreen::factoryResetWarning(const QString& language, bool sqlServer) {
    if (language == u"ar") {
        QString text = QStringLiteral(
            "تحذير: سيتم حذف جميع الفواتير والمشتريات والمصاريف وإعادة تصفير الحسابات للبدء من "
            "جديد. يرجى إدخال كلمة المرور للتأكيد:");
        text += QStringLiteral(
            "\n\nيُحذف أيضاً: العملاء والموردون والقسائم والورديات وإغلاقات اليوم وسجلات الهدر "
            "وحسابات العملاء الآجلة ودفعات الموردين وكل الحركات المالية؛ ويصبح مخزون كل صنف "
            "ورصيد كل حساب 0.");
        text += QStringLiteral(
            "\nيبقى: المستخدمون والأصناف والتصنيفات والحسابات نفسها والإعدادات وقواعد الأسعار.");
        // The last line depends on the database in use: for SQL Server the user is told to make
        // the backup on the server, otherwise that one is taken first.
        text += sqlServer ? QStringLiteral(
                                "\nلا تُؤخذ نسخة احتياطية لقاعدة SQL Server من هنا: "
                                "خذها على الخادم أولاً.")
                          : QStringLiteral("\nتُؤخذ نسخة احتياطية من قاعدة البيانات أولاً.");
        return text;
    }
    QString text = QStringLiteral(
        "WARNING: This will delete all invoices, purchases, expenses, and reset balances to start "
        "fresh. Enter password to confirm:");
    text += QStringLiteral(
        "\n\nAlso deleted: customers, suppliers, vouchers, shifts, day closings, wastage "
        "records, customer credit and supplier payments, and every account posting; every "
        "item's stock and every account's balance become 0.");
    text += QStringLiteral(
        "\nKept: users, items, categories, the accounts themselves, the settings and the "
        "pricing rules.");
    text += sqlServer ? QStringLiteral(
                            "\nNo backup of a SQL Server database is taken here: take "
                            "one on the server first.")
                      : QStringLiteral("\nA backup of the database is taken first.");
    return text;
}

// Asks for the maintenance password, then for the supervisor PIN, and then runs the reset. The
// password is checked on its own first, so a wrong one ends the matter before the PIN is asked
// for.
void SettingsScreen::_factoryReset() {
    // The callbacks hold AppState by plain pointer, which relies on it outliving the dialog, while
    // the dialog and the screen are watched by QPointer.
    AppState* s = &_state;
    const bool ar = _state.language() == u"ar";
    // The last argument is an empty check: the real one needs the dialog itself and is set below,
    // once the dialog exists.
    auto* dialog = new PasswordPrompt(
        this, true,
        Kit::pick(ar, QStringLiteral("Factory Reset"), QStringLiteral("إعادة ضبط المصنع")),
        factoryResetWarning(_state.language(), _sqlServerMode.value_or(false)),
        Kit::pick(ar, QStringLiteral("Password asked: maintenance password"),
                  QStringLiteral("كلمة المرور المطلوبة: كلمة مرور الصيانة")),
        Kit::pick(ar, QStringLiteral("Password"), QStringLiteral("كلمة المرور")),
        Kit::pick(ar, QStringLiteral("Reset Everything"), QStringLiteral("تأكيد مسح البيانات")),
        Kit::pick(ar, QStringLiteral("Cancel"), QStringLiteral("إلغاء")), {});
    dialog->setObjectName(QStringLiteral("FactoryResetDialog"));
    Kit::setVariant(dialog->confirmButton(), Kit::ButtonVariant::Danger);
    QPointer<PasswordPrompt> guard(dialog);
    QPointer<SettingsScreen> screen(this);
    // Replaces the action made by the prompt's constructor, which would call the empty check and
    // throw. The prompt's own error line is therefore not used here; messages go through
    // MessageBar.
    dialog->confirmButton()->setAction([s, guard, screen, ar]() -> QFuture<void> {
        // Spaces at the ends are dropped, so " abc " is checked as "abc", and that same trimmed
        // text is later passed to factoryReset.
        const QString typed = guard->field()->text().trimmed();
        QFuture<bool> check = s->verifyInstallationPassword(pw::Kind::Maintenance, typed);
        onFinished(check, guard, [s, guard, screen, ar, typed](const QFuture<bool>& done) {
            bool yes = false;
            try {
                yes = done.result();
                if (!yes)
                    MessageBar::show(
                        guard, Kit::pick(ar, settings::kIncorrect.en, settings::kIncorrect.ar),
                        Theme::error());
            } catch (const std::exception& e) {
                MessageBar::show(guard, Kit::errorText(e), Theme::error());
            }
            // The dialog closes after either answer, so a wrong password or a failed check means
            // opening it again for another try.
            guard->done(yes ? QDialog::Accepted : QDialog::Rejected);
            // The screen may have been destroyed while the check ran, and the PIN dialog needs it
            // as its parent.
            if (!yes || !screen) return;
            SettingsScreen* self = screen;
            withSupervisorPin(self, [self, s, typed](const QString& pin) {
                QPointer<ModalSpinner> spinner = ModalSpinner::open(self);
                // Both secrets go along with the request: the maintenance password from this
                // dialog and the PIN just entered.
                QFuture<std::optional<QString>> reset = s->factoryReset(typed, pin);
                onFinished(
                    reset, self, [self, spinner](const QFuture<std::optional<QString>>& finished) {
                        if (spinner) spinner->finish();
                        // Covers both ends of the reset: result() gives the path of the backup, if
                        // one was taken, or throws the failure, whose text is then added to the
                        // message.
                        try {
                            const std::optional<QString> backup = finished.result();
                            QString text =
                                Kit::pick(self->_state,
                                          QStringLiteral("Factory reset completed successfully!"),
                                          QStringLiteral("تمت إعادة ضبط المصنع بنجاح!"));
                            if (backup) {
                                text += u'\n' +
                                        Kit::pick(self->_state,
                                                  QStringLiteral("The backup taken first: "),
                                                  QStringLiteral("النسخة الاحتياطية المأخوذة "
                                                                 "أولاً: ")) +
                                        settings::isolated(*backup);
                            }
                            self->_say(text, false, settings::kBackupMessageMs);
                        } catch (const std::exception& e) {
                            self->_say(
                                Kit::pick(self->_state, QStringLiteral("Factory reset failed: "),
                                          QStringLiteral("فشلت إعادة ضبط المصنع: ")) +
                                    Kit::errorText(e),
                                true);
                        }
                    });
                return QFuture<void>(reset);
            });
        });
        // The button follows the password check alone; the reset itself has its own spinner and
        // its own future.
        return QFuture<void>(check);
    });
    // open() returns at once instead of waiting for an answer, so the focus can be set here, with
    // the dialog already up.
    dialog->open();
    dialog->field()->setFocus();
}
