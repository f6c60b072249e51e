#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "date_time.h"
#include "row.h"

struct Customer {
    std::optional<qint64> id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> trn;
    std::optional<QString> address;
    // Checkout refuses a credit sale that would take the outstanding balance above it.
    double credit_limit = 5000.0;
    DateTime created_at;
    double loyalty_points = 0.0;
    // "Retail", "VIP", "Wholesale" or "Distributor"; group prices match it exactly.
    QString customer_group = QStringLiteral("Retail");

    Customer() = default;
    Customer(QString name, DateTime created_at) : name(std::move(name)), created_at(created_at) {}

    static Customer fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const Customer&) const = default;
};
