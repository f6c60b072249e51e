/*
 * Collects an expense in a scrolling form and hands it to the app state to be stored. The
 * type-ahead fields write the chosen ids into optional members through their callbacks, while the
 * other fields are read only when Record is pressed. _record checks the input, starts the storing
 * and returns its future to the busy button. Success closes the dialog; a failure shows its
 * message above the buttons and keeps the input for another try.
 */
#include "pos_quick_expense_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pos_text.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/app_typeahead.h"
#include "widgets/busy_button.h"
#include "widgets/kit.h"

namespace {

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    return pos::look(Kit::label(text, Kit::TextRole::Plain, QString(), parent), "field");
}

// Adds a label with a new field below it to the end of `into`, so the order of the calls is the
// order on screen.
QLineEdit* textField(QVBoxLayout* into, const QString& label, const QString& objectName,
                     QWidget* parent) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(fieldLabel(label, parent));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    box->addWidget(edit);
    into->addLayout(box);
    return edit;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QList<POSExpenseCategory>& posExpenseCategories() {
    static const QList<POSExpenseCategory> categories{
        {1, QStringLiteral("General Operations / تشغيل عام")},
        {2, QStringLiteral("Utility Bills / فواتير الخدمات")},
        {3, QStringLiteral("Staff Salary / رواتب الموظفين")},
        {4, QStringLiteral("Rent & Maintenance / الإيجار والصيانة")},
        {5, QStringLiteral("Petty Operations / نثريات")},
    };
    return categories;
}

// The card is 450 + 48 + 14 = 512 wide. _mode takes _column as its parent, so _column has to stay
// declared before it in the class. The members that start as null are filled in the body, once the
// form layout they go into exists.
QuickExpenseDialog::QuickExpenseDialog(QWidget* anyWidgetInWindow, AppState& state)
    : CardDialog(anyWidgetInWindow, true, kColumnWidth + 48 + kScrollBarRoom),
      _state(state),
      _scroll(new QScrollArea(card())),
      _column(new QWidget),
      _description(nullptr),
      _total(nullptr),
      _paid(nullptr),
      _mode(new QComboBox(_column)),
      _notes(nullptr),
      _error(pos::look(
          Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("quickExpenseError"), card()),
          "formError")),
      // A second press while the first is stored would record the expense twice.
      _recordButton(
          pos::look(new BusyButton(QStringLiteral("Record / إضافة"), Kit::ButtonVariant::Primary,
                                   QStringLiteral("quickExpenseRecord"), card()),
                    "strong")) {
    setObjectName(QStringLiteral("QuickExpenseDialog"));

    auto* title = Kit::label(QStringLiteral("Quick Add Expense / إضافة مصروف"),
                             Kit::TextRole::Heading, QStringLiteral("quickExpenseTitle"), card());
    cardLayout()->addWidget(title);

    auto* form = new QVBoxLayout(_column);
    // Room at the trailing edge for the scroll bar, so that it never covers a field.
    form->setContentsMargins(0, 0, kScrollBarRoom, 0);
    form->setSpacing(12);

    // Nothing is chosen at the start, so _categoryId stays empty until the callback runs; _record
    // then falls back to category 1.
    auto* category = new AppTypeAheadField<POSExpenseCategory>(
        posExpenseCategories(), QStringLiteral("Expense Category * / الفئة"),
        [](const POSExpenseCategory& c) { return c.name; },
        [this](const POSExpenseCategory& c) { _categoryId = c.id; }, std::nullopt, _column);
    category->setObjectName(QStringLiteral("quickExpenseCategory"));
    form->addWidget(category);

    auto* supplier = new AppTypeAheadField<Supplier>(
        state.suppliers, QStringLiteral("Link Supplier (Optional) / المورد اختيارى"),
        [](const Supplier& s) { return s.name; }, [this](const Supplier& s) { _supplierId = s.id; },
        std::nullopt, _column);
    supplier->setObjectName(QStringLiteral("quickExpenseSupplier"));
    form->addWidget(supplier);

    _description = textField(form, QStringLiteral("Description * / البيان"),
                             QStringLiteral("quickExpenseDescription"), _column);
    _total = textField(form, QStringLiteral("Total Amount * / المبلغ الإجمالي"),
                       QStringLiteral("quickExpenseTotal"), _column);
    _paid = textField(form, QStringLiteral("Amount Paid * / مدفوع"),
                      QStringLiteral("quickExpensePaid"), _column);
    for (QLineEdit* amount : {_total, _paid})
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    auto* modeBox = new QVBoxLayout;
    modeBox->setSpacing(4);
    modeBox->addWidget(fieldLabel(QStringLiteral("Payment Mode / طريقة الدفع"), _column));
    _mode->setObjectName(QStringLiteral("quickExpenseMode"));
    // The second argument is the value passed on for storing, the first only the text shown. They
    // differ in more than language for the last entry, where "On Credit" is stored as "Credit".
    _mode->addItem(QStringLiteral("Cash / نقداً"), QStringLiteral("Cash"));
    _mode->addItem(QStringLiteral("Card / بطاقة"), QStringLiteral("Card"));
    _mode->addItem(QStringLiteral("On Credit / دين"), QStringLiteral("Credit"));
    modeBox->addWidget(_mode);
    form->addLayout(modeBox);

    // The balance is part of each entry's text, to help choose an account; _record does not
    // compare it with the amount paid.
    auto* account = new AppTypeAheadField<Account>(
        state.accounts, QStringLiteral("Pay from Account * / الحساب المخصوم"),
        [](const Account& a) {
            return a.name + QStringLiteral(" (") + StringFormatter::plainNumber(a.balance) +
                   QStringLiteral(" AED)");
        },
        [this](const Account& a) { _accountId = a.id; }, std::nullopt, _column);
    account->setObjectName(QStringLiteral("quickExpenseAccount"));
    form->addWidget(account);

    _notes = textField(form, QStringLiteral("Internal Notes / ملاحظات"),
                       QStringLiteral("quickExpenseNotes"), _column);

    _scroll->setObjectName(QStringLiteral("quickExpenseScroll"));
    // The column follows the width of the viewport, so the form can do without a horizontal scroll
    // bar.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // _column was created without a parent; the scroll area takes ownership of it here.
    _scroll->setWidget(_column);
    cardLayout()->addWidget(_scroll);

    _error->setWordWrap(true);
    _error->hide();
    cardLayout()->addWidget(_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel / إلغاء"), card());
    cancel->setObjectName(QStringLiteral("quickExpenseCancel"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(_recordButton);
    cardLayout()->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QuickExpenseDialog::reject);
    // The button gets the future of the storing, which is what its busy state, checked in reject,
    // depends on.
    _recordButton->setAction([this] { return _record(); });
}

// Cancel is connected to this method, and QDialog also calls it for the Escape key, so both are
// held back in the same way. A successful recording closes through accept(), which does not pass
// through this check.
void QuickExpenseDialog::reject() {
    // An expense being stored finishes first; its outcome closes or keeps the dialog.
    if (_recordButton->isBusy()) return;
    CardDialog::reject();
}

void QuickExpenseDialog::resizeEvent(QResizeEvent* event) {
    CardDialog::resizeEvent(event);
    // The dialog covers its window: the column scrolls when the window is too low for it.
    const int room = qMax(160, event->size().height() - 240);
    _scroll->setFixedHeight(qMin(_column->sizeHint().height(), room));
}

QFuture<void> QuickExpenseDialog::_record() {
    const QString description = _description->text();
    // An empty or unreadable amount counts as 0.
    const double total = pos::parseNumberOr(_total->text(), 0.0);
    const double paid = pos::parseNumberOr(_paid->text(), 0.0);
    // !(total > 0) also turns away a NaN, which total <= 0 would let through. The empty future
    // tells the caller that nothing was started.
    if (description.isEmpty() || !(total > 0) || !_accountId) return {};

    _error->hide();
    // The account is dereferenced safely only because of the check above. A supplier left unchosen
    // is passed on as an empty optional.
    const QFuture<void> stored = _state.quickAddExpense(
        *_accountId, _categoryId.value_or(1), _notes->text(), _mode->currentData().toString(),
        _supplierId, total, paid, description);
    // With the dialog as context, the handler is tied to the dialog it reports to.
    onFinished(stored, this, [this](QFuture<void> f) {
        try {
            // The future has already finished, so this does not block; it is called because it
            // rethrows an exception stored in the future, which leads to the catch below.
            f.waitForFinished();
            accept();
        } catch (const std::exception& e) {
            _error->setText(QString::fromUtf8(e.what()));
            _error->show();
        }
    });
    return stored;
}
