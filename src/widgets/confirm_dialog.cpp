#include "confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "busy_button.h"
#include "state/future_utils.h"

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
    : CardDialog(anyWidgetInWindow, true, 460),
      _action(std::move(action)),
      _confirm(new BusyButton(confirmText, variant, QStringLiteral("confirmOk"), card())),
      _error(Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("confirmError"), card())) {
    setObjectName(QStringLiteral("confirmDialog"));
    auto* heading =
        Kit::label(title, Kit::TextRole::Heading, QStringLiteral("confirmTitle"), card());
    heading->setWordWrap(true);
    auto* body = Kit::label(text, Kit::TextRole::Plain, QStringLiteral("confirmText"), card());
    body->setWordWrap(true);
    _error->hide();
    auto* cancel = Kit::button(cancelText, Kit::ButtonVariant::Secondary,
                               QStringLiteral("confirmCancel"), card());
    connect(cancel, &QPushButton::clicked, this, &ConfirmDialog::reject);
    _confirm->setAction([this]() -> QFuture<void> {
        _error->hide();
        QFuture<void> running = _action ? _action() : QFuture<void>();
        onFinished(running, this, [this](QFuture<void> finished) {
            try {
                finished.waitForFinished();
            } catch (const std::exception& e) {
                _error->setText(Kit::errorText(e));
                _error->show();
                return;
            }
            if (finished.isCanceled()) return;  // the action refused before it wrote
            emit done();
            accept();
        });
        return running;
    });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(_confirm);
    cardLayout()->addWidget(heading);
    cardLayout()->addWidget(body);
    cardLayout()->addWidget(_error);
    cardLayout()->addLayout(row);
}

QString ConfirmDialog::errorText() const {
    return _error->isHidden() ? QString() : _error->text();
}

void ConfirmDialog::reject() {
    // Closing while the action runs would hide its outcome.
    if (!_confirm->isBusy()) CardDialog::reject();
}
