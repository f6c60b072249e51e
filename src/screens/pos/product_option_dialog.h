#pragma once

#include <QList>
#include <optional>

#include "models/addon.h"
#include "models/item.h"
#include "models/product_packing.h"
#include "widgets/card_dialog.h"

class AppState;

// Chooses between an item's standard unit, its sizes and its packings; the chosen one goes
// into the cart with the add-ons the opener passed (quantity 1) and the dialog closes.
class ProductOptionDialog : public CardDialog {
    Q_OBJECT

public:
    using Size = ItemSize;

    ProductOptionDialog(AppState& state, QWidget* anyWidgetInWindow, const Item& item,
                        const QList<Addon>& addons);

    // The transient cart item of a size (never stored).
    static Item sizeVariant(const Item& item, Size size);
};
