#pragma once

#include <QColor>
#include <QString>

class QApplication;
class QWidget;

// The dark theme of the whole interface: its colours, the application style sheet and the
// type family.
namespace Theme {

QColor primary();     // blue
QColor secondary();   // green
QColor background();  // dark slate
QColor surface();
QColor error();  // red
QColor cyan();
QColor violet();
QColor amber();
QColor orange();
QColor dimmedText();  // white at 60 %

// Fusion style (drawing item texts through Bidi::Style), dark palette, style sheet, en-US
// locale, and the "Outfit" family when its font files are found in `fontDir` (else the
// platform's default family). Safe to call again.
void apply(QApplication& app, const QString& fontDir);

// The family in use after apply().
QString fontFamily();

// Aligns the left- or right-aligned labels under `root` to the start edge of `root`'s
// direction. A label otherwise aligns by the direction of its own text, which puts the
// bilingual "English / Arabic" texts at the left edge of a right-to-left screen. Labels whose
// direction was set on purpose keep theirs.
void alignLabelsToStart(QWidget* root);

// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& c);

}  // namespace Theme
