#pragma once

#include "models/item.h"
#include "widgets/form_dialog.h"

class AppState;
class BusyButton;
class NumberField;
class QComboBox;
class QScrollArea;
class QVBoxLayout;
class TextField;

// The packings of one item: the list with a delete button on each, and the form that adds
// one. It redraws after its own writes, reading the state's lists afresh.
class PackingDialog : public FormDialog {
    Q_OBJECT

public:
    PackingDialog(AppState& state, QWidget* anyWidgetInWindow, const Item& item);
    BusyButton* addButton() const { return _add; }
    // The texts of the listed packings, two lines each.
    QStringList listedTexts() const;

private:
    void _redraw();
    QFuture<void> _addPacking();
    void _generateBarcode();

    AppState& _state;
    Item _item;
    QScrollArea* _list;
    TextField* _name;
    TextField* _barcode;
    NumberField* _pieces;
    NumberField* _price;
    NumberField* _cost;
    BusyButton* _add;
};

// The quantity tiers of one item: the list with a delete button on each, and the form that
// adds one (a minimum quantity, a price and a price type).
class TieredPricingDialog : public FormDialog {
    Q_OBJECT

public:
    TieredPricingDialog(AppState& state, QWidget* anyWidgetInWindow, const Item& item);
    BusyButton* addButton() const { return _add; }
    QStringList listedTexts() const;
    // "unit" or "package".
    QString chosenType() const { return _type; }

private:
    void _redraw();
    QFuture<void> _addTier();

    AppState& _state;
    Item _item;
    QString _type = QStringLiteral("unit");
    QScrollArea* _list;
    NumberField* _minQty;
    NumberField* _price;
    QComboBox* _typeBox;
    BusyButton* _add;
};
