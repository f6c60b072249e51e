#pragma once

#include "models/customer.h"

class AppState;
class QWidget;

// The two dialogs the sales screen opens from its options row and its customer card.
// Both are non-blocking: they open over `parent`'s window and report through the state.

// The quick expense dialog: records an expense without leaving the till.
void showQuickExpenseDialog(QWidget* parent, AppState& state);
// The loyalty redemption dialog of the linked customer: turns points into a voucher.
void showRedeemDialog(QWidget* parent, AppState& state, const Customer& customer);
