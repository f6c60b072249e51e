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
//
// A dialog that keeps a short list (an item's packings) writes through buttons of its own
// instead: an empty confirm text leaves the foot with its cancel button alone (a "Close"),
// holdOpenWhile keeps the dialog open while such a button waits, and showOutcome puts the
// failure of such a write in the line. Cancel closes whether or not a click beside the card
// or Escape does (setDismissible), never while a write runs.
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
    QLabel* errorLabel() const { return _error; }
    void setAction(Action action) { _action = std::move(action); }
    // Put before the text of a failed write ("Error: ").
    void setFailurePrefix(const QString& prefix) { _failurePrefix = prefix; }

    // Shows `text` in the dialog's line (an input that cannot be stored); an empty text hides
    // the line.
    void refuse(const QString& text);
    QString errorText() const;
    // A write button of the dialog besides the confirm one: while it waits, the dialog cannot
    // be closed.
    void holdOpenWhile(BusyButton* button);
    // When `write` (one of the dialog's own, not the confirm's) has finished: its failure in the
    // line, or `done` after a success. A refusal (a finished, canceled future) does neither.
    void showOutcome(const QFuture<void>& write, std::function<void()> done = {});
    // Escape or a click beside the card: closes a dismissible dialog, unless a write runs.
    void reject() override;
    // The cancel button: closes the dialog unless a write runs.
    void cancel();

signals:
    // The write succeeded (the dialog is closing).
    void done();

private:
    bool _writing() const;

    Action _action;
    QString _failurePrefix;
    QLabel* _title;
    QVBoxLayout* _body;
    QLabel* _error;
    QPushButton* _cancel;
    BusyButton* _confirm;
    QList<BusyButton*> _holding;
};
