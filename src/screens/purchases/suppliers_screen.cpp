/*
 * Lists the suppliers with their balances beside a panel for the selected one, where its profile
 * is edited or deleted, its balance paid and its past payments reprinted. `AppState::changed`
 * leads to `_redraw`, which refreshes the list and finds the selected supplier again by id, since
 * `_selected` is only a copy. The payment history takes a separate path: a store worker reads it
 * after a selection or a successful payment, and `_redraw` does not read it again. Both tables
 * fetch cell text through callbacks that index `_suppliers` and `_history`, so those lists and the
 * tables' row counts must change together.
 */
#include "suppliers_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/money.h"
#include "models/record_fields.h"
#include "screens/finance_common.h"
#include "screens/purchases/supplier_dialog.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

using SF = StringFormatter;

}  // namespace

SuppliersScreen::SuppliersScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _list(new DataTable(this)),
      _panel(new QStackedWidget(this)),
      _name(Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("supplierName"))),
      _balance(Kit::label(QString(), Kit::TextRole::Title, QStringLiteral("supplierBalance"))),
      _pay(Kit::button(QStringLiteral("Pay Supplier / سداد المورد"), Kit::ButtonVariant::Primary,
                       QStringLiteral("paySupplier"))),
      _historyTable(new DataTable) {
    setObjectName(QStringLiteral("SuppliersScreen"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);

    // The list of suppliers.
    auto* listSide = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(
        Kit::label(QStringLiteral("Suppliers Accounts / ذمم الموردين"), Kit::TextRole::Title));
    head->addStretch();
    auto* add = Kit::button(QStringLiteral("Add Supplier / إضافة مورد"),
                            Kit::ButtonVariant::Primary, QStringLiteral("addSupplier"));
    add->setIcon(Icons::icon(Icon::Add, Theme::ink()));
    connect(add, &QPushButton::clicked, this, [this] { _showAddSupplierDialog(); });
    head->addWidget(add);
    listSide->addLayout(head);
    _list->setObjectName(QStringLiteral("supplierList"));
    _list->setEmptyText(QStringLiteral("No suppliers added / لا يوجد موردين"));
    _list->setRowHeight(64);
    // Two lines per cell: the name, then phone and address. A supplier with neither shows "No
    // Phone | No Address" on the second line.
    TableColumn who = TableColumn::textColumn(QStringLiteral("Supplier"), 260, [this](int r) {
        const Supplier& s = _suppliers.at(r);
        return s.name + u'\n' + s.phone.value_or(QStringLiteral("No Phone")) +
               QStringLiteral(" | ") + s.address.value_or(QStringLiteral("No Address"));
    });
    TableColumn owed =
        TableColumn::numberColumn(QStringLiteral("Balance / الرصيد"), 150,
                                  [this](int r) { return SF::money(_suppliers.at(r).balance); });
    owed.bold = true;
    // Compares cents rather than the raw double, as the panel and the payment dialog do. A zero or
    // negative balance takes the positive tone.
    owed.color = [this](int r) {
        return Theme::tone(Money::toCents(_suppliers.at(r).balance) > 0 ? Kit::Tone::Warning
                                                                        : Kit::Tone::Positive);
    };
    _list->setColumns({who, owed});
    // The highlight follows the id, not the row number, so it stays on the same supplier when the
    // list is reordered.
    _list->setRowBackground([this](int r) {
        return _suppliers.at(r).id == _selectedId ? Theme::chosenRowFill() : Theme::rowFill();
    });
    // A supplier without an id is passed on as 0; `_follow` then clears the selection unless the
    // list holds that id.
    connect(_list, &DataTable::rowClicked, this,
            [this](int r) { selectSupplier(_suppliers.at(r).id.value_or(0)); });
    listSide->addWidget(_list, 1);
    root->addLayout(listSide, 1);

    // The detail panel of the selected supplier.
    _panel->setObjectName(QStringLiteral("supplierPanel"));
    _panel->setFixedWidth(400);
    auto* none = Kit::label(QStringLiteral("Select a supplier to manage / اختر مورد للمتابعة"),
                            Kit::TextRole::Empty, QStringLiteral("supplierNone"));
    none->setAlignment(Qt::AlignCenter);
    // The order of adding matters: this hint becomes page 0 and the detail widget page 1, the
    // indexes `_redraw` switches between.
    _panel->addWidget(none);
    auto* detail = new QWidget;
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QHBoxLayout;
    _name->setWordWrap(true);
    title->addWidget(_name, 1);
    auto* edit =
        Kit::iconButton(Icon::Edit, QStringLiteral("Edit"), QStringLiteral("editSupplier"));
    connect(edit, &QToolButton::clicked, this, [this] { _showEditSupplierDialog(); });
    auto* remove =
        Kit::iconButton(Icon::Bin, QStringLiteral("Delete"), QStringLiteral("deleteSupplier"));
    connect(remove, &QToolButton::clicked, this, [this] { _deleteSupplier(); });
    title->addWidget(edit);
    title->addWidget(remove);
    column->addLayout(title);
    auto* box = new QFrame;
    Kit::setCardKind(box, Kit::CardKind::Section);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->addWidget(
        Kit::label(QStringLiteral("Outstanding Balance / الرصيد المستحق"), Kit::TextRole::Caption));
    boxColumn->addWidget(_balance);
    connect(_pay, &QPushButton::clicked, this, [this] { _showMakePaymentDialog(); });
    boxColumn->addWidget(_pay);
    column->addWidget(box);
    column->addWidget(
        Kit::label(QStringLiteral("Payment History / تاريخ المدفوعات"), Kit::TextRole::Heading));
    _historyTable->setObjectName(QStringLiteral("paymentHistory"));
    _historyTable->setEmptyText(QStringLiteral("No payments made yet"));
    _historyTable->setRowHeight(72);
    // Three lines per cell: amount and method, time, notes. A missing field falls back to 0 or to
    // empty text, so an incomplete row still gets a cell.
    TableColumn payment = TableColumn::textColumn(QStringLiteral("Payment"), 280, [this](int r) {
        const Row& p = _history.at(r);
        return SF::plainNumber(fields::realOr(p, u"amount", 0.0)) + QStringLiteral(" AED - ") +
               fields::textOr(p, u"payment_method", QString()) + u'\n' +
               finance::dateTimeText(fields::textOr(p, u"created_at", QString())) + u'\n' +
               QStringLiteral("Notes: ") + fields::textOr(p, u"notes", QString());
    });
    TableColumn print;
    print.title = QString();
    print.kind = TableColumn::Kind::Actions;
    print.width = DataTable::kActionSize + 16;
    print.actions = {{Icon::Printer, QStringLiteral("Reprint voucher"), Theme::ink(),
                      [this](int r) { reprintVoucher(r); }}};
    _historyTable->setColumns({payment, print});
    column->addWidget(_historyTable, 1);
    _panel->addWidget(detail);
    root->addWidget(_panel);

    // The signal covers later changes only; the direct call fills the screen with what the state
    // already holds.
    connect(&_state, &AppState::changed, this, &SuppliersScreen::_redraw);
    _redraw();
}

// The id is set first because `_redraw` derives the panel and the highlight from it. If `_follow`
// finds no such supplier it clears the id again, and the read started at the end is then discarded
// on arrival.
void SuppliersScreen::selectSupplier(qint64 id) {
    _selectedId = id;
    // The earlier supplier's payments go at once: the table must never list rows the history
    // no longer holds, also while (or when) the new read fails.
    _setHistory({});
    _redraw();
    _loadPaymentHistory(id);
}

// Replaces the rows before telling the table, whose callbacks read `_history` by row number; the
// other order could show old rows or index past the end.
void SuppliersScreen::_setHistory(Rows rows) {
    _history = std::move(rows);
    _historyTable->resetRows(static_cast<int>(_history.size()));
}

// Looks the selected supplier up again in the latest list, so the panel shows its current name and
// balance. When it is gone, for instance after a deletion, the id and the history are cleared with
// it.
void SuppliersScreen::_follow() {
    _selected = finance::findById(_state.suppliers, _selectedId);
    if (!_selected) {
        _selectedId.reset();
        _setHistory({});
    }
}

void SuppliersScreen::_redraw() {
    // The list is reset only when the suppliers differ. Otherwise refreshing the rows is enough,
    // as after a selection, where just the highlight moves.
    if (_suppliers != _state.suppliers) {
        _suppliers = _state.suppliers;
        _list->resetRows(static_cast<int>(_suppliers.size()));
    } else {
        _list->refreshRows();
    }
    _follow();
    _panel->setCurrentIndex(_selected ? 1 : 0);
    // Without a selection the labels keep their earlier text, which page 0 hides.
    if (!_selected) return;
    _name->setText(_selected->name);
    const bool owes = Money::toCents(_selected->balance) > 0;
    _balance->setText(SF::money(_selected->balance));
    Kit::setTone(_balance, owes ? Kit::Tone::Negative : Kit::Tone::Positive);
    // Uses the same test as `_showMakePaymentDialog`, which opens nothing when no balance is owed.
    _pay->setEnabled(owes);
}

// Reads the payments off the UI thread; the worker's lambda captures only the id, so it touches no
// member of the screen.
void SuppliersScreen::_loadPaymentHistory(qint64 supplierId) {
    const quint64 read = ++_historyRead;
    onFinished(_state.onStoreWorker([supplierId] {
        return DatabaseHelper::instance().getSupplierPayments(supplierId);
    }),
               this, [this, read, supplierId](const QFuture<Rows>& done) {
                   // Drops outdated answers. Choosing supplier A starts read 1 and then B read 2;
                   // if A's answer comes last, 1 no longer equals 2 and B's rows stay. The id test
                   // covers a selection cleared by `_follow`, which starts no new read. An
                   // outdated failure is dropped too, without a message.
                   if (read != _historyRead || _selectedId != supplierId) return;
                   try {
                       // `result()` rethrows a failed read before `_setHistory` is called, so the
                       // table keeps what it had: nothing after a new selection, the earlier
                       // payments after a payment.
                       _setHistory(done.result());
                   } catch (const std::exception& e) {
                       MessageBar::show(
                           this, QStringLiteral("Error loading payments: ") + Kit::errorText(e));
                   }
               });
}

namespace {

// The values are matched by position to the fields of `SupplierDialogTexts`. All are strings, so a
// swapped pair would compile and merely caption the wrong field.
SupplierDialogTexts profileTexts(const QString& title) {
    return {title,
            QStringLiteral("Supplier Name *"),
            QStringLiteral("Phone Number"),
            QStringLiteral("Email Address"),
            QStringLiteral("Address"),
            QStringLiteral("Save"),
            QStringLiteral("Cancel")};
}

}  // namespace

// Passes no `added` callback, so the new supplier is not selected; the list takes it up on the
// next `changed`.
FormDialog* SuppliersScreen::_showAddSupplierDialog() {
    return openSupplierDialog(this, _state, profileTexts(QStringLiteral("Add Supplier Profile")),
                              std::nullopt);
}

// The dialog's action keeps its own copy of the supplier, so a reload or another selection while
// it is open does not change which profile is saved.
FormDialog* SuppliersScreen::_showEditSupplierDialog() {
    if (!_selected) return nullptr;
    return openSupplierDialog(this, _state, profileTexts(QStringLiteral("Edit Supplier Info")),
                              _selected);
}

void SuppliersScreen::_deleteSupplier() {
    if (!_selected) return;
    // The id is copied now because `_selected` may change while the question is open; the
    // confirmed deletion must hit the supplier named in the title.
    const qint64 id = _selected->id.value_or(0);
    auto* ask = ConfirmDialog::ask(
        this, QStringLiteral("Delete Supplier ") + _selected->name + u'?',
        QStringLiteral("Are you sure? This profile and payment history will be deleted."),
        QStringLiteral("Delete"), QStringLiteral("Cancel"),
        [this, id] { return _state.deleteSupplier(id); });
    ask->setObjectName(QStringLiteral("DeleteSupplierDialog"));
}

// Offers the whole balance as the amount and returns null when nobody is selected or nothing is
// owed. The supplier's id is fixed at opening, so a later selection does not redirect the payment.
FormDialog* SuppliersScreen::_showMakePaymentDialog() {
    if (!_selected || Money::toCents(_selected->balance) <= 0) return nullptr;
    const qint64 supplierId = _selected->id.value_or(0);
    auto* dialog = new FormDialog(this, QStringLiteral("Pay Supplier: ") + _selected->name,
                                  QStringLiteral("Confirm Payment"), QStringLiteral("Cancel"), {});
    dialog->setObjectName(QStringLiteral("PaySupplierDialog"));
    auto* amount =
        new NumberField(QStringLiteral("Payment Amount (AED) *"), QStringLiteral("paymentAmount"));
    amount->setValue(_selected->balance);
    auto* mode = new ChoiceField(QStringLiteral("Payment Mode"), QStringLiteral("paymentMode"));
    mode->setEntries(finance::paymentModeEntries(finance::ModeTexts::Bilingual));
    mode->setValue(QStringLiteral("Cash"));
    auto* account =
        new ChoiceField(QStringLiteral("Deduct from Account *"), QStringLiteral("paymentAccount"));
    account->setEntries(finance::accountEntries(_state.accounts, &finance::accountOption));
    // No account is preselected, so the user has to pick the one to deduct from; the action
    // refuses the payment until then.
    account->setValue(std::nullopt);
    auto* notes = new TextField(QStringLiteral("Voucher Notes"), QStringLiteral("paymentNotes"));
    dialog->body()->addWidget(amount);
    dialog->body()->addWidget(mode);
    dialog->body()->addWidget(account);
    dialog->body()->addWidget(notes);
    dialog->setAction([this, dialog, amount, mode, account, notes, supplierId]() -> QFuture<void> {
        const double value = amount->valueOr(0.0);
        // The balance as the latest reload has it, not as it stood when the dialog opened.
        const std::optional<Supplier> current = finance::findById(_state.suppliers, supplierId);
        // A supplier no longer in the list counts as owing 0, so every positive amount is refused.
        const double owed = current ? current->balance : 0.0;
        QString reason;
        // The first failing check supplies the reason. If the balance was 500 at opening and a
        // reload has made it 200, entering 300 is refused because 30000 cents exceed 20000;
        // exactly 200 passes.
        if (Money::toCents(value) <= 0) {
            reason = finance::numberAboveZero(QStringLiteral("Payment Amount"),
                                              QStringLiteral("مبلغ الدفعة"));
        } else if (Money::toCents(value) > Money::toCents(owed)) {
            // `%1` stands twice in the text, and the single `arg` call fills both places.
            reason = QStringLiteral(
                         "Payment Amount: at most the balance of %1 / مبلغ الدفعة: لا "
                         "يزيد عن الرصيد %1")
                         .arg(SF::money(owed));
        } else if (!account->value()) {
            reason = finance::kChooseAccount;
        }
        if (!reason.isEmpty()) {
            dialog->refuse(
                finance::because(QStringLiteral("Enter a valid payment amount & account"), reason));
            return {};
        }
        // The account check above guarantees a value here. The form is read into plain values now,
        // so the payment made after the overdraft question uses exactly what was checked.
        const qint64 accountId = account->value()->toLongLong();
        const QString method = mode->value().value_or(QStringLiteral("Cash")).toString();
        const QString text = notes->text();
        // The payment starts only inside the callback, so it depends on the answer to the
        // overdraft question.
        return finance::whenConfirmed(
            finance::askBeforeOverdraft(dialog, _state.accounts, accountId, value), dialog,
            [this, accountId, method, text, supplierId, value] {
                QFuture<void> paid =
                    _state.makeSupplierPayment(accountId, text, method, supplierId, value);
                // The one future serves two listeners: the dialog through the return value, and
                // this handler, which reloads the history. `waitForFinished` does not block here,
                // as the future is already done; it serves to rethrow a failure.
                onFinished(paid, this, [this, supplierId](QFuture<void> done) {
                    try {
                        done.waitForFinished();
                    } catch (const std::exception&) {
                        return;  // the dialog shows it
                    }
                    // If another supplier was selected meanwhile, the table belongs to that one
                    // and is left alone.
                    if (_selectedId == supplierId) _loadPaymentHistory(supplierId);
                });
                return paid;
            });
    });
    dialog->open();
    return dialog;
}

// Takes the voucher's values from the loaded history row rather than from the selected supplier or
// the store. A row number outside the history is ignored.
void SuppliersScreen::reprintVoucher(int row) {
    if (row < 0 || row >= _history.size()) return;
    const Row& p = _history.at(row);
    _state.simulatePrintSupplierVoucher(
        fields::intOr(p, u"supplier_id", 0), fields::intOr(p, u"id", 0),
        fields::textOr(p, u"payment_method", QString()), fields::textOr(p, u"notes", QString()),
        fields::realOr(p, u"amount", 0.0));
    MessageBar::show(this, QStringLiteral("Simulated payment voucher printed!"));
}
