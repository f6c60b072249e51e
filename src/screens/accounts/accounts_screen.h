#pragma once

#include <QDate>
#include <QList>
#include <QWidget>
#include <optional>

#include "models/account.h"
#include "models/daily_closing.h"
#include "models/row.h"
#include "services/database_helper.h"

class AppState;
class DataTable;
class FormDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TwoSectionLayout;

// The money accounts with their balances (or, for a chosen day, the balances that day's
// closing recorded), the postings of the selected account newest first and read in pages as
// the list scrolls, and the two money movements: a transfer between accounts and the
// petty-cash top-up.
class AccountsScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPage = 100;

    explicit AccountsScreen(AppState& state, QWidget* parent = nullptr);

    const std::optional<Account>& selectedAccount() const { return _selected; }
    const Rows& ledger() const { return _ledger; }
    bool isLedgerLoading() const { return _ledgerLoading; }
    bool hasMorePostings() const { return _morePostings; }
    const std::optional<QDate>& closingDate() const { return _closingDate; }
    const std::optional<DailyClosing>& closingRecord() const { return _closing; }
    bool isLoading() const { return _isLoading; }
    DataTable* accountList() const { return _list; }
    DataTable* ledgerTable() const { return _ledgerTable; }
    TwoSectionLayout* sections() const { return _sections; }
    QLabel* banner() const { return _banner; }

    // The amount a card shows: the balance, or the closing balance found by name.
    double shownAmount(const Account& account) const;

    void selectAccount(qint64 id);
    void _loadTransactions(qint64 accountId);
    // Reads the next page of the selected account's postings.
    void loadMorePostings();
    void _loadHistoryForDate(const QDate& date);
    void clearClosingDate();
    void pickClosingDate();
    FormDialog* _showTransferDialog();
    FormDialog* _showTopUpDialog();

private:
    void _redraw();
    void _readPage(bool first);

    AppState& _state;
    QList<Account> _accounts;
    std::optional<qint64> _selectedId;
    std::optional<Account> _selected;
    Rows _ledger;
    bool _morePostings = false;
    bool _ledgerLoading = false;
    quint64 _ledgerRead = 0;
    quint64 _seenReload = 0;
    std::optional<QDate> _closingDate;
    std::optional<DailyClosing> _closing;
    bool _isLoading = false;
    quint64 _closingRead = 0;

    TwoSectionLayout* _sections;
    QToolButton* _dateButton;
    QToolButton* _clearButton;
    QLabel* _bannerIcon;
    QLabel* _banner;
    QWidget* _bannerRow;
    QStackedWidget* _listPages;
    DataTable* _list;
    QStackedWidget* _ledgerPages;
    QLabel* _ledgerTitle;
    DataTable* _ledgerTable;
};
