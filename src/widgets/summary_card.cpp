/*
 * Paints a rounded tile behind a badge, a caption and a figure. The child labels hold the texts,
 * so value() and caption() read them back from there; the accent is kept here because both the
 * border and the badge are drawn from it.
 */
#include "summary_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "kit.h"
#include "theme.h"

namespace {
constexpr int kBadge = 44;
constexpr int kRadius = 12;
}  // namespace

SummaryCard::SummaryCard(const QColor& accent, Icon icon, const QString& caption,
                         const QString& value, QWidget* parent)
    : QWidget(parent), _accent(accent), _icon(icon) {
    setObjectName(QStringLiteral("summaryCard"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    _badge = new QLabel(this);
    _badge->setFixedSize(kBadge, kBadge);
    row->addWidget(_badge, 0, Qt::AlignTop);
    _text = new QVBoxLayout;
    _text->setSpacing(2);
    _caption = Kit::label(caption, Kit::TextRole::Caption, QStringLiteral("summaryCaption"), this);
    _value = Kit::amountLabel(value, Kit::AmountSize::Medium, Kit::Tone::None,
                              QStringLiteral("summaryValue"), this);
    _text->addWidget(_caption);
    _text->addWidget(_value);
    row->addLayout(_text, 1);
    _drawBadge();
}

void SummaryCard::setValue(const QString& value) {
    // Setting the same text again would cost a needless repaint and layout.
    if (_value->text() != value) _value->setText(value);
}

QString SummaryCard::value() const {
    return _value->text();
}

QString SummaryCard::caption() const {
    return _caption->text();
}

void SummaryCard::setAccent(const QColor& accent) {
    if (accent == _accent) return;
    _accent = accent;
    // The badge is a finished pixmap, so it is drawn anew, while update() only repaints the
    // border.
    _drawBadge();
    update();
}

void SummaryCard::setExtra(QWidget* extra) {
    extra->setParent(this);
    _text->addWidget(extra);
}

void SummaryCard::_drawBadge() {
    // The pixmap is made in device pixels: at a ratio of 2 it is 88 by 88, yet is drawn in
    // coordinates of 44 by 44.
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(QSize(kBadge, kBadge) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = _accent;
    tint.setAlpha(38);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(QRectF(0, 0, kBadge, kBadge));
    const int size = 22;
    // Centred: (44 - 22) / 2 leaves 11 on each side.
    p.drawPixmap((kBadge - size) / 2, (kBadge - size) / 2, Icons::pixmap(_icon, _accent, size));
    // The painter must let go of the pixmap before the label takes it.
    p.end();
    _badge->setPixmap(pm);
}

void SummaryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = _accent;
    border.setAlpha(110);
    p.setPen(QPen(border, 1));
    p.setBrush(Theme::surface());
    // Half a pixel inward, so the 1-pixel border lies within the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
