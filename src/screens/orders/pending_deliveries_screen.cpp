/*
 * Lists the deliveries that await settlement as cards and takes the payment for one through a
 * dialog. A store read fills `_deliveries`, and `_rebuild` turns that list into widgets on one of
 * three stacked pages: spinner, empty text or cards. A card's button passes its order to
 * SettlePaymentDialog, which checks the amounts, calls AppState::updateOrderStatus and asks for a
 * new read whether that succeeds or fails. Changes made elsewhere arrive through AppState::changed
 * and lead to a read when the fingerprint of the cached orders differs. `_loading` and
 * `_reloadAgain` keep this screen to one read at a time and remember a request made meanwhile.
 */
#include "pending_deliveries_screen.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

// These strings are the chip captions, the ends of the chips' object names and the method value
// handed to updateOrderStatus, so rewording one for display also changes what the state receives.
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

// A delivery card: its item box goes beside the details when the card is wide enough.
class DeliveryCard : public QFrame {
public:
    explicit DeliveryCard(QWidget* parent) : QFrame(parent) {}
    // Call this once both widgets are in `body`: setStretchFactor finds a widget by looking it up
    // in the layout. The pointers are borrowed, and until they are set a resize leaves the
    // arrangement alone.
    void setBody(QBoxLayout* body, QWidget* details, QWidget* items) {
        _body = body;
        _details = details;
        _items = items;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        if (!_body) return;
        // The limit itself still counts as narrow: a width of 600 stays stacked, 601 goes side by
        // side.
        const bool wide = event->size().width() > PendingDeliveriesScreen::kSideBySideAbove;
        const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Resizes that stay on the same side of the limit stop here, so the layout is not redone
        // for each pixel of a window drag.
        if (_body->direction() == direction) return;
        _body->setDirection(direction);
        // Stretch works along the layout's direction. Side by side, the details and items share
        // the width 3 to 2; stacked, the same factors would divide the height, so they go back to
        // 0.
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
    // Builds the fields of all three methods up front and lets `_setMethod` show the ones that
    // apply. `onStoreChanged` runs after a settlement that failed as well as after one that
    // succeeded.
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

        cardLayout()->addWidget(Kit::label(QStringLiteral("Settle Payment - Order #%1").arg(id),
                                           Kit::TextRole::Heading, QStringLiteral("settleTitle"),
                                           c));

        auto* totalBox = Kit::card(Kit::CardKind::Total, Kit::Tone::Positive,
                                   QStringLiteral("settleTotalBox"), c);
        auto* totalRow = new QHBoxLayout(totalBox);
        totalRow->setContentsMargins(14, 10, 14, 10);
        totalRow->addWidget(Kit::label(Kit::pick(arabic, QStringLiteral("Order Total:"),
                                                 QStringLiteral("Order Total / المجموع:")),
                                       Kit::TextRole::Large, {}, totalBox),
                            1);
        totalRow->addWidget(Kit::amountLabel(Money::aed(order.total), Kit::AmountSize::Medium,
                                             Kit::Tone::None, QStringLiteral("settleTotal"),
                                             totalBox));
        cardLayout()->addWidget(totalBox);

        cardLayout()->addWidget(
            Kit::label(QStringLiteral("Payment Mode / طريقة الدفع:"), Kit::TextRole::Label, {}, c));
        auto* methods = new QHBoxLayout;
        for (const QString& m : {kCash, kCard, kSplit}) {
            QPushButton* b =
                Kit::chip(m, Kit::ChipShape::Option, QStringLiteral("settleMethod_") + m, c);
            // Reached by Tab as a plain button was.
            b->setFocusPolicy(Qt::StrongFocus);
            methods->addWidget(b);
            _methodChips << b;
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
        // The parts start as the whole total in cash and nothing on the card, so they already add
        // up: an order of 50 opens with "50.00" and "0.00".
        _cashPortion = _field(splitColumn, QStringLiteral("Cash Portion / الجزء النقدي"),
                              QStringLiteral("settleCashPortion"), Money::twoDecimals(order.total),
                              _splitFields);
        _cardPortion =
            _field(splitColumn, QStringLiteral("Card Portion / جزء البطاقة"),
                   QStringLiteral("settleCardPortion"), QStringLiteral("0.00"), _splitFields);
        // The hint merely suggests a numeric on-screen keyboard. It does not restrict what can be
        // typed, so `amountOf` still has to cope with other text.
        for (QLineEdit* e : {_cashPortion, _cardPortion})
            e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        _cardRef = _field(splitColumn, QStringLiteral("Card Reference / مرجع البطاقة"),
                          QStringLiteral("settleCardRef"), QString(), _splitFields);
        cardLayout()->addWidget(_splitFields);
        // Both reference fields edit one value, so switching between Card and Split keeps what was
        // typed. textEdited fires for the user's edits and not for setText, which is why copying
        // into the other field does not echo back.
        for (QLineEdit* ref : {_bankRef, _cardRef}) {
            connect(ref, &QLineEdit::textEdited, this, [this, ref](const QString& text) {
                _reference = text;
                QLineEdit* other = ref == _bankRef ? _cardRef : _bankRef;
                if (other->text() != text) other->setText(text);
            });
        }

        _error = Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("settleError"), c);
        _error->hide();
        cardLayout()->addWidget(_error);

        auto* buttons = new QHBoxLayout;
        auto* cancel = Kit::button(
            Kit::pick(arabic, QStringLiteral("Cancel"), QStringLiteral("Cancel / إلغاء")),
            Kit::ButtonVariant::Plain, QStringLiteral("settleCancel"), c);
        _finalize = new BusyButton(
            Kit::pick(arabic, QStringLiteral("Finalize"), QStringLiteral("Finalize / إتمام")),
            Kit::ButtonVariant::Success, QStringLiteral("settleFinalize"), c);
        Kit::setButtonSize(_finalize, Kit::ButtonSize::Wide);
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addWidget(_finalize);
        cardLayout()->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &SettlePaymentDialog::reject);
        // The button gets the future that `_settle` returns, and `reject` later asks the same
        // button whether it is busy.
        _finalize->setAction([this] { return _settle(); });

        // This has to come last: `_setMethod` uses both field groups and the error label, which
        // are null until the steps above have created them.
        _setMethod(kCash);
    }

    // Cancel and the Escape key both end up here, so this one check holds the dialog open during a
    // settlement. Success closes it through `accept`, which the check does not touch.
    void reject() override {
        if (_finalize->isBusy()) return;
        CardDialog::reject();
    }

private:
    static QLineEdit* _field(QVBoxLayout* into, const QString& label, const QString& name,
                             const QString& text, QWidget* parent) {
        auto* l = Kit::label(label, Kit::TextRole::Label, {}, parent);
        auto* e = new QLineEdit(text, parent);
        e->setObjectName(name);
        into->addWidget(l);
        into->addWidget(e);
        return e;
    }

    void _setMethod(const QString& method) {
        _method = method;
        // The chosen chip is recognised by its object name, so the "settleMethod_" prefix must
        // match the one used when the chips are created.
        for (QPushButton* chip : std::as_const(_methodChips))
            Kit::setChosen(chip, chip->objectName() == QStringLiteral("settleMethod_") + method);
        // Fields are hidden, not cleared, so split amounts survive a detour to another method. The
        // error goes away because it may concern the method just left.
        _cardFields->setVisible(method == kCard);
        _splitFields->setVisible(method == kSplit);
        _error->hide();
    }

    // Starts the settlement; the button stays disabled until it ends.
    QFuture<void> _settle() {
        // For a total of 80, Cash gives 80 in cash and 0 on the card, and Card the reverse. Split
        // takes the typed parts, for example 30 and 50, and is the one case that needs checking.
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
            // The extra 1e-9 keeps a difference of exactly two hundredths from failing through
            // binary rounding. Against a total of 100.00, parts of 60.00 and 39.98 pass, while
            // 60.00 and 39.97 are refused.
            if (std::fabs(cash + cardPart - total) > kSplitTolerance + 1e-9) {
                _showError(
                    Kit::pick(_arabic,
                              QStringLiteral("Split values must sum up to the order total: ") +
                                  Money::aed(total),
                              QStringLiteral("Split values must sum to order total / مجموع "
                                             "الأجزاء يجب أن يساوي إجمالي الفاتورة")));
                // A default-constructed QFuture already counts as finished, so it stands for a
                // settlement that was never started.
                return {};
            }
        }
        // An empty reference is passed as no value rather than as an empty string, and it does not
        // stop the settlement.
        const std::optional<QString> bankRef =
            _reference.isEmpty() ? std::nullopt : std::optional<QString>(_reference);
        const qint64 id = _order.id.value_or(0);

        _error->hide();
        // The card part comes before the cash part. Both are doubles, so swapping them would still
        // compile and would book the money the wrong way round.
        const QFuture<void> settling =
            _state.updateOrderStatus(id, bankRef, _method, cardPart, cash);
        onFinished(settling, this, [this, id](QFuture<void> f) {
            try {
                // waitForFinished rethrows an exception stored in the future, which is how a
                // failed settlement reaches the handler below.
                f.waitForFinished();
            } catch (const std::exception& e) {
                // After a failure the dialog stays open with the message, so the user can try
                // again, and the list behind it is read anew all the same.
                _showError(QString::fromUtf8(e.what()));
                if (_onStoreChanged) _onStoreChanged();
                return;
            }
            const QString done =
                Kit::pick(_arabic,
                          QStringLiteral("Order #%1 closed and Tax Invoice printed successfully!"),
                          QStringLiteral("Order #%1 closed and tax invoice printed / تم إغلاق "
                                         "الطلب وطباعة الفاتورة الضريبية"))
                    .arg(id);
            if (_onStoreChanged) _onStoreChanged();
            // The success message goes to the screen rather than to this dialog, which is closing.
            // If the screen has been destroyed, the dialog's parent takes its place.
            QWidget* reportTo = _screen ? _screen.data() : parentWidget();
            accept();
            MessageBar::show(reportTo, done, Theme::secondary());
        });
        return settling;
    }

    void _showError(const QString& text) {
        _error->setText(text);
        _error->show();
    }

    AppState& _state;
    // A copy of its own, so a reload that replaces the screen's list cannot change the order while
    // it is being settled.
    const Order _order;
    const bool _arabic;
    // Becomes null by itself when the screen is destroyed, which the success handler tests before
    // using it.
    QPointer<QWidget> _screen;
    std::function<void()> _onStoreChanged;
    QString _method = kCash;
    // The text last typed in either reference field; `_settle` reads this and not the fields.
    QString _reference;
    QList<QPushButton*> _methodChips;

    QWidget* _cardFields = nullptr;
    QWidget* _splitFields = nullptr;
    QLineEdit* _bankRef = nullptr;
    QLineEdit* _cashPortion = nullptr;
    QLineEdit* _cardPortion = nullptr;
    QLineEdit* _cardRef = nullptr;
    QLabel* _error = nullptr;
    BusyButton* _finalize = nullptr;
};

}  // namespace

// Builds the title bar and the three pages but starts no read; the first one comes from
// `showEvent`. The widgets created here without a parent get one when a layout, the stack or the
// scroll area takes them in.
PendingDeliveriesScreen::PendingDeliveriesScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _title(new QLabel(this)),
      _pages(new QStackedWidget(this)),
      _emptyText(new QLabel),
      _cardsHost(new QWidget),
      _cardsLayout(new QVBoxLayout(_cardsHost)) {
    setObjectName(QStringLiteral("PendingDeliveriesScreen"));
    Kit::setSurface(this, Kit::Surface::Screen);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("deliveriesBar"));
    Kit::setSurface(bar, Kit::Surface::TitleBar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 10);
    _title->setObjectName(QStringLiteral("deliveriesTitle"));
    Kit::setTextRole(_title, Kit::TextRole::BarTitle);
    _title->setAlignment(Qt::AlignCenter);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("deliveriesRefresh"));
    refresh->setIcon(Icons::icon(Icon::Refresh, Theme::ink()));
    refresh->setIconSize(QSize(24, 24));
    refresh->setCursor(Qt::PointingHandCursor);
    // A spacer as wide as the button keeps the title centred.
    barRow->addSpacing(refresh->sizeHint().width());
    barRow->addWidget(_title, 1);
    barRow->addWidget(refresh);
    root->addWidget(bar);
    connect(refresh, &QToolButton::clicked, this, [this] {
        // The list is read again even if refreshing the state failed, since `reload` stands after
        // the try block. The failure itself is reported on the message bar.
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
    truck->setPixmap(Icons::pixmap(Icon::Truck, Theme::ink(70), 96));
    truck->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(truck);
    _emptyText->setObjectName(QStringLiteral("deliveriesEmpty"));
    Kit::setTextRole(_emptyText, Kit::TextRole::Placeholder);
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setWordWrap(true);
    emptyColumn->addWidget(_emptyText);
    emptyColumn->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("deliveriesScroll"));
    // The host follows the viewport's width, so a narrower window narrows the cards and lets
    // DeliveryCard change its arrangement instead of needing a horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _cardsLayout->setContentsMargins(16, 16, 16, 16);
    _cardsLayout->setSpacing(14);
    // This stretch stays behind the cards, which are inserted before it, and holds a short list at
    // the top of the page.
    _cardsLayout->addStretch();
    scroll->setWidget(_cardsHost);

    // The order matters: `_rebuild` picks these pages by index, 0 for loading, 1 for empty and 2
    // for the cards.
    _pages->addWidget(loading);
    _pages->addWidget(empty);
    _pages->addWidget(scroll);
    root->addWidget(_pages, 1);

    connect(&_state, &AppState::changed, this, &PendingDeliveriesScreen::_onStateChanged);
    // Taking the fingerprint now makes the orders already cached the baseline, so the first
    // unrelated state change does not look like a change of orders.
    _fingerprint = _cachedOrdersFingerprint();
    _rebuild();
}

bool PendingDeliveriesScreen::_arabic() const {
    return _state.language() == u"ar";
}

// Hashes the number of cached orders, then the id, status and update time of each in list order.
// Adding, removing or reordering orders therefore alters the result, but an edit to another field
// shows up only if the update time moves with it.
quint64 PendingDeliveriesScreen::_cachedOrdersFingerprint() const {
    size_t seed = static_cast<size_t>(_state.orders.size());
    for (const Order& o : _state.orders)
        seed = qHashMulti(seed, o.id.value_or(0), o.status, o.updated_at.toMicrosSinceEpoch());
    return seed;
}

void PendingDeliveriesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored, and cause no read. Being shown by the program does.
    if (!event->spontaneous()) reload();
}

void PendingDeliveriesScreen::_onStateChanged() {
    // Any change of the stored orders shows in the cached ones (a settlement, a checkout, a
    // deletion): then the list is read again. A change of language only redraws.
    const quint64 fingerprint = _cachedOrdersFingerprint();
    if (fingerprint != _fingerprint) {
        _fingerprint = fingerprint;
        // A hidden screen can skip the read although the new fingerprint is already stored,
        // because `showEvent` reads the list when the screen is shown again.
        if (isVisible()) reload();
    }
    if (_arabic() != _builtArabic) _rebuild();
}

// A call during a running read only sets a flag, so three calls in that time lead to one further
// read, not three. That read starts after the last of them and so sees the changes that prompted
// them.
void PendingDeliveriesScreen::reload() {
    if (_loading) {
        _reloadAgain = true;
        return;
    }
    _loading = true;
    // Until a read has succeeded this shows the spinner. Later reads leave the present cards in
    // view until the new list is there.
    if (!_loaded) _rebuild();
    onFinished(_state.loadPendingDeliveries(), this, [this](QFuture<QList<Order>> f) {
        _loading = false;
        try {
            // result() rethrows a failed read's exception before the assignment happens, so the
            // previous list and `_loaded` stay as they were.
            _deliveries = f.result();
            _loaded = true;
        } catch (const std::exception& e) {
            qWarning().noquote() << "Error loading pending deliveries: " +
                                        QString::fromUtf8(e.what());
        }
        // A newer read was asked for, so drawing this result would be wasted work. The list is
        // kept, though, and gets drawn if the next read fails. `_loading` is already false here;
        // otherwise the nested call would just set the flag again.
        if (_reloadAgain) {
            _reloadAgain = false;
            reload();
            return;
        }
        _rebuild();
    });
}

// Redraws everything from `_deliveries` and the current language without touching the store, so it
// also serves a change of language.
void PendingDeliveriesScreen::_rebuild() {
    const bool ar = _arabic();
    _builtArabic = ar;
    _title->setText(Kit::pick(ar, QStringLiteral("Pending Deliveries"),
                              QStringLiteral("Pending Deliveries / توصيل الطلبات المعلقة")));
    _emptyText->setText(
        Kit::pick(ar, QStringLiteral("No pending deliveries"),
                  QStringLiteral("No pending deliveries / لا توجد طلبات توصيل معلقة")));
    // deleteLater keeps a card alive until control is back in the event loop, in case one of its
    // own signals is still being handled. Hiding it takes it off the screen at once.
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
    // Discarded cards may still sit in the layout. Counting from 0 places the new ones ahead of
    // them and of the closing stretch, in the order the store returned.
    int position = 0;
    for (const Order& order : std::as_const(_deliveries)) {
        QWidget* card = _buildDeliveryCard(order, ar);
        _cardsLayout->insertWidget(position++, card);
        card->show();
        _cards << card;
    }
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
    auto* text =
        Kit::label(label + value, Kit::TextRole::Large, QStringLiteral("deliveryInfo"), row);
    text->setWordWrap(true);
    // The icon is held at the top so that it stays beside the first line when a long value, such
    // as an address, wraps.
    layout->addWidget(i, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// Creates the card under the cards' host but leaves placing, showing and tracking it to
// `_rebuild`. The layout starts stacked and changes when the card's first wide resize arrives.
QWidget* PendingDeliveriesScreen::_buildDeliveryCard(const Order& order, bool arabic) {
    const qint64 id = order.id.value_or(0);
    auto* card = new DeliveryCard(_cardsHost);
    card->setObjectName(QStringLiteral("deliveryCard_%1").arg(id));
    Kit::setCardKind(card, Kit::CardKind::Record);
    Kit::setTone(card, Kit::Tone::Orange);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);

    // Header: number and status.
    auto* header = new QHBoxLayout;
    auto* receipt = new QLabel(card);
    receipt->setPixmap(Icons::pixmap(Icon::Receipt, Theme::orange(), 22));
    auto* number = Kit::label(QStringLiteral("#%1").arg(id), Kit::TextRole::Heading,
                              QStringLiteral("deliveryNumber"), card);
    auto* badge = Kit::badge(
        Kit::pick(arabic, QStringLiteral("Pending Delivery"), QStringLiteral("Pending / معلق")),
        Kit::Tone::Orange, QStringLiteral("deliveryBadge"), card);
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
    // The fallback texts replace absent values only; a stored empty string is shown as it is.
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

    auto* items =
        Kit::card(Kit::CardKind::Well, Kit::Tone::None, QStringLiteral("deliveryItems"), card);
    auto* itemsColumn = new QVBoxLayout(items);
    itemsColumn->setContentsMargins(12, 10, 12, 10);
    itemsColumn->setSpacing(4);
    itemsColumn->addWidget(
        Kit::label(Kit::pick(arabic, QStringLiteral("Items:"), QStringLiteral("Items / الأصناف:")),
                   Kit::TextRole::GroupHeading, {}, items));
    for (const OrderItem& line : order.items) {
        auto* l = new ElidedLabel(1, items);
        l->setText(StringFormatter::plainNumber(line.quantity) + QStringLiteral("x ") +
                   line.item_name);
        l->setObjectName(QStringLiteral("deliveryLine"));
        // Each line has a pixel of room above and below its text.
        const QFontMetrics metrics = l->fontMetrics();
        // The odd pixel goes below the text. With a height and line spacing of 16 the room is 2,
        // one pixel on each side; with a spacing of 17 it is 1, giving 0 above and 1 below.
        const int room = metrics.height() + 2 - metrics.lineSpacing();
        l->setContentsMargins(0, room / 2, 0, room - room / 2);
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
    amount->addWidget(Kit::label(
        Kit::pick(arabic, QStringLiteral("Total Due:"), QStringLiteral("Total Due / المجموع:")),
        Kit::TextRole::Hint, {}, card));
    amount->addWidget(Kit::amountLabel(Money::aed(order.total), Kit::AmountSize::Large,
                                       Kit::Tone::Green, QStringLiteral("deliveryTotal"), card));
    footer->addLayout(amount, 1);
    auto* settle = Kit::button(Kit::pick(arabic, QStringLiteral("Close Delivery"),
                                         QStringLiteral("Close & Print / الدفع والطباعة")),
                               Kit::ButtonVariant::Success, QStringLiteral("deliverySettle"), card);
    Kit::setButtonSize(settle, Kit::ButtonSize::Roomy);
    // The order is captured by value because the parameter refers into `_deliveries`, which a
    // reload may replace while the card still exists. The captured language stays right because a
    // change of language rebuilds the cards.
    connect(settle, &QPushButton::clicked, this,
            [this, order, arabic] { _showClosePaymentModal(order, arabic); });
    footer->addWidget(settle, 0, Qt::AlignBottom);
    column->addLayout(footer);
    return card;
}

void PendingDeliveriesScreen::_showClosePaymentModal(const Order& order, bool arabic) {
    QPointer<PendingDeliveriesScreen> self(this);
    // The guarded pointer lets a settlement that ends after this screen is destroyed skip the
    // reload.
    auto* dialog = new SettlePaymentDialog(this, _state, order, arabic, [self] {
        if (self) self->reload();
    });
    // open() returns at once instead of waiting for the dialog to close, so the dialog lives on
    // the heap and its outcome comes back through the callback.
    dialog->open();
}
