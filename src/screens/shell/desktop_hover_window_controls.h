#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

// Wraps the window's screen and shows a strip of window controls (minimise, maximise or
// restore, close) in a band of kHeight pixels at its top edge, since the window has no system
// title bar. The strip shows only while the pointer is within that band. The screen is laid out
// below the band, so the strip never covers a control of any screen, whatever the screen.
class DesktopHoverWindowControls : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    explicit DesktopHoverWindowControls(QWidget* parent = nullptr);
    ~DesktopHoverWindowControls() override;

    // Replaces the wrapped screen (the old one is deleted later: this may run inside one of
    // its own handlers).
    void setChild(QWidget* child);
    QWidget* child() const { return _child; }
    // Where the screen goes: everything below the band.
    QRect childArea() const;

    bool isHovered() const { return _hovered; }
    QWidget* strip() const { return _strip; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setHovered(bool hovered);
    void _place();

    QPointer<QWidget> _child;
    QWidget* _strip;
    QGraphicsOpacityEffect* _opacity;
    QPropertyAnimation* _fade;
    bool _hovered = false;
};
