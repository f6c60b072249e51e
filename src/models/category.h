#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "row.h"

// The group of an item.
struct Category {
    std::optional<qint64> id;
    QString name;
    // Free text such as "restaurant", shown as text.
    QString icon;
    // Six hexadecimal digits, a leading "#" allowed.
    QString color;

    Category() = default;
    Category(QString name, QString icon, QString color)
        : name(std::move(name)), icon(std::move(icon)), color(std::move(color)) {}

    static Category fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const Category&) const = default;
};
