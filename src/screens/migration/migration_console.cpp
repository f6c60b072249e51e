/*
 * Draws the log as rows of equal height, straight onto the viewport and without a widget per line.
 * setLog and setFilter decide which log indices go into _rows; _append then updates the scroll
 * range and lets _follow slide to the end. Scroll values come back through _scrolled, which
 * switches auto-scroll by how near the end the user is. Moves the console makes itself must be
 * kept out of that decision, by _moving for range changes and by the state of _slide for
 * animations.
 */
#include "migration_console.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>

#include "widgets/theme.h"

namespace {

constexpr int kSlideMs = 200;
constexpr int kEndSlack = 20;  // pixels from the end that still count as at the end

// The name serves both as the printed level and as the key that passes compares with the filter,
// so changing a text here changes filtering too.
QString levelName(LogLevel level) {
    switch (level) {
        case LogLevel::info:
            return QStringLiteral("INFO");
        case LogLevel::warning:
            return QStringLiteral("WARNING");
        case LogLevel::error:
            return QStringLiteral("ERROR");
    }
    return {};
}

}  // namespace

MigrationConsole::MigrationConsole(QWidget* parent)
    : QAbstractScrollArea(parent), _slide(new QPropertyAnimation(this)) {
    setObjectName(QStringLiteral("migrationConsole"));
    // Not needed, since paintEvent shortens each line to the width of the viewport.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    _font.setPointSizeF(10);
    _bold = _font;
    _bold.setBold(true);
    // One height for all rows: painting, scroll range and tooltip all convert between pixels and
    // rows with it.
    _lineHeight = QFontMetrics(_font).lineSpacing() + 6;

    _slide->setTargetObject(verticalScrollBar());
    _slide->setPropertyName("value");
    _slide->setDuration(kSlideMs);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    _slide->setEasingCurve(easeOut);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MigrationConsole::_scrolled);
    // The user takes over from a slide under way.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { _slide->stop(); });
}

QColor MigrationConsole::levelColor(LogLevel level) {
    switch (level) {
        case LogLevel::error:
            return Theme::logInk(Theme::LogInk::Error);
        case LogLevel::warning:
            return Theme::logInk(Theme::LogInk::Warning);
        case LogLevel::info:
            return Theme::logInk(Theme::LogInk::Info);
    }
    return Theme::ink();
}

// The comparison is exact and case-sensitive, so a filter that is neither "ALL" nor a level name
// lets nothing through.
bool MigrationConsole::passes(const MigrationLogEntry& entry, const QString& filter) {
    return filter == u"ALL" || levelName(entry.level) == filter;
}

void MigrationConsole::setLog(const MigrationLog& log) {
    if (log.continues(_log)) {
        // The old size marks where the new entries begin: going from 120 to 123 entries tests 120
        // to 122 only. Indices already in _rows stay valid because the new log begins with the old
        // one.
        const qsizetype from = _log.size();
        _log = log;
        if (log.size() > from) _append(from);
        return;
    }
    _log = log;
    _rebuild();
}

void MigrationConsole::setFilter(const QString& filter) {
    if (filter == _filter) return;
    _filter = filter;
    _rebuild();
}

void MigrationConsole::_rebuild() {
    _rows.clear();
    _append(0);
}

void MigrationConsole::_append(qsizetype from) {
    for (qsizetype i = from; i < _log.size(); ++i) {
        if (passes(_log.at(i), _filter)) _rows.push_back(i);
    }
    // The range has to follow the new row count before _follow reads the maximum, or the slide
    // would stop short of the new lines.
    _updateRange();
    viewport()->update();
    _follow();
}

void MigrationConsole::_updateRange() {
    QScrollBar* bar = verticalScrollBar();
    // A smaller range can pull the value down and emit valueChanged. The flag keeps _scrolled from
    // taking that for the user's scrolling.
    _moving = true;
    const int content = rowCount() * _lineHeight;
    // With 100 rows of 20 pixels and a viewport of 500, the maximum is 1500. Content that fits
    // gives 0.
    bar->setRange(0, qMax(0, content - viewport()->height()));
    bar->setPageStep(qMax(1, viewport()->height()));
    bar->setSingleStep(_lineHeight);
    _moving = false;
}

void MigrationConsole::_follow() {
    QScrollBar* bar = verticalScrollBar();
    if (!_autoScroll || bar->value() == bar->maximum()) return;
    // When entries arrive during a slide, it starts again from the position reached, towards the
    // new end.
    _slide->stop();
    _slide->setStartValue(bar->value());
    _slide->setEndValue(bar->maximum());
    _slide->start();
}

void MigrationConsole::scrollToBottom() {
    // This comes first, because _follow does nothing while auto-scroll is off.
    _setAutoScroll(true);
    _follow();
}

void MigrationConsole::_setAutoScroll(bool on) {
    if (on == _autoScroll) return;
    _autoScroll = on;
    emit autoScrollChanged(on);
}

void MigrationConsole::_scrolled(int value) {
    // A user's scroll action stops the slide before the value changes, so it gets past this test.
    if (_moving || _slide->state() == QAbstractAnimation::Running) return;
    // With a maximum of 1500, a value of 1480 turns auto-scroll on and 1479 turns it off.
    _setAutoScroll(value >= verticalScrollBar()->maximum() - kEndSlack);
}

// The row counts shown lines, not log entries, and must be below rowCount(); it is not checked
// here.
QList<MigrationConsole::Run> MigrationConsole::lineRuns(int row) const {
    const MigrationLogEntry& e = _log.at(_rows[static_cast<std::size_t>(row)]);
    const QColor color = levelColor(e.level);
    // The time of day: characters 12 to 19 of the ISO-8601 text.
    return {{u'[' + e.timestamp.toIso().mid(11, 8) + QStringLiteral("] "),
             Theme::logInk(Theme::LogInk::Time), false},
            {u'[' + levelName(e.level) + QStringLiteral("] "), color, true},
            {e.message, color, false}};
}

QString MigrationConsole::lineText(int row) const {
    QString text;
    for (const Run& r : lineRuns(row)) text += r.text;
    return text;
}

void MigrationConsole::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int top = verticalScrollBar()->value();
    const int width = viewport()->width();
    const int first = top / _lineHeight;
    // With rows of 20 pixels, a scroll value of 50 and a viewport of 100, rows 2 to 7 are drawn,
    // the first starting 10 pixels above the edge. An empty list gives -1, so the loop does not
    // run.
    const int last = qMin(rowCount() - 1, (top + viewport()->height()) / _lineHeight);
    const QFontMetrics plain(_font), bold(_bold);
    for (int row = first; row <= last; ++row) {
        const QRect line(8, row * _lineHeight - top, width - 16, _lineHeight);
        int x = line.left();
        for (const Run& r : lineRuns(row)) {
            const QFontMetrics& fm = r.bold ? bold : plain;
            const int room = line.right() - x;
            if (room <= 0) break;
            // Each piece may use what the pieces before it left over, so a long message is cut at
            // the right edge.
            const QString text = fm.elidedText(r.text, Qt::ElideRight, room);
            p.setFont(r.bold ? _bold : _font);
            p.setPen(r.color);
            p.drawText(QRect(x, line.top(), room, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       text);
            x += fm.horizontalAdvance(text);
        }
    }
}

void MigrationConsole::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The maximum depends on the viewport's height, so it is renewed before sliding to the end
    // again.
    _updateRange();
    _follow();
}

bool MigrationConsole::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Same pixel-to-row conversion as in painting. The tooltip gives the whole line, which may
        // be shortened on screen.
        const int row = (verticalScrollBar()->value() + help->pos().y()) / _lineHeight;
        if (row >= 0 && row < rowCount()) {
            QToolTip::showText(help->globalPos(), lineText(row), viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
