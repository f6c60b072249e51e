#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "date_time.h"
#include "row.h"

struct Expense {
    std::optional<qint64> id;
    // One of the fixed expense categories 1 to 5.
    qint64 category_id = 0;
    // The supplier owed the due part, if any.
    std::optional<qint64> supplier_id;
    QString title;
    double amount = 0.0;
    // Paid at once from account_id.
    double amount_paid = 0.0;
    double due_amount = 0.0;
    QString payment_method;
    qint64 account_id = 0;
    std::optional<QString> notes;
    DateTime created_at;

    Expense() = default;
    Expense(qint64 category_id, QString title, double amount, QString payment_method,
            qint64 account_id, DateTime created_at)
        : category_id(category_id),
          title(std::move(title)),
          amount(amount),
          payment_method(std::move(payment_method)),
          account_id(account_id),
          created_at(created_at) {}

    static Expense fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const Expense&) const = default;
};
