#pragma once

#include <QWidget>

class AppNotifier;
class ConnectionPanel;
class BusyButton;
class QLabel;
class QToolButton;

// The migration tool's first screen: a source and a target panel, each a SQLite file or a
// SQL Server database with its own fields, and the automatic mapping that leads on to the
// mapping screen. Redrawn on every change of the AppNotifier.
class ConnectionScreen : public QWidget {
    Q_OBJECT

public:
    explicit ConnectionScreen(AppNotifier& notifier, QWidget* parent = nullptr);

    ConnectionPanel* sourcePanel() const { return _source; }
    ConnectionPanel* targetPanel() const { return _target; }

signals:
    // The automatic mapping has finished: the mapping screen goes on top.
    void mappingRequested();
    // The close control or Esc: the tool is left, as by "Back to Start".
    void leaveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _redraw();
    void _analyze();

    AppNotifier& _notifier;
    ConnectionPanel* _source;
    ConnectionPanel* _target;
    QLabel* _statusIcon;
    QLabel* _statusText;
    BusyButton* _analyzeButton;
    bool _stale = false;
};
