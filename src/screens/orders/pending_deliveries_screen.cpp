#include "pending_deliveries_screen.h"

#include <QButtonGroup>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "models/money.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/card_dialog.h"
#include "widgets/icons.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

const QString kCash = QStringLiteral("Cash");
const QString kCard = QStringLiteral("Card");
const QString kSplit = QStringLiteral("Split");

// Parts of a split may miss the total by this much (rounding of the typed figures).
constexpr double kSplitTolerance = 0.02;

double amountOf(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// A one-line text cut with an ellipsis at its widget's width.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), _text(text) {
        setToolTip(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QString text() const { return _text; }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(_text), fontMetrics().height() + 2};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // Leading edge: the painter mirrors it under right-to-left.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(_text, Qt::ElideRight, width()));
    }

private:
    QString _text;
};

// A delivery card: its item box goes beside the details when the card is wide enough.
class DeliveryCard : public QFrame {
public:
    explicit DeliveryCard(QWidget* parent) : QFrame(parent) {}
    void setBody(QBoxLayout* body, QWidget* details, QWidget* items) {
        _body = body;
        _details = details;
        _items = items;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        if (!_body) return;
        const bool wide = event->size().width() > PendingDeliveriesScreen::kSideBySideAbove;
        const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (_body->direction() == direction) return;
        _body->setDirection(direction);
        _body->setStretchFactor(_details, wide ? 3 : 0);
        _body->setStretchFactor(_items, wide ? 2 : 0);
    }

private:
    QBoxLayout* _body = nullptr;
    QWidget* _details = nullptr;
    QWidget* _items = nullptr;
};

// The settlement of one delivery: the method, its reference and split parts. While the
// settlement runs its button stays disabled and the dialog cannot be dismissed, so one order
// is settled once.
class SettlePaymentDialog : public CardDialog {
public:
    SettlePaymentDialog(QWidget* screen, AppState& state, const Order& order, bool arabic,
                        std::function<void()> onStoreChanged)
        : CardDialog(screen, true, 440),
          _state(state),
          _order(order),
          _arabic(arabic),
          _screen(screen),
          _onStoreChanged(std::move(onStoreChanged)) {
        setObjectName(QStringLiteral("SettlePaymentDialog"));
        QWidget* c = card();
        const qint64 id = order.id.value_or(0);

        auto* title = new QLabel(QStringLiteral("Settle Payment - Order #%1").arg(id), c);
        title->setObjectName(QStringLiteral("settleTitle"));
        title->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
        cardLayout()->addWidget(title);

        auto* totalBox = new QFrame(c);
        totalBox->setObjectName(QStringLiteral("settleTotalBox"));
        totalBox->setStyleSheet(QStringLiteral(
            "#settleTotalBox { background-color: rgba(16, 185, 129, 30); border: 1px solid "
            "rgba(16, 185, 129, 120); border-radius: 10px; }"));
        auto* totalRow = new QHBoxLayout(totalBox);
        totalRow->setContentsMargins(14, 10, 14, 10);
        auto* totalLabel = new QLabel(
            arabic ? QStringLiteral("Order Total / المجموع:") : QStringLiteral("Order Total:"),
            totalBox);
        auto* totalValue = new QLabel(Money::aed(order.total), totalBox);
        totalValue->setObjectName(QStringLiteral("settleTotal"));
        totalLabel->setStyleSheet(QStringLiteral("font-size: 12pt; background: transparent;"));
        totalValue->setStyleSheet(
            QStringLiteral("font-size: 15pt; font-weight: bold; background: transparent;"));
        totalRow->addWidget(totalLabel, 1);
        totalRow->addWidget(totalValue);
        cardLayout()->addWidget(totalBox);

        auto* modeLabel = new QLabel(QStringLiteral("Payment Mode / طريقة الدفع:"), c);
        modeLabel->setStyleSheet(
            QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, "
                           "170);"));
        cardLayout()->addWidget(modeLabel);
        auto* methods = new QHBoxLayout;
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        for (const QString& m : {kCash, kCard, kSplit}) {
            auto* b = new QPushButton(m, c);
            b->setObjectName(QStringLiteral("settleMethod_") + m);
            b->setCheckable(true);
            b->setChecked(m == kCash);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(
                QStringLiteral(
                    "QPushButton { border: 1px solid rgba(255, 255, 255, 50); padding: 10px; "
                    "font-size: 12pt; } QPushButton:checked { background-color: %1; border: 1px "
                    "solid %1; font-weight: bold; }")
                    .arg(Theme::css(Theme::primary())));
            group->addButton(b);
            methods->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, m] { _setMethod(m); });
        }
        cardLayout()->addLayout(methods);

        // Card: the bank reference.
        _cardFields = new QWidget(c);
        auto* cardColumn = new QVBoxLayout(_cardFields);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        _bankRef = _field(cardColumn, QStringLiteral("Bank Reference / رقم مرجع البنك"),
                          QStringLiteral("settleBankRef"), QString(), _cardFields);
        cardLayout()->addWidget(_cardFields);

        // Split: both parts and the same reference.
        _splitFields = new QWidget(c);
        auto* splitColumn = new QVBoxLayout(_splitFields);
        splitColumn->setContentsMargins(0, 0, 0, 0);
        _cashPortion = _field(splitColumn, QStringLiteral("Cash Portion / الجزء النقدي"),
                              QStringLiteral("settleCashPortion"), Money::twoDecimals(order.total),
                              _splitFields);
        _cardPortion =
            _field(splitColumn, QStringLiteral("Card Portion / جزء البطاقة"),
                   QStringLiteral("settleCardPortion"), QStringLiteral("0.00"), _splitFields);
        for (QLineEdit* e : {_cashPortion, _cardPortion})
            e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        _cardRef = _field(splitColumn, QStringLiteral("Card Reference / مرجع البطاقة"),
                          QStringLiteral("settleCardRef"), QString(), _splitFields);
        cardLayout()->addWidget(_splitFields);
        for (QLineEdit* ref : {_bankRef, _cardRef}) {
            connect(ref, &QLineEdit::textEdited, this, [this, ref](const QString& text) {
                _reference = text;
                QLineEdit* other = ref == _bankRef ? _cardRef : _bankRef;
                if (other->text() != text) other->setText(text);
            });
        }

        _error = new QLabel(c);
        _error->setObjectName(QStringLiteral("settleError"));
        _error->setWordWrap(true);
        _error->setStyleSheet(
            QStringLiteral("color: %1; font-size: 11pt;").arg(Theme::css(Theme::error())));
        _error->hide();
        cardLayout()->addWidget(_error);

        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(
            arabic ? QStringLiteral("Cancel / إلغاء") : QStringLiteral("Cancel"), c);
        cancel->setObjectName(QStringLiteral("settleCancel"));
        _finalize = new QPushButton(
            arabic ? QStringLiteral("Finalize / إتمام") : QStringLiteral("Finalize"), c);
        _finalize->setObjectName(QStringLiteral("settleFinalize"));
        _finalize->setCursor(Qt::PointingHandCursor);
        _finalize->setStyleSheet(
            QStringLiteral("QPushButton { background-color: %1; font-weight: bold; padding: 10px "
                           "24px; } QPushButton:disabled { background-color: rgba(255, 255, "
                           "255, 30); }")
                .arg(Theme::css(Theme::secondary())));
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addWidget(_finalize);
        cardLayout()->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &SettlePaymentDialog::reject);
        connect(_finalize, &QPushButton::clicked, this, [this] { _settle(); });

        _setMethod(kCash);
    }

    void reject() override {
        if (_settling) return;
        CardDialog::reject();
    }

private:
    static QLineEdit* _field(QVBoxLayout* into, const QString& label, const QString& name,
                             const QString& text, QWidget* parent) {
        auto* l = new QLabel(label, parent);
        l->setStyleSheet(QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 170);"));
        auto* e = new QLineEdit(text, parent);
        e->setObjectName(name);
        into->addWidget(l);
        into->addWidget(e);
        return e;
    }

    void _setMethod(const QString& method) {
        _method = method;
        _cardFields->setVisible(method == kCard);
        _splitFields->setVisible(method == kSplit);
        _error->hide();
    }

    void _settle() {
        if (_settling) return;
        const double total = _order.total;
        double cash = 0.0;
        double cardPart = 0.0;
        if (_method == kCash) {
            cash = total;
        } else if (_method == kCard) {
            cardPart = total;
        } else {
            cash = amountOf(_cashPortion->text());
            cardPart = amountOf(_cardPortion->text());
            if (std::fabs(cash + cardPart - total) > kSplitTolerance + 1e-9) {
                _showError(_arabic ? QStringLiteral("Split values must sum to order total / مجموع "
                                                    "الأجزاء يجب أن يساوي إجمالي الفاتورة")
                                   : QStringLiteral("Split values must sum up to the order "
                                                    "total: ") +
                                         Money::aed(total));
                return;
            }
        }
        const std::optional<QString> bankRef =
            _reference.isEmpty() ? std::nullopt : std::optional<QString>(_reference);
        const qint64 id = _order.id.value_or(0);

        _settling = true;
        _finalize->setEnabled(false);
        _error->hide();
        onFinished(_state.updateOrderStatus(id, bankRef, _method, cardPart, cash), this,
                   [this, id](QFuture<void> f) {
                       _settling = false;
                       _finalize->setEnabled(true);
                       try {
                           f.waitForFinished();
                       } catch (const std::exception& e) {
                           _showError(QString::fromUtf8(e.what()));
                           if (_onStoreChanged) _onStoreChanged();
                           return;
                       }
                       const QString done =
                           _arabic ? QStringLiteral(
                                         "Order #%1 closed and tax invoice printed / تم إغلاق "
                                         "الطلب وطباعة الفاتورة الضريبية")
                                         .arg(id)
                                   : QStringLiteral(
                                         "Order #%1 closed and Tax Invoice printed successfully!")
                                         .arg(id);
                       if (_onStoreChanged) _onStoreChanged();
                       QWidget* reportTo = _screen ? _screen.data() : parentWidget();
                       accept();
                       MessageBar::show(reportTo, done, Theme::secondary());
                   });
    }

    void _showError(const QString& text) {
        _error->setText(text);
        _error->show();
    }

    AppState& _state;
    const Order _order;
    const bool _arabic;
    QPointer<QWidget> _screen;
    std::function<void()> _onStoreChanged;
    QString _method = kCash;
    QString _reference;
    bool _settling = false;

    QWidget* _cardFields = nullptr;
    QWidget* _splitFields = nullptr;
    QLineEdit* _bankRef = nullptr;
    QLineEdit* _cashPortion = nullptr;
    QLineEdit* _cardPortion = nullptr;
    QLineEdit* _cardRef = nullptr;
    QLabel* _error = nullptr;
    QPushButton* _finalize = nullptr;
};

}  // namespace

PendingDeliveriesScreen::PendingDeliveriesScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _title(new QLabel(this)),
      _pages(new QStackedWidget(this)),
      _emptyText(new QLabel),
      _cardsHost(new QWidget),
      _cardsLayout(new QVBoxLayout(_cardsHost)) {
    setObjectName(QStringLiteral("PendingDeliveriesScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#PendingDeliveriesScreen { background-color: %1; }")
                      .arg(Theme::css(Theme::background())));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("deliveriesBar"));
    bar->setStyleSheet(QStringLiteral("#deliveriesBar { background-color: %1; border-bottom: 1px "
                                      "solid rgba(255, 255, 255, 20); }")
                           .arg(Theme::css(Theme::surface())));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 10);
    _title->setObjectName(QStringLiteral("deliveriesTitle"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setStyleSheet(
        QStringLiteral("font-size: 16pt; font-weight: bold; background: "
                       "transparent;"));
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("deliveriesRefresh"));
    refresh->setIcon(Icons::icon(Icon::Refresh, Qt::white));
    refresh->setIconSize(QSize(24, 24));
    refresh->setCursor(Qt::PointingHandCursor);
    // A spacer as wide as the button keeps the title centred.
    barRow->addSpacing(refresh->sizeHint().width());
    barRow->addWidget(_title, 1);
    barRow->addWidget(refresh);
    root->addWidget(bar);
    connect(refresh, &QToolButton::clicked, this, [this] {
        onFinished(_state.refreshData(), this, [this](QFuture<void> f) {
            try {
                f.waitForFinished();
            } catch (const std::exception& e) {
                MessageBar::show(this, QString::fromUtf8(e.what()));
            }
            reload();
        });
    });

    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new Spinner(Theme::primary(), 40, loading), 0, Qt::AlignCenter);

    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto* truck = new QLabel(empty);
    truck->setPixmap(Icons::pixmap(Icon::Truck, QColor(255, 255, 255, 70), 96));
    truck->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(truck);
    _emptyText->setObjectName(QStringLiteral("deliveriesEmpty"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setWordWrap(true);
    _emptyText->setStyleSheet(QStringLiteral("font-size: 15pt; color: rgba(255, 255, 255, 140);"));
    emptyColumn->addWidget(_emptyText);
    emptyColumn->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("deliveriesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _cardsLayout->setContentsMargins(16, 16, 16, 16);
    _cardsLayout->setSpacing(14);
    _cardsLayout->addStretch();
    scroll->setWidget(_cardsHost);

    _pages->addWidget(loading);
    _pages->addWidget(empty);
    _pages->addWidget(scroll);
    root->addWidget(_pages, 1);

    connect(&_state, &AppState::changed, this, &PendingDeliveriesScreen::_onStateChanged);
    _fingerprint = _cachedOrdersFingerprint();
    _rebuild();
}

bool PendingDeliveriesScreen::_arabic() const {
    return _state.config && _state.config->language == u"ar";
}

quint64 PendingDeliveriesScreen::_cachedOrdersFingerprint() const {
    size_t seed = static_cast<size_t>(_state.orders.size());
    for (const Order& o : _state.orders)
        seed = qHashMulti(seed, o.id.value_or(0), o.status, o.updated_at.toMicrosSinceEpoch());
    return seed;
}

void PendingDeliveriesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) reload();
}

void PendingDeliveriesScreen::_onStateChanged() {
    // Any change of the stored orders shows in the cached ones (a settlement, a checkout, a
    // deletion): then the list is read again. A change of language only redraws.
    const quint64 fingerprint = _cachedOrdersFingerprint();
    if (fingerprint != _fingerprint) {
        _fingerprint = fingerprint;
        if (isVisible()) reload();
    }
    if (_arabic() != _builtArabic) _rebuild();
}

void PendingDeliveriesScreen::reload() {
    if (_loading) {
        _reloadAgain = true;
        return;
    }
    _loading = true;
    if (!_loaded) _rebuild();
    onFinished(_state.loadPendingDeliveries(), this, [this](QFuture<QList<Order>> f) {
        _loading = false;
        try {
            _deliveries = f.result();
            _loaded = true;
        } catch (const std::exception& e) {
            qWarning().noquote() << "Error loading pending deliveries: " +
                                        QString::fromUtf8(e.what());
        }
        if (_reloadAgain) {
            _reloadAgain = false;
            reload();
            return;
        }
        _rebuild();
    });
}

void PendingDeliveriesScreen::_rebuild() {
    const bool ar = _arabic();
    _builtArabic = ar;
    _title->setText(ar ? QStringLiteral("Pending Deliveries / توصيل الطلبات المعلقة")
                       : QStringLiteral("Pending Deliveries"));
    _emptyText->setText(ar ? QStringLiteral("No pending deliveries / لا توجد طلبات توصيل معلقة")
                           : QStringLiteral("No pending deliveries"));
    for (QWidget* card : std::as_const(_cards)) {
        card->hide();
        card->deleteLater();
    }
    _cards.clear();
    if (!_loaded) {
        _pages->setCurrentIndex(0);
        return;
    }
    if (_deliveries.isEmpty()) {
        _pages->setCurrentIndex(1);
        return;
    }
    int position = 0;
    for (const Order& order : std::as_const(_deliveries)) {
        QWidget* card = _buildDeliveryCard(order, ar);
        _cardsLayout->insertWidget(position++, card);
        card->show();
        _cards << card;
    }
    Theme::alignLabelsToStart(_cardsHost);
    _pages->setCurrentIndex(2);
}

QWidget* PendingDeliveriesScreen::_infoRow(const QIcon& icon, const QString& label,
                                           const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* i = new QLabel(row);
    i->setPixmap(icon.pixmap(18, 18));
    auto* text = new QLabel(label + value, row);
    text->setObjectName(QStringLiteral("deliveryInfo"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setStyleSheet(QStringLiteral("font-size: 12pt; background: transparent;"));
    layout->addWidget(i, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

QWidget* PendingDeliveriesScreen::_buildDeliveryCard(const Order& order, bool arabic) {
    const qint64 id = order.id.value_or(0);
    auto* card = new DeliveryCard(_cardsHost);
    card->setObjectName(QStringLiteral("deliveryCard_%1").arg(id));
    card->setStyleSheet(QStringLiteral("#deliveryCard_%1 { background-color: %2; border: 1px solid "
                                       "rgba(249, 115, 22, 90); border-radius: 14px; }")
                            .arg(id)
                            .arg(Theme::css(Theme::surface())));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);

    // Header: number and status.
    auto* header = new QHBoxLayout;
    auto* receipt = new QLabel(card);
    receipt->setPixmap(Icons::pixmap(Icon::Receipt, Theme::orange(), 22));
    auto* number = new QLabel(QStringLiteral("#%1").arg(id), card);
    number->setObjectName(QStringLiteral("deliveryNumber"));
    number->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    auto* badge = new QLabel(
        arabic ? QStringLiteral("Pending / معلق") : QStringLiteral("Pending Delivery"), card);
    badge->setObjectName(QStringLiteral("deliveryBadge"));
    badge->setStyleSheet(QStringLiteral("background-color: rgba(249, 115, 22, 40); color: %1; "
                                        "border: 1px solid %1; border-radius: 10px; padding: 3px "
                                        "10px; font-size: 10pt; font-weight: bold;")
                             .arg(Theme::css(Theme::orange())));
    header->addWidget(receipt);
    header->addWidget(number, 1);
    header->addWidget(badge);
    column->addLayout(header);

    // Body: customer details and the item box.
    auto* body = new QBoxLayout(QBoxLayout::TopToBottom);
    body->setSpacing(12);
    auto* details = new QWidget(card);
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(6);
    const QString na = QStringLiteral("N/A");
    detailsColumn->addWidget(
        _infoRow(Icons::icon(Icon::Person, Theme::dimmedText()), QStringLiteral("Customer: "),
                 order.customer_name.value_or(QStringLiteral("Walk-in")), details));
    detailsColumn->addWidget(_infoRow(Icons::icon(Icon::Phone, Theme::dimmedText()),
                                      QStringLiteral("Phone: "), order.customer_phone.value_or(na),
                                      details));
    detailsColumn->addWidget(_infoRow(Icons::icon(Icon::Business, Theme::dimmedText()),
                                      QStringLiteral("Address: "),
                                      order.customer_address.value_or(na), details));
    detailsColumn->addStretch();

    auto* items = new QFrame(card);
    items->setObjectName(QStringLiteral("deliveryItems"));
    items->setStyleSheet(
        QStringLiteral("#deliveryItems { background-color: rgba(0, 0, 0, 60); "
                       "border-radius: 10px; }"));
    auto* itemsColumn = new QVBoxLayout(items);
    itemsColumn->setContentsMargins(12, 10, 12, 10);
    itemsColumn->setSpacing(4);
    auto* itemsHeading =
        new QLabel(arabic ? QStringLiteral("Items / الأصناف:") : QStringLiteral("Items:"), items);
    itemsHeading->setStyleSheet(
        QStringLiteral("font-size: 11pt; font-weight: bold; color: "
                       "rgba(255, 255, 255, 170); background: "
                       "transparent;"));
    itemsColumn->addWidget(itemsHeading);
    for (const OrderItem& line : order.items) {
        auto* l = new ElidedLabel(
            StringFormatter::plainNumber(line.quantity) + QStringLiteral("x ") + line.item_name,
            items);
        l->setObjectName(QStringLiteral("deliveryLine"));
        itemsColumn->addWidget(l);
    }
    itemsColumn->addStretch();
    body->addWidget(details);
    body->addWidget(items);
    card->setBody(body, details, items);
    column->addLayout(body);

    // Footer: the amount due and the settle button.
    auto* footer = new QHBoxLayout;
    auto* amount = new QVBoxLayout;
    amount->setSpacing(2);
    auto* dueLabel = new QLabel(
        arabic ? QStringLiteral("Total Due / المجموع:") : QStringLiteral("Total Due:"), card);
    dueLabel->setStyleSheet(QStringLiteral("font-size: 11pt; color: rgba(255, 255, 255, 150);"));
    auto* due = new QLabel(Money::aed(order.total), card);
    due->setObjectName(QStringLiteral("deliveryTotal"));
    due->setStyleSheet(QStringLiteral("font-size: 17pt; font-weight: bold; color: %1;")
                           .arg(Theme::css(Theme::secondary())));
    amount->addWidget(dueLabel);
    amount->addWidget(due);
    footer->addLayout(amount, 1);
    auto* settle = new QPushButton(arabic ? QStringLiteral("Close && Print / الدفع والطباعة")
                                          : QStringLiteral("Close Delivery"),
                                   card);
    settle->setObjectName(QStringLiteral("deliverySettle"));
    settle->setCursor(Qt::PointingHandCursor);
    settle->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; font-weight: bold; "
                                         "font-size: 12pt; padding: 12px 20px; border-radius: "
                                         "10px; }")
                              .arg(Theme::css(Theme::secondary())));
    connect(settle, &QPushButton::clicked, this,
            [this, order, arabic] { _showClosePaymentModal(order, arabic); });
    footer->addWidget(settle, 0, Qt::AlignBottom);
    column->addLayout(footer);
    return card;
}

void PendingDeliveriesScreen::_showClosePaymentModal(const Order& order, bool arabic) {
    QPointer<PendingDeliveriesScreen> self(this);
    auto* dialog = new SettlePaymentDialog(this, _state, order, arabic, [self] {
        if (self) self->reload();
    });
    dialog->open();
}
