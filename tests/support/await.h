#pragma once

#include <QFuture>
#include <QtTest/QTest>
#include <stdexcept>

// Waits for a future while the event loop runs (continuations on the UI thread need it),
// then gives its result or rethrows its exception.
template <class T>
T await(QFuture<T> future, int timeoutMs = 20000) {
    static_cast<void>(QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs));
    if (!future.isFinished()) throw std::runtime_error("future did not finish in time");
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        return future.result();
    }
}

// Lets queued work (pre-fetch pages, timers) run for a while.
inline void pumpEvents(int ms) { QTest::qWait(ms); }
