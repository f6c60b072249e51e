#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "models/user.h"

class AppState;
class ConfirmDialog;
class DataTable;
class FormDialog;

// The people who can sign in, for the super administrator: one row per user (the PIN never
// shown), an edit button on each and a delete button on every user but the signed-in one,
// which asks first; "Add User" and the edit button open the user dialog.
class UserManagement : public QWidget {
    Q_OBJECT

public:
    // Label shown, role stored.
    static const QList<std::pair<QString, QString>> kRoles;

    explicit UserManagement(AppState& state, QWidget* parent = nullptr);

    DataTable* list() const { return _list; }
    const QList<User>& shownUsers() const { return _users; }
    // The add dialog (no user) or the edit dialog of `user`; the username starts as stored,
    // the PIN empty (an empty PIN keeps the stored one) and the role as stored, "Cashier"
    // for a new user.
    FormDialog* _showUserDialog(const std::optional<User>& user);
    // The question the delete button asks; confirming deletes (a refusal shows in it).
    ConfirmDialog* _confirmDelete(const User& user);

private:
    void _redraw();

    AppState& _state;
    QList<User> _users;
    DataTable* _list;
};
