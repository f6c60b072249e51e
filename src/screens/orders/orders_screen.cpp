#include "orders_screen.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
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
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "models/money.h"
#include "screens/admin/pin_verify_dialog.h"
#include "services/database_helper.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/card_dialog.h"
#include "widgets/document_view.h"
#include "widgets/icons.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

const QString kAll = QStringLiteral("All");
const QString kCancelled = QStringLiteral("Cancelled");

QPushButton* actionButton(const QString& text, const QString& objectName, const QColor& color,
                          QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral(
            "QPushButton { background-color: %1; font-weight: bold; "
            "font-size: 12pt; padding: 12px 16px; border-radius: 10px; text-align: center; }"
            "QPushButton:hover { background-color: %2; }")
            .arg(Theme::css(color), Theme::css(color.lighter(115))));
    return b;
}

// The local day window of a period: its start date's midnight to the midnight after its end
// date (the store reads it half-open, so the whole last day is in it).
std::pair<DateTime, DateTime> dayWindow(const QDateTime& start, const QDateTime& end) {
    return {DateTime::fromDate(start.date()), DateTime::fromDate(end.date().addDays(1))};
}

// One invoice of the list: number and total, then date, type and payment method.
class InvoiceCard : public QPushButton {
public:
    InvoiceCard(const Order& order, QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("invoiceCard_%1").arg(order.id.value_or(0)));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setStyleSheet(QStringLiteral(
            "QPushButton { background-color: rgba(255, 255, 255, 10); border: 1px "
            "solid rgba(255, 255, 255, 25); border-radius: 12px; text-align: left; padding: 0; }"
            "QPushButton:hover { background-color: rgba(255, 255, 255, 20); }"
            "QPushButton[selected=\"true\"] { background-color: rgba(59, 130, 246, 45); border: "
            "1px solid rgba(59, 130, 246, 200); }"));

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(6);
        auto addRow = [&](const QString& left, const QString& right, const QString& leftStyle,
                          const QString& rightStyle, const QString& rightName) {
            auto* row = new QHBoxLayout;
            auto* l = new QLabel(left, this);
            auto* r = new QLabel(right, this);
            r->setObjectName(rightName);
            l->setStyleSheet(leftStyle);
            r->setStyleSheet(rightStyle);
            for (QLabel* label : {l, r}) {
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
            row->addWidget(l, 1);
            row->addWidget(r);
            column->addLayout(row);
        };
        const QString strong =
            QStringLiteral("font-size: 13pt; font-weight: bold; background: transparent;");
        addRow(QStringLiteral("Invoice #_%1").arg(order.id.value_or(0)), Money::aed(order.total),
               strong, strong, QStringLiteral("invoiceTotal"));
        const QColor methodColor = order.status == kCancelled ? Theme::error() : Theme::secondary();
        addRow(order.created_at.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                   QStringLiteral(" | ") + order.order_type,
               order.payment_method.value_or(QStringLiteral("Unpaid")),
               QStringLiteral("font-size: 11pt; color: rgba(255, 255, 255, 160); background: "
                              "transparent;"),
               QStringLiteral("font-size: 11pt; font-weight: bold; color: %1; background: "
                              "transparent;")
                   .arg(Theme::css(methodColor)),
               QStringLiteral("invoiceMethod"));
    }
    // A button measures its own text; this one is as big as its two lines.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

// The period picker: two dates from 1 January 2000 to 1 January 2100, start never after end.
class PeriodDialog : public CardDialog {
public:
    PeriodDialog(QWidget* anyWidgetInWindow, const QDate& start, const QDate& end)
        : CardDialog(anyWidgetInWindow, true, 380),
          _start(new QDateEdit(card())),
          _end(new QDateEdit(card())) {
        setObjectName(QStringLiteral("PeriodDialog"));
        auto* title = new QLabel(QStringLiteral("Select Period / اختر الفترة"), card());
        title->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
        cardLayout()->addWidget(title);
        const QDate first(2000, 1, 1);
        const QDate last(2100, 1, 1);
        auto add = [&](QDateEdit* edit, const QString& label, const QString& name,
                       const QDate& date) {
            auto* l = new QLabel(label, card());
            l->setStyleSheet(QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 170);"));
            edit->setObjectName(name);
            edit->setCalendarPopup(true);
            edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            edit->setDateRange(first, last);
            edit->setDate(date);
            cardLayout()->addWidget(l);
            cardLayout()->addWidget(edit);
        };
        add(_start, QStringLiteral("From / من"), QStringLiteral("periodStart"), start);
        add(_end, QStringLiteral("To / إلى"), QStringLiteral("periodEnd"), end);
        connect(_start, &QDateEdit::dateChanged, this, [this](const QDate& d) {
            if (_end->date() < d) _end->setDate(d);
        });
        connect(_end, &QDateEdit::dateChanged, this, [this](const QDate& d) {
            if (_start->date() > d) _start->setDate(d);
        });
        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(QStringLiteral("Cancel / إلغاء"), card());
        cancel->setObjectName(QStringLiteral("periodCancel"));
        auto* apply = actionButton(QStringLiteral("Apply / تطبيق"), QStringLiteral("periodApply"),
                                   Theme::primary(), card());
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addWidget(apply);
        cardLayout()->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    }
    QDate start() const { return _start->date(); }
    QDate end() const { return _end->date(); }

private:
    QDateEdit* _start;
    QDateEdit* _end;
};

// A question with a cancel button and one that confirms (accepts the dialog); not opened.
CardDialog* askConfirmation(QWidget* anyWidgetInWindow, const QString& objectName,
                            const QString& title, const QString& text, const QString& cancelText,
                            const QString& confirmText, const QColor& confirmColor) {
    auto* dialog = new CardDialog(anyWidgetInWindow, true, 440);
    dialog->setObjectName(objectName);
    auto* heading = new QLabel(title, dialog->card());
    heading->setObjectName(QStringLiteral("confirmTitle"));
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    auto* body = new QLabel(text, dialog->card());
    body->setObjectName(QStringLiteral("confirmText"));
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 210);"));
    auto* cancel = new QPushButton(cancelText, dialog->card());
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    auto* confirm =
        actionButton(confirmText, QStringLiteral("confirmAccept"), confirmColor, dialog->card());
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(confirm);
    dialog->cardLayout()->addWidget(heading);
    dialog->cardLayout()->addWidget(body);
    dialog->cardLayout()->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

}  // namespace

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

OrdersScreen::OrdersScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _periodStart(QDateTime::currentDateTime().addSecs(-7 * 24 * 3600)),
      _periodEnd(QDateTime::currentDateTime()) {
    setObjectName(QStringLiteral("OrdersScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OrdersScreen { background-color: %1; }")
                      .arg(Theme::css(Theme::background())));

    _listSection = _buildOrderListSection();
    _controlSection = _buildOrderControlSection();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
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

bool OrdersScreen::_arabic() const {
    return _state.config && _state.config->language == u"ar";
}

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

    auto* scan = actionButton(QStringLiteral("Scan Invoice Barcode / مسح باركود الفاتورة"),
                              QStringLiteral("scanInvoiceButton"), Theme::primary(), section);
    scan->setIcon(Icons::icon(Icon::Scanner, Qt::white));
    scan->setIconSize(QSize(22, 22));
    // Long bilingual labels must not hold the screen wider than the window.
    scan->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(scan, &QPushButton::clicked, this, &OrdersScreen::_showScanBarcodeDialog);
    column->addWidget(scan);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(12);
    _periodButton = new QPushButton(section);
    _periodButton->setObjectName(QStringLiteral("periodButton"));
    _periodButton->setCursor(Qt::PointingHandCursor);
    _periodButton->setIcon(Icons::icon(Icon::Clock, Qt::white));
    _periodButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid rgba(255, 255, 255, 50); padding: 10px 14px; "
        "font-size: 12pt; text-align: center; }"));
    _periodButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // "start ~ end" must not be reordered under right-to-left.
    _periodButton->setLayoutDirection(Qt::LeftToRight);
    connect(_periodButton, &QPushButton::clicked, this, &OrdersScreen::_selectDateRange);
    filters->addWidget(_periodButton, 1);
    _statusBox = new QComboBox(section);
    _statusBox->setObjectName(QStringLiteral("statusFilter"));
    _statusBox->setFixedWidth(180);
    // The bilingual entries need a smaller type to fit the drop-down's width.
    _statusBox->setStyleSheet(QStringLiteral("QComboBox { font-size: 10pt; padding: 8px 6px; }"));
    _statusBox->view()->setMinimumWidth(240);
    _statusBox->addItem(QStringLiteral("All Invoices / كل الفواتير"), kAll);
    _statusBox->addItem(QStringLiteral("Completed / المكتملة"), QStringLiteral("Completed"));
    _statusBox->addItem(QStringLiteral("Cancelled / الملغاة"), kCancelled);
    connect(_statusBox, &QComboBox::activated, this,
            [this](int index) { setStatusFilter(_statusBox->itemData(index).toString()); });
    filters->addWidget(_statusBox);
    column->addLayout(filters);

    _listArea = new QStackedWidget(section);
    _listArea->setObjectName(QStringLiteral("ordersListArea"));
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new Spinner(Theme::primary(), 40, loading), 0, Qt::AlignCenter);
    auto* empty = new QLabel(QStringLiteral("No invoices found / لا توجد فواتير"));
    empty->setObjectName(QStringLiteral("ordersEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("font-size: 14pt; color: rgba(255, 255, 255, 140);"));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ordersScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _cardsHost = new QWidget;
    _cardsLayout = new QVBoxLayout(_cardsHost);
    _cardsLayout->setContentsMargins(0, 0, 4, 0);
    _cardsLayout->setSpacing(10);
    _cardsLayout->addStretch();
    scroll->setWidget(_cardsHost);
    _listArea->addWidget(loading);
    _listArea->addWidget(empty);
    _listArea->addWidget(scroll);
    column->addWidget(_listArea, 1);
    return section;
}

QWidget* OrdersScreen::_buildOrderControlSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("ordersControlSection"));
    section->setAttribute(Qt::WA_StyledBackground);
    section->setStyleSheet(QStringLiteral("#ordersControlSection { background-color: #0B1120; }"));
    auto* outer = new QVBoxLayout(section);
    outer->setContentsMargins(16, 16, 16, 16);
    _controlPages = new QStackedWidget(section);
    outer->addWidget(_controlPages);

    auto* none = new QLabel(QStringLiteral("Select an invoice to view / اختر فاتورة للمعاينة"));
    none->setObjectName(QStringLiteral("ordersNoSelection"));
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    none->setStyleSheet(QStringLiteral("font-size: 13pt; color: rgba(255, 255, 255, 140);"));
    _controlPages->addWidget(none);

    auto* details = new QWidget;
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Invoice Control / التحكم بالفاتورة"), details);
    heading->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    column->addWidget(heading);
    auto* actions = new QHBoxLayout;
    auto* edit = actionButton(QStringLiteral("Edit / تعديل"), QStringLiteral("editInvoiceButton"),
                              Theme::amber(), details);
    edit->setIcon(Icons::icon(Icon::Edit, Qt::white));
    auto* remove = actionButton(QStringLiteral("Delete / حذف"),
                                QStringLiteral("deleteInvoiceButton"), Theme::error(), details);
    remove->setIcon(Icons::icon(Icon::Bin, Qt::white));
    actions->addWidget(edit);
    actions->addWidget(remove);
    column->addLayout(actions);
    auto* reprint = actionButton(QStringLiteral("Reprint Receipt / إعادة طباعة"),
                                 QStringLiteral("reprintInvoiceButton"), Theme::primary(), details);
    reprint->setIcon(Icons::icon(Icon::Printer, Qt::white));
    column->addWidget(reprint);
    _preview = new DocumentView(details);
    _preview->setObjectName(QStringLiteral("receiptPreview"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(9);
    _preview->setFont(mono);
    column->addWidget(_preview, 1);
    _controlPages->addWidget(details);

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

void OrdersScreen::_applyLayout() {
    auto* row = static_cast<QHBoxLayout*>(_wideHost->layout());
    if (_wide) {
        _tabs->clear();
        row->addWidget(_listSection, 1);
        row->addWidget(_controlSection);
        _controlSection->setFixedWidth(kControlWidth);
        _listSection->show();
        _controlSection->show();
        _tabs->hide();
        _wideHost->show();
    } else {
        row->removeWidget(_listSection);
        row->removeWidget(_controlSection);
        _controlSection->setMinimumWidth(0);
        _controlSection->setMaximumWidth(QWIDGETSIZE_MAX);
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
    const bool wide = event->size().width() > kWideAbove;
    if (wide != _wide) {
        _wide = wide;
        _applyLayout();
    }
}

void OrdersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    // Each visit starts afresh: the last seven days, or the open shift, and every status.
    const QDateTime now = QDateTime::currentDateTime();
    _periodStart = now.addSecs(-7 * 24 * 3600);
    _periodEnd = now;
    _statusFilter = kAll;
    _statusBox->setCurrentIndex(0);
    _selected.reset();
    _refreshTexts();
    _refreshControl();
    Theme::alignLabelsToStart(this);
    QTimer::singleShot(0, this, [this] {
        if (_state.activeShift) {
            _periodStart = _state.activeShift->start_time.toQDateTime();
            _periodEnd = QDateTime::currentDateTime();
        }
        _loadOrders();
    });
}

void OrdersScreen::_onStateChanged() {
    _refreshTexts();
    Theme::alignLabelsToStart(this);
    // The receipt text follows the configuration (shop details, language).
    if (_selected)
        _preview->setText(_state.generateReceiptText(*_selected, _selected->id.value_or(0)));
}

void OrdersScreen::_refreshTexts() {
    _periodButton->setText(_periodStart.date().toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral(" ~ ") +
                           _periodEnd.date().toString(QStringLiteral("yyyy-MM-dd")));
    if (!_wide && _tabs->count() == 2) {
        const bool ar = _arabic();
        _tabs->setTabText(0, ar ? QStringLiteral("الفواتير") : QStringLiteral("Invoices"));
        _tabs->setTabText(
            1, ar ? QStringLiteral("التحكم بالفاتورة") : QStringLiteral("Details && Control"));
    }
}

void OrdersScreen::_loadOrders() {
    if (!isVisible()) return;
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _refreshList();
    const auto [start, end] = dayWindow(_periodStart, _periodEnd);
    const QFuture<QList<Order>> loaded = _state.onStoreWorker(
        [start, end] { return DatabaseHelper::instance().getOrders(start, end); });
    onFinished(loaded, this, [this, generation](QFuture<QList<Order>> f) {
        if (generation != _loadGeneration) return;  // a newer load is under way
        _loading = false;
        try {
            _loaded = f.result();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Error loading orders history: " + QString::fromUtf8(e.what());
        }
        // The selection follows the reloaded invoice, and goes when the invoice has gone.
        if (_selected) {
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
    _refreshMarks();
    _loadOrders();
}

void OrdersScreen::setStatusFilter(const QString& status) {
    _statusFilter = status;
    const int index = _statusBox->findData(status);
    if (index >= 0 && index != _statusBox->currentIndex()) _statusBox->setCurrentIndex(index);
    _selected.reset();
    _refreshList();
    _refreshControl();
}

void OrdersScreen::selectOrder(const std::optional<Order>& order) {
    _selected = order;
    _refreshMarks();
    _refreshControl();
}

void OrdersScreen::_refreshList() {
    for (QPushButton* card : std::as_const(_cards)) {
        card->hide();
        card->deleteLater();
    }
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
        connect(card, &QPushButton::clicked, this, [this, order] { selectOrder(order); });
        _cardsLayout->insertWidget(position++, card);
        card->show();
        _cards << card;
    }
    Theme::alignLabelsToStart(_cardsHost);
    _listArea->setCurrentIndex(2);
    _refreshMarks();
}

void OrdersScreen::_refreshMarks() {
    const QString selectedName =
        _selected ? QStringLiteral("invoiceCard_%1").arg(_selected->id.value_or(0)) : QString();
    for (QPushButton* card : std::as_const(_cards)) {
        const bool on = card->objectName() == selectedName;
        if (card->property("selected").toBool() == on) continue;
        card->setProperty("selected", on);
        card->style()->unpolish(card);
        card->style()->polish(card);
    }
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
    auto* dialog = new PeriodDialog(this, _periodStart.date(), _periodEnd.date());
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        setPeriod(QDateTime(dialog->start(), QTime(0, 0)), QDateTime(dialog->end(), QTime(0, 0)));
    });
    dialog->open();
}

void OrdersScreen::_showScanBarcodeDialog() {
    auto* dialog = new CardDialog(this, true, 440);
    dialog->setObjectName(QStringLiteral("ScanInvoiceDialog"));
    auto* title =
        new QLabel(QStringLiteral("Scan Invoice Barcode / مسح باركود الفاتورة"), dialog->card());
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    auto* text = new QLabel(
        QStringLiteral("Please scan the receipt barcode or enter the Invoice ID manually:"),
        dialog->card());
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 210);"));
    auto* label = new QLabel(QStringLiteral("Barcode / Invoice ID"), dialog->card());
    label->setStyleSheet(QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 170);"));
    auto* field = new QLineEdit(dialog->card());
    field->setObjectName(QStringLiteral("scanInvoiceField"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel / إلغاء"), dialog->card());
    cancel->setObjectName(QStringLiteral("scanInvoiceCancel"));
    auto* submit =
        actionButton(QStringLiteral("Submit / إدخال"), QStringLiteral("scanInvoiceSubmit"),
                     Theme::primary(), dialog->card());
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(submit);
    for (QWidget* w : std::initializer_list<QWidget*>{title, text, label, field})
        dialog->cardLayout()->addWidget(w);
    dialog->cardLayout()->addLayout(row);

    QPointer<QDialog> guard(dialog);
    auto send = [this, field, guard] { _handleInvoiceScan(field->text(), guard); };
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(submit, &QPushButton::clicked, this, send);
    connect(field, &QLineEdit::returnPressed, this, send);
    dialog->open();
    // A keyboard-wedge scanner types into the field and ends with Enter.
    field->setFocus(Qt::OtherFocusReason);
}

void OrdersScreen::_handleInvoiceScan(const QString& text, QDialog* dialog) {
    if (text.trimmed().isEmpty() || _scanInProgress) return;
    _scanInProgress = true;
    QPointer<QDialog> guard(dialog);
    try {
        const std::optional<qint64> id = parseInvoiceId(text);
        if (!id) {
            MessageBar::show(this,
                             QStringLiteral("Invalid barcode format / صيغة باركود غير صحيحة"));
            _scanInProgress = false;
            return;
        }
        for (const Order& o : std::as_const(_state.orders)) {
            if (o.id == *id) {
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

void OrdersScreen::_openForEditing(const Order& order, QPointer<QDialog> dialog) {
    if (dialog) dialog->accept();
    if (!isVisible()) {
        _scanInProgress = false;
        return;
    }
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QTimer::singleShot(100, this, [this, order] {
        if (!isVisible()) {
            _scanInProgress = false;
            return;
        }
        _editInvoice(order, [this] { _scanInProgress = false; });
    });
}

void OrdersScreen::_editInvoice(const Order& order, std::function<void()> finished) {
    onFinished(verifySupervisorPin(this), this, [this, order, finished](QFuture<bool> f) {
        bool accepted = false;
        try {
            accepted = f.result();
        } catch (...) {
        }
        if (!accepted) {
            if (finished) finished();
            return;
        }
        const qint64 id = order.id.value_or(0);
        auto load = [this, order, id, finished] {
            _state.loadOrderForEditing(order);
            _state.setNavigationIndex(0);
            selectOrder(std::nullopt);
            const QString text =
                _arabic() ? QStringLiteral("تم تحميل الفاتورة رقم #%1 للتعديل في السلة").arg(id)
                          : QStringLiteral("Invoice #%1 loaded into POS cart for editing").arg(id);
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
        CardDialog* ask = askConfirmation(
            this, QStringLiteral("ReplaceCartDialog"),
            QStringLiteral("Replace the current cart? / استبدال السلة الحالية؟"),
            QStringLiteral("The cart holds a sale in progress. Loading invoice #%1 replaces it. / "
                           "السلة تحتوي على عملية بيع جارية. تحميل الفاتورة رقم #%1 سيستبدلها.")
                .arg(id),
            QStringLiteral("Cancel / إلغاء"), QStringLiteral("Load Invoice / تحميل الفاتورة"),
            Theme::amber());
        connect(ask, &QDialog::finished, this, [load, finished](int result) {
            if (result == QDialog::Accepted) {
                load();
            } else if (finished) {
                finished();
            }
        });
        ask->open();
    });
}

void OrdersScreen::_deleteInvoice(const Order& order) {
    const qint64 id = order.id.value_or(0);
    onFinished(verifySupervisorPin(this), this, [this, id](QFuture<bool> f) {
        bool accepted = false;
        try {
            accepted = f.result();
        } catch (...) {
        }
        if (!accepted) return;
        CardDialog* ask = askConfirmation(
            this, QStringLiteral("DeleteInvoiceDialog"),
            QStringLiteral("Delete Invoice #_%1?").arg(id),
            QStringLiteral("Are you sure you want to permanently delete this invoice? This will "
                           "refund drawer cash and accounts."),
            QStringLiteral("Cancel"), QStringLiteral("Delete / حذف"), Theme::error());
        connect(ask, &QDialog::accepted, this, [this, id] {
            ModalSpinner* spinner = ModalSpinner::open(this);
            QPointer<ModalSpinner> spinnerGuard(spinner);
            onFinished(_state.deleteOrder(id), this, [this, id, spinnerGuard](QFuture<void> done) {
                if (spinnerGuard) spinnerGuard->finish();
                try {
                    done.waitForFinished();
                } catch (const std::exception& e) {
                    MessageBar::show(this, QString::fromUtf8(e.what()));
                    return;
                }
                selectOrder(std::nullopt);
                MessageBar::show(this,
                                 QStringLiteral("Invoice #_%1 deleted successfully.").arg(id));
                _loadOrders();
            });
        });
        ask->open();
    });
}

void OrdersScreen::_reprintInvoice(const Order& order) {
    _state.simulatePrintReceipt(order, order.id.value_or(0));
    MessageBar::show(this, QStringLiteral("Simulated reprint sent to printer queue!"));
}
