#pragma once

#include <QList>
#include <functional>

#include "models/addon.h"
#include "widgets/card_dialog.h"

class AppState;

// Lets the cashier tick add-ons for a product. "Add" hands over the ticked ones in the order
// they were ticked (an empty list when none is); "Cancel" hands over nothing. The cart is
// not touched here.
class AddonsDialog : public CardDialog {
    Q_OBJECT

public:
    using OnChosen = std::function<void(const QList<Addon>&)>;

    AddonsDialog(AppState& state, QWidget* anyWidgetInWindow, OnChosen onChosen);

    // The ticked add-ons, in ticking order.
    const QList<Addon>& ticked() const { return _ticked; }

private:
    OnChosen _onChosen;
    QList<Addon> _ticked;
};
