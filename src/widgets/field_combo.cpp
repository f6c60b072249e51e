#include "field_combo.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

FieldComboBox::FieldComboBox(QWidget* parent) : QComboBox(parent) {
    // Sized by its layout, not by its longest entry: a long category name would otherwise
    // widen a dialog past its card.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    view()->setTextElideMode(Qt::ElideRight);
    connect(this, &QComboBox::currentIndexChanged, this, &FieldComboBox::_updateToolTip);
}

void FieldComboBox::_updateToolTip() {
    setToolTip(currentText());
}

void FieldComboBox::showPopup() {
    for (int i = 0; i < count(); ++i) setItemData(i, itemText(i), Qt::ToolTipRole);
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (!popup || popup == window()) return;
    // As wide as the field, under (or over) it, and inside the window.
    QRect r = popup->geometry();
    r.setWidth(width());
    r.moveLeft(mapToGlobal(QPoint(0, 0)).x());
    const QRect inside(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    if (r.height() > inside.height()) r.setHeight(inside.height());
    if (r.bottom() > inside.bottom()) r.moveBottom(inside.bottom());
    if (r.top() < inside.top()) r.moveTop(inside.top());
    popup->setGeometry(r);
}

void FieldComboBox::paintEvent(QPaintEvent*) {
    // As QComboBox paints itself, with the chosen text ending in an ellipsis where it is cut.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect text =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, text.width() - 4);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
