#pragma once

#include <QFuture>
#include <functional>

#include "form_dialog.h"

// Asks before a destructive or lasting action. Confirming runs the action; the dialog waits
// for its future with the confirm button disabled, closes when it succeeds and shows the
// failure as a line in the dialog when it fails (the user may then retry or cancel).
class ConfirmDialog : public FormDialog {
    Q_OBJECT

public:
    // Opens the dialog without waiting. `variant` styles the confirm button.
    static ConfirmDialog* ask(QWidget* anyWidgetInWindow, const QString& title, const QString& text,
                              const QString& confirmText, const QString& cancelText, Action action,
                              Kit::ButtonVariant variant = Kit::ButtonVariant::Danger);
    // Asks before something allowed but unusual (paying more than an account holds): the
    // answer is true once confirmed, false when cancelled or closed. Put it before the
    // action with continueWhen.
    static QFuture<bool> askFirst(QWidget* anyWidgetInWindow, const QString& title,
                                  const QString& text, const QString& confirmText,
                                  const QString& cancelText);

private:
    ConfirmDialog(QWidget* anyWidgetInWindow, const QString& title, const QString& text,
                  const QString& confirmText, const QString& cancelText, Action action,
                  Kit::ButtonVariant variant);
};
