#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QString>

class QApplication;
class QWidget;
namespace Kit {
enum class Tone;
}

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
QColor mint();        // the till's light green of prices and totals
QColor amberLight();  // the till's light amber of an applied voucher and an edited invoice
QColor info();        // light blue: the info tone, an edit action's mark
QColor positive();    // green: the positive tone, what is open or settled
QColor inactive();    // grey-blue: what is closed or over
QColor pending();     // slate: a step not reached yet
// The card of the small dialogs and lists that pop over a screen (the supervisor PIN check).
QColor popup();
// The text colour (white) at an opacity (0-255): lines, tracks, washes and dimmed icons that
// painting code draws.
QColor ink(int alpha = 255);
// Black at an opacity: the dimmed layers laid over a window.
QColor shade(int alpha);
// The printed documents' paper and ink.
QColor paper();
QColor paperInk();
// The inks of a log drawn on the console's dark box: the time of a line, and the colour of
// each level (errors light red, warnings yellow, the rest near white).
enum class LogInk { Time, Info, Warning, Error };
QColor logInk(LogInk kind);
// The colour the style sheet gives the text of a label in `tone` (Kit::Tone::None: the plain
// text colour). Painting code and table cells take a tone's colour from here.
QColor tone(Kit::Tone tone);
// The fills of the rows of the finance lists one picks from: a row, and the chosen one.
QColor rowFill();
QColor chosenRowFill();
// Light red: an amount owed on a chosen (blue) row.
QColor paleRed();

// The diagonal gradients full-window pages are painted with, from the top-left of `rect` to
// its bottom-right.
enum class Backdrop {
    SignIn,  // the sign-in's brand panel: blue
    Setup,   // the set-up wizard's introduction: night blue to indigo
};
QLinearGradient backdrop(Backdrop kind, const QRect& rect);

// Fusion style (drawing item texts through Bidi::Style), dark palette, style sheet, en-US
// locale, and the "Outfit" family when its font files are found in `fontDir` (else the
// platform's default family). Safe to call again.
void apply(QApplication& app, const QString& fontDir);

// The family in use after apply().
QString fontFamily();

// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& c);

// Gives `widget` a background colour known only at run time (the colour a message is shown
// in, a dialog card's own colour) over the rest of the look the theme gives it by its role.
// An invalid colour takes it away again. The one place a widget gets a style sheet of its own.
void setBackground(QWidget* widget, const QColor& color);

}  // namespace Theme
