#pragma once

#include <QColor>

#include "overlay_dialog.h"

class QFrame;
class QVBoxLayout;

// A modal dialog drawn as a card over a dimmed layer that covers its window (both drawn inside
// the window: OverlayDialog). A dismissible one closes (rejected) when the dimmed layer is
// clicked or Escape is pressed; one that is not closes only through its own buttons. Open it
// with open() so that the caller never blocks.
class CardDialog : public OverlayDialog {
    Q_OBJECT

public:
    CardDialog(QWidget* anyWidgetInWindow, bool dismissible, int cardWidth = 420,
               const QColor& cardColor = QColor(), int radius = 16);

    QFrame* card() const { return _card; }
    QVBoxLayout* cardLayout() const { return _layout; }
    void setDismissible(bool dismissible) { _dismissible = dismissible; }

    void reject() override;

    // A card with a title, a text and one button that closes it. Not awaited.
    static CardDialog* alert(QWidget* anyWidgetInWindow, const QString& title, const QString& text,
                             const QString& buttonText);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool _dismissible;
    QFrame* _card;
    QVBoxLayout* _layout;
};
