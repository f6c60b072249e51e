#pragma once

#include <QString>

#include "models/expense.h"
#include "models/order.h"
#include "models/purchase.h"

// Infinite or NaN amounts and quantities are refused before anything is written: one would
// turn a balance into "inf" for good, or make a sale that can never be undone.
namespace finite_amounts {

// Throws AppError "<what> is not a finite number" unless `value` is finite.
void require(double value, const QString& what);
// Every amount of the order, and the price, cost, quantity and add-ons of each line.
void requireOrder(const Order& order);
void requireExpense(const Expense& expense);
void requirePurchase(const Purchase& purchase);

}  // namespace finite_amounts
