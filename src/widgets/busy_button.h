#pragma once

#include <QFuture>
#include <QPushButton>
#include <functional>

#include "kit.h"

// A button for a write: one press, one write. A click runs the action, and while the future
// the action returned is running the button is disabled and further clicks do nothing, so a
// second press never stores a second record. An action that refuses at once returns a
// finished future (a default-constructed QFuture<void> is one). The action itself reports
// the outcome (onFinished on the same future); the button only waits.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    using Action = std::function<QFuture<void>()>;

    BusyButton(const QString& text, Kit::ButtonVariant variant, const QString& objectName = {},
               QWidget* parent = nullptr);
    void setAction(Action action) { _action = std::move(action); }
    bool isBusy() const { return _pending > 0; }

    // Keeps the button disabled until `future` has finished (work started elsewhere).
    template <class T>
    void holdUntil(const QFuture<T>& future) {
        _hold(QFuture<void>(future));
    }
    void holdUntil(const QFuture<void>& future) { _hold(future); }

signals:
    // The work the button waited for has finished (or failed).
    void idle();

private:
    void _run();
    void _hold(const QFuture<void>& future);

    Action _action;
    int _pending = 0;
};
