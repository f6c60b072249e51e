/*
 * Arranges checkable buttons in wrapping rows and keeps one of them current. _layOut() is the
 * single place for the arithmetic: heightForWidth() runs it to measure, while adding a tab,
 * resizing and style changes run it to place. Clicks and calls from code both end in
 * setCurrentIndex(), which emits only on a real change.
 */
#include "tab_strip.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPushButton>

#include "kit.h"

namespace {
constexpr int kSpacing = 4;
constexpr int kMargin = 8;
}  // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), _group(new QButtonGroup(this)) {
    _group->setExclusive(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(_group, &QButtonGroup::idClicked, this, &TabStrip::setCurrentIndex);
}

int TabStrip::addTab(const QString& text) {
    auto* tab = new QPushButton(this);
    Kit::setButtonText(tab, text);
    tab->setObjectName(QStringLiteral("tabStripTab"));
    tab->setProperty("tabStrip", true);
    tab->setCheckable(true);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setFocusPolicy(Qt::TabFocus);
    // The button's id in the group is its place in _tabs, which lets idClicked go straight to
    // setCurrentIndex().
    const int index = count();
    _group->addButton(tab, index);
    _tabs << tab;
    tab->show();
    // The first tab becomes current at once, which emits currentChanged(0) from within addTab().
    if (_current < 0) setCurrentIndex(0);
    updateGeometry();
    _layOut(width(), true);
    return index;
}

void TabStrip::setCurrentIndex(int index) {
    if (index < 0 || index >= count()) return;
    // Checked before the early return, so the button is right even when the index is already
    // current.
    _tabs.at(index)->setChecked(true);
    if (index == _current) return;
    _current = index;
    emit currentChanged(index);
}

QString TabStrip::tabText(int index) const {
    // The button text holds "&" doubled, as a single one would mark a shortcut; this turns it
    // back.
    return index >= 0 && index < count()
               ? _tabs.at(index)->text().replace(QStringLiteral("&&"), QStringLiteral("&"))
               : QString();
}

QPushButton* TabStrip::tabButton(int index) const {
    return index >= 0 && index < count() ? _tabs.at(index) : nullptr;
}

QRect TabStrip::tabRect(int index) const {
    return index >= 0 && index < count() ? _tabs.at(index)->geometry() : QRect();
}

int TabStrip::_layOut(int width, bool place) const {
    // At width 316, 300 is usable. Tabs of 120 start at 0 and 124; a third at 248 would end at
    // 368, so it opens a new row.
    const int usable = qMax(1, width - 2 * kMargin);
    const bool rtl = isRightToLeft();
    int x = 0;
    int y = kMargin / 2;
    int rowHeight = 0;
    for (QPushButton* tab : _tabs) {
        const QSize size = tab->sizeHint();
        // The chosen tab's title is bold: every tab keeps room for that.
        QFont bold = tab->font();
        bold.setBold(true);
        const int boldExtra = QFontMetrics(bold).horizontalAdvance(tab->text()) -
                              tab->fontMetrics().horizontalAdvance(tab->text());
        // A tab wider than the strip is cut to the usable width; x > 0 below keeps it from leaving
        // an empty row before it.
        const int w = qMin(size.width() + qMax(0, boldExtra), usable);
        if (x > 0 && x + w > usable) {
            x = 0;
            y += rowHeight + kSpacing;
            rowHeight = 0;
        }
        if (place) {
            // Mirrored for right to left: at width 316 the first 120-wide tab starts at 316 - 8 -
            // 120 = 188.
            const int left = rtl ? width - kMargin - x - w : kMargin + x;
            tab->setGeometry(left, y, w, size.height());
        }
        x += w + kSpacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    return y + rowHeight + kMargin / 2;
}

int TabStrip::heightForWidth(int width) const {
    return _layOut(width, false);
}

QSize TabStrip::sizeHint() const {
    // Before a layout gives a real width, 600 keeps the hint from asking for one tab per row.
    const int w = qMax(width(), 600);
    return {w, heightForWidth(w)};
}

QSize TabStrip::minimumSizeHint() const {
    int widest = 0;
    for (QPushButton* tab : _tabs) widest = qMax(widest, tab->sizeHint().width());
    // One very long title may not force the window wide: its share is capped at 200.
    return {qMin(widest, 200) + 2 * kMargin, heightForWidth(width())};
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layOut(width(), true);
    // The rows may have changed with the width: the layout above asks again.
    if (height() != heightForWidth(width())) updateGeometry();
}

void TabStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        // These changes alter the tabs' sizes or their side, so the height is asked for again as
        // well.
        updateGeometry();
        _layOut(width(), true);
    }
}
