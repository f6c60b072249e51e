#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "models/row.h"
#include "models/supplier.h"

class AppState;
class DataTable;
class FormDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The supplier profiles with what the business owes each: add, edit and delete a profile,
// pay a supplier from a money account (which prints a payment voucher), and the selected
// supplier's payment history with a reprint of any voucher.
class SuppliersScreen : public QWidget {
    Q_OBJECT

public:
    explicit SuppliersScreen(AppState& state, QWidget* parent = nullptr);

    // The selected supplier as the reloaded list holds it; none when it was deleted.
    const std::optional<Supplier>& selectedSupplier() const { return _selected; }
    const Rows& paymentHistory() const { return _history; }
    DataTable* supplierList() const { return _list; }
    DataTable* historyTable() const { return _historyTable; }
    QPushButton* payButton() const { return _pay; }

    // A tap on the supplier with `id`.
    void selectSupplier(qint64 id);
    void _loadPaymentHistory(qint64 supplierId);
    FormDialog* _showAddSupplierDialog();
    FormDialog* _showEditSupplierDialog();
    void _deleteSupplier();
    FormDialog* _showMakePaymentDialog();
    // The print button of history row `row`.
    void reprintVoucher(int row);

private:
    void _redraw();
    void _follow();
    // The one way the history changes: its table follows in the same step.
    void _setHistory(Rows rows);

    AppState& _state;
    QList<Supplier> _suppliers;
    std::optional<qint64> _selectedId;
    std::optional<Supplier> _selected;
    Rows _history;
    quint64 _historyRead = 0;

    DataTable* _list;
    QStackedWidget* _panel;
    QLabel* _name;
    QLabel* _balance;
    QPushButton* _pay;
    DataTable* _historyTable;
};
