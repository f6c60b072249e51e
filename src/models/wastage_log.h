#pragma once

#include <QString>
#include <optional>

#include "date_time.h"
#include "row.h"

// Stock written off.
struct WastageLog {
    std::optional<qint64> id;
    qint64 item_id = 0;
    // In the item's stock units.
    double quantity = 0.0;
    std::optional<QString> reason;
    DateTime created_at;
    // Read only, from the join with the item; never written.
    std::optional<QString> item_name;
    std::optional<QString> item_unit;
    // Quantity times the item's cost at the time of reading.
    std::optional<double> cost_loss;

    WastageLog() = default;
    WastageLog(qint64 item_id, double quantity, DateTime created_at)
        : item_id(item_id), quantity(quantity), created_at(created_at) {}

    static WastageLog fromMap(const Row& row);
    // id (when set), item_id, quantity, reason, created_at.
    Row toMap() const;

    bool operator==(const WastageLog&) const = default;
};
