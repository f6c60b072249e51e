/*
 * Shows the accounts with their balances beside the paged postings of the selected one, and offers
 * dialogs that move money between accounts. AppState::changed drives _redraw, which copies the
 * accounts, checks that the selection still exists and reads the first ledger page again when the
 * reload count has moved. Choosing a day replaces the live balances with that day's closing
 * record. Ledger and closing reads run on the store worker; each takes a number from its own
 * counter, and an answer whose number is no longer the latest is dropped. Both dialogs end in
 * AppState::transferFunds.
 */
#include "accounts_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/money.h"
#include "models/record_fields.h"
#include "screens/finance_common.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/data_table.h"
#include "widgets/date_pickers.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"
#include "widgets/two_section_layout.h"

namespace {

using SF = StringFormatter;

// Goes by the name, case-sensitively, with the bank test first: a name holding both "Bank" and
// "Petty" gets the bank icon.
Icon accountIcon(const Account& a) {
    if (a.name.contains(u"Bank")) return Icon::Bank;
    if (a.name.contains(u"Petty")) return Icon::Coin;
    return Icon::Wallet;
}

}  // namespace

// Builds both panes once; from then on _redraw only changes their contents. The widgets made
// without a parent in the initializer list are adopted by the layouts and stacks they are added
// to.
AccountsScreen::AccountsScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _dateButton(Kit::iconButton(Icon::Calendar,
                                  QStringLiteral("Filter Closing Balances by Date / تصفية الأرصدة "
                                                 "بالتاريخ"),
                                  QStringLiteral("closingDateButton"))),
      _clearButton(Kit::iconButton(Icon::Close, QStringLiteral("Clear Filter / إلغاء التصفية"),
                                   QStringLiteral("clearClosingDate"))),
      _bannerIcon(new QLabel),
      _banner(Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("closingBanner"))),
      _bannerRow(new QWidget),
      _listPages(new QStackedWidget),
      _list(new DataTable),
      _ledgerPages(new QStackedWidget),
      _ledgerTitle(Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("ledgerTitle"))),
      _ledgerTable(new DataTable) {
    setObjectName(QStringLiteral("AccountsScreen"));

    // The accounts.
    auto* accounts = new QWidget;
    auto* column = new QVBoxLayout(accounts);
    column->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout;
    auto* title =
        Kit::label(QStringLiteral("Accounts Ledger / الحسابات المالية"), Kit::TextRole::Title);
    title->setWordWrap(true);
    head->addWidget(title, 1);
    connect(_dateButton, &QToolButton::clicked, this, &AccountsScreen::pickClosingDate);
    connect(_clearButton, &QToolButton::clicked, this, &AccountsScreen::clearClosingDate);
    head->addWidget(_dateButton);
    head->addWidget(_clearButton);
    auto* topUp = Kit::button(QStringLiteral("Top Up Petty Cash / شحن النثرية"),
                              Kit::ButtonVariant::Secondary, QStringLiteral("topUpButton"));
    connect(topUp, &QPushButton::clicked, this, [this] { _showTopUpDialog(); });
    auto* transfer = Kit::button(QStringLiteral("Transfer / تحويل"), Kit::ButtonVariant::Primary,
                                 QStringLiteral("transferButton"));
    connect(transfer, &QPushButton::clicked, this, [this] { _showTransferDialog(); });
    head->addWidget(topUp);
    head->addWidget(transfer);
    column->addLayout(head);
    auto* bannerLayout = new QHBoxLayout(_bannerRow);
    bannerLayout->setContentsMargins(0, 4, 0, 4);
    bannerLayout->addWidget(_bannerIcon);
    _banner->setWordWrap(true);
    bannerLayout->addWidget(_banner, 1);
    column->addWidget(_bannerRow);
    // Page 0 is the spinner and page 1, added below, the table; _redraw switches between them by
    // index, so the order counts.
    _listPages->addWidget(new Spinner(Theme::primary()));
    _list->setObjectName(QStringLiteral("accountList"));
    _list->setEmptyText(QStringLiteral("No accounts configured"));
    _list->setRowHeight(60);
    // The column callbacks index _accounts by row. Whatever changes the list must tell the table
    // the new row count at once, as _redraw does.
    TableColumn name = TableColumn::textColumn(QStringLiteral("Account"), 220,
                                               [this](int r) { return _accounts.at(r).name; });
    name.bold = true;
    name.decoration = [this](int r) {
        return Icons::pixmap(accountIcon(_accounts.at(r)), Theme::ink(), 24);
    };
    TableColumn amount = TableColumn::numberColumn(QStringLiteral("Balance"), 160, [this](int r) {
        return SF::money(shownAmount(_accounts.at(r)));
    });
    amount.bold = true;
    _list->setColumns({name, amount});
    _list->setRowBackground([this](int r) {
        return _accounts.at(r).id == _selectedId ? Theme::chosenRowFill() : Theme::rowFill();
    });
    connect(_list, &DataTable::rowClicked, this,
            [this](int r) { selectAccount(_accounts.at(r).id.value_or(0)); });
    _listPages->addWidget(_list);
    column->addWidget(_listPages, 1);

    // The ledger of the selected account.
    auto* ledger = new QWidget;
    ledger->setFixedWidth(400);
    auto* ledgerColumn = new QVBoxLayout(ledger);
    ledgerColumn->setContentsMargins(16, 16, 16, 16);
    auto* none = Kit::label(QStringLiteral("Select an account to view ledger / اختر حساب للمعاينة"),
                            Kit::TextRole::Empty, QStringLiteral("ledgerNone"));
    none->setAlignment(Qt::AlignCenter);
    // Page 0 is this hint and page 1 the ledger, chosen by index in _redraw.
    _ledgerPages->addWidget(none);
    auto* shown = new QWidget;
    auto* shownColumn = new QVBoxLayout(shown);
    shownColumn->setContentsMargins(0, 0, 0, 0);
    _ledgerTitle->setWordWrap(true);
    shownColumn->addWidget(_ledgerTitle);
    _ledgerTable->setObjectName(QStringLiteral("ledgerTable"));
    _ledgerTable->setEmptyText(QStringLiteral("No transactions recorded"));
    _ledgerTable->setRowHeight(56);
    TableColumn what = TableColumn::textColumn(QStringLiteral("Transaction"), 220, [this](int r) {
        const Row& p = _ledger.at(r);
        // A transfer's notes name the other account by its id: the name reads better.
        return finance::withAccountNames(fields::textOr(p, u"notes", QStringLiteral("Transaction")),
                                         _state.accounts) +
               u'\n' + finance::dateTimeText(fields::textOr(p, u"created_at", QString()));
    });
    // The sign comes from the type and not from the stored amount: only "Cash-In" reads as plus,
    // and another or missing type reads as minus. The colour below follows the same test, so
    // change both together.
    TableColumn moved = TableColumn::numberColumn(QStringLiteral("Amount"), 120, [this](int r) {
        const Row& p = _ledger.at(r);
        const bool in = fields::textOr(p, u"type", QString()) == u"Cash-In";
        return (in ? QStringLiteral("+") : QStringLiteral("-")) +
               SF::plainNumber(fields::realOr(p, u"amount", 0.0)) + QStringLiteral(" AED");
    });
    moved.bold = true;
    moved.color = [this](int r) {
        return Theme::tone(fields::textOr(_ledger.at(r), u"type", QString()) == u"Cash-In"
                               ? Kit::Tone::Positive
                               : Kit::Tone::Negative);
    };
    _ledgerTable->setColumns({what, moved});
    // Nothing more is offered while a page is on its way; loadMorePostings checks the same
    // conditions again for callers that come another way.
    _ledgerTable->setFetchMore([this] { return _morePostings && !_ledgerLoading; },
                               [this] { loadMorePostings(); });
    shownColumn->addWidget(_ledgerTable, 1);
    _ledgerPages->addWidget(shown);
    ledgerColumn->addWidget(_ledgerPages);

    _sections = new TwoSectionLayout(accounts, ledger, 1, 0, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_sections);

    // Connected last, because _redraw touches nearly every widget made above. Taking over the
    // reload count first keeps the first redraw from seeing a reload that happened before the
    // screen existed.
    connect(&_state, &AppState::changed, this, &AccountsScreen::_redraw);
    _seenReload = _state.reloadCount;
    _redraw();
}

// The live balance while no day is chosen. With a day, the closing record holds just three
// figures, matched by name in this order, so an account named "Safe" shows 0. Without a record
// every account shows 0.
double AccountsScreen::shownAmount(const Account& a) const {
    if (!_closingDate) return a.balance;
    if (!_closing) return 0.0;
    if (a.name.contains(u"Main Cash")) return _closing->main_cash_balance;
    if (a.name.contains(u"Petty Cash")) return _closing->petty_cash_balance;
    if (a.name.contains(u"Bank")) return _closing->bank_balance;
    return 0.0;
}

// Brings the whole screen in line with the state and the members. It runs on each state change and
// after the screen's own changes to the selection or the closing day, so it has to stay cheap to
// repeat and must not start a read without cause.
void AccountsScreen::_redraw() {
    _sections->setTabTitles(
        Kit::pick(_state, QStringLiteral("Accounts"), QStringLiteral("الحسابات")),
        Kit::pick(_state, QStringLiteral("Ledger"), QStringLiteral("كشف الحركة")));
    if (_accounts != _state.accounts) {
        _accounts = _state.accounts;
        _list->resetRows(static_cast<int>(_accounts.size()));
    } else {
        // Rows need repainting even when the accounts are the same, since the highlight depends on
        // _selectedId and the amounts on the closing day.
        _list->refreshRows();
    }
    _selected = finance::findById(_state.accounts, _selectedId);
    // The selected account is gone: its id, its postings and the paging state are dropped
    // together, so that neither the table nor a later page refers to it.
    if (!_selected && _selectedId) {
        _selectedId.reset();
        _ledger.clear();
        _morePostings = false;
        ++_ledgerRead;  // a page still on its way belongs to the deleted account
        _ledgerTable->resetRows(0);
    }
    _ledgerPages->setCurrentIndex(_selected ? 1 : 0);
    if (_selected)
        _ledgerTitle->setText(_selected->name + QStringLiteral(" - Ledger / كشف الحساب"));
    // Postings move with every reload (a sale, a payment): the first page is read again.
    if (_state.reloadCount != _seenReload) {
        // Noted before the read and also when nothing is selected, so that each reload causes at
        // most one read from here.
        _seenReload = _state.reloadCount;
        if (_selected) _loadTransactions(*_selectedId);
    }

    _dateButton->setIcon(_closingDate
                             ? Icons::icon(Icon::EventMarked, Theme::tone(Kit::Tone::Negative))
                             : Icons::icon(Icon::Calendar, Theme::ink()));
    _clearButton->setVisible(_closingDate.has_value());
    _bannerRow->setVisible(_closingDate.has_value());
    if (_closingDate) {
        const QString day = _closingDate->toString(QStringLiteral("yyyy-MM-dd"));
        const bool found = _closing.has_value();
        _bannerIcon->setPixmap(
            found ? Icons::pixmap(Icon::CheckCircle, Theme::tone(Kit::Tone::Positive), 22)
                  : Icons::pixmap(Icon::Warning, Theme::tone(Kit::Tone::Negative), 22));
        _banner->setText(found ? QStringLiteral("Historical Closing Balances for ") + day +
                                     QStringLiteral(" / أرصدة الإغلاق التاريخية")
                               : QStringLiteral("No closing record found for ") + day +
                                     QStringLiteral(" / لا توجد سجلات إغلاق"));
        Kit::setTone(_banner, found ? Kit::Tone::Positive : Kit::Tone::Negative);
    }
    _listPages->setCurrentIndex(_isLoading ? 0 : 1);
}

// The redraw comes first because it clears _selectedId when no account has this id;
// _loadTransactions then sees the mismatch and reads nothing.
void AccountsScreen::selectAccount(qint64 id) {
    _selectedId = id;
    _redraw();
    _loadTransactions(id);
}

// Reads the first page again, but only for the account that is still selected. The check also
// guarantees _readPage a selection to work on.
void AccountsScreen::_loadTransactions(qint64 accountId) {
    if (_selectedId != accountId) return;
    _readPage(true);
}

void AccountsScreen::loadMorePostings() {
    // Starting another page during a read would raise the counter and so throw away the answer
    // already on its way.
    if (!_selectedId || !_morePostings || _ledgerLoading) return;
    _readPage(false);
}

// Reads one page of postings on the store worker: the first one replaces the ledger, a further one
// is added to its end. _selectedId must be set, as it is dereferenced unchecked; both callers see
// to that.
void AccountsScreen::_readPage(bool first) {
    const qint64 accountId = *_selectedId;
    std::optional<PostingCursor> after;
    // A further page continues after the last posting held, not at a row number, so postings added
    // at the top meanwhile do not shift it.
    if (!first && !_ledger.isEmpty()) after = PostingCursor::after(_ledger.back());
    const quint64 read = ++_ledgerRead;
    _ledgerLoading = true;
    // The worker's lambda takes copies of the account id and the cursor and touches no member of
    // the screen, which may change while it runs.
    onFinished(_state.onStoreWorker([accountId, after] {
        return DatabaseHelper::instance().getAccountTransactionsPage(accountId, kPage, after);
    }),
               this, [this, read, first](const QFuture<Rows>& done) {
                   if (read != _ledgerRead) return;  // another account or a newer first page
                   // Cleared only after the check above: an outdated answer must not end the
                   // loading state of the newer read.
                   _ledgerLoading = false;
                   Rows page;
                   try {
                       // result() rethrows what the worker threw. After a failure the rows and
                       // _morePostings stay as they were, so a further page that failed can be
                       // asked for again.
                       page = done.result();
                   } catch (const std::exception& e) {
                       MessageBar::show(this, QStringLiteral("Error loading transactions: ") +
                                                  Kit::errorText(e));
                       return;
                   }
                   // A full page means there may be more. With exactly two full pages of postings,
                   // a third read brings no rows and ends the paging.
                   _morePostings = page.size() == kPage;
                   if (first) {
                       _ledger = std::move(page);
                       _ledgerTable->resetRows(static_cast<int>(_ledger.size()));
                   } else {
                       _ledger += page;
                       // Takes the new total and not the number of rows added, and comes after
                       // _ledger has grown, since the cells read from it.
                       _ledgerTable->appendRows(static_cast<int>(_ledger.size()));
                   }
               });
}

void AccountsScreen::pickClosingDate() {
    // Starts from the day already chosen, or from today when there is none.
    pickDay(this, _closingDate.value_or(QDate::currentDate()), QDate(2000, 1, 1), QDate(2100, 1, 1),
            [this](const QDate& day) {
                _closingDate = day;
                _loadHistoryForDate(day);
            });
}

// Goes back to the live balances.
void AccountsScreen::clearClosingDate() {
    _closingDate.reset();
    _closing.reset();
    // An outdated answer returns before it touches the loading flag, so the flag is cleared here.
    // Raising the counter keeps a late record from filling _closing when no day is chosen.
    _isLoading = false;
    ++_closingRead;
    _redraw();
}

// Shows the spinner and reads the closing record of `date`. The former record is dropped before
// the redraw, so its figures never stand under the new day.
void AccountsScreen::_loadHistoryForDate(const QDate& date) {
    _closingDate = date;
    _isLoading = true;
    _closing.reset();
    _redraw();
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    const quint64 read = ++_closingRead;
    onFinished(_state.onStoreWorker(
                   [day] { return DatabaseHelper::instance().getDailyClosingForDate(day); }),
               this, [this, read](const QFuture<std::optional<DailyClosing>>& done) {
                   // Another day was picked or the filter cleared since; whichever did so has
                   // already set the loading flag as it needs it.
                   if (read != _closingRead) return;
                   _isLoading = false;
                   try {
                       _closing = done.result();
                   } catch (const std::exception& e) {
                       MessageBar::show(this, QStringLiteral("Error loading closing balances: ") +
                                                  Kit::errorText(e));
                   }
                   // Needed after an error too, as the spinner would otherwise stay in place of
                   // the list.
                   _redraw();
               });
}

// Opens the transfer form and returns it. On confirming, the source, the target and the amount are
// checked in that order, and the first one that fails refuses with its own message.
FormDialog* AccountsScreen::_showTransferDialog() {
    auto* dialog = new FormDialog(this, QStringLiteral("Transfer Funds between Accounts"),
                                  QStringLiteral("Confirm Transfer"), QStringLiteral("Cancel"), {});
    dialog->setObjectName(QStringLiteral("TransferDialog"));
    auto* from = new ChoiceField(QStringLiteral("From Account *"), QStringLiteral("transferFrom"));
    from->setEntries(finance::accountEntries(_state.accounts, &finance::accountOption));
    from->setValue(std::nullopt);
    auto* to = new ChoiceField(QStringLiteral("To Account *"), QStringLiteral("transferTo"));
    auto* amount = new NumberField(QStringLiteral("Transfer Amount (AED) *"),
                                   QStringLiteral("transferAmount"));
    auto* notes = new TextField(QStringLiteral("Notes"), QStringLiteral("transferNotes"));
    // The target list never offers the source.
    auto offerTargets = [this, from, to] {
        QList<Account> targets;
        const std::optional<QVariant> source = from->value();
        for (const Account& a : _state.accounts) {
            if (!source || a.id.value_or(0) != source->toLongLong()) targets << a;
        }
        to->setEntries(finance::accountEntries(targets, &finance::accountName));
    };
    offerTargets();
    to->setValue(std::nullopt);
    // With the dialog as context the connection ends with it, so the captured fields are not used
    // after they are gone.
    connect(from->combo(), &QComboBox::currentIndexChanged, dialog, offerTargets);
    for (QWidget* f : std::initializer_list<QWidget*>{from, to, amount, notes}) {
        dialog->body()->addWidget(f);
    }
    dialog->setAction([this, dialog, from, to, amount, notes]() -> QFuture<void> {
        const double value = amount->valueOr(0.0);
        if (!from->value()) {
            dialog->refuse(
                QStringLiteral("Choose the account to transfer from / اختر الحساب "
                               "المحوَّل منه"));
            return {};
        }
        if (!to->value()) {
            dialog->refuse(
                QStringLiteral("Choose the account to transfer to / اختر الحساب "
                               "المحوَّل إليه"));
            return {};
        }
        // Judged in cents, so an amount above zero that comes to no whole cent is refused as well.
        if (Money::toCents(value) <= 0) {
            dialog->refuse(finance::numberAboveZero(QStringLiteral("Transfer Amount"),
                                                    QStringLiteral("مبلغ التحويل")));
            return {};
        }
        // Copied out of the fields, so the transfer carries the values just checked, even though
        // it runs only after the overdraft question.
        const qint64 source = from->value()->toLongLong();
        const qint64 target = to->value()->toLongLong();
        const QString text = notes->text();
        // The reload that ends the transfer reads the selected account's postings again.
        return finance::whenConfirmed(
            finance::askBeforeOverdraft(dialog, _state.accounts, source, value), dialog,
            [this, source, target, text, value] {
                // The text stands between the two ids. Both ids are qint64, so swapping them would
                // still compile and would move the money the other way.
                return _state.transferFunds(source, text, target, value);
            });
    });
    dialog->open();
    return dialog;
}

// Opens a form for a transfer whose target is fixed: the account with "Petty" in its name. The
// user chooses only the amount, the source and the notes.
FormDialog* AccountsScreen::_showTopUpDialog() {
    auto* dialog = new FormDialog(this, QStringLiteral("Top Up Petty Cash Fund"),
                                  QStringLiteral("Confirm Top Up"), QStringLiteral("Cancel"), {});
    dialog->setObjectName(QStringLiteral("TopUpDialog"));
    auto* amount =
        new NumberField(QStringLiteral("Top Up Amount (AED) *"), QStringLiteral("topUpAmount"));
    auto* source =
        new ChoiceField(QStringLiteral("Fund Source Account *"), QStringLiteral("topUpSource"));
    QList<Account> sources;
    for (const Account& a : _state.accounts) {
        // Leaves out accounts by the same name test that finds the target below, so the fund
        // cannot be topped up from itself.
        if (!a.name.contains(u"Petty")) sources << a;
    }
    source->setEntries(finance::accountEntries(sources, &finance::accountOption));
    source->setValue(std::nullopt);
    auto* notes = new TextField(QStringLiteral("Top Up Notes"), QStringLiteral("topUpNotes"));
    for (QWidget* f : std::initializer_list<QWidget*>{amount, source, notes}) {
        dialog->body()->addWidget(f);
    }
    dialog->setAction([this, dialog, amount, source, notes]() -> QFuture<void> {
        const double value = amount->valueOr(0.0);
        if (Money::toCents(value) <= 0) {
            dialog->refuse(finance::numberAboveZero(QStringLiteral("Top Up Amount"),
                                                    QStringLiteral("مبلغ الشحن")));
            return {};
        }
        if (!source->value()) {
            dialog->refuse(
                QStringLiteral("Choose the fund source account / اختر حساب مصدر "
                               "المبلغ"));
            return {};
        }
        // Looked up on confirming and not on opening, so accounts changed meanwhile are taken into
        // account. With several matches the first in the list is used; if that one has no id, the
        // top-up is refused as though there were none.
        std::optional<qint64> petty;
        for (const Account& a : _state.accounts) {
            if (a.name.contains(u"Petty")) {
                petty = a.id;
                break;
            }
        }
        if (!petty) {
            dialog->refuse(
                QStringLiteral("No account named \"Petty\" to top up / لا يوجد حساب "
                               "للنثرية"));
            return {};
        }
        const qint64 from = source->value()->toLongLong();
        // The fixed opening goes into the posting even when the notes are empty, which keeps
        // top-ups recognisable in the ledger.
        const QString text = QStringLiteral("Petty Cash Top Up. Notes: ") + notes->text();
        return finance::whenConfirmed(
            finance::askBeforeOverdraft(dialog, _state.accounts, from, value), dialog,
            [this, from, text, to = *petty, value] {
                return _state.transferFunds(from, text, to, value);
            });
    });
    dialog->open();
    return dialog;
}
