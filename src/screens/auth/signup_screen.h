#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "models/user.h"
#include "signup_parts.h"
#include "signup_steps.h"

class AppState;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The first-run set-up wizard: shop profile and tax, printer addresses, then the users with
// their PINs and roles and the two installation passwords; finishing stores them through
// AppState::completeSignup, which signs in the first super administrator.
class SignupScreen : public QWidget {
    Q_OBJECT

public:
    // Above this width the introduction panel stands beside the wizard.
    static constexpr int kWideAbove = 900;

    explicit SignupScreen(AppState& state, QWidget* parent = nullptr);

    int currentStep() const { return _step; }
    const QList<User>& users() const { return _users->users(); }
    bool isWide() const { return _wide; }

    void _nextStep();
    void _prevStep();
    void _submitSetup();
    // Opens the user dialog for the row at `row`, or for a new user.
    void _showUserDialog(std::optional<int> row);
    // A Discover button: lists the installed printers; the one tapped goes into `target`.
    void _discoverPrinters(QLineEdit* target);

    // Why `users` cannot be stored, or empty: every user needs a PIN of 4 to 6 digits of its
    // own, and the user names must differ.
    static QString usersProblem(const QList<User>& users);
    // Why the installation passwords typed cannot be set, or empty: a password left empty
    // with its repetition keeps the installed one; one typed must be fit to be one
    // (config_rules::newPasswordProblem), the message naming which.
    static QString passwordsProblem(const QString& supervisor, const QString& supervisorRepeated,
                                    const QString& maintenance, const QString& maintenanceRepeated);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _refresh();

    AppState& _state;
    int _step = 0;
    bool _wide = true;

    setup::IntroPanel* _intro;
    QVBoxLayout* _wizardLayout;
    setup::StepProgress* _progress;
    QStackedWidget* _steps;
    setup::ProfileStep* _profile;
    setup::PrintersStep* _printers;
    setup::UsersStep* _users;

    QPushButton* _back;
    QPushButton* _next;
    QPushButton* _finish;
};
