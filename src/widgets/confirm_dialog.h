#pragma once

#include <QFuture>
#include <functional>

#include "card_dialog.h"
#include "kit.h"

class BusyButton;
class QLabel;

// Asks before a destructive or lasting action. Confirming runs the action; the dialog waits
// for its future with the confirm button disabled, closes when it succeeds and shows the
// failure as a line in the dialog when it fails (the user may then retry or cancel).
class ConfirmDialog : public CardDialog {
    Q_OBJECT

public:
    using Action = std::function<QFuture<void>()>;

    // Opens the dialog without waiting. `variant` styles the confirm button.
    static ConfirmDialog* ask(QWidget* anyWidgetInWindow, const QString& title, const QString& text,
                              const QString& confirmText, const QString& cancelText, Action action,
                              Kit::ButtonVariant variant = Kit::ButtonVariant::Danger);

    BusyButton* confirmButton() const { return _confirm; }
    QString errorText() const;
    void reject() override;

signals:
    // The action succeeded (the dialog is closing).
    void done();

private:
    ConfirmDialog(QWidget* anyWidgetInWindow, const QString& title, const QString& text,
                  const QString& confirmText, const QString& cancelText, Action action,
                  Kit::ButtonVariant variant);

    Action _action;
    BusyButton* _confirm;
    QLabel* _error;
};
