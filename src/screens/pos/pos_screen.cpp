/*
 * Runs the sales screen: a product catalogue beside a cart, or one of the two at a time when the
 * window is narrow. AppState holds the cart, the loaded items and the search results; its changed
 * signal leads to _refresh, which redraws the catalogue, the cart panel and the bars from that
 * state. Taps, scans and edits write to the state, and code that writes a field directly has to
 * notify or refresh afterwards. Dialogs and lookups finish later, so their handlers check the cart
 * or the screen again before acting.
 */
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
#include "cart_panel.h"
#include "checkout_dialog.h"
#include "customers_dialog.h"
#include "inline_editor_dialog.h"
#include "models/money.h"
#include "pos_dialogs.h"
#include "pos_text.h"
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
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/overlay_dialog.h"
#include "widgets/theme.h"

namespace {

// Order types as the state stores them. _pay compares orderType with kDelivery exactly, so these
// stay the same in both languages and are not display texts.
const QString kTakeaway = QStringLiteral("Takeaway");
const QString kDelivery = QStringLiteral("Delivery");

// One size price is enough: the product then goes through the option dialog instead of straight
// into the cart, both on a tap and on a scan.
bool hasSizes(const Item& item) {
    return item.price_small || item.price_medium || item.price_large;
}

QFrame* panelFrame(const QString& objectName, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(objectName);
    Kit::setSurface(f, Kit::Surface::Panel);
    return f;
}

}  // namespace

template <class D>
D* PosScreen::_track(D* dialog) {
    // Dialogs live on the window; they go with the screen that opened them.
    _dialogs.removeIf([](const QPointer<QDialog>& d) { return d.isNull(); });
    // A QPointer turns null by itself once its dialog is deleted. That is how the line above finds
    // the entries to drop, and why the destructor can test each entry before it closes it.
    _dialogs.append(dialog);
    // Handed back in its own type, so a caller can connect the dialog's signals or call open() on
    // the result directly.
    return dialog;
}

// Builds the parts first, then arranges them, and draws last: _applyLayout and _refresh touch the
// header, catalogue, divider, cart panel and bottom bar, so all of them must exist by then.
PosScreen::PosScreen(AppState& state, QWidget* parent)
    : QWidget(parent), _state(state), _sales(new QWidget), _pages(new InnerPages(_sales, this)) {
    setObjectName(QStringLiteral("PosScreen"));
    Kit::setSurface(this, Kit::Surface::Screen);

    _cartHeader = _buildCartHeader();
    _catalogue = _buildCataloguePanel();
    _divider = pos::look(new QFrame(_sales), "divider");
    _divider->setFixedWidth(1);
    _cartPanel = _buildCartPanel();
    _bottomBar = _buildBottomBar();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The stretch factors 4 and 8 give the catalogue one third and the cart two thirds. At a width
    // of 1201 the divider takes 1 pixel, leaving about 400 and 800 as far as the minimum sizes
    // allow.
    body->addWidget(_catalogue, 4);
    body->addWidget(_divider);
    body->addWidget(_cartPanel, 8);
    auto* salesColumn = new QVBoxLayout(_sales);
    salesColumn->setContentsMargins(0, 0, 0, 0);
    salesColumn->setSpacing(0);
    salesColumn->addWidget(_cartHeader);
    salesColumn->addLayout(body, 1);
    salesColumn->addWidget(_bottomBar);
    // Coming back from an inner page puts the cursor in the barcode field again, so the next scan
    // lands there.
    connect(_pages, &InnerPages::left, this, &PosScreen::_focusBarcode);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_pages);

    connect(&_state, &AppState::changed, this, &PosScreen::_refresh);
    // Set before _applyLayout, which reads it. If the final width falls on the other side of the
    // limit, resizeEvent corrects it.
    _wide = width() > kNarrowUpTo;
    _applyLayout();
    _refresh();
}

// The dialogs are not children of this widget, so Qt would not remove them along with it. Closing
// happens in the destructor body, while the members still exist, because a dialog's finished
// handler may run during close() and use them.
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
    _cartBack = Kit::iconButton(Icon::ArrowBack, QString(), QStringLiteral("posCartBack"), header);
    // Leaves the cart view of the narrow layout. The flag changes first, since _applyLayout
    // derives from it which parts are visible.
    connect(_cartBack, &QToolButton::clicked, this, [this] {
        _cartViewOpen = false;
        _applyLayout();
        _refresh();
    });
    _cartHeaderTitle =
        Kit::label(QString(), Kit::TextRole::Subheading, QStringLiteral("posCartTitle"), header);
    row->addWidget(_cartBack);
    row->addWidget(_cartHeaderTitle, 1);
    return header;
}

// Search field, category strip and product grid, from top to bottom. The grid keeps no products of
// its own here: it gets callbacks that look up a product by its shown index and a colour by
// category id.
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
    // This stretch stays the last entry of the row and pushes the chips together at the leading
    // side; _refreshChips inserts each chip in front of it.
    _chipLayout->addStretch();
    _chipScroll->setWidget(_chipRow);
    column->addWidget(_chipScroll);

    _grid = new ProductGrid([this](int index) { return shownProduct(index); },
                            [this](qint64 categoryId) {
                                // Looked up at the time of the call, so colours replaced by
                                // _refreshChips apply after a rebind. An id without an entry gets
                                // the fixed default colour.
                                const auto it = _categoryColors.constFind(categoryId);
                                return it != _categoryColors.cend()
                                           ? it.value()
                                           : HexColor::fromHex(QStringLiteral("3498db"));
                            },
                            panel);
    connect(_grid, &ProductGrid::tapped, this, [this](int index) {
        // The index comes from the grid and may no longer match the lists, in which case
        // shownProduct gives null and the tap is ignored.
        if (const Item* item = shownProduct(index)) _tapProduct(*item, {});
    });
    connect(_grid, &ProductGrid::longPressed, this, [this](int index) {
        if (const Item* item = shownProduct(index)) _longPressProduct(*item);
    });
    connect(_grid, &ProductGrid::scrolled, this, [this](int value, int maximum) {
        // Near the end of the scroll range more items are requested. A search is left out because
        // its results are shown in full, without the visibleItemCount limit.
        if (value >= maximum - kMoreWithin && !_state.isSearching) _state.showMoreItems();
    });
    column->addWidget(_grid, 1);
    return panel;
}

// The panel reports what the user chose and this screen carries it out. For the barcode and unit
// of a row the panel calls back into _factsOf, which depends on the index that _refresh brings up
// to date.
CartPanel* PosScreen::_buildCartPanel() {
    auto* panel = new CartPanel(
        _state, [this](qint64 itemId) { return _factsOf(itemId); }, _sales);
    connect(panel, &CartPanel::redrawNeeded, this, &PosScreen::_refresh);
    connect(panel, &CartPanel::barcodeScanned, this, &PosScreen::_handleBarcodeScan);
    connect(panel, &CartPanel::deliveryChosen, this, &PosScreen::_selectDeliveryCustomer);
    connect(panel, &CartPanel::editItemsChosen, this, [this] {
        _openPage(Kit::pick(_state, QStringLiteral("Items & Categories"),
                            QStringLiteral("إدارة المنتجات والتصنيفات")),
                  new MenuManagement(_state));
    });
    connect(panel, &CartPanel::closeDayChosen, this, [this] {
        _pages->open(Kit::pick(_state, QStringLiteral("Closing Day / Shift Close"),
                               QStringLiteral("إغلاق اليوم والوردية")),
                     new EodScreen(_state));
    });
    connect(panel, &CartPanel::linkCustomerChosen, this, [this] {
        QPointer<PosScreen> self(this);
        // The dialog lives on the window, so its callback holds a guarded pointer and does nothing
        // if the screen is gone.
        auto* dialog = _track(new CustomersDialog(_state, this, [self](const Customer& c) {
            if (!self) return;
            // Assigning the customer sends no signal, so the screen has to be redrawn by hand.
            self->_state.selectedCustomer = c;
            self->_refresh();
        }));
        dialog->open();
    });
    connect(panel, &CartPanel::redeemChosen, this, [this] {
        // The customer can be unlinked, and dereferencing an empty optional is undefined, hence
        // the test.
        if (_state.selectedCustomer) _showRedeemDialog(*_state.selectedCustomer);
    });
    connect(panel, &CartPanel::payChosen, this, &PosScreen::_pay);
    connect(panel, &CartPanel::quickExpenseChosen, this, &PosScreen::_showQuickExpenseDialog);
    connect(panel, &CartPanel::quantityTapped, this, &PosScreen::_editItemQuantityInline);
    connect(panel, &CartPanel::priceTapped, this, &PosScreen::_editItemPriceInline);
    connect(panel, &CartPanel::discountTapped, this, &PosScreen::_editItemDiscountInline);
    return panel;
}

// Stands in for the cart while the narrow layout shows the catalogue: it gives the line count and
// total, and its button switches to the cart view.
QWidget* PosScreen::_buildBottomBar() {
    auto* bar = panelFrame(QStringLiteral("posBottomBar"), _sales);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    _bottomCount = pos::look(
        Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("posBottomCount"), bar), "dim");
    _bottomTotal = Kit::amountLabel(QString(), Kit::AmountSize::Medium, Kit::Tone::None,
                                    QStringLiteral("posBottomTotal"), bar);
    texts->addWidget(_bottomCount);
    texts->addWidget(_bottomTotal);
    row->addLayout(texts, 1);
    _viewCart = pos::untabbed(
        Kit::button(QString(), Kit::ButtonVariant::Primary, QStringLiteral("posViewCart"), bar));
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
    // The parts are rearranged when the width crosses the limit, not on every resize step.
    // _cartViewOpen is left alone, so a window made wide and then narrow again returns to the view
    // it had before.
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
        // Waits for the next turn of the event loop, when showing has finished and the field can
        // take the focus. _focusedOnce limits this to the first show, so later ones do not move
        // the cursor.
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

// The back button of a mouse does the same as the back key, under the same conditions.
void PosScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton && !_wide && _cartViewOpen && !_pages->page()) {
        _cartViewOpen = false;
        _applyLayout();
        _refresh();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Three arrangements come out of two flags. Wide shows catalogue, divider and cart, whatever
// _cartViewOpen says; narrow with the cart open shows the header and the cart; narrow without it
// shows the catalogue and the bottom bar. Call it after changing either flag.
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
    QLineEdit* barcode = _cartPanel->barcodeField();
    // In the narrow catalogue view the cart panel is hidden and with it the field, so nothing
    // happens there.
    if (!barcode->isVisible() || OverlayDialog::isOpenOver(this)) return;
    barcode->setFocus(Qt::OtherFocusReason);
    if (!window()->isActiveWindow()) {
        // Right after a dialog closed its window may still be the active one: the focus
        // follows once the screen's window is active again.
        QTimer::singleShot(0, this, [this, barcode] {
            // Tested again because a dialog may have opened or the view may have changed before
            // the timer fired.
            if (!barcode->isVisible() || OverlayDialog::isOpenOver(this)) return;
            window()->activateWindow();
            barcode->setFocus(Qt::OtherFocusReason);
        });
    }
}

// ---- Redrawing --------------------------------------------------------------------------

int PosScreen::shownProductCount() const {
    // _shownSearch is the mode at the last catalogue redraw, not the current isSearching, so that
    // the count belongs to the list the grid was filled from.
    return _shownSearch ? static_cast<int>(_state.searchResults.size())
                        : static_cast<int>(_shownIndexes.size());
}

// Turns a grid position into a product. Outside a search it goes through _shownIndexes: with 0, 3,
// 5 stored there, index 2 gives the item at position 5. The pointer leads into the state's own
// list and is good only until that list changes, so use it at once and do not store it.
const Item* PosScreen::shownProduct(int index) const {
    if (index < 0) return nullptr;
    if (_shownSearch) {
        return index < _state.searchResults.size() ? &_state.searchResults.at(index) : nullptr;
    }
    if (index >= _shownIndexes.size()) return nullptr;
    const int at = _shownIndexes.at(index);
    // _shownIndexes can be older than the items until the next redraw, so the stored position is
    // checked against the present size too.
    return at < _state.items.size() ? &_state.items.at(at) : nullptr;
}

QWidget* PosScreen::openPage() const {
    return _pages->page();
}

// Order matters. The direction comes first because _refreshBars mirrors the back arrow by it; the
// item index precedes the cart panel, whose rows ask _factsOf; and the bars come last because they
// read the panel's total.
void PosScreen::_refresh() {
    const bool ar = _state.language() == u"ar";
    const Qt::LayoutDirection direction = Localization::getDirection(_state.language());
    if (direction != layoutDirection()) setLayoutDirection(direction);
    _updateItemIndex();
    _refreshCatalogue(ar);
    // Items remembered from scans serve the cart rows, so they can go once no row is left.
    if (_state.cart.isEmpty()) _knownItems.clear();
    _cartPanel->refresh(ar);
    _refreshBars(ar);
}

// Rebuilds the chips when the language or a category changed, and otherwise just marks the chosen
// one. This runs on every refresh, so the comparison saves recreating the widgets each time.
void PosScreen::_refreshChips(bool ar) {
    QString key = Kit::pick(ar, QStringLiteral("en"), QStringLiteral("ar"));
    for (const Category& c : _state.categories)
        key += QStringLiteral("|%1:%2:%3").arg(c.id.value_or(0)).arg(c.name, c.color);
    if (key != _chipsKey) {
        _chipsKey = key;
        // A click on a chip can lead here through _chooseCategory, so deleting the chip at once
        // would destroy the sender inside its own signal. deleteLater waits until the handler has
        // returned.
        for (QPushButton* chip : std::as_const(_chips)) chip->deleteLater();
        _chips.clear();
        _categoryColors.clear();
        auto makeChip = [this](const QString& text, const QString& objectName,
                               std::optional<qint64> id) {
            auto* chip = Kit::chip(text, Kit::ChipShape::Pill, objectName, _chipRow);
            // The "All" chip carries an invalid value, which sets it apart from a category whose
            // id is 0.
            chip->setProperty("categoryId", id ? QVariant(*id) : QVariant());
            connect(chip, &QPushButton::clicked, this, [this, id] { _chooseCategory(id); });
            // The position just before the stretch. With the stretch alone the count is 1, so the
            // first chip goes to 0; the next goes to 1, which keeps the order of the categories.
            _chipLayout->insertWidget(_chipLayout->count() - 1, chip);
            _chips << chip;
        };
        makeChip(Kit::pick(ar, QStringLiteral("All"), QStringLiteral("الكل")),
                 QStringLiteral("posCategoryAll"), std::nullopt);
        for (const Category& c : _state.categories) {
            const qint64 id = c.id.value_or(0);
            makeChip(c.name, QStringLiteral("posCategory_%1").arg(id), id);
            // If several categories share an id, the first one's colour stays. Those without an id
            // count as 0.
            if (!_categoryColors.contains(id))
                _categoryColors.insert(id, HexColor::fromHex(c.color));
        }
        // The tiles take their colours from _categoryColors, so they are bound again after it was
        // refilled.
        _grid->rebind();
    }
    for (QPushButton* chip : std::as_const(_chips)) {
        const QVariant id = chip->property("categoryId");
        const bool chosen =
            id.isValid() ? _selectedCategory == id.toLongLong() : !_selectedCategory;
        Kit::setChosen(chip, chosen);
    }
}

void PosScreen::_refreshCatalogue(bool ar) {
    _search->setPlaceholderText(Kit::pick(ar, QStringLiteral("Search by Name, SKU, Category..."),
                                          QStringLiteral("البحث بالاسم، SKU، أو الفئة...")));
    _refreshChips(ar);
    _grid->setEmptyText(QStringLiteral("No products / لا يوجد أصناف"));

    // Sees the two lists by buffer address and length rather than by content, which keeps the
    // check cheap however many items are loaded. The other fields are what decides which of them
    // are shown.
    const CatalogueKey key{
        _state.items.constData(),    _state.items.size(),     _state.searchResults.constData(),
        _state.searchResults.size(), _state.visibleItemCount, _selectedCategory,
        _state.isSearching};
    if (key == _catalogueKey) return;
    _catalogueKey = key;
    // Kept together with _shownIndexes, so that shownProduct reads both from the same redraw. In a
    // search the index list stays empty and the results are used directly, with no filter applied
    // here; the category was already passed to performSearch.
    _shownSearch = _state.isSearching;
    _shownIndexes.clear();
    if (!_shownSearch) {
        // The first visibleItemCount of the loaded items that are available and of the
        // chosen category: the count limits the filtered items, not the loaded ones.
        const int limit = _state.visibleItemCount;
        const QList<Item>& items = _state.items;
        // With a limit of 2 and items A (not available), B, C and D, the loop stores 1 and 2 and
        // stops before D. A limit of 0 stores nothing.
        for (int i = 0; i < items.size() && _shownIndexes.size() < limit; ++i) {
            const Item& item = items.at(i);
            if (!item.is_available) continue;
            if (_selectedCategory && item.category_id != *_selectedCategory) continue;
            _shownIndexes.append(i);
        }
    }
    const int count = shownProductCount();
    // An equal count can still stand for different products, for example after changing category,
    // so the tiles are then bound again instead.
    if (count != _grid->count()) {
        _grid->setCount(count);
    } else {
        _grid->rebind();
    }
}

// Maps item ids to positions in the loaded list, adding just what is new. With 50 items indexed
// and a list grown to 100, the item at 49 still has the remembered id, so the loop covers 50 to
// 99.
void PosScreen::_updateItemIndex() {
    const QList<Item>& items = _state.items;
    // A reload installs a fresh first page: start again. Pages only ever append.
    if (items.size() < _indexedCount ||
        (_indexedCount > 0 && items.at(_indexedCount - 1).id != _indexedLastId)) {
        _itemIndex.clear();
        _indexedCount = 0;
    }
    for (qsizetype i = _indexedCount; i < items.size(); ++i) {
        // Items without an id cannot be looked up and are skipped. For a repeated id the first
        // position is kept.
        if (items.at(i).id && !_itemIndex.contains(*items.at(i).id))
            _itemIndex.insert(*items.at(i).id, static_cast<int>(i));
    }
    _indexedCount = items.size();
    _indexedLastId = items.isEmpty() ? std::nullopt : items.last().id;
}

// Finds the barcode and unit for a cart row, first among the loaded items and then among the
// scanned ones, which may lie beyond the loaded pages. If neither has the item, the facts keep
// their default values.
CartRowFacts PosScreen::_factsOf(qint64 itemId) {
    CartRowFacts facts;
    const Item* item = nullptr;
    const int at = _itemIndex.value(itemId, -1);
    // The id at the stored position is compared as well, because a reload with the same length and
    // last id leaves the index as it was even if other items moved.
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

void PosScreen::_refreshBars(bool ar) {
    // The narrow layout's bars.
    const int lines = static_cast<int>(_state.cart.size());
    pos::setTextIfChanged(_bottomCount, Kit::pick(ar, QStringLiteral("Cart: %1 items"),
                                                  QStringLiteral("السلة: %1 أصناف"))
                                            .arg(lines));
    pos::setTextIfChanged(_bottomTotal, Money::aed(_cartPanel->total()));
    pos::setTextIfChanged(_viewCart, Kit::pick(ar, QStringLiteral("View Cart / Checkout"),
                                               QStringLiteral("عرض السلة / الدفع")));
    pos::setTextIfChanged(_cartHeaderTitle, Kit::pick(ar, QStringLiteral("Cart & Checkout"),
                                                      QStringLiteral("السلة والطلب")));
    // isRightToLeft reflects the direction that _refresh set earlier, so the arrow points the
    // right way after a change of language.
    _cartBack->setIcon(Icons::icon(Icon::ArrowBack, Theme::ink(), isRightToLeft()));
}

// ---- Actions ----------------------------------------------------------------------------

void PosScreen::_chooseCategory(std::optional<qint64> id) {
    _selectedCategory = id;
    _state.performSearch(_search->text(), _selectedCategory);
    _refresh();
}

// Adds a plain product at once and asks first when there is a choice to make, that is, a size or a
// packing. Long presses end here as well, with the addons already picked.
void PosScreen::_tapProduct(const Item& item, const QList<Addon>& addons) {
    bool packed = false;
    for (const ProductPacking& p : _state.itemPackings) {
        // An item without an id cannot be matched to a packing, so it counts as unpacked.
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

// The item is captured by value: the reference leads into the state's lists, which may change
// while the dialog is open. The chosen addons then take the same path as a tap, so a product with
// sizes still asks for one.
void PosScreen::_longPressProduct(const Item& item) {
    QPointer<PosScreen> self(this);
    _track(new AddonsDialog(_state, this, [self, item](const QList<Addon>& addons) {
        if (self) self->_tapProduct(item, addons);
    }))->open();
}

// Emptied before the lookup starts, so the next scan does not get appended to this code while the
// answer is pending.
void PosScreen::_handleBarcodeScan(const QString& code) {
    _cartPanel->barcodeField()->clear();
    // The code is resolved in the whole store (scale labels, item and packing barcodes), so
    // an item beyond the loaded pages is found as well.
    onFinished(_state.lookupBarcode(code), this, [this, code](QFuture<BarcodeMatch> done) {
        BarcodeMatch match;
        try {
            // result() throws again whatever the lookup failed with. The message is shown, the
            // cart stays as it is and the field is ready for another scan.
            match = done.result();
        } catch (const std::exception& e) {
            MessageBar::show(this, QString::fromUtf8(e.what()));
            _focusBarcode();
            return;
        }
        if (!match.item) {
            // No focus call here: the quick add dialog opens next, and its callback returns the
            // focus.
            _showQuickAddDialog(code, match.isScale);
            return;
        }
        const Item& item = *match.item;
        // Remembered before the item is added, so that a redraw caused by addToCart already finds
        // its barcode and unit even when it is not among the loaded items.
        if (item.id) _knownItems.insert(*item.id, item);
        // A packing barcode already names what is sold, so it is tested before the sizes and adds
        // one packing without asking. An item without sizes takes the quantity from the match
        // instead.
        if (match.packing) {
            _state.addToCart(item, {}, match.packing, 1.0);
        } else if (!hasSizes(item)) {
            _state.addToCart(item, {}, std::nullopt, match.quantity);
        } else {
            _showProductOptionSelectionDialog(item);
        }
        // Has no effect while the option dialog is open, since _focusBarcode leaves the keys to a
        // dialog over the screen.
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

// Switches to delivery first and asks for the customer afterwards. If nobody is linked when the
// dialog finishes, the order goes back to takeaway.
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
        // Looks at the state and not at how the dialog was closed: whoever is linked at that
        // moment counts, even if the dialog was dismissed.
        if (_state.selectedCustomer) return;
        _state.switchOrderType(kTakeaway);
        MessageBar::show(this,
                         QStringLiteral("No customer selected. Falling back to Counter mode / "
                                        "لم يتم اختيار عميل. العودة لوضع السفري"));
    });
    dialog->open();
}

// Checks the cart and the delivery customer at once, then waits for the sale warnings, then asks
// if there are some. Time passes at both waits, so the cart is tested again after each of them.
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
        // Released before anything else, so that every way out of this handler, the early returns
        // included, leaves the pay button working.
        _checkingSale = false;
        if (_state.cart.isEmpty()) return;
        QStringList warnings;
        try {
            warnings = done.result();
        } catch (const std::exception& e) {
            // A failed check becomes a warning of its own, so the user decides whether to sell
            // instead of the sale being blocked.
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
            Kit::pick(_state, QStringLiteral("Before this sale"), QStringLiteral("قبل البيع")),
            warnings.join(u'\n') + QStringLiteral("\n\n") +
                Kit::pick(_state, QStringLiteral("Sell all the same?"),
                          QStringLiteral("هل تريد البيع على أي حال؟")),
            Kit::pick(_state, QStringLiteral("Sell"), QStringLiteral("بيع")),
            Kit::pick(_state, QStringLiteral("Back to the cart"),
                      QStringLiteral("العودة إلى السلة")));
        onFinished(sell, this, [this](QFuture<bool> answered) {
            if (answered.result() && !_state.cart.isEmpty()) _openCheckout();
        });
    });
}

// Redraws and returns the focus however the dialog ends, because a customer may have been linked
// even if no sale was completed.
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

// Opens a page over the sales view; a null body is replaced by a placeholder with the same title.
void PosScreen::_openPage(const QString& title, QWidget* body) {
    _pages->open(title, body ? body : new PlaceholderScreen(title));
}

// ---- Inline editors ---------------------------------------------------------------------

void PosScreen::_editItemQuantityInline(int index) {
    if (index < 0 || index >= _state.cart.size()) return;
    const bool ar = _state.language() == u"ar";
    const OrderItem& line = _state.cart.at(index);
    const qint64 itemId = line.item_id;
    InlineEditorDialog::Texts texts{
        Kit::pick(ar, QStringLiteral("Edit Quantity"), QStringLiteral("تعديل الكمية")),
        Kit::pick(ar, QStringLiteral("Quantity / Weight"), QStringLiteral("الكمية / الوزن")),
        Kit::pick(ar, QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
        Kit::pick(ar, QStringLiteral("Save"), QStringLiteral("حفظ"))};
    auto* dialog = _track(new InlineEditorDialog(this, QStringLiteral("qtyEditor"), texts,
                                                 pos::quantityText(line.quantity)));
    connect(dialog, &InlineEditorDialog::saved, this, [this, index, itemId](const QString& text) {
        const std::optional<double> value = pos::parseNumber(text);
        if (!value) return;
        if (index >= _state.cart.size() || _state.cart.at(index).item_id != itemId) return;
        // Negative input is raised to zero, so "-2" arrives as 0.0. Text that is not a number
        // returned earlier and leaves the quantity unchanged.
        _state.updateCartQty(index, *value > 0 ? *value : 0.0);
    });
    dialog->open();
}

void PosScreen::_editItemPriceInline(int index) {
    if (index < 0 || index >= _state.cart.size()) return;
    const bool ar = _state.language() == u"ar";
    const OrderItem& line = _state.cart.at(index);
    const qint64 itemId = line.item_id;
    InlineEditorDialog::Texts texts{
        Kit::pick(ar, QStringLiteral("Edit Item Price"), QStringLiteral("تعديل سعر الصنف")),
        Kit::pick(ar, QStringLiteral("New Price"), QStringLiteral("السعر الجديد")),
        Kit::pick(ar, QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
        Kit::pick(ar, QStringLiteral("Save"), QStringLiteral("حفظ"))};
    auto* dialog = _track(new InlineEditorDialog(this, QStringLiteral("priceEditor"), texts,
                                                 QString::number(line.price, 'f', 2)));
    connect(dialog, &InlineEditorDialog::saved, this, [this, index, itemId](const QString& text) {
        const std::optional<double> value = pos::parseNumber(text);
        if (!value) return;
        if (index >= _state.cart.size() || _state.cart.at(index).item_id != itemId) return;
        _state.cart[index].price = *value;
        // The price is written straight into the cart, which signals nothing by itself. The
        // notification makes the cart panel and the totals follow.
        _state.notifyListeners();
    });
    dialog->open();
}

void PosScreen::_editItemDiscountInline(int index) {
    if (index < 0 || index >= _state.cart.size()) return;
    const bool ar = _state.language() == u"ar";
    const OrderItem& line = _state.cart.at(index);
    const qint64 itemId = line.item_id;
    InlineEditorDialog::Texts texts{
        Kit::pick(ar, QStringLiteral("Item Row Discount"), QStringLiteral("خصم الصنف")),
        Kit::pick(ar, QStringLiteral("Discount Value"), QStringLiteral("قيمة الخصم")),
        Kit::pick(ar, QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
        Kit::pick(ar, QStringLiteral("Save"), QStringLiteral("حفظ"))};
    // Passing the discount type as well gives this editor a second value, and its saved signal
    // returns both the text and the type.
    auto* dialog =
        _track(new InlineEditorDialog(this, QStringLiteral("discountEditor"), texts,
                                      pos::decimalText(line.discount), line.discount_type));
    connect(dialog, &InlineEditorDialog::saved, this,
            [this, index, itemId](const QString& text, const QString& type) {
                if (index >= _state.cart.size() || _state.cart.at(index).item_id != itemId) return;
                OrderItem& target = _state.cart[index];
                // Text that cannot be read counts as 0 and so removes the discount, whereas the
                // other two editors ignore such input.
                target.discount = pos::parseNumberOr(text, 0.0);
                // Amount and type are set together before the notification, so no redraw sees the
                // new number with the old type.
                target.discount_type = type;
                _state.notifyListeners();
            });
    dialog->open();
}
