#pragma once

#include <QFuture>
#include <QString>
#include <functional>

#include "widgets/card_dialog.h"

class PinPad;

// What a supervisor PIN check found for one entry.
enum class SupervisorCheck { Accepted, NotSupervisor, NoMatch };

// Tests `pin` against the stored users (the first in id order whose PIN matches decides:
// "Super Admin" and "Manager" are accepted, other roles refused) and, when no user has it,
// against the configured super_admin_pin. A configuration that cannot be read counts as no
// match. Blocking: runs off the UI thread.
SupervisorCheck checkSupervisorPin(const QString& pin);

// Asks for a supervisor PIN in a modal dialog over the window of `caller`, and answers true
// only when a PIN of a "Super Admin" or "Manager" user, or the configured super administrator
// PIN, was typed; false when the dialog was cancelled.
QFuture<bool> verifySupervisorPin(QWidget* caller);

// Asks for the supervisor PIN, then runs `action` when it was accepted, or `refused` when
// not. The future ends when the action's future does, with its failure, or cancelled after a
// refusal (of the PIN, or of the input by an action that returns a cancelled future), so a
// BusyButton or FormDialog waits through the check and the write it guards. Nothing runs
// once `caller` is gone.
QFuture<void> afterSupervisorPin(QWidget* caller, std::function<QFuture<void>()> action,
                                 std::function<void()> refused = {});

// The dialog of verifySupervisorPin: the title, the PIN dots, the error line and the keypad.
// Only an accepted PIN or "Cancel" closes it.
class PinVerifyDialog : public CardDialog {
    Q_OBJECT

public:
    PinVerifyDialog(const QString& title, QWidget* anyWidgetInWindow);
    PinPad* pinPad() const { return _pad; }

private:
    void _verifyPin(const QString& entry, quint64 generation);

    PinPad* _pad;
};
