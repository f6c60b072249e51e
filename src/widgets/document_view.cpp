#include "document_view.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "services/printing/printed_line.h"
#include "theme.h"

namespace {

constexpr int kMargin = 8;
// Lines are never wrapped: a long barcode line scrolls.
constexpr double kNoWrap = 1e6;

}  // namespace

DocumentView::DocumentView(QWidget* parent) : QAbstractScrollArea(parent) {
    // The paper reads left to right; mirrored scroll bars would open it at its right end.
    setLayoutDirection(Qt::LeftToRight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

DocumentView::~DocumentView() = default;

void DocumentView::setText(const QString& text) {
    const bool fresh = _text.isEmpty();
    if (text == _text && !_lines.empty()) return;
    _text = text;
    _layOut();
    // A document shown anew opens at its head; a changed one (a preview that follows the form)
    // stays where the reader scrolled.
    if (fresh) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
}

QSize DocumentView::documentSize() const {
    return {static_cast<int>(std::ceil(_width)) + 2 * kMargin,
            static_cast<int>(std::ceil(_height)) + 2 * kMargin};
}

void DocumentView::_layOut() {
    _lines.clear();
    _tops.clear();
    _width = 0.0;
    _height = 0.0;
    QStringList lines = _text.split(u'\n');
    // The line break that ends the last line starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& l : lines) l.remove(u'\r');
    for (const QString& l : std::as_const(lines)) {
        auto line = std::make_unique<PrintedLine>(l, font(), viewport(), kNoWrap);
        _tops.push_back(_height);
        _height += line->height();
        _width = std::max(_width, line->naturalWidth());
        _lines.push_back(std::move(line));
    }
    _updateScrollBars();
    viewport()->update();
}

void DocumentView::_updateScrollBars() {
    const QSize doc = documentSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, doc.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, doc.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
}

void DocumentView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), Theme::paper());
    p.setPen(Theme::paperInk());
    const QPointF origin(kMargin - horizontalScrollBar()->value(),
                         kMargin - verticalScrollBar()->value());
    const QRect area = event->rect();
    for (size_t i = 0; i < _lines.size(); ++i) {
        const double top = origin.y() + _tops[i];
        if (top > area.bottom()) break;
        if (top + _lines[i]->height() < area.top()) continue;
        _lines[i]->draw(&p, QPointF(origin.x(), top));
    }
}

void DocumentView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    _updateScrollBars();
}

void DocumentView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) _layOut();
}
