#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <utility>

// Calls `fn(future)` on `context`'s thread once `future` has finished, or never when
// `context` is destroyed first. Screens use this instead of QFuture::then(context, ...),
// which in Qt 6.4 asserts when the context dies before the future finishes. Inside `fn`,
// future.result() (or waitForFinished() for void) rethrows the job's exception.
template <class T, class Fn>
void onFinished(const QFuture<T>& future, QObject* context, Fn fn) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, fn = std::move(fn)]() mutable {
                         fn(watcher->future());
                         watcher->deleteLater();
                     });
    watcher->setFuture(future);
}
