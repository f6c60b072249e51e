#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

class PinPad;

// Driving widgets as a user does, for the offscreen UI tests.
namespace ui {

// The first visible descendant of `root` (windows it owns included) of type T named `name`.
template <class T>
T* visible(QObject* root, const QString& name = QString()) {
    for (T* w : root->findChildren<T*>(name)) {
        if (w->isVisible()) return w;
    }
    return nullptr;
}

// A mouse click in the middle of `w`; fails the test when it is missing. Widgets the click
// adds to a shown screen appear on the next turn of the event loop, which it lets run.
void click(QWidget* w);
// Clicks the visible widget `name` under `root`.
void click(QObject* root, const QString& name);
// Replaces the text of a line edit by typing.
void type(QLineEdit* field, const QString& text);
// Types `digits` on the pad's keys.
void typePin(PinPad* pad, const QString& digits);

}  // namespace ui
