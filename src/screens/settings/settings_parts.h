#pragma once

#include <QDateTime>
#include <QString>

#include "models/bilingual_text.h"

class QLayout;
class QWidget;

// What the settings screen's cards share.
namespace settings {

inline const BilingualText kIncorrect{QStringLiteral("Incorrect password!"),
                                      QStringLiteral("كلمة المرور غير صحيحة!")};
// How long a backup's, restore's or reset's outcome stays on the message bar.
constexpr int kBackupMessageMs = 6000;

// A widget holding `layout` without margins of its own.
QWidget* section(QLayout* layout);

// Keeps a left-to-right run (a file name, a date, a path) in its own order inside an Arabic
// line: between an isolate and its end.
QString isolated(const QString& text);

QString stamp(const QDateTime& t);

}  // namespace settings
