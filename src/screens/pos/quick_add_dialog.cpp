#include "quick_add_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "pos_ui.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/icons.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

QLineEdit* field(const QString& objectName, QWidget* parent, bool number) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(objectName);
    if (number) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return f;
}

QWidget* labelled(const QString& text, QWidget* input, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(
        pos::label(text, QString(), QStringLiteral("color: rgba(255, 255, 255, 170);"), box));
    column->addWidget(input);
    return box;
}

}  // namespace

QString QuickAddDialog::skuFor(const QString& code) {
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
    const bool ar = pos::arabic(state);
    const auto tr = [ar](const char* en, const char* arText) {
        return ar ? QString::fromUtf8(arText) : QString::fromUtf8(en);
    };

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(card());
    icon->setPixmap(Icons::pixmap(Icon::Add, Theme::secondary(), 26));
    titleRow->addWidget(icon);
    titleRow->addWidget(pos::title(tr("Quick Add Missing Item", "إضافة سريعة للصنف"), card()), 1);
    cardLayout()->addLayout(titleRow);

    auto* barcode = field(QStringLiteral("quickAddBarcode"), card(), false);
    barcode->setText(code);
    barcode->setReadOnly(true);
    barcode->setFocusPolicy(Qt::NoFocus);
    cardLayout()->addWidget(labelled(QStringLiteral("Barcode / باركود"), barcode, card()));
    cardLayout()->addWidget(labelled(tr("Item Name *", "اسم الصنف *"), _name, card()));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(labelled(tr("Cost Price *", "سعر التكلفة *"), _cost, card()), 0, 0);
    grid->addWidget(labelled(tr("Selling Price *", "سعر البيع *"), _price, card()), 0, 1);
    _stock->setText(QStringLiteral("10.0"));
    grid->addWidget(labelled(tr("Current Stock *", "المخزون الحالي *"), _stock, card()), 1, 0);
    _unit->setObjectName(QStringLiteral("quickAddUnit"));
    for (const QString& u : Item::units()) _unit->addItem(u, u);
    _unit->setCurrentIndex(_unit->findData(weighed ? QStringLiteral("Kg") : QStringLiteral("Pcs")));
    grid->addWidget(labelled(tr("Unit", "الوحدة"), _unit, card()), 1, 1);
    cardLayout()->addLayout(grid);

    _category->setObjectName(QStringLiteral("quickAddCategory"));
    for (const Category& c : state.categories) _category->addItem(c.name, c.id.value_or(0));
    if (state.categories.isEmpty()) _category->addItem(QStringLiteral("—"), 1);
    cardLayout()->addWidget(labelled(tr("Category", "الفئة"), _category, card()));

    _weighed->setObjectName(QStringLiteral("quickAddWeighed"));
    _weighed->setText(tr("Scale / Weighted Item", "صنف ميزان (وزن)"));
    _weighed->setChecked(weighed);
    _weighed->setFocusPolicy(Qt::NoFocus);
    connect(_weighed, &QCheckBox::toggled, this, [this](bool on) {
        if (on) _unit->setCurrentIndex(_unit->findData(QStringLiteral("Kg")));
    });
    cardLayout()->addWidget(_weighed);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel =
        pos::button(tr("Cancel", "إلغاء"), QStringLiteral("quickAddCancel"), QColor(), card());
    _saveButton = pos::button(tr("Save & Add", "حفظ وإضافة"), QStringLiteral("quickAddSave"),
                              Theme::secondary(), card());
    actions->addWidget(cancel);
    actions->addWidget(_saveButton);
    cardLayout()->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(_saveButton, &QPushButton::clicked, this, &QuickAddDialog::_save);
    if (onClosed) connect(this, &QDialog::finished, this, [onClosed] { onClosed(); });
    QTimer::singleShot(0, _name, [n = _name] { n->setFocus(); });
}

void QuickAddDialog::_save() {
    if (_saving) return;
    const QString name = _name->text().trimmed();
    const double cost = pos::parseNumberOr(_cost->text(), -1.0);
    const double price = pos::parseNumberOr(_price->text(), -1.0);
    const double stock = pos::parseNumberOr(_stock->text(), 0.0);
    if (name.isEmpty() || cost < 0 || price < 0) {
        MessageBar::show(
            this,
            pos::pick(_state, QStringLiteral("Please fill in all required fields correctly"),
                      QStringLiteral("الرجاء تعبئة جميع الحقول المطلوبة بشكل صحيح")),
            Theme::error());
        return;
    }
    Item item(_category->currentData().toLongLong(), name, price, cost);
    item.is_available = true;
    item.barcode = _code;
    item.stock = stock;
    item.unit = _unit->currentData().toString();
    item.sku = skuFor(_code);
    item.low_stock_alert = 0;
    item.is_weighted = _weighed->isChecked();

    // One save at a time, so the item is not stored twice.
    _saving = true;
    _saveButton->setEnabled(false);
    AppState& state = _state;
    const QString code = _code;
    // The stored item is read back from the store by its barcode: after the reload only the
    // first page of the catalogue is loaded, so the new item is rarely among the loaded ones.
    auto stored = state.addMenuItem(item)
                      .then(&state,
                            [&state, code] {
                                return state.onStoreWorker([code] {
                                    return DatabaseHelper::instance().findItemByBarcode(code);
                                });
                            })
                      .unwrap();
    onFinished(stored, this, [this](QFuture<std::optional<Item>> done) {
        try {
            const std::optional<Item> found = done.result();
            if (found) _state.addToCart(*found);
            accept();
        } catch (const std::exception& e) {
            _saving = false;
            _saveButton->setEnabled(true);
            MessageBar::show(this, QString::fromUtf8(e.what()));
        }
    });
}
