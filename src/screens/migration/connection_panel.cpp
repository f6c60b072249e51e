/*
 * Builds one side's connection form and passes what is typed there to the notifier, which does the
 * connecting. A chip click picks the engine kind and turns the stack to the matching page; the
 * connect button then hands that kind and the text of the fields to the notifier. No result comes
 * back through that call: the outcome is read from the notifier's engine, error and progress
 * members when redraw() runs. The panel does not listen to the notifier itself, so its owner has
 * to call redraw() after a change.
 */
#include "connection_panel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "migration_ui.h"
#include "platform/file_dialogs.h"
#include "state/app_notifier.h"
#include "widgets/busy_button.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/theme.h"

ConnectionPanel::ConnectionPanel(AppNotifier& notifier, Side side, QWidget* parent)
    : QFrame(parent), _notifier(notifier), _side(side) {
    // _name() reads _side, which the initializer list has already set by this point.
    setObjectName(_name("Panel"));
    Kit::setCardKind(this, Kit::CardKind::Section);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    const bool source = side == Side::Source;
    column->addLayout(migration_ui::iconTitle(
        source ? Icon::Input : Icon::Output,
        source ? QStringLiteral("Source Database") : QStringLiteral("Target Database"),
        Theme::primary(), Kit::TextRole::Heading));

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    _chips = new QButtonGroup(this);
    _chips->setExclusive(true);
    _sqliteChip = migration_ui::chip(QStringLiteral("SQLite"), _name("SqliteChip"));
    _serverChip = migration_ui::chip(QStringLiteral("SQL Server"), _name("SqlServerChip"));
    // Matches the initial _isSqlite = true and the stack's first page. setChecked() does not emit
    // clicked, so _setSqlite() is not run here and the three have to agree from the start.
    _sqliteChip->setChecked(true);
    _chips->addButton(_sqliteChip);
    _chips->addButton(_serverChip);
    connect(_sqliteChip, &QPushButton::clicked, this, [this] { _setSqlite(true); });
    connect(_serverChip, &QPushButton::clicked, this, [this] { _setSqlite(false); });
    chips->addWidget(_sqliteChip);
    chips->addWidget(_serverChip);
    chips->addStretch();
    column->addLayout(chips);

    // The order in which pages are added is their index: SQLite is 0 and SQL Server is 1, and
    // _setSqlite() relies on it.
    _forms = new QStackedWidget(this);
    // SQLite: the file path, typed or picked.
    auto* sqlite = new QWidget;
    auto* sqliteColumn = new QVBoxLayout(sqlite);
    sqliteColumn->setContentsMargins(0, 0, 0, 0);
    sqliteColumn->addWidget(
        Kit::label(QStringLiteral("SQLite Local Database File"), Kit::TextRole::Caption));
    auto* pathRow = new QHBoxLayout;
    _path = new QLineEdit;
    _path->setObjectName(_name("Path"));
    _path->setPlaceholderText(QStringLiteral("Select SQLite File (.db, .sqlite)..."));
    pathRow->addWidget(_path, 1);
    QToolButton* pick =
        Kit::iconButton(Icon::FolderOpen, QStringLiteral("Browse"), _name("PickFile"));
    connect(pick, &QToolButton::clicked, this, &ConnectionPanel::_pickSqliteFile);
    pathRow->addWidget(pick);
    sqliteColumn->addLayout(pathRow);
    sqliteColumn->addStretch();
    _forms->addWidget(sqlite);

    // SQL Server: the form scrolls when the window is too low for it.
    auto* server = new QWidget;
    auto* grid = new QGridLayout(server);
    grid->setContentsMargins(0, 0, 4, 0);
    grid->setHorizontalSpacing(10);
    // Each form row takes two grid rows, the caption at row * 2 and its edit below at row * 2 + 1.
    // The password, in form row 3, thus lands in grid rows 6 and 7. Adding to the grid also gives
    // both widgets their parent, since the layout is already installed on the server page.
    auto field = [&](const QString& caption, const char* part, const QString& text, int row,
                     int col, int span) {
        auto* edit = new QLineEdit(text);
        edit->setObjectName(_name(part));
        grid->addWidget(Kit::label(caption, Kit::TextRole::Caption), row * 2, col, 1, span);
        grid->addWidget(edit, row * 2 + 1, col, 1, span);
        return edit;
    };
    // Host spans columns 0 to 2 and port takes column 3, so with the equal column stretches below
    // they share one line at about 3 to 1.
    _host =
        field(QStringLiteral("Server / IP Address"), "Host", QStringLiteral("localhost"), 0, 0, 3);
    _port = field(QStringLiteral("Port"), "Port", QStringLiteral("1433"), 0, 3, 1);
    _database = field(QStringLiteral("Database Name"), "Database", {}, 1, 0, 4);
    _user = field(QStringLiteral("Username"), "User", QStringLiteral("sa"), 2, 0, 4);
    _password = field(QStringLiteral("Password"), "Password", {}, 3, 0, 4);
    _password->setEchoMode(QLineEdit::Password);
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
    // Row 8 is the first one after the password's edit in row 7; it takes the spare height and
    // keeps the fields together at the top. Another form row would need this number raised by 2.
    grid->setRowStretch(8, 1);
    auto* scroll = new QScrollArea;
    // Lets the form follow the width of the viewport; otherwise it would stay at its own size and
    // not fill the panel.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(server);
    _forms->addWidget(scroll);
    column->addWidget(_forms, 1);

    _status = new QWidget(this);
    auto* statusRow = new QHBoxLayout(_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    _statusIcon = new QLabel(_status);
    statusRow->addWidget(_statusIcon, 0, Qt::AlignTop);
    _statusText = new ElidedLabel(2, _status);
    _statusText->setObjectName(_name("Status"));
    statusRow->addWidget(_statusText, 1);
    column->addWidget(_status);

    _connect = new BusyButton(QStringLiteral("Test & Connect"), Kit::ButtonVariant::Primary,
                              _name("Connect"), this);
    _connect->setShowsSpinner(true);
    _connect->setMinimumHeight(44);
    connect(_connect, &QPushButton::clicked, this, &ConnectionPanel::_testAndConnect);
    column->addWidget(_connect);
    // Has to come last: redraw() uses the status widgets and the connect button, whose pointers
    // have no value until they are created above.
    redraw();
}

// Joins the side and the part, so "Path" gives "sourcePath" or "targetPath". This keeps the object
// names of the two panels apart when both sit in one window.
QString ConnectionPanel::_name(const char* part) const {
    return (_side == Side::Source ? QStringLiteral("source") : QStringLiteral("target")) +
           QLatin1String(part);
}

// Changes only the kind and the visible page. The text in both pages stays, so switching back and
// forth loses no input.
void ConnectionPanel::_setSqlite(bool sqlite) {
    // Switching the kind keeps the side's connection and error until the next attempt.
    _isSqlite = sqlite;
    _forms->setCurrentIndex(sqlite ? 0 : 1);
}

void ConnectionPanel::_pickSqliteFile() {
    fileDialogs()->openFile({}, this, [this](const FileChoice& choice) {
        // Without a path, or with an empty one, the text already in the field is kept.
        if (choice.path && !choice.path->isEmpty()) _path->setText(*choice.path);
    });
}

// Passes the fields of both pages whatever the kind, as plain text with no check or trimming here;
// the port is text too. The arguments go user, password, database, while the form shows the
// database first. All are strings, so a swapped pair would still compile.
void ConnectionPanel::_testAndConnect() {
    const EngineKind kind = _isSqlite ? EngineKind::Sqlite : EngineKind::SqlServer;
    if (_side == Side::Source) {
        _notifier.connectSource(kind, _path->text(), _host->text(), _port->text(), _user->text(),
                                _password->text(), _database->text());
    } else {
        _notifier.connectTarget(kind, _path->text(), _host->text(), _port->text(), _user->text(),
                                _password->text(), _database->text());
    }
}

QString ConnectionPanel::statusText() const {
    // isHidden() reflects the row's own setVisible() call, whereas isVisible() would also be false
    // while a parent is not shown. The check is needed because redraw() leaves the old text in the
    // label when it hides the row.
    return _status->isHidden() ? QString() : _statusText->text();
}

void ConnectionPanel::redraw() {
    const bool source = _side == Side::Source;
    const auto& engine = source ? _notifier.sourceEngine : _notifier.targetEngine;
    const auto& error = source ? _notifier.sourceError : _notifier.targetError;
    const bool connecting = source ? _notifier.isConnectingSource : _notifier.isConnectingTarget;
    // An engine takes precedence over an error: if both are set, the row reads "Connected: ..."
    // and the error is not shown. With neither, icon and text stay as they were and the row is
    // hidden below.
    if (engine) {
        _statusIcon->setPixmap(Icons::pixmap(Icon::CheckCircle, Theme::secondary(), 18));
        _statusText->setText(QStringLiteral("Connected: ") + engine->displayName());
        _statusText->setMaxLines(1);
        Kit::setTone(_statusText, Kit::Tone::Positive);
    } else if (error) {
        _statusIcon->setPixmap(Icons::pixmap(Icon::ErrorCircle, Theme::error(), 18));
        _statusText->setText(*error);
        _statusText->setMaxLines(2);
        Kit::setTone(_statusText, Kit::Tone::Negative);
    }
    _status->setVisible(engine || error);
    _connect->setLabel(engine ? QStringLiteral("Re-test Connection")
                              : QStringLiteral("Test & Connect"));
    // A connected side's button is drawn muted.
    if (_connect->property("variant") != (engine ? "secondary" : "primary")) {
        Kit::setVariant(_connect,
                        engine ? Kit::ButtonVariant::Secondary : Kit::ButtonVariant::Primary);
    }
    _connect->setBusy(connecting);
    // Connecting blocks just this side's button, so the target can still be connected while the
    // source is busy; a running migration blocks both.
    _connect->setEnabled(!connecting && !_notifier.isMigrating);
}
