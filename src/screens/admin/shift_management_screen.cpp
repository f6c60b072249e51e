/*
 * Runs a cash drawer shift on one screen: opening it with a starting float, showing its figures,
 * counting and closing it, and listing the recorded shifts. The constructor builds the widgets
 * once; after that _redraw writes the state and the language's words into them whenever AppState
 * reports a change. _loadMetrics reads the figures on a store worker and calls _redraw again when
 * they arrive, and _metricsShiftId tells which shift they belong to. Printing a draft and closing
 * both need those figures and take the counted cash from _countedCash.
 */
#include "shift_management_screen.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "models/money.h"
#include "services/printing/shift_report_text.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/bilingual_label.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

// The status text of a shift that is still open. It is compared letter for letter with
// Shift::status, so it stays untranslated; the words "Open" shown on the screen are separate
// literals.
const QString kOpen = QStringLiteral("Open");

// The time alone, for the line about the open shift; the history rows use dateTimeText, since they
// can lie on different days.
QString hhmm(const DateTime& t) {
    return t.toQDateTime().toString(QStringLiteral("HH:mm"));
}

QString dateTimeText(const DateTime& t) {
    return t.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The colour of a shift's mark: green while it is open.
QColor statusColor(const Shift& shift) {
    return shift.status == kOpen ? Theme::positive() : Theme::inactive();
}

// Shows `text` under a field, or hides the line for an empty text.
void showFieldError(QLabel* line, const QString& text) {
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

}  // namespace

// Builds both cards and the history once and switches between the cards by visibility alone. Texts
// that go through Kit::pick are left empty here and are written by _redraw, so a change of
// language needs no rebuilding.
ShiftManagementScreen::ShiftManagementScreen(AppState& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("ShiftManagementScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    _header = new QBoxLayout(QBoxLayout::LeftToRight);
    _header->addWidget(
        new BilingualLabel(state, QStringLiteral("Drawer Shift Management"),
                           QStringLiteral("إدارة الورديات والصندوق"), Kit::TextRole::Title),
        1);
    _chip = Kit::pill(QString(), Kit::Tone::Negative, QStringLiteral("shiftChip"));
    _header->addWidget(_chip, 0, Qt::AlignLeft);
    column->addLayout(_header);

    // One card at a time, each at its own height.
    _startCard = _buildStartCard();
    _activeCard = _buildActiveCard();
    column->addWidget(_startCard);
    column->addWidget(_activeCard);
    column->addWidget(_buildHistoryCard(), 1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the horizontal bar off, content wider than the window could not be scrolled to. That is
    // why _arrange stacks the rows and halves the tile columns on narrow widths.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);

    // _redraw writes to widgets made by all three build functions, so the connection and the first
    // call have to come after them.
    connect(&_state, &AppState::changed, this, &ShiftManagementScreen::_redraw);
    _redraw();
}

QWidget* ShiftManagementScreen::_buildStartCard() {
    QFrame* frame = Kit::card(Kit::CardKind::Group);
    auto* column = new QVBoxLayout(frame);
    column->addWidget(new BilingualLabel(_state, QStringLiteral("Open New Drawer Shift"),
                                         QStringLiteral("فتح وردية جديدة"),
                                         Kit::TextRole::Heading));
    auto* hint = new BilingualLabel(
        _state,
        QStringLiteral("Enter the starting cash float inside the drawer to begin tracking sales."),
        QStringLiteral("أدخل الرصيد الافتتاحي المتاح بالصندوق لبدء تسجيل المعاملات."),
        Kit::TextRole::Muted);
    hint->setWordWrap(true);
    column->addWidget(hint);
    _floatController = new NumberField(QString(), QStringLiteral("shiftFloat"));
    _floatController->setText(QStringLiteral("0.00"));
    // The hint only suggests a keypad to an on-screen keyboard and does not restrict what can be
    // typed, so _startShift still checks the text.
    _floatController->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(_floatController);
    _floatError = Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("shiftFloatError"));
    _floatError->hide();
    column->addWidget(_floatError);
    _start = new BusyButton(QString(), Kit::ButtonVariant::Primary, QStringLiteral("startShift"));
    _start->setIcon(Icons::icon(Icon::Play, Theme::ink()));
    // The button gets the future of the start, and so can tell when the store has answered.
    _start->setAction([this] { return _startShift(); });
    column->addWidget(_start, 0, Qt::AlignLeft);
    return frame;
}

// Makes one figure tile and hands its amount label back through `amount`, so that _redraw can
// write to it later. The tile is not laid out here: it is appended to _tileWidgets, and _arrange
// gives it its cell and thereby its parent. The order of the calls is therefore the order on the
// screen.
QWidget* ShiftManagementScreen::_metricBox(const QString& en, const QString& ar, QLabel*& amount,
                                           const QString& amountName) {
    QFrame* tile = Kit::card(Kit::CardKind::Figure);
    auto* column = new QVBoxLayout(tile);
    auto* label = new BilingualLabel(_state, en, ar, Kit::TextRole::Caption);
    // One line, cut rather than widening the tile.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(label);
    amount = Kit::label(Money::aed(0.0), Kit::TextRole::Heading, amountName);
    column->addWidget(amount);
    _tileWidgets.append(tile);
    return tile;
}

QWidget* ShiftManagementScreen::_buildActiveCard() {
    QFrame* frame = Kit::card(Kit::CardKind::Group);
    auto* column = new QVBoxLayout(frame);
    _activeHead = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* heading = new QVBoxLayout;
    heading->addWidget(
        new BilingualLabel(_state, QStringLiteral("Active Shift Operational Metrics"),
                           QStringLiteral("تفاصيل الوردية الحالية"), Kit::TextRole::Heading));
    _cashierLine = Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("shiftCashier"));
    heading->addWidget(_cashierLine);
    _activeHead->addLayout(heading, 1);
    _draft = Kit::button(QString(), Kit::ButtonVariant::Secondary, QStringLiteral("printDraft"));
    _draft->setIcon(Icons::icon(Icon::Printer, Theme::ink()));
    connect(_draft, &QPushButton::clicked, this, &ShiftManagementScreen::_printDraft);
    _activeHead->addWidget(_draft, 0, Qt::AlignTop | Qt::AlignLeft);
    column->addLayout(_activeHead);

    // The grid stays empty until the first resize event, when _arrange places the four tiles.
    _tiles = new QGridLayout;
    _metricBox(QStringLiteral("Starting Float"), QStringLiteral("صندوق البداية"), _floatAmount,
               QStringLiteral("shiftFloatAmount"));
    _metricBox(QStringLiteral("Cash Sales (+)"), QStringLiteral("مبيعات الكاش"), _cashAmount,
               QStringLiteral("shiftCashSales"));
    Kit::setTone(_cashAmount, Kit::Tone::Positive);
    _metricBox(QStringLiteral("Card Sales"), QStringLiteral("مبيعات الشبكة"), _cardAmount,
               QStringLiteral("shiftCardSales"));
    Kit::setTone(_cardAmount, Kit::Tone::Info);
    _metricBox(QStringLiteral("Paid Expenses (-)"), QStringLiteral("المصروفات من الصندوق"),
               _expensesAmount, QStringLiteral("shiftPaidExpenses"));
    Kit::setTone(_expensesAmount, Kit::Tone::Negative);
    column->addLayout(_tiles);

    QFrame* box = Kit::card(Kit::CardKind::Figure);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->addWidget(
        new BilingualLabel(_state, QStringLiteral("Expected Drawer Cash Balance:"),
                           QStringLiteral("النقد المتوقع بالدرج:"), Kit::TextRole::Bold),
        1);
    _expected = Kit::label(QString(), Kit::TextRole::Title, QStringLiteral("shiftExpected"));
    Kit::setTone(_expected, Kit::Tone::Positive);
    boxRow->addWidget(_expected);
    column->addWidget(box);

    _countRow = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* actualColumn = new QVBoxLayout;
    _actualCashController = new NumberField(QString(), QStringLiteral("shiftActualCash"));
    _actualCashController->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    actualColumn->addWidget(_actualCashController);
    _actualError = Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("shiftActualError"));
    _actualError->hide();
    actualColumn->addWidget(_actualError);
    // Pushes the field and its error line to the top, level with the notes field beside them, when
    // the row is taller than they are.
    actualColumn->addStretch();
    _countRow->addLayout(actualColumn, 1);
    _notesController = new TextField(QString(), QStringLiteral("shiftNotes"));
    _countRow->addWidget(_notesController, 1, Qt::AlignTop);
    column->addLayout(_countRow);

    _close = new BusyButton(QString(), Kit::ButtonVariant::Danger, QStringLiteral("closeShift"));
    _close->setIcon(Icons::icon(Icon::Power, Theme::ink()));
    // The future from _closeShift ends with the confirmation dialog, not with the click.
    _close->setAction([this] { return _closeShift(); });
    column->addWidget(_close);
    return frame;
}

// The columns read _shifts by row number each time a cell is drawn, and pick their words at that
// moment. The table's row count must therefore match _shifts, which _redraw sees to.
QWidget* ShiftManagementScreen::_buildHistoryCard() {
    QFrame* frame = Kit::card(Kit::CardKind::Group);
    auto* column = new QVBoxLayout(frame);
    column->addWidget(new BilingualLabel(_state, QStringLiteral("Shift Reconciliation Log History"),
                                         QStringLiteral("سجل الورديات السابقة"),
                                         Kit::TextRole::Heading));
    _history = new DataTable;
    _history->setObjectName(QStringLiteral("shiftHistory"));
    _history->setEmptyText(QStringLiteral("No shifts recorded / لا توجد ورديات مسجلة"));
    // Room for the three lines of the first column: user name, times and starting cash.
    _history->setRowHeight(76);
    _history->setMinimumHeight(260);
    TableColumn who = TableColumn::textColumn(QString(), 360, [this](int r) {
        const Shift& s = _shifts.at(r);
        QString times = Kit::pick(_state, QStringLiteral("Open"), QStringLiteral("البداية")) +
                        QStringLiteral(": ") + dateTimeText(s.start_time) + u' ';
        // An open shift has no end time yet, so its row shows the opening time only.
        if (s.end_time) {
            times += QStringLiteral(" | ") +
                     Kit::pick(_state, QStringLiteral("Close"), QStringLiteral("الإغلاق")) +
                     QStringLiteral(": ") + dateTimeText(*s.end_time);
        }
        return s.username + u'\n' + times + u'\n' +
               Kit::pick(_state, QStringLiteral("Start"), QStringLiteral("افتتاح")) +
               QStringLiteral(": ") + Money::aed(s.starting_cash);
    });
    who.decoration = [this](int r) {
        return Icons::pixmap(Icon::Wallet, statusColor(_shifts.at(r)), 24);
    };
    TableColumn status =
        TableColumn::textColumn(QString(), 90, [this](int r) { return _shifts.at(r).status; });
    status.bold = true;
    status.color = [this](int r) { return statusColor(_shifts.at(r)); };
    TableColumn end = TableColumn::numberColumn(QString(), 170, [this](int r) {
        const Shift& s = _shifts.at(r);
        // Without an ending count the cell stays empty rather than showing a zero, which would
        // read as an empty drawer.
        if (!s.ending_cash) return QString();
        return Kit::pick(_state, QStringLiteral("End"), QStringLiteral("إغلاق")) +
               QStringLiteral(": ") + Money::aed(*s.ending_cash);
    });
    _history->setColumns({who, status, end});
    column->addWidget(_history, 1);
    return frame;
}

// ---- Reading and showing ----------------------------------------------------------------------

void ShiftManagementScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and start no read. The others do, because _redraw skips reading while the screen is hidden
    // and the figures may have fallen behind.
    if (!event->spontaneous()) _loadMetrics();
}

void ShiftManagementScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _arrange();
}

// Fits the screen to its own width; each row has its own limit, as their contents differ in
// length. At 620 wide, for example, the header and the count row stay side by side, while the head
// of the active card is stacked and the tiles stand in two columns.
void ShiftManagementScreen::_arrange() {
    const int w = width();
    _header->setDirection(w > 500 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _activeHead->setDirection(w > 650 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _countRow->setDirection(w > 600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int columns = w > 700 ? 4 : 2;
    for (int i = 0; i < _tileWidgets.size(); ++i) {
        // Adding a widget that already sits in the grid moves it, so nothing has to be removed
        // first. The last tile (i = 3) goes to row 0, column 3 with four columns, and to row 1,
        // column 1 with two.
        _tiles->addWidget(_tileWidgets.at(i), i / columns, i % columns);
    }
}

// Starts reading the open shift's figures and returns at once; the result is stored and shown in
// the callback. Until then the earlier figures stay in _metrics, so a reload within the same shift
// does not blank the tiles.
void ShiftManagementScreen::_loadMetrics() {
    // Raised before the check for an open shift, so that a read still running for a shift closed
    // meanwhile is dropped as well and cannot bring its figures back.
    const quint64 generation = ++_metricsGeneration;
    if (!_state.activeShift) {
        _metrics.reset();
        _metricsShiftId.reset();
        return;
    }
    // The worker and the callback each keep a copy, because _state.activeShift can change or
    // become empty while the read runs.
    const Shift shift = *_state.activeShift;
    // Noted when the read starts, not when it ends: a reload that comes in between leaves
    // reloadCount different, and _redraw then reads again.
    _seenReload = _state.reloadCount;
    onFinished(
        _state.onStoreWorker([shift] { return DatabaseHelper::instance().getShiftMetrics(shift); }),
        this, [this, generation, shift](const QFuture<ShiftMetrics>& done) {
            if (generation != _metricsGeneration) return;  // a newer read is on its way
            try {
                // result() rethrows what the worker threw, before either member is assigned. The
                // figures and the shift id thus change together, and _redraw can rely on the id to
                // tell whose figures it holds.
                _metrics = done.result();
                _metricsShiftId = shift.id;
            } catch (const std::exception& e) {
                MessageBar::show(
                    this, QStringLiteral("Error loading shift figures: ") + Kit::errorText(e),
                    Theme::error());
            }
            _redraw();
        });
}

// Brings every widget in line with the state. It runs on each AppState::changed and after each
// read of the figures, so it must leave alone what the user has typed. It may itself start a read
// through _loadMetrics, whose callback calls it again.
void ShiftManagementScreen::_redraw() {
    const std::optional<Shift>& active = _state.activeShift;
    const bool open = active.has_value();
    _chip->setText(
        QStringLiteral("● ") +
        (open ? Kit::pick(_state, QStringLiteral("Active Shift Open"),
                          QStringLiteral("وردية مفتوحة"))
              : Kit::pick(_state, QStringLiteral("Shift Closed"), QStringLiteral("الصندوق مغلق"))));
    Kit::setTone(_chip, open ? Kit::Tone::Positive : Kit::Tone::Negative);
    _startCard->setVisible(!open);
    _activeCard->setVisible(open);

    _floatController->setCaption(Kit::pick(_state, QStringLiteral("Starting Float Cash (AED)"),
                                           QStringLiteral("الرصيد الافتتاحي (AED)")));
    Kit::setButtonText(_start, Kit::pick(_state, QStringLiteral("Start Active Shift"),
                                         QStringLiteral("بدء الوردية")));
    Kit::setButtonText(_draft, Kit::pick(_state, QStringLiteral("Print Draft Report"),
                                         QStringLiteral("طباعة مسودة")));
    _actualCashController->setCaption(Kit::pick(_state,
                                                QStringLiteral("Actual Cash in Drawer (AED) *"),
                                                QStringLiteral("النقد الفعلي بالصندوق (AED) *")));
    _notesController->setCaption(Kit::pick(_state, QStringLiteral("Shift Closing Notes"),
                                           QStringLiteral("ملاحظات إغلاق الوردية")));
    Kit::setButtonText(_close, Kit::pick(_state, QStringLiteral("Close & Reconcile Active Shift"),
                                         QStringLiteral("إغلاق وتسوية الوردية")));

    // The figures follow every reload (a sale, an expense) and a new shift.
    if (isVisible() && (_state.reloadCount != _seenReload ||
                        (active && active->id != _metricsShiftId) || (!active && _metrics))) {
        // Without an open shift this only drops the figures of the closed one. With a new shift
        // the ids differ, also when _metricsShiftId is still empty.
        _loadMetrics();
    }
    // The id is compared because _metrics may still hold the previous shift's figures while the
    // new ones are being read; those must not be shown, printed or filled in as the count.
    const bool ready = open && _metrics && _metricsShiftId == active->id;
    if (open) {
        _cashierLine->setText(
            Kit::pick(_state, QStringLiteral("Cashier"), QStringLiteral("الموظف")) +
            QStringLiteral(": ") + active->username + QStringLiteral(" | ") +
            Kit::pick(_state, QStringLiteral("Opened"), QStringLiteral("البداية")) +
            QStringLiteral(": ") + hhmm(active->start_time));
        // The starting float is known from the shift itself and can be shown at once. The zeros
        // are only placeholders: the other figures show "…" until they have been read.
        const ShiftMetrics m = ready ? *_metrics : ShiftMetrics{active->starting_cash, 0, 0, 0};
        _floatAmount->setText(Money::aed(m.startingFloat));
        _cashAmount->setText(ready ? Money::aed(m.cashSales) : QStringLiteral("…"));
        _cardAmount->setText(ready ? Money::aed(m.cardSales) : QStringLiteral("…"));
        _expensesAmount->setText(ready ? Money::aed(m.paidExpenses) : QStringLiteral("…"));
        _expected->setText(ready ? Money::aed(m.expectedCash()) : QStringLiteral("…"));
        // An empty count shows the expected cash; so does a count the screen filled in itself
        // and nobody touched since, so it never shows the figure of an earlier sale.
        const QString shown = _actualCashController->text();
        // If 150.00 was filled in and the expected cash becomes 170.00, the field still equals
        // _prefilledCount and changes to 170.00. A typed 149.50 differs from it and stays.
        if (ready && (shown.isEmpty() || shown == _prefilledCount)) {
            _prefilledCount = Money::twoDecimals(m.expectedCash());
            _actualCashController->setText(_prefilledCount);
        }
    }
    _draft->setEnabled(ready);
    // A redraw can arrive while the question is open or the close is running; the enabled state of
    // a busy button is left to the button.
    if (!_close->isBusy()) _close->setEnabled(ready);

    if (_shifts != _state.shiftsHistory) {
        // Copied before the rows are reset, since the column functions index _shifts and would
        // otherwise read the old list with the new row count.
        _shifts = _state.shiftsHistory;
        _history->resetRows(static_cast<int>(_shifts.size()));
    } else {
        // The shifts are the same, but their cells contain words that depend on the language, so
        // they are drawn again.
        _history->refreshRows();
    }
}

// ---- Actions ------------------------------------------------------------------------------------

QFuture<void> ShiftManagementScreen::_startShift() {
    // Checks the text step by step and asks the state to open the shift only when all checks pass.
    // The prefilled "0.00" is accepted, as an empty drawer is a valid start; "-5" is refused. A
    // refused entry returns a default QFuture, which Qt treats as already finished.
    const QString text = _floatController->text();
    if (text.isEmpty()) {
        showFieldError(_floatError, QStringLiteral("Required"));
        return {};
    }
    const std::optional<double> value = _floatController->value();
    if (!value) {
        showFieldError(_floatError, QStringLiteral("Invalid number"));
        return {};
    }
    if (*value < 0) {
        showFieldError(_floatError, QStringLiteral("Cannot be negative"));
        return {};
    }
    showFieldError(_floatError, QString());
    QFuture<void> started = _state.startShift(*value);
    onFinished(started, this, [this](QFuture<void> done) {
        try {
            // The future has already ended here, so this does not block; it is called because it
            // rethrows the exception of a failed start.
            done.waitForFinished();
            MessageBar::show(this, Kit::pick(_state, QStringLiteral("Shift opened successfully"),
                                             QStringLiteral("تم فتح الوردية بنجاح")));
        } catch (const std::exception& e) {
            MessageBar::show(this, Kit::errorText(e), Theme::error());
        }
    });
    return started;
}

// Gives the count used for the draft and for the close, and shows or clears the field's error line
// on the way. No value means that the caller has to stop.
std::optional<double> ShiftManagementScreen::_countedCash() {
    const QString text = _actualCashController->text().trimmed();
    if (text.isEmpty()) {
        showFieldError(_actualError, QString());
        // An empty field means that the drawer holds what is expected, the same figure _redraw
        // would fill in. Without figures there is nothing to assume, hence no value.
        return _metrics ? std::optional<double>(_metrics->expectedCash()) : std::nullopt;
    }
    const std::optional<double> value = _actualCashController->value();
    if (!value) {
        showFieldError(_actualError, QStringLiteral("Invalid number"));
        return std::nullopt;
    }
    if (*value < 0) {
        showFieldError(_actualError, QStringLiteral("Cannot be negative"));
        return std::nullopt;
    }
    showFieldError(_actualError, QString());
    return value;
}

// Shared by the draft and the closing report, so both have the same form. The notes come from
// `shift`, so callers set them first, and the report carries the time of this call.
void ShiftManagementScreen::_printShiftReport(const Shift& shift, const ShiftMetrics& metrics,
                                              double actualCash) {
    _state.printText(
        shift_report_text::generateShiftReportText(shift, metrics, actualCash, DateTime::now()));
}

// Prints the report with the current count and notes but stores nothing; the shift stays open and
// the fields keep their contents.
void ShiftManagementScreen::_printDraft() {
    if (!_state.activeShift || !_metrics) return;
    const std::optional<double> actual = _countedCash();
    if (!actual) return;
    // A copy, so that notes not yet final do not get into the state's open shift.
    Shift shift = *_state.activeShift;
    shift.notes = _notesController->text();
    _printShiftReport(shift, *_metrics, *actual);
    MessageBar::show(this, Kit::pick(_state, QStringLiteral("Shift report sent to print queue"),
                                     QStringLiteral("تم إرسال التقرير للمحاكاة")));
}

// Checks the count, then asks for confirmation and returns before the answer is known. The
// returned future ends when the dialog does, whether the user cancelled or the shift was closed.
// If a check fails, no dialog opens and the future is already finished.
QFuture<void> ShiftManagementScreen::_closeShift() {
    if (!_state.activeShift || !_metrics) return {};
    const std::optional<double> actual = _countedCash();
    if (!actual) return {};
    Shift shift = *_state.activeShift;
    // The notes go with the closed shift and on its report.
    shift.notes = _notesController->text();
    // Figures and count are fixed before the question is asked. A reload while the dialog is open
    // then changes neither the report's figures nor the count handed to closeShift, so the two
    // agree.
    const ShiftMetrics metrics = *_metrics;
    const double counted = *actual;
    // Shared because this function still needs the promise for its future, while the dialog's
    // handler has to keep it alive after the function has returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* dialog = ConfirmDialog::ask(
        this,
        Kit::pick(_state, QStringLiteral("Confirm Shift Closing"),
                  QStringLiteral("تأكيد إغلاق الوردية")),
        Kit::pick(_state,
                  QStringLiteral("Are you sure you want to close the active shift and reconcile "
                                 "drawer balances?"),
                  QStringLiteral("هل أنت متأكد من إغلاق الوردية الحالية وتسوية أرصدة الخزينة؟")),
        Kit::pick(_state, QStringLiteral("Close Shift"), QStringLiteral("إغلاق الوردية")),
        Kit::pick(_state, QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
        [this, shift, metrics, counted]() -> QFuture<void> {
            _printShiftReport(shift, metrics, counted);
            // The notes were set from the field above, so they are present here, if perhaps empty.
            QFuture<void> closed = _state.closeShift(counted, shift.notes.value_or(QString()));
            onFinished(closed, this, [this](QFuture<void> done) {
                try {
                    done.waitForFinished();
                } catch (...) {
                    return;  // the dialog shows why
                }
                // Reached only once the close has succeeded, so after a failure the typed count
                // and notes are still there for another try. The emptied count lets _redraw fill
                // in the next shift's expected cash, and the notes do not carry over to it.
                _actualCashController->clear();
                _notesController->clear();
                MessageBar::show(
                    this, Kit::pick(_state,
                                    QStringLiteral("Shift closed and drawer balance reconciled "
                                                   "successfully"),
                                    QStringLiteral("تم إغلاق الوردية وتسوية الحسابات بنجاح")));
            });
            return closed;
        });
    dialog->setObjectName(QStringLiteral("ConfirmShiftClose"));
    // The close button waits until the question is answered and the close has ended.
    connect(dialog, &QDialog::finished, this, [promise] { promise->finish(); });
    return promise->future();
}
