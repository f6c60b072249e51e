#pragma once

#include <QString>

class QWidget;

// Saves what `window` shows, with `overlay` (a window covering it) drawn on top, as
// <fileName>.png in the build folder's screenshots/ for a look by eye, and checks that most
// of the picture is darker than `darkBelow` (the dark theme is on).
void saveScreenshot(QWidget* window, const QString& fileName, QWidget* overlay = nullptr,
                    int darkBelow = 80);
