/*
 * Shows one item's packings or quantity tiers in a dialog, deletes them from their rows and adds
 * new ones from a form. Both dialogs run the same cycle: _redraw picks the item's records out of
 * the AppState lists and turns them into ListEntry values, fillList builds the rows from those,
 * and a finished write leads back to _redraw. An add checks for blank fields first, then for
 * unreadable numbers, then for values out of range, and the parsed numbers may be dereferenced
 * only after the first two checks. The dialogs keep no list of their own, so the state's lists
 * must be current by the time a write's future finishes.
 */
#include "packing_tier_dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "inventory_ui.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/field_combo.h"
#include "widgets/form_fields.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

namespace {

// Both add forms refuse a blank field with this text, in both languages at once whatever language
// is chosen.
const QString kFillAll =
    QStringLiteral("Please fill all required fields / الرجاء ملء الحقول المطلوبة");

// One row as fillList needs it, with the texts already formatted. It keeps the drawing code free
// of the record types, so packings and tiers share it.
struct ListEntry {
    QString title;
    QString details;
    // Starts the delete and returns its future. The row's list is redrawn when that future
    // finishes, so it must not finish before the state's list has changed.
    std::function<QFuture<void>()> remove;
};

// Builds the scroll area without a parent; the dialog's layout adopts it when it is added to the
// body. The height is fixed so that the dialog does not jump in size as entries come and go, and
// the resizable widget lets the rows and the empty text use the full width.
QScrollArea* listArea(const QString& objectName) {
    auto* area = new QScrollArea;
    area->setObjectName(objectName);
    area->setFixedHeight(150);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

// Puts the entries (or the empty text) into `area`. A delete runs at once; the dialog
// redraws when it has finished and shows a failure in its line.
void fillList(FormDialog* dialog, QScrollArea* area, const QList<ListEntry>& entries,
              const QString& emptyText, const std::function<void()>& redraw) {
    // Each call builds a complete new list instead of changing the old one, so no row, button
    // state or captured id survives a redraw.
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(6);
    // The label has stretch 1 and the spacer added at the end has 0, so the label gets the free
    // height and its text sits in the middle. With entries present, that same spacer pushes the
    // rows to the top.
    if (entries.isEmpty()) {
        auto* empty = Kit::label(emptyText, Kit::TextRole::Muted, QStringLiteral("listEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    }
    for (int i = 0; i < entries.size(); ++i) {
        const ListEntry& e = entries.at(i);
        auto* row = Kit::card(Kit::CardKind::Entry, Kit::Tone::None, QStringLiteral("listEntry"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 4, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(e.title, Kit::TextRole::Bold, QStringLiteral("entryTitle")));
        texts->addWidget(
            Kit::label(e.details, Kit::TextRole::Muted, QStringLiteral("entryDetails")));
        line->addLayout(texts, 1);
        // The number in the object name is the row's position, not the record's id: after the row
        // with entryDelete_0 is deleted and the list redrawn, the next entry takes that name.
        auto* remove =
            Kit::iconButton(Icon::Bin, QString(), QStringLiteral("entryDelete_%1").arg(i));
        remove->setIcon(Icons::icon(Icon::Bin, Theme::error()));
        // The handler copies the delete action and the redraw function, because the entries belong
        // to the caller and are gone by the time of a click. The dialog is the context object, so
        // the connection ends with it.
        QObject::connect(remove, &QToolButton::clicked, dialog,
                         [dialog, remove, action = e.remove, redraw] {
                             // Disabled before the write starts, so a second click cannot start
                             // the same delete again. Nothing enables it afterwards: the redraw
                             // replaces it with a new button, which is also what makes a retry
                             // possible after a failure.
                             remove->setEnabled(false);
                             // An earlier refusal is cleared before the action runs, so that what
                             // the line shows next belongs to this delete.
                             dialog->refuse(QString());
                             const QFuture<void> write = action();
                             dialog->showOutcome(write);
                             // After a failure too: the list as it now is.
                             onFinished(write, dialog, [redraw](QFuture<void>) { redraw(); });
                         });
        line->addWidget(remove);
        column->addWidget(row);
    }
    column->addStretch();
    // The old list goes later: this may run inside one of its buttons' handlers.
    if (QWidget* old = area->takeWidget()) old->deleteLater();
    // The area owns the new list from here. setWidget deletes a widget that is still set at once,
    // which is why the old one has to be taken out before this call.
    area->setWidget(list);
}

// Reads the texts back from the widgets on display, not from the state, with the title and the
// details joined by a line break. A list already taken out and waiting for deletion is not
// counted. The two label lookups rely on the object names set in fillList, so a name changed there
// must be changed here too.
QStringList listedTextsOf(QScrollArea* area) {
    QStringList out;
    if (!area->widget()) return out;
    for (QFrame* row : area->widget()->findChildren<QFrame*>(QStringLiteral("listEntry"))) {
        out << row->findChild<QLabel*>(QStringLiteral("entryTitle"))->text() + u'\n' +
                   row->findChild<QLabel*>(QStringLiteral("entryDetails"))->text();
    }
    return out;
}

}  // namespace

// ---- Packings -----------------------------------------------------------------------------

PackingDialog::PackingDialog(AppState& state, QWidget* anyWidgetInWindow, const Item& item)
    : FormDialog(anyWidgetInWindow, QStringLiteral("Packings for / تعبئة لـ : ") + item.name, {},
                 QStringLiteral("Close"), {}, Kit::ButtonVariant::Primary, 500),
      _state(state),
      _item(item),
      _list(listArea(QStringLiteral("packingList"))),
      _name(new TextField(QStringLiteral("Packing Name *"), QStringLiteral("packingName"))),
      _barcode(new TextField(QStringLiteral("Barcode"), QStringLiteral("packingBarcode"))),
      _pieces(new NumberField(QStringLiteral("Pcs in packing *"), QStringLiteral("packingPcs"))),
      _price(new NumberField(QStringLiteral("Price (AED) *"), QStringLiteral("packingPrice"))),
      _cost(new NumberField(QStringLiteral("Cost (AED) *"), QStringLiteral("packingCost"))),
      _add(new BusyButton(QStringLiteral("Add Packing / إضافة"), Kit::ButtonVariant::Primary,
                          QStringLiteral("packingAdd"))) {
    body()->addWidget(_list);
    body()->addWidget(Kit::divider());
    body()->addWidget(
        Kit::label(QStringLiteral("Add New Packing / إضافة تعبئة جديدة:"), Kit::TextRole::Bold));
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(_name, 1);
    first->addWidget(_barcode, 1);
    auto* generate = Kit::iconButton(Icon::Refresh, QStringLiteral("Auto-gen Barcode"),
                                     QStringLiteral("packingGenerateBarcode"));
    connect(generate, &QToolButton::clicked, this, &PackingDialog::_generateBarcode);
    first->addWidget(generate, 0, Qt::AlignBottom);
    body()->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    second->addWidget(_pieces, 1);
    second->addWidget(_price, 1);
    second->addWidget(_cost, 1);
    body()->addLayout(second);
    holdOpenWhile(_add);
    body()->addWidget(_add);
    // The button receives the future of the write. A refused form returns a default QFuture, which
    // Qt treats as cancelled and finished, so there is nothing left to wait for.
    _add->setAction([this] { return _addPacking(); });
    // No load is started here: the first drawing shows the packings the state holds at the moment
    // the dialog is built.
    _redraw();
    inventory::finishDialog(this, QStringLiteral("packingDialog"), QStringLiteral("dialogClose"));
}

QStringList PackingDialog::listedTexts() const {
    return listedTextsOf(_list);
}

// Rebuilds the rows from the state's packing list, which may also hold packings of other items,
// hence the filter on the item's id.
void PackingDialog::_redraw() {
    QList<ListEntry> entries;
    for (const ProductPacking& p : _state.itemPackings) {
        if (p.item_id != _item.id) continue;
        // The id is copied for the delete action. A reference to the packing would dangle once the
        // state's list changes, while the button can be clicked much later.
        const qint64 id = p.id.value_or(0);
        entries.append({p.name,
                        QStringLiteral("Barcode: ") + p.barcode + QStringLiteral(" | Pcs: ") +
                            StringFormatter::plainNumber(p.pcs_in_packing) +
                            QStringLiteral("\nPrice: ") + StringFormatter::plainNumber(p.price) +
                            QStringLiteral(" AED | Cost: ") + StringFormatter::plainNumber(p.cost) +
                            QStringLiteral(" AED"),
                        [this, id] { return _state.deleteProductPacking(id); }});
    }
    fillList(this, _list, entries, QStringLiteral("No packings defined / لا توجد تعبئة معرفة"),
             [this] { _redraw(); });
}

// Fills the barcode field when the state has delivered a number, replacing whatever was typed
// there. It is only a proposal: nothing is stored until the packing is added, and the text can
// still be edited.
void PackingDialog::_generateBarcode() {
    onFinished(_state.generateNextBarcode(), this, [this](QFuture<QString> done) {
        try {
            // result() throws again what the action threw, so it has to stay inside the try. After
            // a failure the field keeps its text.
            _barcode->setText(done.result());
        } catch (const std::exception& e) {
            refuse(Kit::errorText(e));
        }
    });
}

// Checks the form and starts the insert. The first problem found is shown and ends the call, so
// one message appears at a time and no write starts. The item must already have an id, since the
// new packing is built from it.
QFuture<void> PackingDialog::_addPacking() {
    refuse(QString());  // the message bar lies under the dialog: refusals go to its line
    const QString name = _name->trimmed();
    // The comparison uses trimmed text, so a name made only of spaces counts as blank.
    if (name.isEmpty() || _pieces->trimmed().isEmpty() || _price->trimmed().isEmpty()) {
        refuse(kFillAll);
        return {};
    }
    // Blank fields have been dealt with above, so this loop is about text that does not read as a
    // number, and its message names the field. The names are UTF-8 literals in the tuples and
    // become QString only when a refusal needs them.
    for (const auto& [field, en, ar] :
         {std::tuple{_pieces, "Pieces in packing", "عدد القطع في التعبئة"},
          std::tuple{_price, "Price", "السعر"}, std::tuple{_cost, "Cost", "التكلفة"}}) {
        if (field->isUnreadable()) {
            refuse(field->notANumberText(QString::fromUtf8(en), QString::fromUtf8(ar)));
            return {};
        }
    }
    // Dereferencing is valid here because both fields were found neither blank nor unreadable.
    const double pieces = *_pieces->value();
    const double price = *_price->value();
    // The count is a double and only has to be above zero: 0 is refused, while 0.5 passes.
    if (pieces <= 0) {
        refuse(
            QStringLiteral("A packing holds more than 0 pieces / يجب أن يكون عدد القطع في "
                           "التعبئة أكبر من 0"));
        return {};
    }
    if (price <= 0) {
        refuse(
            QStringLiteral("The packing's price must be more than 0 / يجب أن يكون سعر "
                           "التعبئة أكبر من 0"));
        return {};
    }
    // An empty barcode is numbered by the action itself, right before the insert.
    ProductPacking packing(*_item.id, name, _barcode->trimmed(), pieces, price,
                           _cost->valueOr(0.0));
    QFuture<void> write = _state.addProductPacking(packing);
    // Clearing waits for the outcome of the write; done earlier, it would throw away the typed
    // values if the insert failed.
    showOutcome(write, [this] {
        // The casts give all the elements one type, without which the braced list could not be
        // deduced for the loop.
        for (TextField* f : {_name, _barcode, static_cast<TextField*>(_pieces),
                             static_cast<TextField*>(_price), static_cast<TextField*>(_cost)}) {
            f->clear();
        }
        _redraw();
    });
    return write;
}

// ---- Quantity tiers -------------------------------------------------------------------------

TieredPricingDialog::TieredPricingDialog(AppState& state, QWidget* anyWidgetInWindow,
                                         const Item& item)
    : FormDialog(anyWidgetInWindow, QStringLiteral("Tiers for / أسعار الكميات لـ : ") + item.name,
                 {}, Kit::pick(state, QStringLiteral("Close"), QStringLiteral("إغلاق")), {},
                 Kit::ButtonVariant::Primary, 500),
      _state(state),
      _item(item),
      _list(listArea(QStringLiteral("tierList"))),
      _minQty(new NumberField(
          Kit::pick(state, QStringLiteral("Min Qty"), QStringLiteral("الحد الأدنى للكمية")),
          QStringLiteral("tierMinQty"))),
      _price(
          new NumberField(Kit::pick(state, QStringLiteral("Price (AED)"), QStringLiteral("السعر")),
                          QStringLiteral("tierPrice"))),
      _typeBox(new FieldComboBox),
      _add(new BusyButton(
          Kit::pick(state, QStringLiteral("Add Tiered Price"), QStringLiteral("إضافة سعر كمية")),
          Kit::ButtonVariant::Primary, QStringLiteral("tierAdd"))) {
    body()->addWidget(_list);
    body()->addWidget(Kit::divider());
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(10);
    numbers->addWidget(_minQty, 1);
    numbers->addWidget(_price, 1);
    body()->addLayout(numbers);
    _typeBox->setObjectName(QStringLiteral("tierType"));
    // The visible text follows the language, but the item data does not. The data is what ends up
    // in the rule, so these two keys must stay the same in every language.
    _typeBox->addItem(Kit::pick(state, QStringLiteral("Per Unit Price"),
                                QStringLiteral("السعر للقطعة الواحدة (Unit)")),
                      QStringLiteral("unit"));
    _typeBox->addItem(Kit::pick(state, QStringLiteral("Total Package Price"),
                                QStringLiteral("سعر الحزمة بالكامل (Package)")),
                      QStringLiteral("package"));
    // activated fires on the user's choice and not when code changes the index, so setting the
    // index in code would leave _type behind. The starting value of _type is "unit", which matches
    // the first entry.
    connect(_typeBox, &QComboBox::activated, this, [this](int index) {
        const QString chosen = _typeBox->itemData(index).toString();
        _type = chosen.isEmpty() ? QStringLiteral("unit") : chosen;
    });
    body()->addWidget(new LabelledField(
        Kit::pick(state, QStringLiteral("Price Type"), QStringLiteral("نوع السعر")), _typeBox));
    holdOpenWhile(_add);
    body()->addWidget(_add);
    _add->setAction([this] { return _addTier(); });
    _redraw();
    inventory::finishDialog(this, QStringLiteral("tierDialog"), QStringLiteral("dialogClose"));
}

QStringList TieredPricingDialog::listedTexts() const {
    return listedTextsOf(_list);
}

// Works like the packing list's redraw, except that the word for quantity is picked again on each
// drawing, from the language then in force.
void TieredPricingDialog::_redraw() {
    const QString qty = Kit::pick(_state, QStringLiteral("Qty"), QStringLiteral("الكمية"));
    QList<ListEntry> entries;
    for (const TieredPriceRule& r : _state.tieredPricingRules) {
        if (r.item_id != _item.id) continue;
        const qint64 id = r.id.value_or(0);
        // Any type other than "unit" is worded as a total package price.
        const QString wording = r.type == u"unit" ? QStringLiteral("each / للقطعة الواحدة")
                                                  : QStringLiteral("total package / إجمالي الحزمة");
        // A unit rule with a minimum of 10 and a price of 4.5 gives the title "Qty >= 10" in
        // English and details that begin with "4.50 AED (each".
        entries.append(
            {qty + QStringLiteral(" >= ") + StringFormatter::plainNumber(r.min_qty),
             StringFormatter::twoDecimals(r.price) + QStringLiteral(" AED (") + wording + u')',
             [this, id] { return _state.deleteTieredPricingRule(id); }});
    }
    fillList(this, _list, entries,
             QStringLiteral("No tiered pricing defined / لا توجد أسعار كميات معرفة"),
             [this] { _redraw(); });
}

// Checks the two numbers in the same order as the packing form and then starts the insert. The
// price type needs no check, since the selection handler leaves it with the chosen key or "unit".
QFuture<void> TieredPricingDialog::_addTier() {
    refuse(QString());  // the message bar lies under the dialog: refusals go to its line
    if (_minQty->trimmed().isEmpty() || _price->trimmed().isEmpty()) {
        refuse(kFillAll);
        return {};
    }
    for (const auto& [field, en, ar] : {std::tuple{_minQty, "Min Qty", "الحد الأدنى للكمية"},
                                        std::tuple{_price, "Price", "السعر"}}) {
        if (field->isUnreadable()) {
            refuse(field->notANumberText(QString::fromUtf8(en), QString::fromUtf8(ar)));
            return {};
        }
    }
    // Both optionals hold a value at this point, because blank and unreadable input has returned
    // already.
    const double minQty = *_minQty->value();
    const double price = *_price->value();
    // A minimum of 0 would price every line by the tier, a price of 0 or less give it away.
    if (minQty <= 0) {
        refuse(
            QStringLiteral("The minimum quantity must be more than 0 / يجب أن يكون الحد "
                           "الأدنى للكمية أكبر من 0"));
        return {};
    }
    if (price <= 0) {
        refuse(
            QStringLiteral("The tier's price must be more than 0 / يجب أن يكون سعر الكمية "
                           "أكبر من 0"));
        return {};
    }
    QFuture<void> write =
        _state.addTieredPricingRule(TieredPriceRule(*_item.id, minQty, price, _type));
    // Only the numbers are cleared. The chosen price type stays, in the box and in _type alike, so
    // several tiers of one type can be added in a row.
    showOutcome(write, [this] {
        _minQty->clear();
        _price->clear();
        _redraw();
    });
    return write;
}
