/*
 * Turns a left-button drag inside a scrollable area into moves of its scroll bars, by filtering
 * the mouse events the application sends to widgets. A press only records the area, the widget
 * under the pointer, the pointer's position and both bar values, and still goes through. Moves are
 * measured from that record, and a release, or a move without the left button, clears it.
 */
#include "scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// Looks at the widget and its parents up to the window, because the press may land on an inner
// part, such as a text edit's viewport.
bool keepsItsOwnDrag(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QLineEdit*>(p) || qobject_cast<QTextEdit*>(p) ||
            qobject_cast<QPlainTextEdit*>(p) || qobject_cast<QAbstractSlider*>(p)) {
            return true;
        }
        if (p->isWindow()) break;
    }
    return false;
}

// The innermost scroll area whose viewport holds `w` and that has something to scroll.
QAbstractScrollArea* scrollAreaOf(QWidget* w) {
    // An area with nothing to scroll is passed over, so a drag inside a short inner list moves the
    // larger area around it.
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p &&
            (area->verticalScrollBar()->maximum() > 0 ||
             area->horizontalScrollBar()->maximum() > 0)) {
            return area;
        }
    }
    return nullptr;
}

}  // namespace

void MyCustomScrollBehavior::install() {
    static QPointer<MyCustomScrollBehavior> installed;
    // qApp owns the filter, so the QPointer turns null when the application goes.
    if (installed || !qApp) return;
    installed = new MyCustomScrollBehavior(qApp);
    qApp->installEventFilter(installed);
}

void MyCustomScrollBehavior::_reset() {
    _area.clear();
    _pressed.clear();
    _dragging = false;
}

bool MyCustomScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (_withdrawing || !watched->isWidgetType() ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
         type != QEvent::MouseButtonRelease)) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    const QPoint global = mouse->globalPosition().toPoint();

    // The press is let through; whether it is a click or a drag is known only later.
    if (type == QEvent::MouseButtonPress) {
        // A press that propagates to the parents is seen again: the first sighting counts.
        if (_area || mouse->button() != Qt::LeftButton || keepsItsOwnDrag(widget)) return false;
        QAbstractScrollArea* area = scrollAreaOf(widget);
        if (!area) return false;
        _area = area;
        _pressed = widget;
        _start = global;
        _startH = area->horizontalScrollBar()->value();
        _startV = area->verticalScrollBar()->value();
        return false;
    }
    if (!_area) return false;
    if (type == QEvent::MouseButtonRelease) {
        // Read before _reset() clears it: a release that ends a drag is swallowed, a click's
        // passes.
        const bool dragged = _dragging;
        _reset();
        return dragged;
    }
    if (!(mouse->buttons() & Qt::LeftButton)) {
        _reset();
        return false;
    }
    const QPoint delta = global - _start;
    if (!_dragging) {
        if (delta.manhattanLength() < QApplication::startDragDistance()) return false;
        _dragging = true;
        if (_pressed) {
            // Withdraw the press: released far outside, a button lets go without clicking.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-100000, -100000),
                                QPointF(-100000, -100000), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            // sendEvent() comes back through this filter, and without the flag the made-up release
            // would end the drag.
            _withdrawing = true;
            QCoreApplication::sendEvent(_pressed, &release);
            _withdrawing = false;
        }
    }
    const int dx = _area->isRightToLeft() ? -delta.x() : delta.x();
    // Counted from the start values, so moves don't add up errors: from 200, dragging 30 pixels up
    // gives 200 + 30 = 230.
    _area->horizontalScrollBar()->setValue(_startH - dx);
    _area->verticalScrollBar()->setValue(_startV - delta.y());
    return true;
}
