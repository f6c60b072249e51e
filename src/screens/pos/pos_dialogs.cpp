#include "pos_dialogs.h"

void showQuickExpenseDialog(QWidget*, AppState&) {}

void showRedeemDialog(QWidget*, AppState&, const Customer&) {}
