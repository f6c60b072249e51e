#pragma once

#include <QString>

class QWidget;

// Helpers of the benchmarks that drive widgets.
namespace bench {

// A key press and release sent to `w`, as the keyboard sends them.
void sendKey(QWidget* w, int key, const QString& text);

}  // namespace bench
