/*
 * Builds the widgets of the cart side once, then redraws by rewriting their texts, visibility and
 * enabled state from AppState. A tap takes one of three paths: a call on AppState (order type,
 * quantities, clearing), a direct write into its fields followed by redrawNeeded (customer,
 * discount, voucher), or a plain signal for the screen to act on. A redraw runs refresh and then
 * _refreshFigures, which takes one snapshot of the priced cart and keeps its lines in
 * _chargedLines before the table reads them. The voucher check and the cash drawer answer later,
 * in callbacks that show a message.
 */
#include "cart_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include "flow_layout.h"
#include "models/money.h"
#include "pos_text.h"
#include "services/localization.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

// Both strings are compared with AppState::orderType in refresh, so they must stay equal to the
// values stored there. A different spelling would leave both chips unmarked.
const QString kTakeaway = QStringLiteral("Takeaway");
const QString kDelivery = QStringLiteral("Delivery");

// Shows or hides a widget only when that changes something, so a redraw does not disturb the
// layout for nothing.
void showIf(QWidget* w, bool visible) {
    // isVisibleTo asks whether the widget would show if its parent did. isVisible is false for
    // every child while the panel itself is hidden, so a request to hide the banner before the
    // first show would be skipped and the banner would then appear with the panel.
    if (w->isVisibleTo(w->parentWidget()) != visible) w->setVisible(visible);
}

// A plain button of the till: pressing it leaves the focus in the barcode field.
QPushButton* tillButton(const QString& objectName, Kit::ButtonVariant variant, QWidget* parent) {
    return pos::untabbed(Kit::button(QString(), variant, objectName, parent));
}

// The icon is set a second time because the kit's button is not told the colour.
QToolButton* iconButton(Icon icon, const QColor& color, const QString& objectName,
                        QWidget* parent) {
    auto* b = Kit::iconButton(icon, QString(), objectName, parent);
    b->setIcon(Icons::icon(icon, color));
    return b;
}

}  // namespace

using pos::setTextIfChanged;

// The build calls run in the order the parts stand in the column, so swapping two of them swaps
// the parts on screen. Together they set every widget pointer of the class, and refresh uses those
// pointers without a test, so it must not run before the last call. Most texts stay empty until
// that first refresh.
CartPanel::CartPanel(AppState& state, CartTable::FactsOf factsOf, QWidget* parent)
    : QFrame(parent), _state(state) {
    setObjectName(QStringLiteral("posCartPanel"));
    Kit::setSurface(this, Kit::Surface::Panel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    _buildToolbar(column);
    _buildBanner(column);
    _buildCustomerCard(column);
    // factsOf is moved on to the table here and must not be used afterwards.
    _buildLines(column, std::move(factsOf));
    _buildAdjustments(column);
    _buildTotalRow(column);
    _buildOptionsRow(column);
}

// ---- Building ---------------------------------------------------------------------------

void CartPanel::_buildToolbar(QVBoxLayout* column) {
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(6);
    _counterButton =
        Kit::chip(QString(), Kit::ChipShape::Toggle, QStringLiteral("posCounterButton"), this);
    _deliveryButton =
        Kit::chip(QString(), Kit::ChipShape::Toggle, QStringLiteral("posDeliveryButton"), this);
    Kit::setTone(_deliveryButton, Kit::Tone::Orange);
    _counterButton->setProperty("orderType", kTakeaway);
    _deliveryButton->setProperty("orderType", kDelivery);
    // Counter changes the order type at once, while Delivery only tells the screen. Neither
    // handler marks its chip: refresh does that from the order type in the state, so a delivery
    // that is not carried through leaves the old chip marked.
    connect(_counterButton, &QPushButton::clicked, this,
            [this] { _state.switchOrderType(kTakeaway); });
    connect(_deliveryButton, &QPushButton::clicked, this, &CartPanel::deliveryChosen);
    _editItems = tillButton(QStringLiteral("posEditItems"), Kit::ButtonVariant::Plain, this);
    _closeDay = tillButton(QStringLiteral("posCloseDay"), Kit::ButtonVariant::Plain, this);
    for (QPushButton* b : {_counterButton, _deliveryButton, _editItems, _closeDay})
        b->setMinimumHeight(40);
    connect(_editItems, &QPushButton::clicked, this, &CartPanel::editItemsChosen);
    connect(_closeDay, &QPushButton::clicked, this, &CartPanel::closeDayChosen);
    _barcode = new QLineEdit(this);
    _barcode->setObjectName(QStringLiteral("posBarcodeField"));
    _barcode->setMinimumHeight(40);
    auto* clearCode =
        _barcode->addAction(Icons::icon(Icon::Close, Theme::ink(160)), QLineEdit::TrailingPosition);
    clearCode->setObjectName(QStringLiteral("posBarcodeClear"));
    // The focus goes back to the field after clearing, so the next scan or typed code lands there
    // without another tap.
    connect(clearCode, &QAction::triggered, this, [this] {
        _barcode->clear();
        _barcode->setFocus();
    });
    // Return ends a code, which is also how scanners commonly finish one. Surrounding blanks are
    // cut, and a blank field sends nothing. The text is left in the field here.
    connect(_barcode, &QLineEdit::returnPressed, this, [this] {
        const QString code = _barcode->text().trimmed();
        if (!code.isEmpty()) emit barcodeScanned(code);
    });
    // An ignored width makes the layout disregard what these three would like to have, so they
    // share the spare width equally, whatever their texts. With 900 px, four gaps of 6 and two 100
    // px buttons, 676 px remain and each gets about 225. The casts give the list one element type,
    // which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(_counterButton),
                       static_cast<QWidget*>(_deliveryButton), static_cast<QWidget*>(_barcode)}) {
        w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    toolbar->addWidget(_counterButton, 1);
    toolbar->addWidget(_deliveryButton, 1);
    toolbar->addWidget(_editItems, 0);
    toolbar->addWidget(_closeDay, 0);
    toolbar->addWidget(_barcode, 1);
    column->addLayout(toolbar);
}

// The banner is built like any other part and stays in the column; refresh shows it only while an
// invoice is being edited.
void CartPanel::_buildBanner(QVBoxLayout* column) {
    _banner = Kit::card(Kit::CardKind::Banner, Kit::Tone::Warning,
                        QStringLiteral("posEditingBanner"), this);
    auto* bannerRow = new QHBoxLayout(_banner);
    bannerRow->setContentsMargins(10, 4, 10, 4);
    _bannerText = pos::look(
        Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("posEditingText"), _banner),
        "editing");
    _bannerCancel =
        tillButton(QStringLiteral("posEditingCancel"), Kit::ButtonVariant::Plain, _banner);
    // This text is set once and does not follow the language, unlike the Cancel button beside the
    // total.
    _bannerCancel->setText(QStringLiteral("Cancel"));
    // This is the same call as the Cancel beside the total makes, so both buttons act alike.
    connect(_bannerCancel, &QPushButton::clicked, this, [this] { _state.clearCart(); });
    bannerRow->addWidget(_bannerText, 1);
    bannerRow->addWidget(_bannerCancel);
    column->addWidget(_banner);
}

void CartPanel::_buildCustomerCard(QVBoxLayout* column) {
    auto* card =
        Kit::card(Kit::CardKind::Tile, Kit::Tone::None, QStringLiteral("posCustomerCard"), this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(card);
    icon->setPixmap(Icons::pixmap(Icon::Person, Theme::primary(), 28));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    _customerName =
        Kit::label(QString(), Kit::TextRole::Emphasis, QStringLiteral("posCustomerName"), card);
    _customerPhone =
        Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("posCustomerPhone"), card);
    Kit::setTone(_customerPhone, Kit::Tone::Dim);
    texts->addWidget(_customerName);
    texts->addWidget(_customerPhone);
    row->addLayout(texts, 1);
    _points = pos::look(
        Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("posPoints"), card), "amber");
    row->addWidget(_points);
    _redeem = tillButton(QStringLiteral("posRedeem"), Kit::ButtonVariant::Warning, card);
    // The button is shown only with a customer, but the customer may have gone from the state
    // since the last redraw, so the handler looks again before it signals.
    connect(_redeem, &QPushButton::clicked, this, [this] {
        if (_state.selectedCustomer) emit redeemChosen();
    });
    row->addWidget(_redeem);
    _unlink = iconButton(Icon::Close, Theme::error(), QStringLiteral("posUnlinkCustomer"), card);
    // The name, the points and this button itself still show the old customer until the redraw
    // asked for here.
    connect(_unlink, &QToolButton::clicked, this, [this] {
        _state.selectedCustomer.reset();
        emit redrawNeeded();
    });
    row->addWidget(_unlink);
    _link =
        iconButton(Icon::ManageAccounts, Theme::primary(), QStringLiteral("posLinkCustomer"), card);
    // Unlike the unlink button, this one is never hidden, so another customer can be chosen while
    // one is linked.
    connect(_link, &QToolButton::clicked, this, &CartPanel::linkCustomerChosen);
    row->addWidget(_link);
    column->addWidget(card);
}

void CartPanel::_buildLines(QVBoxLayout* column, CartTable::FactsOf factsOf) {
    // A stack of two pages, the table and the empty-cart text; _refreshFigures picks one by the
    // number of lines.
    _cartArea = new QStackedWidget(this);
    // Rows show each line's price and total as charged, after group prices and tiers.
    _cartTable = new CartTable(
        [this](int index) -> const OrderItem* {
            // The pointer leads into the cart's own list and is good only until the cart changes,
            // so the table must use it at once and not keep it. An index outside the cart gives
            // null.
            return index >= 0 && index < _state.cart.size() ? &_state.cart.at(index) : nullptr;
        },
        [this](int index) -> const OrderItem* {
            // Charged lines are matched to cart lines by position. Where this list is shorter,
            // null makes the table fall back to the cart's own line.
            return index >= 0 && index < _chargedLines.size() ? &_chargedLines.at(index) : nullptr;
        },
        std::move(factsOf), _cartArea);
    // A row keeps its index until it is bound again, so after the cart has shrunk a tap may carry
    // an index past the end; the test drops it. No lower limit is set here: minus on a quantity of
    // 1 asks updateCartQty for 0.
    connect(_cartTable, &CartTable::minusTapped, this, [this](int i) {
        if (i < _state.cart.size()) _state.updateCartQty(i, _state.cart.at(i).quantity - 1);
    });
    connect(_cartTable, &CartTable::plusTapped, this, [this](int i) {
        if (i < _state.cart.size()) _state.updateCartQty(i, _state.cart.at(i).quantity + 1);
    });
    connect(_cartTable, &CartTable::quantityTapped, this, &CartPanel::quantityTapped);
    connect(_cartTable, &CartTable::priceTapped, this, &CartPanel::priceTapped);
    connect(_cartTable, &CartTable::discountTapped, this, &CartPanel::discountTapped);
    connect(_cartTable, &CartTable::removeTapped, this,
            [this](int i) { _state.removeFromCart(i); });
    _cartEmpty =
        pos::look(Kit::label(QStringLiteral("Cart is empty / السلة فارغة"), Kit::TextRole::Plain,
                             QStringLiteral("posCartEmpty"), _cartArea),
                  "cartEmpty");
    _cartEmpty->setAlignment(Qt::AlignCenter);
    _cartArea->addWidget(_cartTable);
    _cartArea->addWidget(_cartEmpty);
    // Only this part of the column has a stretch, so the lines take all the height the other parts
    // leave over.
    column->addWidget(_cartArea, 1);

    auto* line = pos::look(new QFrame(this), "divider");
    line->setFixedHeight(1);
    column->addWidget(line);
}

void CartPanel::_buildAdjustments(QVBoxLayout* column) {
    auto* adjustments = new QWidget(this);
    auto* adjustRow = new QHBoxLayout(adjustments);
    adjustRow->setContentsMargins(0, 0, 0, 0);
    adjustRow->setSpacing(6);
    _discountLabel =
        Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("posDiscountLabel"), adjustments);
    _discountField = new QLineEdit(adjustments);
    _discountField->setObjectName(QStringLiteral("posCartDiscount"));
    _discountField->setPlaceholderText(QStringLiteral("0.0"));
    // This is a hint to on-screen keyboards and does not stop letters from a real one. Text that
    // is no number is taken as 0.0 in the handler below.
    _discountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _discountField->setFixedWidth(90);
    // textChanged fires on each keystroke, so the figures follow the typing. It also fires for
    // setText, which is why _refreshFigures blocks the field's signals when it writes a value
    // back.
    connect(_discountField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _state.cartDiscount = pos::parseNumberOr(text, 0.0);
        emit redrawNeeded();
    });
    _voucherLabel =
        Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("posVoucherLabel"), adjustments);
    _voucherField = pos::look(new QLineEdit(adjustments), "voucher");
    _voucherField->setObjectName(QStringLiteral("posVoucherField"));
    _voucherField->setFixedWidth(150);
    _voucherRemove = _voucherField->addAction(Icons::icon(Icon::Close, Theme::error()),
                                              QLineEdit::TrailingPosition);
    _voucherRemove->setObjectName(QStringLiteral("posVoucherRemove"));
    // Code and amount are cleared together. The code alone decides what the field and its remove
    // mark show, the amount alone decides the voucher badge, so clearing just one would leave the
    // panel contradicting itself.
    connect(_voucherRemove, &QAction::triggered, this, [this] {
        _state.voucherCode.reset();
        _state.voucherAmount = 0.0;
        emit redrawNeeded();
    });
    connect(_voucherField, &QLineEdit::returnPressed, this, &CartPanel::_applyVoucher);
    adjustRow->addWidget(_discountLabel);
    adjustRow->addWidget(_discountField);
    adjustRow->addSpacing(6);
    adjustRow->addWidget(_voucherLabel);
    adjustRow->addWidget(_voucherField);

    auto* figures = new QWidget(this);
    auto* flow = new FlowLayout(figures, 8, 6);
    // The array holds the addresses of the members, so the loop can fill them. Its order must
    // match the names below, and both must have as many entries as the loop counts.
    QLabel** badges[] = {&_badgeSubtotal, &_badgeDiscount, &_badgeVoucher, &_badgePromo,
                         &_badgeTax};
    const char* const names[] = {"posBadgeSubtotal", "posBadgeDiscount", "posBadgeVoucher",
                                 "posBadgePromo", "posBadgeTax"};
    // The adjustments go into the flow first, as one item, so the label and field pairs stay
    // together ahead of the badges.
    flow->addWidget(adjustments);
    for (int i = 0; i < 5; ++i) {
        *badges[i] = Kit::badge(QString(), Kit::Tone::None, QString::fromLatin1(names[i]), figures);
        flow->addWidget(*badges[i]);
    }
    column->addWidget(figures);
}

void CartPanel::_buildTotalRow(QVBoxLayout* column) {
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(8);
    _totalLabel = Kit::amountLabel(QString(), Kit::AmountSize::XLarge, Kit::Tone::Mint,
                                   QStringLiteral("posTotal"), this);
    _options = tillButton(QStringLiteral("posOptions"), Kit::ButtonVariant::Plain, this);
    // Only the flag changes here. The row itself and the arrow on the button follow in
    // _refreshFigures, so the two cannot disagree.
    connect(_options, &QPushButton::clicked, this, [this] {
        _optionsOpen = !_optionsOpen;
        emit redrawNeeded();
    });
    _cancel = tillButton(QStringLiteral("posCancel"), Kit::ButtonVariant::Plain, this);
    connect(_cancel, &QPushButton::clicked, this, [this] { _state.clearCart(); });
    _payButton = tillButton(QStringLiteral("posPay"), Kit::ButtonVariant::Success, this);
    _payButton->setMinimumHeight(46);
    _payButton->setMinimumWidth(150);
    // The same signal is sent when the button reads Save Changes; the panel does not tell the two
    // cases apart for its listener.
    connect(_payButton, &QPushButton::clicked, this, &CartPanel::payChosen);
    totalRow->addWidget(_totalLabel, 1);
    totalRow->addWidget(_options);
    totalRow->addWidget(_cancel);
    totalRow->addWidget(_payButton);
    column->addLayout(totalRow);
}

void CartPanel::_buildOptionsRow(QVBoxLayout* column) {
    // The row is not hidden here. _optionsOpen starts false, so the first refresh hides it.
    _optionsRow = new QWidget(this);
    auto* optionsLayout = new QHBoxLayout(_optionsRow);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    _cashbox =
        tillButton(QStringLiteral("posCashboxOpen"), Kit::ButtonVariant::Primary, _optionsRow);
    _addExpense =
        tillButton(QStringLiteral("posAddExpense"), Kit::ButtonVariant::Orange, _optionsRow);
    connect(_cashbox, &QPushButton::clicked, this, &CartPanel::_openCashDrawer);
    connect(_addExpense, &QPushButton::clicked, this, &CartPanel::quickExpenseChosen);
    optionsLayout->addWidget(_cashbox, 1);
    optionsLayout->addWidget(_addExpense, 1);
    column->addWidget(_optionsRow);
}

// ---- Redrawing --------------------------------------------------------------------------

void CartPanel::refresh(bool ar) {
    // Outside quick service neither chip is marked, whatever order type the state holds.
    const bool quick = _state.isQuickService;
    setTextIfChanged(_counterButton, QStringLiteral("Counter / سفري"));
    setTextIfChanged(_deliveryButton, QStringLiteral("Delivery / توصيل"));
    Kit::setChosen(_counterButton, quick && _state.orderType == kTakeaway);
    Kit::setChosen(_deliveryButton, quick && _state.orderType == kDelivery);
    setTextIfChanged(_editItems,
                     Kit::pick(ar, QStringLiteral("Edit Items"), QStringLiteral("تعديل المنتجات")));
    setTextIfChanged(_closeDay,
                     Kit::pick(ar, QStringLiteral("Close Day"), QStringLiteral("إغلاق اليوم")));
    _barcode->setPlaceholderText(
        Kit::pick(ar, QStringLiteral("Scan barcode to checkout or Quick Add..."),
                  QStringLiteral("مسح الباركود للبيع أو الإضافة السريعة...")));

    showIf(_banner, _state.editingOrder.has_value());
    if (_state.editingOrder) {
        // An invoice with id 12 reads "Editing Invoice #_12"; one without an id reads "#_0".
        setTextIfChanged(_bannerText, QStringLiteral("Editing Invoice #_") +
                                          QString::number(_state.editingOrder->id.value_or(0)));
    }

    // Customer card.
    const std::optional<Customer>& customer = _state.selectedCustomer;
    setTextIfChanged(_customerName,
                     customer ? customer->name : QStringLiteral("Walk-In Customer / زبون عابر"));
    // The two fallbacks differ: a linked customer without a number shows "No Phone", while no
    // customer at all shows "No customer linked".
    setTextIfChanged(_customerPhone, customer ? customer->phone.value_or(QStringLiteral("No Phone"))
                                              : QStringLiteral("No customer linked"));
    // The order of the tests matters: the configuration is looked into only once it is known to be
    // there. When this is true there is a customer, which the points text below relies on.
    const bool loyalty = customer && _state.config && _state.config->loyalty_enabled;
    showIf(_points, loyalty);
    showIf(_redeem, loyalty);
    if (loyalty) {
        // One decimal is kept, so 120 points read 120.0.
        setTextIfChanged(_points,
                         Kit::pick(ar, QStringLiteral("Pts: "), QStringLiteral("النقاط: ")) +
                             QString::number(customer->loyalty_points, 'f', 1));
        setTextIfChanged(_redeem,
                         Kit::pick(ar, QStringLiteral("Redeem"), QStringLiteral("استرداد")));
    }
    showIf(_unlink, customer.has_value());

    _refreshFigures(ar);
}

// Redraws all that depends on prices: the lines, the adjustments, the badges, the total and the
// buttons under it.
void CartPanel::_refreshFigures(bool ar) {
    // Lines, as charged; each read of the figures prices the cart anew, so they are read once.
    const CartFigures figures = _state.cartFigures();
    // This must come before the table's refresh. Binding a row reads _chargedLines through the
    // callback given in _buildLines, so with the two swapped the rows would show the prices of the
    // previous redraw.
    _chargedLines = figures.charged.lines;
    // The count comes from the cart and not from the charged lines, as the indexes sent by taps
    // refer to the cart.
    const int lines = static_cast<int>(_state.cart.size());
    _cartArea->setCurrentWidget(lines > 0 ? static_cast<QWidget*>(_cartTable) : _cartEmpty);
    _cartTable->refresh(lines, ar);

    // Adjustments: the fields show what is typed; a value changed elsewhere (a cleared
    // cart, an invoice loaded for editing) is written into them.
    if (pos::parseNumberOr(_discountField->text(), 0.0) != _state.cartDiscount) {
        // Numbers are compared, not texts, so while the cashier types 5.0 for a discount of 5 the
        // field is not rewritten under the cursor. The blocker keeps setText from running the
        // textChanged handler, which would write the state and ask for another redraw in the
        // middle of this one. A discount of 0 empties the field, so that its placeholder shows.
        const QSignalBlocker block(_discountField);
        _discountField->setText(_state.cartDiscount == 0.0 ? QString()
                                                           : pos::decimalText(_state.cartDiscount));
    }
    setTextIfChanged(_discountLabel, Kit::pick(ar, QStringLiteral("Cart Discount:"),
                                               QStringLiteral("خصم الفاتورة / Cart Disc:")));
    setTextIfChanged(_voucherLabel,
                     Kit::pick(ar, QStringLiteral("Voucher:"), QStringLiteral("قسيمة خصم:")));
    _refreshVoucherField(ar);

    // Figures.
    const double subtotal = figures.subtotal;
    const double tax = figures.tax;
    // Kept so that total() returns the very amount written on the label, even if the cart has
    // changed since.
    _total = figures.total;
    setTextIfChanged(_badgeSubtotal, QStringLiteral("Subtotal: ") + Money::aed(subtotal));
    // The discount, voucher and promotion badges show only for amounts above 0. Their texts are
    // written even while hidden, so they are right at the moment they appear.
    showIf(_badgeDiscount, _state.cartDiscount > 0);
    setTextIfChanged(_badgeDiscount,
                     QStringLiteral("Cart Disc: -") + Money::aed(_state.cartDiscount));
    showIf(_badgeVoucher, _state.voucherAmount > 0);
    setTextIfChanged(_badgeVoucher,
                     QStringLiteral("Voucher: -") + Money::aed(_state.voucherAmount));
    // The promotions' discount, as the receipt prints it.
    const double promo = figures.charged.promoDiscount;
    showIf(_badgePromo, promo > 0);
    setTextIfChanged(_badgePromo,
                     QStringLiteral("Promo Discount / خصم العرض: -") + Money::aed(promo));
    // The rate in this label is plain text while the amount comes from the figures, so a change of
    // rate in the pricing has to be repeated here.
    setTextIfChanged(_badgeTax, QStringLiteral("Tax (5%): ") + Money::aed(tax));
    setTextIfChanged(_totalLabel, QStringLiteral("TOTAL: ") + Money::aed(_total));

    setTextIfChanged(_options, Kit::pick(ar, QStringLiteral("Options"), QStringLiteral("خيارات")));
    // The property remembers which way the drawn arrow points, so the picture is made again only
    // on a change. On the first redraw the property is unset and reads as false, the same as a
    // closed row; without the test for a missing icon the button would get no arrow until it was
    // first pressed.
    if (_options->property("open").toBool() != _optionsOpen || _options->icon().isNull()) {
        _options->setProperty("open", _optionsOpen);
        QPixmap arrow = Icons::pixmap(Icon::DropDown, Theme::ink(), 18);
        // A vertical scale of -1 mirrors the picture, turning the down arrow into an up arrow.
        if (_optionsOpen) arrow = arrow.transformed(QTransform().scale(1, -1));
        _options->setIcon(QIcon(arrow));
    }
    setTextIfChanged(_cancel, Kit::pick(ar, QStringLiteral("Cancel"), QStringLiteral("إلغاء")));
    setTextIfChanged(
        _payButton,
        _state.editingOrder
            ? Kit::pick(ar, QStringLiteral("Save Changes"), QStringLiteral("حفظ التعديل"))
            : Kit::pick(ar, QStringLiteral("Pay / Checkout"), QStringLiteral("دفع")));
    // This holds for editing too: an invoice whose lines have all been removed cannot be saved
    // with this button.
    _payButton->setEnabled(lines > 0);
    showIf(_optionsRow, _optionsOpen);
    // The two texts are translated only while the row is open. Opening it asks for a redraw, so
    // they are filled in the same pass that shows them.
    if (_optionsOpen) {
        const QString lang = _state.language();
        setTextIfChanged(_cashbox, Localization::translate(QStringLiteral("cashbox_open"), lang));
        setTextIfChanged(_addExpense, Localization::translate(QStringLiteral("add_expense"), lang));
    }
}

// An applied code is shown as the placeholder and not as text. The field thus stays empty and
// ready for another code, and typing simply covers the one in force.
void CartPanel::_refreshVoucherField(bool ar) {
    const bool voucher = _state.voucherCode.has_value();
    _voucherField->setPlaceholderText(
        voucher ? *_state.voucherCode
                : Kit::pick(ar, QStringLiteral("Enter Code"), QStringLiteral("أدخل الكود")));
    // The property records the look last given: unset before the first redraw, then "true" or
    // "false". Style and palette are touched only when it differs from the state, which relies on
    // Kit::restyle storing the value it is given.
    const QVariant applied = _voucherField->property("applied");
    if (!applied.isValid() || (applied.toString() == u"true") != voucher) {
        Kit::restyle(_voucherField, "applied",
                     voucher ? QStringLiteral("true") : QStringLiteral("false"));
        QPalette p = _voucherField->palette();
        // The applied code is drawn in the placeholder colour, so amber is what sets it apart from
        // the dimmed "Enter Code" hint.
        p.setColor(QPalette::PlaceholderText, voucher ? Theme::amberLight() : Theme::dimmedText());
        _voucherField->setPalette(p);
    }
    _voucherRemove->setVisible(voucher);
}

// ---- Actions ----------------------------------------------------------------------------

void CartPanel::_applyVoucher() {
    // Looks the typed code up and applies it only if it exists and is unused. On every other
    // outcome the state and the typed text stay as they are, so the cashier can correct the code
    // and an earlier voucher remains in force.
    const QString code = _voucherField->text().trimmed();
    if (code.isEmpty()) return;
    // The code is captured by value because the field can be edited before the answer arrives.
    onFinished(_state.checkVoucher(code), this, [this, code](QFuture<std::optional<Row>> done) {
        std::optional<Row> row;
        try {
            // result() throws again whatever made the lookup fail. Nothing is shown for that case,
            // unlike for a code that was not found.
            row = done.result();
        } catch (const std::exception&) {
            return;  // the applied voucher stays as it is
        }
        if (!row) {
            MessageBar::show(this, Kit::pick(_state, QStringLiteral("Voucher not found!"),
                                             QStringLiteral("قسيمة الخصم غير موجودة!")));
            return;
        }
        // Only the value 1 counts as used.
        if (row->value(u"is_used").toInt() == 1) {
            MessageBar::show(this,
                             Kit::pick(_state, QStringLiteral("Voucher has already been used!"),
                                       QStringLiteral("تم استخدام هذه القسيمة مسبقاً!")));
            return;
        }
        // The new voucher replaces any earlier one, so a cart has one at most. The amount is a sum
        // of money, not a percentage: 10 shows as a voucher of 10 off. This method does not mark
        // the voucher as used.
        _state.voucherCode = code;
        _state.voucherAmount = row->value(u"amount").toDouble();
        // The typed text has to go before the redraw, since the applied code appears as the
        // placeholder, which is visible only in an empty field.
        _voucherField->clear();
        emit redrawNeeded();
        MessageBar::show(this,
                         Kit::pick(_state, QStringLiteral("Voucher discount applied successfully!"),
                                   QStringLiteral("تم تطبيق الخصم بنجاح!")));
    });
}

void CartPanel::_openCashDrawer() {
    // The outcome is known only later, so the message is chosen in the callback.
    onFinished(_state.simulateCashDrawerKick(), this, [this](QFuture<PrintOutcome> done) {
        const PrintOutcome outcome = done.result();
        // A failure has its own line (AppState::printFailed); only a written pulse is news.
        if (outcome.sent()) {
            MessageBar::show(this,
                             Kit::pick(_state, QStringLiteral("Cash drawer open command sent!"),
                                       QStringLiteral("تم إرسال أمر فتح درج النقدية!")));
        } else if (outcome.status == PrintOutcome::Status::NoPrinter) {
            // Any status other than these two ends without a message from the panel.
            MessageBar::show(this, QStringLiteral("No receipt printer is set for the cash "
                                                  "drawer / لم يتم تعيين طابعة الإيصالات لدرج "
                                                  "النقدية"));
        }
    });
}
