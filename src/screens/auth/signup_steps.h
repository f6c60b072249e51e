#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "models/user.h"
#include "services/installation_passwords.h"
#include "signup_parts.h"

class AppState;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ToggleSwitch;

// The three steps of the set-up wizard, each a page of its own.
namespace setup {

// Step 0: the shop's name, address, phone, tax number and VAT.
class ProfileStep : public QWidget {
public:
    explicit ProfileStep(QWidget* parent = nullptr);

    // Marks the fields that cannot be stored, with the reason under each; true when none.
    bool validate();
    QString name() const;
    QString address() const;
    QString phone() const;
    QString trn() const;
    // The VAT as typed; 5 when it is no finite number (validate refuses that first).
    double vat() const;
    bool vatInclusive() const;

private:
    void _showVatMode();

    Field _name;
    Field _address;
    Field _phone;
    Field _trn;
    Field _vat;
    ToggleSwitch* _vatInclusive;
    QLabel* _vatTitle;
    QLabel* _vatSubtitle;
};

// Step 1: the printers' addresses, two of them with a Discover button.
class PrintersStep : public QWidget {
public:
    explicit PrintersStep(QWidget* parent = nullptr);

    QLineEdit* receiptPrinter() const { return _receiptPrinter; }
    QLineEdit* kotPrinter() const { return _kotPrinter; }
    QLineEdit* barcodePrinter() const { return _barcodePrinter; }
    QPushButton* receiptDiscover() const { return _receiptDiscover; }
    QPushButton* barcodeDiscover() const { return _barcodeDiscover; }
    void retext(const AppState& state);

private:
    QPushButton* _receiptDiscover;
    QPushButton* _barcodeDiscover;
    QLineEdit* _receiptPrinter;
    QLineEdit* _kotPrinter;
    QLineEdit* _barcodePrinter;
};

// Step 2: the users with their PINs and roles, and the two installation passwords.
class UsersStep : public QWidget {
public:
    explicit UsersStep(AppState& state, QWidget* parent = nullptr);

    const QList<User>& users() const { return _users; }
    QString supervisorPassword() const;
    QString supervisorRepeat() const;
    QString maintenancePassword() const;
    QString maintenanceRepeat() const;
    void retext(const AppState& state);
    // Opens the user dialog for the row at `row`, or for a new user.
    void showUserDialog(std::optional<int> row);

private:
    void _rebuildRows();
    // One password's fields, or, when the installation has set it already, a line saying where
    // it is changed (a first run on a new store does not replace it).
    void _addPasswordBlock(QVBoxLayout* column, const QString& title, const QString& repeat,
                           const QString& name, const QString& alreadySet,
                           installation_passwords::Kind kind, QLineEdit*& typed,
                           QLineEdit*& repeated);

    AppState& _state;
    QList<User> _users;
    QPushButton* _addUser;
    QVBoxLayout* _rows;
    QLineEdit* _supervisorPassword = nullptr;
    QLineEdit* _supervisorRepeat = nullptr;
    QLineEdit* _maintenancePassword = nullptr;
    QLineEdit* _maintenanceRepeat = nullptr;
};

}  // namespace setup
