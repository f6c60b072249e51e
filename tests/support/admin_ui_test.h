#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>
#include <memory>

#include "support/db_support.h"
#include "support/seeded_ui_test.h"
#include "support/ui_dialogs.h"
#include "widgets/app_typeahead.h"

class PinVerifyDialog;

// The administration and settings screens' set-up: the seeded store signed in as the Super
// Admin, with its printer stand-in and window, file dialogs that answer fixed paths, and a
// cashier whose PIN no supervisor shares.
class AdminUiTest : public SeededUiTest {
protected:
    static const QString kCashierPin;
    static const QString kManagerPin;

    AdminUiTest();

    // Signs the seeded "Front Cashier" in (with kCashierPin).
    void signInCashier();
    // The supervisor PIN dialog that opens, waited for.
    PinVerifyDialog* pinDialog();
    // Types `pin` into the open PIN dialog: a refused PIN leaves it open with its refusal.
    void typeSupervisorPin(const QString& pin);
    void cancelPinDialog();

    ui::FixedFileDialogsScope fileDialogs;
    std::shared_ptr<FixedFileDialogs>& dialogs = fileDialogs.dialogs;
};
