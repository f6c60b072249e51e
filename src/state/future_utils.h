#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <functional>
#include <memory>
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

// Runs `action` once `check` has answered true, or `refused` when it answered false or
// failed. The future ends when the action's future does, with its failure, or cancelled after
// a refusal (also when the action refuses with a cancelled future), so a BusyButton or
// FormDialog waits through the check and the work it guards. Nothing runs once `context` is
// gone.
inline QFuture<void> continueWhen(const QFuture<bool>& check, QObject* context,
                                  std::function<QFuture<void>()> action,
                                  std::function<void()> refused = {}) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    onFinished(check, context,
               [context, promise, action = std::move(action),
                refused = std::move(refused)](const QFuture<bool>& answered) {
                   bool accepted = false;
                   try {
                       accepted = answered.result();
                   } catch (...) {
                   }
                   if (!accepted) {
                       if (refused) refused();
                       promise->future().cancel();
                       promise->finish();
                       return;
                   }
                   onFinished(action(), context, [promise](QFuture<void> done) {
                       try {
                           done.waitForFinished();
                           if (done.isCanceled()) promise->future().cancel();
                       } catch (...) {
                           promise->setException(std::current_exception());
                       }
                       promise->finish();
                   });
               });
    return promise->future();
}
