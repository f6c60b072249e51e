/*
 * Paints the label's text itself, broken into at most `_maxLines` lines with an ellipsis where the
 * rest is cut. Painting, the height for a width and shownLines all take their lines from _lines,
 * so they agree for the same width. The lines are worked out anew on each call, so there is no
 * cached layout to refresh when the text or font changes.
 */
#include "elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include "bidi.h"

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent)
    : QLabel(parent), _maxLines(qMax(1, maxLines)) {
    // Ignoring the width hint lets a layout make the label narrower than its text, which is when
    // the ellipsis appears.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ElidedLabel::setMaxLines(int maxLines) {
    maxLines = qMax(1, maxLines);
    if (maxLines == _maxLines) return;
    _maxLines = maxLines;
    updateGeometry();
    update();
}

QStringList ElidedLabel::_lines(int width) const {
    QStringList out;
    const QString text = this->text();
    if (text.isEmpty() || width <= 0) return out;
    const QFontMetrics fm(font());
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(_maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With two lines allowed, the first pass stores a wrapped line and the second meets 1 + 1
        // == 2, so it takes all the remaining text and stops. simplified() turns line breaks in
        // that rest into spaces.
        if (out.size() + 1 == _maxLines) {
            // The last line takes the rest of the text, cut to the width.
            const QString rest = text.mid(line.textStart()).simplified();
            out << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

QStringList ElidedLabel::shownLines() const {
    return _lines(contentsRect().width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()), heightForWidth(-1)};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

int ElidedLabel::heightForWidth(int width) const {
    const QFontMetrics fm(font());
    // A negative width, as sizeHint passes, means one unwrapped line. An empty text has no lines
    // but still takes the height of one.
    const int lines = width < 0 ? 1 : qMax(1, static_cast<int>(_lines(width).size()));
    const QMargins m = contentsMargins();
    return lines * fm.lineSpacing() + m.top() + m.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QFontMetrics fm(font());
    const QStringList lines = _lines(area.width());
    const int height = static_cast<int>(lines.size()) * fm.lineSpacing();
    int y = area.top();
    if (alignment() & Qt::AlignVCenter) y += (area.height() - height) / 2;
    // bottom() is the last row inside the rectangle, hence the + 1 to make the block end exactly
    // at the edge.
    if (alignment() & Qt::AlignBottom) y = area.bottom() + 1 - height;
    for (const QString& line : lines) {
        p.drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()),
                   Qt::AlignVCenter | Qt::AlignLeading, Bidi::isolateRuns(line, layoutDirection()));
        y += fm.lineSpacing();
    }
}

bool ElidedLabel::event(QEvent* event) {
    // The tooltip follows the text, whichever way it was set.
    if (event->type() == QEvent::ToolTip && toolTip() != text()) setToolTip(text());
    return QLabel::event(event);
}
