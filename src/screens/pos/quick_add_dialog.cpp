/*
 * Asks for the details of an item whose scanned code is to be stored, saves it through AppState
 * and puts the stored item into the cart. The constructor fills in defaults from the code and the
 * weighed flag. The save button runs _save(), which checks the fields, starts the store operation
 * and returns its future to the button. The cart is filled and the dialog accepted only once that
 * operation has finished; a failure shows its message and leaves the dialog open with the entries
 * intact.
 */
#include "quick_add_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "pos_text.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

QLineEdit* field(const QString& objectName, QWidget* parent, bool number) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(objectName);
    // The hint only suggests a number keyboard to input methods; it does not restrict what can be
    // typed, so _save() still has to parse the text.
    if (number) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return f;
}

QWidget* labelled(const QString& text, QWidget* input, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(pos::look(Kit::label(text, Kit::TextRole::Plain, QString(), box), "dim"));
    // Adding the input to this layout makes the box its parent, whatever parent it was created
    // with.
    column->addWidget(input);
    return box;
}

}  // namespace

QString QuickAddDialog::skuFor(const QString& code) {
    // A long code gives its last six characters, so "6291041500213" becomes "SKU-500213"; a code
    // of six or fewer is used whole, so "123" becomes "SKU-123".
    return QStringLiteral("SKU-") + (code.size() > 6 ? code.right(6) : code);
}

QuickAddDialog::QuickAddDialog(AppState& state, QWidget* anyWidgetInWindow, const QString& code,
                               bool weighed, std::function<void()> onClosed)
    : CardDialog(anyWidgetInWindow, false, 500),
      _state(state),
      _code(code),
      _name(field(QStringLiteral("quickAddName"), card(), false)),
      _cost(field(QStringLiteral("quickAddCost"), card(), true)),
      _price(field(QStringLiteral("quickAddPrice"), card(), true)),
      _stock(field(QStringLiteral("quickAddStock"), card(), true)),
      _unit(new QComboBox(card())),
      _category(new QComboBox(card())),
      _weighed(new QCheckBox(card())),
      _saveButton(nullptr) {
    setObjectName(QStringLiteral("quickAddDialog"));

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(card());
    icon->setPixmap(Icons::pixmap(Icon::Add, Theme::secondary(), 26));
    titleRow->addWidget(icon);
    auto* title = Kit::label(Kit::pick(state, QStringLiteral("Quick Add Missing Item"),
                                       QStringLiteral("إضافة سريعة للصنف")),
                             Kit::TextRole::Heading, QStringLiteral("dialogTitle"), card());
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    cardLayout()->addLayout(titleRow);

    auto* barcode = field(QStringLiteral("quickAddBarcode"), card(), false);
    barcode->setText(code);
    // The code is shown for checking only. _save() takes it from _code, not from this field.
    barcode->setReadOnly(true);
    barcode->setFocusPolicy(Qt::NoFocus);
    cardLayout()->addWidget(labelled(QStringLiteral("Barcode / باركود"), barcode, card()));
    cardLayout()->addWidget(
        labelled(Kit::pick(state, QStringLiteral("Item Name *"), QStringLiteral("اسم الصنف *")),
                 _name, card()));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(
        labelled(Kit::pick(state, QStringLiteral("Cost Price *"), QStringLiteral("سعر التكلفة *")),
                 _cost, card()),
        0, 0);
    grid->addWidget(
        labelled(Kit::pick(state, QStringLiteral("Selling Price *"), QStringLiteral("سعر البيع *")),
                 _price, card()),
        0, 1);
    _stock->setText(QStringLiteral("10.0"));
    grid->addWidget(labelled(Kit::pick(state, QStringLiteral("Current Stock *"),
                                       QStringLiteral("المخزون الحالي *")),
                             _stock, card()),
                    1, 0);
    _unit->setObjectName(QStringLiteral("quickAddUnit"));
    for (const QString& u : Item::units()) _unit->addItem(u, u);
    // Picks the entry by its data. findData() returns -1 for a unit that is not in the list, which
    // would leave nothing selected, so Item::units() needs to contain both names.
    _unit->setCurrentIndex(_unit->findData(weighed ? QStringLiteral("Kg") : QStringLiteral("Pcs")));
    grid->addWidget(
        labelled(Kit::pick(state, QStringLiteral("Unit"), QStringLiteral("الوحدة")), _unit, card()),
        1, 1);
    cardLayout()->addLayout(grid);

    _category->setObjectName(QStringLiteral("quickAddCategory"));
    for (const Category& c : state.categories) _category->addItem(c.name, c.id.value_or(0));
    // With no categories loaded, the dash is the only entry and _save() gets 1 as the category id.
    if (state.categories.isEmpty()) _category->addItem(QStringLiteral("—"), 1);
    cardLayout()->addWidget(labelled(
        Kit::pick(state, QStringLiteral("Category"), QStringLiteral("الفئة")), _category, card()));

    _weighed->setObjectName(QStringLiteral("quickAddWeighed"));
    _weighed->setText(Kit::pick(state, QStringLiteral("Scale / Weighted Item"),
                                QStringLiteral("صنف ميزان (وزن)")));
    _weighed->setChecked(weighed);
    _weighed->setFocusPolicy(Qt::NoFocus);
    // Ticking the box moves the unit to Kg, but unticking leaves the unit as it is, and the
    // cashier can still pick another one. Connected after setChecked(), so the starting state does
    // not trigger it.
    connect(_weighed, &QCheckBox::toggled, this, [this](bool on) {
        if (on) _unit->setCurrentIndex(_unit->findData(QStringLiteral("Kg")));
    });
    cardLayout()->addWidget(_weighed);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = pos::untabbed(
        Kit::button(Kit::pick(state, QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
                    Kit::ButtonVariant::Plain, QStringLiteral("quickAddCancel"), card()));
    // One save at a time, so the item is not stored twice.
    _saveButton = pos::untabbed(
        new BusyButton(Kit::pick(state, QStringLiteral("Save & Add"), QStringLiteral("حفظ وإضافة")),
                       Kit::ButtonVariant::Success, QStringLiteral("quickAddSave"), card()));
    actions->addWidget(cancel);
    actions->addWidget(_saveButton);
    cardLayout()->addLayout(actions);
    // The qualified call goes straight to QDialog and skips any override of reject().
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    _saveButton->setAction([this] { return _save(); });
    // finished() is emitted after accepting as well as rejecting, so the callback runs whichever
    // way the dialog is closed.
    if (onClosed) connect(this, &QDialog::finished, this, [onClosed] { onClosed(); });
    // The focus is set from the event loop, after the constructor has returned. The field is the
    // timer's context, so the call is dropped if it is destroyed first.
    QTimer::singleShot(0, _name, [n = _name] { n->setFocus(); });
}

QFuture<void> QuickAddDialog::_save() {
    const QString name = _name->text().trimmed();
    // Empty or unreadable cost and price become -1 and fail the check below, while an entered 0
    // passes. Unreadable stock does not block the save and counts as 0.
    const double cost = pos::parseNumberOr(_cost->text(), -1.0);
    const double price = pos::parseNumberOr(_price->text(), -1.0);
    const double stock = pos::parseNumberOr(_stock->text(), 0.0);
    if (name.isEmpty() || cost < 0 || price < 0) {
        MessageBar::show(
            this,
            Kit::pick(_state, QStringLiteral("Please fill in all required fields correctly"),
                      QStringLiteral("الرجاء تعبئة جميع الحقول المطلوبة بشكل صحيح")),
            Theme::error());
        // Nothing was started; a default-constructed future already counts as finished.
        return {};
    }
    Item item(_category->currentData().toLongLong(), name, price, cost);
    item.is_available = true;
    item.barcode = _code;
    item.stock = stock;
    item.unit = _unit->currentData().toString();
    item.sku = skuFor(_code);
    item.low_stock_alert = 0;
    item.is_weighted = _weighed->isChecked();

    const QFuture<std::optional<Item>> stored = _state.quickAddItem(item);
    // With this dialog as the context, the handler is tied to its lifetime. result() throws again
    // what the operation threw, so it has to be read inside the try block.
    onFinished(stored, this, [this](QFuture<std::optional<Item>> done) {
        try {
            const std::optional<Item> found = done.result();
            // The stored item is added, not the one built above. When none comes back the cart is
            // left alone, yet the dialog still closes. Adding before accept() means the onClosed
            // callback runs after the cart was called.
            if (found) _state.addToCart(*found);
            accept();
        } catch (const std::exception& e) {
            MessageBar::show(this, QString::fromUtf8(e.what()));
        }
    });
    // The same operation without its result, for the button's action to follow.
    return QFuture<void>(stored);
}
