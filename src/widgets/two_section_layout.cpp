/*
 * Shows two sections side by side with a divider when the widget is wide, and as two tabs when it
 * is narrow. The same two widgets are moved between the containers, so their state survives a
 * switch. The constructor and each resize pass the width test to _arrange, which does the moving.
 */
#include "two_section_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTabWidget>

TwoSectionLayout::TwoSectionLayout(QWidget* first, QWidget* second, int firstStretch,
                                   int secondStretch, QWidget* parent)
    : QWidget(parent),
      _first(first),
      _second(second),
      _firstStretch(firstStretch),
      _secondStretch(secondStretch),
      _stack(new QStackedLayout(this)),
      _split(new QWidget(this)),
      _splitLayout(new QHBoxLayout(_split)),
      _divider(new QFrame(_split)),
      _tabs(new QTabWidget(this)) {
    // Side by side never holds the frame wide: below the break the tabs take over.
    _split->setMinimumSize(1, 1);
    _split->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _splitLayout->setContentsMargins(0, 0, 0, 0);
    _splitLayout->setSpacing(0);
    _divider->setObjectName(QStringLiteral("sectionDivider"));
    _divider->setFrameShape(QFrame::VLine);
    _divider->setFixedWidth(1);
    _tabs->setObjectName(QStringLiteral("sectionTabs"));
    _tabs->setDocumentMode(true);
    _stack->addWidget(_split);
    _stack->addWidget(_tabs);
    _arrange(width() > kSideBySideAbove);
}

// Titles are stored because the tabs exist only in the narrow arrangement; _arrange applies them
// when it next adds the tabs.
void TwoSectionLayout::setTabTitles(const QString& first, const QString& second) {
    _firstTitle = first;
    _secondTitle = second;
    if (!_sideBySide) {
        _tabs->setTabText(0, first);
        _tabs->setTabText(1, second);
    }
}

void TwoSectionLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The comparison is strict: a width of exactly kSideBySideAbove gives tabs.
    _arrange(event->size().width() > kSideBySideAbove);
}

void TwoSectionLayout::_arrange(bool sideBySide) {
    // Without _arranged, the first call could match the initial _sideBySide and leave both
    // sections unplaced.
    if (_arranged && sideBySide == _sideBySide) return;
    _arranged = true;
    _sideBySide = sideBySide;
    if (sideBySide) {
        _tabs->clear();  // leaves the sections alive
        _splitLayout->addWidget(_first, _firstStretch);
        // The divider stays in this layout while tabs show; adding it again moves it back between
        // the sections.
        _splitLayout->addWidget(_divider);
        _splitLayout->addWidget(_second, _secondStretch);
        // Pages taken out of a tab widget can still be hidden, so both are shown explicitly.
        _first->show();
        _second->show();
        _stack->setCurrentWidget(_split);
    } else {
        _splitLayout->removeWidget(_first);
        _splitLayout->removeWidget(_second);
        _tabs->addTab(_first, _firstTitle);
        _tabs->addTab(_second, _secondTitle);
        _stack->setCurrentWidget(_tabs);
    }
}
