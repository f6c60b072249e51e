#include "confirm_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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

ConfirmDialog::ConfirmDialog(QWidget* anyWidgetInWindow, const QString& title, const QString& text,
                             const QString& confirmText, const QString& cancelText, Action action,
                             Kit::ButtonVariant variant)
    : FormDialog(anyWidgetInWindow, title, confirmText, cancelText, std::move(action), variant,
                 460) {
    setObjectName(QStringLiteral("confirmDialog"));
    titleLabel()->setObjectName(QStringLiteral("confirmTitle"));
    confirmButton()->setObjectName(QStringLiteral("confirmOk"));
    cancelButton()->setObjectName(QStringLiteral("confirmCancel"));
    findChild<QLabel*>(QStringLiteral("formError"))->setObjectName(QStringLiteral("confirmError"));
    auto* body = Kit::label(text, Kit::TextRole::Plain, QStringLiteral("confirmText"), card());
    body->setWordWrap(true);
    this->body()->addWidget(body);
}
