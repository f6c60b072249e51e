#pragma once

#include <QFuture>
#include <QList>
#include <functional>

#include "models/customer.h"
#include "widgets/card_dialog.h"

class AppState;
class BusyButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class VirtualList;

// Finds a customer by name or phone, or creates one on the spot, and hands the chosen one to
// the opener's callback (the dialog then closes). It never changes the cart itself. A delivery
// order needs a customer with a phone and an address.
class CustomersDialog : public CardDialog {
    Q_OBJECT

public:
    using OnSelected = std::function<void(const Customer&)>;

    CustomersDialog(AppState& state, QWidget* anyWidgetInWindow, OnSelected onSelected,
                    bool dismissible = true);

    bool isCreating() const { return _creating; }
    // The customers listed for the present search text, in list order.
    const QList<Customer>& listed() const { return _listed; }
    VirtualList* list() const { return _list; }

private:
    void _buildListSearch();
    void _buildCreateForm();
    void _refreshList();
    void _showMode(bool creating);
    void _choose(const Customer& customer);
    QFuture<void> _save();
    bool _isDelivery() const;

    AppState& _state;
    OnSelected _onSelected;
    bool _creating = false;
    QList<Customer> _listed;

    QLabel* _title;
    QStackedWidget* _pages;
    QLineEdit* _search = nullptr;
    VirtualList* _list = nullptr;
    QLineEdit* _name = nullptr;
    QLineEdit* _phone = nullptr;
    QLineEdit* _address = nullptr;
    QLineEdit* _trn = nullptr;
    QComboBox* _group = nullptr;
    QLabel* _phoneLabel = nullptr;
    QLabel* _addressLabel = nullptr;
    BusyButton* _saveButton = nullptr;
};
