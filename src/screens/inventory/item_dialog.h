#pragma once

#include <optional>

#include "models/item.h"
#include "widgets/form_dialog.h"

class AppState;
class BusyButton;
class NumberField;
class QCheckBox;
class QComboBox;
class QLabel;
class TextField;
class ToggleSwitch;

// The item editor of the catalogue screen: a new item (none given) or the given one. Save
// stores a new item whole; an edit writes only the columns that changed, and the stock and
// cost only when their fields were edited, so that sales, purchases and wastage since the
// dialog opened are not undone.
class ItemDialog : public FormDialog {
    Q_OBJECT

public:
    ItemDialog(AppState& state, QWidget* anyWidgetInWindow, const std::optional<Item>& item);

    // The category chosen in the editor.
    std::optional<qint64> editorCategoryId;

    // The margin line's text ("25.0%"), as shown without sizes.
    QString marginText() const;
    BusyButton* saveButton() const { return confirmButton(); }

    // Margin of a price and cost: (price - cost) / price * 100, 0 without a positive price.
    static double margin(double price, double cost);

private:
    QFuture<void> _saveItem();
    void _applySizes();
    void _updateMargin();
    void _generateBarcode();

    AppState& _state;
    std::optional<Item> _item;
    QString _image;
    bool _hasSizes = false;

    QComboBox* _category;
    TextField* itemNameCtrl;
    TextField* barcodeCtrl;
    TextField* skuCtrl;
    ToggleSwitch* _sizesSwitch;
    QWidget* _sizesBox;
    QWidget* _priceBox;
    NumberField* priceCtrl;
    NumberField* costCtrl;
    NumberField* priceSmallCtrl;
    NumberField* priceMediumCtrl;
    NumberField* priceLargeCtrl;
    NumberField* costSmallCtrl;
    NumberField* costMediumCtrl;
    NumberField* costLargeCtrl;
    QLabel* _margin;
    NumberField* stockCtrl;
    QComboBox* _unit;
    NumberField* lowStockAlertCtrl;
    QCheckBox* _weighted;
    QComboBox* _supplier;
    // The texts put into the fields at opening, to tell what the user edited.
    QString _openedStock;
    QStringList _openedCosts;
    bool _openedSizes = false;
};
