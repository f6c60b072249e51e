#pragma once

#include <QFuture>
#include <QIcon>
#include <QPushButton>
#include <functional>

#include "kit.h"

class Spinner;

// A button for a write: one press, one write. A click runs the action, and while the future
// the action returned is running the button is disabled and further clicks do nothing, so a
// second press never stores a second record. An action that refuses at once returns a
// finished future (a default-constructed QFuture<void> is one). The action itself reports
// the outcome (onFinished on the same future); the button only waits.
//
// Work the button does not start itself can keep it busy too: holdUntil(future), or
// setBusy(true) while a state's flag says so (a connect under way). With setShowsSpinner a
// small spinner stands in for the label and icon while busy, the button keeping its width.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    using Action = std::function<QFuture<void>()>;

    BusyButton(const QString& text, Kit::ButtonVariant variant, const QString& objectName = {},
               QWidget* parent = nullptr);
    void setAction(Action action) { _action = std::move(action); }
    bool isBusy() const { return _pending > 0 || _busyFromOutside; }

    // Keeps the button disabled until `future` has finished (work started elsewhere).
    template <class T>
    void holdUntil(const QFuture<T>& future) {
        _hold(QFuture<void>(future));
    }
    void holdUntil(const QFuture<void>& future) { _hold(future); }
    // Busy for as long as the caller says (work whose end the caller learns from a state).
    void setBusy(bool busy);

    // The label shown while not busy ("&" shown as itself), and the icon beside it; with a
    // spinner, set them through these rather than setText and setIcon.
    void setLabel(const QString& text);
    QString label() const { return _label; }
    void setButtonIcon(const QIcon& icon);
    void setShowsSpinner(bool shows);

signals:
    // The work the button waited for has finished (or failed).
    void idle();

private:
    void _run();
    void _hold(const QFuture<void>& future);
    void _busyChanged(bool wasBusy);
    void _show();

    Action _action;
    int _pending = 0;
    bool _busyFromOutside = false;
    QString _label;
    QIcon _icon;
    Spinner* _spinner = nullptr;
};
