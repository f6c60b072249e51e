/*
 * Lists the users held by AppState in a two-column table and changes them through dialogs. The
 * table reads from _users, a copy that _redraw renews when AppState emits changed, and the row
 * callbacks index into that copy. Adding and editing share one dialog, whose save action checks
 * the fields and then hands a User to addUser or updateUser; deleting goes through a question
 * first. No dialog writes to the table, so a saved change becomes visible only with the next
 * changed signal.
 */
#include "user_management.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "state/app_state.h"
#include "state/app_state_pins.h"
#include "state/future_utils.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/theme.h"

// The login screen compares the stored strings letter for letter to pick a card's icon and colour,
// so a changed spelling in the second column sends those profiles to its default look.
const QList<std::pair<QString, QString>> UserManagement::kRoles = {
    {QStringLiteral("Super Admin (Owner)"), QStringLiteral("Super Admin")},
    {QStringLiteral("Manager"), QStringLiteral("Manager")},
    {QStringLiteral("Cashier"), QStringLiteral("Cashier")},
    {QStringLiteral("Waiter"), QStringLiteral("Waiter")},
};

UserManagement::UserManagement(AppState& state, QWidget* parent)
    : QWidget(parent), _state(state), _list(new DataTable(this)) {
    setObjectName(QStringLiteral("UserManagement"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(Kit::label(QStringLiteral("User Profiles Control / التحكم بالمستخدمين"),
                               Kit::TextRole::Title),
                    1);
    auto* add = Kit::button(QStringLiteral("Add User"), Kit::ButtonVariant::Primary,
                            QStringLiteral("addUser"));
    add->setIcon(Icons::icon(Icon::Add, Theme::ink()));
    connect(add, &QPushButton::clicked, this, [this] { _showUserDialog(std::nullopt); });
    head->addWidget(add);
    root->addLayout(head);
    root->addWidget(Kit::divider());

    _list->setObjectName(QStringLiteral("userList"));
    _list->setEmptyText(QStringLiteral("No users"));
    _list->setRowHeight(64);
    // The callbacks read _users.at(r), which holds only while the table's row count equals
    // _users.size(); _redraw keeps the two in step. The stars are fixed text and say nothing about
    // the PIN's length.
    TableColumn who = TableColumn::textColumn(QStringLiteral("User"), 320, [this](int r) {
        const User& u = _users.at(r);
        // An Arabic username makes the cell right to left; the role line keeps its order.
        return u.username + u'\n' + QChar(0x2066) + QStringLiteral("Role: ") + u.role +
               QStringLiteral(" | PIN: ****") + QChar(0x2069);
    });
    who.decoration = [](int) { return Icons::pixmap(Icon::Person, Theme::ink(), 28); };
    TableColumn actions;
    actions.kind = TableColumn::Kind::Actions;
    // The factor 2 is the number of buttons in the actions list below; another action needs a
    // wider column.
    actions.width = 2 * DataTable::kActionSize + 16;
    actions.actions = {
        {Icon::Edit, QStringLiteral("Edit"), Theme::ink(),
         [this](int r) { _showUserDialog(_users.at(r)); }},
        {Icon::Bin, QStringLiteral("Delete"), Theme::error(),
         [this](int r) { _confirmDelete(_users.at(r)); },
         // No delete of oneself; while nobody is signed in every row has it.
         [this](int r) {
             return !_state.currentUser || _state.currentUser->id != _users.at(r).id;
         }},
    };
    _list->setColumns({who, actions});
    root->addWidget(_list, 1);

    connect(&_state, &AppState::changed, this, &UserManagement::_redraw);
    // _users starts empty, so this first call fills the table if AppState already holds users.
    _redraw();
}

void UserManagement::_redraw() {
    if (_users == _state.users) {
        _list->refreshRows();  // the signed-in user may have changed
        return;
    }
    // The copy comes before the reset because the column callbacks read _users: with a larger row
    // count and the old list, at() would run past the end.
    _users = _state.users;
    _list->resetRows(static_cast<int>(_users.size()));
}

FormDialog* UserManagement::_showUserDialog(const std::optional<User>& user) {
    auto* dialog = new FormDialog(
        this, user ? QStringLiteral("Edit User Profile") : QStringLiteral("Add User Profile"),
        QStringLiteral("Save"), QStringLiteral("Cancel"), {});
    dialog->setObjectName(user ? QStringLiteral("EditUserDialog")
                               : QStringLiteral("AddUserDialog"));
    auto* name = new TextField(QStringLiteral("Username *"), QStringLiteral("userNameField"));
    auto* pin = new TextField(QStringLiteral("Passcode PIN (4-6 Digits) *"),
                              QStringLiteral("userPinField"));
    pin->edit()->setEchoMode(QLineEdit::Password);
    // The hints only steer on-screen keyboards. A physical keyboard can still type letters here,
    // which is why the save action checks the format.
    pin->edit()->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    pin->edit()->setMaxLength(6);
    auto* role = new ChoiceField(QStringLiteral("User Role"), QStringLiteral("userRoleField"));
    QList<std::pair<QString, QVariant>> entries;
    for (const auto& [label, stored] : kRoles) entries.append({label, stored});
    role->setEntries(entries);
    role->setValue(user ? user->role : QStringLiteral("Cashier"));
    if (user) {
        name->setText(user->username);
        // The stored PIN is a hash: it never reaches the field.
        pin->setPlaceholder(QStringLiteral("Leave empty to keep the current PIN"));
    }
    dialog->body()->addWidget(name);
    dialog->body()->addWidget(pin);
    dialog->body()->addWidget(role);

    AppState* s = &_state;
    // Both refusals return an empty future without calling AppState. The action captures
    // AppState's address and a copy of the user rather than the screen, so a renewed _users cannot
    // change what is being edited.
    dialog->setAction([s, dialog, name, pin, role, user]() -> QFuture<void> {
        if (name->trimmed().isEmpty()) {
            dialog->refuse(QStringLiteral("Username is required"));
            return {};
        }
        const QString typedPin = pin->text();
        // Only an edit may leave the PIN empty: there the check is skipped and the empty text goes
        // to updateUser as it is. An empty PIN for a new user is checked like any other entry and
        // refused.
        const bool keepsPin = user && typedPin.isEmpty();
        if (!keepsPin && !pins::isValidFormat(typedPin)) {
            dialog->refuse(QStringLiteral("The PIN must be 4 to 6 digits"));
            return {};
        }
        const std::optional<QVariant> chosen = role->value();
        User next(name->trimmed(), typedPin,
                  chosen ? chosen->toString() : QStringLiteral("Cashier"));
        // The new User is built from the three fields alone, so an edit has to carry the id over
        // to name the existing record.
        if (user) {
            next.id = user->id;
            return s->updateUser(next);
        }
        return s->addUser(next);
    });
    dialog->open();
    name->edit()->setFocus();
    return dialog;
}

ConfirmDialog* UserManagement::_confirmDelete(const User& user) {
    AppState* s = &_state;
    // The id is copied because the row's user lives in _users, which _redraw may replace while the
    // question is open.
    const qint64 id = user.id.value_or(0);
    // The two-argument arg() fills both places in one pass, so a username that itself contains
    // "%2" is shown as typed.
    auto* dialog = ConfirmDialog::ask(
        this, QStringLiteral("Delete User"),
        QStringLiteral("Delete the user \"%1\" (%2)? They can no longer sign in.")
            .arg(user.username, user.role),
        QStringLiteral("Delete"), QStringLiteral("Cancel"), [s, id] { return s->deleteUser(id); });
    dialog->setObjectName(QStringLiteral("ConfirmDeleteUser"));
    return dialog;
}
