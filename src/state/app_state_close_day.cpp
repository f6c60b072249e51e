// The close of the business day: what it counts, the count it takes, and the closing itself.
#include <cmath>

#include "app_state.h"
#include "models/money.h"
#include "services/printing/day_reports.h"

namespace {

// Takes the first account in list order whose name contains `word`, case included; later matches
// are not added in. No match gives 0.0, the same as an account with an empty balance.
double balanceOfFirst(const QList<Account>& accounts, const QString& word) {
    for (const Account& a : accounts) {
        if (a.name.contains(word, Qt::CaseSensitive)) return a.balance;
    }
    return 0.0;
}

// From 2^53 cents on, a double no longer holds every cent of an amount.
constexpr double kLargestCount = 9007199254740992.0 / 100.0;

// Today's latest closing, when `closing` is one of today.
bool closedToday(const std::optional<DailyClosing>& closing, const QDate& today) {
    // An empty `closing` gives false, so callers may read `closing->closed_at` once this has
    // returned true.
    return closing && closing->closed_at.date() == today;
}

}  // namespace

// Gives the reason a count is refused, or nullopt when it can be stored; performCloseDay runs it
// before anything is read or written.
std::optional<QString> AppState::closeDayCountRefusal(double countedCash) {
    // Tested first because every comparison with NaN is false: NaN would pass both range checks
    // below.
    if (!std::isfinite(countedCash))
        return QStringLiteral("The counted cash is not a number / المبلغ المدخل ليس رقماً");
    // Zero is accepted: an empty drawer is a valid count.
    if (countedCash < 0)
        return QStringLiteral("The counted cash cannot be negative / لا يمكن أن يكون المبلغ سالباً");
    if (countedCash >= kLargestCount) {
        return QStringLiteral(
            "The counted cash is too large for a drawer's count / المبلغ المدخل أكبر من أن يكون "
            "نقد الدرج");
    }
    return std::nullopt;
}

DateTime AppState::openDayStart() const {
    const QDate today = DateTime::now().date();
    // A closing from an earlier day is ignored, so the open day then starts from today's date
    // alone.
    return closedToday(lastClosing, today) ? lastClosing->closed_at : DateTime::fromDate(today);
}

bool AppState::inOpenDay(const DateTime& createdAt) const {
    const QDate today = DateTime::now().date();
    if (!day_reports::inDay(createdAt, today)) return false;
    // Strictly later: a record stamped at the very moment of the closing belongs to the closed
    // part. performCloseDay draws the same line in `counted`.
    return !closedToday(lastClosing, today) || createdAt > lastClosing->closed_at;
}

QFuture<void> AppState::loadLastClosing() {
    const QString today = DateTime::now().date().toString(u"yyyy-MM-dd");
    return onStoreWorker(
               [today] { return DatabaseHelper::instance().getDailyClosingForDate(today); })
        .then(this, [this](const std::optional<DailyClosing>& found) {
            // Listeners are told only of a change. An empty result does replace a closing held
            // from before.
            if (found == lastClosing) return;
            lastClosing = found;
            notifyListeners();
        });
}

QFuture<void> AppState::performCloseDay(const QString& notes, double expectedCash,
                                        double countedCash) {
    // A second confirmation while one runs would store a second closing of the same day.
    if (_closingDay) {
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(
            AppError(QStringLiteral("The day is already being closed / جاري إغلاق اليوم"))));
    }
    // Checked before `_closingDay` is set, so a refused count leaves the next attempt free to run.
    if (const std::optional<QString> refusal = closeDayCountRefusal(countedCash)) {
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(AppError(*refusal)));
    }
    // Read once: the closing's time and the day it counts stay in step even if midnight passes
    // while the store is working.
    const DateTime now = DateTime::now();
    const QDate day = now.date();

    _closingDay = true;
    // The day's previous close, read afresh: a second close covers only what came after it,
    // so no sale is counted by two closings and none after a close is left out of every one.
    return onStoreWorker([day] {
               return DatabaseHelper::instance().getDailyClosingForDate(
                   day.toString(u"yyyy-MM-dd"));
           })
        .then(this,
              [this, notes, expectedCash, countedCash, now,
               day](const std::optional<DailyClosing>& previous) {
                  lastClosing = previous;
                  const std::optional<DateTime> since =
                      previous ? std::optional(previous->closed_at) : std::nullopt;
                  // The Z report's day, so that the closing and its printout count the same.
                  const auto counted = [&](const DateTime& t) {
                      // With a previous close at 15:00, a sale at 14:59 is left out and one at
                      // 15:01 is counted; with none, the whole day counts.
                      return day_reports::inDay(t, day) && (!since || t > *since);
                  };
                  double sales = 0.0;
                  for (const Order& o : orders) {
                      // Orders in any other status, such as a pending delivery, add nothing to the
                      // sales.
                      if (o.status == u"Completed" && counted(o.created_at)) sales += o.total;
                  }
                  double bought = 0.0;
                  for (const Purchase& p : purchases) {
                      // Purchases and expenses count by what was paid, so an unpaid remainder
                      // stays out.
                      if (counted(p.created_at)) bought += p.amount_paid;
                  }
                  double spent = 0.0;
                  for (const Expense& e : expenses) {
                      if (counted(e.created_at)) spent += e.amount_paid;
                  }
                  // The last figure is counted minus expected: 480.00 counted against 500.00
                  // expected gives -20.00, a shortage.
                  DailyClosing closing(now, sales, bought, spent, expectedCash, countedCash,
                                       Money::roundedToCents(countedCash - expectedCash));
                  closing.notes = notes;
                  closing.main_cash_balance = balanceOfFirst(accounts, QStringLiteral("Main Cash"));
                  closing.petty_cash_balance =
                      balanceOfFirst(accounts, QStringLiteral("Petty Cash"));
                  closing.bank_balance = balanceOfFirst(accounts, QStringLiteral("Bank"));

                  return onStoreWorker([closing] {
                             DatabaseHelper& db = DatabaseHelper::instance();
                             const DailyClosing stored = db.storeDailyClosing(closing);
                             // The backup comes after the write, so that it includes this closing.
                             db.backupDatabase(false);
                             return stored;
                         })
                      .then(this,
                            [this, since](const DailyClosing& stored) {
                                lastClosing = stored;
                                // `since` is the previous close, captured earlier because
                                // `lastClosing` already holds the new one here.
                                simulatePrintZReport(stored, since);
                                logout();
                                return refreshData();
                            })
                      .unwrap();
              })
        .unwrap()
        .then(this, [this](QFuture<void> done) {
            // Taking the future itself makes this step run after a failure too, so the flag is
            // always released; waitForFinished then rethrows the failure to the caller.
            _closingDay = false;
            done.waitForFinished();
        });
}
