/*
 * Holds the figures of one close of day as a plain value that is filled by a constructor or from a
 * row, and written back as a row. The members do not check or derive one another, so whoever fills
 * the record must keep them consistent.
 */
#pragma once

#include <QString>
#include <optional>

#include "date_time.h"
#include "row.h"

// The record of one close of day.
struct DailyClosing {
    std::optional<qint64> id;
    DateTime closed_at;
    double total_sales = 0.0;
    double total_purchases = 0.0;
    double total_expenses = 0.0;
    double expected_cash = 0.0;
    double actual_cash = 0.0;
    // actual_cash minus expected_cash: positive means a surplus.
    double difference = 0.0;
    std::optional<QString> notes;
    // Account balances taken at the close.
    double main_cash_balance = 0.0;
    double petty_cash_balance = 0.0;
    double bank_balance = 0.0;

    DailyClosing() = default;
    // The difference is taken as passed, not computed. Notes stay empty and the three balances
    // stay 0 until they are set afterwards.
    DailyClosing(DateTime closed_at, double total_sales, double total_purchases,
                 double total_expenses, double expected_cash, double actual_cash, double difference)
        : closed_at(closed_at),
          total_sales(total_sales),
          total_purchases(total_purchases),
          total_expenses(total_expenses),
          expected_cash(expected_cash),
          actual_cash(actual_cash),
          difference(difference) {}

    static DailyClosing fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const DailyClosing&) const = default;
};
