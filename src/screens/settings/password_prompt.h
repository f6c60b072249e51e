#pragma once

#include <QFuture>
#include <QString>

#include "widgets/card_dialog.h"

class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;

// One obscured password field under a title and a text, a line naming the password asked
// for, then Cancel and a confirming button.
// The confirming button runs the check the caller gives and stays disabled while it runs; the
// caller closes the dialog (accept, reject) or leaves it open for another try.
class PasswordPrompt : public CardDialog {
    Q_OBJECT

public:
    using Check = std::function<QFuture<void>(const QString& typed)>;

    // `asked` names the password ("Password asked: maintenance password").
    PasswordPrompt(QWidget* anyWidgetInWindow, bool dismissible, const QString& title,
                   const QString& text, const QString& asked, const QString& fieldLabel,
                   const QString& confirmText, const QString& cancelText, Check check);

    QLineEdit* field() const { return _field; }
    // Shows `text` as the dialog's line (as well as wherever the caller reports it).
    void refuse(const QString& text);
    QString errorText() const;
    BusyButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }

private:
    QLineEdit* _field;
    QLabel* _error;
    QPushButton* _cancel;
    BusyButton* _confirm;
};
