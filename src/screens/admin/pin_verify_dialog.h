#pragma once

#include <QFuture>
#include <QString>
#include <functional>

#include <optional>

#include "state/app_state_pins.h"
#include "widgets/card_dialog.h"

class PinPad;

// Asks for a supervisor PIN in a modal dialog over the window of `caller`, and answers true
// only when a PIN of a "Super Admin" or "Manager" user, or the configured super administrator
// PIN, was typed; false when the dialog was cancelled.
QFuture<bool> verifySupervisorPin(QWidget* caller);
// The same dialog, answering the accepted PIN (none when cancelled), for actions whose
// consent AppState tests again itself.
QFuture<std::optional<QString>> askSupervisorPin(QWidget* caller);

// Asks for the supervisor PIN, then runs `action` when it was accepted, or `refused` when
// not. The future ends when the action's future does, with its failure, or cancelled after a
// refusal (of the PIN, or of the input by an action that returns a cancelled future), so a
// BusyButton or FormDialog waits through the check and the write it guards. Nothing runs
// once `caller` is gone.
QFuture<void> afterSupervisorPin(QWidget* caller, std::function<QFuture<void>()> action,
                                 std::function<void()> refused = {});
// afterSupervisorPin for an action that is handed the accepted PIN.
QFuture<void> withSupervisorPin(QWidget* caller, std::function<QFuture<void>(QString)> action,
                                std::function<void()> refused = {});

// The dialog of verifySupervisorPin: the title, the PIN dots, the error line and the keypad.
// Only an accepted PIN or "Cancel" closes it.
class PinVerifyDialog : public CardDialog {
    Q_OBJECT

public:
    PinVerifyDialog(const QString& title, QWidget* anyWidgetInWindow);
    PinPad* pinPad() const { return _pad; }
    // The entry that was accepted; empty until then.
    const QString& acceptedPin() const { return _accepted; }

private:
    void _verifyPin(const QString& entry, quint64 generation);

    PinPad* _pad;
    QString _accepted;
};
