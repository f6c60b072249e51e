#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "row.h"

struct User {
    std::optional<qint64> id;
    // Unique.
    QString username;
    // Protected form when read from a row; a PIN typed in user management stays as typed
    // until the storage protects it on write.
    QString pin;
    // "Super Admin", "Manager", "Cashier" or "Waiter".
    QString role;

    User() = default;
    User(QString username, QString pin, QString role)
        : username(std::move(username)), pin(std::move(pin)), role(std::move(role)) {}

    static User fromMap(const Row& row);
    Row toMap() const;

    // Whole-text comparisons, letter case included.
    bool isSuperAdmin() const { return role == u"Super Admin"; }
    bool isManager() const { return role == u"Manager"; }

    bool operator==(const User&) const = default;
};
