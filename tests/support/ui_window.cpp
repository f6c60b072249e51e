/*
 * Hosts the screens under test in a themed window that starts at 1280 by 720. Screens join the
 * window's layout, and short waits let pending events run before the test goes on. A placed screen
 * joins those already there, while a replacement deletes the one shown first.
 */
#include "ui_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "widgets/theme.h"

namespace ui {

void applyTheme() {
    // The theme is set on the application, so once per process is enough; qApp must already exist.
    static bool done = false;
    if (done) return;
    done = true;
    Theme::apply(*qApp, QStringLiteral(VELKA_FONT_DIR));
}

TestWindow::TestWindow(bool show) : window(std::make_unique<QWidget>()) {
    applyTheme();
    window->setObjectName(QStringLiteral("TestWindow"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    window->resize(1280, 720);
    if (show) this->show();
}

TestWindow::~TestWindow() {
    window.reset();
    // Deferred deletions and jobs started by the screens end before the state goes.
    QTest::qWait(20);
}

void TestWindow::place(QWidget* screen) {
    window->layout()->addWidget(screen);
    screen->show();
    QTest::qWait(20);
}

void TestWindow::replace(QWidget*& shown, const std::function<QWidget*(QWidget*)>& make, int width,
                         int height) {
    // shown is the caller's own pointer. It is nulled after the delete so that it does not dangle
    // while make() runs, and a null one, as on a first call, skips the removal.
    if (shown) {
        window->layout()->removeWidget(shown);
        delete shown;
        shown = nullptr;
    }
    QWidget* screen = make(window.get());
    window->layout()->addWidget(screen);
    shown = screen;
    window->layout()->activate();  // the new screen's least size, not the old one's
    window->resize(width, height);
    show();
    QTest::qWait(20);
}

void TestWindow::resize(int width, int height) {
    window->resize(width, height);
    QTest::qWait(30);
}

void TestWindow::show() {
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

}  // namespace ui
