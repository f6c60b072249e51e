#pragma once

#include <QFuture>
#include <QList>
#include <QWidget>
#include <optional>

#include "models/account.h"
#include "models/date_time.h"
#include "models/purchase.h"
#include "models/row.h"
#include "models/supplier.h"
#include "screens/period_log.h"
#include "widgets/app_typeahead.h"

class BusyButton;
class ChoiceField;
class DataTable;
class DateField;
class FormDialog;
class NumberField;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class StorePicker;
class TextAreaField;
class TwoSectionLayout;
struct StorePickerOption;
class AppState;

// One item line of the purchase form.
struct PurchaseItemRow {
    QString selectionKey;  // the chosen option's key, empty when none
    std::optional<qint64> itemId;
    std::optional<qint64> packingId;
    double pcsInPacking = 1.0;
    QWidget* widget = nullptr;
    StorePicker* picker = nullptr;
    NumberField* qty = nullptr;
    NumberField* cost = nullptr;
};

// Supplier purchases: the entry form of one purchase invoice (its item lines come from the
// store-searching picker; a new supplier or item can be added on the spot) beside the log of
// a chosen period, read from the store, where a purchase's money side is edited or the whole
// purchase deleted behind the supervisor PIN.
class PurchasesScreen : public QWidget {
    Q_OBJECT

public:
    explicit PurchasesScreen(AppState& state, QWidget* parent = nullptr);
    ~PurchasesScreen() override;

    // The form.
    const QList<PurchaseItemRow>& itemRows() const { return _itemRows; }
    std::optional<qint64> selectedSupplierId() const { return _selectedSupplierId; }
    std::optional<qint64> selectedAccountId() const { return _selectedAccountId; }
    const QString& paymentMethod() const { return _paymentMethod; }
    const DateTime& purchaseDate() const { return _purchaseDate; }
    AppTypeAheadField<Supplier>* supplierField() const { return _supplier; }
    AppTypeAheadField<Account>* accountField() const { return _account; }
    NumberField* paidField() const { return _paid; }
    TextAreaField* notesField() const { return _notes; }
    ChoiceField* modeField() const { return _mode; }
    BusyButton* saveButton() const { return _save; }
    QLabel* totalLabel() const { return _totalText; }
    QLabel* dueLabel() const { return _dueText; }
    TwoSectionLayout* sections() const { return _sections; }

    double _calculateTotal() const;
    void _addItemRow();
    void _removeItemRow(int position);
    // Choosing `option` in the picker of row `position`.
    void chooseOption(int position, const StorePickerOption& option);
    QFuture<void> _savePurchase();
    FormDialog* _showNewSupplierDialog();
    FormDialog* _showNewItemDialog();

    // The log.
    const QList<Purchase>& loggedPurchases() const { return _logData.records(); }
    DateTime periodStart() const { return _logData.start(); }
    DateTime periodEnd() const { return _logData.end(); }
    bool isLogLoading() const { return _logData.isLoading(); }
    DataTable* logTable() const { return _log; }
    // The purchase whose lines and buttons show below the log (a tap on its row).
    std::optional<qint64> openPurchaseId() const { return _openPurchaseId; }
    QLabel* openPurchaseLines() const { return _openLines; }
    void openPurchase(qint64 id);
    void setPeriod(const QDate& first, const QDate& last);
    void _selectDateRange();
    FormDialog* _showEditPurchaseDialog(const Purchase& purchase);
    void _deletePurchase(qint64 purchaseId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildFormSection();
    QWidget* _buildLogSection();
    void _redraw();
    void _updateTotals();
    void _resetForm();
    void _showOpenPurchase();

    AppState& _state;
    // Form.
    DateTime _purchaseDate;
    std::optional<qint64> _selectedSupplierId;
    std::optional<qint64> _selectedAccountId;
    QString _paymentMethod = QStringLiteral("Cash");
    QList<PurchaseItemRow> _itemRows;
    // Log.
    PeriodLog<Purchase> _logData;
    std::optional<qint64> _openPurchaseId;

    TwoSectionLayout* _sections = nullptr;
    QLabel* _title = nullptr;
    AppTypeAheadField<Supplier>* _supplier = nullptr;
    DateField* _date = nullptr;
    QStackedWidget* _rowsPages = nullptr;
    QVBoxLayout* _rowsLayout = nullptr;
    QLabel* _totalText = nullptr;
    NumberField* _paid = nullptr;
    QLabel* _dueText = nullptr;
    ChoiceField* _mode = nullptr;
    AppTypeAheadField<Account>* _account = nullptr;
    TextAreaField* _notes = nullptr;
    BusyButton* _save = nullptr;
    QLabel* _period = nullptr;
    DataTable* _log = nullptr;
    QWidget* _openBox = nullptr;
    QLabel* _openLines = nullptr;
};
