#pragma once

#include <QDate>
#include <QString>
#include <functional>

class CardDialog;
class QWidget;

// The calendars of the forms, each in a card dialog over the window of `owner`. Only a day
// (or range) confirmed by the user reaches `picked`; cancelling calls nothing.

// One day, starting at `initial`, between `first` and `last`.
CardDialog* pickDay(QWidget* owner, const QDate& initial, const QDate& first, const QDate& last,
                    std::function<void(const QDate&)> picked);

// What a period picker says: a title over the calendars (none by default) and its buttons.
struct DateRangeTexts {
    QString title;
    QString confirm = QStringLiteral("OK");
    QString cancel = QStringLiteral("Cancel");
};

// A period of whole days: a start and an end calendar, starting at `start` and `end`. A start
// after the end is swapped with it.
CardDialog* pickDateRange(QWidget* owner, const QDate& start, const QDate& end,
                          std::function<void(const QDate& first, const QDate& last)> picked,
                          const QDate& first = QDate(2000, 1, 1),
                          const QDate& last = QDate(2100, 1, 1), const DateRangeTexts& texts = {});
