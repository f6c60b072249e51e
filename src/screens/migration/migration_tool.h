#pragma once

#include <QPointer>
#include <QWidget>

class AppNotifier;
class ConnectionScreen;
class QStackedWidget;

// The migration tool as one page over the whole window: its own stack of screens, the
// connection screen first, over one AppNotifier that all of them share. Closing the first
// screen (its close control, Esc, or "Back to Start" on the progress screen) leaves the tool:
// the page goes and the notifier is disposed, which releases both connections. The
// application's store and provider file are never touched.
class MigrationTool : public QWidget {
    Q_OBJECT

public:
    // Opens a new tool over the window that `anyWidgetInWindow` belongs to, below the band
    // of the window controls, following the window's size.
    // The entry: "Run Database Migration Wizard" calls MigrationTool::open(this).
    static MigrationTool* open(QWidget* anyWidgetInWindow);

    // A tool to place by the caller (tests show it as a window of its own).
    explicit MigrationTool(QWidget* parent = nullptr);
    ~MigrationTool() override;

    AppNotifier& notifier() const { return *_notifier; }
    ConnectionScreen* connectionScreen() const { return _first; }
    // The screen shown on top.
    QWidget* currentScreen() const;
    int depth() const;

    // Shows `screen` on top of the others.
    void push(QWidget* screen);
    // Closes the top screen; closing the first one leaves the tool.
    void pop();
    // Closes every screen: the tool goes (deleted later).
    void leave();

signals:
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _place();

    AppNotifier* _notifier;
    QStackedWidget* _stack;
    ConnectionScreen* _first;
    bool _leaving = false;
};
