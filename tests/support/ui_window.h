#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// A window to put a screen in, with the application themed as the app is.
namespace ui {

// Applies the theme to the application, once for the test program: the one way tests get it.
void applyTheme();

// A themed top-level window, desktop-sized, with a margin-less column for the screen under
// test; shown at once when `show` is set, else by the caller.
class TestWindow {
public:
    explicit TestWindow(bool show = true);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Adds `screen` to the column, shown.
    void place(QWidget* screen);
    // Deletes the screen `shown`, puts the one `make` builds in its place and shows the
    // window at that size.
    void replace(QWidget*& shown, const std::function<QWidget*(QWidget* parent)>& make, int width,
                 int height);
    void resize(int width, int height);
    // Shows the window and waits until it is exposed.
    void show();

    std::unique_ptr<QWidget> window;
};

}  // namespace ui
