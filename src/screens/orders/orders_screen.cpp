/*
 * Reads the orders of a period from the store on a worker, keeps them in _loaded, narrows them by
 * status in memory and shows them as cards. The clicked card's order becomes _selected, which
 * drives the receipt and its buttons. Methods change these members first and then call the
 * _refresh methods, which redraw from them. A load starts only while the screen is visible, and a
 * counter drops results that a newer load has overtaken. Editing and deleting wait for a
 * supervisor check and go on in callbacks, so they carry copies of the order or its id.
 */
#include "orders_screen.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "models/money.h"
#include "screens/admin/pin_verify_dialog.h"
#include "services/database_helper.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/date_pickers.h"
#include "widgets/document_view.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

// Both values serve as item data of the status box and are compared with the filter or the order
// status, so they must stay apart from the bilingual labels. This one must also equal the initial
// value of _statusFilter in the header.
const QString kAll = QStringLiteral("All");
const QString kCancelled = QStringLiteral("Cancelled");

// The large filled buttons of the screen's controls.
QPushButton* actionButton(const QString& text, Kit::ButtonVariant variant,
                          const QString& objectName, QWidget* parent) {
    auto* b = Kit::button(text, variant, objectName, parent);
    Kit::setButtonSize(b, Kit::ButtonSize::Large);
    return b;
}

// The local day window of a period: its start date's midnight to the midnight after its end
// date (the store reads it half-open, so the whole last day is in it).
std::pair<DateTime, DateTime> dayWindow(const QDateTime& start, const QDateTime& end) {
    // The time of day is dropped from both ends. A period from 1 March 18:30 to 3 March 09:00
    // gives 1 March 00:00 to 4 March 00:00, so orders from before 18:30 on the first day are
    // listed too.
    return {DateTime::fromDate(start.date()), DateTime::fromDate(end.date().addDays(1))};
}

// One invoice of the list: number and total, then date, type and payment method.
class InvoiceCard : public QPushButton {
public:
    InvoiceCard(const Order& order, QWidget* parent) : QPushButton(parent) {
        // _refreshMarks finds the selected card by this name, so its format must match the one
        // built there. An order without an id is named with 0.
        setObjectName(QStringLiteral("invoiceCard_%1").arg(order.id.value_or(0)));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // With a fixed vertical policy the card's height is exactly its sizeHint(), which is why
        // that is overridden below.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Kit::setCardKind(this, Kit::CardKind::Choice);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(6);
        auto addRow = [&](QLabel* left, QLabel* right) {
            auto* row = new QHBoxLayout;
            // The labels let the mouse through, so that hovering and clicking on the text count
            // for the button beneath.
            for (QLabel* label : {left, right})
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(left, 1);
            row->addWidget(right);
            column->addLayout(row);
        };
        addRow(Kit::label(QStringLiteral("Invoice #_%1").arg(order.id.value_or(0)),
                          Kit::TextRole::Strong, {}, this),
               Kit::label(Money::aed(order.total), Kit::TextRole::Strong,
                          QStringLiteral("invoiceTotal"), this));
        auto* method = Kit::label(order.payment_method.value_or(QStringLiteral("Unpaid")),
                                  Kit::TextRole::Bold, QStringLiteral("invoiceMethod"), this);
        // The colour follows the order status, not the payment: only a cancelled order is red,
        // whatever the method text says.
        Kit::setTone(method, order.status == kCancelled ? Kit::Tone::Red : Kit::Tone::Green);
        addRow(
            Kit::label(order.created_at.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                           QStringLiteral(" | ") + order.order_type,
                       Kit::TextRole::Detail, {}, this),
            method);
    }
    // A button measures its own text; this one is as big as its two lines.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    // Taken from the layout for the same reason: the button's own text is empty, so its own
    // minimum would ignore the labels.
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

// A confirmation of this screen: the kit's, under the names the screen's callers know.
ConfirmDialog* ask(QWidget* screen, const QString& objectName, const QString& title,
                   const QString& text, const QString& confirmText, const QString& cancelText,
                   ConfirmDialog::Action action, Kit::ButtonVariant variant) {
    ConfirmDialog* dialog = ConfirmDialog::ask(screen, title, text, confirmText, cancelText,
                                               std::move(action), variant);
    // The names are set on the finished dialog, replacing any that the kit gave it, so the accept
    // button is found under one name in each confirmation of this screen.
    dialog->setObjectName(objectName);
    dialog->confirmButton()->setObjectName(QStringLiteral("confirmAccept"));
    return dialog;
}

}  // namespace

// Upper-casing comes first because the pattern knows only capital letters. " inv-0042 " becomes
// "INV-0042", captures "0042" and gives 42; "17" has no prefix and is converted whole. "INV"
// alone, or a number too large for 64 bits, fails the conversion and gives none.
std::optional<qint64> OrdersScreen::parseInvoiceId(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("INV-?([0-9]+)"));
    const QString upper = text.trimmed().toUpper();
    const QRegularExpressionMatch match = pattern.match(upper);
    const QString number = match.hasMatch() ? match.captured(1) : upper;
    bool ok = false;
    const qint64 id = number.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return id;
}

// Only a reference to the state is kept, so the state must outlive the screen. No orders are read
// here: the first load comes from showEvent, and until then the list shows its empty page.
OrdersScreen::OrdersScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _periodStart(QDateTime::currentDateTime().addSecs(-7 * 24 * 3600)),
      _periodEnd(QDateTime::currentDateTime()) {
    setObjectName(QStringLiteral("OrdersScreen"));
    Kit::setSurface(this, Kit::Surface::Screen);

    // Both sections are built without a parent and get one when _applyLayout places them. They
    // must exist before that call, which also writes the period button's text through
    // _refreshTexts.
    _listSection = _buildOrderListSection();
    _controlSection = _buildOrderControlSection();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The two hosts share the root layout, and _applyLayout keeps just one of them visible. The
    // sections move between them rather than being built twice.
    _wideHost = new QWidget(this);
    auto* row = new QHBoxLayout(_wideHost);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("ordersTabs"));
    _tabs->setDocumentMode(true);
    root->addWidget(_wideHost);
    root->addWidget(_tabs);
    _applyLayout();

    connect(&_state, &AppState::changed, this, &OrdersScreen::_onStateChanged);
    _refreshTexts();
    _refreshList();
    _refreshControl();
}

// Filters the loaded orders without going back to the store. The comparison is exact, so an order
// with a status other than the two offered in the box appears only under "All".
QList<Order> OrdersScreen::visibleOrders() const {
    if (_statusFilter == kAll) return _loaded;
    QList<Order> out;
    for (const Order& o : _loaded)
        if (o.status == _statusFilter) out << o;
    return out;
}

QWidget* OrdersScreen::_buildOrderListSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("ordersListSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* scan =
        actionButton(QStringLiteral("Scan Invoice Barcode / مسح باركود الفاتورة"),
                     Kit::ButtonVariant::Primary, QStringLiteral("scanInvoiceButton"), section);
    scan->setIcon(Icons::icon(Icon::Scanner, Theme::ink()));
    scan->setIconSize(QSize(22, 22));
    // Long bilingual labels must not hold the screen wider than the window.
    scan->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(scan, &QPushButton::clicked, this, &OrdersScreen::_showScanBarcodeDialog);
    column->addWidget(scan);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(12);
    _periodButton =
        Kit::button(QString(), Kit::ButtonVariant::Filter, QStringLiteral("periodButton"), section);
    _periodButton->setIcon(Icons::icon(Icon::Clock, Theme::ink()));
    _periodButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // "start ~ end" must not be reordered under right-to-left.
    _periodButton->setLayoutDirection(Qt::LeftToRight);
    connect(_periodButton, &QPushButton::clicked, this, &OrdersScreen::_selectDateRange);
    filters->addWidget(_periodButton, 1);
    _statusBox = new QComboBox(section);
    _statusBox->setObjectName(QStringLiteral("statusFilter"));
    _statusBox->setFixedWidth(180);
    // The bilingual entries need a smaller type to fit the drop-down's width.
    Kit::restyle(_statusBox, "density", QStringLiteral("compact"));
    // The box is 180 wide, but its open list is at least 240, which leaves more room for the
    // bilingual entries.
    _statusBox->view()->setMinimumWidth(240);
    // "All" must stay the first entry, since showEvent returns to it by index 0.
    _statusBox->addItem(QStringLiteral("All Invoices / كل الفواتير"), kAll);
    _statusBox->addItem(QStringLiteral("Completed / المكتملة"), QStringLiteral("Completed"));
    _statusBox->addItem(QStringLiteral("Cancelled / الملغاة"), kCancelled);
    // activated fires only when the user picks an entry, unlike currentIndexChanged. The
    // setCurrentIndex calls in showEvent and setStatusFilter therefore do not come back here.
    connect(_statusBox, &QComboBox::activated, this,
            [this](int index) { setStatusFilter(_statusBox->itemData(index).toString()); });
    filters->addWidget(_statusBox);
    column->addLayout(filters);

    _listArea = new QStackedWidget(section);
    _listArea->setObjectName(QStringLiteral("ordersListArea"));
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new Spinner(Theme::primary(), 40, loading), 0, Qt::AlignCenter);
    auto* empty = Kit::label(QStringLiteral("No invoices found / لا توجد فواتير"),
                             Kit::TextRole::Placeholder, QStringLiteral("ordersEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ordersScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _cardsHost = new QWidget;
    _cardsLayout = new QVBoxLayout(_cardsHost);
    _cardsLayout->setContentsMargins(0, 0, 4, 0);
    _cardsLayout->setSpacing(10);
    // The stretch stays last and takes the spare height, so that a few cards sit at the top.
    // _refreshList inserts its cards before it.
    _cardsLayout->addStretch();
    scroll->setWidget(_cardsHost);
    // _refreshList switches these pages by index, so their order is fixed: 0 is loading, 1 is
    // empty, 2 is the cards.
    _listArea->addWidget(loading);
    _listArea->addWidget(empty);
    _listArea->addWidget(scroll);
    column->addWidget(_listArea, 1);
    return section;
}

QWidget* OrdersScreen::_buildOrderControlSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("ordersControlSection"));
    Kit::setSurface(section, Kit::Surface::Inset);
    auto* outer = new QVBoxLayout(section);
    outer->setContentsMargins(16, 16, 16, 16);
    // _refreshControl switches here by index as well: 0 is the hint added first, 1 the details
    // with the buttons and the receipt.
    _controlPages = new QStackedWidget(section);
    outer->addWidget(_controlPages);

    auto* none = Kit::label(QStringLiteral("Select an invoice to view / اختر فاتورة للمعاينة"),
                            Kit::TextRole::Placeholder, QStringLiteral("ordersNoSelection"));
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    _controlPages->addWidget(none);

    auto* details = new QWidget;
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(Kit::label(QStringLiteral("Invoice Control / التحكم بالفاتورة"),
                                 Kit::TextRole::Heading, {}, details));
    auto* actions = new QHBoxLayout;
    auto* edit = actionButton(QStringLiteral("Edit / تعديل"), Kit::ButtonVariant::Warning,
                              QStringLiteral("editInvoiceButton"), details);
    edit->setIcon(Icons::icon(Icon::Edit, Theme::ink()));
    auto* remove = actionButton(QStringLiteral("Delete / حذف"), Kit::ButtonVariant::Danger,
                                QStringLiteral("deleteInvoiceButton"), details);
    remove->setIcon(Icons::icon(Icon::Bin, Theme::ink()));
    actions->addWidget(edit);
    actions->addWidget(remove);
    column->addLayout(actions);
    auto* reprint =
        actionButton(QStringLiteral("Reprint Receipt / إعادة طباعة"), Kit::ButtonVariant::Primary,
                     QStringLiteral("reprintInvoiceButton"), details);
    reprint->setIcon(Icons::icon(Icon::Printer, Theme::ink()));
    column->addWidget(reprint);
    _preview = new DocumentView(details);
    _preview->setObjectName(QStringLiteral("receiptPreview"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    // If the named font is not installed, the hint makes Qt look for another typewriter face.
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(9);
    _preview->setFont(mono);
    column->addWidget(_preview, 1);
    _controlPages->addWidget(details);

    // The buttons look up the selection at the time of the click. They pass a reference into
    // _selected, so a method that goes on later must first copy what it needs, as that member can
    // change or be emptied in the meantime.
    connect(edit, &QPushButton::clicked, this, [this] {
        if (_selected) _editInvoice(*_selected);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (_selected) _deleteInvoice(*_selected);
    });
    connect(reprint, &QPushButton::clicked, this, [this] {
        if (_selected) _reprintInvoice(*_selected);
    });
    return section;
}

// Moves the same two section widgets between the side-by-side row and the tabs, so the list, the
// selection and the receipt survive a change of width. It must run after the constructor has made
// both hosts.
void OrdersScreen::_applyLayout() {
    auto* row = static_cast<QHBoxLayout*>(_wideHost->layout());
    if (_wide) {
        // clear() takes the pages out of the tab widget without deleting them, so the sections can
        // go into the row next.
        _tabs->clear();
        row->addWidget(_listSection, 1);
        row->addWidget(_controlSection);
        _controlSection->setFixedWidth(kControlWidth);
        // A tab widget hides the page that is not current, and it stays hidden after removal, so
        // both sections are shown explicitly.
        _listSection->show();
        _controlSection->show();
        _tabs->hide();
        _wideHost->show();
    } else {
        row->removeWidget(_listSection);
        row->removeWidget(_controlSection);
        // setFixedWidth set both the minimum and the maximum. Both must be released, or the
        // section would stay at kControlWidth inside its tab.
        _controlSection->setMinimumWidth(0);
        _controlSection->setMaximumWidth(QWIDGETSIZE_MAX);
        // The tabs are added without titles; _refreshTexts at the end fills them in by index, so
        // the list must be tab 0 and the control section tab 1.
        _tabs->addTab(_listSection, QString());
        _tabs->addTab(_controlSection, QString());
        _wideHost->hide();
        _tabs->show();
    }
    _layoutApplied = true;
    _refreshTexts();
}

void OrdersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Strictly above the limit: a width of 750 still gives tabs, 751 gives the row. The layout is
    // rebuilt only when the limit is crossed, not on each resize step.
    const bool wide = event->size().width() > kWideAbove;
    if (wide != _wide) {
        _wide = wide;
        _applyLayout();
    }
}

void OrdersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They are not a new visit, so the period, filter and selection stay.
    if (event->spontaneous()) return;
    // Each visit starts afresh: the last seven days, or the open shift, and every status.
    const QDateTime now = QDateTime::currentDateTime();
    _periodStart = now.addSecs(-7 * 24 * 3600);
    _periodEnd = now;
    // Set directly rather than through setStatusFilter, which would redraw the old list just
    // before it is reloaded.
    _statusFilter = kAll;
    _statusBox->setCurrentIndex(0);
    _selected.reset();
    _refreshTexts();
    _refreshControl();
    // Runs once control is back in the event loop. If the screen has been hidden again by then,
    // _loadOrders returns without reading.
    QTimer::singleShot(0, this, [this] {
        if (_state.activeShift) {
            _periodStart = _state.activeShift->start_time.toQDateTime();
            _periodEnd = QDateTime::currentDateTime();
        }
        _loadOrders();
    });
}

// Runs on each change signal of the state, so it only rewrites texts and never reloads orders.
void OrdersScreen::_onStateChanged() {
    _refreshTexts();
    // The receipt text follows the configuration (shop details, language).
    if (_selected)
        _preview->setText(_state.generateReceiptText(*_selected, _selected->id.value_or(0)));
}

void OrdersScreen::_refreshTexts() {
    _periodButton->setText(_periodStart.date().toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral(" ~ ") +
                           _periodEnd.date().toString(QStringLiteral("yyyy-MM-dd")));
    // Titles can be set only when both tabs are present; in the wide layout there are none.
    if (!_wide && _tabs->count() == 2) {
        _tabs->setTabText(
            0, Kit::pick(_state, QStringLiteral("Invoices"), QStringLiteral("الفواتير")));
        // In a tab title a single "&" marks a shortcut letter, so the doubled one is what shows as
        // "&".
        _tabs->setTabText(1, Kit::pick(_state, QStringLiteral("Details && Control"),
                                       QStringLiteral("التحكم بالفاتورة")));
    }
}

// Starts a read and returns at once; the list shows the spinner until the result arrives. It may
// be called again while a read is running.
void OrdersScreen::_loadOrders() {
    if (!isVisible()) return;
    // Each load takes the next number, and only the newest may deliver. If load 5 starts while
    // load 4 is running, the result of 4 finds 5 in the member and is dropped, and the spinner
    // stays until 5 has finished.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _refreshList();
    // The window is worked out here and captured by value, so the worker never reads the screen's
    // members.
    const auto [start, end] = dayWindow(_periodStart, _periodEnd);
    const QFuture<QList<Order>> loaded = _state.onStoreWorker(
        [start, end] { return DatabaseHelper::instance().getOrders(start, end); });
    onFinished(loaded, this, [this, generation](QFuture<QList<Order>> f) {
        if (generation != _loadGeneration) return;  // a newer load is under way
        _loading = false;
        try {
            // result() rethrows what the worker threw. In that case _loaded is not assigned and
            // still holds the orders of the last successful load.
            _loaded = f.result();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Error loading orders history: " + QString::fromUtf8(e.what());
        }
        // The selection follows the reloaded invoice, and goes when the invoice has gone.
        if (_selected) {
            // The selection is a copy, so it is replaced by the freshly read order with the same
            // id; a changed status or total then reaches the receipt.
            std::optional<Order> again;
            for (const Order& o : std::as_const(_loaded))
                if (o.id == _selected->id) again = o;
            _selected = again;
        }
        _refreshList();
        _refreshControl();
    });
}

void OrdersScreen::setPeriod(const QDateTime& start, const QDateTime& end) {
    _periodStart = start;
    _periodEnd = end;
    _selected.reset();
    _refreshTexts();
    _refreshControl();
    // While the screen is hidden _loadOrders returns early and the old cards stay, so their mark
    // has to be removed here.
    _refreshMarks();
    _loadOrders();
}

void OrdersScreen::setStatusFilter(const QString& status) {
    _statusFilter = status;
    const int index = _statusBox->findData(status);
    // A status that the box does not offer gives index -1: the filter still applies, but the box
    // keeps its entry.
    if (index >= 0 && index != _statusBox->currentIndex()) _statusBox->setCurrentIndex(index);
    // The selected invoice might not pass the new filter, so the selection is dropped rather than
    // checked.
    _selected.reset();
    _refreshList();
    _refreshControl();
}

// Passing no order clears the selection. The order is not checked against the list, and the list
// is not rebuilt, only re-marked.
void OrdersScreen::selectOrder(const std::optional<Order>& order) {
    _selected = order;
    _refreshMarks();
    _refreshControl();
}

// Rebuilds the cards from scratch according to _loading, _loaded and the status filter. Call it
// after changing any of these.
void OrdersScreen::_refreshList() {
    for (QPushButton* card : std::as_const(_cards)) {
        // deleteLater leaves the card alive until the event loop runs again; hiding it takes it
        // out of view and out of the layout's space at once.
        card->hide();
        card->deleteLater();
    }
    // Emptied before the early returns, so that _refreshMarks never touches a card that is about
    // to be deleted.
    _cards.clear();
    if (_loading) {
        _listArea->setCurrentIndex(0);
        return;
    }
    const QList<Order> shown = visibleOrders();
    if (shown.isEmpty()) {
        _listArea->setCurrentIndex(1);
        return;
    }
    int position = 0;
    for (const Order& order : shown) {
        auto* card = new InvoiceCard(order, _cardsHost);
        // The click handler holds its own copy of the order, which stays valid when a later load
        // replaces _loaded.
        connect(card, &QPushButton::clicked, this, [this, order] { selectOrder(order); });
        // Counting up from 0 keeps the order of the list and puts new cards ahead of the stretch
        // and of any old cards still awaiting deletion.
        _cardsLayout->insertWidget(position++, card);
        // A child created after its parent has been shown starts out hidden.
        card->show();
        _cards << card;
    }
    _listArea->setCurrentIndex(2);
    _refreshMarks();
}

void OrdersScreen::_refreshMarks() {
    const QString selectedName =
        _selected ? QStringLiteral("invoiceCard_%1").arg(_selected->id.value_or(0)) : QString();
    // Goes over all the cards, so the mark of the previous selection is removed in the same pass
    // that sets the new one.
    for (QPushButton* card : std::as_const(_cards))
        Kit::setChosen(card, card->objectName() == selectedName);
}

void OrdersScreen::_refreshControl() {
    if (!_selected) {
        _controlPages->setCurrentIndex(0);
        _preview->clear();
        return;
    }
    // Another invoice opens at the head of its receipt.
    _preview->clear();
    _preview->setText(_state.generateReceiptText(*_selected, _selected->id.value_or(0)));
    _controlPages->setCurrentIndex(1);
}

void OrdersScreen::_selectDateRange() {
    // The picker calls back later, so it holds a guarded pointer and does nothing if the screen
    // has been destroyed by then.
    QPointer<OrdersScreen> self(this);
    CardDialog* picker = pickDateRange(
        this, _periodStart.date(), _periodEnd.date(),
        [self](const QDate& first, const QDate& last) {
            if (self) self->setPeriod(QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(0, 0)));
        },
        QDate(2000, 1, 1), QDate(2100, 1, 1),
        {QStringLiteral("Select Period / اختر الفترة"), QStringLiteral("Apply / تطبيق"),
         QStringLiteral("Cancel / إلغاء")});
    picker->setObjectName(QStringLiteral("PeriodDialog"));
}

void OrdersScreen::_showScanBarcodeDialog() {
    auto* dialog = new CardDialog(this, true, 440);
    dialog->setObjectName(QStringLiteral("ScanInvoiceDialog"));
    QWidget* card = dialog->card();
    auto* title = Kit::label(QStringLiteral("Scan Invoice Barcode / مسح باركود الفاتورة"),
                             Kit::TextRole::Heading, {}, card);
    title->setWordWrap(true);
    auto* text = Kit::label(
        QStringLiteral("Please scan the receipt barcode or enter the Invoice ID manually:"),
        Kit::TextRole::Body, {}, card);
    text->setWordWrap(true);
    auto* label =
        Kit::label(QStringLiteral("Barcode / Invoice ID"), Kit::TextRole::Label, {}, card);
    auto* field = new QLineEdit(card);
    field->setObjectName(QStringLiteral("scanInvoiceField"));
    auto* cancel = Kit::button(QStringLiteral("Cancel / إلغاء"), Kit::ButtonVariant::Plain,
                               QStringLiteral("scanInvoiceCancel"), card);
    auto* submit = actionButton(QStringLiteral("Submit / إدخال"), Kit::ButtonVariant::Primary,
                                QStringLiteral("scanInvoiceSubmit"), card);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(submit);
    for (QWidget* w : std::initializer_list<QWidget*>{title, text, label, field})
        dialog->cardLayout()->addWidget(w);
    dialog->cardLayout()->addLayout(row);

    QPointer<QDialog> guard(dialog);
    // The button and the Enter key share this handler. Both signals come from widgets on the same
    // card as the field, so the field still exists when it runs.
    auto send = [this, field, guard] { _handleInvoiceScan(field->text(), guard); };
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(submit, &QPushButton::clicked, this, send);
    connect(field, &QLineEdit::returnPressed, this, send);
    dialog->open();
    // A keyboard-wedge scanner types into the field and ends with Enter.
    field->setFocus(Qt::OtherFocusReason);
}

// Looks for the invoice in the cached orders first, then in the store. Once _scanInProgress is
// set, each way out must either clear it or hand it on to _openForEditing; a path that does
// neither would block all further scans.
void OrdersScreen::_handleInvoiceScan(const QString& text, QDialog* dialog) {
    // Blank input is ignored, and so is a second Enter or scan while the first is still being
    // handled.
    if (text.trimmed().isEmpty() || _scanInProgress) return;
    _scanInProgress = true;
    QPointer<QDialog> guard(dialog);
    try {
        const std::optional<qint64> id = parseInvoiceId(text);
        if (!id) {
            MessageBar::show(this,
                             QStringLiteral("Invalid barcode format / صيغة باركود غير صحيحة"));
            // The dialog stays open after a bad number, so clearing the flag lets the user try
            // again at once.
            _scanInProgress = false;
            return;
        }
        for (const Order& o : std::as_const(_state.orders)) {
            if (o.id == *id) {
                // The flag stays set on this return: _openForEditing and then the edit's finished
                // callback take over clearing it.
                _openForEditing(o, guard);
                return;
            }
        }
        // Older than the cached days: the store has it.
        onFinished(
            _state.getOrderById(*id), this, [this, id, guard](QFuture<std::optional<Order>> f) {
                try {
                    const std::optional<Order> found = f.result();
                    if (!found) {
                        MessageBar::show(this, QStringLiteral("Invoice #%1 not found / الفاتورة "
                                                              "غير موجودة")
                                                   .arg(*id));
                        _scanInProgress = false;
                        return;
                    }
                    _openForEditing(*found, guard);
                } catch (const std::exception& e) {
                    qWarning().noquote() << "Scan Error: " + QString::fromUtf8(e.what());
                    _scanInProgress = false;
                }
            });
    } catch (const std::exception& e) {
        qWarning().noquote() << "Scan Error: " + QString::fromUtf8(e.what());
        _scanInProgress = false;
    }
}

// Closes the dialog if it still exists, then starts the guarded edit after a short delay. The flag
// is cleared here only if the screen is no longer visible.
void OrdersScreen::_openForEditing(const Order& order, QPointer<QDialog> dialog) {
    if (dialog) dialog->accept();
    if (!isVisible()) {
        _scanInProgress = false;
        return;
    }
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    // The order is captured by copy, because the reference may point into the cached orders, which
    // can change before the timer fires.
    QTimer::singleShot(100, this, [this, order] {
        // Checked a second time, since the user may have left the screen during the delay.
        if (!isVisible()) {
            _scanInProgress = false;
            return;
        }
        // The flag is cleared only when the edit has ended, so scans are ignored while the PIN or
        // the cart question is open.
        _editInvoice(order, [this] { _scanInProgress = false; });
    });
}

// Goes from the PIN check, through a question if the cart is in use, to loading the order. Each
// outcome calls finished: a refused check, a cancelled question and a completed load.
void OrdersScreen::_editInvoice(const Order& order, std::function<void()> finished) {
    onFinished(verifySupervisorPin(this), this, [this, order, finished](QFuture<bool> f) {
        if (!_supervisorAccepted(f)) {
            // The Edit button passes no callback, and calling an empty std::function throws, so it
            // is tested each time.
            if (finished) finished();
            return;
        }
        const qint64 id = order.id.value_or(0);
        // Shared by the direct path and the confirmed one. It holds copies of the order and the
        // callback, because the dialog may be answered long after this method has returned.
        auto load = [this, order, id, finished] {
            _state.loadOrderForEditing(order);
            _state.setNavigationIndex(0);
            selectOrder(std::nullopt);
            const QString text =
                Kit::pick(_state, QStringLiteral("Invoice #%1 loaded into POS cart for editing"),
                          QStringLiteral("تم تحميل الفاتورة رقم #%1 للتعديل في السلة"))
                    .arg(id);
            // The text is escaped because it is put between bold tags and shown as markup.
            MessageBar::show(this,
                             QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>"),
                             Theme::orange());
            if (finished) finished();
        };
        // The cart holds a sale being rung up (or another invoice): it is not thrown away
        // without asking.
        if (_state.cart.isEmpty() && !_state.editingOrder) {
            load();
            return;
        }
        // One arg(id) fills both languages of the question, since QString::arg replaces each
        // occurrence of the lowest-numbered marker. The dialog's action is an already finished
        // future, as the real work is done by load.
        ConfirmDialog* replace = ask(
            this, QStringLiteral("ReplaceCartDialog"),
            QStringLiteral("Replace the current cart? / استبدال السلة الحالية؟"),
            QStringLiteral("The cart holds a sale in progress. Loading invoice #%1 replaces it. / "
                           "السلة تحتوي على عملية بيع جارية. تحميل الفاتورة رقم #%1 سيستبدلها.")
                .arg(id),
            QStringLiteral("Load Invoice / تحميل الفاتورة"), QStringLiteral("Cancel / إلغاء"),
            [] { return QtFuture::makeReadyFuture(); }, Kit::ButtonVariant::Warning);
        connect(replace, &FormDialog::done, this, load);
        connect(replace, &QDialog::rejected, this, [finished] {
            if (finished) finished();
        });
    });
}

// Only the id is kept through the PIN check and the confirmation, so a change of selection
// meanwhile does not change which invoice is deleted.
void OrdersScreen::_deleteInvoice(const Order& order) {
    const qint64 id = order.id.value_or(0);
    onFinished(verifySupervisorPin(this), this, [this, id](QFuture<bool> f) {
        if (!_supervisorAccepted(f)) return;
        // The dialog waits for the deletion and shows its failure in its own line.
        ask(
            this, QStringLiteral("DeleteInvoiceDialog"),
            QStringLiteral("Delete Invoice #_%1?").arg(id),
            QStringLiteral("Are you sure you want to permanently delete this invoice? This will "
                           "refund drawer cash and accounts."),
            QStringLiteral("Delete / حذف"), QStringLiteral("Cancel"),
            [this, id] {
                // The same future is used twice: the continuation below updates this screen, and
                // the returned copy tells the dialog how the deletion went.
                const QFuture<void> deleting = _state.deleteOrder(id);
                onFinished(deleting, this, [this, id](QFuture<void> done) {
                    try {
                        // The future has already finished, so this does not block; it is called to
                        // rethrow a failure of the deletion.
                        done.waitForFinished();
                    } catch (const std::exception&) {
                        return;  // shown in the dialog, which stays open
                    }
                    // Reached only after success: a failed deletion leaves the selection and the
                    // list as they were.
                    selectOrder(std::nullopt);
                    MessageBar::show(this,
                                     QStringLiteral("Invoice #_%1 deleted successfully.").arg(id));
                    _loadOrders();
                });
                return deleting;
            },
            Kit::ButtonVariant::Danger);
    });
}

// Takes a finished check, whose result() rethrows any failure. A plain refusal returns false with
// no message from here, while a failure is logged and shown; callers stop in both cases.
bool OrdersScreen::_supervisorAccepted(const QFuture<bool>& check) {
    try {
        return check.result();
    } catch (const std::exception& e) {
        // The check itself failed (the store could not be read): said, never taken for a no.
        qWarning().noquote() << "Supervisor PIN check failed: " + Kit::errorText(e);
        MessageBar::show(this, Kit::errorText(e), Theme::error());
        return false;
    }
}

// Needs no supervisor check, unlike editing and deleting, and changes neither the selection nor
// the list.
void OrdersScreen::_reprintInvoice(const Order& order) {
    _state.simulatePrintReceipt(order, order.id.value_or(0));
    MessageBar::show(this, QStringLiteral("Simulated reprint sent to printer queue!"));
}
