#pragma once

#include <QFuture>
#include <functional>

#include "card_dialog.h"
#include "kit.h"

class BusyButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A dialog that ends in one write: a title, the dialog's own fields (in body()), a line for
// refusals and failures, and Cancel beside a confirming BusyButton. The action checks the
// input (a refusal calls refuse() and returns a finished QFuture<void>()) and starts the
// write; the dialog waits with the confirm button disabled, closes when the write succeeds
// and shows its failure in the line otherwise, keeping what was typed.
class FormDialog : public CardDialog {
    Q_OBJECT

public:
    using Action = std::function<QFuture<void>()>;

    FormDialog(QWidget* anyWidgetInWindow, const QString& title, const QString& confirmText,
               const QString& cancelText, Action action,
               Kit::ButtonVariant variant = Kit::ButtonVariant::Primary, int cardWidth = 420);

    QVBoxLayout* body() const { return _body; }
    BusyButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }
    QLabel* titleLabel() const { return _title; }
    void setAction(Action action) { _action = std::move(action); }
    // Put before the text of a failed write ("Error: ").
    void setFailurePrefix(const QString& prefix) { _failurePrefix = prefix; }

    // Shows `text` in the dialog's line (an input that cannot be stored).
    void refuse(const QString& text);
    QString errorText() const;
    void reject() override;

signals:
    // The write succeeded (the dialog is closing).
    void done();

private:
    Action _action;
    QString _failurePrefix;
    QLabel* _title;
    QVBoxLayout* _body;
    QLabel* _error;
    QPushButton* _cancel;
    BusyButton* _confirm;
};
