#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "date_time.h"
#include "row.h"

// A cashier's shift with its cash float.
struct Shift {
    std::optional<qint64> id;
    qint64 user_id = 0;
    QString username;
    DateTime start_time;
    // Both null while the shift is open.
    std::optional<DateTime> end_time;
    double starting_cash = 0.0;
    std::optional<double> ending_cash;
    // "Open" or "Closed".
    QString status;
    // What the cashier wrote when closing the shift.
    std::optional<QString> notes;

    Shift() = default;
    Shift(qint64 user_id, QString username, DateTime start_time, double starting_cash,
          QString status)
        : user_id(user_id),
          username(std::move(username)),
          start_time(start_time),
          starting_cash(starting_cash),
          status(std::move(status)) {}

    static Shift fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const Shift&) const = default;
};

// What the drawer of an open shift should hold: the float, plus the cash taken by completed
// sales since the shift opened, less the expenses paid since then (card sales are shown but
// stay out of the drawer).
struct ShiftMetrics {
    double startingFloat = 0.0;
    double cashSales = 0.0;
    double cardSales = 0.0;
    double paidExpenses = 0.0;

    double expectedCash() const { return startingFloat + cashSales - paidExpenses; }

    bool operator==(const ShiftMetrics&) const = default;
};
