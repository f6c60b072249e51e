#include "category_addon_dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"

namespace {

// Cancel and Save at the dialog's foot; Save runs `save`. A successful write closes the
// dialog and a failed one shows its error in it, keeping what was typed.
BusyButton* addCancelAndSave(inventory::InventoryDialog* dialog, const QString& prefix,
                             std::function<QFuture<void>()> save) {
    auto* cancel = Kit::button(QStringLiteral("Cancel"), Kit::ButtonVariant::Secondary,
                               prefix + QStringLiteral("Cancel"));
    auto* saveButton = new BusyButton(QStringLiteral("Save"), Kit::ButtonVariant::Primary,
                                      prefix + QStringLiteral("Save"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &inventory::InventoryDialog::cancel);
    dialog->buttonRow()->addWidget(cancel);
    dialog->buttonRow()->addWidget(saveButton);
    dialog->addWriteButton(saveButton);
    saveButton->setAction([dialog, save = std::move(save)]() -> QFuture<void> {
        dialog->setError(QString());
        QFuture<void> write = save();
        dialog->watchWrite(write, [dialog] { dialog->closeDialog(); });
        return write;
    });
    return saveButton;
}

}  // namespace

CategoryDialog::CategoryDialog(AppState& state, QWidget* anyWidgetInWindow,
                               const std::optional<Category>& category)
    : InventoryDialog(anyWidgetInWindow, QStringLiteral("categoryDialog"),
                      category ? QStringLiteral("Edit Category") : QStringLiteral("Add Category"),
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
    addContent(catNameCtrl);
    addContent(catIconCtrl);
    addContent(catColorCtrl);
    _save = addCancelAndSave(this, QStringLiteral("category"), [this] { return _saveCategory(); });
}

QFuture<void> CategoryDialog::_saveCategory() {
    // The name as typed; the store refuses a blank one or one another category holds.
    Category c(catNameCtrl->text(), catIconCtrl->text(), catColorCtrl->text());
    if (!_category) return _state.addMenuCategory(c);
    const Row changed = inventory::changedColumns(_category->toMap(), c.toMap());
    if (changed.isEmpty()) return QtFuture::makeReadyFuture();
    return _state.editMenuCategoryColumns(*_category->id, changed);
}

AddonDialog::AddonDialog(AppState& state, QWidget* anyWidgetInWindow,
                         const std::optional<Addon>& addon)
    : InventoryDialog(anyWidgetInWindow, QStringLiteral("addonDialog"),
                      addon ? QStringLiteral("Edit Addon") : QStringLiteral("Add Addon"), 440),
      _state(state),
      _addon(addon),
      addonNameCtrl(new TextField(QStringLiteral("Addon Name *"), QStringLiteral("addonNameCtrl"))),
      addonPriceCtrl(new NumberField(QStringLiteral("Extra Price (AED) *"),
                                     QStringLiteral("addonPriceCtrl"))) {
    addonNameCtrl->setText(addon ? addon->name : QString());
    addonPriceCtrl->setText(addon ? StringFormatter::plainNumber(addon->price) : QString());
    addContent(addonNameCtrl);
    addContent(addonPriceCtrl);
    _save = addCancelAndSave(this, QStringLiteral("addon"), [this] { return _saveAddon(); });
}

QFuture<void> AddonDialog::_saveAddon() {
    if (addonNameCtrl->trimmed().isEmpty()) {
        setError(QStringLiteral("Enter the add-on's name / أدخل اسم الإضافة"));
        return {};
    }
    if (addonPriceCtrl->isUnreadable()) {
        setError(addonPriceCtrl->notANumberText(QStringLiteral("Extra price"),
                                                QStringLiteral("السعر الإضافي")));
        return {};
    }
    const double price = addonPriceCtrl->valueOr(0.0);
    if (price < 0) {
        setError(
            QStringLiteral("The extra price cannot be below 0 / لا يمكن أن يكون السعر "
                           "الإضافي أقل من 0"));
        return {};
    }
    Addon a(addonNameCtrl->text(), price, _addon ? _addon->is_available : true);
    if (!_addon) return _state.addMenuAddon(a);
    Row changed = inventory::changedColumns(_addon->toMap(), a.toMap());
    changed.remove(u"is_available");  // the status switch owns it
    if (changed.isEmpty()) return QtFuture::makeReadyFuture();
    return _state.editMenuAddonColumns(*_addon->id, changed);
}
