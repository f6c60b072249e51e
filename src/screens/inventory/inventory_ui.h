#pragma once

#include <QFuture>
#include <QString>
#include <functional>

#include "models/row.h"
#include "widgets/card_dialog.h"

class AppState;
class BusyButton;
class QHBoxLayout;
class QLabel;

// Pieces shared by the catalogue and wastage screens and their dialogs.
namespace inventory {

// The columns of `after` whose values differ from `before` ("id" never counts): what an
// editor changed, so that only that is written.
Row changedColumns(const Row& before, const Row& after);

// Shows a failed write on the message bar of `context`'s window; success says nothing.
void reportFailure(QWidget* context, const QFuture<void>& write);

// "1 packing", "2 packings".
QString counted(int n, const QString& one, const QString& many);

// A dialog of these screens: a title, the caller's content, a line for refusals and
// failures, and a row of buttons at the foot. While one of its write buttons waits for its
// write it cannot be closed, so the outcome is never hidden.
class InventoryDialog : public CardDialog {
    Q_OBJECT

public:
    InventoryDialog(QWidget* anyWidgetInWindow, const QString& objectName, const QString& title,
                    int width, bool dismissible = true);

    QLabel* titleLabel() const { return _title; }
    QLabel* errorLine() const { return _error; }
    QHBoxLayout* buttonRow() const { return _buttons; }
    // Shows `text` in the dialog's line; an empty text hides it.
    void setError(const QString& text);
    QString errorText() const;
    // A write button of this dialog: kept in the button row, and watched by reject().
    void addWriteButton(BusyButton* button);
    // Adds the content above the error line.
    void addContent(QWidget* content);
    void addContent(QLayout* content);
    // Escape or a click beside the card: closes a dismissible dialog, unless a write runs.
    void reject() override;
    // Cancel and Close: close any dialog, unless a write runs.
    void cancel();
    // Closes now if it is still open (after its write, say).
    void closeDialog();
    // When `write` has finished: its failure in the dialog's line, keeping what was typed, or
    // `done` after a success. A refusal (a canceled future) does neither.
    void watchWrite(const QFuture<void>& write, std::function<void()> done);

private:
    bool _writing() const;

    QLabel* _title;
    QLabel* _error;
    QHBoxLayout* _buttons;
    QList<BusyButton*> _writes;
    int _contentAt = 1;
};

}  // namespace inventory
