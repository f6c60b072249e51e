#include "pos_screen.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include "addons_dialog.h"
#include "checkout_dialog.h"
#include "customers_dialog.h"
#include "flow_layout.h"
#include "inline_editor_dialog.h"
#include "pos_dialogs.h"
#include "pos_ui.h"
#include "product_grid.h"
#include "product_option_dialog.h"
#include "quick_add_dialog.h"
#include "screens/inventory/menu_management.h"
#include "screens/placeholder_screen.h"
#include "screens/reports/eod_screen.h"
#include "services/localization.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/confirm_dialog.h"
#include "widgets/icons.h"
#include "widgets/inner_pages.h"
#include "widgets/message_bar.h"
#include "widgets/overlay_dialog.h"
#include "widgets/theme.h"

namespace {

const QString kTakeaway = QStringLiteral("Takeaway");
const QString kDelivery = QStringLiteral("Delivery");

bool hasSizes(const Item& item) {
    return item.price_small || item.price_medium || item.price_large;
}

void showIf(QWidget* w, bool visible) {
    if (w->isVisibleTo(w->parentWidget()) != visible) w->setVisible(visible);
}

// A button whose look says whether it is the chosen one.
void setHighlighted(QPushButton* b, bool on, const QColor& color) {
    if (b->property("highlighted").isValid() && b->property("highlighted").toBool() == on) return;
    b->setProperty("highlighted", on);
    b->setStyleSheet(on ? QStringLiteral("QPushButton { background-color: %1; font-weight: bold; }")
                              .arg(Theme::css(color))
                        : QStringLiteral("QPushButton { background-color: rgba(255, 255, 255, 14); "
                                         "border: 1px solid rgba(255, 255, 255, 30); }"));
}

QFrame* panelFrame(const QString& objectName, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setStyleSheet(QStringLiteral("#%1 { background-color: %2; }")
                         .arg(objectName, Theme::css(Theme::surface())));
    return f;
}

QToolButton* iconButton(Icon icon, const QColor& color, const QString& objectName,
                        QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(Icons::icon(icon, color));
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

template <class D>
D* PosScreen::_track(D* dialog) {
    // Dialogs live on the window; they go with the screen that opened them.
    _dialogs.removeIf([](const QPointer<QDialog>& d) { return d.isNull(); });
    _dialogs.append(dialog);
    return dialog;
}

PosScreen::PosScreen(AppState& state, QWidget* parent)
    : QWidget(parent), _state(state), _sales(new QWidget), _pages(new InnerPages(_sales, this)) {
    setObjectName(QStringLiteral("PosScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#PosScreen { background-color: %1; }")
                      .arg(Theme::css(Theme::background())));

    _cartHeader = _buildCartHeader();
    _catalogue = _buildCataloguePanel();
    _divider = new QFrame(_sales);
    _divider->setFixedWidth(1);
    _divider->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 30);"));
    _cartPanel = _buildCartPanel();
    _bottomBar = _buildBottomBar();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(_catalogue, 4);
    body->addWidget(_divider);
    body->addWidget(_cartPanel, 8);
    auto* salesColumn = new QVBoxLayout(_sales);
    salesColumn->setContentsMargins(0, 0, 0, 0);
    salesColumn->setSpacing(0);
    salesColumn->addWidget(_cartHeader);
    salesColumn->addLayout(body, 1);
    salesColumn->addWidget(_bottomBar);
    connect(_pages, &InnerPages::left, this, &PosScreen::_focusBarcode);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_pages);

    connect(&_state, &AppState::changed, this, &PosScreen::_refresh);
    _wide = width() > kNarrowUpTo;
    _applyLayout();
    _refresh();
}

PosScreen::~PosScreen() {
    for (const QPointer<QDialog>& d : std::as_const(_dialogs)) {
        if (d) d->close();
    }
}

// ---- Building ---------------------------------------------------------------------------

QWidget* PosScreen::_buildCartHeader() {
    auto* header = panelFrame(QStringLiteral("posCartHeader"), _sales);
    header->setFixedHeight(52);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 8, 0);
    _cartBack = iconButton(Icon::ArrowBack, Qt::white, QStringLiteral("posCartBack"), header);
    connect(_cartBack, &QToolButton::clicked, this, [this] {
        _cartViewOpen = false;
        _applyLayout();
        _refresh();
    });
    _cartHeaderTitle = pos::label(QString(), QStringLiteral("posCartTitle"),
                                  QStringLiteral("font-size: 14pt; font-weight: bold;"), header);
    row->addWidget(_cartBack);
    row->addWidget(_cartHeaderTitle, 1);
    return header;
}

QWidget* PosScreen::_buildCataloguePanel() {
    auto* panel = new QWidget(_sales);
    panel->setObjectName(QStringLiteral("posCataloguePanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 8);
    column->setSpacing(8);

    _search = new QLineEdit(panel);
    _search->setObjectName(QStringLiteral("posSearchField"));
    _search->setClearButtonEnabled(true);
    // Every keystroke searches, as typed; the clear control empties the field, which ends the
    // search the same way.
    connect(_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { _state.performSearch(text, _selectedCategory); });
    column->addWidget(_search);

    _chipScroll = new QScrollArea(panel);
    _chipScroll->setObjectName(QStringLiteral("posCategoryStrip"));
    _chipScroll->setFixedHeight(50);
    _chipScroll->setFrameShape(QFrame::NoFrame);
    _chipScroll->setWidgetResizable(true);
    _chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _chipRow = new QWidget;
    _chipLayout = new QHBoxLayout(_chipRow);
    _chipLayout->setContentsMargins(0, 2, 0, 2);
    _chipLayout->setSpacing(6);
    _chipLayout->addStretch();
    _chipScroll->setWidget(_chipRow);
    column->addWidget(_chipScroll);

    _grid = new ProductGrid([this](int index) { return shownProduct(index); },
                            [this](qint64 categoryId) {
                                const auto it = _categoryColors.constFind(categoryId);
                                return it != _categoryColors.cend()
                                           ? it.value()
                                           : HexColor::fromHex(QStringLiteral("3498db"));
                            },
                            panel);
    connect(_grid, &ProductGrid::tapped, this, [this](int index) {
        if (const Item* item = shownProduct(index)) _tapProduct(*item, {});
    });
    connect(_grid, &ProductGrid::longPressed, this, [this](int index) {
        if (const Item* item = shownProduct(index)) _longPressProduct(*item);
    });
    connect(_grid, &ProductGrid::scrolled, this, [this](int value, int maximum) {
        if (value >= maximum - kMoreWithin && !_state.isSearching) _state.showMoreItems();
    });
    column->addWidget(_grid, 1);
    return panel;
}

QPushButton* PosScreen::_buildOrderTypeButton(const QString& type, const QString& objectName) {
    auto* b = pos::button(QString(), objectName, QColor(), _cartPanel);
    b->setProperty("orderType", type);
    b->setMinimumHeight(40);
    return b;
}

QLabel* PosScreen::_summaryBadge(const QString& objectName) {
    auto* badge = pos::label(QString(), objectName,
                             QStringLiteral("QLabel { background-color: rgba(255, 255, 255, 10); "
                                            "border: 1px solid rgba(255, 255, 255, 35); "
                                            "border-radius: 6px; padding: 4px 8px; "
                                            "font-size: 10pt; }"),
                             _cartPanel);
    return badge;
}

QWidget* PosScreen::_buildCustomerCard() {
    auto* card = new QFrame(_cartPanel);
    card->setObjectName(QStringLiteral("posCustomerCard"));
    card->setStyleSheet(
        QStringLiteral("#posCustomerCard { background-color: rgba(255, 255, 255, "
                       "10); border-radius: 10px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(card);
    icon->setPixmap(Icons::pixmap(Icon::Person, Theme::primary(), 28));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    _customerName = pos::label(QString(), QStringLiteral("posCustomerName"),
                               QStringLiteral("font-weight: bold; font-size: 12pt;"), card);
    _customerPhone = pos::label(QString(), QStringLiteral("posCustomerPhone"),
                                QStringLiteral("color: rgba(255, 255, 255, 150);"), card);
    texts->addWidget(_customerName);
    texts->addWidget(_customerPhone);
    row->addLayout(texts, 1);
    _points = pos::label(QString(), QStringLiteral("posPoints"),
                         QStringLiteral("color: #F59E0B; font-weight: bold;"), card);
    row->addWidget(_points);
    _redeem = pos::button(QString(), QStringLiteral("posRedeem"), Theme::amber(), card);
    connect(_redeem, &QPushButton::clicked, this, [this] {
        if (_state.selectedCustomer) _showRedeemDialog(*_state.selectedCustomer);
    });
    row->addWidget(_redeem);
    _unlink = iconButton(Icon::Close, Theme::error(), QStringLiteral("posUnlinkCustomer"), card);
    connect(_unlink, &QToolButton::clicked, this, [this] {
        _state.selectedCustomer.reset();
        _refresh();
    });
    row->addWidget(_unlink);
    _link =
        iconButton(Icon::ManageAccounts, Theme::primary(), QStringLiteral("posLinkCustomer"), card);
    connect(_link, &QToolButton::clicked, this, [this] {
        QPointer<PosScreen> self(this);
        auto* dialog = _track(new CustomersDialog(_state, this, [self](const Customer& c) {
            if (!self) return;
            self->_state.selectedCustomer = c;
            self->_refresh();
        }));
        dialog->open();
    });
    row->addWidget(_link);
    return card;
}

QWidget* PosScreen::_buildCartPanel() {
    _cartPanel = panelFrame(QStringLiteral("posCartPanel"), _sales);
    auto* column = new QVBoxLayout(_cartPanel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(6);
    _counterButton = _buildOrderTypeButton(kTakeaway, QStringLiteral("posCounterButton"));
    _deliveryButton = _buildOrderTypeButton(kDelivery, QStringLiteral("posDeliveryButton"));
    connect(_counterButton, &QPushButton::clicked, this,
            [this] { _state.switchOrderType(kTakeaway); });
    connect(_deliveryButton, &QPushButton::clicked, this, &PosScreen::_selectDeliveryCustomer);
    _editItems = pos::button(QString(), QStringLiteral("posEditItems"), QColor(), _cartPanel);
    _closeDay = pos::button(QString(), QStringLiteral("posCloseDay"), QColor(), _cartPanel);
    _editItems->setMinimumHeight(40);
    _closeDay->setMinimumHeight(40);
    connect(_editItems, &QPushButton::clicked, this, [this] {
        _openPage(pos::pick(_state, QStringLiteral("Items & Categories"),
                            QStringLiteral("إدارة المنتجات والتصنيفات")),
                  new MenuManagement(_state));
    });
    connect(_closeDay, &QPushButton::clicked, this, [this] {
        _pages->open(pos::pick(_state, QStringLiteral("Closing Day / Shift Close"),
                               QStringLiteral("إغلاق اليوم والوردية")),
                     new EodScreen(_state));
    });
    _barcode = new QLineEdit(_cartPanel);
    _barcode->setObjectName(QStringLiteral("posBarcodeField"));
    _barcode->setMinimumHeight(40);
    auto* clearCode = _barcode->addAction(Icons::icon(Icon::Close, QColor(255, 255, 255, 160)),
                                          QLineEdit::TrailingPosition);
    clearCode->setObjectName(QStringLiteral("posBarcodeClear"));
    connect(clearCode, &QAction::triggered, this, [this] {
        _barcode->clear();
        _barcode->setFocus();
    });
    connect(_barcode, &QLineEdit::returnPressed, this, [this] {
        const QString code = _barcode->text().trimmed();
        if (!code.isEmpty()) _handleBarcodeScan(code);
    });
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

    // Editing banner.
    _banner = new QFrame(_cartPanel);
    _banner->setObjectName(QStringLiteral("posEditingBanner"));
    _banner->setStyleSheet(
        QStringLiteral("#posEditingBanner { background-color: rgba(245, 158, 11, "
                       "45); border: 1px solid #F59E0B; border-radius: 8px; }"));
    auto* bannerRow = new QHBoxLayout(_banner);
    bannerRow->setContentsMargins(10, 4, 10, 4);
    _bannerText = pos::label(QString(), QStringLiteral("posEditingText"),
                             QStringLiteral("font-weight: bold; color: #FBBF24;"), _banner);
    _bannerCancel = pos::button(QStringLiteral("Cancel"), QStringLiteral("posEditingCancel"),
                                QColor(), _banner);
    connect(_bannerCancel, &QPushButton::clicked, this, [this] { _state.clearCart(); });
    bannerRow->addWidget(_bannerText, 1);
    bannerRow->addWidget(_bannerCancel);
    column->addWidget(_banner);

    column->addWidget(_buildCustomerCard());

    // The lines.
    _cartArea = new QStackedWidget(_cartPanel);
    // Rows show each line's price and total as charged, after group prices and tiers.
    _cartTable = new CartTable(
        [this](int index) -> const OrderItem* {
            return index >= 0 && index < _state.cart.size() ? &_state.cart.at(index) : nullptr;
        },
        [this](int index) -> const OrderItem* {
            return index >= 0 && index < _chargedLines.size() ? &_chargedLines.at(index) : nullptr;
        },
        [this](qint64 itemId) { return _factsOf(itemId); }, _cartArea);
    connect(_cartTable, &CartTable::minusTapped, this, [this](int i) {
        if (i < _state.cart.size()) _state.updateCartQty(i, _state.cart.at(i).quantity - 1);
    });
    connect(_cartTable, &CartTable::plusTapped, this, [this](int i) {
        if (i < _state.cart.size()) _state.updateCartQty(i, _state.cart.at(i).quantity + 1);
    });
    connect(_cartTable, &CartTable::quantityTapped, this, &PosScreen::_editItemQuantityInline);
    connect(_cartTable, &CartTable::priceTapped, this, &PosScreen::_editItemPriceInline);
    connect(_cartTable, &CartTable::discountTapped, this, &PosScreen::_editItemDiscountInline);
    connect(_cartTable, &CartTable::removeTapped, this,
            [this](int i) { _state.removeFromCart(i); });
    _cartEmpty =
        pos::label(QStringLiteral("Cart is empty / السلة فارغة"), QStringLiteral("posCartEmpty"),
                   QStringLiteral("color: rgba(255, 255, 255, 110); font-size: 14pt;"), _cartArea);
    _cartEmpty->setAlignment(Qt::AlignCenter);
    _cartArea->addWidget(_cartTable);
    _cartArea->addWidget(_cartEmpty);
    column->addWidget(_cartArea, 1);

    auto* line = new QFrame(_cartPanel);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 30);"));
    column->addWidget(line);

    // Adjustments and badges.
    auto* adjustments = new QWidget(_cartPanel);
    auto* adjustRow = new QHBoxLayout(adjustments);
    adjustRow->setContentsMargins(0, 0, 0, 0);
    adjustRow->setSpacing(6);
    _discountLabel = pos::label(QString(), QStringLiteral("posDiscountLabel"),
                                QStringLiteral("font-weight: bold;"), adjustments);
    _discountField = new QLineEdit(adjustments);
    _discountField->setObjectName(QStringLiteral("posCartDiscount"));
    _discountField->setPlaceholderText(QStringLiteral("0.0"));
    _discountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _discountField->setFixedWidth(90);
    connect(_discountField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _state.cartDiscount = pos::parseNumberOr(text, 0.0);
        _refresh();
    });
    _voucherLabel = pos::label(QString(), QStringLiteral("posVoucherLabel"),
                               QStringLiteral("font-weight: bold;"), adjustments);
    _voucherField = new QLineEdit(adjustments);
    _voucherField->setObjectName(QStringLiteral("posVoucherField"));
    _voucherField->setFixedWidth(150);
    _voucherRemove = _voucherField->addAction(Icons::icon(Icon::Close, Theme::error()),
                                              QLineEdit::TrailingPosition);
    _voucherRemove->setObjectName(QStringLiteral("posVoucherRemove"));
    connect(_voucherRemove, &QAction::triggered, this, [this] {
        _state.voucherCode.reset();
        _state.voucherAmount = 0.0;
        _refresh();
    });
    connect(_voucherField, &QLineEdit::returnPressed, this, &PosScreen::_applyVoucher);
    adjustRow->addWidget(_discountLabel);
    adjustRow->addWidget(_discountField);
    adjustRow->addSpacing(6);
    adjustRow->addWidget(_voucherLabel);
    adjustRow->addWidget(_voucherField);

    auto* figures = new QWidget(_cartPanel);
    auto* flow = new FlowLayout(figures, 8, 6);
    _badgeSubtotal = _summaryBadge(QStringLiteral("posBadgeSubtotal"));
    _badgeDiscount = _summaryBadge(QStringLiteral("posBadgeDiscount"));
    _badgeVoucher = _summaryBadge(QStringLiteral("posBadgeVoucher"));
    _badgePromo = _summaryBadge(QStringLiteral("posBadgePromo"));
    _badgeTax = _summaryBadge(QStringLiteral("posBadgeTax"));
    flow->addWidget(adjustments);
    for (QLabel* badge : {_badgeSubtotal, _badgeDiscount, _badgeVoucher, _badgePromo, _badgeTax}) {
        badge->setParent(figures);
        flow->addWidget(badge);
    }
    column->addWidget(figures);

    // Total line.
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(8);
    _total = pos::label(QString(), QStringLiteral("posTotal"),
                        QStringLiteral("font-size: 20pt; font-weight: bold; color: #34D399;"),
                        _cartPanel);
    _options = pos::button(QString(), QStringLiteral("posOptions"), QColor(), _cartPanel);
    connect(_options, &QPushButton::clicked, this, [this] {
        _optionsOpen = !_optionsOpen;
        _refresh();
    });
    _cancel = pos::button(QString(), QStringLiteral("posCancel"), QColor(), _cartPanel);
    connect(_cancel, &QPushButton::clicked, this, [this] { _state.clearCart(); });
    _payButton = pos::button(QString(), QStringLiteral("posPay"), Theme::secondary(), _cartPanel);
    _payButton->setMinimumHeight(46);
    _payButton->setMinimumWidth(150);
    connect(_payButton, &QPushButton::clicked, this, &PosScreen::_pay);
    totalRow->addWidget(_total, 1);
    totalRow->addWidget(_options);
    totalRow->addWidget(_cancel);
    totalRow->addWidget(_payButton);
    column->addLayout(totalRow);

    // Options row.
    _optionsRow = new QWidget(_cartPanel);
    auto* optionsLayout = new QHBoxLayout(_optionsRow);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    _cashbox =
        pos::button(QString(), QStringLiteral("posCashboxOpen"), Theme::primary(), _optionsRow);
    _addExpense =
        pos::button(QString(), QStringLiteral("posAddExpense"), Theme::orange(), _optionsRow);
    connect(_cashbox, &QPushButton::clicked, this, [this] {
        onFinished(_state.simulateCashDrawerKick(), this, [this](QFuture<PrintOutcome> done) {
            const PrintOutcome outcome = done.result();
            // A failure has its own line (AppState::printFailed); only a written pulse is news.
            if (outcome.sent()) {
                MessageBar::show(this,
                                 pos::pick(_state, QStringLiteral("Cash drawer open command sent!"),
                                           QStringLiteral("تم إرسال أمر فتح درج النقدية!")));
            } else if (outcome.status == PrintOutcome::Status::NoPrinter) {
                MessageBar::show(this, QStringLiteral("No receipt printer is set for the cash "
                                                      "drawer / لم يتم تعيين طابعة الإيصالات لدرج "
                                                      "النقدية"));
            }
        });
    });
    connect(_addExpense, &QPushButton::clicked, this, &PosScreen::_showQuickExpenseDialog);
    optionsLayout->addWidget(_cashbox, 1);
    optionsLayout->addWidget(_addExpense, 1);
    column->addWidget(_optionsRow);
    return _cartPanel;
}

QWidget* PosScreen::_buildBottomBar() {
    auto* bar = panelFrame(QStringLiteral("posBottomBar"), _sales);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    _bottomCount = pos::label(QString(), QStringLiteral("posBottomCount"),
                              QStringLiteral("color: rgba(255, 255, 255, 170);"), bar);
    _bottomTotal = pos::label(QString(), QStringLiteral("posBottomTotal"),
                              QStringLiteral("font-size: 15pt; font-weight: bold;"), bar);
    texts->addWidget(_bottomCount);
    texts->addWidget(_bottomTotal);
    row->addLayout(texts, 1);
    _viewCart = pos::button(QString(), QStringLiteral("posViewCart"), Theme::primary(), bar);
    _viewCart->setMinimumHeight(44);
    connect(_viewCart, &QPushButton::clicked, this, [this] {
        _cartViewOpen = true;
        _applyLayout();
        _refresh();
    });
    row->addWidget(_viewCart);
    return bar;
}

// ---- Layout -----------------------------------------------------------------------------

void PosScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() > kNarrowUpTo;
    if (wide != _wide) {
        _wide = wide;
        _applyLayout();
        _refresh();
    }
}

void PosScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_focusedOnce) {
        _focusedOnce = true;
        QTimer::singleShot(0, this, [this] { _focusBarcode(); });
    }
}

void PosScreen::keyPressEvent(QKeyEvent* event) {
    // The system back action leaves the cart view, not the screen.
    if ((event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape) && !_wide &&
        _cartViewOpen && !_pages->page()) {
        _cartViewOpen = false;
        _applyLayout();
        _refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PosScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton && !_wide && _cartViewOpen && !_pages->page()) {
        _cartViewOpen = false;
        _applyLayout();
        _refresh();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PosScreen::_applyLayout() {
    const bool cartView = !_wide && _cartViewOpen;
    const bool catalogueView = !_wide && !_cartViewOpen;
    _cartHeader->setVisible(cartView);
    _catalogue->setVisible(_wide || catalogueView);
    _divider->setVisible(_wide);
    _cartPanel->setVisible(_wide || cartView);
    _bottomBar->setVisible(catalogueView);
}

void PosScreen::_focusBarcode() {
    // A dialog over the screen keeps the keys; it gives the focus back when it closes.
    if (!_barcode->isVisible() || OverlayDialog::isOpenOver(this)) return;
    _barcode->setFocus(Qt::OtherFocusReason);
    if (!window()->isActiveWindow()) {
        // Right after a dialog closed its window may still be the active one: the focus
        // follows once the screen's window is active again.
        QTimer::singleShot(0, this, [this] {
            if (!_barcode->isVisible() || OverlayDialog::isOpenOver(this)) return;
            window()->activateWindow();
            _barcode->setFocus(Qt::OtherFocusReason);
        });
    }
}

// ---- Redrawing --------------------------------------------------------------------------

int PosScreen::shownProductCount() const {
    return _shownSearch ? static_cast<int>(_state.searchResults.size())
                        : static_cast<int>(_shownIndexes.size());
}

const Item* PosScreen::shownProduct(int index) const {
    if (index < 0) return nullptr;
    if (_shownSearch) {
        return index < _state.searchResults.size() ? &_state.searchResults.at(index) : nullptr;
    }
    if (index >= _shownIndexes.size()) return nullptr;
    const int at = _shownIndexes.at(index);
    return at < _state.items.size() ? &_state.items.at(at) : nullptr;
}

QWidget* PosScreen::openPage() const {
    return _pages->page();
}

void PosScreen::_refresh() {
    const bool ar = pos::arabic(_state);
    const Qt::LayoutDirection direction = Localization::getDirection(pos::language(_state));
    const bool turned = direction != _direction || !property("drawn").toBool();
    if (direction != layoutDirection()) setLayoutDirection(direction);
    _direction = direction;
    _updateItemIndex();
    _refreshCatalogue(ar);
    _refreshCart(ar);
    if (turned) {
        setProperty("drawn", true);
        Theme::alignLabelsToStart(this);
    }
}

void PosScreen::_refreshChips(bool ar) {
    QString key = ar ? QStringLiteral("ar") : QStringLiteral("en");
    for (const Category& c : _state.categories)
        key += QStringLiteral("|%1:%2:%3").arg(c.id.value_or(0)).arg(c.name, c.color);
    if (key != _chipsKey) {
        _chipsKey = key;
        for (QPushButton* chip : std::as_const(_chips)) chip->deleteLater();
        _chips.clear();
        _categoryColors.clear();
        auto makeChip = [this](const QString& text, const QString& objectName,
                               std::optional<qint64> id) {
            auto* chip = pos::button(text, objectName, QColor(), _chipRow);
            chip->setProperty("categoryId", id ? QVariant(*id) : QVariant());
            connect(chip, &QPushButton::clicked, this, [this, id] { _chooseCategory(id); });
            _chipLayout->insertWidget(_chipLayout->count() - 1, chip);
            _chips << chip;
        };
        makeChip(ar ? QStringLiteral("الكل") : QStringLiteral("All"),
                 QStringLiteral("posCategoryAll"), std::nullopt);
        for (const Category& c : _state.categories) {
            const qint64 id = c.id.value_or(0);
            makeChip(c.name, QStringLiteral("posCategory_%1").arg(id), id);
            if (!_categoryColors.contains(id))
                _categoryColors.insert(id, HexColor::fromHex(c.color));
        }
        _grid->rebind();
    }
    for (QPushButton* chip : std::as_const(_chips)) {
        const QVariant id = chip->property("categoryId");
        const bool chosen =
            id.isValid() ? _selectedCategory == id.toLongLong() : !_selectedCategory;
        if (chip->property("chosen").isValid() && chip->property("chosen").toBool() == chosen)
            continue;
        chip->setProperty("chosen", chosen);
        chip->setStyleSheet(
            chosen ? QStringLiteral("QPushButton { background-color: %1; font-weight: bold; "
                                    "border-radius: 16px; padding: 6px 14px; }")
                         .arg(Theme::css(Theme::primary()))
                   : QStringLiteral("QPushButton { background-color: rgba(255, 255, 255, 14); "
                                    "border-radius: 16px; padding: 6px 14px; }"));
    }
}

void PosScreen::_refreshCatalogue(bool ar) {
    _search->setPlaceholderText(ar ? QStringLiteral("البحث بالاسم، SKU، أو الفئة...")
                                   : QStringLiteral("Search by Name, SKU, Category..."));
    _refreshChips(ar);
    _grid->setEmptyText(QStringLiteral("No products / لا يوجد أصناف"));

    const CatalogueKey key{
        _state.items.constData(),    _state.items.size(),     _state.searchResults.constData(),
        _state.searchResults.size(), _state.visibleItemCount, _selectedCategory,
        _state.isSearching};
    if (key == _catalogueKey) return;
    _catalogueKey = key;
    _shownSearch = _state.isSearching;
    _shownIndexes.clear();
    if (!_shownSearch) {
        // The first visibleItemCount of the loaded items that are available and of the
        // chosen category: the count limits the filtered items, not the loaded ones.
        const int limit = _state.visibleItemCount;
        const QList<Item>& items = _state.items;
        for (int i = 0; i < items.size() && _shownIndexes.size() < limit; ++i) {
            const Item& item = items.at(i);
            if (!item.is_available) continue;
            if (_selectedCategory && item.category_id != *_selectedCategory) continue;
            _shownIndexes.append(i);
        }
    }
    const int count = shownProductCount();
    if (count != _grid->count()) {
        _grid->setCount(count);
    } else {
        _grid->rebind();
    }
}

void PosScreen::_updateItemIndex() {
    const QList<Item>& items = _state.items;
    // A reload installs a fresh first page: start again. Pages only ever append.
    if (items.size() < _indexedCount ||
        (_indexedCount > 0 && items.at(_indexedCount - 1).id != _indexedLastId)) {
        _itemIndex.clear();
        _indexedCount = 0;
    }
    for (qsizetype i = _indexedCount; i < items.size(); ++i) {
        if (items.at(i).id && !_itemIndex.contains(*items.at(i).id))
            _itemIndex.insert(*items.at(i).id, static_cast<int>(i));
    }
    _indexedCount = items.size();
    _indexedLastId = items.isEmpty() ? std::nullopt : items.last().id;
}

CartRowFacts PosScreen::_factsOf(qint64 itemId) {
    CartRowFacts facts;
    const Item* item = nullptr;
    const int at = _itemIndex.value(itemId, -1);
    if (at >= 0 && at < _state.items.size() && _state.items.at(at).id == itemId) {
        item = &_state.items.at(at);
    } else if (const auto it = _knownItems.constFind(itemId); it != _knownItems.cend()) {
        item = &it.value();
    }
    if (item) {
        facts.barcode = item->barcode.value_or(QStringLiteral("N/A"));
        facts.unit = item->unit;
    }
    return facts;
}

void PosScreen::_refreshCart(bool ar) {
    const auto tr = [ar](const char* en, const char* arText) {
        return ar ? QString::fromUtf8(arText) : QString::fromUtf8(en);
    };
    const bool quick = _state.isQuickService;
    pos::setTextIfChanged(_counterButton, QStringLiteral("Counter / سفري"));
    pos::setTextIfChanged(_deliveryButton, QStringLiteral("Delivery / توصيل"));
    setHighlighted(_counterButton, quick && _state.orderType == kTakeaway, Theme::primary());
    setHighlighted(_deliveryButton, quick && _state.orderType == kDelivery, Theme::orange());
    pos::setTextIfChanged(_editItems, tr("Edit Items", "تعديل المنتجات"));
    pos::setTextIfChanged(_closeDay, tr("Close Day", "إغلاق اليوم"));
    _barcode->setPlaceholderText(
        tr("Scan barcode to checkout or Quick Add...", "مسح الباركود للبيع أو الإضافة السريعة..."));

    showIf(_banner, _state.editingOrder.has_value());
    if (_state.editingOrder) {
        pos::setTextIfChanged(_bannerText,
                              QStringLiteral("Editing Invoice #_") +
                                  QString::number(_state.editingOrder->id.value_or(0)));
    }

    // Customer card.
    const std::optional<Customer>& customer = _state.selectedCustomer;
    pos::setTextIfChanged(
        _customerName, customer ? customer->name : QStringLiteral("Walk-In Customer / زبون عابر"));
    pos::setTextIfChanged(_customerPhone, customer
                                              ? customer->phone.value_or(QStringLiteral("No Phone"))
                                              : QStringLiteral("No customer linked"));
    const bool loyalty = customer && _state.config && _state.config->loyalty_enabled;
    showIf(_points, loyalty);
    showIf(_redeem, loyalty);
    if (loyalty) {
        pos::setTextIfChanged(
            _points, tr("Pts: ", "النقاط: ") + QString::number(customer->loyalty_points, 'f', 1));
        pos::setTextIfChanged(_redeem, tr("Redeem", "استرداد"));
    }
    showIf(_unlink, customer.has_value());

    // Lines, as charged; each read of the figures prices the cart anew, so they are read once.
    const CartFigures figures = _state.cartFigures();
    _chargedLines = figures.charged.lines;
    const int lines = static_cast<int>(_state.cart.size());
    if (lines == 0) _knownItems.clear();
    _cartArea->setCurrentWidget(lines > 0 ? static_cast<QWidget*>(_cartTable) : _cartEmpty);
    _cartTable->refresh(lines, ar);

    // Adjustments: the fields show what is typed; a value changed elsewhere (a cleared
    // cart, an invoice loaded for editing) is written into them.
    if (pos::parseNumberOr(_discountField->text(), 0.0) != _state.cartDiscount) {
        const QSignalBlocker block(_discountField);
        _discountField->setText(_state.cartDiscount == 0.0 ? QString()
                                                           : pos::decimalText(_state.cartDiscount));
    }
    pos::setTextIfChanged(_discountLabel, tr("Cart Discount:", "خصم الفاتورة / Cart Disc:"));
    pos::setTextIfChanged(_voucherLabel, tr("Voucher:", "قسيمة خصم:"));
    const bool voucher = _state.voucherCode.has_value();
    _voucherField->setPlaceholderText(voucher ? *_state.voucherCode
                                              : tr("Enter Code", "أدخل الكود"));
    if (_voucherField->property("applied").toBool() != voucher ||
        _voucherField->styleSheet().isEmpty()) {
        _voucherField->setProperty("applied", voucher);
        _voucherField->setStyleSheet(
            voucher ? QStringLiteral("QLineEdit { border: 1px solid #F59E0B; background-color: "
                                     "rgba(245, 158, 11, 30); }"
                                     "QLineEdit[text=\"\"] { color: #FBBF24; }")
                    : QStringLiteral("QLineEdit { }"));
        QPalette p = _voucherField->palette();
        p.setColor(QPalette::PlaceholderText,
                   voucher ? QColor(0xFB, 0xBF, 0x24) : Theme::dimmedText());
        _voucherField->setPalette(p);
    }
    _voucherRemove->setVisible(voucher);

    // Figures.
    const double subtotal = figures.subtotal;
    const double tax = figures.tax;
    const double total = figures.total;
    pos::setTextIfChanged(_badgeSubtotal, QStringLiteral("Subtotal: ") + pos::money(subtotal));
    showIf(_badgeDiscount, _state.cartDiscount > 0);
    pos::setTextIfChanged(_badgeDiscount,
                          QStringLiteral("Cart Disc: -") + pos::money(_state.cartDiscount));
    showIf(_badgeVoucher, _state.voucherAmount > 0);
    pos::setTextIfChanged(_badgeVoucher,
                          QStringLiteral("Voucher: -") + pos::money(_state.voucherAmount));
    // The promotions' discount, as the receipt prints it.
    const double promo = figures.charged.promoDiscount;
    showIf(_badgePromo, promo > 0);
    pos::setTextIfChanged(_badgePromo,
                          QStringLiteral("Promo Discount / خصم العرض: -") + pos::money(promo));
    pos::setTextIfChanged(_badgeTax, QStringLiteral("Tax (5%): ") + pos::money(tax));
    pos::setTextIfChanged(_total, QStringLiteral("TOTAL: ") + pos::money(total));

    pos::setTextIfChanged(_options, tr("Options", "خيارات"));
    if (_options->property("open").toBool() != _optionsOpen || _options->icon().isNull()) {
        _options->setProperty("open", _optionsOpen);
        QPixmap arrow = Icons::pixmap(Icon::DropDown, Qt::white, 18);
        if (_optionsOpen) arrow = arrow.transformed(QTransform().scale(1, -1));
        _options->setIcon(QIcon(arrow));
    }
    pos::setTextIfChanged(_cancel, tr("Cancel", "إلغاء"));
    pos::setTextIfChanged(_payButton, _state.editingOrder ? tr("Save Changes", "حفظ التعديل")
                                                          : tr("Pay / Checkout", "دفع"));
    _payButton->setEnabled(lines > 0);
    showIf(_optionsRow, _optionsOpen);
    if (_optionsOpen) {
        const QString lang = pos::language(_state);
        pos::setTextIfChanged(_cashbox,
                              Localization::translate(QStringLiteral("cashbox_open"), lang));
        pos::setTextIfChanged(_addExpense,
                              Localization::translate(QStringLiteral("add_expense"), lang));
    }

    // The narrow layout's bars.
    pos::setTextIfChanged(_bottomCount, ar ? QStringLiteral("السلة: %1 أصناف").arg(lines)
                                           : QStringLiteral("Cart: %1 items").arg(lines));
    pos::setTextIfChanged(_bottomTotal, pos::money(total));
    pos::setTextIfChanged(_viewCart, tr("View Cart / Checkout", "عرض السلة / الدفع"));
    pos::setTextIfChanged(_cartHeaderTitle, tr("Cart & Checkout", "السلة والطلب"));
    _cartBack->setIcon(Icons::icon(Icon::ArrowBack, Qt::white, isRightToLeft()));
}

// ---- Actions ----------------------------------------------------------------------------

void PosScreen::_chooseCategory(std::optional<qint64> id) {
    _selectedCategory = id;
    _state.performSearch(_search->text(), _selectedCategory);
    _refresh();
}

void PosScreen::_tapProduct(const Item& item, const QList<Addon>& addons) {
    bool packed = false;
    for (const ProductPacking& p : _state.itemPackings) {
        if (item.id && p.item_id == *item.id) {
            packed = true;
            break;
        }
    }
    if (!hasSizes(item) && !packed) {
        _state.addToCart(item, addons);
    } else {
        _showProductOptionSelectionDialog(item, addons);
    }
}

void PosScreen::_longPressProduct(const Item& item) {
    QPointer<PosScreen> self(this);
    _track(new AddonsDialog(_state, this, [self, item](const QList<Addon>& addons) {
        if (self) self->_tapProduct(item, addons);
    }))->open();
}

void PosScreen::_handleBarcodeScan(const QString& code) {
    _barcode->clear();
    // The code is resolved in the whole store (scale labels, item and packing barcodes), so
    // an item beyond the loaded pages is found as well.
    onFinished(_state.lookupBarcode(code), this, [this, code](QFuture<BarcodeMatch> done) {
        BarcodeMatch match;
        try {
            match = done.result();
        } catch (const std::exception& e) {
            MessageBar::show(this, QString::fromUtf8(e.what()));
            _focusBarcode();
            return;
        }
        if (!match.item) {
            _showQuickAddDialog(code, match.isScale);
            return;
        }
        const Item& item = *match.item;
        if (item.id) _knownItems.insert(*item.id, item);
        if (match.packing) {
            _state.addToCart(item, {}, match.packing, 1.0);
        } else if (!hasSizes(item)) {
            _state.addToCart(item, {}, std::nullopt, match.quantity);
        } else {
            _showProductOptionSelectionDialog(item);
        }
        _focusBarcode();
    });
}

void PosScreen::_showQuickAddDialog(const QString& code, bool weighed) {
    QPointer<PosScreen> self(this);
    _track(new QuickAddDialog(_state, this, code, weighed, [self] {
        if (self) self->_focusBarcode();
    }))->open();
}

void PosScreen::_showProductOptionSelectionDialog(const Item& item, const QList<Addon>& addons) {
    _track(new ProductOptionDialog(_state, this, item, addons))->open();
}

void PosScreen::_selectDeliveryCustomer() {
    _state.switchOrderType(kDelivery);
    QPointer<PosScreen> self(this);
    auto* dialog = _track(new CustomersDialog(
        _state, this,
        [self](const Customer& c) {
            if (!self) return;
            self->_state.selectedCustomer = c;
            self->_refresh();
        },
        false));
    connect(dialog, &QDialog::finished, this, [this] {
        if (_state.selectedCustomer) return;
        _state.switchOrderType(kTakeaway);
        MessageBar::show(this,
                         QStringLiteral("No customer selected. Falling back to Counter mode / "
                                        "لم يتم اختيار عميل. العودة لوضع السفري"));
    });
    dialog->open();
}

void PosScreen::_applyVoucher() {
    const QString code = _voucherField->text().trimmed();
    if (code.isEmpty()) return;
    onFinished(_state.checkVoucher(code), this, [this, code](QFuture<std::optional<Row>> done) {
        std::optional<Row> row;
        try {
            row = done.result();
        } catch (const std::exception&) {
            return;  // the applied voucher stays as it is
        }
        if (!row) {
            MessageBar::show(this, pos::pick(_state, QStringLiteral("Voucher not found!"),
                                             QStringLiteral("قسيمة الخصم غير موجودة!")));
            return;
        }
        if (row->value(u"is_used").toInt() == 1) {
            MessageBar::show(this,
                             pos::pick(_state, QStringLiteral("Voucher has already been used!"),
                                       QStringLiteral("تم استخدام هذه القسيمة مسبقاً!")));
            return;
        }
        _state.voucherCode = code;
        _state.voucherAmount = row->value(u"amount").toDouble();
        _voucherField->clear();
        _refresh();
        MessageBar::show(this,
                         pos::pick(_state, QStringLiteral("Voucher discount applied successfully!"),
                                   QStringLiteral("تم تطبيق الخصم بنجاح!")));
    });
}

void PosScreen::_pay() {
    if (_state.cart.isEmpty()) return;
    if (_state.orderType == kDelivery && !_state.selectedCustomer) {
        MessageBar::show(this,
                         QStringLiteral("A customer must be linked for Delivery / يجب ربط عميل "
                                        "للتوصيل"));
        return;
    }
    // Lines at 0.00 and sales beyond the stock are asked about first; the state says which.
    if (_checkingSale) return;
    _checkingSale = true;
    onFinished(_state.saleWarnings(), this, [this](QFuture<QStringList> done) {
        _checkingSale = false;
        if (_state.cart.isEmpty()) return;
        QStringList warnings;
        try {
            warnings = done.result();
        } catch (const std::exception& e) {
            warnings << QStringLiteral(
                            "The stock could not be checked: %1 / تعذر التحقق من "
                            "المخزون")
                            .arg(QString::fromUtf8(e.what()));
        }
        if (warnings.isEmpty()) {
            _openCheckout();
            return;
        }
        const QFuture<bool> sell = ConfirmDialog::askFirst(
            this,
            pos::pick(_state, QStringLiteral("Before this sale"), QStringLiteral("قبل البيع")),
            warnings.join(u'\n') + QStringLiteral("\n\n") +
                pos::pick(_state, QStringLiteral("Sell all the same?"),
                          QStringLiteral("هل تريد البيع على أي حال؟")),
            pos::pick(_state, QStringLiteral("Sell"), QStringLiteral("بيع")),
            pos::pick(_state, QStringLiteral("Back to the cart"),
                      QStringLiteral("العودة إلى السلة")));
        onFinished(sell, this, [this](QFuture<bool> answered) {
            if (answered.result() && !_state.cart.isEmpty()) _openCheckout();
        });
    });
}

void PosScreen::_openCheckout() {
    auto* dialog = _track(new CheckoutDialog(_state, this));
    // The dialog may have linked a customer, which notifies nobody.
    connect(dialog, &QDialog::finished, this, [this] {
        _refresh();
        _focusBarcode();
    });
    dialog->open();
}

void PosScreen::_showQuickExpenseDialog() {
    showQuickExpenseDialog(this, _state);
}

void PosScreen::_showRedeemDialog(const Customer& customer) {
    showRedeemDialog(this, _state, customer);
}

void PosScreen::_openPage(const QString& title, QWidget* body) {
    _pages->open(title, body ? body : new PlaceholderScreen(title));
}

// ---- Inline editors ---------------------------------------------------------------------

void PosScreen::_editItemQuantityInline(int index) {
    if (index < 0 || index >= _state.cart.size()) return;
    const bool ar = pos::arabic(_state);
    const OrderItem& line = _state.cart.at(index);
    const qint64 itemId = line.item_id;
    InlineEditorDialog::Texts texts{
        ar ? QStringLiteral("تعديل الكمية") : QStringLiteral("Edit Quantity"),
        ar ? QStringLiteral("الكمية / الوزن") : QStringLiteral("Quantity / Weight"),
        ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"),
        ar ? QStringLiteral("حفظ") : QStringLiteral("Save")};
    auto* dialog = _track(new InlineEditorDialog(this, QStringLiteral("qtyEditor"), texts,
                                                 pos::quantityText(line.quantity)));
    connect(dialog, &InlineEditorDialog::saved, this, [this, index, itemId](const QString& text) {
        const std::optional<double> value = pos::parseNumber(text);
        if (!value) return;
        if (index >= _state.cart.size() || _state.cart.at(index).item_id != itemId) return;
        _state.updateCartQty(index, *value > 0 ? *value : 0.0);
    });
    dialog->open();
}

void PosScreen::_editItemPriceInline(int index) {
    if (index < 0 || index >= _state.cart.size()) return;
    const bool ar = pos::arabic(_state);
    const OrderItem& line = _state.cart.at(index);
    const qint64 itemId = line.item_id;
    InlineEditorDialog::Texts texts{
        ar ? QStringLiteral("تعديل سعر الصنف") : QStringLiteral("Edit Item Price"),
        ar ? QStringLiteral("السعر الجديد") : QStringLiteral("New Price"),
        ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"),
        ar ? QStringLiteral("حفظ") : QStringLiteral("Save")};
    auto* dialog = _track(new InlineEditorDialog(this, QStringLiteral("priceEditor"), texts,
                                                 QString::number(line.price, 'f', 2)));
    connect(dialog, &InlineEditorDialog::saved, this, [this, index, itemId](const QString& text) {
        const std::optional<double> value = pos::parseNumber(text);
        if (!value) return;
        if (index >= _state.cart.size() || _state.cart.at(index).item_id != itemId) return;
        _state.cart[index].price = *value;
        _state.notifyListeners();
    });
    dialog->open();
}

void PosScreen::_editItemDiscountInline(int index) {
    if (index < 0 || index >= _state.cart.size()) return;
    const bool ar = pos::arabic(_state);
    const OrderItem& line = _state.cart.at(index);
    const qint64 itemId = line.item_id;
    InlineEditorDialog::Texts texts{
        ar ? QStringLiteral("خصم الصنف") : QStringLiteral("Item Row Discount"),
        ar ? QStringLiteral("قيمة الخصم") : QStringLiteral("Discount Value"),
        ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"),
        ar ? QStringLiteral("حفظ") : QStringLiteral("Save")};
    auto* dialog =
        _track(new InlineEditorDialog(this, QStringLiteral("discountEditor"), texts,
                                      pos::decimalText(line.discount), line.discount_type));
    connect(dialog, &InlineEditorDialog::saved, this,
            [this, index, itemId](const QString& text, const QString& type) {
                if (index >= _state.cart.size() || _state.cart.at(index).item_id != itemId) return;
                OrderItem& target = _state.cart[index];
                target.discount = pos::parseNumberOr(text, 0.0);
                target.discount_type = type;
                _state.notifyListeners();
            });
    dialog->open();
}
