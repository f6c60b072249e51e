/*
 * Shows a long list through a small pool of widgets. _layout works out from the scroll offset and
 * the viewport size which entries are in view, leaves the widgets that already show them in place
 * and gives spare ones to the newcomers. A change of count, column width or size goes through
 * _updateRange first, since the layout reads an offset that the new range may have clamped. Plain
 * scrolling binds just the entries that come into view, while the other paths bind everything in
 * view again.
 */
#include "virtual_list.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>

#include "pos_text.h"

// The row height is kept at 1 or more because _layout divides by it.
VirtualList::VirtualList(int rowHeight, Factory make, Binder bind, QWidget* parent)
    : QAbstractScrollArea(parent),
      _rowHeight(qMax(1, rowHeight)),
      _make(std::move(make)),
      _bind(std::move(bind)),
      _empty(new QLabel(viewport())) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(_rowHeight / 2);
    _empty->setObjectName(QStringLiteral("virtualListEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    pos::restyleTill(_empty, "listEmpty");
    _empty->hide();
}

void VirtualList::setMinimumColumnWidth(int width) {
    if (width == _minColumnWidth) return;
    _minColumnWidth = width;
    _updateRange();
    _layout(true);
}

// A viewport 500 wide with a minimum of 160 gives 3 columns. One narrower than a single column
// still gives 1, so callers may divide by the result.
int VirtualList::columns() const {
    if (_minColumnWidth <= 0) return 1;
    return qMax(1, viewport()->width() / _minColumnWidth);
}

void VirtualList::setCount(int count) {
    _count = qMax(0, count);
    _updateRange();
    _layout(true);
}

void VirtualList::rebind() {
    _layout(true);
}

// Spare slots carry index -1, so a request for -1 must not match one of them.
QWidget* VirtualList::widgetFor(int index) const {
    for (const Slot& s : _slots)
        if (s.index == index && index >= 0) return s.widget;
    return nullptr;
}

// With rows of 40, a viewport of 200 and offset 0, entry 6 of a single column ends at 280, so the
// offset becomes 80.
void VirtualList::ensureVisible(int index) {
    if (index < 0 || index >= _count) return;
    const int top = (index / columns()) * _rowHeight;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (top + _rowHeight > bar->value() + viewport()->height()) {
        bar->setValue(top + _rowHeight - viewport()->height());
    }
}

void VirtualList::setEmptyText(const QString& text) {
    _empty->setText(text);
}

void VirtualList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    _updateRange();
    _layout(true);
}

void VirtualList::scrollContentsBy(int, int) {
    _layout(false);
    emit scrolled(verticalScrollBar()->value(), verticalScrollBar()->maximum());
}

void VirtualList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Columns run from the right in right-to-left layouts, so a change of direction moves them.
    if (event->type() == QEvent::LayoutDirectionChange) _layout(true);
}

void VirtualList::_updateRange() {
    // Rounds up, so 10 entries in 3 columns take 4 rows.
    const int rows = (_count + columns() - 1) / columns();
    const int content = rows * _rowHeight;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Setting the range may move the value, which lays the rows out through
    // scrollContentsBy; the caller lays them out again anyway.
    bar->setRange(0, qMax(0, content - viewport()->height()));
}

void VirtualList::_layout(bool rebindAll) {
    const int cols = columns();
    const int offset = verticalScrollBar()->value();
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    const int firstRow = offset / _rowHeight;
    const int lastRow = (offset + vh) / _rowHeight;  // inclusive
    const int first = firstRow * cols;
    const int end = qMin(_count, (lastRow + 1) * cols);
    const int needed = qMax(0, end - first);

    _empty->setVisible(_count == 0 && !_empty->text().isEmpty());
    if (_count == 0) _empty->setGeometry(viewport()->rect());

    // Entries that stay in view keep their widget; the others are reused for the newcomers.
    QList<int> freeSlots;
    QList<bool> placed(needed, false);
    // A slot out of range, or a second one for the same entry, becomes spare.
    for (int i = 0; i < _slots.size(); ++i) {
        const int index = _slots[i].index;
        if (index >= first && index < end && !placed[index - first]) {
            placed[index - first] = true;
        } else {
            _slots[i].index = -1;
            freeSlots << i;
        }
    }
    const bool rtl = isRightToLeft();
    const int colWidth = cols > 0 ? vw / cols : vw;
    auto place = [&](Slot& s, bool fresh) {
        const int row = s.index / cols;
        const int col = s.index % cols;
        const int x = rtl ? vw - (col + 1) * colWidth : col * colWidth;
        if (fresh || rebindAll) _bind(s.widget, s.index);
        s.widget->setGeometry(x, row * _rowHeight - offset, colWidth, _rowHeight);
        if (s.widget->isHidden()) s.widget->show();
    };
    for (Slot& s : _slots)
        if (s.index >= 0) place(s, false);
    for (int k = 0; k < needed; ++k) {
        if (placed[k]) continue;
        int slot;
        if (!freeSlots.isEmpty()) {
            slot = freeSlots.takeFirst();
        } else {
            Slot fresh;
            fresh.widget = _make(viewport());
            _slots.append(fresh);
            slot = static_cast<int>(_slots.size()) - 1;
        }
        // The slot is reached by number because appending to the pool may move its storage.
        _slots[slot].index = first + k;
        place(_slots[slot], true);
    }
    // Spare widgets are hidden, not deleted, and serve again when more entries come into view.
    for (int i : std::as_const(freeSlots)) {
        if (!_slots[i].widget->isHidden()) _slots[i].widget->hide();
    }
}
