#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "row.h"

// A money account (cash drawer, petty cash, bank). Read only: accounts are written as plain
// rows and changed through the balance updates of the money postings.
struct Account {
    std::optional<qint64> id;
    // The bank, petty-cash and main-cash accounts are found by words in it.
    QString name;
    double balance = 0.0;
    // The cash drawer: the first account with this set.
    bool is_default = false;

    Account() = default;
    Account(QString name, double balance, bool is_default = false)
        : name(std::move(name)), balance(balance), is_default(is_default) {}

    static Account fromMap(const Row& row);

    bool operator==(const Account&) const = default;
};
