#pragma once

#include <optional>

#include "models/addon.h"
#include "models/category.h"
#include "widgets/form_dialog.h"

class AppState;
class BusyButton;
class NumberField;
class TextField;

// Adds a category or changes the given one (an edit writes only what changed). The name is
// required; the icon and colour are free text, "restaurant" and "E74C3C" for a new one.
class CategoryDialog : public FormDialog {
    Q_OBJECT

public:
    CategoryDialog(AppState& state, QWidget* anyWidgetInWindow,
                   const std::optional<Category>& category);
    BusyButton* saveButton() const { return confirmButton(); }

private:
    QFuture<void> _saveCategory();

    AppState& _state;
    std::optional<Category> _category;
    TextField* catNameCtrl;
    TextField* catIconCtrl;
    TextField* catColorCtrl;
};

// Adds an add-on or changes the given one. A price that is no number counts as 0; a
// negative price or an empty name is refused. An edit keeps the add-on's availability.
class AddonDialog : public FormDialog {
    Q_OBJECT

public:
    AddonDialog(AppState& state, QWidget* anyWidgetInWindow, const std::optional<Addon>& addon);
    BusyButton* saveButton() const { return confirmButton(); }

private:
    QFuture<void> _saveAddon();

    AppState& _state;
    std::optional<Addon> _addon;
    TextField* addonNameCtrl;
    NumberField* addonPriceCtrl;
};
