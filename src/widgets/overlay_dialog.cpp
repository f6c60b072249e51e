#include "overlay_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "theme.h"

namespace {

// The main window: dialogs are children of it, not windows.
QWidget* mainWindowOf(QWidget* w) {
    return w->window();
}

}  // namespace

OverlayDialog::OverlayDialog(QWidget* anyWidgetInWindow, int dimAlpha)
    : QDialog(mainWindowOf(anyWidgetInWindow)), _dimAlpha(dimAlpha) {
    setWindowFlags(Qt::Widget);
    // Paints its dimmed layer over what the window shows; no background of its own.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    _cover();
    parentWidget()->installEventFilter(this);
}

void OverlayDialog::open() {
    // QDialog::open() would ask for window modality, which a child widget cannot have: this
    // dialog keeps the input to itself by covering the window.
    setResult(0);
    show();
}

bool OverlayDialog::isOpenOver(QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) return false;
    for (const OverlayDialog* d : mainWindowOf(anyWidgetInWindow)
                                      ->findChildren<OverlayDialog*>(Qt::FindDirectChildrenOnly)) {
        if (d->isVisible()) return true;
    }
    return false;
}

void OverlayDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::shade(_dimAlpha));
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) _cover();
    return QDialog::eventFilter(watched, event);
}

void OverlayDialog::showEvent(QShowEvent* event) {
    _cover();
    raise();
    QWidget* focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused) && focused != this) _focusBefore = focused;
    QDialog::showEvent(event);
    // The keys go to the dialog, never to the screen below; the caller may still put the
    // focus on a field of its own after open().
    if (!focused || !isAncestorOf(focused)) {
        const QList<QWidget*> chain = _focusChain();
        if (chain.isEmpty()) {
            setFocus(Qt::OtherFocusReason);
        } else {
            chain.front()->setFocus(Qt::OtherFocusReason);
        }
    }
}

void OverlayDialog::hideEvent(QHideEvent* event) {
    QWidget* focused = QApplication::focusWidget();
    const bool ownFocus = !focused || focused == this || isAncestorOf(focused);
    if (ownFocus && _focusBefore && _focusBefore->isVisible())
        _focusBefore->setFocus(Qt::OtherFocusReason);
    QDialog::hideEvent(event);
}

bool OverlayDialog::focusNextPrevChild(bool next) {
    if (!isVisible()) return QDialog::focusNextPrevChild(next);
    // Tab goes round the dialog's own widgets: the screen below is out of reach.
    const QList<QWidget*> chain = _focusChain();
    if (chain.isEmpty()) return true;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype to;
    if (at < 0) {
        to = next ? 0 : chain.size() - 1;
    } else {
        to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    }
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QList<QWidget*> OverlayDialog::_focusChain() const {
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            chain.append(w);
        }
    }
    return chain;
}

void OverlayDialog::_cover() {
    if (QWidget* w = parentWidget()) setGeometry(w->rect());
}
