/*
 * Swaps a button's label and icon for a spinner and back; the setters store their value and leave
 * the display to _show().
 */
#include "progress_button.h"

#include <QHBoxLayout>

#include "spinner.h"
#include "theme.h"

ProgressButton::ProgressButton(const QString& text, Kit::ButtonVariant variant,
                               const QString& objectName, QWidget* parent)
    : QPushButton(parent), _label(text), _spinner(new Spinner(Theme::ink(), 20, this)) {
    if (!objectName.isEmpty()) setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    Kit::setVariant(this, variant);
    auto* inside = new QHBoxLayout(this);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(_spinner, 0, Qt::AlignCenter);
    _show();
}

void ProgressButton::setLabel(const QString& text) {
    if (text == _label) return;
    _label = text;
    _show();
}

void ProgressButton::setButtonIcon(const QIcon& icon) {
    _icon = icon;
    _show();
}

void ProgressButton::setBusy(bool busy) {
    // A repeated setBusy(true) must stop here, as _show() would measure a button already emptied.
    if (busy == _busy) return;
    _busy = busy;
    _show();
}

void ProgressButton::_show() {
    // The width stays that of the label, so the row does not jump while the spinner shows.
    setMinimumWidth(0);
    if (_busy) {
        // Measured before the label and icon are removed, since the hint follows what the button
        // holds.
        const int width = sizeHint().width();
        setText({});
        setIcon({});
        setMinimumWidth(width);
    } else {
        // A single "&" would mark a shortcut letter, so "Save & Print" is set as "Save && Print";
        // _label keeps the plain text.
        setText(QString(_label).replace(u'&', QStringLiteral("&&")));
        setIcon(_icon);
    }
    _spinner->setVisible(_busy);
}
