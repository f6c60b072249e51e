#pragma once

#include <QIcon>
#include <QPushButton>

#include "kit.h"

class Spinner;

// A button that shows a small spinner in place of its label and icon while its work runs.
// Whether it can be pressed stays the caller's choice (setEnabled).
class ProgressButton : public QPushButton {
    Q_OBJECT

public:
    ProgressButton(const QString& text, Kit::ButtonVariant variant, const QString& objectName = {},
                   QWidget* parent = nullptr);

    // The label shown while not busy; "&" is shown as itself.
    void setLabel(const QString& text);
    QString label() const { return _label; }
    void setButtonIcon(const QIcon& icon);
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

private:
    void _show();

    QString _label;
    QIcon _icon;
    Spinner* _spinner;
    bool _busy = false;
};
