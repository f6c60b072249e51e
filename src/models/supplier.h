/*
 * Holds a supplier's contact details and balance, with conversion to and from a row.
 */
#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "row.h"

struct Supplier {
    // While unset, toMap leaves the column out.
    std::optional<qint64> id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> address;
    // What the business owes the supplier.
    double balance = 0.0;

    Supplier() = default;
    explicit Supplier(QString name) : name(std::move(name)) {}

    static Supplier fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const Supplier&) const = default;
};
