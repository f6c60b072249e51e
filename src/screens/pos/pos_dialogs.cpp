/*
 * Each call creates a new dialog and shows it with open(), which returns before the user has
 * answered.
 */
#include "pos_dialogs.h"

#include "pos_quick_expense_dialog.h"
#include "pos_redeem_dialog.h"

void showQuickExpenseDialog(QWidget* parent, AppState& state) {
    (new QuickExpenseDialog(parent, state))->open();
}

void showRedeemDialog(QWidget* parent, AppState& state, const Customer& customer) {
    (new RedeemDialog(parent, state, customer))->open();
}
