#include "pos_quick_expense_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pos_ui.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/app_typeahead.h"
#include "widgets/theme.h"

namespace {

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 13pt; color: rgba(255, 255, 255, 170);"));
    return label;
}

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
      _error(new QLabel(card())),
      _recordButton(new QPushButton(QStringLiteral("Record / إضافة"), card())) {
    setObjectName(QStringLiteral("QuickExpenseDialog"));

    auto* title = new QLabel(QStringLiteral("Quick Add Expense / إضافة مصروف"), card());
    title->setObjectName(QStringLiteral("quickExpenseTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    cardLayout()->addWidget(title);

    auto* form = new QVBoxLayout(_column);
    // Room at the trailing edge for the scroll bar, so that it never covers a field.
    form->setContentsMargins(0, 0, kScrollBarRoom, 0);
    form->setSpacing(12);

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
    _mode->addItem(QStringLiteral("Cash / نقداً"), QStringLiteral("Cash"));
    _mode->addItem(QStringLiteral("Card / بطاقة"), QStringLiteral("Card"));
    _mode->addItem(QStringLiteral("On Credit / دين"), QStringLiteral("Credit"));
    modeBox->addWidget(_mode);
    form->addLayout(modeBox);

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
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(_column);
    cardLayout()->addWidget(_scroll);

    _error->setObjectName(QStringLiteral("quickExpenseError"));
    _error->setWordWrap(true);
    _error->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11pt;").arg(Theme::css(Theme::error())));
    _error->hide();
    cardLayout()->addWidget(_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel / إلغاء"), card());
    cancel->setObjectName(QStringLiteral("quickExpenseCancel"));
    _recordButton->setObjectName(QStringLiteral("quickExpenseRecord"));
    _recordButton->setCursor(Qt::PointingHandCursor);
    _recordButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; font-weight: bold; padding: 10px "
                       "22px; } QPushButton:disabled { background-color: rgba(255, 255, 255, "
                       "30); }")
            .arg(Theme::css(Theme::primary())));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(_recordButton);
    cardLayout()->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QuickExpenseDialog::reject);
    connect(_recordButton, &QPushButton::clicked, this, &QuickExpenseDialog::_record);
}

void QuickExpenseDialog::reject() {
    // An expense being stored finishes first; its outcome closes or keeps the dialog.
    if (_saving) return;
    CardDialog::reject();
}

void QuickExpenseDialog::resizeEvent(QResizeEvent* event) {
    CardDialog::resizeEvent(event);
    // The dialog covers its window: the column scrolls when the window is too low for it.
    const int room = qMax(160, event->size().height() - 240);
    _scroll->setFixedHeight(qMin(_column->sizeHint().height(), room));
}

void QuickExpenseDialog::_record() {
    if (_saving) return;
    const QString description = _description->text();
    // An empty or unreadable amount counts as 0.
    const double total = pos::parseNumberOr(_total->text(), 0.0);
    const double paid = pos::parseNumberOr(_paid->text(), 0.0);
    if (description.isEmpty() || !(total > 0) || !_accountId) return;

    // A second press while the first is stored would record the expense twice.
    _saving = true;
    _recordButton->setEnabled(false);
    _error->hide();
    const QFuture<void> stored = _state.quickAddExpense(
        *_accountId, _categoryId.value_or(1), _notes->text(), _mode->currentData().toString(),
        _supplierId, total, paid, description);
    onFinished(stored, this, [this](QFuture<void> f) {
        _saving = false;
        _recordButton->setEnabled(true);
        try {
            f.waitForFinished();
            accept();
        } catch (const std::exception& e) {
            _error->setText(QString::fromUtf8(e.what()));
            _error->show();
        }
    });
}
