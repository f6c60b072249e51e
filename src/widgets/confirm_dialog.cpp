/*
 * Asks yes-or-no questions through a FormDialog with one wrapped line of text as its body. One
 * form runs the caller's action on confirming; the other gives back a future of bool and is built
 * on the first, with an action that only records a yes. Confirming, closing and destruction all
 * lead to the same settling step, and the first to come decides.
 */
#include "confirm_dialog.h"

#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "busy_button.h"

ConfirmDialog* ConfirmDialog::ask(QWidget* anyWidgetInWindow, const QString& title,
                                  const QString& text, const QString& confirmText,
                                  const QString& cancelText, Action action,
                                  Kit::ButtonVariant variant) {
    auto* dialog = new ConfirmDialog(anyWidgetInWindow, title, text, confirmText, cancelText,
                                     std::move(action), variant);
    dialog->open();
    return dialog;
}

QFuture<bool> ConfirmDialog::askFirst(QWidget* anyWidgetInWindow, const QString& title,
                                      const QString& text, const QString& confirmText,
                                      const QString& cancelText) {
    // Shared, because the copies of settle held by the action and the connections outlive this
    // call.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto settle = [promise](bool value) {
        // Confirming settles true, and the closing that follows calls this again with false. The
        // first answer must stand, so later calls stop here.
        if (promise->future().isFinished()) return;
        promise->addResult(value);
        promise->finish();
    };
    auto* dialog = ask(
        anyWidgetInWindow, title, text, confirmText, cancelText,
        [settle] {
            settle(true);
            // Already finished, so the dialog has nothing to wait for.
            return QtFuture::makeReadyFuture();
        },
        Kit::ButtonVariant::Primary);
    dialog->setObjectName(QStringLiteral("askFirstDialog"));
    QObject::connect(dialog, &QDialog::finished, dialog, [settle] { settle(false); });
    // A dialog destroyed without closing (its window went away) counts as no.
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(false); });
    return promise->future();
}

ConfirmDialog::ConfirmDialog(QWidget* anyWidgetInWindow, const QString& title, const QString& text,
                             const QString& confirmText, const QString& cancelText, Action action,
                             Kit::ButtonVariant variant)
    : FormDialog(anyWidgetInWindow, title, confirmText, cancelText, std::move(action), variant,
                 460) {
    setObjectName(QStringLiteral("confirmDialog"));
    titleLabel()->setObjectName(QStringLiteral("confirmTitle"));
    confirmButton()->setObjectName(QStringLiteral("confirmOk"));
    cancelButton()->setObjectName(QStringLiteral("confirmCancel"));
    errorLabel()->setObjectName(QStringLiteral("confirmError"));
    auto* body = Kit::label(text, Kit::TextRole::Plain, QStringLiteral("confirmText"), card());
    body->setWordWrap(true);
    // The local label hides the method body(), hence this->.
    this->body()->addWidget(body);
}
