#pragma once

#include <QFrame>
#include <QList>

#include "cart_table.h"
#include "models/order_item.h"

class AppState;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The cart side of the sales screen: order type, the items and close-of-day pages, the barcode
// field, the invoice being edited, the customer, the lines, the cart discount and voucher,
// the figures, the total with its actions, and the options row (cash drawer, expense).
//
// It redraws when the screen asks (refresh); its own direct writes into the state (customer,
// cart discount, voucher, options row), which notify nobody, ask the screen to redraw
// (redrawNeeded). What opens a dialog or a page over the screen is the screen's: the panel
// signals it.
class CartPanel : public QFrame {
    Q_OBJECT

public:
    CartPanel(AppState& state, CartTable::FactsOf factsOf, QWidget* parent = nullptr);

    void refresh(bool arabic);
    CartTable* cartTable() const { return _cartTable; }
    QLineEdit* barcodeField() const { return _barcode; }
    bool isOptionsRowOpen() const { return _optionsOpen; }
    // The cart's total as last drawn.
    double total() const { return _total; }

signals:
    void redrawNeeded();
    void barcodeScanned(const QString& code);
    void deliveryChosen();
    void editItemsChosen();
    void closeDayChosen();
    void linkCustomerChosen();
    void redeemChosen();
    void payChosen();
    void quickExpenseChosen();
    void quantityTapped(int index);
    void priceTapped(int index);
    void discountTapped(int index);

private:
    // Each adds its part to the panel's column, top to bottom.
    void _buildToolbar(QVBoxLayout* column);
    void _buildBanner(QVBoxLayout* column);
    void _buildCustomerCard(QVBoxLayout* column);
    void _buildLines(QVBoxLayout* column, CartTable::FactsOf factsOf);
    void _buildAdjustments(QVBoxLayout* column);
    void _buildTotalRow(QVBoxLayout* column);
    void _buildOptionsRow(QVBoxLayout* column);
    void _refreshVoucherField(bool arabic);
    void _refreshFigures(bool arabic);
    void _applyVoucher();
    void _openCashDrawer();

    AppState& _state;
    bool _optionsOpen = false;
    double _total = 0.0;
    // The cart's lines as charged (the pricing engine's prices and totals), which the cart
    // table shows; taken at each redraw.
    QList<OrderItem> _chargedLines;

    QPushButton* _counterButton;
    QPushButton* _deliveryButton;
    QPushButton* _editItems;
    QPushButton* _closeDay;
    QLineEdit* _barcode;
    QFrame* _banner;
    QLabel* _bannerText;
    QPushButton* _bannerCancel;
    QLabel* _customerName;
    QLabel* _customerPhone;
    QLabel* _points;
    QPushButton* _redeem;
    QToolButton* _unlink;
    QToolButton* _link;
    QStackedWidget* _cartArea;
    CartTable* _cartTable;
    QLabel* _cartEmpty;
    QLabel* _discountLabel;
    QLineEdit* _discountField;
    QLabel* _voucherLabel;
    QLineEdit* _voucherField;
    QAction* _voucherRemove;
    QLabel* _badgeSubtotal;
    QLabel* _badgeDiscount;
    QLabel* _badgeVoucher;
    QLabel* _badgePromo;
    QLabel* _badgeTax;
    QLabel* _totalLabel;
    QPushButton* _options;
    QPushButton* _cancel;
    QPushButton* _payButton;
    QWidget* _optionsRow;
    QPushButton* _cashbox;
    QPushButton* _addExpense;
};
