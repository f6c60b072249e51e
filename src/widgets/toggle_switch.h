#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off switch: a rounded track with a sliding knob.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr, const QColor& onColor = QColor());
    QSize sizeHint() const override { return {48, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _onColor;
};
