#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

// The scrolling of the whole interface: besides the wheel, any scroll area can be dragged with
// the mouse (and so with touch, which reaches the program as mouse input). A press still goes
// to the widget under it; once the pointer has moved past the drag distance the press is
// withdrawn from that widget (a button does not click) and the area follows the pointer. Text
// fields, sliders and scroll bars keep their own dragging.
class MyCustomScrollBehavior : public QObject {
    Q_OBJECT

public:
    // Installs the behaviour on the application once.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    void _reset();

    QPointer<QAbstractScrollArea> _area;
    QPointer<QWidget> _pressed;
    QPoint _start;
    int _startH = 0;
    int _startV = 0;
    bool _dragging = false;
    bool _withdrawing = false;
};
