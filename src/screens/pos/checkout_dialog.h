#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/order.h"
#include "widgets/card_dialog.h"

class AppState;
class QFrame;
class QLabel;
class QLineEdit;
class DocumentView;
class QPushButton;
class QToolButton;
class QWidget;
class Spinner;

// The payment dialog of the sales screen: the amount to pay, the payment method ("Cash",
// "Card", "Split" or "Credit") with its fields, and beside it a preview of the receipt the
// sale will print. Confirming books the cart through AppState::checkoutCart and closes.
class CheckoutDialog : public CardDialog {
    Q_OBJECT

public:
    CheckoutDialog(AppState& state, QWidget* anyWidgetInWindow);

    QString method() const { return _method; }
    QString errorText() const { return _error; }
    bool isConfirming() const { return _confirming; }
    // The order the receipt preview shows (invoice 9999, never stored).
    Order previewOrder() const;

private:
    void _refresh();
    QPushButton* _payMethodButton(const QString& method, const QString& text);
    void _chooseMethod(const QString& method);
    void _validateSplit(double total);
    void _confirmPayment(double total);
    void _checkout(double cash, double card);
    void _setError(const QString& text);
    void _setConfirming(bool confirming);
    void _askBalance();
    void _chooseCustomer();

    AppState& _state;
    QString _method = QStringLiteral("Cash");
    QString _error;
    bool _confirming = false;
    // The outstanding balance of the credit customer, once known for `_balanceFor`.
    std::optional<double> _balance;
    std::optional<qint64> _balanceFor;
    quint64 _balanceAsk = 0;

    QLabel* _title;
    QToolButton* _close;
    QLabel* _amountCaption;
    QLabel* _amount;
    QLabel* _methodHeading;
    QList<QPushButton*> _methodButtons;
    QWidget* _splitRow;
    QLineEdit* _cashPortion;
    QLineEdit* _cardPortion;
    QLineEdit* _bankRef;
    QLabel* _bankRefLabel;
    QLabel* _creditWarning;
    QFrame* _creditPanel;
    QLabel* _creditCustomer;
    QLabel* _creditBalance;
    QLabel* _creditLimit;
    QLabel* _creditProjected;
    QLabel* _creditExceeded;
    Spinner* _creditSpinner;
    QPushButton* _customerButton;
    QLabel* _errorLabel;
    QPushButton* _confirm;
    QLabel* _previewHeading;
    DocumentView* _preview;
};
