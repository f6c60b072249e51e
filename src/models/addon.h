#pragma once

#include <QString>
#include <QTypeInfo>
#include <optional>
#include <utility>

#include "row.h"

// An extra that can be chosen for a sale line. Also rebuilt from the add-on rows stored
// with an order line, where the name and price are the ones copied at the time of sale.
struct Addon {
    std::optional<qint64> id;
    QString name;
    double price = 0.0;
    bool is_available = true;

    Addon() = default;
    Addon(QString name, double price, bool is_available = true)
        : name(std::move(name)), price(price), is_available(is_available) {}

    static Addon fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const Addon&) const = default;
};

// Its members are Qt's implicitly shared values and plain numbers: a list may move it by
// moving its bytes (a month of orders is read into lists after every sale).
Q_DECLARE_TYPEINFO(Addon, Q_RELOCATABLE_TYPE);
