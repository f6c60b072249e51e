#pragma once

#include <QComboBox>

// The drop-down of the forms. It keeps the width its layout gives it whatever its entries
// hold: a long entry is cut with an ellipsis and shown whole in the tooltip (of the field for
// the chosen entry, of the row in the list). Its list opens as wide as the field and inside
// the field's window.
class FieldComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit FieldComboBox(QWidget* parent = nullptr);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _updateToolTip();
};
