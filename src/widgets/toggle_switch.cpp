#include "toggle_switch.h"

#include <QPainter>

#include "theme.h"

ToggleSwitch::ToggleSwitch(QWidget* parent, const QColor& onColor)
    : QAbstractButton(parent), _onColor(onColor.isValid() ? onColor : Theme::primary()) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A switch that cannot be changed shows dimmed, as the fields beside it do.
    if (!isEnabled()) p.setOpacity(0.4);
    const QRectF track(2, 5, width() - 4, height() - 10);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? _onColor : Theme::ink(60));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = height() - 4;
    // The knob sits at the end edge when on (the start edge under right-to-left).
    const bool atRight = isChecked() != isRightToLeft();
    const qreal x = atRight ? width() - d - 2 : 2;
    p.setBrush(Theme::ink());
    p.drawEllipse(QRectF(x, 2, d, d));
}
