/*
 * Watches pointer events across the application and fades a strip of window buttons in or out at
 * the top of the window. eventFilter() reduces those events to one flag, _setHovered() acts when
 * that flag changes, and the handler of the animation's finished signal hides the strip after a
 * fade-out. The buttons act on window(), the top-level widget holding this one. Screen and strip
 * are placed by hand, without a layout, so setChild() and _place() both take the screen's
 * rectangle from childArea().
 */
#include "desktop_hover_window_controls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QWindow>

#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/theme.h"

namespace {

QToolButton* controlButton(Icon icon, const QColor& color, const QString& tooltip,
                           const QString& objectName, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(Icons::icon(icon, color));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(tooltip);
    // A click here leaves the keyboard focus with the field being edited in the screen.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// Each initialiser uses the one before it: the effect needs the strip, the animation needs the
// effect. The order of the members in the class decides this, so it must stay as declared.
DesktopHoverWindowControls::DesktopHoverWindowControls(QWidget* parent)
    : QWidget(parent),
      _strip(new QWidget(this)),
      _opacity(new QGraphicsOpacityEffect(_strip)),
      _fade(new QPropertyAnimation(_opacity, "opacity", this)) {
    _strip->setObjectName(QStringLiteral("windowControlStrip"));
    Kit::setSurface(_strip, Kit::Surface::WindowStrip);
    auto* row = new QHBoxLayout(_strip);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(_strip);
    icon->setPixmap(Icons::pixmap(Icon::PointOfSale, Theme::primary(), 18));
    row->addWidget(icon);
    row->addWidget(
        Kit::label(QStringLiteral("Velka POS Retail"), Kit::TextRole::Emphasis, {}, _strip));
    row->addStretch();

    auto* minimize = controlButton(Icon::Minimize, Theme::ink(), QStringLiteral("Minimize / تصغير"),
                                   QStringLiteral("windowMinimize"), _strip);
    auto* maximize = controlButton(Icon::Maximize, Theme::ink(),
                                   QStringLiteral("Toggle Fullscreen / ملء الشاشة"),
                                   QStringLiteral("windowMaximize"), _strip);
    auto* close = controlButton(Icon::Close, Theme::error(), QStringLiteral("Close / إغلاق"),
                                QStringLiteral("windowClose"), _strip);
    row->addWidget(minimize);
    row->addSpacing(12);
    row->addWidget(maximize);
    row->addSpacing(12);
    row->addWidget(close);
    connect(minimize, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    connect(maximize, &QToolButton::clicked, this, [this] {
        QWidget* w = window();
        if (w->isMaximized()) {
            w->showNormal();
        } else {
            w->showMaximized();
        }
    });
    // Nothing to flush: every write has been committed when it was made.
    connect(close, &QToolButton::clicked, this, [this] { window()->close(); });

    _strip->setGraphicsEffect(_opacity);
    // The effect's default opacity is 0.7; the first fade-in reads its start value from here and
    // has to begin at 0.
    _opacity->setOpacity(0.0);
    _fade->setDuration(200);
    connect(_fade, &QPropertyAnimation::finished, this, [this] {
        if (!_hovered) _strip->hide();
    });
    _strip->hide();

    // The window sees every pointer move, also over widgets that do not track the mouse.
    qApp->installEventFilter(this);
}

DesktopHoverWindowControls::~DesktopHoverWindowControls() {
    qApp->removeEventFilter(this);
}

// Takes ownership of `child` through setParent(); null just removes the old screen. The old one is
// hidden at once because its deletion waits for the event loop.
void DesktopHoverWindowControls::setChild(QWidget* child) {
    if (_child == child) return;
    if (_child) {
        _child->hide();
        _child->deleteLater();
    }
    _child = child;
    if (_child) {
        _child->setParent(this);
        _child->setGeometry(childArea());
        // setParent() leaves a widget hidden, so it has to be shown again.
        _child->show();
        _child->lower();
    }
    _strip->raise();
}

void DesktopHoverWindowControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place();
}

// A widget of 1280 x 720 gives 1280 x 680 starting at y = 40.
QRect DesktopHoverWindowControls::childArea() const {
    return rect().adjusted(0, kHeight, 0, 0);
}

void DesktopHoverWindowControls::_place() {
    if (_child) _child->setGeometry(childArea());
    _strip->setGeometry(0, 0, width(), kHeight);
}

bool DesktopHoverWindowControls::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::Leave) {
        QWindow* ours = window()->windowHandle();
        const bool mine =
            ours && (watched == ours || (watched->isWidgetType() &&
                                         static_cast<QWidget*>(watched)->window() == window()));
        if (mine) {
            // Leave also reaches a widget when the pointer merely crosses to its neighbour; only
            // the native window's own Leave means the pointer is gone.
            if (type == QEvent::Leave && watched == ours) {
                _setHovered(false);
            } else if (type == QEvent::MouseMove) {
                // The event's local position is relative to whichever object received it, so the
                // global one is mapped here. y = 39 is still in the band, y = 40 is not.
                const QPoint p =
                    mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                _setHovered(rect().contains(p) && p.y() < kHeight);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopHoverWindowControls::_setHovered(bool hovered) {
    if (_hovered == hovered) return;
    _hovered = hovered;
    // start() does nothing on a running animation, so a fade under way must be stopped before it
    // can turn round.
    _fade->stop();
    // Starting from the current opacity avoids a jump: leaving at 0.4 fades from 0.4 to 0.
    _fade->setStartValue(_opacity->opacity());
    _fade->setEndValue(hovered ? 1.0 : 0.0);
    // Inert while fading out.
    _strip->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered);
    if (hovered) {
        _strip->show();
        _strip->raise();
    }
    _fade->start();
}
