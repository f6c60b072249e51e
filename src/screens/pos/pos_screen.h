#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "cart_panel.h"
#include "models/addon.h"
#include "models/customer.h"
#include "models/item.h"

class AppState;
class InnerPages;
class ProductGrid;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// The sales screen: the catalogue (search, category strip, product list) beside the cart
// (CartPanel: order type, barcode field, customer, lines, discount, voucher, totals,
// payment). Wider than kNarrowUpTo pixels both panels show side by side; otherwise one at a
// time.
//
// It redraws from AppState on every notification of it and after its own direct writes into
// the state (customer, cart discount, voucher), which notify nobody.
class PosScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNarrowUpTo = 900;
    // Scrolling to within this many pixels of the end of the product list asks for more.
    static constexpr int kMoreWithin = 200;

    explicit PosScreen(AppState& state, QWidget* parent = nullptr);
    ~PosScreen() override;

    bool isWide() const { return _wide; }
    bool isCartViewOpen() const { return _cartViewOpen; }
    bool isOptionsRowOpen() const { return _cartPanel->isOptionsRowOpen(); }
    std::optional<qint64> selectedCategory() const { return _selectedCategory; }
    ProductGrid* productGrid() const { return _grid; }
    CartTable* cartTable() const { return _cartPanel->cartTable(); }
    QLineEdit* barcodeField() const { return _cartPanel->barcodeField(); }
    QLineEdit* searchField() const { return _search; }
    // The catalogue entries listed now (Algorithm of the product list), in order.
    int shownProductCount() const;
    const Item* shownProduct(int index) const;
    // The page shown over the sales screen ("Edit Items", "Close Day"), or nullptr.
    QWidget* openPage() const;

    // The scanned code of the barcode field: resolved in the whole store, then added.
    void _handleBarcodeScan(const QString& code);
    void _showQuickAddDialog(const QString& code, bool weighed);
    void _showProductOptionSelectionDialog(const Item& item, const QList<Addon>& addons = {});
    void _selectDeliveryCustomer();
    void _editItemQuantityInline(int index);
    void _editItemPriceInline(int index);
    void _editItemDiscountInline(int index);
    void _showQuickExpenseDialog();
    void _showRedeemDialog(const Customer& customer);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* _buildCataloguePanel();
    CartPanel* _buildCartPanel();
    QWidget* _buildBottomBar();
    QWidget* _buildCartHeader();

    void _refresh();
    void _refreshCatalogue(bool arabic);
    void _refreshChips(bool arabic);
    void _refreshBars(bool arabic);
    void _updateItemIndex();
    CartRowFacts _factsOf(qint64 itemId);
    void _applyLayout();
    void _focusBarcode();
    void _tapProduct(const Item& item, const QList<Addon>& addons);
    void _longPressProduct(const Item& item);
    void _chooseCategory(std::optional<qint64> id);
    void _pay();
    void _openCheckout();
    // A page over the sales screen titled `title`, showing `body` (the section's placeholder
    // when none is given).
    void _openPage(const QString& title, QWidget* body = nullptr);
    template <class D>
    D* _track(D* dialog);

    AppState& _state;
    bool _wide = true;
    bool _cartViewOpen = false;
    bool _focusedOnce = false;
    bool _checkingSale = false;  // the pay button's questions are being worked out
    std::optional<qint64> _selectedCategory;

    // What the product list shows: search results, or these indexes into AppState::items.
    bool _shownSearch = false;
    QList<int> _shownIndexes;
    struct CatalogueKey {
        const void* items = nullptr;
        qsizetype itemCount = -1;
        const void* results = nullptr;
        qsizetype resultCount = -1;
        int visible = -1;
        std::optional<qint64> category;
        bool searching = false;
        bool operator==(const CatalogueKey&) const = default;
    } _catalogueKey;
    QString _chipsKey;
    QHash<qint64, QColor> _categoryColors;

    // Where each loaded item stands in AppState::items, kept up as pages arrive.
    QHash<qint64, int> _itemIndex;
    qsizetype _indexedCount = 0;
    std::optional<qint64> _indexedLastId;
    // Items put into the cart from the store that need not be among the loaded pages.
    QHash<qint64, Item> _knownItems;

    QList<QPointer<QDialog>> _dialogs;

    QWidget* _sales;
    InnerPages* _pages;
    QWidget* _cartHeader;
    QLabel* _cartHeaderTitle;
    QToolButton* _cartBack;
    QWidget* _catalogue;
    QFrame* _divider;
    CartPanel* _cartPanel;
    QWidget* _bottomBar;
    QLabel* _bottomCount;
    QLabel* _bottomTotal;
    QPushButton* _viewCart;

    QLineEdit* _search;
    QScrollArea* _chipScroll;
    QWidget* _chipRow;
    QHBoxLayout* _chipLayout;
    QList<QPushButton*> _chips;
    ProductGrid* _grid;
};
