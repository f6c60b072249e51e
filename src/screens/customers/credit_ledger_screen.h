#pragma once

#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>

#include "models/customer.h"
#include "models/row.h"

class AppState;
class BilingualLabel;
class CardDialog;
class DataTable;
class FormDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// What customers owe the shop on credit: the customers with their outstanding amounts (one
// grouped read per reload), the selected customer's ledger with its running balance, the
// instalment payments into a money account, the credit limit and group, and the printed
// statement.
class CreditLedgerScreen : public QWidget {
    Q_OBJECT

public:
    explicit CreditLedgerScreen(AppState& state, QWidget* parent = nullptr);

    const std::optional<Customer>& selectedCustomer() const { return _selected; }
    // The customers the search lets through, in list order.
    const QList<Customer>& listedCustomers() const { return _listed; }
    const QHash<qint64, double>& outstanding() const { return _outstanding; }
    const Rows& ledgerRows() const { return _rows; }
    bool isLedgerLoading() const { return _ledgerLoading; }
    // How many times the outstanding amounts and the ledger were read (tests count reads).
    int outstandingReads() const { return _outstandingReads; }
    int ledgerReads() const { return _ledgerReads; }
    std::optional<qint64> depositAccountId() const { return _depositAccountId; }
    DataTable* customerList() const { return _list; }
    DataTable* ledgerTable() const { return _table; }
    QLineEdit* searchField() const { return _search; }
    QLabel* outstandingTile() const { return _owedAmount; }

    void selectCustomer(qint64 id);
    FormDialog* _recordInstallmentDialog();
    FormDialog* _showLimitDialog();
    QString _generateStatementText(const Customer& customer, const Rows& rows,
                                   double outstandingBalance) const;
    CardDialog* _showPrintPreview(const QString& text);
    // "Print Statement": the statement of the selected customer, in its preview.
    CardDialog* printStatement();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _redraw();
    void _filter();
    void _readOutstanding();
    void _readLedger();
    void _setLedgerColumns();
    void _setRows(Rows rows);
    QString _pick(const QString& en, const QString& ar) const;

    AppState& _state;
    QList<Customer> _customers;
    QList<Customer> _listed;
    QString _searchText;
    std::optional<qint64> _selectedId;
    std::optional<Customer> _selected;
    std::optional<qint64> _depositAccountId;
    QHash<qint64, double> _outstanding;
    Rows _rows;
    QList<double> _balances;  // after each of _rows
    QString _columnsLanguage;
    bool _ledgerLoading = false;
    quint64 _ledgerRead = 0;
    quint64 _outstandingRead = 0;
    quint64 _seenReload = 0;
    bool _stale = true;
    int _outstandingReads = 0;
    int _ledgerReads = 0;

    QLineEdit* _search;
    DataTable* _list;
    QStackedWidget* _panel;
    QLabel* _name;
    QLabel* _phone;
    QLabel* _group;
    QLabel* _owedAmount;
    QLabel* _limitAmount;
    QStackedWidget* _ledgerPages;
    DataTable* _table;
};
