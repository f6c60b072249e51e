/*
 * Lets the user check the table mappings and start the run, with the AppNotifier holding the state
 * shown here. The constructor builds the widgets once; _redraw then fills them from the notifier
 * on each change signal, or at the next show if the screen was hidden. Edits go the other way:
 * cards, switches and the re-run button call the notifier and leave the display to the next
 * redraw. _execute asks what a SQLite target needs asked, and _start turns the run's future into
 * an error message or a move to the progress screen.
 */
#include "mapping_screen.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "migration_ui.h"
#include "services/migration/sqlite_engine.h"
#include "state/app_notifier.h"
#include "state/future_utils.h"
#include "table_mapping_card.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/icons.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"
#include "widgets/toggle_switch.h"

namespace {

// A switch with its title and the line under it.
QWidget* switchBox(ToggleSwitch* toggle, const QString& title, const QString& line) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(Kit::label(title, Kit::TextRole::Bold));
    texts->addWidget(Kit::label(line, Kit::TextRole::Muted));
    row->addLayout(texts);
    return box;
}

// Null when there is no target engine or it is of another kind, which callers read as "not
// SQLite". The pointer is borrowed from the notifier, so it is fetched anew for each use and not
// stored.
const SqliteEngine* sqliteTarget(const AppNotifier& notifier) {
    return dynamic_cast<const SqliteEngine*>(notifier.targetEngine.get());
}

}  // namespace

MappingScreen::MappingScreen(AppNotifier& notifier, QWidget* parent)
    : QWidget(parent), _notifier(notifier) {
    setObjectName(QStringLiteral("MappingScreen"));
    // A click on a bare part of the screen gives it the keyboard focus, which keyPressEvent needs
    // to receive Escape.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QToolButton* back =
        Kit::iconButton(Icon::ArrowBack, QStringLiteral("Back"), QStringLiteral("mappingBack"));
    connect(back, &QToolButton::clicked, this, &MappingScreen::backRequested);
    _rerun = new BusyButton(QStringLiteral("Re-run Auto-Map"), Kit::ButtonVariant::Secondary,
                            QStringLiteral("rerunAutoMap"));
    _rerun->setShowsSpinner(true);
    _rerun->setButtonIcon(Icons::icon(Icon::Refresh, Theme::ink()));
    connect(_rerun, &QPushButton::clicked, this, [this] { _notifier.runAutoMapping(); });
    column->addWidget(migration_ui::header(
        Icon::Table, QStringLiteral("Schema Field Mapping"),
        QStringLiteral("Review or override automated structural mappings and data format "
                       "conversions before migration"),
        back, _rerun));

    // Page 0 is the empty notice and page 1 the card list. _redraw picks them by number, so the
    // order of the two addWidget calls matters.
    _body = new QStackedWidget(this);
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("noMappings"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(Icons::pixmap(Icon::Table, Theme::dimmedText(), 56));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(Kit::label(QStringLiteral("No tables mapped"), Kit::TextRole::Heading),
                           0, Qt::AlignHCenter);
    emptyColumn->addWidget(Kit::label(QStringLiteral("Could not find any matching tables between "
                                                     "the source and target databases."),
                                      Kit::TextRole::Muted),
                           0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    _body->addWidget(empty);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    _cardList = new QVBoxLayout(list);
    _cardList->setContentsMargins(24, 16, 24, 16);
    _cardList->setSpacing(12);
    // Two source tables mapped into one target table, said before the run.
    _sharedBanner = Kit::label({}, Kit::TextRole::Bold, QStringLiteral("sharedTargetsBanner"));
    Kit::setTone(_sharedBanner, Kit::Tone::Warning);
    _sharedBanner->setWordWrap(true);
    _sharedBanner->hide();
    _cardList->addWidget(_sharedBanner);
    // The stretch stays behind the cards, which are inserted between it and the banner, and so
    // keeps a short list packed at the top.
    _cardList->addStretch();
    scroll->setWidget(list);
    _body->addWidget(scroll);
    column->addWidget(_body, 1);

    auto* foot = new QHBoxLayout;
    foot->setSpacing(24);
    // The switches and the count label take turns in the footer: _redraw shows the switches for a
    // SQLite target and the count for any other.
    _switches = new QWidget;
    auto* switchRow = new QHBoxLayout(_switches);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(32);
    _cleanCopy = new ToggleSwitch(_switches, Theme::primary());
    _cleanCopy->setObjectName(QStringLiteral("cleanCopySwitch"));
    _wipe = new ToggleSwitch(_switches, Theme::error());
    _wipe->setObjectName(QStringLiteral("wipeSwitch"));
    switchRow->addWidget(
        switchBox(_cleanCopy, QStringLiteral("Create brand new database file"),
                  QStringLiteral("Leaves original target DB completely untouched")));
    switchRow->addWidget(
        switchBox(_wipe, QStringLiteral("Wipe target DB before migration"),
                  QStringLiteral("Deletes operational data in original target file")));
    connect(_cleanCopy, &ToggleSwitch::toggled, this,
            [this](bool on) { _notifier.setUseCleanCopy(on); });
    connect(_wipe, &ToggleSwitch::toggled, this,
            [this](bool on) { _notifier.setClearTargetDb(on); });
    foot->addWidget(_switches);
    _count = Kit::label({}, Kit::TextRole::Bold, QStringLiteral("mappingCount"));
    foot->addWidget(_count);
    foot->addStretch();
    _executeButton =
        new BusyButton(QStringLiteral("Execute Migration"), Kit::ButtonVariant::Primary,
                       QStringLiteral("executeMigration"));
    _executeButton->setShowsSpinner(true);
    _executeButton->setButtonIcon(Icons::icon(Icon::Bolt, Theme::ink()));
    _executeButton->setMinimumHeight(44);
    connect(_executeButton, &QPushButton::clicked, this, &MappingScreen::_execute);
    foot->addWidget(_executeButton);
    column->addWidget(migration_ui::footer(foot));

    connect(&_notifier, &AppNotifier::changed, this, &MappingScreen::_redraw);
    // The widget is not visible yet, so this call just sets _stale; the first showEvent does the
    // real drawing.
    _redraw();
}

// Qt marks the widget visible before it sends this event, so _redraw gets past its visibility test
// here.
void MappingScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_stale) _redraw();
}

void MappingScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Returning without the base call leaves the event accepted, so Escape does not travel on
        // to the parent widget as unhandled keys do.
        emit backRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Brings all widgets in line with the notifier. While hidden it just notes that a redraw is due,
// so a burst of changes costs one redraw at the next show.
void MappingScreen::_redraw() {
    _stale = !isVisible();
    if (_stale) return;
    const QList<TableMapping>& mappings = _notifier.mappings;
    // Cards of the same tables in the same places keep their state (expansion, columns).
    bool same = _cards.size() == mappings.size();
    // Equal sizes are checked first, which keeps _cards[i] in range, and the loop stops at the
    // first difference. Order counts: cards A to X and B to Y against mappings B to Y and A to X
    // differ at index 0, so all cards are rebuilt.
    for (int i = 0; same && i < mappings.size(); ++i) {
        same = _cards[i]->mapping().sourceTable == mappings[i].sourceTable &&
               _cards[i]->mapping().targetTable == mappings[i].targetTable;
    }
    if (same) {
        for (int i = 0; i < mappings.size(); ++i) _cards[i]->setMapping(mappings[i]);
    } else {
        // Deleting a card also takes it out of the layout. The list must be cleared as well, or it
        // would keep dangling pointers.
        qDeleteAll(_cards);
        _cards.clear();
        for (int i = 0; i < mappings.size(); ++i) {
            auto* card = new TableMappingCard(
                _notifier, mappings[i],
                [this, i](const TableMapping& m) { _notifier.updateMapping(i, m); });
            // Layout index 0 belongs to the banner, so card 0 goes to 1, card 1 to 2, and the
            // stretch moves down behind them.
            _cardList->insertWidget(i + 1, card);
            _cards << card;
        }
    }
    _body->setCurrentIndex(mappings.isEmpty() ? 0 : 1);

    // A target table mapped from more than one source table: the run fills it from the first
    // of them only.
    QStringList shared;
    // Each mapping is compared with all others. With A to X, B to X and C to Y, A gets the "Also
    // mapped" note naming B, B gets the "Not run" note naming A, C gets an empty note, and the
    // banner says "2 source tables are mapped into X (A, B)".
    for (int i = 0; i < mappings.size(); ++i) {
        QStringList others;
        int first = -1;
        for (int j = 0; j < mappings.size(); ++j) {
            if (mappings[j].targetTable != mappings[i].targetTable) continue;
            // The mapping matches itself too, so first is always set and never lies behind i.
            if (first < 0) first = j;
            if (j != i) others << mappings[j].sourceTable;
        }
        QString note;
        // Only the first mapping of a group adds to the banner, so a shared target is listed there
        // once.
        if (!others.isEmpty() && first == i) {
            note = QStringLiteral("Also mapped into ") + mappings[i].targetTable +
                   QStringLiteral(": ") + others.join(QStringLiteral(", ")) +
                   QStringLiteral(
                       ". Only this first mapping is run; the rows of the others "
                       "will not be migrated.");
            // The list of others leaves out the mapping itself, hence the one added.
            shared << QString::number(others.size() + 1) +
                          QStringLiteral(" source tables are mapped into ") +
                          mappings[i].targetTable + QStringLiteral(" (") + mappings[i].sourceTable +
                          QStringLiteral(", ") + others.join(QStringLiteral(", ")) +
                          QStringLiteral(")");
        } else if (!others.isEmpty()) {
            note = QStringLiteral("Not run: ") + mappings[i].targetTable +
                   QStringLiteral(" is filled from ") + mappings[first].sourceTable +
                   QStringLiteral(", the first mapping into it. The rows of ") +
                   mappings[i].sourceTable + QStringLiteral(" will not be migrated.");
        }
        // Set on each card, with an empty note where nothing is shared, so that a kept card does
        // not hold on to the note of an earlier redraw.
        _cards[i]->setSharedTargetNote(note);
    }
    // With no shared target this would be the closing sentence alone, which is why the banner is
    // hidden then.
    _sharedBanner->setText(shared.join(QStringLiteral("; ")) +
                           QStringLiteral(". Only the first mapping into a table is run."));
    _sharedBanner->setVisible(!shared.isEmpty());

    const bool sqlite = sqliteTarget(_notifier) != nullptr;
    _switches->setVisible(sqlite);
    _count->setVisible(!sqlite);
    _count->setText(QString::number(mappings.size()) +
                    QStringLiteral(" Table Mappings Configured"));
    {
        // The notifier's values are being copied into the switches here. Without the blockers a
        // changed switch would emit toggled and call the notifier's setters from inside its own
        // change signal. The inner braces end the blocking as soon as both are set.
        const QSignalBlocker a(_cleanCopy), b(_wipe);
        _cleanCopy->setChecked(_notifier.useCleanCopy());
        _wipe->setChecked(_notifier.clearTargetDb());
    }
    _rerun->setBusy(_notifier.isAutoMapping);
    _rerun->setEnabled(!_notifier.isAutoMapping && !_notifier.isMigrating);
    _executeButton->setBusy(_notifier.isMigrating);
    // A run needs at least one mapping, and it may not overlap with another run or with
    // auto-mapping, which could still change the list.
    _executeButton->setEnabled(!mappings.isEmpty() && !_notifier.isMigrating &&
                               !_notifier.isAutoMapping);
}

// Starts the run and hands the same future back, so a confirmation dialog can follow it. inDialog
// decides who reports a refusal: the dialog, or the message bar of this screen.
QFuture<void> MappingScreen::_start(bool inDialog, bool replaceCleanCopy) {
    QFuture<void> started = _notifier.startMigration(replaceCleanCopy);
    onFinished(started, this, [this, inDialog](QFuture<void> done) {
        try {
            // The future has already finished, so this does not block; it is called because it
            // rethrows the exception stored in the future.
            done.waitForFinished();
        } catch (const std::exception& e) {
            // A dialog shows the refusal as its own line.
            if (!inDialog) MessageBar::show(this, Kit::errorText(e), Theme::error());
            return;
        }
        if (done.isCanceled()) return;  // nothing started, or the tool went meanwhile
        // If the user left this screen while the start was being prepared, the progress screen is
        // not forced on them.
        if (isVisible()) emit progressRequested();
    });
    return started;
}

// Asks at most one question before the run. An existing clean copy comes first, then the wipe; if
// neither applies, the run starts at once.
void MappingScreen::_execute() {
    const SqliteEngine* target = sqliteTarget(_notifier);
    // The earlier copy matters for a SQLite target only. The test also guarantees that target is
    // not null where its path is read below.
    if (const std::optional<QString> earlier = _notifier.existingCleanCopy(); target && earlier) {
        // An earlier copy is replaced only when the user says so.
        ConfirmDialog* dialog = migration_ui::askToReplaceCleanCopy(
            this, *earlier, target->path(), [this] { return _start(true, true); });
        dialog->setObjectName(QStringLiteral("replaceCopyConfirmation"));
        return;
    }
    // No wipe question is needed for another kind of engine, when a clean copy is used, or when
    // the wipe is off. With both switches on and no earlier copy, the run therefore starts
    // directly. Past this point target is not null.
    if (!target || _notifier.useCleanCopy() || !_notifier.clearTargetDb()) {
        _start(false);
        return;
    }
    // The wipe deletes the target's data: asked first.
    ConfirmDialog* dialog = ConfirmDialog::ask(
        this, QStringLiteral("Wipe target DB before migration"),
        QStringLiteral("Every table of %1 except app_config will be emptied before the "
                       "migration. This cannot be undone.")
            .arg(QFileInfo(target->path()).fileName()),
        QStringLiteral("Wipe and Migrate"), QStringLiteral("Cancel"),
        [this] { return _start(true); });
    dialog->setObjectName(QStringLiteral("wipeConfirmation"));
    dialog->setLayoutDirection(Qt::LeftToRight);
}
