/*
 * Sets the two connection panels side by side above a footer that opens the way to automatic
 * mapping once both sides have an engine. The panels send their requests to the shared notifier;
 * its changed signal comes back to _redraw(), which updates both panels and then the footer. While
 * the screen is not visible, _redraw() only marks it stale, and showEvent() catches up. The screen
 * does no navigation of its own but emits signals for it.
 */
#include "connection_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "connection_panel.h"
#include "migration_ui.h"
#include "state/app_notifier.h"
#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

ConnectionScreen::ConnectionScreen(AppNotifier& notifier, QWidget* parent)
    : QWidget(parent), _notifier(notifier) {
    setObjectName(QStringLiteral("ConnectionScreen"));
    // A plain QWidget takes no focus by default. With this, a click on the background focuses the
    // screen, so that Esc reaches keyPressEvent() even when no field is in use.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QToolButton* close =
        Kit::iconButton(Icon::Close, QStringLiteral("Close"), QStringLiteral("migrationClose"));
    connect(close, &QToolButton::clicked, this, &ConnectionScreen::leaveRequested);
    column->addWidget(migration_ui::header(
        Icon::Database, QStringLiteral("Operational Database Migrator"),
        QStringLiteral(
            "Migrate operational business schemas and data between SQLite and SQL Server engines"),
        nullptr, close));

    auto* panels = new QHBoxLayout;
    panels->setContentsMargins(24, 20, 24, 20);
    panels->setSpacing(20);
    _source = new ConnectionPanel(notifier, ConnectionPanel::Side::Source, this);
    _target = new ConnectionPanel(notifier, ConnectionPanel::Side::Target, this);
    // Equal stretch factors share the width evenly between the two sides.
    panels->addWidget(_source, 1);
    panels->addWidget(_target, 1);
    column->addLayout(panels, 1);

    auto* foot = new QHBoxLayout;
    foot->setSpacing(10);
    _statusIcon = new QLabel;
    foot->addWidget(_statusIcon);
    _statusText = Kit::label({}, Kit::TextRole::Plain, QStringLiteral("migrationStatusLine"));
    _statusText->setWordWrap(true);
    foot->addWidget(_statusText, 1);
    _analyzeButton = new BusyButton(QStringLiteral("Analyze & Auto-Map"),
                                    Kit::ButtonVariant::Primary, QStringLiteral("analyzeButton"));
    _analyzeButton->setShowsSpinner(true);
    _analyzeButton->setButtonIcon(Icons::icon(Icon::ArrowForward, Theme::ink()));
    _analyzeButton->setLayoutDirection(Qt::RightToLeft);  // the arrow after the label
    _analyzeButton->setMinimumHeight(44);
    connect(_analyzeButton, &QPushButton::clicked, this, &ConnectionScreen::_analyze);
    foot->addWidget(_analyzeButton);
    column->addWidget(migration_ui::footer(foot));

    connect(&_notifier, &AppNotifier::changed, this, &ConnectionScreen::_redraw);
    // The screen is not visible during construction, so this call just sets _stale; the footer
    // gets its first icon and text in showEvent().
    _redraw();
}

// Qt marks the widget visible before it delivers this event, so _redraw() passes its own
// visibility test here and clears _stale.
void ConnectionScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_stale) _redraw();
}

void ConnectionScreen::_redraw() {
    // A screen under another one follows the state once it shows again.
    _stale = !isVisible();
    if (_stale) return;
    _source->redraw();
    _target->redraw();
    // One connected side is not enough: with a source but no target, the footer shows the warning
    // and the analyze button stays disabled.
    const bool both = _notifier.sourceEngine && _notifier.targetEngine;
    _statusIcon->setPixmap(both ? Icons::pixmap(Icon::Info, Theme::primary(), 20)
                                : Icons::pixmap(Icon::Warning, Theme::amber(), 20));
    _statusText->setText(
        both ? QStringLiteral("Both databases connected. Ready to analyze schemas and field "
                              "mapping.")
             : QStringLiteral(
                   "Ensure both databases are connected to run automated schema mapping."));
    // Sets the text role only when it differs from the present one, since this runs on every
    // notifier change.
    if (_statusText->property("textRole") != (both ? "bold" : "plain")) {
        Kit::setTextRole(_statusText, both ? Kit::TextRole::Bold : Kit::TextRole::Plain);
    }
    _analyzeButton->setBusy(_notifier.isAutoMapping);
    _analyzeButton->setEnabled(both && !_notifier.isAutoMapping && !_notifier.isMigrating);
}

// Starts the mapping and waits for it without blocking. A future that is already finished on
// return counts as no run, so mappingRequested() is not emitted for it.
void ConnectionScreen::_analyze() {
    QFuture<void> mapped = _notifier.runAutoMapping();
    if (mapped.isFinished()) return;  // refused
    onFinished(mapped, this, [this](QFuture<void> done) {
        // The mapping may end after the user has left this screen; the visibility test then keeps
        // the mapping screen from being requested. A cancelled run does not lead on either.
        if (!done.isCanceled() && isVisible()) emit mappingRequested();
    });
}

void ConnectionScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit leaveRequested();
        // Returning without the base call leaves the event accepted, so Esc does not travel on to
        // the parent widget. Other keys go to QWidget, which ignores them and lets the parent have
        // them.
        return;
    }
    QWidget::keyPressEvent(event);
}
