#include "busy_button.h"

#include <QFutureWatcher>

BusyButton::BusyButton(const QString& text, Kit::ButtonVariant variant, const QString& objectName,
                       QWidget* parent)
    : QPushButton(parent) {
    Kit::setButtonText(this, text);
    if (!objectName.isEmpty()) setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    Kit::setVariant(this, variant);
    connect(this, &QPushButton::clicked, this, &BusyButton::_run);
}

void BusyButton::_run() {
    if (_pending > 0 || !_action) return;
    _hold(_action());
}

void BusyButton::_hold(const QFuture<void>& future) {
    if (future.isFinished()) return;
    ++_pending;
    setEnabled(false);
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (--_pending > 0) return;
        setEnabled(true);
        emit idle();
    });
    watcher->setFuture(future);
}
