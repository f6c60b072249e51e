#pragma once

#include "support/seeded_ui_test.h"

// The seeded, signed-in store with its printer stand-in and window, for the invoice history,
// the deliveries and the till's dialogs.
class OrdersUiTest : public SeededUiTest {};
