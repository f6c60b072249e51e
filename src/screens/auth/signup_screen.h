#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "models/user.h"

class AppState;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ToggleSwitch;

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
    const QList<User>& users() const { return _users; }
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
    struct Field {
        QLineEdit* edit;
        QLabel* error;
    };

    void _refresh();
    bool _validateProfile();
    void _showFieldError(const Field& field, const QString& error);
    void _rebuildUserRows();
    QString _language() const;
    bool _arabic() const;

    AppState& _state;
    int _step = 0;
    bool _wide = true;
    QList<User> _users;

    QWidget* _intro;
    QVBoxLayout* _wizardLayout;
    QList<QWidget*> _markers;
    QList<QWidget*> _lines;
    QStackedWidget* _steps;

    Field _name;
    Field _address;
    Field _phone;
    Field _trn;
    Field _vat;
    ToggleSwitch* _vatInclusive;
    QLabel* _vatTitle;
    QLabel* _vatSubtitle;

    QLineEdit* _receiptPrinter;
    QLineEdit* _kotPrinter;
    QLineEdit* _barcodePrinter;
    QPushButton* _receiptDiscover;
    QPushButton* _barcodeDiscover;

    QPushButton* _addUser;
    QVBoxLayout* _userRows;
    QLineEdit* _supervisorPassword;
    QLineEdit* _supervisorRepeat;
    QLineEdit* _maintenancePassword;
    QLineEdit* _maintenanceRepeat;

    QPushButton* _back;
    QPushButton* _next;
    QPushButton* _finish;
};
