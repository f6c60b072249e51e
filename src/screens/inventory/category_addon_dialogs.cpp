/*
 * Builds two small forms and turns their fields into a write on AppState: a whole record when
 * adding, the changed columns alone when editing. Each constructor fills its fields, puts them in
 * the body, sets the save method as the action and calls finishDialog() last, because that walks
 * the fields already in place. A save method answers with an empty future after a refusal, a
 * finished one when nothing changed, and otherwise the future of the write.
 */
#include "category_addon_dialogs.h"

#include <QVBoxLayout>

#include "inventory_ui.h"

#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"

CategoryDialog::CategoryDialog(AppState& state, QWidget* anyWidgetInWindow,
                               const std::optional<Category>& category)
    : FormDialog(anyWidgetInWindow,
                 category ? QStringLiteral("Edit Category") : QStringLiteral("Add Category"),
                 QStringLiteral("Save"), QStringLiteral("Cancel"), {}, Kit::ButtonVariant::Primary,
                 440),
      _state(state),
      _category(category),
      catNameCtrl(new TextField(QStringLiteral("Category Name *"), QStringLiteral("catNameCtrl"))),
      catIconCtrl(new TextField(QStringLiteral("Icon Name (e.g. local_pizza)"),
                                QStringLiteral("catIconCtrl"))),
      catColorCtrl(new TextField(QStringLiteral("Hex Color (e.g. E74C3C)"),
                                 QStringLiteral("catColorCtrl"))) {
    catNameCtrl->setText(category ? category->name : QString());
    catIconCtrl->setText(category ? category->icon : QStringLiteral("restaurant"));
    catColorCtrl->setText(category ? category->color : QStringLiteral("E74C3C"));
    body()->addWidget(catNameCtrl);
    body()->addWidget(catIconCtrl);
    body()->addWidget(catColorCtrl);
    setAction([this] { return _saveCategory(); });
    inventory::finishDialog(this, QStringLiteral("categoryDialog"),
                            QStringLiteral("categoryCancel"), QStringLiteral("categorySave"));
}

// Does no checks of its own, so a refused name comes back through the future of the write.
QFuture<void> CategoryDialog::_saveCategory() {
    // The name as typed; the store refuses a blank one or one another category holds.
    Category c(catNameCtrl->text(), catIconCtrl->text(), catColorCtrl->text());
    if (!_category) return _state.addMenuCategory(c);
    // The new record carries no id, which changedColumns() skips. When the colour alone was
    // edited, the row holds that one column.
    const Row changed = inventory::changedColumns(_category->toMap(), c.toMap());
    if (changed.isEmpty()) return QtFuture::makeReadyFuture();
    return _state.editMenuCategoryColumns(*_category->id, changed);
}

AddonDialog::AddonDialog(AppState& state, QWidget* anyWidgetInWindow,
                         const std::optional<Addon>& addon)
    : FormDialog(
          anyWidgetInWindow, addon ? QStringLiteral("Edit Addon") : QStringLiteral("Add Addon"),
          QStringLiteral("Save"), QStringLiteral("Cancel"), {}, Kit::ButtonVariant::Primary, 440),
      _state(state),
      _addon(addon),
      addonNameCtrl(new TextField(QStringLiteral("Addon Name *"), QStringLiteral("addonNameCtrl"))),
      addonPriceCtrl(new NumberField(QStringLiteral("Extra Price (AED) *"),
                                     QStringLiteral("addonPriceCtrl"))) {
    addonNameCtrl->setText(addon ? addon->name : QString());
    // A new add-on opens with an empty price instead of a 0 that looks like a chosen one.
    addonPriceCtrl->setText(addon ? StringFormatter::plainNumber(addon->price) : QString());
    body()->addWidget(addonNameCtrl);
    body()->addWidget(addonPriceCtrl);
    setAction([this] { return _saveAddon(); });
    inventory::finishDialog(this, QStringLiteral("addonDialog"), QStringLiteral("addonCancel"),
                            QStringLiteral("addonSave"));
}

// The checks run from the top field down and stop at the first refusal, before anything is
// written.
QFuture<void> AddonDialog::_saveAddon() {
    // Trimming serves this check alone: a name of blanks is refused, but an accepted name is
    // stored as typed.
    if (addonNameCtrl->trimmed().isEmpty()) {
        refuse(QStringLiteral("Enter the add-on's name / أدخل اسم الإضافة"));
        return {};
    }
    // This must come before valueOr(0.0), so that a typing mistake is reported and not turned into
    // a free add-on.
    if (addonPriceCtrl->isUnreadable()) {
        refuse(addonPriceCtrl->notANumberText(QStringLiteral("Extra price"),
                                              QStringLiteral("السعر الإضافي")));
        return {};
    }
    const double price = addonPriceCtrl->valueOr(0.0);
    // A price of exactly 0 passes, for an add-on without extra charge.
    if (price < 0) {
        refuse(
            QStringLiteral("The extra price cannot be below 0 / لا يمكن أن يكون السعر "
                           "الإضافي أقل من 0"));
        return {};
    }
    // The form has no field for availability: an edit carries the stored value over, and a new
    // add-on starts as available.
    Addon a(addonNameCtrl->text(), price, _addon ? _addon->is_available : true);
    if (!_addon) return _state.addMenuAddon(a);
    Row changed = inventory::changedColumns(_addon->toMap(), a.toMap());
    changed.remove(u"is_available");  // the status switch owns it
    if (changed.isEmpty()) return QtFuture::makeReadyFuture();
    return _state.editMenuAddonColumns(*_addon->id, changed);
}
