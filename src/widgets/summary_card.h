#pragma once

#include <QColor>
#include <QWidget>

#include "icons.h"

class QLabel;
class QVBoxLayout;

// A summary tile of the reports: a dark rounded tile with a thin border in its accent colour,
// a round badge with the icon drawn in the accent on a faint tint of it, the caption (English
// over Arabic) and the figure under it, and an optional part under the figure.
class SummaryCard : public QWidget {
public:
    SummaryCard(const QColor& accent, Icon icon, const QString& caption,
                const QString& value = QString(), QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const;
    QString caption() const;
    void setAccent(const QColor& accent);
    QColor accent() const { return _accent; }
    // Puts `extra` under the figure (the card takes it).
    void setExtra(QWidget* extra);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _drawBadge();

    QColor _accent;
    Icon _icon;
    QLabel* _badge;
    QLabel* _caption;
    QLabel* _value;
    QVBoxLayout* _text;
};
