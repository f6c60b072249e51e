#pragma once

#include <QColor>
#include <QWidget>

#include "overlay_dialog.h"

class QVariantAnimation;

// An indeterminate circular progress indicator.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(const QColor& color, int diameter = 40, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor _color;
    int _diameter;
    qreal _angle = 0;
    QVariantAnimation* _animation;
};

// The modal spinner of a long operation: a dimmed layer over the whole window with a spinner
// in its middle; it blocks the window's input and cannot be dismissed by the user. Open it
// with open() and end it with finish(); it also ends by itself when its owner is destroyed, so
// a screen that goes away mid-operation never leaves the window blocked.
class ModalSpinner : public OverlayDialog {
    Q_OBJECT

public:
    static ModalSpinner* open(QWidget* owner);
    // Closes and deletes the spinner.
    void finish();

    void reject() override {}

private:
    explicit ModalSpinner(QWidget* window);
};
