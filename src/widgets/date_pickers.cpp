/*
 * Opens a card dialog for choosing one day or a period and returns it without waiting; the choice
 * arrives later through the `picked` callback. Both pickers take the same steps: calendarIn makes
 * each calendar, fitCard widens the card to hold them, and buttonsOf adds the foot. Content must
 * be added before the buttons, because the card's layout stacks items in the order they come.
 * Cancel only rejects the dialog, so `picked` is reached only from the handlers that the two
 * pickers connect themselves.
 */
#include "date_pickers.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "card_dialog.h"
#include "kit.h"

namespace {

QCalendarWidget* calendarIn(QWidget* parent, const QString& name, const QDate& selected,
                            const QDate& first, const QDate& last) {
    auto* calendar = new QCalendarWidget(parent);
    calendar->setObjectName(name);
    // The range is set before the selection, which is then held inside it: with a last day of 31
    // December, asking for 10 January of the next year selects 31 December.
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(selected);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Sized after the theme's fonts and paddings are applied: a card narrower than the days
    // would scroll them, cutting Friday in half and hiding Saturday.
    calendar->ensurePolished();
    // The day columns cannot shrink below the view's smallest section, which grows with the
    // type family: the calendar is at least as wide as seven of them.
    if (auto* days = calendar->findChild<QTableView*>()) {
        // With a smallest section of 40 and a frame of 1 this gives 7 * 40 + 2 * 1 + 2 = 284,
        // which wins over a size hint of 250 but not over one of 300.
        const int week =
            7 * days->horizontalHeader()->minimumSectionSize() + 2 * days->frameWidth() + 2;
        calendar->setMinimumWidth(qMax(calendar->minimumSizeHint().width(), week));
    }
    return calendar;
}

// The card holds whole calendars: as wide as `width`, or as `content` asks.
void fitCard(CardDialog* dialog, int width, const QSize& content) {
    const QMargins m = dialog->cardLayout()->contentsMargins();
    // The margins are added because the content lies inside them: content 700 wide with margins of
    // 24 on each side needs 748, so a `width` of 720 gives way.
    dialog->card()->setFixedWidth(qMax(width, content.width() + m.left() + m.right()));
}

// Cancel and OK at the foot of `dialog`; OK runs `choose`.
QPushButton* buttonsOf(CardDialog* dialog, const QString& prefix,
                       const QString& cancelText = QStringLiteral("Cancel"),
                       const QString& confirmText = QStringLiteral("OK")) {
    auto* cancel = Kit::button(cancelText, Kit::ButtonVariant::Secondary,
                               prefix + QStringLiteral("Cancel"), dialog->card());
    auto* ok = Kit::button(confirmText, Kit::ButtonVariant::Primary, prefix + QStringLiteral("Ok"),
                           dialog->card());
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    dialog->cardLayout()->addLayout(row);
    // OK is returned unconnected, since each picker reads its calendars differently; the caller
    // must connect it or a click does nothing.
    return ok;
}

}  // namespace

CardDialog* pickDay(QWidget* owner, const QDate& initial, const QDate& first, const QDate& last,
                    std::function<void(const QDate&)> picked) {
    auto* dialog = new CardDialog(owner, true, 380);
    dialog->setObjectName(QStringLiteral("datePicker"));
    auto* calendar =
        calendarIn(dialog->card(), QStringLiteral("datePickerCalendar"), initial, first, last);
    dialog->cardLayout()->addWidget(calendar);
    fitCard(dialog, 380, calendar->sizeHint());
    QPushButton* ok = buttonsOf(dialog, QStringLiteral("datePicker"));
    // The day is read while the dialog is still open, and `picked` runs after it has been
    // accepted. Each of the two connections below keeps its own copy of this closure, and an empty
    // `picked` is skipped because calling it would throw.
    auto choose = [dialog, calendar, picked = std::move(picked)] {
        const QDate day = calendar->selectedDate();
        dialog->accept();
        if (picked) picked(day);
    };
    QObject::connect(ok, &QPushButton::clicked, dialog, choose);
    // Enter or a double click on a day confirms it like OK; merely selecting another day does not
    // close the dialog.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, choose);
    dialog->open();
    return dialog;
}

CardDialog* pickDateRange(QWidget* owner, const QDate& start, const QDate& end,
                          std::function<void(const QDate&, const QDate&)> picked,
                          const QDate& first, const QDate& last, const DateRangeTexts& texts) {
    auto* dialog = new CardDialog(owner, true, 720);
    dialog->setObjectName(QStringLiteral("dateRangePicker"));
    if (!texts.title.isEmpty()) {
        auto* title = Kit::label(texts.title, Kit::TextRole::Heading,
                                 QStringLiteral("dateRangeTitle"), dialog->card());
        title->setWordWrap(true);
        dialog->cardLayout()->addWidget(title);
    }
    auto* row = new QHBoxLayout;
    QCalendarWidget* calendars[2];
    const QString captions[2] = {QStringLiteral("From / من"), QStringLiteral("To / إلى")};
    // The three arrays run in parallel: index 0 is the start and index 1 the end, and the OK
    // handler relies on that order.
    const QString names[2] = {QStringLiteral("dateRangeStart"), QStringLiteral("dateRangeEnd")};
    const QDate initial[2] = {start, end};
    for (int i = 0; i < 2; ++i) {
        auto* column = new QVBoxLayout;
        column->addWidget(Kit::label(captions[i], Kit::TextRole::Caption, {}, dialog->card()));
        calendars[i] = calendarIn(dialog->card(), names[i], initial[i], first, last);
        column->addWidget(calendars[i]);
        row->addLayout(column);
    }
    dialog->cardLayout()->addLayout(row);
    // Measured only now, when both columns are in the row, so the hint covers the two calendars
    // side by side.
    fitCard(dialog, 720, row->sizeHint());
    QPushButton* ok = buttonsOf(dialog, QStringLiteral("dateRange"), texts.cancel, texts.confirm);
    // The calendar pointers are captured one by one because the local array is gone by the time OK
    // is clicked. Only OK confirms here: activating a day in one calendar leaves the dialog open
    // for the other.
    QObject::connect(ok, &QPushButton::clicked, dialog,
                     [dialog, from = calendars[0], to = calendars[1], picked = std::move(picked)] {
                         QDate a = from->selectedDate(), b = to->selectedDate();
                         // From the 20th to the 3rd is reported as the 3rd to the 20th; two equal
                         // days pass through as a period of one day.
                         if (b < a) std::swap(a, b);
                         dialog->accept();
                         if (picked) picked(a, b);
                     });
    dialog->open();
    return dialog;
}
