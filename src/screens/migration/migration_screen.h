#pragma once

#include <QWidget>
#include <optional>

#include "services/migration/migration_records.h"

class AppNotifier;
class MigrationConsole;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The migration tool's third screen: the run's progress from its latest snapshot, the
// console of its log with a level filter, and cancel, back to start, export and restart.
// Only an indicator shows until the first snapshot; after that the last figures stay until a
// new run's first snapshot replaces them.
class MigrationScreen : public QWidget {
    Q_OBJECT

public:
    explicit MigrationScreen(AppNotifier& notifier, QWidget* parent = nullptr);

    MigrationConsole* console() const { return _console; }
    const QString& logFilter() const { return _logFilter; }
    // The snapshot shown, none before the first.
    const std::optional<MigrationProgress>& shown() const { return _shown; }

signals:
    // "Back to Start": every screen of the tool closes.
    void leaveRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _redraw();
    void _setFilter(const QString& filter);
    void _exportLog();
    void _restart();

    AppNotifier& _notifier;
    std::optional<MigrationProgress> _shown;
    QString _logFilter = QStringLiteral("ALL");
    bool _stale = false;

    QStackedWidget* _pages;
    QLabel* _overall;
    QProgressBar* _overallBar;
    QLabel* _outcome;
    QWidget* _current;
    QLabel* _currentTable;
    QLabel* _currentRecords;
    QProgressBar* _tableBar;
    QButtonGroup* _chips;
    MigrationConsole* _console;
    QPushButton* _scrollToBottom;
    QPushButton* _cancel;
    QPushButton* _back;
    QPushButton* _export;
    QPushButton* _restartButton;
};
