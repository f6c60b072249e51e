/*
 * Draws a turning arc and can lay it over a window while work runs. The looping animation feeds
 * _angle and asks for a repaint at each change; it is started on show and stopped on hide, so a
 * hidden spinner does no work.
 */
#include "spinner.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "theme.h"

Spinner::Spinner(const QColor& color, int diameter, QWidget* parent)
    : QWidget(parent), _color(color), _diameter(diameter), _animation(new QVariantAnimation(this)) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    _animation->setStartValue(0.0);
    _animation->setEndValue(360.0);
    _animation->setDuration(1100);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angle = v.toReal();
        update();
    });
}

QSize Spinner::sizeHint() const {
    return {_diameter, _diameter};
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the arc's path, so the rectangle shrinks by half its width to keep
    // it inside: diameter 48 gives a 4.8 pen and a 2.4 inset.
    const qreal w = qMax(3.0, _diameter / 10.0);
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(_color, w, Qt::SolidLine, Qt::RoundCap));
    // A 270-degree arc turning clockwise.
    p.drawArc(r, static_cast<int>(-_angle * 16), 270 * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _animation->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    _animation->stop();
    QWidget::hideEvent(event);
}

ModalSpinner::ModalSpinner(QWidget* window) : OverlayDialog(window, 110) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ModalSpinner"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new Spinner(Theme::primary(), 48, this), 0, Qt::AlignCenter);
}

ModalSpinner* ModalSpinner::open(QWidget* owner) {
    auto* spinner = new ModalSpinner(owner);
    // The spinner deletes itself on closing, so the caller's pointer can outlive it; the guard
    // turns null then. As the connection's context, the spinner also ends the connection when it
    // goes.
    QPointer<ModalSpinner> guard(spinner);
    connect(owner, &QObject::destroyed, spinner, [guard] {
        if (guard) guard->finish();
    });
    spinner->OverlayDialog::open();
    return spinner;
}

void ModalSpinner::finish() {
    // done() would go through reject() for a rejected result; close directly.
    QDialog::done(QDialog::Accepted);
}
