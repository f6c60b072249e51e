// The set-up wizard's user dialog: a user's name, PIN and role, checked against the other
// users of the wizard before it is taken into the list (nothing is stored until the finish).
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "signup_steps.h"
#include "state/app_state_pins.h"
#include "widgets/card_dialog.h"
#include "widgets/kit.h"

namespace setup {

namespace {

// This text is both the role stored in a User and the value compared to recognise a super
// administrator. The combo box may show a longer label for it, so comparisons use the item's data
// and not its text.
const QString kSuperAdmin = QStringLiteral("Super Admin");

}  // namespace

// Builds the dialog afresh on each call and returns while it is still open; the list changes only
// in the Save handler. Without a row the fields start empty and Save appends, with a row they
// start from that user and Save replaces it.
void UsersStep::showUserDialog(std::optional<int> row) {
    // An index outside the list is ignored, because `at` below requires a valid one.
    if (row && (*row < 0 || *row >= _users.size())) return;
    const std::optional<User> editing =
        row ? std::optional<User>(_users.at(*row)) : std::optional<User>();
    const bool editingSuperAdmin = editing && editing->role == kSuperAdmin;

    auto* dialog = new CardDialog(this, true, 440);
    dialog->setObjectName(QStringLiteral("userDialog"));
    QWidget* card = dialog->card();
    QVBoxLayout* column = dialog->cardLayout();
    column->addWidget(Kit::label(editing ? QStringLiteral("Edit User Profile / تعديل مستخدم")
                                         : QStringLiteral("Add User Profile / إضافة مستخدم"),
                                 Kit::TextRole::Heading, {}, card));

    auto* form = new QVBoxLayout;
    form->setSpacing(12);
    QLineEdit* name =
        addField(card, form, QStringLiteral("Username / اسم المستخدم *"),
                 QStringLiteral("userDialogName"), editing ? editing->username : QString())
            .edit;
    QLineEdit* pin =
        addField(card, form, QStringLiteral("Passcode PIN (4-6 Digits) / رمز الدخول *"),
                 QStringLiteral("userDialogPin"), editing ? editing->pin : QString())
            .edit;
    pin->setEchoMode(QLineEdit::Password);
    // The pattern starts at zero digits so that the field can be emptied and typed from the start.
    // It caps the length at six; the lower bound of four is left to Save.
    pin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), pin));
    pin->setInputMethodHints(Qt::ImhDigitsOnly);

    auto* roleTitle = Kit::label(QStringLiteral("User Role / صلاحية المستخدم"),
                                 Kit::TextRole::FieldTitle, {}, card);
    auto* role = new QComboBox(card);
    role->setObjectName(QStringLiteral("userDialogRole"));
    // Only the label differs: the "(Owner)" suffix is dropped while an ordinary user is edited.
    // The item's data is the same either way, so the saved role does not depend on it.
    const bool plainSuperAdminLabel = editing && !editingSuperAdmin;
    role->addItem(plainSuperAdminLabel ? QStringLiteral("Super Admin")
                                       : QStringLiteral("Super Admin (Owner)"),
                  kSuperAdmin);
    for (const char* r : {"Manager", "Cashier", "Waiter"}) {
        role->addItem(QString::fromLatin1(r), QString::fromLatin1(r));
    }
    // A new user starts as Cashier, which is item 2 after Super Admin (0) and Manager (1).
    const QString startRole = editing ? editing->role : QStringLiteral("Cashier");
    role->setCurrentIndex(qMax(0, role->findData(startRole)));
    if (editingSuperAdmin) {
        // The super administrator stays one.
        connect(role, &QComboBox::currentIndexChanged, role, [role](int) {
            if (role->currentData().toString() != kSuperAdmin) role->setCurrentIndex(0);
        });
    }
    form->addWidget(roleTitle);
    form->addWidget(role);
    column->addLayout(form);

    auto* error =
        Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("userDialogError"), card);
    Kit::setTone(error, Kit::Tone::Red);
    error->setWordWrap(true);
    error->hide();
    column->addWidget(error);

    auto* buttons = new QHBoxLayout;
    QPushButton* cancel = Kit::button(QStringLiteral("Cancel / إلغاء"), Kit::ButtonVariant::Plain,
                                      QStringLiteral("userDialogCancel"), card);
    QPushButton* save = Kit::button(QStringLiteral("Save / حفظ"), Kit::ButtonVariant::Primary,
                                    QStringLiteral("userDialogSave"), card);
    Kit::setButtonSize(save, Kit::ButtonSize::Step);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<UsersStep> self(this);
    // Runs after this function has returned, so the row and the widget pointers are captured by
    // copy. `self` is tested before the user list is touched, since the list belongs to the step.
    connect(save, &QPushButton::clicked, dialog, [=, this] {
        if (!self) return;
        const QString trimmedName = name->text().trimmed();
        const QString trimmedPin = pin->text().trimmed();
        if (trimmedName.isEmpty() || trimmedPin.size() < 4) return;
        QString problem;
        if (!pins::isValidFormat(trimmedPin)) {
            problem = QStringLiteral("The PIN must be 4 to 6 digits / الرمز من 4 إلى 6 أرقام");
        }
        // Stops at the first clash and skips the user's own row: saving row 1 with its PIN
        // unchanged is no duplicate, while the same PIN in row 0 is. Names are compared trimmed
        // but with their case, so "Ali" and "ali" count as two users.
        for (int i = 0; problem.isEmpty() && i < _users.size(); ++i) {
            if (row && i == *row) continue;
            if (_users.at(i).pin == trimmedPin) {
                problem = QStringLiteral(
                    "This PIN is already used by another user / هذا الرمز "
                    "مستخدم لمستخدم آخر");
            } else if (_users.at(i).username == trimmedName) {
                problem = QStringLiteral("This username is already taken / اسم المستخدم موجود");
            }
        }
        if (!problem.isEmpty()) {
            error->setText(problem);
            error->show();
            return;
        }
        const User user(trimmedName, trimmedPin, role->currentData().toString());
        // Replacing in place keeps the user's position in the list; a new user goes to the end.
        // The step's rows are rebuilt afterwards, as they have to show the changed list.
        if (row) {
            _users[*row] = user;
        } else {
            _users.append(user);
        }
        _rebuildRows();
        dialog->accept();
    });
    dialog->open();
    name->setFocus();
}

}  // namespace setup
