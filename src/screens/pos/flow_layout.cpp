/*
 * Places items along a line and starts a new line when the next one no longer fits. Measuring and
 * placing share _doLayout: heightForWidth runs it without touching the items, setGeometry runs it
 * with apply set, so the height reported to Qt follows the same wrapping as the placement. The
 * layout owns what is in _items until takeAt hands an item back.
 */
#include "flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), _hSpacing(hSpacing), _vSpacing(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt returns null once the list is empty, which ends the loop. Deleting a widget's layout item
// does not delete the widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    _items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return _doLayout(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One line holding everything.
    int w = 0;
    int h = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        if (w > 0) w += _hSpacing;
        w += item->sizeHint().width();
        h = qMax(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    _doLayout(rect, true);
}

int FlowLayout::_doLayout(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const bool rtl = parentWidget() && parentWidget()->isRightToLeft();
    int x = 0;
    int y = area.y();
    int lineHeight = 0;
    // Items of one line, placed once the line's height is known (centred vertically).
    QList<std::pair<QLayoutItem*, int>> line;
    // Reads y and lineHeight by reference, so it has to run before they move on to the next line.
    auto flush = [&] {
        if (!apply) return;
        for (const auto& [item, at] : line) {
            const QSize s = item->sizeHint();
            const int w = qMin(s.width(), area.width());
            // QRect::right() is x + width - 1, hence the + 1: in an area from 0 of width 200, a 50
            // wide item at 0 gets left = 150.
            const int left = rtl ? area.right() + 1 - at - w : area.x() + at;
            item->setGeometry(QRect(left, y + (lineHeight - s.height()) / 2, w, s.height()));
        }
    };
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        // x already includes the spacing: at width 100 and spacing 8, widths 60 and 50 give 68 +
        // 50 = 118 and wrap. Without x > 0, an item wider than the area would leave an empty line
        // above itself.
        if (x > 0 && x + s.width() > area.width()) {
            flush();
            line.clear();
            y += lineHeight + _vSpacing;
            x = 0;
            lineHeight = 0;
        }
        line.append({item, x});
        x += s.width() + _hSpacing;
        lineHeight = qMax(lineHeight, s.height());
    }
    // The last line is never followed by a wrap, so it is placed here.
    flush();
    return y + lineHeight - rect.y() + m.bottom();
}
