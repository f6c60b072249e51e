/*
 * Runs a form's write from the confirm button and lets the resulting future decide whether the
 * dialog closes. A failure goes to the error line through refuse(), a canceled future leaves the
 * dialog open, and a success emits done() and accepts. Writes started by other buttons report
 * through showOutcome, which never closes the dialog itself. Both reject() and cancel() ask
 * _writing() first, so neither closes the dialog during a write.
 */
#include "form_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "busy_button.h"
#include "state/future_utils.h"

FormDialog::FormDialog(QWidget* anyWidgetInWindow, const QString& title, const QString& confirmText,
                       const QString& cancelText, Action action, Kit::ButtonVariant variant,
                       int cardWidth)
    : CardDialog(anyWidgetInWindow, true, cardWidth),
      _action(std::move(action)),
      _title(Kit::label(title, Kit::TextRole::Heading, QStringLiteral("formTitle"), card())),
      _body(new QVBoxLayout),
      _error(Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("formError"), card())),
      _cancel(Kit::button(cancelText, Kit::ButtonVariant::Secondary, QStringLiteral("formCancel"),
                          card())),
      _confirm(new BusyButton(confirmText, variant, QStringLiteral("formOk"), card())) {
    setObjectName(QStringLiteral("formDialog"));
    _title->setWordWrap(true);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(10);
    _error->hide();
    connect(_cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    // Hidden rather than left out, so confirmButton() and _writing() can use the pointer in every
    // dialog.
    _confirm->setVisible(!confirmText.isEmpty());
    _confirm->setAction([this]() -> QFuture<void> {
        _error->hide();
        // Without an action, the default future counts as finished and canceled, so a click leaves
        // the dialog open.
        QFuture<void> running = _action ? _action() : QFuture<void>();
        onFinished(running, this, [this](QFuture<void> finished) {
            try {
                // The future has already finished, so this does not block; it is called to rethrow
                // an exception stored by the write.
                finished.waitForFinished();
            } catch (const std::exception& e) {
                refuse(_failurePrefix + Kit::errorText(e));
                return;
            }
            if (finished.isCanceled()) return;  // refused before anything was written
            emit done();
            accept();
        });
        return running;
    });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(_cancel);
    row->addWidget(_confirm);
    cardLayout()->addWidget(_title);
    cardLayout()->addLayout(_body);
    cardLayout()->addWidget(_error);
    cardLayout()->addLayout(row);
}

void FormDialog::refuse(const QString& text) {
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
}

QString FormDialog::errorText() const {
    // isHidden() rather than !isVisible(): a refusal set before the dialog is on screen is still
    // returned.
    return _error->isHidden() ? QString() : _error->text();
}

void FormDialog::holdOpenWhile(BusyButton* button) {
    // Kept as a plain pointer that _writing() follows on each attempt to close, so the button must
    // live as long as the dialog is in use.
    _holding << button;
}

void FormDialog::showOutcome(const QFuture<void>& write, std::function<void()> done) {
    onFinished(write, this, [this, done = std::move(done)](QFuture<void> finished) {
        try {
            finished.waitForFinished();
        } catch (const std::exception& e) {
            refuse(_failurePrefix + Kit::errorText(e));
            return;
        }
        if (!finished.isCanceled() && done) done();
    });
}

bool FormDialog::_writing() const {
    return _confirm->isBusy() || std::any_of(_holding.cbegin(), _holding.cend(),
                                             [](const BusyButton* b) { return b->isBusy(); });
}

void FormDialog::reject() {
    // Closing while a write runs would hide its outcome.
    if (!_writing()) CardDialog::reject();
}

void FormDialog::cancel() {
    // Calls the base directly, past reject(). The qualification is needed because the signal
    // done() hides QDialog::done(int).
    if (!_writing()) QDialog::done(QDialog::Rejected);
}
