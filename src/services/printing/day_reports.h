#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "models/daily_closing.h"
#include "models/date_time.h"
#include "models/expense.h"
#include "models/order.h"
#include "models/purchase.h"

// The three day reports for the receipt printer: the X report (a reading of today), the Z
// report (the same reading for a day just closed, with its drawer count) and today's
// item-wise sales. Pure functions over the cached lists of the application state.
//
// A record belongs to a day when its created_at lies in [00:00:00 of the day, 00:00:00 of the
// next day): nothing of the day's last second is lost, and the close of day counts the same.
namespace day_reports {

bool inDay(const DateTime& createdAt, const QDate& day);

QString generateXReportText(const QList<Order>& orders, const QList<Purchase>& purchases,
                            const QList<Expense>& expenses, const DateTime& printedAt);

// Sales, purchases and expenses as the closing stored them; cash, card, VAT and cost of
// goods from the completed orders of the closing's day. A second close of a day covers what
// was stamped after `since`, the first close's moment, and says so under "Closed At".
QString generateZReportText(const DailyClosing& closing, const QList<Order>& orders,
                            const std::optional<DateTime>& since = {});

QString generateItemWiseTodayText(const QList<Order>& orders, const DateTime& printedAt);

}  // namespace day_reports
