#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "models/date_time.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/date_pickers.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"

// The records of a log pane (purchases, expenses) over a chosen period, read from the store
// rather than the state's 30-day lists: from seven days ago to now until a range is picked
// (the clock's now at each read, so a screen kept open for days still shows today's
// entries), then whole days as picked. The read runs on the store worker when the pane is
// first shown, when the period changes and after each reload of the state (a write anywhere
// may change it), never per redraw; an older read that answers late is dropped.
template <class Record>
class PeriodLog {
public:
    using Read = std::function<QList<Record>(const DateTime& from, const DateTime& to)>;
    using Clock = std::function<DateTime()>;

    // `shown` runs after each read has been taken in; a failed read shows `failure` and the
    // error on the message bar and keeps the records shown.
    PeriodLog(QWidget* owner, AppState& state, Read read, std::function<void()> shown,
              QString failure, Clock clock = &DateTime::now)
        : _owner(owner),
          _state(state),
          _read(std::move(read)),
          _shown(std::move(shown)),
          _failure(std::move(failure)),
          _clock(std::move(clock)),
          _seenReload(state.reloadCount) {}

    DateTime start() const { return _picked ? _start : _clock().addDays(-7); }
    DateTime end() const { return _picked ? _end : _clock(); }
    const QList<Record>& records() const { return _records; }
    bool isLoading() const { return _loading; }
    // "yyyy-MM-dd ~ yyyy-MM-dd".
    QString periodText() const {
        const QString f = QStringLiteral("yyyy-MM-dd");
        return start().toQDateTime().toString(f) + QStringLiteral(" ~ ") +
               end().toQDateTime().toString(f);
    }

    // From the first day's midnight to the last day's midnight; the read covers the whole
    // last day.
    void setPeriod(const QDate& first, const QDate& last) {
        _start = DateTime::fromDate(first);
        _end = DateTime::fromDate(last);
        _picked = true;
        reload();
    }
    void pick() {
        QPointer<QWidget> owner(_owner);
        pickDateRange(_owner, start().date(), end().date(),
                      [this, owner](const QDate& first, const QDate& last) {
                          if (owner) setPeriod(first, last);
                      });
    }
    // On each change of the state: reads again after a reload, once the owner is visible.
    void stateChanged() {
        if (_state.reloadCount != _seenReload) {
            _seenReload = _state.reloadCount;
            _stale = true;
        }
        if (_stale && _owner->isVisible()) reload();
    }
    // From the owner's showEvent.
    void ownerShown() {
        if (_stale) reload();
    }
    void reload() {
        _stale = false;
        const DateTime from = start(), to = end().addDays(1);
        const quint64 read = ++_generation;
        _loading = true;
        onFinished(_state.onStoreWorker([work = _read, from, to] { return work(from, to); }),
                   _owner, [this, read](const QFuture<QList<Record>>& done) {
                       if (read != _generation) return;
                       _loading = false;
                       try {
                           _records = done.result();
                       } catch (const std::exception& e) {
                           MessageBar::show(_owner, _failure + Kit::errorText(e));
                           return;
                       }
                       if (_shown) _shown();
                   });
    }

private:
    QWidget* _owner;
    AppState& _state;
    Read _read;
    std::function<void()> _shown;
    QString _failure;
    Clock _clock;
    bool _picked = false;
    DateTime _start;
    DateTime _end;
    QList<Record> _records;
    bool _loading = false;
    bool _stale = true;
    quint64 _generation = 0;
    quint64 _seenReload = 0;
};
