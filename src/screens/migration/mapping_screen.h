#pragma once

#include <QFuture>
#include <QList>
#include <QWidget>

class AppNotifier;
class BusyButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TableMappingCard;
class ToggleSwitch;

// The migration tool's second screen: one card per table mapping, the preparation of a
// SQLite target (a clean copy or a wipe) and the start of the run. Redrawn on every change
// of the AppNotifier; cards of the same tables keep their state across redraws.
class MappingScreen : public QWidget {
    Q_OBJECT

public:
    explicit MappingScreen(AppNotifier& notifier, QWidget* parent = nullptr);

    const QList<TableMappingCard*>& cards() const { return _cards; }

signals:
    // The back button: the connection screen shows again.
    void backRequested();
    // The run has started (or its preparation failed): the progress screen goes on top.
    void progressRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _redraw();
    void _execute();
    QFuture<void> _start(bool inDialog, bool replaceCleanCopy = false);

    AppNotifier& _notifier;
    BusyButton* _rerun;
    QStackedWidget* _body;
    QVBoxLayout* _cardList;
    QLabel* _sharedBanner;
    QList<TableMappingCard*> _cards;
    QWidget* _switches;
    ToggleSwitch* _cleanCopy;
    ToggleSwitch* _wipe;
    QLabel* _count;
    BusyButton* _executeButton;
    bool _stale = false;
};
