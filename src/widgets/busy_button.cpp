/*
 * Runs an action on a click and stays disabled while the work lasts. Busy has two sources, the
 * count of running futures in _pending and the flag _busyFromOutside. Whoever alters one reads
 * isBusy() first and passes the old value to _busyChanged, which acts only when the combined state
 * flips.
 */
#include "busy_button.h"

#include <QFutureWatcher>
#include <QHBoxLayout>

#include "spinner.h"
#include "theme.h"

BusyButton::BusyButton(const QString& text, Kit::ButtonVariant variant, const QString& objectName,
                       QWidget* parent)
    : QPushButton(parent), _label(text) {
    Kit::setButtonText(this, text);
    if (!objectName.isEmpty()) setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    Kit::setVariant(this, variant);
    connect(this, &QPushButton::clicked, this, &BusyButton::_run);
}

void BusyButton::_run() {
    if (isBusy() || !_action) return;
    _hold(_action());
}

void BusyButton::_hold(const QFuture<void>& future) {
    // A future that is already finished neither disables the button nor emits idle().
    if (future.isFinished()) return;
    const bool wasBusy = isBusy();
    // A count, since futures can overlap: with two running, the first to finish leaves 1 and the
    // button stays disabled.
    ++_pending;
    _busyChanged(wasBusy);
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const bool wasBusy = isBusy();
        --_pending;
        _busyChanged(wasBusy);
        if (_pending == 0) emit idle();
    });
    // Set after the connection, so the finished signal cannot be missed.
    watcher->setFuture(future);
}

void BusyButton::setBusy(bool busy) {
    if (busy == _busyFromOutside) return;
    const bool wasBusy = isBusy();
    _busyFromOutside = busy;
    _busyChanged(wasBusy);
}

void BusyButton::_busyChanged(bool wasBusy) {
    if (wasBusy == isBusy()) return;
    setEnabled(!isBusy());
    if (_spinner) _show();
}

void BusyButton::setLabel(const QString& text) {
    if (text == _label) return;
    _label = text;
    _show();
}

void BusyButton::setButtonIcon(const QIcon& icon) {
    _icon = icon;
    _show();
}

void BusyButton::setShowsSpinner(bool shows) {
    if (shows == (_spinner != nullptr)) return;
    if (shows) {
        _spinner = new Spinner(Theme::ink(), 20, this);
        auto* inside = new QHBoxLayout(this);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(_spinner, 0, Qt::AlignCenter);
    } else {
        // A widget holds one layout at a time, so this one must go before a later call can install
        // another.
        delete layout();
        delete _spinner;
        _spinner = nullptr;
    }
    _show();
}

void BusyButton::_show() {
    const bool spinning = _spinner && isBusy();
    // The width stays that of the label, so the row does not jump while the spinner shows.
    setMinimumWidth(0);
    if (spinning) {
        const int width = sizeHint().width();
        setText({});
        setIcon({});
        setMinimumWidth(width);
    } else {
        Kit::setButtonText(this, _label);
        setIcon(_icon);
    }
    if (_spinner) _spinner->setVisible(spinning);
}
