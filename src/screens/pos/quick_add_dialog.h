#pragma once

#include <QFuture>
#include <QString>
#include <functional>

#include "widgets/card_dialog.h"

class AppState;
class BusyButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

// Creates the catalogue item of a scanned code that matched nothing, stores it and puts it
// into the cart. It closes only through its buttons; `onClosed` runs when it has closed
// either way (the sales screen gives the focus back to its barcode field).
class QuickAddDialog : public CardDialog {
    Q_OBJECT

public:
    QuickAddDialog(AppState& state, QWidget* anyWidgetInWindow, const QString& code, bool weighed,
                   std::function<void()> onClosed);

    // "SKU-" and the last six characters of the code (all of it when shorter).
    static QString skuFor(const QString& code);

private:
    QFuture<void> _save();

    AppState& _state;
    QString _code;
    QLineEdit* _name;
    QLineEdit* _cost;
    QLineEdit* _price;
    QLineEdit* _stock;
    QComboBox* _unit;
    QComboBox* _category;
    QCheckBox* _weighed;
    BusyButton* _saveButton;
};
