/*
 * Shows the credit customers in a searchable list beside the ledger of the chosen one, and takes
 * payments, changes of credit terms and statement prints for that customer. Changes in AppState
 * arrive through its changed signal at _redraw, which copies the customers, looks the selection up
 * again and starts the store reads when they are due. Balances and ledger rows come back
 * asynchronously, and a numbered read lets a late answer be dropped once a newer read has begun.
 * Ledger rows, their running balances and the table's row count change together in _setRows, while
 * the dialogs act on the customer selected when they opened.
 */
#include "credit_ledger_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>

#include "models/money.h"
#include "models/record_fields.h"
#include "screens/finance_common.h"
#include "services/printing/statement_text.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/bilingual_label.h"
#include "widgets/card_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/document_view.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

using SF = StringFormatter;

// The groups offered in the credit terms dialog. Each text is also the value handed over for
// storing, so changing a word here changes the data and not just the label.
const QStringList kGroups = {QStringLiteral("Retail"), QStringLiteral("VIP"),
                             QStringLiteral("Wholesale"), QStringLiteral("Distributor")};

// A tile that runs `tapped` when clicked.
class TapTile : public QFrame {
public:
    // May stay empty, in which case a click does nothing; the outstanding tile uses that, and only
    // the credit limit tile gets an action.
    std::function<void()> tapped;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QFrame::mouseReleaseEvent(event);
        // The release must fall inside the tile, so dragging off it before letting go cancels the
        // click. The event position is local to the widget, as is the rectangle.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            tapped) {
            tapped();
        }
    }
};

// Sorts ledger rows into two kinds: "sale" is a debit, and everything else, including a row with
// no type, is treated as a payment by the table's columns.
bool isSale(const Row& r) {
    return fields::textOr(r, u"type", QString()) == u"sale";
}

}  // namespace

// Builds the widgets once and finishes with _redraw, which fills them from the current state. The
// labels and tables are created without a parent and get one when their layouts or stacked pages
// are attached.
CreditLedgerScreen::CreditLedgerScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _search(new QLineEdit),
      _list(new DataTable),
      _panel(new QStackedWidget),
      _name(Kit::label(QString(), Kit::TextRole::Title, QStringLiteral("customerName"))),
      _phone(Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("customerPhone"))),
      _group(Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("customerGroup"))),
      _owedAmount(Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("outstandingOwed"))),
      _limitAmount(Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("creditLimit"))),
      _ledgerPages(new QStackedWidget),
      _table(new DataTable) {
    setObjectName(QStringLiteral("CreditLedgerScreen"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);

    // The customers.
    auto* left = new QVBoxLayout;
    left->addWidget(new BilingualLabel(_state, QStringLiteral("Credit Customers"),
                                       QStringLiteral("عملاء الآجل"), Kit::TextRole::Title));
    _search->setObjectName(QStringLiteral("customerSearch"));
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _searchText = text;
        _filter();
    });
    left->addWidget(_search);
    _list->setObjectName(QStringLiteral("customerList"));
    _list->setEmptyText(QStringLiteral("No customers found / لا يوجد عملاء"));
    _list->setRowHeight(60);
    // The list's callbacks index _listed, the filtered copy, and not _customers. A row number is
    // therefore good only until the next filter, and the table must be told the new count whenever
    // _listed changes.
    TableColumn who = TableColumn::textColumn(QStringLiteral("Customer"), 200, [this](int r) {
        const Customer& c = _listed.at(r);
        return c.name + u'\n' + _pick(QStringLiteral("Limit"), QStringLiteral("الحد الائتماني")) +
               QStringLiteral(": ") + SF::fixed(c.credit_limit, 0) + QStringLiteral(" AED | ") +
               c.customer_group;
    });
    // A customer missing from the balances map shows as 0, which is also what every row shows
    // before the first balance read has finished.
    TableColumn owed = TableColumn::numberColumn(QStringLiteral("Outstanding"), 120, [this](int r) {
        return SF::money(_outstanding.value(_listed.at(r).id.value_or(0), 0.0));
    });
    owed.bold = true;
    // Red, lighter on the blue of the selected row.
    owed.color = [this](int r) {
        return _listed.at(r).id == _selectedId ? Theme::paleRed()
                                               : Theme::tone(Kit::Tone::Negative);
    };
    _list->setColumns({who, owed});
    _list->setRowBackground([this](int r) {
        return _listed.at(r).id == _selectedId ? Theme::primary() : Theme::surface();
    });
    connect(_list, &DataTable::rowClicked, this,
            [this](int r) { selectCustomer(_listed.at(r).id.value_or(0)); });
    left->addWidget(_list, 1);
    root->addLayout(left, 4);

    // The ledger panel.
    auto* none = Kit::label(QStringLiteral("Select a customer to view ledger / اختر عميلاً لعرض "
                                           "كشف الحساب"),
                            Kit::TextRole::Empty, QStringLiteral("ledgerNone"));
    none->setAlignment(Qt::AlignCenter);
    // The order of the pages matters: this hint becomes page 0 and the detail widget page 1, and
    // _redraw switches between them by number.
    _panel->addWidget(none);
    auto* detail = new QWidget;
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* who2 = new QVBoxLayout;
    who2->addWidget(_name);
    who2->addWidget(_phone);
    who2->addWidget(_group);
    top->addLayout(who2, 1);
    // Makes a tile with a caption as layout item 0 and the row holding the amount as item 1. The
    // amount label is passed in because _redraw keeps updating it through its member.
    auto tile = [this](const QString& en, const QString& ar, QLabel* amount, const char* name) {
        auto* t = new TapTile;
        Kit::setCardKind(t, Kit::CardKind::Section);
        t->setProperty("tileName", QString::fromLatin1(name));
        auto* c = new QVBoxLayout(t);
        c->addWidget(new BilingualLabel(_state, en, ar, Kit::TextRole::Caption));
        auto* row = new QHBoxLayout;
        row->addWidget(amount);
        c->addLayout(row);
        return t;
    };
    top->addWidget(tile(QStringLiteral("Outstanding Owed"), QStringLiteral("الرصيد الحالي"),
                        _owedAmount, "outstanding"));
    Kit::setTone(_owedAmount, Kit::Tone::Negative);
    TapTile* limitTile = tile(QStringLiteral("Credit Limit"), QStringLiteral("الحد الائتماني"),
                              _limitAmount, "creditLimit");
    auto* pen = new QLabel;
    pen->setPixmap(Icons::pixmap(Icon::Edit, Theme::ink(), 18));
    // Reaches the amount's row as item 1 of the tile's layout, so the pen sits beside the figure.
    // The cast holds only while the tile helper puts a QHBoxLayout in that place.
    static_cast<QHBoxLayout*>(limitTile->layout()->itemAt(1)->layout())->addWidget(pen);
    limitTile->setCursor(Qt::PointingHandCursor);
    limitTile->tapped = [this] { _showLimitDialog(); };
    top->addWidget(limitTile);
    column->addLayout(top);

    auto* historyHead = new QHBoxLayout;
    historyHead->addWidget(
        new BilingualLabel(_state, QStringLiteral("Ledger Statement History"),
                           QStringLiteral("كشف الحساب التاريخي"), Kit::TextRole::Heading),
        1);
    auto* pay =
        Kit::button(QString(), Kit::ButtonVariant::Primary, QStringLiteral("recordPayment"));
    auto* print =
        Kit::button(QString(), Kit::ButtonVariant::Secondary, QStringLiteral("printStatement"));
    connect(pay, &QPushButton::clicked, this, [this] { _recordInstallmentDialog(); });
    connect(print, &QPushButton::clicked, this, [this] { printStatement(); });
    historyHead->addWidget(pay);
    historyHead->addWidget(print);
    column->addLayout(historyHead);
    // The spinner is page 0 and the table page 1, the numbers used by _readLedger and _redraw.
    _ledgerPages->addWidget(new Spinner(Theme::primary()));
    _table->setObjectName(QStringLiteral("ledgerTable"));
    _table->setEmptyText(QStringLiteral("No transactions recorded / لا يوجد كشف معاملات"));
    _ledgerPages->addWidget(_table);
    column->addWidget(_ledgerPages, 1);
    _panel->addWidget(detail);
    root->addWidget(_panel, 8);

    // Texts chosen by the language are set again on every redraw.
    connect(&_state, &AppState::changed, this, [this, pay, print] {
        pay->setText(_pick(QStringLiteral("Record Payment"), QStringLiteral("تسجيل دفعة")));
        print->setText(_pick(QStringLiteral("Print Statement"), QStringLiteral("طباعة الكشف")));
        _redraw();
    });
    pay->setText(_pick(QStringLiteral("Record Payment"), QStringLiteral("تسجيل دفعة")));
    print->setText(_pick(QStringLiteral("Print Statement"), QStringLiteral("طباعة الكشف")));
    _redraw();
}

QString CreditLedgerScreen::_pick(const QString& en, const QString& ar) const {
    return Kit::pick(_state, en, ar);
}

// Catches up on reads put off while the screen was hidden. The base class call comes first; by now
// the widget counts as visible, so _redraw passes its visibility test.
void CreditLedgerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_stale) _redraw();
}

// Rebuilds _listed from _customers without reading the store. Case and outer blanks are ignored,
// so "  AL " searches for "al" in the name or the phone; an empty search lists everybody, and a
// customer without a phone can match by name only.
void CreditLedgerScreen::_filter() {
    const QString needle = _searchText.toLower().trimmed();
    _listed.clear();
    for (const Customer& c : _customers) {
        if (needle.isEmpty() || c.name.toLower().contains(needle) ||
            (c.phone && c.phone->toLower().contains(needle))) {
            _listed << c;
        }
    }
    // The row count must follow at once, since the column callbacks use `at` on _listed and a
    // leftover row number would be out of range.
    _list->resetRows(static_cast<int>(_listed.size()));
}

// Brings the whole screen in line with AppState and may be called at any time. The order matters:
// the customers are copied first, then the selection is checked, then due reads are started, and
// the panel is filled last from what is left.
void CreditLedgerScreen::_redraw() {
    _search->setPlaceholderText(_pick(QStringLiteral("Search by name or phone..."),
                                      QStringLiteral("البحث بالاسم أو الهاتف...")));
    // The filter runs again only when the customers really differ. Otherwise the rows are merely
    // repainted, which is enough for a new language or selection.
    if (_customers != _state.customers) {
        _customers = _state.customers;
        _filter();
    } else {
        _list->refreshRows();
    }
    // The first account is the default deposit account until another is picked in a payment
    // dialog. That choice is then kept for the next payment.
    if (!_depositAccountId && !_state.accounts.isEmpty()) {
        _depositAccountId = _state.accounts.front().id;
    }
    // Looked up again on each redraw so that a changed name, group or limit shows up in the panel.
    _selected = finance::findById(_state.customers, _selectedId);
    // The selected customer is no longer in the list. Besides clearing the rows, the read number
    // is raised so that a ledger still on its way for that customer is ignored when it arrives.
    if (!_selected && _selectedId) {
        _selectedId.reset();
        _setRows({});
        ++_ledgerRead;
    }
    // The store is read once per reload (and when the screen is first shown), never per
    // redraw or keystroke.
    if (_state.reloadCount != _seenReload) {
        _seenReload = _state.reloadCount;
        _stale = true;
    }
    // While the screen is hidden the flag stays set and showEvent brings control back here. It is
    // cleared before the reads start, because a finished ledger read calls _redraw again and would
    // otherwise start another one.
    if (_stale && isVisible()) {
        _stale = false;
        _readOutstanding();
        if (_selected) _readLedger();
    }

    _panel->setCurrentIndex(_selected ? 1 : 0);
    if (_selected) {
        _name->setText(_selected->name);
        _phone->setText(_pick(QStringLiteral("Phone"), QStringLiteral("الهاتف")) +
                        QStringLiteral(": ") + _selected->phone.value_or(QStringLiteral("N/A")));
        _group->setText(_pick(QStringLiteral("Group"), QStringLiteral("الفئة")) +
                        QStringLiteral(": ") + _selected->customer_group);
        // The debt shown is the last running balance of the loaded rows, not the figure from the
        // customer list, so the tile agrees with the table below it. It reads 0 while there are no
        // rows.
        _owedAmount->setText(SF::money(_balances.isEmpty() ? 0.0 : _balances.back()));
        _limitAmount->setText(SF::money(_selected->credit_limit));
    }
    _ledgerPages->setCurrentIndex(_ledgerLoading ? 0 : 1);
    // Headings are fixed when a column is made, so a change of language needs new columns. Other
    // redraws keep the existing ones.
    if (_state.language() != _columnsLanguage) _setLedgerColumns();
}

void CreditLedgerScreen::_setLedgerColumns() {
    _columnsLanguage = _state.language();
    _table->setColumns({
        TableColumn::textColumn(
            // Wide enough for the 16 characters of "2025-03-14T09:30".
            _pick(QStringLiteral("Date"), QStringLiteral("التاريخ")), 140,
            [this](int r) {
                // Cuts the time to the minute: "2025-03-14T09:30:15" becomes "2025-03-14T09:30".
                return fields::textOr(_rows.at(r), u"created_at", QString()).left(16);
            }),
        [this] {
            TableColumn c = TableColumn::textColumn(
                _pick(QStringLiteral("Type"), QStringLiteral("النوع")), 75, [this](int r) {
                    return isSale(_rows.at(r))
                               ? _pick(QStringLiteral("Sale"), QStringLiteral("مبيعات"))
                               : _pick(QStringLiteral("Payment"), QStringLiteral("دفعة"));
                });
            c.color = [this](int r) {
                return Theme::tone(isSale(_rows.at(r)) ? Kit::Tone::Negative : Kit::Tone::Positive);
            };
            return c;
        }(),
        TableColumn::textColumn(
            _pick(QStringLiteral("Ref / Notes"), QStringLiteral("المرجع/ملاحظات")), 150,
            [this](int r) {
                const Row& row = _rows.at(r);
                // A note takes precedence over the generated text, so a sale with a note shows
                // that note and not its order number. Without one, a sale on order 12 reads "Order
                // #12" and a payment reads "Installment".
                if (const auto notes = fields::optText(row, u"notes")) return *notes;
                if (isSale(row)) {
                    const auto order = fields::optInt(row, u"order_id");
                    // A deleted order leaves its sale row without an order id.
                    return order ? QStringLiteral("Order #") + QString::number(*order)
                                 : QStringLiteral("Order");
                }
                return QStringLiteral("Installment");
            }),
        TableColumn::numberColumn(
            _pick(QStringLiteral("Debit (+)"), QStringLiteral("مدين (+)")), 100,
            [this](int r) {
                // Each row fills just one of the two amount columns: a sale of 50 shows 50 here
                // and a dash under Credit, a payment the reverse.
                return isSale(_rows.at(r)) ? SF::money(fields::realOr(_rows.at(r), u"amount", 0.0))
                                           : QStringLiteral("-");
            }),
        TableColumn::numberColumn(
            _pick(QStringLiteral("Credit (-)"), QStringLiteral("دائن (-)")), 100,
            [this](int r) {
                return isSale(_rows.at(r)) ? QStringLiteral("-")
                                           : SF::money(fields::realOr(_rows.at(r), u"amount", 0.0));
            }),
        [this] {
            TableColumn c = TableColumn::numberColumn(
                _pick(QStringLiteral("Balance"), QStringLiteral("الرصيد")), 100,
                [this](int r) { return SF::money(_balances.value(r)); });
            c.bold = true;
            return c;
        }(),
    });
}

// The one place where the ledger rows change. The balances are derived from the same rows and the
// table is resized last, so its callbacks find a row and a balance for each row number they are
// given.
void CreditLedgerScreen::_setRows(Rows rows) {
    _rows = std::move(rows);
    _balances = statement_text::runningBalances(_rows);
    _table->resetRows(static_cast<int>(_rows.size()));
}

void CreditLedgerScreen::selectCustomer(qint64 id) {
    // Another customer's rows are dropped at once, so they never stand under the new name while
    // the read runs. Choosing the same customer again keeps the rows and just reads them afresh.
    if (_selectedId != id) {
        _selectedId = id;
        _setRows({});
    }
    // Set here already because the test before _readLedger depends on it; _redraw would look it up
    // only afterwards. An id that matches no customer starts no read, and _redraw then clears the
    // selection.
    _selected = finance::findById(_state.customers, _selectedId);
    _list->refreshRows();
    if (_selected) _readLedger();
    _redraw();
}

// Reads the balances of all customers in one go for the Outstanding column. On failure the
// previous figures stay in the list and a message is shown.
void CreditLedgerScreen::_readOutstanding() {
    const quint64 read = ++_outstandingRead;
    ++_outstandingReads;
    onFinished(_state.getCustomerOutstandingBalances(), this,
               [this, read](const QFuture<QHash<qint64, double>>& done) {
                   // Drops the answer of an older read: if read 4 finishes after read 5 has begun,
                   // 4 no longer equals the counter. The test comes before `result`, so a failure
                   // of an outdated read is not reported either.
                   if (read != _outstandingRead) return;
                   try {
                       _outstanding = done.result();
                   } catch (const std::exception& e) {
                       qWarning().noquote()
                           << "Error getting outstanding balance: " + Kit::errorText(e);
                       MessageBar::show(
                           this, QStringLiteral("Error loading balances: ") + Kit::errorText(e));
                       return;
                   }
                   _list->refreshRows();
               });
}

// Starts a read of the selected customer's ledger and returns; the rows arrive in the callback.
// Two quick selections start two reads, and only the later one may fill the table, whichever
// finishes first.
void CreditLedgerScreen::_readLedger() {
    if (!_selectedId) return;
    const qint64 id = *_selectedId;
    const quint64 read = ++_ledgerRead;
    ++_ledgerReads;
    _ledgerLoading = true;
    // Shows the spinner immediately, as not every caller gets to the page switch in _redraw
    // straight away.
    _ledgerPages->setCurrentIndex(0);
    onFinished(_state.getCustomerLedgerStatement(id), this,
               [this, read](const QFuture<Rows>& done) {
                   // An outdated answer must leave the loading flag alone, since the newer read is
                   // still running and will clear it itself.
                   if (read != _ledgerRead) return;
                   _ledgerLoading = false;
                   try {
                       _setRows(done.result());
                   } catch (const std::exception& e) {
                       // Unlike the balances, a failed ledger read empties the table. The redraw
                       // below then runs for success and failure alike, to leave the spinner and
                       // refresh the debt tile.
                       _setRows({});
                       MessageBar::show(
                           this, QStringLiteral("Error loading ledger: ") + Kit::errorText(e));
                   }
                   _redraw();
               });
}

FormDialog* CreditLedgerScreen::_recordInstallmentDialog() {
    if (!_selected) return nullptr;
    // Fixed when the dialog opens, so the payment goes to this customer even if the selection
    // changes before it is recorded.
    const qint64 customerId = _selected->id.value_or(0);
    auto* dialog = new FormDialog(
        this,
        _pick(QStringLiteral("Record Payment Installment"), QStringLiteral("تسجيل دفعة جديدة")),
        _pick(QStringLiteral("Record"), QStringLiteral("حفظ")),
        _pick(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), {});
    dialog->setObjectName(QStringLiteral("LedgerPaymentDialog"));
    auto* amount =
        new NumberField(_pick(QStringLiteral("Payment Amount"), QStringLiteral("مبلغ الدفعة")),
                        QStringLiteral("ledgerPaymentAmount"));
    auto* notes =
        new TextField(_pick(QStringLiteral("Notes / Reference"), QStringLiteral("ملاحظات")),
                      QStringLiteral("ledgerPaymentNotes"));
    auto* account = new ChoiceField(
        _pick(QStringLiteral("Target Deposit Account"), QStringLiteral("الحساب المستلم")),
        QStringLiteral("ledgerPaymentAccount"));
    account->setEntries(finance::accountEntries(_state.accounts, [](const Account& a) {
        return a.name + QStringLiteral(" (") + SF::fixed(a.balance, 0) + QStringLiteral(" AED)");
    }));
    account->setValue(_depositAccountId ? std::optional<QVariant>(qlonglong(*_depositAccountId))
                                        : std::nullopt);
    // Remembers the account as soon as it is picked, so the choice outlives the dialog even when
    // the payment is cancelled.
    connect(account->combo(), &QComboBox::currentIndexChanged, this, [this, account] {
        if (const auto v = account->value()) _depositAccountId = v->toLongLong();
    });
    dialog->body()->addWidget(amount);
    dialog->body()->addWidget(notes);
    dialog->body()->addWidget(account);
    dialog->setAction([this, dialog, amount, notes, account, customerId]() -> QFuture<void> {
        const double value = amount->valueOr(0.0);
        // The amount is judged in whole cents, so 0.001 is refused although it is above zero as a
        // double. An empty amount counts as 0 and is refused too.
        if (Money::toCents(value) <= 0 || !account->value()) {
            dialog->refuse(
                QStringLiteral("Enter a payment above 0 and a deposit account / أدخل "
                               "مبلغاً أكبر من صفر وحساب الإيداع"));
            return {};
        }
        const QString text =
            notes->text().isEmpty() ? QStringLiteral("Installment payment") : notes->text();
        const qint64 accountId = account->value()->toLongLong();
        // Holds copies of the checked values, so it can run at once or after the question below
        // without reading the fields again.
        auto pay = [this, customerId, accountId, text, value] {
            return _state.makeLedgerPayment(customerId, accountId, text, value);
        };
        // Paying more than is owed is allowed (the balance then turns negative), once asked.
        const double owed = _balances.isEmpty() ? 0.0 : _balances.back();
        // Both amounts are compared in cents, so a tiny rounding difference between doubles does
        // not raise the question. The balances belong to the selected customer; when that is no
        // longer the payer there is no debt to compare with, and the payment goes ahead. This test
        // also guards the use of _selected further down.
        if (Money::toCents(value) <= Money::toCents(owed) || _selectedId != customerId) {
            return pay();
        }
        // Hands back a future tied to the answer, with `pay` as the step to run on confirmation.
        // With 50 owed and 80 paid, the text names 30 in the customer's favour.
        return finance::whenConfirmed(
            ConfirmDialog::askFirst(
                dialog, QStringLiteral("More than the debt / أكثر من الدين"),
                QStringLiteral("%1 owes %2: recording %3 leaves %4 in the customer's favour. Go "
                               "on? / على %1 مبلغ %2: تسجيل %3 يترك %4 لصالح العميل. هل تريد "
                               "المتابعة؟")
                    .arg(_selected->name, SF::money(owed), SF::money(value),
                         SF::money(value - owed)),
                QStringLiteral("Record Anyway / سجّل رغم ذلك"), QStringLiteral("Cancel / إلغاء")),
            dialog, pay);
    });
    dialog->open();
    return dialog;
}

// Opens with the current limit and group filled in and returns the dialog, or null when nobody is
// selected. The panel shows the new terms once AppState reports the change.
FormDialog* CreditLedgerScreen::_showLimitDialog() {
    if (!_selected) return nullptr;
    const qint64 customerId = _selected->id.value_or(0);
    auto* dialog = new FormDialog(
        this, _pick(QStringLiteral("Edit Customer Details"), QStringLiteral("تعديل بيانات العميل")),
        _pick(QStringLiteral("Save"), QStringLiteral("حفظ")),
        _pick(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), {});
    dialog->setObjectName(QStringLiteral("CreditLimitDialog"));
    auto* limit = new NumberField(
        _pick(QStringLiteral("New Credit Limit"), QStringLiteral("الحد الائتماني الجديد")),
        QStringLiteral("creditLimitField"));
    limit->setValue(_selected->credit_limit);
    auto* group =
        new ChoiceField(_pick(QStringLiteral("Customer Group"), QStringLiteral("فئة العميل")),
                        QStringLiteral("customerGroupField"));
    QList<std::pair<QString, QVariant>> groups;
    for (const QString& g : kGroups) groups.append({g, g});
    group->setEntries(groups);
    group->setValue(_selected->customer_group);
    dialog->body()->addWidget(limit);
    dialog->body()->addWidget(group);
    dialog->setAction([this, dialog, limit, group, customerId]() -> QFuture<void> {
        const std::optional<double> value = limit->value();
        // An empty or unreadable number is refused together with a negative one, so it is never
        // taken for 0. A limit of exactly 0 is accepted.
        if (!value || *value < 0) {
            dialog->refuse(
                QStringLiteral("Enter a credit limit of 0 or more / أدخل حداً ائتمانياً "
                               "صفراً أو أكثر"));
            return {};
        }
        // Limit and group only: points earned since the customer was tapped stay.
        return _state.updateCustomerCreditTerms(
            customerId, *value, group->value().value_or(QStringLiteral("Retail")).toString());
    });
    dialog->open();
    return dialog;
}

QString CreditLedgerScreen::_generateStatementText(const Customer& customer, const Rows& rows,
                                                   double outstandingBalance) const {
    return statement_text::generateStatementText(customer, rows, outstandingBalance,
                                                 DateTime::now());
}

// Prints from the rows already loaded, with no new read of the store, and derives the closing
// balance from those same rows. Returns null when no customer is selected.
CardDialog* CreditLedgerScreen::printStatement() {
    if (!_selected) return nullptr;
    return _showPrintPreview(
        _generateStatementText(*_selected, _rows, statement_text::ledgerBalance(_rows)));
}

CardDialog* CreditLedgerScreen::_showPrintPreview(const QString& text) {
    // The statement in the printer's font (the theme's "Courier" 13 points), at least 400 wide
    // and as wide as its 48 columns, so that none is cut off.
    auto* body = new DocumentView;
    body->setObjectName(QStringLiteral("statementText"));
    Kit::setSurface(body, Kit::Surface::Printout);
    body->setText(text);
    // Applies the style before measuring. Without it the document would be measured in the default
    // font and the width could be wrong for the printer's font.
    body->ensurePolished();
    const int width =
        qMax(400, body->documentSize().width() + body->verticalScrollBar()->sizeHint().width() + 4);
    body->setFixedSize(width, 500);
    auto* dialog = new CardDialog(this, true, width + 60);
    dialog->setObjectName(QStringLiteral("StatementPreview"));
    Kit::setSurface(dialog->card(), Kit::Surface::Paper);
    auto* title = Kit::label(QStringLiteral("Print Statement Preview / معاينة الطباعة"),
                             Kit::TextRole::Heading, QStringLiteral("statementPreviewTitle"));
    auto* close = Kit::button(QStringLiteral("Close"), Kit::ButtonVariant::Secondary,
                              QStringLiteral("statementClose"));
    auto* now = Kit::button(QStringLiteral("Print Now"), Kit::ButtonVariant::Primary,
                            QStringLiteral("statementPrintNow"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    // The text is captured by copy, so what is printed is exactly what was previewed, even if the
    // ledger has been reloaded meanwhile. The message is shown on the screen and not on the
    // dialog, which is closing.
    connect(now, &QPushButton::clicked, dialog, [this, dialog, text] {
        _state.printText(text);
        dialog->accept();
        MessageBar::show(this,
                         QStringLiteral("Sent to printer successfully! / تم الإرسال للطابعة"));
    });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    row->addWidget(now);
    dialog->cardLayout()->addWidget(title);
    dialog->cardLayout()->addWidget(body, 0, Qt::AlignHCenter);
    dialog->cardLayout()->addLayout(row);
    dialog->open();
    return dialog;
}
