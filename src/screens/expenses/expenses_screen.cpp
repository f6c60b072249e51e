/*
 * Builds a two-part expense screen, an entry form beside a log of one period, and writes
 * additions, edits and deletions through AppState. Choices in the form are held as ids beside the
 * typed text, so a save goes by what was picked and not by what the field happens to say. Money is
 * checked in cents, and a payment larger than the account's balance is put to the user before the
 * write starts. Editing and deleting pass the supervisor PIN first. The period log supplies the
 * records; _showLog totals them and resets the table, while _redraw refreshes captions, accounts
 * and rows when AppState changes.
 */
#include "expenses_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/money.h"
#include "screens/admin/pin_verify_dialog.h"
#include "screens/finance_common.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/date_pickers.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"
#include "widgets/two_section_layout.h"

namespace {

using SF = StringFormatter;

using finance::kPaidRange;
using finance::paidWithin;

const QString kChooseCategory =
    QStringLiteral("Choose the category from the list / اختر التصنيف من القائمة");
// Built during static initialisation, which is sound because numberAboveZero works from literals
// alone. Building it from a QString constant defined in another source file would depend on the
// order in which the files are initialised.
const QString kTotalAboveZero =
    finance::numberAboveZero(QStringLiteral("Total Amount"), QStringLiteral("المبلغ الإجمالي"));

}  // namespace

// The ids are what an expense stores, and both name functions below switch on them. A new category
// needs an entry here and a case in each: without them the log shows it as "General" and the edit
// dialog lists it with an empty caption.
const QList<ExpenseCategory> ExpensesScreen::_expenseCategories = {
    {1, QStringLiteral("General Operations / تشغيل عام")},
    {2, QStringLiteral("Utility Bills / فواتير الخدمات")},
    {3, QStringLiteral("Staff Salary / رواتب الموظفين")},
    {4, QStringLiteral("Rent & Maintenance / الإيجار والصيانة")},
    {5, QStringLiteral("Petty Operations / نثريات")},
};

// Gives the short caption for the log's detail text. Category 1 has no case of its own and shares
// the default with unknown ids, so "General" in the log does not prove that the stored id is 1.
QString ExpensesScreen::shortCategoryName(qint64 id) {
    switch (id) {
        case 2:
            return QStringLiteral("Utility");
        case 3:
            return QStringLiteral("Staff");
        case 4:
            return QStringLiteral("Rent/Maint");
        case 5:
            return QStringLiteral("Petty");
        default:
            return QStringLiteral("General");
    }
}

// Gives the English captions of the edit dialog's category list. Unlike shortCategoryName, an
// unknown id yields an empty string here, so a missing case is not hidden behind another
// category's name.
QString ExpensesScreen::editCategoryName(qint64 id) {
    switch (id) {
        case 1:
            return QStringLiteral("General Operations");
        case 2:
            return QStringLiteral("Utility Bills");
        case 3:
            return QStringLiteral("Staff Salary");
        case 4:
            return QStringLiteral("Rent & Maintenance");
        case 5:
            return QStringLiteral("Petty Operations");
        default:
            return QString();
    }
}

// The widgets do not exist while the initialiser list runs; the body creates them. The callback
// given to _logData uses _period, _paidTotal and _log, so it must not run before the sections are
// built. For the same reason the connection to AppState::changed and the first _redraw come last,
// since _redraw dereferences widgets from both sections.
ExpensesScreen::ExpensesScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _expenseDate(DateTime::now()),
      _logData(
          this, state,
          [](const DateTime& from, const DateTime& to) {
              return DatabaseHelper::instance().getExpenses(from, to);
          },
          [this] {
              // Period caption, total and rows are renewed together, so the log does not show one
              // period's dates above another period's amounts.
              _period->setText(_logData.periodText());
              _showLog();
          },
          QStringLiteral("Error loading expenses: ")) {
    setObjectName(QStringLiteral("ExpensesScreen"));
    // C++ leaves the order of the two builder calls open. That is harmless as long as neither
    // builder uses a widget that the other one creates.
    _sections = new TwoSectionLayout(_buildFormSection(), _buildLogSection(), 5, 6, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_sections);
    connect(&_state, &AppState::changed, this, &ExpensesScreen::_redraw);
    _redraw();
}

// Creates the form's fields from top to bottom and returns them inside a vertical scroll area. The
// fields write picks straight into the _selected... ids, _expenseDate and _paymentMode, while
// descriptions, amounts and notes are read from their widgets at the time of saving.
QWidget* ExpensesScreen::_buildFormSection() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* heading =
        Kit::label(QStringLiteral("Log Petty Cash / Operational Expense / تسجيل المصروفات"),
                   Kit::TextRole::Heading);
    heading->setWordWrap(true);
    column->addWidget(heading);
    _category = new AppTypeAheadField<ExpenseCategory>(
        _expenseCategories, QStringLiteral("Category * / تصنيف المصروف"),
        [](const ExpenseCategory& c) { return c.name; },
        [this](const ExpenseCategory& c) { _selectedCategoryId = c.id; });
    _category->lineEdit()->setObjectName(QStringLiteral("expenseCategory"));
    // Typing over a chosen entry undoes the choice: what the field says is what is chosen.
    connect(_category->lineEdit(), &QLineEdit::textEdited, this,
            [this] { _selectedCategoryId.reset(); });
    column->addWidget(_category);
    _date = new DateField(QStringLiteral("Expense Date * / تاريخ المصروف"),
                          QStringLiteral("expenseDate"));
    // The picked day replaces the whole value, so the time of day that DateTime::now() gave at the
    // start or at the last reset is not kept.
    connect(_date, &DateField::picked, this,
            [this](const QDate& day) { _expenseDate = DateTime::fromDate(day); });
    column->addWidget(_date);
    _description = new TextField(QStringLiteral("Description / Purpose * / البيان والغرض من الصرف"),
                                 QStringLiteral("expenseDescription"));
    column->addWidget(_description);
    _total = new NumberField(QStringLiteral("Total Amount * / المبلغ الإجمالي"),
                             QStringLiteral("expenseTotal"));
    column->addWidget(_total);
    _paid = new NumberField(QStringLiteral("Amount Paid * / المبلغ المدفوع"),
                            QStringLiteral("expensePaid"));
    column->addWidget(_paid);
    _mode = new ChoiceField(QStringLiteral("Payment Mode / طريقة الدفع"),
                            QStringLiteral("expenseMode"));
    _mode->setEntries(finance::paymentModeEntries(finance::ModeTexts::Bilingual));
    _mode->setValue(_paymentMode);
    // Connected after the initial setValue, so only later changes arrive here. An empty choice
    // leaves _paymentMode at its last value, which keeps a mode available for the save.
    connect(_mode->combo(), &QComboBox::currentIndexChanged, this, [this] {
        if (const auto v = _mode->value()) _paymentMode = v->toString();
    });
    column->addWidget(_mode);
    _account = new AppTypeAheadField<Account>(
        _state.accounts, QStringLiteral("Deduct from Account * / الحساب المخصوم"),
        &finance::accountOption, [this](const Account& a) { _selectedAccountId = a.id; });
    _account->lineEdit()->setObjectName(QStringLiteral("expenseAccount"));
    // QLineEdit::textEdited fires for the user's edits but not for setText or clear. That lets
    // _redraw rewrite the caption with a new balance without dropping the chosen account;
    // textChanged would reset the id each time the caption changed.
    connect(_account->lineEdit(), &QLineEdit::textEdited, this,
            [this] { _selectedAccountId.reset(); });
    column->addWidget(_account);
    _notes = new TextAreaField(QStringLiteral("Internal Notes / ملاحظات إضافية"), 2,
                               QStringLiteral("expenseNotes"));
    column->addWidget(_notes);
    column->addStretch();
    _save = new BusyButton(QStringLiteral("Save Expense / حفظ المصروف"),
                           Kit::ButtonVariant::Primary, QStringLiteral("saveExpense"));
    // The future of the save is returned to the button, so the action it receives spans the
    // overdraft question and the write, not just the click.
    _save->setAction([this] { return _saveExpense(); });
    column->addWidget(_save);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    return scroll;
}

// Creates the period heading, the paid total and the table. The column callbacks keep no copies:
// they read _logData.records() by row number when asked, so the table's row count must follow that
// list, which _showLog sees to.
QWidget* ExpensesScreen::_buildLogSection() {
    auto* log = new QWidget;
    auto* column = new QVBoxLayout(log);
    column->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(
        Kit::label(QStringLiteral("Expense Log / سجل المصروفات"), Kit::TextRole::Heading), 1);
    auto* range = Kit::iconButton(Icon::Calendar, QStringLiteral("Period"),
                                  QStringLiteral("expensePeriodButton"));
    connect(range, &QToolButton::clicked, this, &ExpensesScreen::_selectDateRange);
    head->addWidget(range);
    column->addLayout(head);
    _period = Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("expensePeriod"));
    column->addWidget(_period);
    auto* box = new QFrame;
    Kit::setCardKind(box, Kit::CardKind::Section);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->addWidget(Kit::label(QStringLiteral("Total Paid Expenses / إجمالي المصروفات المدفوعة"),
                                 Kit::TextRole::Bold),
                      1);
    _paidTotal = Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("expenseTotalPaid"));
    Kit::setTone(_paidTotal, Kit::Tone::Negative);
    boxRow->addWidget(_paidTotal);
    column->addWidget(box);

    _log = new DataTable;
    _log->setObjectName(QStringLiteral("expenseLog"));
    _log->setEmptyText(QStringLiteral("No expenses logged / لا يوجد مصروفات مسجلة"));
    // The details cell holds three lines, title, category with account and mode, and time, plus a
    // fourth when there are notes. Adding a line there means looking at this height again.
    _log->setRowHeight(88);
    TableColumn details = TableColumn::textColumn(QStringLiteral("Expense"), 260, [this](int r) {
        const Expense& e = _logData.records().at(r);
        // The account is looked up whenever the text is asked for, so a renamed account appears
        // after refreshRows. An expense whose account is not in the list stays visible with "N/A".
        const std::optional<Account> account = finance::findById(_state.accounts, e.account_id);
        QString text = e.title + u'\n' + QStringLiteral("Cat: ") +
                       shortCategoryName(e.category_id) + QStringLiteral(" | Account: ") +
                       (account ? account->name : QStringLiteral("N/A")) +
                       QStringLiteral(" | Mode: ") + e.payment_method + u'\n' +
                       finance::dateTimeText(e.created_at);
        if (e.notes && !e.notes->isEmpty()) text += QStringLiteral("\nNotes: ") + *e.notes;
        return text;
    });
    TableColumn paid = TableColumn::numberColumn(QStringLiteral("Paid"), 110, [this](int r) {
        // The minus sign is for display only: amount_paid is stored as a positive number, and
        // _showLog adds it up as such.
        return u'-' + SF::money(_logData.records().at(r).amount_paid);
    });
    paid.bold = true;
    paid.color = [](int) { return Theme::tone(Kit::Tone::Negative); };
    TableColumn due = TableColumn::numberColumn(QStringLiteral("Due"), 110, [this](int r) {
        const Expense& e = _logData.records().at(r);
        // Compared in cents, so a remainder too small to make a cent leaves the cell blank and
        // does not show up as a due of zero.
        return Money::toCents(e.due_amount) > 0 ? QStringLiteral("Due: ") + SF::money(e.due_amount)
                                                : QString();
    });
    due.color = [](int) { return Theme::tone(Kit::Tone::Warning); };
    TableColumn actions;
    actions.kind = TableColumn::Kind::Actions;
    // Sized for the two actions below plus 16 pixels; a third action needs a larger factor.
    actions.width = 2 * DataTable::kActionSize + 16;
    actions.actions = {
        {Icon::Edit, QStringLiteral("Edit"), Theme::ink(),
         [this](int r) { _showEditExpenseDialog(_logData.records().at(r)); }},
        {Icon::Bin, QStringLiteral("Delete"), Theme::tone(Kit::Tone::Negative),
         [this](int r) { _deleteExpense(_logData.records().at(r).id.value_or(0)); }},
    };
    _log->setColumns({details, paid, due, actions});
    column->addWidget(_log, 1);
    return log;
}

void ExpensesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _logData.ownerShown();
}

// Brings what is on screen in line with AppState without resetting the table. It also serves
// setPeriod, so it must stay harmless when nothing in the accounts has changed.
void ExpensesScreen::_redraw() {
    _sections->setTabTitles(
        Kit::pick(_state, QStringLiteral("Log Expense"), QStringLiteral("تسجيل مصروف")),
        Kit::pick(_state, QStringLiteral("Expense Log"), QStringLiteral("سجل المصروفات")));
    _account->setItems(_state.accounts);
    // The chosen account follows its record (a new balance); one that is gone clears. What was
    // typed but not picked stays as typed (it chooses nothing).
    if (_selectedAccountId) {
        // The caption contains the balance, so it is written again even when the same account is
        // still there. For example, after a payment of 30 a caption ending in "(100 AED)" has to
        // end in "(70 AED)". If the account is gone, the id is cleared whether or not the field
        // has focus, and the save then asks for a new choice.
        const std::optional<Account> account =
            finance::findById(_state.accounts, _selectedAccountId);
        if (!account) _selectedAccountId.reset();
        // While the user is in the field its text is left alone; rewriting it would replace what
        // is being typed and move the cursor.
        if (!_account->lineEdit()->hasFocus()) {
            _account->lineEdit()->setText(account ? finance::accountOption(*account) : QString());
        }
    }
    _period->setText(_logData.periodText());
    _paidTotal->setText(SF::money(_totalPaid));
    _logData.stateChanged();
    // Redraws the existing rows for changed account names; a different number of records is
    // handled by resetRows in _showLog.
    _log->refreshRows();
}

void ExpensesScreen::setPeriod(const QDate& first, const QDate& last) {
    _logData.setPeriod(first, last);
    _redraw();
}

void ExpensesScreen::_selectDateRange() {
    _logData.pick();
}

// Recomputes the total from zero over the loaded records, so calling it again does not count
// anything twice. Only amount_paid is summed: an expense of 100 with 30 paid adds 30, and its due
// of 70 stays out of the total.
void ExpensesScreen::_showLog() {
    _totalPaid = 0.0;
    for (const Expense& e : _logData.records()) _totalPaid += e.amount_paid;
    _paidTotal->setText(SF::money(_totalPaid));
    _log->resetRows(static_cast<int>(_logData.records().size()));
}

// Returns the form to its starting state after a successful save. The ids are reset explicitly
// because clearing a line edit from code does not emit textEdited, so the handlers that normally
// undo a choice do not run; without this the next expense could carry the old category and account
// behind empty fields.
void ExpensesScreen::_resetForm() {
    _description->clear();
    _total->clear();
    _paid->clear();
    _notes->clear();
    _selectedCategoryId.reset();
    _selectedAccountId.reset();
    _category->lineEdit()->clear();
    _account->lineEdit()->clear();
    _paymentMode = QStringLiteral("Cash");
    _mode->setValue(_paymentMode);
    _expenseDate = DateTime::now();
    _date->setDate(_expenseDate.date());
}

// Checks the form, asks about an overdraft if needed, then writes. The first missing item in the
// order of the checks is the one named in the message. A refused input returns a
// default-constructed future, which Qt treats as canceled, and the form keeps what was entered.
QFuture<void> ExpensesScreen::_saveExpense() {
    const double total = _total->valueOr(0.0);
    QString missing;
    if (!_selectedCategoryId) {
        missing = kChooseCategory;
    } else if (_description->trimmed().isEmpty()) {
        missing = QStringLiteral("Enter the description / أدخل البيان");
    } else if (Money::toCents(total) <= 0) {
        missing = kTotalAboveZero;
    } else if (!_selectedAccountId) {
        missing = finance::kChooseAccount;
    }
    if (!missing.isEmpty()) {
        MessageBar::show(this, finance::because(finance::kMandatoryFields, missing));
        return {};
    }
    // The test is for a present value, not for a value above zero: an empty field gives 0.0 and is
    // accepted, which records the expense as wholly due.
    const std::optional<double> paid = paidWithin(_paid, total);
    if (!paid) {
        MessageBar::show(this, kPaidRange);
        return {};
    }
    Expense e(*_selectedCategoryId, _description->text(), total, _paymentMode, *_selectedAccountId,
              _expenseDate);
    e.amount_paid = *paid;
    // The range check works in cents, so the paid amount may exceed the total by a fraction of a
    // cent. With a total of 10.00 and 10.004 paid both come to 1000 cents, and the bare difference
    // would be -0.004; the lower bound stores 0.
    e.due_amount = std::max(0.0, total - *paid);
    e.notes = _notes->text();
    // The expense is captured by value because the answer may come long after this method has
    // returned. Edits made to the form in the meantime do not reach the record being saved.
    return finance::whenConfirmed(
        finance::askBeforeOverdraft(this, _state.accounts, e.account_id, e.amount_paid), this,
        [this, e] {
            QFuture<void> saved = _state.addExpense(e);
            onFinished(saved, this, [this](QFuture<void> done) {
                try {
                    // The future has finished by now; waitForFinished is called because it
                    // rethrows an exception stored by the write. A failure therefore leaves
                    // through the catch, and the form is not reset, so the user can try again with
                    // the same entries.
                    done.waitForFinished();
                } catch (const std::exception& e) {
                    MessageBar::show(this, QStringLiteral("Error: ") + Kit::errorText(e));
                    return;
                }
                _resetForm();
                MessageBar::show(this, QStringLiteral("Expense logged successfully!"));
            });
            return saved;
        });
}

// Runs in two stages: the PIN check first, then a confirmation dialog that performs the deletion.
// The id is passed by value, so a reload of the log while either dialog is open cannot change
// which expense is meant.
void ExpensesScreen::_deleteExpense(qint64 expenseId) {
    afterSupervisorPin(
        this,
        [this, expenseId] {
            AppState* state = &_state;
            auto* ask = ConfirmDialog::ask(
                this, QStringLiteral("Delete Expense?"),
                QStringLiteral(
                    "Are you sure? This will refund payment accounts and decrease supplier "
                    "due balances if any."),
                QStringLiteral("Delete"), QStringLiteral("Cancel"),
                [state, expenseId] { return state->deleteExpense(expenseId); });
            ask->setObjectName(QStringLiteral("DeleteExpenseDialog"));
            connect(ask, &FormDialog::done, this, [this] {
                MessageBar::show(this, QStringLiteral("Expense deleted successfully."));
            });
            // Nothing is left for the PIN step to wait for, since the confirmation dialog carries
            // the deletion itself.
            return QFuture<void>();
        },
        // A refused check says so, as the purchase log's does.
        [this] {
            MessageBar::show(this, QStringLiteral("Supervisor PIN Required / تفويض أمني مطلوب"));
        });
}

// Opens a dialog filled from the given record and returns it while it is still open. The action
// below copies the expense, because the reference points into the log's records, which may be
// replaced by a reload before the user saves.
FormDialog* ExpensesScreen::_showEditExpenseDialog(const Expense& expense) {
    // Created with an empty action, since the real one captures the dialog and its fields and can
    // only be set once they exist.
    auto* dialog = new FormDialog(this, QStringLiteral("Edit Expense / تعديل المصروف"),
                                  QStringLiteral("Save Changes"), QStringLiteral("Cancel"), {},
                                  Kit::ButtonVariant::Primary, 400);
    dialog->setObjectName(QStringLiteral("EditExpenseDialog"));
    auto* category = new ChoiceField(QStringLiteral("Category *"), QStringLiteral("editCategory"));
    QList<std::pair<QString, QVariant>> categories;
    for (const ExpenseCategory& c : _expenseCategories) {
        categories.append({editCategoryName(c.id), qlonglong(c.id)});
    }
    category->setEntries(categories);
    category->setValue(qlonglong(expense.category_id));
    auto* title = new TextField(QStringLiteral("Expense Title *"), QStringLiteral("editTitle"));
    title->setText(expense.title);
    auto* total = new NumberField(QStringLiteral("Total Amount *"), QStringLiteral("editTotal"));
    total->setValue(expense.amount);
    auto* paid = new NumberField(QStringLiteral("Amount Paid *"), QStringLiteral("editPaid"));
    paid->setValue(expense.amount_paid);
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(total);
    amounts->addWidget(paid);
    auto* account =
        new ChoiceField(QStringLiteral("Paid From Account *"), QStringLiteral("editAccount"));
    account->setEntries(finance::accountEntries(_state.accounts, &finance::accountName));
    account->setValue(qlonglong(expense.account_id));
    auto* mode = new ChoiceField(QStringLiteral("Payment Method *"), QStringLiteral("editMode"));
    mode->setEntries(finance::paymentModeEntries(finance::ModeTexts::Plain));
    mode->setValue(expense.payment_method);
    auto* notes = new TextField(QStringLiteral("Notes"), QStringLiteral("editNotes"));
    notes->setText(expense.notes.value_or(QString()));
    dialog->body()->addWidget(category);
    dialog->body()->addWidget(title);
    dialog->body()->addLayout(amounts);
    dialog->body()->addWidget(account);
    dialog->body()->addWidget(mode);
    dialog->body()->addWidget(notes);
    dialog->setAction([this, dialog, expense, category, title, total, paid, account, mode,
                       notes]() -> QFuture<void> {
        return afterSupervisorPin(
            dialog,
            [this, dialog, expense, category, title, total, paid, account, mode,
             notes]() -> QFuture<void> {
                // The fields are read after the PIN was accepted, so the values checked here are
                // the ones written. Refusals go through dialog->refuse, which puts the reason in
                // the dialog and not on the screen behind it.
                const double amount = total->valueOr(0.0);
                QString missing;
                if (!category->value()) {
                    missing = kChooseCategory;
                } else if (title->trimmed().isEmpty()) {
                    missing = QStringLiteral("Enter the expense title / أدخل عنوان المصروف");
                } else if (Money::toCents(amount) <= 0) {
                    missing = kTotalAboveZero;
                } else if (!account->value()) {
                    missing = finance::kChooseAccount;
                }
                if (!missing.isEmpty()) {
                    dialog->refuse(finance::because(
                        QStringLiteral("Invalid inputs / الخانات غير صالحة"), missing));
                    return {};
                }
                const std::optional<double> paidAmount = paidWithin(paid, amount);
                if (!paidAmount) {
                    dialog->refuse(kPaidRange);
                    return {};
                }
                // Starts from the stored record so that the fields without an input here, the id
                // among them, carry over unchanged.
                Expense edited = expense;
                edited.category_id = category->value()->toLongLong();
                edited.title = title->trimmed();
                edited.amount = amount;
                edited.amount_paid = *paidAmount;
                edited.due_amount = std::max(0.0, amount - *paidAmount);
                // If the mode field has no value, the stored payment method is kept and not
                // replaced by an empty one.
                edited.payment_method = mode->value().value_or(expense.payment_method).toString();
                edited.account_id = account->value()->toLongLong();
                edited.notes = notes->trimmed();
                // supplier_id and created_at stay as stored: the due keeps its supplier.
                // What leaves the account beyond what the expense already took from it.
                const double more =
                    edited.amount_paid -
                    (edited.account_id == expense.account_id ? expense.amount_paid : 0.0);
                // Only the extra amount is compared with the balance. If 100 was paid and 130 is
                // entered for the same account, the check is for 30; moved to another account, it
                // is for the full 130. Lowering it to 80 gives -20, which askBeforeOverdraft lets
                // through without a question.
                return finance::whenConfirmed(
                    finance::askBeforeOverdraft(dialog, _state.accounts, edited.account_id, more),
                    dialog, [this, edited] { return _state.editExpense(edited); });
            },
            [dialog] {
                dialog->refuse(QStringLiteral("Supervisor PIN Required / تفويض أمني مطلوب"));
            });
    });
    dialog->open();
    return dialog;
}
