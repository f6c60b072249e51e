#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The transient message bar at the foot of the window, where screens report the outcome of
// a user action. A new message replaces the one shown; each stays a few seconds.
class MessageBar {
public:
    // Shows `text` at the foot of the main window that `anyWidgetInWindow` belongs to (a
    // dialog's widget reports to the window the dialog belongs to). `background` defaults
    // to the neutral bar colour.
    static void show(QWidget* anyWidgetInWindow, const QString& text,
                     const QColor& background = QColor(), int durationMs = kDurationMs);
    // The text of the bar shown in that window, or empty when none is shown.
    static QString currentText(QWidget* anyWidgetInWindow);
    // How long a message stays.
    static constexpr int kDurationMs = 4000;
};
