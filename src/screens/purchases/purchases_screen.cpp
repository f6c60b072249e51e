/*
 * Takes in a supplier's bill through a form and lists the bills logged in a chosen period, with
 * dialogs for adding a supplier or an item and for changing or deleting a bill. The chosen
 * supplier, account and row items are held as ids beside the text fields, and typing clears them,
 * so _savePurchase judges the ids and not the text. The state's changed signal runs _redraw, which
 * refreshes the pickers and passes the news to the log data. The log data's callback resets the
 * table rows and the box of the opened bill. Changing and deleting a bill both go through the
 * supervisor PIN first.
 */
#include "purchases_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/money.h"
#include "screens/admin/pin_verify_dialog.h"
#include "screens/finance_common.h"
#include "screens/purchases/supplier_dialog.h"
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
#include "widgets/store_picker.h"
#include "widgets/theme.h"
#include "widgets/two_section_layout.h"

namespace {

using SF = StringFormatter;

const QString kRowsInvalid = QStringLiteral(
    "Please select items and fill valid Qty/Cost in all rows / الرجاء ملء كافة الأسطر");
const QString kPinRequired = QStringLiteral("Supervisor PIN Required / تفويض أمني مطلوب");
// Each text is both the label shown and the value stored in a new item's unit; the new-item dialog
// starts on "Pcs".
const QStringList kUnits = {QStringLiteral("Pcs"),    QStringLiteral("Kg"),
                            QStringLiteral("Box"),    QStringLiteral("Pack"),
                            QStringLiteral("Bottle"), QStringLiteral("Bag")};

// A number field of a purchase row: no caption of its own, a hint inside.
NumberField* rowNumber(const QString& hint, const QString& name) {
    auto* f = new NumberField(QString(), name);
    f->setPlaceholder(hint);
    return f;
}

// A price typed into the new-item dialog: empty is 0; other text must be a number of 0 or more.
std::optional<double> priceOf(const NumberField* f) {
    if (f->trimmed().isEmpty()) return 0.0;
    const std::optional<double> v = f->value();
    if (!v || *v < 0) return std::nullopt;
    return v;
}

}  // namespace

PurchasesScreen::PurchasesScreen(AppState& state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _purchaseDate(DateTime::now()),
      _logData(
          this, state,
          [](const DateTime& from, const DateTime& to) {
              return DatabaseHelper::instance().getPurchases(from, to);
          },
          [this] {
              // The callback writes to widgets that _buildLogSection creates, so it must not run
              // before the sections are built.
              _period->setText(_logData.periodText());
              _log->resetRows(static_cast<int>(_logData.records().size()));
              _showOpenPurchase();
          },
          QStringLiteral("Error loading purchases: ")) {
    setObjectName(QStringLiteral("PurchasesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _title = Kit::label(QString(), Kit::TextRole::Title, QStringLiteral("purchasesTitle"));
    _title->setContentsMargins(16, 12, 16, 0);
    root->addWidget(_title);
    // C++ leaves open which of the two arguments is evaluated first, so neither builder may rely
    // on widgets made by the other.
    _sections = new TwoSectionLayout(_buildFormSection(), _buildLogSection(), 6, 5, this);
    root->addWidget(_sections, 1);
    connect(&_state, &AppState::changed, this, &PurchasesScreen::_redraw);
    // The builders leave the title, the tab titles and the period text empty; this first call
    // fills them without waiting for a state change.
    _redraw();
}

PurchasesScreen::~PurchasesScreen() = default;

// ---- Form -----------------------------------------------------------------------------------

QWidget* PurchasesScreen::_buildFormSection() {
    auto* form = new QWidget;
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(
        Kit::label(QStringLiteral("Supplier Purchase / تسجيل فاتورة شراء"), Kit::TextRole::Heading),
        1);
    auto* newItem = Kit::button(QStringLiteral("New Item / صنف جديد"),
                                Kit::ButtonVariant::Secondary, QStringLiteral("newItemButton"));
    connect(newItem, &QPushButton::clicked, this, [this] { _showNewItemDialog(); });
    head->addWidget(newItem);
    outer->addLayout(head);

    auto* fields = new QWidget;
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    auto* supplierRow = new QHBoxLayout;
    _supplier = new AppTypeAheadField<Supplier>(
        _state.suppliers, QStringLiteral("Supplier * / المورد"),
        [](const Supplier& s) { return s.name; },
        [this](const Supplier& s) { _selectedSupplierId = s.id; });
    _supplier->lineEdit()->setObjectName(QStringLiteral("purchaseSupplier"));
    // Typing over a chosen supplier undoes the choice: what the field says is what is chosen.
    connect(_supplier->lineEdit(), &QLineEdit::textEdited, this,
            [this] { _selectedSupplierId.reset(); });
    supplierRow->addWidget(_supplier, 1);
    auto* addSupplier =
        Kit::iconButton(Icon::Add, QStringLiteral("Add New Supplier / إضافة مورد جديد"),
                        QStringLiteral("addSupplierButton"));
    connect(addSupplier, &QToolButton::clicked, this, [this] { _showNewSupplierDialog(); });
    supplierRow->addWidget(addSupplier, 0, Qt::AlignBottom);
    column->addLayout(supplierRow);
    _date = new DateField(QStringLiteral("Purchase Date * / تاريخ الفاتورة"),
                          QStringLiteral("purchaseDate"));
    // Until a day is picked, _purchaseDate stays the moment the screen was made or the form was
    // last reset, and that is what the saved purchase carries.
    connect(_date, &DateField::picked, this,
            [this](const QDate& day) { _purchaseDate = DateTime::fromDate(day); });
    column->addWidget(_date);

    auto* itemsHead = new QHBoxLayout;
    itemsHead->addWidget(Kit::label(QStringLiteral("Items / المواد المشتراة"), Kit::TextRole::Bold),
                         1);
    auto* addRow = Kit::button(QStringLiteral("Add Row / إضافة سطر"), Kit::ButtonVariant::Secondary,
                               QStringLiteral("addRowButton"));
    connect(addRow, &QPushButton::clicked, this, &PurchasesScreen::_addItemRow);
    itemsHead->addWidget(addRow);
    column->addLayout(itemsHead);
    // Page 0 is the hint and page 1 holds the rows. _updateTotals switches between them by number,
    // so the order in which they are added matters.
    _rowsPages = new QStackedWidget;
    _rowsPages->addWidget(Kit::label(QStringLiteral("No items added yet. Click 'Add Row'."),
                                     Kit::TextRole::Empty, QStringLiteral("noRows")));
    auto* rowsHost = new QWidget;
    _rowsLayout = new QVBoxLayout(rowsHost);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsPages->addWidget(rowsHost);
    // With this policy the stack grows no taller than its size hint, which leaves spare height to
    // the stretch at the end of the column.
    _rowsPages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(_rowsPages);

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(
        Kit::label(QStringLiteral("Total Bill / إجمالي الفاتورة:"), Kit::TextRole::Bold));
    totalRow->addStretch();
    _totalText = Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("purchaseTotal"));
    totalRow->addWidget(_totalText);
    column->addLayout(totalRow);
    auto* paidRow = new QHBoxLayout;
    _paid = new NumberField(QStringLiteral("Amount Paid * / المبلغ المدفوع"),
                            QStringLiteral("purchasePaid"));
    // textChanged also fires for text set by code, so the due amount follows the Full button and a
    // form reset as well as typing.
    connect(_paid->edit(), &QLineEdit::textChanged, this, &PurchasesScreen::_updateTotals);
    paidRow->addWidget(_paid, 1);
    auto* full = Kit::button(QStringLiteral("Full / كامل"), Kit::ButtonVariant::Secondary,
                             QStringLiteral("fullButton"));
    // The total is copied once, at the click. If it was 50 and a row worth 20 is added afterwards,
    // the paid amount stays 50 and 20 shows as due.
    connect(full, &QPushButton::clicked, this,
            [this] { _paid->setText(SF::twoDecimals(_calculateTotal())); });
    paidRow->addWidget(full, 0, Qt::AlignBottom);
    column->addLayout(paidRow);
    auto* dueRow = new QHBoxLayout;
    dueRow->addWidget(Kit::label(QStringLiteral("Due Amount / المتبقي:"), Kit::TextRole::Bold));
    dueRow->addStretch();
    _dueText = Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("purchaseDue"));
    dueRow->addWidget(_dueText);
    column->addLayout(dueRow);
    _mode = new ChoiceField(QStringLiteral("Payment Mode / طريقة الدفع"),
                            QStringLiteral("purchaseMode"));
    _mode->setEntries(finance::paymentModeEntries(finance::ModeTexts::PurchaseForm));
    _mode->setValue(_paymentMethod);
    // When the field has no value the previous method is kept, so the purchase still has one to
    // save.
    connect(_mode->combo(), &QComboBox::currentIndexChanged, this, [this] {
        if (const auto v = _mode->value()) _paymentMethod = v->toString();
    });
    column->addWidget(_mode);
    _account = new AppTypeAheadField<Account>(
        _state.accounts, QStringLiteral("Deduct from Account * / الحساب المالي المخصوم"),
        &finance::accountOption, [this](const Account& a) { _selectedAccountId = a.id; });
    _account->lineEdit()->setObjectName(QStringLiteral("purchaseAccount"));
    // textEdited fires for the user's typing but not for setText, so _redraw can rewrite the text
    // of the account, and likewise of the supplier, without undoing the choice.
    connect(_account->lineEdit(), &QLineEdit::textEdited, this,
            [this] { _selectedAccountId.reset(); });
    column->addWidget(_account);
    _notes = new TextAreaField(QStringLiteral("Description / Notes / البيان والملاحظات"), 2,
                               QStringLiteral("purchaseNotes"));
    column->addWidget(_notes);
    column->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(fields);
    outer->addWidget(scroll, 1);
    _save = new BusyButton(QStringLiteral("Save Purchase / حفظ الفاتورة"),
                           Kit::ButtonVariant::Primary, QStringLiteral("savePurchase"));
    _save->setAction([this] { return _savePurchase(); });
    // The button sits below the scroll area and not inside it, so it stays in view however many
    // rows the bill has.
    outer->addWidget(_save);
    // This has to come after the total and due labels, the paid field and the row pages exist,
    // since it writes to them. It also puts up the first zero amounts and the empty-rows hint.
    _updateTotals();
    return form;
}

// A field without a usable number counts as 0 instead of stopping the sum, so the total can follow
// half-typed rows: 2 x 3.5 plus a row with no cost yet gives 7. Judging the rows is left to
// rowRefusal at saving.
double PurchasesScreen::_calculateTotal() const {
    double total = 0.0;
    for (const PurchaseItemRow& r : _itemRows) total += r.qty->valueOr(0.0) * r.cost->valueOr(0.0);
    return total;
}

void PurchasesScreen::_updateTotals() {
    const double total = _calculateTotal();
    // Paying more than the total shows a due amount of 0: 100 with 120 paid gives 0, not -20.
    // Whether such a payment is accepted is decided by paidWithin at saving.
    const double due = std::max(0.0, total - _paid->valueOr(0.0));
    _totalText->setText(SF::money(total));
    _dueText->setText(SF::money(due));
    // The tone is decided in cents, so a floating-point remainder far below one cent does not mark
    // a settled bill as owing.
    Kit::setTone(_dueText, Money::toCents(due) > 0 ? Kit::Tone::Negative : Kit::Tone::Positive);
    _rowsPages->setCurrentIndex(_itemRows.isEmpty() ? 0 : 1);
}

// The entry in _itemRows merely points at the fields. The row's own widget is their Qt parent
// through its layout, so deleting that one widget frees the whole row.
void PurchasesScreen::_addItemRow() {
    PurchaseItemRow row;
    row.widget = new QWidget;
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    row.picker = new StorePicker(_state, QStringLiteral("Select Item"), {});
    row.picker->lineEdit()->setObjectName(QStringLiteral("rowItem"));
    row.qty = rowNumber(QStringLiteral("Qty"), QStringLiteral("rowQty"));
    row.cost = rowNumber(QStringLiteral("Unit Cost"), QStringLiteral("rowCost"));
    auto* remove =
        Kit::iconButton(Icon::Bin, QStringLiteral("Remove"), QStringLiteral("rowRemove"));
    line->addWidget(row.picker, 3);
    line->addWidget(row.qty, 2, Qt::AlignBottom);
    line->addWidget(row.cost, 2, Qt::AlignBottom);
    line->addWidget(remove, 0, Qt::AlignBottom);
    QWidget* widget = row.widget;
    // The row's place may change as earlier rows go: it is looked up by its widget.
    auto position = [this, widget] {
        // With rows A, B and C, removing A moves C from position 2 to 1, which a number captured
        // when C was made would miss.
        for (int i = 0; i < _itemRows.size(); ++i) {
            if (_itemRows[i].widget == widget) return i;
        }
        // The handlers accept this -1: chooseOption and _removeItemRow turn it away with their
        // range checks, and the typing handler returns early.
        return -1;
    };
    connect(row.picker, &StorePicker::selected, this,
            [this, position](const StorePickerOption& o) { chooseOption(position(), o); });
    // Typing over the chosen item undoes the choice, as for the supplier.
    connect(row.picker->lineEdit(), &QLineEdit::textEdited, this, [this, position] {
        const int i = position();
        if (i < 0) return;
        PurchaseItemRow& r = _itemRows[i];
        // The packing goes together with the item, or a stale packing could end up on the next
        // item chosen. The cost keeps its value, but without an item id rowRefusal turns the row
        // down until something is picked again.
        r.selectionKey.clear();
        r.itemId.reset();
        r.packingId.reset();
        r.pcsInPacking = 1.0;
    });
    connect(row.qty->edit(), &QLineEdit::textChanged, this, &PurchasesScreen::_updateTotals);
    connect(row.cost->edit(), &QLineEdit::textChanged, this, &PurchasesScreen::_updateTotals);
    connect(remove, &QToolButton::clicked, this, [this, position] { _removeItemRow(position()); });
    _rowsLayout->addWidget(row.widget);
    _itemRows << row;
    _updateTotals();
}

void PurchasesScreen::_removeItemRow(int position) {
    // Also covers the -1 that the row lookup gives for a row already taken out.
    if (position < 0 || position >= _itemRows.size()) return;
    // The row leaves the list before the totals are worked out, so neither the sum nor the choice
    // between hint and rows counts it any more.
    PurchaseItemRow row = _itemRows.takeAt(position);
    // Deletion waits for the event loop, so the row is hidden first to disappear at once.
    row.widget->hide();
    // The click that leads here comes from a button inside this very widget. Deleting it directly
    // would destroy the button while its signal is still being delivered.
    row.widget->deleteLater();
    _updateTotals();
}

// Turns a picked option into the ids and the piece count that _savePurchase later writes, and
// proposes the stored cost. That cost replaces whatever was typed in the row before, so a bill
// with a different price has to be corrected after choosing.
void PurchasesScreen::chooseOption(int position, const StorePickerOption& option) {
    if (position < 0 || position >= _itemRows.size()) return;
    PurchaseItemRow& row = _itemRows[position];
    row.selectionKey = option.key;
    if (option.item) {
        row.itemId = option.item->id;
        // A row may have held a packing before. Without this reset the single item would be saved
        // under the old packing's id and piece count.
        row.packingId.reset();
        row.pcsInPacking = 1.0;
        row.cost->setValue(option.item->cost);
    } else if (option.packing) {
        // A packing sets both ids, its own and that of the item it belongs to, and its cost is for
        // the whole packing. The quantity typed in the row therefore counts packings, not pieces.
        row.itemId = option.packing->packing.item_id;
        row.packingId = option.packing->packing.id;
        row.pcsInPacking = option.packing->packing.pcs_in_packing;
        row.cost->setValue(option.packing->packing.cost);
    }
    row.picker->setSelection(option);
    _updateTotals();
}

void PurchasesScreen::_resetForm() {
    while (!_itemRows.isEmpty()) _removeItemRow(0);
    _paid->clear();
    _notes->clear();
    // Clearing a line edit from code does not fire textEdited, so the ids have to be dropped here
    // as well. Otherwise the next bill would silently keep the last supplier and account.
    _selectedSupplierId.reset();
    _selectedAccountId.reset();
    _supplier->lineEdit()->clear();
    _account->lineEdit()->clear();
    _paymentMethod = QStringLiteral("Cash");
    _mode->setValue(_paymentMethod);
    _purchaseDate = DateTime::now();
    _date->setDate(_purchaseDate.date());
    _updateTotals();
}

namespace {

// Why row `number` (from 1) cannot become a line, or empty.
QString rowRefusal(const PurchaseItemRow& r, int number) {
    const QString n = QString::number(number);
    // The checks run in the order item, quantity, cost, and the first that fails gives the
    // message, so a row with several faults is explained one fault at a time.
    if (!r.itemId) {
        return QStringLiteral(
                   "Row %1: choose the item from the list / السطر %1: اختر الصنف من "
                   "القائمة")
            .arg(n);
    }
    // An empty or unreadable quantity reads as 0 here and is refused along with zero and negative
    // ones.
    if (r.qty->valueOr(0.0) <= 0) {
        return QStringLiteral(
                   "Row %1: Qty must be a number above 0 / السطر %1: الكمية يجب أن "
                   "تكون رقماً أكبر من صفر")
            .arg(n);
    }
    // An empty cost is 0; other text must be a number of 0 or more.
    const std::optional<double> cost =
        r.cost->trimmed().isEmpty() ? std::optional<double>(0.0) : r.cost->value();
    // The optional is tested instead of valueOr(0.0), which would let unreadable text pass as a
    // cost of 0.
    if (!cost || *cost < 0) {
        return QStringLiteral(
                   "Row %1: Unit Cost must be a number of 0 or more / السطر %1: سعر "
                   "الوحدة يجب أن يكون رقماً لا يقل عن صفر")
            .arg(n);
    }
    return {};
}

}  // namespace

// Checks the form, asks before an account would be overdrawn and then writes the purchase. Each
// failed check shows its reason and returns an empty future with the form untouched, so nothing is
// written unless all of them pass.
QFuture<void> PurchasesScreen::_savePurchase() {
    const double total = _calculateTotal();
    QString missing;
    if (!_selectedSupplierId) {
        missing = finance::kChooseSupplier;
    } else if (Money::toCents(total) <= 0) {
        missing = _itemRows.isEmpty() ? QStringLiteral("Add the items bought / أضف المواد المشتراة")
                                      : QStringLiteral(
                                            "The total must be above 0 / يجب أن يكون الإجمالي أكبر "
                                            "من صفر");
        // A row fault explains a zero total better than the general message, so the first one
        // found replaces it. A single row without a quantity reports "Row 1: Qty", while a row of
        // 2 at cost 0 is valid in itself and leaves "The total must be above 0".
        for (int i = 0; i < _itemRows.size(); ++i) {
            const QString row = rowRefusal(_itemRows[i], i + 1);
            if (!row.isEmpty()) {
                missing = row;
                break;
            }
        }
    } else if (!_selectedAccountId) {
        missing = finance::kChooseAccount;
    }
    if (!missing.isEmpty()) {
        MessageBar::show(this, finance::because(finance::kMandatoryFields, missing));
        return {};
    }
    Rows lines;
    // The rows are checked here too, because a positive total does not prove them all good: a row
    // of 5 x 10 beside one with no item chosen still totals 50.
    for (int i = 0; i < _itemRows.size(); ++i) {
        const PurchaseItemRow& r = _itemRows[i];
        const QString refusal = rowRefusal(r, i + 1);
        if (!refusal.isEmpty()) {
            MessageBar::show(this, finance::because(kRowsInvalid, refusal));
            return {};
        }
        // Unreadable and negative costs were refused just above, so the fallback of 0 can stand
        // for an empty field and nothing else.
        const double cost = r.cost->valueOr(0.0);
        // Quantity and cost are per unit bought. Five cartons of 12 go in as quantity 5 with
        // pcs_in_packing 12, not as 60, and a row bought by the piece has a null packing id and a
        // piece count of 1.
        lines << Row{
            {QStringLiteral("item_id"), *r.itemId},
            {QStringLiteral("item_packing_id"), r.packingId ? QVariant(*r.packingId) : QVariant()},
            {QStringLiteral("pcs_in_packing"), r.pcsInPacking},
            {QStringLiteral("quantity"), r.qty->valueOr(0.0)},
            {QStringLiteral("unit_cost"), cost}};
    }
    // The limit is the total worked out at the top, the same figure that goes into the record, so
    // the paid amount is judged against what is stored.
    const std::optional<double> paid = finance::paidWithin(_paid, total);
    if (!paid) {
        MessageBar::show(this, finance::kPaidRange);
        return {};
    }
    // The checks above return early when either id is unset, so the account id can be dereferenced
    // here.
    Purchase p(total, _paymentMethod, *_selectedAccountId, _purchaseDate);
    p.supplier_id = _selectedSupplierId;
    if (const auto s = finance::findById(_state.suppliers, _selectedSupplierId)) {
        p.supplier_name = s->name;
    }
    p.amount_paid = *paid;
    // A total of 100 with 40 paid leaves 60 due. The floor at 0 matters when the paid amount was
    // rounded to two decimals and ends slightly above the total.
    p.due_amount = std::max(0.0, total - *paid);
    p.notes = _notes->text();
    // The purchase and its lines are captured by value, because the answer to the overdraft
    // question may come after this method has returned.
    return finance::whenConfirmed(
        finance::askBeforeOverdraft(this, _state.accounts, p.account_id, p.amount_paid), this,
        [this, p, lines] {
            QFuture<void> saved = _state.recordMaterialPurchase(p, lines);
            onFinished(saved, this, [this](QFuture<void> done) {
                // The future has already finished, so this call does not block; it rethrows an
                // exception stored in it, which is how a failed write reaches the catch.
                try {
                    done.waitForFinished();
                } catch (const std::exception& e) {
                    MessageBar::show(
                        this, QStringLiteral("Error logging purchase: ") + Kit::errorText(e));
                    return;
                }
                // Reached after a successful write only. On failure the form keeps everything
                // typed, so the user can try again.
                _resetForm();
                MessageBar::show(
                    this, QStringLiteral("Purchase logged successfully! / تم حفظ الفاتورة بنجاح"));
            });
            return saved;
        });
}

FormDialog* PurchasesScreen::_showNewSupplierDialog() {
    FormDialog* dialog = openSupplierDialog(
        this, _state,
        {QStringLiteral("New Supplier / مورد جديد"), QStringLiteral("Name * / الاسم"),
         QStringLiteral("Phone / الهاتف"), QStringLiteral("Email / البريد الإلكتروني"),
         QStringLiteral("Address / العنوان"), QStringLiteral("Save / حفظ"),
         QStringLiteral("Cancel / إلغاء")},
        std::nullopt, [this](qint64 id, const QString& name) {
            // The reload that ends the write already holds the new supplier.
            _selectedSupplierId = id;
            // _redraw looks up the id set just before and writes the supplier's name into the
            // field, so the order of these two lines matters.
            _redraw();
            MessageBar::show(this,
                             QStringLiteral("Supplier '") + name +
                                 QStringLiteral("' added successfully! / تم إضافة المورد بنجاح"));
        });
    dialog->setFailurePrefix(QStringLiteral("Error: "));
    return dialog;
}

// Stores a new item under a freshly generated barcode. The item is not put into the bill: it still
// has to be chosen in a row afterwards.
FormDialog* PurchasesScreen::_showNewItemDialog() {
    auto* dialog =
        new FormDialog(this, QStringLiteral("New Retail Item / صنف جديد"),
                       QStringLiteral("Save / حفظ"), QStringLiteral("Cancel / إلغاء"), {});
    dialog->setObjectName(QStringLiteral("NewItemDialog"));
    auto* category =
        new ChoiceField(QStringLiteral("Category *"), QStringLiteral("newItemCategory"));
    // The ids are wrapped as qlonglong both in the entries and in the preset below, so that the
    // two hold the same type when compared.
    QList<std::pair<QString, QVariant>> categories;
    for (const Category& c : _state.categories)
        categories.append({c.name, qlonglong(c.id.value_or(0))});
    category->setEntries(categories);
    // The best-selling category first (the state keeps them in that order).
    category->setValue(
        _state.categories.isEmpty()
            ? std::nullopt
            : std::optional<QVariant>(qlonglong(_state.categories.front().id.value_or(0))));
    auto* name = new TextField(QStringLiteral("Name * / الاسم"), QStringLiteral("newItemName"));
    auto* cost = new NumberField(QStringLiteral("Cost Price * / سعر التكلفة"),
                                 QStringLiteral("newItemCost"));
    auto* price = new NumberField(QStringLiteral("Selling Price * / سعر البيع"),
                                  QStringLiteral("newItemPrice"));
    auto* unit = new ChoiceField(QStringLiteral("Unit * / الوحدة"), QStringLiteral("newItemUnit"));
    QList<std::pair<QString, QVariant>> units;
    for (const QString& u : kUnits) units.append({u, u});
    unit->setEntries(units);
    unit->setValue(QStringLiteral("Pcs"));
    for (QWidget* f : std::initializer_list<QWidget*>{category, name, cost, price, unit}) {
        dialog->body()->addWidget(f);
    }
    // The field pointers are captured by value because the dialog is merely opened here, and its
    // action runs long after this method has returned.
    dialog->setAction([this, dialog, category, name, cost, price, unit]() -> QFuture<void> {
        // With no categories in the state the field starts without a value. This check keeps the
        // item below from being built from a missing category.
        if (name->trimmed().isEmpty() || !category->value()) {
            dialog->refuse(
                QStringLiteral("Name and category are required / الاسم والتصنيف مطلوبان"));
            return {};
        }
        const std::optional<double> costValue = priceOf(cost), priceValue = priceOf(price);
        // This tests whether there is a value, not whether it is zero, so a price of 0 passes
        // while a negative or unreadable one is refused.
        if (!costValue || !priceValue) {
            dialog->refuse(QStringLiteral("Enter prices of 0 or more / أدخل أسعاراً صفراً أو أكثر"));
            return {};
        }
        Item item(category->value()->toLongLong(), name->trimmed(), *priceValue, *costValue);
        item.unit = unit->value().value_or(QStringLiteral("Pcs")).toString();
        // Asked before generateNextBarcode is called, so a refused item does not request a
        // barcode.
        if (const std::optional<QString> refusal = AppState::newItemRefusal(item)) {
            dialog->refuse(*refusal);
            return {};
        }
        // The continuation runs in the context of the state and captures the state instead of the
        // screen, so storing the item does not depend on the screen or the dialog still being
        // there.
        AppState* state = &_state;
        // The continuation itself returns a future. unwrap() flattens the two, so `added` finishes
        // when the item has been stored and not when storing it has merely begun, and it carries a
        // failure of either step.
        QFuture<void> added = _state.generateNextBarcode()
                                  .then(state,
                                        [state, item](const QString& barcode) mutable {
                                            item.barcode = barcode;
                                            // The barcode 2000000012345 gives "SKU-012345"; a code
                                            // shorter than six characters is used whole.
                                            item.sku = QStringLiteral("SKU-") + barcode.right(6);
                                            return state->addMenuItem(item);
                                        })
                                  .unwrap();
        const QString itemName = item.name;
        onFinished(added, this, [this, itemName](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (...) {
                return;  // the dialog shows it
            }
            MessageBar::show(
                this, QStringLiteral("Added ") + itemName + QStringLiteral(" successfully!"));
        });
        // The dialog receives the same future that the message above listens to, so a failure is
        // reported by the dialog and a success on the screen.
        return added;
    });
    dialog->open();
    return dialog;
}

// ---- Log ------------------------------------------------------------------------------------

QWidget* PurchasesScreen::_buildLogSection() {
    auto* log = new QWidget;
    auto* column = new QVBoxLayout(log);
    column->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(
        Kit::label(QStringLiteral("Purchase Logs / فواتير المشتريات"), Kit::TextRole::Heading), 1);
    auto* range = Kit::iconButton(Icon::Calendar, QStringLiteral("Period"),
                                  QStringLiteral("purchasePeriodButton"));
    connect(range, &QToolButton::clicked, this, &PurchasesScreen::_selectDateRange);
    head->addWidget(range);
    column->addLayout(head);
    _period = Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("purchasePeriod"));
    column->addWidget(_period);

    _log = new DataTable;
    _log->setObjectName(QStringLiteral("purchaseLog"));
    _log->setEmptyText(QStringLiteral("No purchases logged / لا يوجد فواتير شراء"));
    _log->setRowHeight(72);
    // The column functions read the records by row number whenever a cell is needed and keep no
    // copy. The table's row count must therefore match the records, which is why the callback
    // given to _logData resets the rows.
    TableColumn what = TableColumn::textColumn(QStringLiteral("Purchase"), 240, [this](int r) {
        const Purchase& p = _logData.records().at(r);
        QString text = p.supplier_name.value_or(QStringLiteral("General Supplier")) + u'\n' +
                       finance::dateTimeText(p.created_at) + QStringLiteral(" | Paid: ") +
                       SF::plainNumber(p.amount_paid) + QStringLiteral(" | Due: ") +
                       SF::plainNumber(p.due_amount);
        // Only the first line of the notes is taken, so long notes add a single line to the row.
        if (p.notes && !p.notes->isEmpty()) text += u'\n' + p.notes->section(u'\n', 0, 0);
        return text;
    });
    TableColumn total = TableColumn::numberColumn(QStringLiteral("Total"), 120, [this](int r) {
        return SF::money(_logData.records().at(r).total_amount);
    });
    total.bold = true;
    _log->setColumns({what, total});
    // The fill is worked out from _openPurchaseId on request, so moving the highlight takes a
    // refresh of the rows and no further bookkeeping.
    _log->setRowBackground([this](int r) {
        return _logData.records().at(r).id == _openPurchaseId ? Theme::rowFill() : QColor();
    });
    connect(_log, &DataTable::rowClicked, this,
            [this](int r) { openPurchase(_logData.records().at(r).id.value_or(0)); });
    column->addWidget(_log, 1);

    // The lines and buttons of the purchase opened in the log.
    _openBox = new QFrame;
    Kit::setCardKind(_openBox, Kit::CardKind::Section);
    auto* box = new QVBoxLayout(_openBox);
    box->addWidget(Kit::label(QStringLiteral("Purchased Items:"), Kit::TextRole::Bold));
    _openLines = Kit::label(QString(), Kit::TextRole::Plain, QStringLiteral("purchaseLines"));
    _openLines->setWordWrap(true);
    box->addWidget(_openLines);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* edit = Kit::button(QStringLiteral("Edit Details / تعديل الفاتورة"),
                             Kit::ButtonVariant::Secondary, QStringLiteral("editPurchase"));
    connect(edit, &QPushButton::clicked, this, [this] {
        // The purchase is looked up at the click, so the dialog starts from the record as it is
        // now. If it has left the log meanwhile, nothing opens.
        if (const auto p = finance::findById(_logData.records(), _openPurchaseId))
            _showEditPurchaseDialog(*p);
    });
    auto* remove = Kit::button(QStringLiteral("Delete Purchase / حذف"), Kit::ButtonVariant::Danger,
                               QStringLiteral("deletePurchase"));
    connect(remove, &QPushButton::clicked, this, [this] {
        if (_openPurchaseId) _deletePurchase(*_openPurchaseId);
    });
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    box->addLayout(buttons);
    // Stays hidden until _showOpenPurchase finds a purchase to show in it.
    _openBox->hide();
    column->addWidget(_openBox);
    return log;
}

void PurchasesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _logData.ownerShown();
}

// Runs on every state change, also while the user is filling in the form. It must therefore leave
// unfinished input alone, and it rewrites a picker's text just when something is chosen there and
// the field does not have the focus.
void PurchasesScreen::_redraw() {
    _title->setText(Kit::pick(_state, QStringLiteral("Material Purchases Log / فواتير المشتريات"),
                              QStringLiteral("فواتير المشتريات والمواد الخام")));
    _sections->setTabTitles(
        Kit::pick(_state, QStringLiteral("Record Purchase"), QStringLiteral("تسجيل فاتورة")),
        Kit::pick(_state, QStringLiteral("Purchase Logs"), QStringLiteral("سجل الفواتير")));
    // The chosen supplier and account follow their records; one that is gone clears.
    _supplier->setItems(_state.suppliers);
    _account->setItems(_state.accounts);
    // What was typed but not picked stays as typed (it chooses nothing).
    if (_selectedSupplierId) {
        // A supplier that was renamed shows its new name, while one that is gone loses its id, so
        // _savePurchase asks for a supplier again.
        const auto supplier = finance::findById(_state.suppliers, _selectedSupplierId);
        if (!supplier) _selectedSupplierId.reset();
        // A field being edited is skipped, since setting its text would overwrite the typing and
        // move the cursor.
        if (!_supplier->lineEdit()->hasFocus()) {
            _supplier->lineEdit()->setText(supplier ? supplier->name : QString());
        }
    }
    if (_selectedAccountId) {
        const auto account = finance::findById(_state.accounts, _selectedAccountId);
        if (!account) _selectedAccountId.reset();
        if (!_account->lineEdit()->hasFocus()) {
            _account->lineEdit()->setText(account ? finance::accountOption(*account) : QString());
        }
    }
    _period->setText(_logData.periodText());
    _logData.stateChanged();
}

void PurchasesScreen::setPeriod(const QDate& first, const QDate& last) {
    _logData.setPeriod(first, last);
    _redraw();
}

void PurchasesScreen::_selectDateRange() {
    _logData.pick();
}

// Works as a toggle: with purchase 7 open, a click on 7 closes it and a click on 8 opens 8 in its
// place.
void PurchasesScreen::openPurchase(qint64 id) {
    _openPurchaseId = _openPurchaseId == id ? std::nullopt : std::optional<qint64>(id);
    // The records have not changed, just which one is highlighted, so the rows are refreshed and
    // not reset.
    _log->refreshRows();
    _showOpenPurchase();
}

void PurchasesScreen::_showOpenPurchase() {
    const std::optional<Purchase> p = finance::findById(_logData.records(), _openPurchaseId);
    // The purchase may have been deleted or fallen outside the period. Forgetting its id closes
    // the box and keeps it from opening by itself if the purchase comes back into the log.
    if (!p) _openPurchaseId.reset();
    _openBox->setVisible(p.has_value());
    if (!p) return;
    QStringList lines;
    for (const PurchaseItem& l : p->items) {
        // A packing is named as the item picker offered it, so "x 5" reads as five cartons.
        QString bought = l.ingredient_name;
        // A line bought by packing reads like "- Rice - Box (12 pcs) x 5". When the packing has no
        // name, the piece count alone still tells it from a line of single pieces.
        if (l.item_packing_id) {
            if (l.packing_name) bought += QStringLiteral(" - ") + *l.packing_name;
            bought +=
                QStringLiteral(" (") + SF::plainNumber(l.pcs_in_packing) + QStringLiteral(" pcs)");
        }
        lines << QStringLiteral("- ") + bought + QStringLiteral(" x ") + SF::quantity(l.quantity) +
                     QStringLiteral("    Cost: ") + SF::twoDecimals(l.unit_cost) +
                     QStringLiteral(" AED/ea");
    }
    _openLines->setText(lines.join(u'\n'));
}

// Changes the supplier, account, method, paid amount and notes of a logged purchase. Its lines and
// total cannot be changed here, so the stored total stays the basis for the paid limit and the due
// amount.
FormDialog* PurchasesScreen::_showEditPurchaseDialog(const Purchase& purchase) {
    auto* dialog = new FormDialog(this, QStringLiteral("Edit Purchase Details / تعديل الفاتورة"),
                                  QStringLiteral("Save Changes"), QStringLiteral("Cancel"), {},
                                  Kit::ButtonVariant::Primary, 400);
    dialog->setObjectName(QStringLiteral("EditPurchaseDialog"));
    auto* supplier = new ChoiceField(QStringLiteral("Supplier *"), QStringLiteral("editSupplier"));
    QList<std::pair<QString, QVariant>> suppliers;
    for (const Supplier& s : _state.suppliers)
        suppliers.append({s.name, qlonglong(s.id.value_or(0))});
    supplier->setEntries(suppliers);
    // A purchase without a supplier starts with the field unset, and saving is refused until one
    // is chosen.
    supplier->setValue(purchase.supplier_id
                           ? std::optional<QVariant>(qlonglong(*purchase.supplier_id))
                           : std::nullopt);
    auto* account =
        new ChoiceField(QStringLiteral("Paid From Account *"), QStringLiteral("editAccount"));
    account->setEntries(finance::accountEntries(_state.accounts, &finance::accountName));
    account->setValue(qlonglong(purchase.account_id));
    auto* mode = new ChoiceField(QStringLiteral("Payment Method *"), QStringLiteral("editMode"));
    mode->setEntries(finance::paymentModeEntries(finance::ModeTexts::Plain));
    mode->setValue(purchase.payment_method);
    auto* paid = new NumberField(QStringLiteral("Amount Paid *"), QStringLiteral("editPaid"));
    paid->setValue(purchase.amount_paid);
    auto* notes = new TextField(QStringLiteral("Notes"), QStringLiteral("editNotes"));
    notes->setText(purchase.notes.value_or(QString()));
    for (QWidget* f : std::initializer_list<QWidget*>{supplier, account, mode, paid, notes}) {
        dialog->body()->addWidget(f);
    }
    // The PIN is asked for on each save, before the input is checked. The inner function reads the
    // fields when it runs, after the PIN step, and a refusal leaves the dialog open with its
    // message.
    dialog->setAction([this, dialog, purchase, supplier, account, mode, paid, notes] {
        return afterSupervisorPin(
            dialog,
            [this, dialog, purchase, supplier, account, mode, paid, notes]() -> QFuture<void> {
                if (!supplier->value() || !account->value()) {
                    // The supplier is tested first, so when both are missing the message names the
                    // supplier.
                    dialog->refuse(finance::because(
                        QStringLiteral("Invalid inputs"),
                        supplier->value() ? finance::kChooseAccount : finance::kChooseSupplier));
                    return {};
                }
                const std::optional<double> amount =
                    finance::paidWithin(paid, purchase.total_amount);
                if (!amount) {
                    dialog->refuse(finance::kPaidRange);
                    return {};
                }
                Purchase edited = purchase;
                // The dialog changes none of the lines, so the record is handed over without them.
                edited.items.clear();
                edited.supplier_id = supplier->value()->toLongLong();
                // The copied name belongs to the old supplier. It is dropped before the lookup, so
                // it cannot stay beside the new id if the lookup finds nothing.
                edited.supplier_name.reset();
                if (const auto s = finance::findById(_state.suppliers, edited.supplier_id)) {
                    edited.supplier_name = s->name;
                }
                edited.amount_paid = *amount;
                // With a total of 200, raising the paid amount from 50 to 80 brings the due amount
                // from 150 to 120.
                edited.due_amount = std::max(0.0, purchase.total_amount - *amount);
                // "Credit" is not offered here: left unchosen, the stored method stays.
                edited.payment_method = mode->value().value_or(purchase.payment_method).toString();
                edited.account_id = account->value()->toLongLong();
                edited.notes = notes->trimmed();
                // What leaves the account beyond what the purchase already took from it.
                const double more =
                    edited.amount_paid -
                    (edited.account_id == purchase.account_id ? purchase.amount_paid : 0.0);
                // If 50 was paid and the amount becomes 80, the question is about 30 on the same
                // account, but about the full 80 on another one, which has paid nothing yet.
                // Lowering the amount on the same account makes `more` negative.
                return finance::whenConfirmed(
                    finance::askBeforeOverdraft(dialog, _state.accounts, edited.account_id, more),
                    dialog, [this, edited] { return _state.editMaterialPurchase(edited); });
            },
            [dialog] { dialog->refuse(kPinRequired); });
    });
    dialog->open();
    return dialog;
}

// Asks for the PIN first and for confirmation second, so the question appears to someone who has
// already been cleared to delete. The delete itself runs as the action of the confirmation dialog.
void PurchasesScreen::_deletePurchase(qint64 purchaseId) {
    afterSupervisorPin(
        this,
        [this, purchaseId] {
            auto* ask = ConfirmDialog::ask(
                this, QStringLiteral("Delete Purchase / حذف الفاتورة"),
                QStringLiteral("Are you sure? This will deduct purchase inventory stock and revert "
                               "supplier credit & account balances."),
                QStringLiteral("Delete"), QStringLiteral("Cancel"),
                [this, purchaseId] { return _state.deleteMaterialPurchase(purchaseId); });
            ask->setObjectName(QStringLiteral("DeletePurchaseDialog"));
            // The message waits for the dialog's done signal, so it does not appear when the
            // question is merely opened. The log is not touched here; it follows the state through
            // _redraw.
            connect(ask, &FormDialog::done, this, [this] {
                MessageBar::show(this, QStringLiteral("Purchase deleted successfully / تم حذف "
                                                      "فاتورة المشتريات"));
            });
            // The PIN step has nothing further to wait for, because the confirmation dialog holds
            // the future of the delete.
            return QFuture<void>();
        },
        [this] { MessageBar::show(this, kPinRequired); });
}
