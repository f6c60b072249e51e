/*
 * Shows a run from the notifier's snapshots and offers what can be done during and after it.
 * _redraw keeps the latest snapshot in _shown and derives everything from it: bars, outcome line,
 * console and buttons. Because _shown outlives the notifier's own snapshot, the figures and the
 * log of an ended run stay on view and can be exported until the next run reports. Cancel and
 * restart act through the notifier and come back as new snapshots, while the log filter concerns
 * just this screen and its console.
 */
#include "migration_screen.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "migration_console.h"
#include "migration_log_export.h"
#include "migration_ui.h"
#include "platform/file_dialogs.h"
#include "services/migration/sqlite_engine.h"
#include "state/app_notifier.h"
#include "state/future_utils.h"
#include "widgets/confirm_dialog.h"
#include "widgets/icons.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

namespace {

// QProgressBar counts in whole numbers; a thousand steps let it move by tenths of a percent.
constexpr int kBarSteps = 1000;

QPushButton* footButton(const QString& text, Icon icon, Kit::ButtonVariant variant,
                        const QString& name) {
    QPushButton* b = Kit::button(text, variant, name);
    b->setIcon(Icons::icon(icon, Theme::ink()));
    b->setMinimumHeight(44);
    return b;
}

QProgressBar* bar(const QString& name, int height, Kit::MeterKind kind) {
    auto* b = new QProgressBar;
    b->setObjectName(name);
    Kit::setMeterKind(b, kind);
    b->setRange(0, kBarSteps);
    // The figures stand in labels of their own beside the bars.
    b->setTextVisible(false);
    b->setFixedHeight(height);
    return b;
}

int steps(double fraction) {
    // Clamping comes first, so a count above its total cannot push the bar past its range. 3 of 7
    // is 0.42857 and gives 429.
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kBarSteps));
}

// QProgressBar repaints at once on a new value; snapshots come a page of rows apart, so the
// bar is drawn with the next frame instead of once per snapshot.
void setBar(QProgressBar* bar, int value) {
    // Small advances often round to the same step, and those cost no drawing at all.
    if (bar->value() == value) return;
    // While updates are off, the bar's immediate repaint has no effect; turning them on again
    // schedules an ordinary update, which Qt merges with others that are pending.
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

}  // namespace

MigrationScreen::MigrationScreen(AppNotifier& notifier, QWidget* parent)
    : QWidget(parent), _notifier(notifier) {
    setObjectName(QStringLiteral("MigrationScreen"));
    setFocusPolicy(Qt::ClickFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the waiting indicator and page 1 the content. _redraw chooses by number, so they
    // must be added in this order.
    _pages = new QStackedWidget(this);
    outer->addWidget(_pages);

    // Before the first snapshot: the indicator alone.
    auto* waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("migrationWaiting"));
    auto* waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->addWidget(new Spinner(Theme::primary(), 44), 0, Qt::AlignCenter);
    _pages->addWidget(waiting);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(migration_ui::header(
        Icon::Bolt, QStringLiteral("Migration In Progress"),
        QStringLiteral("Executing database statements and transactional schema mapping rules")));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(16);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("migrationProgressCard"));
    Kit::setCardKind(card, Kit::CardKind::Section);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 16, 20, 16);
    cardColumn->setSpacing(10);
    auto* overallRow = new QHBoxLayout;
    overallRow->addWidget(Kit::label(QStringLiteral("Overall Progress"), Kit::TextRole::Bold));
    overallRow->addStretch();
    _overall = Kit::label({}, Kit::TextRole::Bold, QStringLiteral("overallFigure"));
    overallRow->addWidget(_overall);
    cardColumn->addLayout(overallRow);
    _overallBar = bar(QStringLiteral("overallBar"), 12, Kit::MeterKind::Overall);
    cardColumn->addWidget(_overallBar);
    // How the run ended, once it has: red whenever rows did not reach the target.
    _outcome = Kit::label({}, Kit::TextRole::Bold, QStringLiteral("runOutcome"));
    _outcome->setWordWrap(true);
    _outcome->hide();
    cardColumn->addWidget(_outcome);
    // The table's name, its record count and its bar share one parent, so _redraw can hide them
    // together when the run ends.
    _current = new QWidget;
    auto* currentColumn = new QVBoxLayout(_current);
    currentColumn->setContentsMargins(0, 6, 0, 0);
    currentColumn->setSpacing(8);
    auto* currentRow = new QHBoxLayout;
    _currentTable = Kit::label({}, Kit::TextRole::Plain, QStringLiteral("currentTable"));
    _currentRecords = Kit::label({}, Kit::TextRole::Muted, QStringLiteral("currentRecords"));
    currentRow->addWidget(_currentTable, 1);
    currentRow->addWidget(_currentRecords);
    currentColumn->addLayout(currentRow);
    _tableBar = bar(QStringLiteral("tableBar"), 6, Kit::MeterKind::Step);
    currentColumn->addWidget(_tableBar);
    cardColumn->addWidget(_current);
    body->addWidget(card);

    auto* consoleBox = new QFrame;
    consoleBox->setObjectName(QStringLiteral("migrationConsoleBox"));
    Kit::setSurface(consoleBox, Kit::Surface::Console);
    auto* consoleColumn = new QVBoxLayout(consoleBox);
    consoleColumn->setContentsMargins(16, 12, 16, 12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addLayout(
        migration_ui::iconTitle(Icon::Terminal, QStringLiteral("Execution Console Output"),
                                Theme::secondary(), Kit::TextRole::Bold, 20),
        1);
    _chips = new QButtonGroup(this);
    // The group keeps exactly one chip checked. Clicking the checked chip again leaves it checked,
    // and _setFilter then returns early.
    _chips->setExclusive(true);
    for (const QString& level : {QStringLiteral("ALL"), QStringLiteral("INFO"),
                                 QStringLiteral("WARNING"), QStringLiteral("ERROR")}) {
        QPushButton* chip = migration_ui::chip(level, QStringLiteral("filter") + level);
        chip->setChecked(level == _logFilter);
        _chips->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, level] { _setFilter(level); });
        titleRow->addWidget(chip);
    }
    consoleColumn->addLayout(titleRow);
    _console = new MigrationConsole;
    consoleColumn->addWidget(_console, 1);
    _scrollToBottom = Kit::button(QStringLiteral("Scroll to bottom"), Kit::ButtonVariant::Secondary,
                                  QStringLiteral("scrollToBottom"));
    Kit::setButtonSize(_scrollToBottom, Kit::ButtonSize::Compact);
    _scrollToBottom->setIcon(Icons::icon(Icon::ArrowDownward, Theme::ink()));
    // Hidden at first to match the console, which begins with auto-scroll on and sends
    // autoScrollChanged for changes only.
    _scrollToBottom->hide();
    connect(_scrollToBottom, &QPushButton::clicked, _console, &MigrationConsole::scrollToBottom);
    connect(_console, &MigrationConsole::autoScrollChanged, _scrollToBottom,
            [this](bool on) { _scrollToBottom->setVisible(!on); });
    consoleColumn->addWidget(_scrollToBottom, 0, Qt::AlignHCenter);
    body->addWidget(consoleBox, 1);
    column->addLayout(body, 1);

    auto* foot = new QHBoxLayout;
    foot->setSpacing(12);
    _cancel = footButton(QStringLiteral("Cancel Migration"), Icon::Cancel,
                         Kit::ButtonVariant::Danger, QStringLiteral("cancelMigration"));
    // This just asks for the end of the run. The button stays until a snapshot arrives that is no
    // longer running.
    connect(_cancel, &QPushButton::clicked, this, [this] { _notifier.cancelMigration(); });
    _back = footButton(QStringLiteral("Back to Start"), Icon::ArrowBack,
                       Kit::ButtonVariant::Secondary, QStringLiteral("backToStart"));
    connect(_back, &QPushButton::clicked, this, &MigrationScreen::leaveRequested);
    _export = footButton(QStringLiteral("Export Log"), Icon::Download,
                         Kit::ButtonVariant::Secondary, QStringLiteral("exportLog"));
    connect(_export, &QPushButton::clicked, this, &MigrationScreen::_exportLog);
    _restartButton = footButton(QStringLiteral("Restart Migration"), Icon::Replay,
                                Kit::ButtonVariant::Primary, QStringLiteral("restartMigration"));
    connect(_restartButton, &QPushButton::clicked, this, &MigrationScreen::_restart);
    foot->addWidget(_cancel);
    foot->addWidget(_back);
    foot->addStretch();
    foot->addWidget(_export);
    foot->addWidget(_restartButton);
    column->addWidget(migration_ui::footer(foot));
    _pages->addWidget(content);

    connect(&_notifier, &AppNotifier::changed, this, &MigrationScreen::_redraw);
    // Called while still hidden, so it picks up a snapshot that may already exist and leaves the
    // drawing to the first showEvent.
    _redraw();
}

// Catches up on the changes that came while the screen was hidden; just the latest snapshot is
// drawn.
void MigrationScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_stale) _redraw();
}

void MigrationScreen::_redraw() {
    // A restart clears the notifier's snapshot without a new one: the last figures stay.
    if (_notifier.progress) _shown = _notifier.progress;
    // The snapshot is taken over before this test, so a hidden screen still has the last one even
    // if the notifier clears its own before the screen is shown.
    _stale = !isVisible();
    if (_stale) return;
    _pages->setCurrentIndex(_shown ? 1 : 0);
    // Nothing below can be filled without a snapshot, so the waiting page stays until the first
    // one.
    if (!_shown) return;
    const MigrationProgress& p = *_shown;

    // A run without tables counts as 0 and avoids dividing by zero. The cast prevents whole-number
    // division: 3 of 8 is 0.375, shown as 38% with the bar at step 375. Only finished tables
    // count, so this bar stands still while a large table is copied.
    const double fraction =
        p.totalTables == 0 ? 0.0 : static_cast<double>(p.completedTables) / p.totalTables;
    _overall->setText(QStringLiteral("%1 of %2 Tables Complete (%3%)")
                          .arg(p.completedTables)
                          .arg(p.totalTables)
                          .arg(std::lround(fraction * 100)));
    setBar(_overallBar, steps(fraction));
    _outcome->setVisible(!p.isRunning);
    // The order of the cases matters. An error wins over everything else, then a finished run is
    // split by whether rows were left behind, and a run that stopped with neither an error nor
    // completion counts as cancelled.
    if (!p.isRunning) {
        if (p.error) {
            _outcome->setText(QStringLiteral("Migration failed: ") + *p.error);
            Kit::setTone(_outcome, Kit::Tone::Negative);
        } else if (p.completed && p.rowsNotMigrated > 0) {
            _outcome->setText(
                QStringLiteral("Completed with warnings: ") + QString::number(p.rowsNotMigrated) +
                (p.rowsNotMigrated == 1 ? QStringLiteral(" source row was not migrated.")
                                        : QStringLiteral(" source rows were not migrated.")) +
                QStringLiteral(" The validation summary in the console names each table."));
            Kit::setTone(_outcome, Kit::Tone::Negative);
        } else if (p.completed) {
            _outcome->setText(QStringLiteral("Migration completed successfully."));
            Kit::setTone(_outcome, Kit::Tone::Positive);
        } else {
            _outcome->setText(QStringLiteral("Migration cancelled."));
            Kit::setTone(_outcome, Kit::Tone::Warning);
        }
    }
    _current->setVisible(p.isRunning);
    // The table figures are left as they were once the run has ended, since their box is hidden
    // then.
    if (p.isRunning) {
        _currentTable->setText(QStringLiteral("Current: Migrating Table [") + p.currentTable +
                               u']');
        _currentRecords->setText(QStringLiteral("%1 / %2 records")
                                     .arg(p.currentTableMigratedRecords)
                                     .arg(p.currentTableTotalRecords));
        // An empty table shows an empty bar and is kept from dividing by zero. For example, 1 of 3
        // records gives step 333.
        setBar(_tableBar, p.currentTableTotalRecords == 0
                              ? 0
                              : steps(static_cast<double>(p.currentTableMigratedRecords) /
                                      static_cast<double>(p.currentTableTotalRecords)));
    }
    // The whole log is passed each time; the console finds out for itself whether it can append or
    // must start afresh.
    _console->setLog(p.logs);

    // Cancel belongs to a running snapshot, back and restart to an ended one, so the two sets
    // never show together.
    _cancel->setVisible(p.isRunning);
    _back->setVisible(!p.isRunning);
    // Export is open during a run as well, as soon as there is one entry.
    _export->setEnabled(!p.logs.isEmpty());
    // Visibility follows the snapshot, but the button's enabled state follows the notifier. Right
    // after a restart the old, ended snapshot is still shown, so the button stays in view but is
    // disabled while the new run is being prepared.
    _restartButton->setVisible(!p.isRunning);
    // One run at a time: a restart waits until the run (or its preparation) has ended.
    _restartButton->setEnabled(!_notifier.isMigrating);
}

void MigrationScreen::_setFilter(const QString& filter) {
    if (filter == _logFilter) return;
    // The screen's copy and the console's filter are changed together, so the checked chip matches
    // the lines shown.
    _logFilter = filter;
    _console->setFilter(filter);
}

void MigrationScreen::_exportLog() {
    if (!_shown || _shown->logs.isEmpty()) return;
    // Taken before the dialog opens, so the file holds the log as it was when the button was
    // pressed, even if the run goes on adding entries meanwhile.
    const MigrationLog log = _shown->logs;  // the whole log, whatever the filter
    SaveFileRequest request;
    request.title = QStringLiteral("Export Migration Log");
    // The time in milliseconds gives each export its own proposed name, so repeated exports do not
    // suggest the same file.
    request.proposedName = migrationLogFileName(QDateTime::currentMSecsSinceEpoch());
    fileDialogs()->saveFile(request, this, [this, log](const FileChoice& choice) {
        // An error is reported first. A choice with neither an error nor a path ends quietly, as
        // there is nothing to write.
        if (!choice.error.isEmpty()) {
            MessageBar::show(this, QStringLiteral("Log export failed: ") + choice.error,
                             Theme::error());
            return;
        }
        if (!choice.path) return;
        // A long log is written off the interface thread.
        const QString path = *choice.path;
        // The task has its own copies of the path and the log and does not use the screen, so it
        // can run on a pool thread whatever happens to the widget. It returns the failure as text,
        // with an empty string for success.
        auto written = QtConcurrent::run([path, log]() -> QString {
            try {
                writeMigrationLog(path, log);
                return {};
            } catch (const std::exception& e) {
                return Kit::errorText(e);
            }
        });
        onFinished(written, this, [this, path](QFuture<QString> f) {
            const QString failure = f.result();
            if (failure.isEmpty()) {
                MessageBar::show(this, QStringLiteral("Log exported successfully!"),
                                 Theme::secondary());
            } else {
                // The path goes to the application's log only; the message bar gives the reason
                // alone.
                qWarning().noquote() << "Migration log export failed: " + path + ": " + failure;
                MessageBar::show(this, QStringLiteral("Log export failed: ") + failure,
                                 Theme::error());
            }
        });
    });
}

// Starts the run again with the notifier's present settings. If a clean copy already exists for a
// SQLite target, the start waits for the user's consent; otherwise it happens at once.
void MigrationScreen::_restart() {
    const auto* target = dynamic_cast<const SqliteEngine*>(_notifier.targetEngine.get());
    // Testing target here also makes it valid for the path read below. In the dialog's case the
    // future goes to the dialog, so no message bar is set up for it.
    if (const std::optional<QString> earlier = _notifier.existingCleanCopy(); target && earlier) {
        // The copy the last run made is replaced only when the user says so.
        ConfirmDialog* dialog = migration_ui::askToReplaceCleanCopy(
            this, *earlier, target->path(), [this] { return _notifier.startMigration(true); });
        dialog->setObjectName(QStringLiteral("replaceCopyConfirmation"));
        return;
    }
    // Success needs no step here: the new run's snapshots reach _redraw through the notifier's
    // change signal. A start that was refused is the case to report.
    onFinished(_notifier.startMigration(), this, [this](QFuture<void> started) {
        try {
            // The future is finished by now, so this does not wait; it rethrows the stored
            // exception for the handler below.
            started.waitForFinished();
        } catch (const std::exception& e) {
            MessageBar::show(this, Kit::errorText(e), Theme::error());
        }
    });
}
