#pragma once

#include "models/item.h"
#include "widgets/form_dialog.h"

class AppState;
class TextField;

// How many price labels of an item to print. An empty count prints one label; a count that is
// not a whole number, below 1 or above 999, an item without a barcode that can be printed, and
// a configuration without a label printer are refused in the dialog, and nothing is sent.
class PrintLabelDialog : public FormDialog {
    Q_OBJECT

public:
    static constexpr int kMaxCopies = 999;

    PrintLabelDialog(AppState& state, QWidget* anyWidgetInWindow, const Item& item);

    // The count the text asks for: a whole number as written (blanks around ignored), 1 for
    // an empty text; nullopt for text that is no whole number or one beyond the 64-bit range.
    static std::optional<qint64> copiesOf(const QString& text);

private:
    QFuture<void> _print();

    AppState& _state;
    Item _item;
    TextField* _quantity;
};
