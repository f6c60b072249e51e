/*
 * Edits one retail item: the constructor loads it, or the defaults of a new one, into the fields,
 * and _saveItem() checks them, builds a full Item and writes it through AppState. _hasSizes
 * decides which half of the form counts, one price and cost or three of each, for both what is
 * shown and what is saved. The texts of stock and costs as opened are remembered, so that saving
 * can tell an edited figure from an untouched one. The signals are connected after the fields are
 * filled, so opening an item does not set off the reactions meant for the user's changes.
 */
#include "item_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "inventory_ui.h"
#include "models/record_fields.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/field_combo.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/toggle_switch.h"

namespace {

// An absent value gives an empty field, which keeps a size that is not offered apart from one
// priced at 0.
QString plain(std::optional<double> v) {
    return v ? StringFormatter::plainNumber(*v) : QString();
}

// Two fields side by side.
QHBoxLayout* pair(QWidget* a, QWidget* b) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(a, 1);
    row->addWidget(b, 1);
    return row;
}

QWidget* captioned(const QString& caption, QWidget* editor) {
    return new LabelledField(caption, editor);
}

}  // namespace

// The profit as a share of the price, not of the cost: price 20 and cost 15 give 25. A price of 0
// or less gives 0, which avoids dividing by zero, and a cost above the price gives a negative
// margin.
double ItemDialog::margin(double price, double cost) {
    return price > 0 ? (price - cost) / price * 100.0 : 0.0;
}

ItemDialog::ItemDialog(AppState& state, QWidget* anyWidgetInWindow, const std::optional<Item>& item)
    : FormDialog(anyWidgetInWindow,
                 item ? QStringLiteral("Edit Retail Item") : QStringLiteral("Add Retail Item"),
                 QStringLiteral("Save"), QStringLiteral("Cancel"), {}, Kit::ButtonVariant::Primary,
                 600),
      _state(state),
      _item(item),
      _category(new FieldComboBox),
      itemNameCtrl(new TextField(QStringLiteral("Item Name *"), QStringLiteral("itemNameCtrl"))),
      barcodeCtrl(new TextField(QStringLiteral("Barcode (Blank for auto-gen)"),
                                QStringLiteral("barcodeCtrl"))),
      skuCtrl(new TextField(QStringLiteral("SKU"), QStringLiteral("skuCtrl"))),
      _sizesSwitch(new ToggleSwitch),
      _sizesBox(new QWidget),
      _priceBox(new QWidget),
      priceCtrl(
          new NumberField(QStringLiteral("Sales Price (AED) *"), QStringLiteral("priceCtrl"))),
      costCtrl(new NumberField(QStringLiteral("Cost Price (AED) *"), QStringLiteral("costCtrl"))),
      priceSmallCtrl(
          new NumberField(QStringLiteral("Small Price (AED) *"), QStringLiteral("priceSmallCtrl"))),
      priceMediumCtrl(new NumberField(QStringLiteral("Medium Price (AED) *"),
                                      QStringLiteral("priceMediumCtrl"))),
      priceLargeCtrl(
          new NumberField(QStringLiteral("Large Price (AED) *"), QStringLiteral("priceLargeCtrl"))),
      costSmallCtrl(
          new NumberField(QStringLiteral("Small Cost (AED)"), QStringLiteral("costSmallCtrl"))),
      costMediumCtrl(
          new NumberField(QStringLiteral("Medium Cost (AED)"), QStringLiteral("costMediumCtrl"))),
      costLargeCtrl(
          new NumberField(QStringLiteral("Large Cost (AED)"), QStringLiteral("costLargeCtrl"))),
      _margin(Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("itemMargin"))),
      stockCtrl(new NumberField(QStringLiteral("Current Stock"), QStringLiteral("stockCtrl"))),
      _unit(new FieldComboBox),
      lowStockAlertCtrl(new NumberField(QStringLiteral("Low Stock Alert Level"),
                                        QStringLiteral("lowStockAlertCtrl"))),
      _weighted(new QCheckBox(QStringLiteral("Scale / Weighted Item"))),
      _supplier(new FieldComboBox) {
    setDismissible(false);
    _category->setObjectName(QStringLiteral("itemCategory"));
    _unit->setObjectName(QStringLiteral("itemUnit"));
    _supplier->setObjectName(QStringLiteral("itemSupplier"));
    _weighted->setObjectName(QStringLiteral("itemWeighted"));
    _sizesSwitch->setObjectName(QStringLiteral("itemHasSizes"));

    // Opening: the item's values, or those of a new one.
    for (const Category& c : state.categories) _category->addItem(c.name, QVariant(*c.id));
    // A new item starts in the first category. With no categories at all there is nothing to
    // select, and _saveItem() refuses until one exists.
    if (item) {
        editorCategoryId = item->category_id;
    } else if (!state.categories.isEmpty()) {
        editorCategoryId = state.categories.first().id;
    }
    int categoryIndex = editorCategoryId ? _category->findData(QVariant(*editorCategoryId)) : -1;
    if (editorCategoryId && categoryIndex < 0) {
        // A category not in the list (deleted meanwhile) still shows what is stored.
        _category->addItem(QStringLiteral("#%1").arg(*editorCategoryId),
                           QVariant(*editorCategoryId));
        categoryIndex = _category->count() - 1;
    }
    _category->setCurrentIndex(categoryIndex);
    // `activated` fires for the user's choice alone, so setting the index from code leaves
    // editorCategoryId as it is.
    connect(_category, &QComboBox::activated, this,
            [this](int index) { editorCategoryId = _category->itemData(index).toLongLong(); });

    itemNameCtrl->setText(item ? item->name : QString());
    priceCtrl->setText(item ? StringFormatter::plainNumber(item->price) : QString());
    costCtrl->setText(item ? StringFormatter::plainNumber(item->cost) : QString());
    _image = item ? item->image.value_or(QString()) : QString();
    // One size price is enough to open the item in sizes mode; size costs alone are not. Presence
    // counts here, not the amount, so a stored price of 0 still marks a size.
    _hasSizes = item && (item->price_small || item->price_medium || item->price_large);
    if (item) {
        priceSmallCtrl->setText(plain(item->price_small));
        priceMediumCtrl->setText(plain(item->price_medium));
        priceLargeCtrl->setText(plain(item->price_large));
        costSmallCtrl->setText(plain(item->cost_small));
        costMediumCtrl->setText(plain(item->cost_medium));
        costLargeCtrl->setText(plain(item->cost_large));
        barcodeCtrl->setText(item->barcode.value_or(QString()));
        skuCtrl->setText(item->sku);
    }
    stockCtrl->setText(StringFormatter::plainNumber(item ? item->stock : 0.0));
    lowStockAlertCtrl->setText(StringFormatter::plainNumber(item ? item->low_stock_alert : 0.0));
    QStringList units = Item::units();
    const QString unit = item ? item->unit : QStringLiteral("Pcs");
    // setCurrentText() picks an entry by its text, so a stored unit outside the usual list is
    // added first. Otherwise another unit could stay selected and be saved in its place.
    if (!units.contains(unit)) units << unit;
    _unit->addItems(units);
    _unit->setCurrentText(unit);
    _weighted->setChecked(item && item->is_weighted);
    // The first entry carries an invalid QVariant, which _saveItem() reads as no supplier. It must
    // stay at index 0, the index used below when the item has none.
    _supplier->addItem(QStringLiteral("No Supplier / لا يوجد"), QVariant());
    for (const Supplier& s : state.suppliers) _supplier->addItem(s.name, fields::of(s.id));
    // A new item is given the first supplier of the list, while an existing one without a supplier
    // stays without.
    const std::optional<qint64> supplier =
        item ? item->supplier_id
             : (state.suppliers.isEmpty() ? std::nullopt
                                          : std::optional<qint64>(state.suppliers.first().id));
    int supplierIndex = supplier ? _supplier->findData(QVariant(*supplier)) : 0;
    // A stored supplier that is no longer in the list is shown by its number, so that saving does
    // not drop the link.
    if (supplierIndex < 0) {
        _supplier->addItem(QStringLiteral("#%1").arg(*supplier), QVariant(*supplier));
        supplierIndex = _supplier->count() - 1;
    }
    _supplier->setCurrentIndex(supplierIndex);
    // These copies must be taken after the fields are filled and before the user can type. They
    // hold texts and not numbers, so _saveItem() compares what stands in the field with what stood
    // there at opening.
    _openedStock = stockCtrl->text();
    // _saveItem() gathers the costs in this same order, and the two lists are compared place by
    // place, so a change to one loop needs the same change in the other.
    for (NumberField* f : {costCtrl, costSmallCtrl, costMediumCtrl, costLargeCtrl}) {
        _openedCosts << f->text();
    }
    _openedSizes = _hasSizes;

    // Layout.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    column->addWidget(captioned(QStringLiteral("Category *"), _category));
    column->addWidget(itemNameCtrl);
    auto* barcodeRow = new QHBoxLayout;
    barcodeRow->addWidget(barcodeCtrl, 1);
    auto* generate = Kit::iconButton(Icon::Refresh, QStringLiteral("Auto-Generate Barcode ID"),
                                     QStringLiteral("itemGenerateBarcode"));
    connect(generate, &QToolButton::clicked, this, &ItemDialog::_generateBarcode);
    barcodeRow->addWidget(generate, 0, Qt::AlignBottom);
    column->addLayout(barcodeRow);
    column->addWidget(skuCtrl);
    auto* sizesRow = new QHBoxLayout;
    sizesRow->addWidget(
        Kit::label(QStringLiteral("Has Multiple Sizes / له مقاسات متعددة"), Kit::TextRole::Bold),
        1);
    sizesRow->addWidget(_sizesSwitch);
    column->addLayout(sizesRow);

    auto* sizes = new QVBoxLayout(_sizesBox);
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->setSpacing(12);
    sizes->addLayout(pair(priceSmallCtrl, costSmallCtrl));
    sizes->addLayout(pair(priceMediumCtrl, costMediumCtrl));
    sizes->addLayout(pair(priceLargeCtrl, costLargeCtrl));
    column->addWidget(_sizesBox);
    auto* prices = new QVBoxLayout(_priceBox);
    prices->setContentsMargins(0, 0, 0, 0);
    prices->setSpacing(8);
    prices->addLayout(pair(priceCtrl, costCtrl));
    auto* marginRow = new QHBoxLayout;
    marginRow->addWidget(Kit::label(QStringLiteral("Gross Profit Margin:"), Kit::TextRole::Muted));
    marginRow->addWidget(_margin);
    marginRow->addStretch();
    prices->addLayout(marginRow);
    column->addWidget(_priceBox);
    column->addLayout(pair(stockCtrl, captioned(QStringLiteral("Unit"), _unit)));
    column->addWidget(lowStockAlertCtrl);
    column->addWidget(_weighted);
    column->addWidget(captioned(QStringLiteral("Supplier"), _supplier));
    column->addStretch();

    // The minimum height set below is the content's height plus 4, but no more than the window's
    // height less 200, and that cap never falls below 200. Content of 800 in a window of 700 gives
    // 500, and the rest is scrolled to.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("itemDialogScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // Taller than the window: the content scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height() + 4,
                                  qMax(200, anyWidgetInWindow->window()->height() - 200)));
    body()->addWidget(scroll);
    setAction([this] { return _saveItem(); });

    // Set before the signal is connected, so _applySizes() does not run from here; it is called
    // once below, when everything is in place.
    _sizesSwitch->setChecked(_hasSizes);
    connect(_sizesSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        _hasSizes = on;
        _applySizes();
    });
    connect(priceCtrl->edit(), &QLineEdit::textChanged, this, &ItemDialog::_updateMargin);
    connect(costCtrl->edit(), &QLineEdit::textChanged, this, &ItemDialog::_updateMargin);
    // Ticking the box moves the unit to Kg, but clearing it leaves the unit alone. The stored tick
    // was set before this connection, so a weighted item kept in another unit opens with that
    // unit.
    connect(_weighted, &QCheckBox::toggled, this, [this](bool on) {
        if (on) _unit->setCurrentText(QStringLiteral("Kg"));
    });
    // The first display has to be asked for, since the fields were filled before their signals
    // were connected. finishDialog() comes last because it looks for the last field in the focus
    // chain.
    _applySizes();
    _updateMargin();
    inventory::finishDialog(this, QStringLiteral("itemDialog"), QStringLiteral("itemCancel"),
                            QStringLiteral("itemSave"));
}

QString ItemDialog::marginText() const {
    return _margin->text();
}

// The hidden half keeps its texts, so switching back and forth loses nothing; _saveItem() takes
// prices and costs from the half in use.
void ItemDialog::_applySizes() {
    _sizesBox->setVisible(_hasSizes);
    _priceBox->setVisible(!_hasSizes);
}

// A field without a value counts as 0, so an empty price shows 0.0% in red. Price 20 with cost 12
// gives 40.0% in green, and with cost 15 it gives 25.0% in amber. The thresholds stand twice
// below, for the level and for the tone, and must change together.
void ItemDialog::_updateMargin() {
    const double m = margin(priceCtrl->valueOr(0.0), costCtrl->valueOr(0.0));
    _margin->setText(QString::number(m, 'f', 1) + u'%');
    // "level" tells the tests what the colour says.
    Kit::restyle(_margin, "level",
                 m >= 30 ? QStringLiteral("good")
                 : m > 0 ? QStringLiteral("warning")
                         : QStringLiteral("bad"));
    Kit::setTone(_margin, m >= 30 ? Kit::Tone::Green : m > 0 ? Kit::Tone::Amber : Kit::Tone::Red);
}

void ItemDialog::_generateBarcode() {
    onFinished(_state.generateNextBarcode(), this, [this](QFuture<QString> done) {
        try {
            // result() rethrows a failure, which then goes to the dialog's error line. On success
            // the barcode replaces the text in the field and reaches the item when the form is
            // saved.
            barcodeCtrl->setText(done.result());
        } catch (const std::exception& e) {
            refuse(Kit::errorText(e));
        }
    });
}

// Works in three steps: refuse what cannot be saved, copy the fields into `after`, then write.
// Nothing reaches the store before the checks have passed, so a refusal leaves the item as it was.
QFuture<void> ItemDialog::_saveItem() {
    // Shows the text and hands back an empty future, so that each check can refuse and leave in
    // one statement.
    const auto refuse = [this](const QString& text) {
        this->refuse(text);
        return QFuture<void>();
    };
    const QString name = itemNameCtrl->trimmed();
    if (name.isEmpty()) {
        return refuse(QStringLiteral("Enter the item's name / أدخل اسم الصنف"));
    }
    if (!editorCategoryId) {
        return refuse(
            QStringLiteral("Add a category first: every item belongs to one / أضف "
                           "تصنيفاً أولاً: كل صنف ينتمي إلى تصنيف"));
    }
    // Numbers are read as typed: a typo is refused, never stored as 0.
    struct Checked {
        NumberField* field;
        const char* en;
        const char* ar;
    };
    QList<Checked> numbers;
    // The half that is hidden is left out, so a typing mistake there cannot block saving with a
    // message about a field the user does not see.
    if (_hasSizes) {
        numbers = {{priceSmallCtrl, "Small price", "سعر الحجم الصغير"},
                   {costSmallCtrl, "Small cost", "تكلفة الحجم الصغير"},
                   {priceMediumCtrl, "Medium price", "سعر الحجم المتوسط"},
                   {costMediumCtrl, "Medium cost", "تكلفة الحجم المتوسط"},
                   {priceLargeCtrl, "Large price", "سعر الحجم الكبير"},
                   {costLargeCtrl, "Large cost", "تكلفة الحجم الكبير"}};
    } else {
        numbers = {{priceCtrl, "Sales price", "سعر البيع"},
                   {costCtrl, "Cost price", "سعر التكلفة"}};
    }
    numbers += {{stockCtrl, "Current stock", "المخزون الحالي"},
                {lowStockAlertCtrl, "Low stock alert level", "حد تنبيه المخزون"}};
    // Must run before the values are read below, where an absent number becomes 0 or an unset
    // size. The first unreadable field is the one reported.
    for (const Checked& n : numbers) {
        if (n.field->isUnreadable()) {
            return refuse(
                n.field->notANumberText(QString::fromUtf8(n.en), QString::fromUtf8(n.ar)));
        }
    }

    // Starting from the stored item keeps what the form has no field for, its id among them, so
    // those columns do not show up as changes.
    Item after = _item.value_or(Item());
    if (_hasSizes) {
        const std::optional<double> prices[] = {priceSmallCtrl->value(), priceMediumCtrl->value(),
                                                priceLargeCtrl->value()};
        const std::optional<double> costs[] = {costSmallCtrl->value(), costMediumCtrl->value(),
                                               costLargeCtrl->value()};
        // Costs alone do not define a size; at least one price is needed, because the item's main
        // price is taken from it.
        if (!prices[0] && !prices[1] && !prices[2]) {
            return refuse(
                QStringLiteral("Please define at least one size / الرجاء تحديد "
                               "حجم واحد على الأقل"));
        }
        // The main price is the first one set, from small to large: with medium 18 and large 24 it
        // is 18. The main cost is picked the same way among the costs, and is 0 when none is
        // given.
        after.price = prices[0] ? *prices[0] : prices[1] ? *prices[1] : *prices[2];
        after.cost = costs[0] ? *costs[0] : costs[1] ? *costs[1] : costs[2] ? *costs[2] : 0.0;
        after.price_small = prices[0];
        after.price_medium = prices[1];
        after.price_large = prices[2];
        after.cost_small = costs[0];
        after.cost_medium = costs[1];
        after.cost_large = costs[2];
    } else {
        after.price = priceCtrl->valueOr(0.0);
        after.cost = costCtrl->valueOr(0.0);
        // An empty price has become 0 by now, so this check also makes the field mandatory.
        if (after.price <= 0) {
            return refuse(
                QStringLiteral("The sales price must be more than 0 / يجب أن يكون سعر "
                               "البيع أكبر من 0"));
        }
        // Old size prices must go, or the next opening would find one and show the item in sizes
        // mode again.
        after.price_small = after.price_medium = after.price_large = std::nullopt;
        after.cost_small = after.cost_medium = after.cost_large = std::nullopt;
    }
    after.category_id = *editorCategoryId;
    after.name = name;
    after.is_available = _item ? _item->is_available : true;
    // The form does not edit the image; the value read at opening is passed through unchanged.
    after.image = _image;
    after.barcode = barcodeCtrl->trimmed();
    after.stock = stockCtrl->valueOr(0.0);
    after.low_stock_alert = lowStockAlertCtrl->valueOr(0.0);
    after.unit = _unit->currentText();
    const QVariant supplier = _supplier->currentData();
    after.supplier_id =
        supplier.isValid() ? std::optional<qint64>(supplier.toLongLong()) : std::nullopt;
    after.is_weighted = _weighted->isChecked();
    after.sku = skuCtrl->trimmed();

    QFuture<void> write;
    if (_item) {
        // `changed` starts with each column that differs from the item as opened, and the lines
        // below take out those that must not be written.
        Row changed = inventory::changedColumns(_item->toMap(), after.toMap());
        QStringList costs;
        for (NumberField* f : {costCtrl, costSmallCtrl, costMediumCtrl, costLargeCtrl}) {
            costs << f->text();
        }
        // The stored figures stand unless their fields were edited: a sale or purchase may
        // have moved them since the dialog opened.
        if (stockCtrl->text() == _openedStock) changed.remove(u"stock");
        // The switch counts as well as the texts, since it changes which field the main cost comes
        // from: going from one price to sizes can alter the cost with no cost field touched.
        if (costs == _openedCosts && _hasSizes == _openedSizes) changed.remove(u"cost");
        if (changed.isEmpty()) return QtFuture::makeReadyFuture();  // closes as a success
        write = _state.editMenuItemColumns(*_item->id, changed);
    } else {
        // A new item is written whole, stock and cost included, as there are no stored figures to
        // protect.
        write = _state.addMenuItem(after);
    }
    return write;
}
