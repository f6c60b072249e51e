#pragma once

#include <QLabel>

// A label whose text is cut with an ellipsis where it does not fit in its width within
// `maxLines` lines (wrapped at word boundaries when more than one). The whole text is its
// tooltip. Styled as any label (text role, tone: Kit::setTone gives it a colour). The lines
// stand at the top unless the vertical alignment says otherwise (Qt::AlignVCenter centres
// them in a row taller than they are); horizontally they start at the reading direction's
// start.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(int maxLines = 1, QWidget* parent = nullptr);
    void setMaxLines(int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The lines as drawn at the label's width (the last one elided when cut).
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QStringList _lines(int width) const;

    int _maxLines;
};
