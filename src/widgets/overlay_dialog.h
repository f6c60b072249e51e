#pragma once

#include <QDialog>
#include <QPointer>

// A dialog drawn inside its window instead of as a window of its own: a child of the main
// window that covers all of it, paints the dimmed layer over the screen below and takes every
// click and key while it is open. A translucent window of its own shows black instead of the
// dimmed screen on a desktop without a compositor.
//
// It behaves as a modal dialog of that window: open() shows it without waiting, clicks on the
// dimmed layer reach no widget below, Tab keeps to its own widgets, and the focus goes into it
// when it opens and back to where it was when it closes. A dialog opened from another is laid
// over that one.
class OverlayDialog : public QDialog {
    Q_OBJECT

public:
    // `dimAlpha` is the opacity (0 to 255) of the black laid over the window.
    OverlayDialog(QWidget* anyWidgetInWindow, int dimAlpha);

    // Shows the dialog over its window; never blocks.
    void open() override;

    // Whether a dialog of this kind is open over the window `anyWidgetInWindow` belongs to.
    static bool isOpenOver(QWidget* anyWidgetInWindow);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void _cover();
    QList<QWidget*> _focusChain() const;

    int _dimAlpha;
    QPointer<QWidget> _focusBefore;
};
