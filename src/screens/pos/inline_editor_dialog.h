#pragma once

#include <QString>
#include <optional>

#include "widgets/card_dialog.h"

class QLineEdit;
class QPushButton;

// The small editors of a cart line (quantity, unit price, line discount): a title, one
// decimal-number field and "Cancel" / "Save". The discount editor also offers the choice
// between an amount and a percentage, which lives in the dialog until "Save".
class InlineEditorDialog : public CardDialog {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString fieldLabel;
        QString cancel;
        QString save;
    };

    // `discountType` set: the discount editor, starting with that type.
    InlineEditorDialog(QWidget* anyWidgetInWindow, const QString& objectName, const Texts& texts,
                       const QString& initialText,
                       const std::optional<QString>& discountType = std::nullopt);

    QLineEdit* field() const { return _field; }
    QString discountType() const { return _type; }

signals:
    // "Save": the field's text and, for the discount editor, the chosen type.
    void saved(const QString& text, const QString& discountType);

private:
    void _refreshType();

    QLineEdit* _field;
    QString _type;
    QPushButton* _amount = nullptr;
    QPushButton* _percentage = nullptr;
};
