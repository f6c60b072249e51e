/*
 * Lays out a password question on a card and leaves the judging of the password to the caller. The
 * confirming button hides the last error and passes the typed text to the check, whose future
 * tells the button how long to stay busy. The dialog does not close itself on success: the caller
 * does that, or calls refuse() to show a reason and keep it open.
 */
#include "password_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/busy_button.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"

PasswordPrompt::PasswordPrompt(QWidget* anyWidgetInWindow, bool dismissible, const QString& title,
                               const QString& text, const QString& asked, const QString& fieldLabel,
                               const QString& confirmText, const QString& cancelText, Check check)
    : CardDialog(anyWidgetInWindow, dismissible),
      _cancel(Kit::button(cancelText, Kit::ButtonVariant::Secondary, QStringLiteral("promptCancel"),
                          card())),
      _confirm(new BusyButton(confirmText, Kit::ButtonVariant::Primary, QStringLiteral("promptOk"),
                              card())) {
    setObjectName(QStringLiteral("PasswordPrompt"));
    auto* heading =
        Kit::label(title, Kit::TextRole::Heading, QStringLiteral("promptTitle"), card());
    heading->setWordWrap(true);
    auto* body = Kit::label(text, Kit::TextRole::Plain, QStringLiteral("promptText"), card());
    body->setWordWrap(true);
    auto* which = Kit::label(asked, Kit::TextRole::Muted, QStringLiteral("promptAsked"), card());
    which->setWordWrap(true);
    auto* field = new TextField(fieldLabel, QStringLiteral("promptPassword"), card());
    _field = field->edit();
    _field->setEchoMode(QLineEdit::Password);
    // Asks on-screen keyboards not to store the text or offer words from it.
    _field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    _error = Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("promptError"), card());
    _error->setWordWrap(true);
    _error->hide();
    // Cancel does nothing while the check runs, so the dialog is not closed under it.
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (!_confirm->isBusy()) done(QDialog::Rejected);
    });
    _confirm->setAction([this, check = std::move(check)] {
        _error->hide();
        return check(_field->text());
    });
    // Enter goes through the button, and click() on a disabled button does nothing, so a second
    // check cannot start.
    connect(_field, &QLineEdit::returnPressed, _confirm, &QPushButton::click);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(_cancel);
    row->addWidget(_confirm);
    cardLayout()->addWidget(heading);
    cardLayout()->addWidget(body);
    cardLayout()->addWidget(which);
    cardLayout()->addWidget(field);
    cardLayout()->addWidget(_error);
    cardLayout()->addLayout(row);
}

void PasswordPrompt::refuse(const QString& text) {
    _error->setText(text);
    _error->show();
}

QString PasswordPrompt::errorText() const {
    // isHidden() tells whether the label itself was hidden, so the text is found even while the
    // dialog is not on screen.
    return _error->isHidden() ? QString() : _error->text();
}
