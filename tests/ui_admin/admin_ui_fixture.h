#pragma once

#include <memory>

#include "platform/file_dialogs.h"
#include "ui_finance/finance_ui_fixture.h"

class PinVerifyDialog;

// The seeded store of FinanceUiTest (signed in as the Super Admin) with file dialogs that
// answer fixed paths, and a cashier whose PIN no supervisor shares.
class AdminUiTest : public FinanceUiTest {
protected:
    static const QString kCashierPin;
    static const QString kManagerPin;

    AdminUiTest();
    ~AdminUiTest() override;

    // Signs the seeded "Front Cashier" in (with kCashierPin).
    void signInCashier();
    // The supervisor PIN dialog that opens, waited for.
    PinVerifyDialog* pinDialog();
    // Types `pin` into the open PIN dialog: a refused PIN leaves it open with its refusal.
    void typeSupervisorPin(const QString& pin);
    void cancelPinDialog();

    std::shared_ptr<FixedFileDialogs> dialogs;
};
