/*
 * Drives the set-up wizard: a stack of three steps with Back, Next and Finish under it. Moving
 * between steps changes `_step` and then calls `_refresh`, which derives the page, markers,
 * buttons and margins from `_step` and `_wide`. What is typed stays in the step widgets until
 * `_submitSetup` has checked it and hands it to AppState::completeSignup. The checks of users and
 * passwords are static and work on plain values, without a screen.
 */
#include "signup_screen.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "state/app_state.h"
#include "state/app_state_pins.h"
#include "state/config_rules.h"
#include "state/future_utils.h"
#include "widgets/card_dialog.h"
#include "widgets/kit.h"
#include "widgets/printer_chooser.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

// Compared letter for letter with User::role. UsersStep writes and tests the same text in its own
// code, so a new spelling here must be made there too.
const QString kSuperAdmin = QStringLiteral("Super Admin");

}  // namespace

// Stops at the first user that breaks a rule, testing the PIN before the name. With PINs 1234,
// 5678, 1234 the third user is refused, as `taken` already holds the first one's.
QString SignupScreen::usersProblem(const QList<User>& users) {
    QSet<QString> taken;
    QSet<QString> names;
    for (const User& u : users) {
        if (!pins::isValidFormat(u.pin) || taken.contains(u.pin)) {
            return QStringLiteral(
                "Every user needs a PIN of its own (4-6 digits).\n"
                "يجب أن يكون لكل مستخدم رمز دخول خاص به (4-6 أرقام).");
        }
        if (names.contains(u.username)) {
            return QStringLiteral(
                "Every user needs a name of its own.\n"
                "يجب أن يكون لكل مستخدم اسم خاص به.");
        }
        taken.insert(u.pin);
        names.insert(u.username);
    }
    return {};
}

QString SignupScreen::passwordsProblem(const QString& supervisor, const QString& supervisorRepeated,
                                       const QString& maintenance,
                                       const QString& maintenanceRepeated) {
    const struct {
        const QString& typed;
        const QString& repeated;
        const char* name;
    } passwords[] = {
        {supervisor, supervisorRepeated, "Supervisor password / كلمة مرور المشرف"},
        {maintenance, maintenanceRepeated, "Maintenance password / كلمة مرور الصيانة"},
    };
    for (const auto& p : passwords) {
        // Only a pair with both halves empty is skipped. An empty password with a filled
        // repetition still goes to the rule below.
        if (p.typed.isEmpty() && p.repeated.isEmpty()) continue;  // the default stays
        if (const auto problem = config_rules::newPasswordProblem(p.typed, p.repeated)) {
            return QString::fromUtf8(p.name) + QStringLiteral(":\n") + *problem;
        }
    }
    return {};
}

// The steps get their parent when they join the stack, and the stack when it joins the wizard's
// layout. The pointers set to null here must be filled in the body before `_refresh` runs, which
// uses them without a test.
SignupScreen::SignupScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _intro(new setup::IntroPanel(this)),
      _wizardLayout(nullptr),
      _progress(nullptr),
      _steps(new QStackedWidget),
      _profile(new setup::ProfileStep),
      _printers(new setup::PrintersStep),
      _users(new setup::UsersStep(state)),
      _back(nullptr),
      _next(nullptr),
      _finish(nullptr) {
    setObjectName(QStringLiteral("SignupScreen"));
    Kit::setSurface(this, Kit::Surface::Inset);

    auto* wizard = new QWidget;
    _wizardLayout = new QVBoxLayout(wizard);
    _wizardLayout->setSpacing(20);
    _progress = new setup::StepProgress(wizard, this);
    _wizardLayout->addLayout(_progress->row());

    // The order of these calls gives the pages the indexes 0, 1 and 2, which `_refresh` takes
    // straight from `_step`.
    _steps->addWidget(_profile);
    _steps->addWidget(_printers);
    _steps->addWidget(_users);
    connect(_printers->receiptDiscover(), &QPushButton::clicked, this,
            [this] { _discoverPrinters(_printers->receiptPrinter()); });
    connect(_printers->barcodeDiscover(), &QPushButton::clicked, this,
            [this] { _discoverPrinters(_printers->barcodePrinter()); });
    _wizardLayout->addWidget(_steps);

    auto* buttons = new QHBoxLayout;
    _back = Kit::button(QString(), Kit::ButtonVariant::Plain, QStringLiteral("setupBack"), wizard);
    _next =
        Kit::button(QString(), Kit::ButtonVariant::Primary, QStringLiteral("setupNext"), wizard);
    _finish =
        Kit::button(QString(), Kit::ButtonVariant::Launch, QStringLiteral("setupFinish"), wizard);
    for (QPushButton* b : {_back, _next, _finish}) Kit::setButtonSize(b, Kit::ButtonSize::Step);
    auto* glow = new QGraphicsDropShadowEffect(_finish);
    glow->setColor(Theme::cyan());
    glow->setBlurRadius(24);
    glow->setOffset(0, 0);
    _finish->setGraphicsEffect(glow);
    buttons->addWidget(_back);
    buttons->addStretch();
    buttons->addWidget(_next);
    buttons->addWidget(_finish);
    connect(_back, &QPushButton::clicked, this, &SignupScreen::_prevStep);
    connect(_next, &QPushButton::clicked, this, &SignupScreen::_nextStep);
    connect(_finish, &QPushButton::clicked, this, &SignupScreen::_submitSetup);
    _wizardLayout->addLayout(buttons);
    _wizardLayout->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(wizard);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Shares of 2 and 3: at 1000 pixels the introduction gets about 400 and the wizard 600. With
    // the introduction hidden, the wizard takes the whole row.
    root->addWidget(_intro, 2);
    root->addWidget(scroll, 3);

    connect(&_state, &AppState::changed, this, &SignupScreen::_refresh);
    // No resize event has come yet, so the layout starts from the width at hand; resizeEvent
    // corrects it later.
    _wide = width() > kWideAbove;
    _refresh();
}

void SignupScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bound itself counts as narrow: 900 gives false, 901 true. Refreshing only when the side
    // changes spares the texts and margins from being set again at each event of a drag.
    const bool wide = width() > kWideAbove;
    if (wide != _wide) {
        _wide = wide;
        _refresh();
    }
}

// May be repeated at any time: it changes what is shown, but neither `_step` nor the text typed in
// the fields. AppState::changed also leads here, so the captions follow the state.
void SignupScreen::_refresh() {
    _intro->setVisible(_wide);
    const int margin = _wide ? 40 : 20;
    _wizardLayout->setContentsMargins(margin, margin, margin, margin);
    _progress->show(_step);
    _steps->setCurrentIndex(_step);

    _printers->retext(_state);
    _users->retext(_state);
    Kit::setButtonText(_back, Kit::pick(_state, QStringLiteral("Back"), QStringLiteral("السابق")));
    Kit::setButtonText(_next, Kit::pick(_state, QStringLiteral("Next"), QStringLiteral("التالي")));
    Kit::setButtonText(_finish, Kit::pick(_state, QStringLiteral("INITIALIZE TERMINAL & GO"),
                                          QStringLiteral("بدء تشغيل النظام والـ POS")));
    // Step 0 shows Next alone, step 1 Back and Next, step 2 Back and Finish.
    _back->setVisible(_step > 0);
    _next->setVisible(_step < 2);
    _finish->setVisible(_step == 2);
}

// Only the profile is checked on leaving its step; printer addresses may stay empty, and users and
// passwords wait for `_submitSetup`. On a refusal the step stays, with the messages `validate` has
// put under the fields.
void SignupScreen::_nextStep() {
    if (_step == 0) {
        if (!_profile->validate()) return;
        _step = 1;
    } else if (_step == 1) {
        _step = 2;
    }
    _refresh();
}

void SignupScreen::_prevStep() {
    if (_step > 0) --_step;
    _refresh();
}

void SignupScreen::_showUserDialog(std::optional<int> row) {
    _users->showUserDialog(row);
}

void SignupScreen::_discoverPrinters(QLineEdit* target) {
    // The chosen name arrives through a callback, which could find the field already destroyed;
    // the QPointer is then null and the name is dropped.
    QPointer<QLineEdit> into(target);
    discoverAndChoosePrinter(this, _state,
                             Kit::pick(_state, QStringLiteral("Select System Printer"),
                                       QStringLiteral("اختر طابعة النظام")),
                             QStringLiteral("No printers found / لم يتم العثور على طابعات"),
                             [into](const QString& name) {
                                 if (into) into->setText(name);
                             });
}

// Checks come first, in the order profile, super administrator, users, passwords. The first
// failure returns before completeSignup is reached, so nothing of a refused set-up is stored.
void SignupScreen::_submitSetup() {
    // Checked again although Next has done so, because this public method can be called at any
    // step. Returning to step 0 brings the refused fields into view.
    if (!_profile->validate()) {
        _step = 0;
        _refresh();
        return;
    }
    const QList<User>& users = _users->users();
    const bool hasSuperAdmin = std::any_of(users.begin(), users.end(),
                                           [](const User& u) { return u.role == kSuperAdmin; });
    if (!hasSuperAdmin) {
        CardDialog::alert(this, QStringLiteral("Configuration Error"),
                          QStringLiteral("You must define at least one Super Admin profile to "
                                         "proceed.\nيجب إضافة مستخدم بصلاحية مدير عام لتشغيل "
                                         "النظام."),
                          QStringLiteral("OK"));
        return;
    }
    const QString problem = usersProblem(users);
    if (!problem.isEmpty()) {
        CardDialog::alert(this, QStringLiteral("Configuration Error"), problem,
                          QStringLiteral("OK"));
        return;
    }
    const QString passwords =
        passwordsProblem(_users->supervisorPassword(), _users->supervisorRepeat(),
                         _users->maintenancePassword(), _users->maintenanceRepeat());
    if (!passwords.isEmpty()) {
        CardDialog::alert(this, QStringLiteral("Configuration Error"), passwords,
                          QStringLiteral("OK"));
        return;
    }

    QPointer<ModalSpinner> spinner = ModalSpinner::open(this);
    // Printer names are trimmed here, while the passwords go on exactly as typed.
    const QFuture<void> stored = _state.completeSignup(
        _profile->name(), _profile->address(), _profile->phone(), _profile->trn(), _profile->vat(),
        _profile->vatInclusive(), _printers->kotPrinter()->text().trimmed(),
        _printers->receiptPrinter()->text().trimmed(),
        _printers->barcodePrinter()->text().trimmed(), users, _users->supervisorPassword(),
        _users->maintenancePassword());
    onFinished(stored, this, [this, spinner](QFuture<void> done) {
        // Closed before the outcome is looked at, so the spinner is gone on success and failure
        // alike and does not compete with the alert.
        if (spinner) spinner->finish();
        QString failure;
        try {
            // The future has already finished, so this does not block; it is called to rethrow an
            // exception stored in the future, whose text then goes into the alert.
            done.waitForFinished();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // On success the home choice has already moved on to the main navigation.
        if (failure.isEmpty()) return;
        CardDialog::alert(this, QStringLiteral("Error"),
                          QStringLiteral("Setup initialization failed: ") + failure,
                          QStringLiteral("Close"));
    });
}
