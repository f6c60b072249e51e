#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <vector>

#include "services/migration/migration_records.h"

class QPropertyAnimation;

// The progress screen's console: one monospace line per log entry that passes the level
// filter ("[HH:mm:ss] " grey, "[LEVEL] " bold and the message in the level's colour), drawn
// only where it shows. A new snapshot of the same run adds its new entries at the end, so a
// run that logs a warning per row never rebuilds the list; another run starts it afresh.
// While auto-scroll is on, every addition slides the list to its end (200 ms, ease-out);
// scrolling more than 20 pixels away from the end turns it off, back to the end turns it on.
class MigrationConsole : public QAbstractScrollArea {
    Q_OBJECT

public:
    // One coloured piece of a line.
    struct Run {
        QString text;
        QColor color;
        bool bold = false;
    };

    explicit MigrationConsole(QWidget* parent = nullptr);

    // The log of the latest snapshot.
    void setLog(const MigrationLog& log);
    const MigrationLog& log() const { return _log; }
    // "ALL", "INFO", "WARNING" or "ERROR".
    void setFilter(const QString& filter);
    const QString& filter() const { return _filter; }

    int rowCount() const { return static_cast<int>(_rows.size()); }
    // The pieces of a shown line, and its text.
    QList<Run> lineRuns(int row) const;
    QString lineText(int row) const;
    int lineHeight() const { return _lineHeight; }

    bool autoScroll() const { return _autoScroll; }
    // Turns auto-scroll on and slides to the end.
    void scrollToBottom();

    static QColor levelColor(LogLevel level);
    static bool passes(const MigrationLogEntry& entry, const QString& filter);

signals:
    void autoScrollChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void _append(qsizetype from);
    void _rebuild();
    void _updateRange();
    void _follow();
    void _setAutoScroll(bool on);
    void _scrolled(int value);

    MigrationLog _log;
    QString _filter = QStringLiteral("ALL");
    std::vector<qsizetype> _rows;  // log index of each shown line
    QFont _font;
    QFont _bold;
    int _lineHeight = 20;
    bool _autoScroll = true;
    // Set while the list moves by itself (the slide, a new range), whose scroll values say
    // nothing of where the user wants to be.
    bool _moving = false;
    QPropertyAnimation* _slide;
};
