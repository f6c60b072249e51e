/*
 * Stacks at most one titled page over a permanent base widget. open() first leaves the page on
 * show, then wraps the caller's content under a bar with a back button. That button, Esc and
 * leaveAll() all go through leave(), which returns to the base and emits left().
 */
#include "inner_pages.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "icons.h"
#include "kit.h"
#include "theme.h"

InnerPages::InnerPages(QWidget* base, QWidget* parent) : QStackedWidget(parent), _base(base) {
    setObjectName(QStringLiteral("innerPages"));
    addWidget(_base);
}

QWidget* InnerPages::open(const QString& title, QWidget* content) {
    leave();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("innerPage"));
    // Takes the focus when opened, so that Esc reaches this widget whatever the content holds.
    page->setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QFrame(page);
    bar->setObjectName(QStringLiteral("innerPageBar"));
    Kit::setSurface(bar, Kit::Surface::Panel);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    _back = Kit::iconButton(Icon::ArrowBack, QStringLiteral("Back / رجوع"),
                            QStringLiteral("innerPageBack"), bar);
    connect(_back, &QToolButton::clicked, this, &InnerPages::leave);
    row->addWidget(_back);
    row->addWidget(Kit::label(title, Kit::TextRole::Title, QStringLiteral("innerPageTitle"), bar),
                   1);
    column->addWidget(bar);
    // The page owns the content from here on, so leaving deletes both.
    content->setParent(page);
    column->addWidget(content, 1);
    _page = page;
    _mirrorBackArrow();
    addWidget(page);
    setCurrentWidget(page);
    QWidget* focused = QApplication::focusWidget();
    // Keeps the focus where it is if the content already holds it.
    if (!focused || !page->isAncestorOf(focused)) page->setFocus(Qt::OtherFocusReason);
    return page;
}

void InnerPages::leave() {
    if (!_page) return;
    QWidget* page = _page;
    // Cleared first, so a nested call returns at once and a handler of left() can open another
    // page.
    _page = nullptr;
    setCurrentWidget(_base);
    removeWidget(page);
    page->hide();
    // Deletion is deferred because the call may come from a click on the back button, a child of
    // this page.
    page->deleteLater();
    emit left();
}

void InnerPages::leaveAll(QWidget* screen) {
    if (!screen) return;
    // findChildren() does not include the screen itself, so it is checked separately.
    if (auto* own = qobject_cast<InnerPages*>(screen)) own->leave();
    for (InnerPages* pages : screen->findChildren<InnerPages*>()) pages->leave();
}

void InnerPages::keyPressEvent(QKeyEvent* event) {
    // With no page open, Esc passes on to the base class.
    if (_page && event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

void InnerPages::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) _mirrorBackArrow();
    QStackedWidget::changeEvent(event);
}

void InnerPages::_mirrorBackArrow() {
    if (_back) _back->setIcon(Icons::icon(Icon::ArrowBack, Theme::ink(), isRightToLeft()));
}
