// The installation passwords: the supervisor check before a change of the shop's address or
// phone, and the card that changes either password.
#include "settings_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/settings/password_prompt.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

#include "settings_parts.h"

namespace pw = installation_passwords;

// The answer comes through a promise rather than a return value: the dialog opens, this method
// returns at once, and the future finishes when the dialog is accepted, rejected or destroyed. A
// wrong password leaves it pending, so the user can try again. The wording is fixed by `language`
// at the call and does not follow a later change of language.
QFuture<std::optional<QString>> SettingsScreen::_promptAdminPassword(const QString& language) {
    const bool ar = language == u"ar";
    // Shared because both signal handlers below hold a copy of `settle`, and a QPromise can be
    // moved but not copied. It lives until the last handler goes.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* dialog = new PasswordPrompt(
        this, false,
        Kit::pick(ar, QStringLiteral("Supervisor Verification"), QStringLiteral("تحقق المشرف")),
        Kit::pick(ar, QStringLiteral("Modifying shop details requires supervisor password:"),
                  QStringLiteral("تعديل بيانات المحل يتطلب كلمة مرور المشرف:")),
        Kit::pick(ar, QStringLiteral("Password asked: supervisor password"),
                  QStringLiteral("كلمة المرور المطلوبة: كلمة مرور المشرف")),
        Kit::pick(ar, QStringLiteral("Supervisor Password"), QStringLiteral("كلمة المرور")),
        Kit::pick(ar, QStringLiteral("Verify"), QStringLiteral("تحقق")),
        Kit::pick(ar, QStringLiteral("Cancel"), QStringLiteral("إلغاء")), {});
    dialog->setObjectName(QStringLiteral("SupervisorPasswordDialog"));
    AppState* s = &_state;
    QPointer<PasswordPrompt> guard(dialog);
    // Carries the accepted password from the check's callback to the `finished` handler, which
    // otherwise learns only the dialog's result code.
    auto given = std::make_shared<QString>();
    dialog->confirmButton()->setAction([s, guard, ar, given]() -> QFuture<void> {
        // Read once per attempt and carried along with the check, so what is handed back is the
        // very text that was verified, even if the field is edited while the check runs.
        const QString typed = guard->field()->text();
        QFuture<bool> check = s->verifyInstallationPassword(pw::Kind::Supervisor, typed);
        onFinished(check, guard, [guard, ar, given, typed](const QFuture<bool>& done) {
            try {
                // `result()` throws again whatever exception the check ended with, so a check that
                // could not be made takes the catch branch and shows its own error instead of
                // "Incorrect password!".
                if (done.result()) {
                    *given = typed;
                    // `done()` emits `finished`, whose handler reads `*given`, so the password has
                    // to be stored before this call. The other way round, the caller would receive
                    // an empty string.
                    guard->done(QDialog::Accepted);
                    return;
                }
                // The refusal paths do not call `done()`, so the promise stays open and only a
                // correct password or leaving the dialog settles it.
                guard->refuse(Kit::pick(ar, settings::kIncorrect.en, settings::kIncorrect.ar));
                MessageBar::show(guard,
                                 Kit::pick(ar, settings::kIncorrect.en, settings::kIncorrect.ar),
                                 Theme::error());
            } catch (const std::exception& e) {
                guard->refuse(Kit::errorText(e));
                MessageBar::show(guard, Kit::errorText(e), Theme::error());
            }
        });
        // The same running check without its bool, as the button's action returns a QFuture<void>.
        return QFuture<void>(check);
    });
    // Settles at most once. After an accepted dialog, `finished` delivers the password; when the
    // dialog is later destroyed, the second call finds the future finished and returns without
    // adding a second result.
    auto settle = [promise](std::optional<QString> value) {
        if (promise->future().isFinished()) return;
        promise->addResult(std::move(value));
        promise->finish();
    };
    connect(dialog, &QDialog::finished, dialog, [settle, given](int result) {
        settle(result == QDialog::Accepted ? std::optional<QString>(*given) : std::nullopt);
    });
    // Covers a dialog destroyed without ever finishing, for example together with its parent
    // screen: the caller gets nullopt instead of waiting on. The handler holds only the promise,
    // so it touches nothing of the dialog being destroyed.
    connect(dialog, &QObject::destroyed, [settle] { settle(std::nullopt); });
    // `open()` shows the dialog modally without a nested event loop, so control goes straight on
    // to the focus and the return.
    dialog->open();
    dialog->field()->setFocus();
    return promise->future();
}

// The buttons start without text because `_follow` fills them in at once and again at each redraw;
// the heading carries both languages and needs no such refresh. `_redraw` decides who sees the
// card through `_passwordsCard`, so this must run before the first redraw.
QWidget* SettingsScreen::_buildPasswords() {
    QFrame* frame = Kit::card(Kit::CardKind::Group);
    auto* column = new QVBoxLayout(frame);
    column->addWidget(Kit::label(QStringLiteral("Installation Passwords / كلمات مرور النظام"),
                                 Kit::TextRole::Heading));
    auto* row = new QHBoxLayout;
    auto* supervisor = Kit::button(QString(), Kit::ButtonVariant::Secondary,
                                   QStringLiteral("changeSupervisorPassword"));
    connect(supervisor, &QPushButton::clicked, this,
            [this] { _changePassword(pw::Kind::Supervisor); });
    auto* maintenance = Kit::button(QString(), Kit::ButtonVariant::Secondary,
                                    QStringLiteral("changeMaintenancePassword"));
    connect(maintenance, &QPushButton::clicked, this,
            [this] { _changePassword(pw::Kind::Maintenance); });
    _follow([this, supervisor, maintenance] {
        Kit::setButtonText(supervisor,
                           Kit::pick(_state, QStringLiteral("Change Supervisor Password"),
                                     QStringLiteral("تغيير كلمة مرور المشرف")));
        Kit::setButtonText(maintenance,
                           Kit::pick(_state, QStringLiteral("Change Maintenance Password"),
                                     QStringLiteral("تغيير كلمة مرور الصيانة")));
    });
    row->addWidget(supervisor);
    row->addWidget(maintenance);
    row->addStretch();
    column->addLayout(row);
    _passwordsCard = frame;
    return frame;
}

// One dialog serves both passwords: `kind` picks the title and is passed on to AppState with the
// three texts. The new password and its repetition are not compared here; both go to
// `changeInstallationPassword`.
void SettingsScreen::_changePassword(pw::Kind kind) {
    const bool supervisor = kind == pw::Kind::Supervisor;
    auto* dialog =
        new FormDialog(this,
                       supervisor ? Kit::pick(_state, QStringLiteral("Change Supervisor Password"),
                                              QStringLiteral("تغيير كلمة مرور المشرف"))
                                  : Kit::pick(_state, QStringLiteral("Change Maintenance Password"),
                                              QStringLiteral("تغيير كلمة مرور الصيانة")),
                       Kit::pick(_state, QStringLiteral("Save"), QStringLiteral("حفظ")),
                       Kit::pick(_state, QStringLiteral("Cancel"), QStringLiteral("إلغاء")), {});
    dialog->setObjectName(QStringLiteral("ChangePasswordDialog"));
    // Each call appends to the dialog's body, so the order of the three calls below is the order
    // on screen. The hints ask input methods not to store or predict what is typed.
    auto field = [dialog](const QString& caption, const QString& name) {
        auto* f = new TextField(caption, name);
        f->edit()->setEchoMode(QLineEdit::Password);
        f->edit()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        dialog->body()->addWidget(f);
        return f;
    };
    TextField* current = field(Kit::pick(_state, QStringLiteral("Current Password"),
                                         QStringLiteral("كلمة المرور الحالية")),
                               QStringLiteral("currentPassword"));
    TextField* next = field(
        Kit::pick(_state, QStringLiteral("New Password"), QStringLiteral("كلمة المرور الجديدة")),
        QStringLiteral("newPassword"));
    TextField* repeated = field(Kit::pick(_state, QStringLiteral("Repeat New Password"),
                                          QStringLiteral("أعد كتابة كلمة المرور الجديدة")),
                                QStringLiteral("repeatPassword"));
    AppState* s = &_state;
    // The fields are read when the action runs, not when it is set, so each attempt sends what
    // they hold at that moment.
    dialog->setAction([s, kind, current, next, repeated] {
        return s->changeInstallationPassword(kind, current->text(), next->text(), repeated->text());
    });
    // The message goes to the screen's bar, not the dialog's. With the screen as context, the
    // connection ends if the screen is destroyed first.
    connect(dialog, &FormDialog::done, this, [this] {
        _say(Kit::pick(_state, QStringLiteral("Password changed"),
                       QStringLiteral("تم تغيير كلمة المرور")));
    });
    dialog->open();
    current->edit()->setFocus();
}
