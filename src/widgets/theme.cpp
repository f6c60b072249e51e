/*
 * Supplies the interface's colours and builds the application-wide style sheet from them. apply()
 * does the setup in order: locale, style, palette, font, then the sheet, which styleSheet() joins
 * from the general rules, kitSheet() and tillSheet(), later rules beating earlier ones of equal
 * weight. css() links the two halves by turning a QColor into the text that fills the sheets'
 * numbered places. Some colours are also written into the sheets as plain numbers, and a change to
 * a colour function does not reach those.
 */
#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>

#include "bidi.h"
#include "kit.h"

namespace Theme {

// The sheets take it through css() and brighten it with lighter() for hovering. Its translucent
// tints are written there by hand as 59, 130, 246, which is 0x3B, 0x82, 0xF6 in decimal, so a new
// value here has to be carried over to those rules.
QColor primary() {
    return QColor(0x3B, 0x82, 0xF6);
}
// Doubles as Tone::Green and as the fill of the success button. The sheets' tints of it read 16,
// 185, 129. It is a different green from positive(), so the two can't stand in for each other.
QColor secondary() {
    return QColor(0x10, 0xB9, 0x81);
}
// Fills the palette's Window and AlternateBase and the dialogs. The windowStrip rule repeats it as
// 15, 23, 42 with an alpha of 225, to let a little of what lies behind show through.
QColor background() {
    return QColor(0x0F, 0x17, 0x2A);
}
// A step lighter than background(), so cards and fields stand out from the window. On white paper
// the same value, written as #1E293B, serves as the dark text colour of headings and secondary
// buttons.
QColor surface() {
    return QColor(0x1E, 0x29, 0x3B);
}
// Doubles as Tone::Red, while Tone::Negative is another red, 0xE7, 0x4C, 0x3C. The border of a
// QLineEdit with error="true" writes it as #EF4444, and the tinted boxes as 239, 68, 68.
QColor error() {
    return QColor(0xEF, 0x44, 0x44);
}
// Reaches the sheet only through css(), so a change here carries over to the launch button, the
// owner's avatar ring and the cyan labels.
QColor cyan() {
    return QColor(0x06, 0xB6, 0xD4);
}
// The sheet uses it to fill a finished step line. Text in Tone::Violet takes the lighter 0xA7,
// 0x8B, 0xFA instead.
QColor violet() {
    return QColor(0x8B, 0x5C, 0xF6);
}
// Doubles as Tone::Amber and the fill of the warning button. Tone::Warning is a separate yellow,
// 0xF1, 0xC4, 0x0F. Tints in the sheets spell this colour as 245, 158, 11.
QColor amber() {
    return QColor(0xF5, 0x9E, 0x0B);
}
// Fills buttons and colours the orange badge. Tone::Orange gives plain labels a lighter orange, so
// it must not be swapped for this one. Tints in the sheets read 249, 115, 22.
QColor orange() {
    return QColor(0xF9, 0x73, 0x16);
}
// White at 153 of 255, which is 60 percent, so the result depends on the colour it is drawn over.
// The palette uses it for placeholder text.
QColor dimmedText() {
    return QColor(255, 255, 255, 153);
}
// The same value stands in tone() for Tone::Mint and in kitSheet() as #34D399; the three have to
// change together.
QColor mint() {
    return QColor(0x34, 0xD3, 0x99);
}
// Equal to the warning colour of logInk(), which holds its own copy. In the till's sheet it marks
// a line being edited.
QColor amberLight() {
    return QColor(0xFB, 0xBF, 0x24);
}
// Repeated as Tone::Info in tone() and as #60A5FA in the label rule for tone="info".
QColor info() {
    return QColor(0x60, 0xA5, 0xFA);
}
// Repeated as Tone::Positive in tone() and as #2ECC71 in the label rule, so painted figures and
// labels agree only while all three match.
QColor positive() {
    return QColor(0x2E, 0xCC, 0x71);
}
// The same grey as LogInk::Time, and as the border of secondary buttons on paper, where it is
// written #94A3B8.
QColor inactive() {
    return QColor(0x94, 0xA3, 0xB8);
}
// The sheet fills the step lines still to come with it, next to violet() for those done.
QColor pending() {
    return QColor(0x64, 0x74, 0x8B);
}
// Has to match the #263238 of the typeAhead panel rule, which does not call this function.
QColor popup() {
    return QColor(0x26, 0x32, 0x38);
}
// White with the given opacity, 0 for clear to 255 for solid. QColor turns invalid when a
// component lies outside 0 to 255, so callers must keep alpha within that range.
QColor ink(int alpha) {
    return QColor(255, 255, 255, alpha);
}
// The black counterpart of ink(), with the same range for alpha; it darkens what lies under it.
QColor shade(int alpha) {
    return QColor(0, 0, 0, alpha);
}
QColor paper() {
    return QColor(Qt::white);
}
// Dark text for white paper, where the white ink() would vanish. The plain backdrop starts from
// the same value.
QColor paperInk() {
    return QColor(0x11, 0x18, 0x27);
}
// Colours for the parts of a log line. They are lighter than the colours used for fills: the error
// here is 0xF8, 0x71, 0x71, while error() is 0xEF, 0x44, 0x44.
QColor logInk(LogInk kind) {
    switch (kind) {
        case LogInk::Time:
            return QColor(0x94, 0xA3, 0xB8);
        case LogInk::Info:
            return QColor(0xE2, 0xE8, 0xF0);
        case LogInk::Warning:
            return QColor(0xFB, 0xBF, 0x24);
        case LogInk::Error:
            return QColor(0xF8, 0x71, 0x71);
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind lacks its case.
    return ink();
}
// Gives the tone as a QColor for code that paints by itself. Labels get theirs from the
// [tone="..."] rules of the sheets instead, so a tone changed here must be changed there too, or
// painted and styled text drift apart.
QColor tone(Kit::Tone tone) {
    using Kit::Tone;
    switch (tone) {
        case Tone::None:
            return ink();
        case Tone::Positive:
            return QColor(0x2E, 0xCC, 0x71);
        case Tone::Negative:
            return QColor(0xE7, 0x4C, 0x3C);
        case Tone::Warning:
            return QColor(0xF1, 0xC4, 0x0F);
        case Tone::Info:
            return QColor(0x60, 0xA5, 0xFA);
        case Tone::Violet:
            return QColor(0xA7, 0x8B, 0xFA);
        case Tone::Orange:
            return QColor(0xFB, 0x92, 0x3C);
        case Tone::Yellow:
            return QColor(0xFA, 0xCC, 0x15);
        case Tone::Dim:
            // The same opacity as the label rule for tone="dim", rgba(255, 255, 255, 150).
            return ink(150);
        case Tone::Green:
            return secondary();
        case Tone::Red:
            return error();
        case Tone::Mint:
            return QColor(0x34, 0xD3, 0x99);
        case Tone::Amber:
            return amber();
        case Tone::Cyan:
            return cyan();
    }
    // As in logInk(), this only catches values without a case and gives them the ordinary text
    // colour.
    return ink();
}
QColor rowFill() {
    return QColor(0x2C, 0x3E, 0x50);
}
// The same red as Tone::Negative, here used as a fill; the two are written separately.
QColor chosenRowFill() {
    return QColor(0xE7, 0x4C, 0x3C);
}
QColor paleRed() {
    return QColor(0xFF, 0xCD, 0xD2);
}

// Runs from the top left to the bottom right corner of `rect`, in the coordinates of `rect`
// itself, so the painter must use the same ones. For a rectangle of 800 by 600 at the origin the
// end point is (799, 599), since QRect's corners name its last pixel; past the ends the gradient
// keeps its end colours.
QLinearGradient backdrop(Backdrop kind, const QRect& rect) {
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    if (kind == Backdrop::SignIn) {
        g.setColorAt(0, QColor(0x1E, 0x3A, 0x8A));
        g.setColorAt(1, QColor(0x25, 0x63, 0xEB));
    } else {
        g.setColorAt(0, QColor(0x11, 0x18, 0x27));
        g.setColorAt(1, QColor(0x1E, 0x1B, 0x4B));
    }
    return g;
}

// Writes the alpha on the 0 to 255 scale, the one the sheets' own rgba() values use: dimmedText()
// becomes "rgba(255, 255, 255, 153)" and primary() "rgba(59, 130, 246, 255)". The result holds no
// percent sign, so it can be put into a sheet whose other places are still to be filled.
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// Replaces the widget's whole style sheet, so any other rules set on it are lost; an invalid
// colour removes the sheet. The property is set before the sheet, because setting the sheet is
// what makes Qt match the selectors, and a bool property compares as "true" there.
void setBackground(QWidget* widget, const QColor& color) {
    // Selected by a property only this widget has: a widget's style sheet reaches its
    // children too.
    widget->setProperty("ownBackground", color.isValid());
    widget->setStyleSheet(
        color.isValid()
            ? QStringLiteral("[ownBackground=\"true\"] { background-color: %1; }").arg(css(color))
            : QString());
}

namespace {

// Empty until apply() has loaded the font, and left empty when the folder does not provide it.
QString g_family;

// Registers the folder's font files with the application and returns the family the interface
// should use, or an empty string when there is no folder or no file provides that family. All
// loaded files stay registered, including those whose family is not the one returned.
QString loadFamily(const QString& fontDir) {
    // An empty path would make QDir mean the current directory, and fonts lying there by chance
    // would be loaded.
    if (fontDir.isEmpty()) return {};
    const QDir dir(fontDir);
    QString found;
    for (const QString& name :
         dir.entryList({QStringLiteral("*.woff"), QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                       QDir::Files, QDir::Name)) {
        // The extended-Latin subsets repeat a few basic letters in other weights, which
        // would then be drawn mixed into ordinary words.
        if (name.contains(QStringLiteral("-ext-"))) continue;
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        // A negative id means that Qt could not read the file; the others are still tried.
        if (id < 0) continue;
        // One file can provide several families. The whole name is compared, not its beginning, so
        // "Outfit Black" does not count. On several matches the last one, in file name order,
        // gives the spelling.
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            // Each weight file names its own family ("Outfit Black"); the regular and bold
            // ones form "Outfit" itself.
            if (family.compare(QStringLiteral("Outfit"), Qt::CaseInsensitive) == 0) found = family;
        }
    }
    return found;
}

// The looks of the kit's pieces (kit.h): roles by property, never by a screen's object name.
// They come after the general rules above: a rule here wins over one there of the same weight
// (a chip keeps its fill under the pointer, as the general QPushButton:hover would change it).
QString kitSheet() {
    // lighter(130) multiplies the brightest channel by 1.3: 246 becomes about 320, past the limit
    // of 255, so Qt takes the excess out of the saturation and the blue turns paler. It borders
    // the chosen segment chip, which is filled with primary() itself.
    const QString light = css(primary().lighter(130));
    // Two sheets, each filled on its own before they are joined, so the numbers start again at %1
    // in the second. In the first, the eleven values passed together go to the place numbers in
    // rising order, %1 being primary() and %11 surface(); %12 is left for the second arg(). If a
    // number lost its last use, the values after it would each move to the wrong place, so a
    // removed rule may need its value removed too. Selectors with more attributes win regardless
    // of order: an orange chosen toggle beats the plain chosen one.
    return QStringLiteral(R"(
QLabel[textRole="body"] { font-size: 12pt; color: rgba(255, 255, 255, 210); }
QLabel[textRole="label"] { font-size: 12pt; color: rgba(255, 255, 255, 170); }
QLabel[textRole="strong"] { font-size: 13pt; font-weight: bold; }
QLabel[textRole="detail"] { font-size: 11pt; color: rgba(255, 255, 255, 160); }
QLabel[textRole="subheading"] { font-size: 14pt; font-weight: bold; }
QLabel[textRole="placeholder"] { font-size: 14pt; color: rgba(255, 255, 255, 140); }
QLabel[textRole="barTitle"] { font-size: 16pt; font-weight: bold; }
QLabel[textRole="large"] { font-size: 12pt; }
QLabel[textRole="emphasis"] { font-size: 12pt; font-weight: bold; }
QLabel[textRole="small"] { font-size: 10pt; }
QLabel[textRole="groupHeading"] { font-size: 11pt; font-weight: bold; color: rgba(255, 255, 255, 170); }
QLabel[textRole="headline"] { font-size: 22pt; font-weight: bold; color: rgba(255, 255, 255, 150); }
QLabel[textRole="hint"] { font-size: 11pt; color: rgba(255, 255, 255, 150); }
QLabel[textRole="status"] { font-size: 14pt; color: rgba(255, 255, 255, 150); }
QLabel[textRole="failure"] { font-size: 12pt; color: #FCA5A5; }
QLabel[textRole="tag"] {
    background-color: %5; color: %10; border-radius: 4px; padding: 0 5px; font-size: 8.5pt;
    font-weight: bold;
}
QLabel[textRole="fine"] { font-size: 8.5pt; color: rgba(255, 255, 255, 150); }
QLabel[tone="green"] { color: %4; }
QLabel[tone="red"] { color: %2; }
QLabel[tone="mint"] { color: #34D399; }
QLabel[tone="amber"] { color: %5; }
QLabel[textRole="line"] { font-size: 12pt; color: #CBD5E1; }
QLabel[textRole="note"] { font-size: 12pt; color: rgba(255, 255, 255, 200); }
QCheckBox[tone="red"]:checked { color: %2; font-weight: bold; }
QLabel[amount="medium"] { font-size: 15pt; font-weight: bold; }
QLabel[amount="large"] { font-size: 17pt; font-weight: bold; }
QLabel[amount="xlarge"] { font-size: 20pt; font-weight: bold; }
QLabel[amount="display"] { font-size: 26pt; font-weight: bold; }

QPushButton[variant="warning"] { background-color: %5; font-weight: bold; }
QPushButton[variant="warning"]:hover { background-color: %6; }
QPushButton[variant="success"] { background-color: %4; font-weight: bold; }
QPushButton[variant="success"]:hover { background-color: %7; }
QPushButton[variant="orange"] { background-color: %8; font-weight: bold; }
QPushButton[variant="orange"]:hover { background-color: %9; }
QPushButton[variant="warning"]:disabled, QPushButton[variant="success"]:disabled,
QPushButton[variant="orange"]:disabled {
    background-color: rgba(255, 255, 255, 25);
}
QPushButton[variant="filter"] {
    border: 1px solid rgba(255, 255, 255, 50);
    padding: 10px 14px;
    font-size: 12pt;
    text-align: center;
}
QPushButton[buttonSize="large"] {
    font-size: 12pt; padding: 12px 16px; border-radius: 10px; text-align: center;
}
QPushButton[buttonSize="roomy"] { font-size: 12pt; padding: 12px 20px; border-radius: 10px; }
QPushButton[buttonSize="wide"] { padding: 10px 24px; }
QPushButton[buttonSize="block"] { padding: 10px; }
QPushButton[buttonSize="compact"] { border: none; padding: 4px 10px; font-size: 10pt; }

[surface="screen"] { background-color: %10; }
[surface="panel"] { background-color: %11; }
[surface="titleBar"] { background-color: %11; border-bottom: 1px solid rgba(255, 255, 255, 20); }
[surface="inset"] { background-color: #0B1120; }
[surface="windowStrip"] { background-color: rgba(15, 23, 42, 225); }
[surface="dialogCard"] {
    background-color: %11;
    border-radius: 16px;
    border: 1px solid rgba(255, 255, 255, 20);
}
[surface="messageBar"] { background-color: #334155; border-radius: 8px; }
[surface="actionBar"] { background-color: %11; border-top: 1px solid rgba(255, 255, 255, 20); }
[surface="console"] {
    background-color: #020617; border: 1px solid rgba(255, 255, 255, 25); border-radius: 12px;
}
[surface="console"] QAbstractScrollArea { background: transparent; border: none; }
[surface="paper"] {
    background-color: white;
    border-radius: 16px;
    border: 1px solid rgba(255, 255, 255, 20);
}
[surface="paper"] QLabel[textRole="heading"] { color: #1E293B; }
[surface="paper"] QPushButton[variant="secondary"] { color: #1E293B; border: 1px solid #94A3B8; }
DocumentView[surface="printout"] {
    border: 1px solid #CBD5E1;
    font-family: "Courier";
    font-size: 13pt;
}
[surface="clear"] { background-color: transparent; border: none; }

QPushButton[chip="pill"] { background-color: rgba(255, 255, 255, 14); border-radius: 16px; padding: 6px 14px; }
QPushButton[chip="pill"][chosen="true"] { background-color: %1; font-weight: bold; }
QPushButton[chip="segment"] { border: 1px solid rgba(255, 255, 255, 40); }
QPushButton[chip="segment"][chosen="true"] {
    background-color: %1; font-weight: bold; border: 1px solid %3;
}
QPushButton[chip="option"] { border: 1px solid rgba(255, 255, 255, 50); padding: 10px; font-size: 12pt; }
QPushButton[chip="option"][chosen="true"] {
    background-color: %1; border: 1px solid %1; font-weight: bold;
}
QPushButton[chip="toggle"] { background-color: rgba(255, 255, 255, 14); border: 1px solid rgba(255, 255, 255, 30); }
QPushButton[chip="toggle"][chosen="true"] { background-color: %1; font-weight: bold; border: none; }
QPushButton[chip="toggle"][chosen="true"][tone="orange"] { background-color: %8; }

QLabel[badge="true"] {
    background-color: rgba(255, 255, 255, 10);
    border: 1px solid rgba(255, 255, 255, 35);
    border-radius: 6px;
    padding: 4px 8px;
    font-size: 10pt;
}
QLabel[badge="true"][tone="orange"] {
    background-color: rgba(249, 115, 22, 40);
    color: %8;
    border: 1px solid %8;
    border-radius: 10px;
    padding: 3px 10px;
    font-weight: bold;
}

[card="tile"] { background-color: rgba(255, 255, 255, 10); border-radius: 10px; }
QFrame[card="section"] {
    background-color: rgba(255, 255, 255, 10);
    border: 1px solid rgba(255, 255, 255, 25);
    border-radius: 12px;
}
QFrame[divider="true"] { background-color: rgba(255, 255, 255, 30); border: none; }
QPushButton[card="header"] { background-color: transparent; border-radius: 12px; padding: 0; }
QPushButton[card="header"]:hover { background-color: rgba(255, 255, 255, 12); }
QProgressBar[meter="overall"], QProgressBar[meter="step"] {
    background-color: rgba(255, 255, 255, 25); border: none;
}
QProgressBar[meter="overall"], QProgressBar[meter="overall"]::chunk { border-radius: 6px; }
QProgressBar[meter="overall"]::chunk { background-color: %1; }
QProgressBar[meter="step"], QProgressBar[meter="step"]::chunk { border-radius: 3px; }
QProgressBar[meter="step"]::chunk { background-color: %4; }
[card="well"] { background-color: rgba(0, 0, 0, 60); border-radius: 10px; }
[card="record"] { background-color: %11; border-radius: 14px; }
[card="record"][tone="orange"] { border: 1px solid rgba(249, 115, 22, 90); }
[card="total"] { border-radius: 10px; }
[card="total"][tone="positive"] {
    background-color: rgba(16, 185, 129, 30); border: 1px solid rgba(16, 185, 129, 120);
}
[card="amount"] { border-radius: 12px; }
[card="amount"][tone="info"] {
    background-color: rgba(59, 130, 246, 38); border: 1px solid rgba(59, 130, 246, 110);
}
[card="notice"] { border-radius: 10px; }
[card="notice"][tone="positive"] { background-color: rgba(16, 185, 129, 35); border: 1px solid %4; }
[card="notice"][tone="negative"] { background-color: rgba(239, 68, 68, 35); border: 1px solid %2; }
[card="banner"] { border-radius: 8px; }
[card="banner"][tone="warning"] { background-color: rgba(245, 158, 11, 45); border: 1px solid %5; }
QPushButton[card="choice"] {
    background-color: rgba(255, 255, 255, 10);
    border: 1px solid rgba(255, 255, 255, 25);
    border-radius: 12px;
    text-align: left;
    padding: 0;
}
QPushButton[card="choice"]:hover { background-color: rgba(255, 255, 255, 20); }
QPushButton[card="choice"][chosen="true"] {
    background-color: rgba(59, 130, 246, 45); border: 1px solid rgba(59, 130, 246, 200);
}
[card="frame"] {
    background-color: rgba(255, 255, 255, 6);
    border: 1px solid rgba(255, 255, 255, 25);
    border-radius: 12px;
}
[card="entry"] { background-color: rgba(255, 255, 255, 10); border-radius: 8px; }
[card="panel"] { background-color: %11; border: 1px solid rgba(255, 255, 255, 25); border-radius: 12px; }
QComboBox[density="compact"] { font-size: 10pt; padding: 8px 6px; }

QPushButton[pinKey="digit"], QPushButton[pinKey="strong"] {
    background-color: rgba(255, 255, 255, 15);
    border-radius: 10px;
    font-size: 18pt;
    font-weight: bold;
    padding: 0;
}
QPushButton[pinKey="digit"]:hover { background-color: rgba(255, 255, 255, 35); }
QPushButton[pinKey="digit"]:pressed { background-color: rgba(255, 255, 255, 55); }
QPushButton[pinKey="strong"] { background-color: rgba(255, 255, 255, 40); }
QPushButton[pinKey="strong"]:hover { background-color: rgba(255, 255, 255, 60); }
QPushButton[pinKey="strong"]:pressed { background-color: rgba(255, 255, 255, 80); }
QPushButton[pinKey="cancel"] { background: transparent; font-size: 10pt; border-radius: 10px; padding: 0; }
QPushButton[pinKey="cancel"]:hover { background: rgba(255, 255, 255, 20); }
QPushButton[pinKey="confirm"] {
    background-color: %1; border-radius: 10px; font-size: 13pt; font-weight: bold; padding: 10px;
}
QPushButton[pinKey="confirm"]:hover { background-color: %12; }
QPushButton[pinKey][pinPad="signIn"] { border-radius: 16px; }
QPushButton[pinKey="digit"][pinPad="signIn"], QPushButton[pinKey="strong"][pinPad="signIn"] {
    font-size: 22pt;
}
QLabel[pinKey="error"] { color: %2; font-size: 12pt; }
)")
               .arg(css(primary()), css(error()), light, css(secondary()), css(amber()),
                    css(amber().lighter(115)), css(secondary().lighter(115)), css(orange()),
                    css(orange().lighter(115)), css(background()), css(surface()))
               .arg(css(primary().lighter(115))) +
           QStringLiteral(R"(
QLabel[textRole="brand"] { font-size: 30pt; font-weight: bold; }
QLabel[textRole="display"] { font-size: 24pt; font-weight: bold; }
QLabel[textRole="tagline"] { font-size: 13pt; color: rgba(255, 255, 255, 200); }
QLabel[textRole="prompt"] { font-size: 12pt; color: rgba(255, 255, 255, 160); }
QLabel[textRole="fieldTitle"] { font-size: 13pt; color: rgba(255, 255, 255, 170); }
QLabel[tone="cyan"] { color: %1; }
QLabel[tone="amber"] { color: %2; }
QLabel[pill="true"] {
    padding: 4px 12px; border-radius: 12px; background-color: rgba(255, 255, 255, 15);
    font-weight: bold;
}

QPushButton[variant="glass"] {
    background: rgba(255, 255, 255, 25);
    border: 1px solid rgba(255, 255, 255, 60);
    border-radius: 18px;
    padding: 8px 18px;
}
QPushButton[variant="glass"]:hover { background: rgba(255, 255, 255, 40); }
QPushButton[variant="launch"] { background-color: %1; color: %3; font-weight: bold; }
QPushButton[variant="launch"]:hover { background-color: %4; }
QPushButton[buttonSize="step"] { font-size: 12pt; padding: 12px 24px; }
QPushButton[buttonSize="step"][variant="primary"], QPushButton[buttonSize="step"][variant="launch"] {
    border-radius: 10px;
}
QPushButton[buttonSize="step"][variant="primary"]:hover { background-color: %5; }
QPushButton[buttonSize="tall"] { font-size: 12pt; padding: 10px 16px; }

[card="group"] { background-color: %6; border: 1px solid rgba(255, 255, 255, 25); border-radius: 12px; }
[card="figure"] {
    background-color: rgba(255, 255, 255, 10); border: 1px solid rgba(255, 255, 255, 25); border-radius: 12px;
}
[card="photo"] {
    background-color: rgba(255, 255, 255, 10); border: 1px solid rgba(255, 255, 255, 40); border-radius: 8px;
}
[card="row"] { background-color: rgba(255, 255, 255, 10); border-radius: 12px; }
QFrame[divider="bright"] { background-color: rgba(255, 255, 255, 40); border: none; }
QFrame[divider="danger"] { background-color: %7; border: none; }

QLabel[avatar="owner"] { border: 2px solid %1; border-radius: 22px; }
QLabel[avatar="member"] { background-color: rgba(255, 255, 255, 25); border-radius: 22px; }
QFrame[stepLine="done"] { background-color: %8; }
QFrame[stepLine="later"] { background-color: %9; }
)")
               .arg(css(cyan()), css(amber()), QStringLiteral("#0B1120"), css(cyan().lighter(112)),
                    css(primary().lighter(112)), css(surface()), css(error()), css(violet()),
                    css(pending()));
}

// The till's own pieces (screens/pos), by the "till" property they set; after the kit's rules,
// so that a till button keeps its own padding over its variant's.
QString tillSheet() {
    // The place numbers are this sheet's own: %1 is primary() as in kitSheet(), but %2 is
    // secondary() here and error() there, so a rule moved between the two needs its numbers
    // changed. A chosen choice button or an applied voucher field is told by a second property
    // next to "till", which outweighs the plain rule.
    return QStringLiteral(R"(
QLabel[till="dim"] { color: rgba(255, 255, 255, 170); }
QLabel[till="field"] { font-size: 13pt; color: rgba(255, 255, 255, 170); }
QLabel[till="code"] { color: rgba(255, 255, 255, 170); font-size: 9.5pt; }
QLabel[till="columnHeading"] { color: rgba(255, 255, 255, 170); font-weight: bold; font-size: 9.5pt; }
QLabel[till="amber"] { color: %3; font-weight: bold; }
QLabel[till="editing"] { color: %4; font-weight: bold; }
QLabel[till="cartEmpty"] { color: rgba(255, 255, 255, 110); font-size: 14pt; }
QLabel[till="listEmpty"] { color: rgba(255, 255, 255, 120); font-size: 13pt; }
QLabel[till="optionHeading"] {
    color: rgba(255, 255, 255, 150); font-weight: bold; font-size: 10pt; padding-top: 6px;
}
QLabel[till="line"] { font-size: 13pt; }
QLabel[till="voucherValue"] { font-size: 14pt; font-weight: bold; color: %2; }
QLabel[till="voucherCode"] {
    color: %3; background-color: rgba(255, 255, 255, 13); border-radius: 8px; padding: 10px;
}
QLabel[till="formError"] { color: %5; font-size: 11pt; font-weight: normal; }
[till="divider"] { background-color: rgba(255, 255, 255, 30); }
[till="cartHeader"] { background-color: rgba(255, 255, 255, 12); border-radius: 6px; }
VirtualList { background: transparent; }
QCheckBox[till="addon"] { padding: 6px; font-size: 11pt; }
QLineEdit[till="voucher"][applied="true"] {
    border: 1px solid %3; background-color: rgba(245, 158, 11, 30);
}
QLineEdit[till="voucher"][applied="true"][text=""] { color: %4; }
QPushButton[till="strong"] { padding: 10px 22px; }
QPushButton[till="strong"]:disabled { background-color: rgba(255, 255, 255, 30); }
QPushButton[till="choice"][chosen="true"] { background-color: %1; font-weight: bold; }
QPushButton[till="editable"] { background: transparent; padding: 2px 4px; }
QPushButton[till="editable"]:hover { background-color: rgba(255, 255, 255, 20); }
QPushButton[till="quantity"] {
    background-color: rgba(255, 255, 255, 15); padding: 4px 6px; font-weight: bold; min-width: 28px;
}
QToolButton[till="glyph"] { font-size: 14pt; font-weight: bold; }
QToolButton[till="glyph"][tone="red"] { color: %5; }
QToolButton[till="glyph"][tone="green"] { color: %2; }
)")
        .arg(css(primary()), css(secondary()), css(amber()), css(amberLight()), css(error()));
}

// Builds the whole text anew at each call from the current colour functions. The general rules
// must stay first: many kit and till rules have the same weight as one here and win only by coming
// later.
QString styleSheet() {
    const QString bg = css(background());
    const QString surf = css(surface());
    const QString prim = css(primary());
    // Places %1 to %3 are the background, surface and primary colours, %4 is error(), and %5 and
    // %6 are the brighter primary and error for hovering. The rules lean on Qt's selectors in some
    // less obvious ways. ".QFrame" with the dot matches QFrame alone; without it a QLabel, which
    // derives from QFrame, would be caught as well. echoMode="2" is QLineEdit::Password, and 8226
    // is the code of the bullet that hides its characters. Attribute selectors are matched when a
    // widget is polished, so a property changed later shows only after the widget is polished
    // again.
    return QStringLiteral(R"(
QWidget { color: white; }
QToolTip { color: white; background-color: #334155; border: 1px solid #475569; padding: 4px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
    background-color: rgba(255, 255, 255, 13);
    border: 1px solid rgba(255, 255, 255, 50);
    border-radius: 8px;
    padding: 8px 10px;
    font-size: 13pt;
    selection-background-color: %3;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus { border: 1px solid %3; }
QLineEdit[error="true"] { border: 1px solid #EF4444; }
QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled {
    color: rgba(255, 255, 255, 120);
    background-color: transparent;
    border: 1px dashed rgba(255, 255, 255, 40);
}
QLineEdit[echoMode="2"] { lineedit-password-character: 8226; }
QComboBox QAbstractItemView { background-color: %2; selection-background-color: %3; }
QPushButton {
    background-color: rgba(255, 255, 255, 20);
    border: none;
    border-radius: 8px;
    padding: 8px 16px;
}
QPushButton:hover { background-color: rgba(255, 255, 255, 35); }
QPushButton:pressed { background-color: rgba(255, 255, 255, 50); }
QPushButton:disabled { color: rgba(255, 255, 255, 90); }
QToolButton { background: transparent; border: none; border-radius: 6px; padding: 4px; }
QToolButton:hover { background-color: rgba(255, 255, 255, 25); }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: rgba(255, 255, 255, 60); border-radius: 4px; min-height: 24px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle:horizontal { background: rgba(255, 255, 255, 60); border-radius: 4px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QDialog, QMessageBox { background-color: %1; }

QLabel[textRole="title"] { font-size: 18pt; font-weight: bold; }
QLabel[textRole="heading"] { font-size: 15pt; font-weight: bold; }
QLabel[textRole="caption"] { font-size: 10.5pt; color: rgba(255, 255, 255, 170); }
QLabel[textRole="bold"] { font-weight: bold; }
QLabel[textRole="muted"] { font-size: 10pt; color: rgba(255, 255, 255, 150); }
QLabel[textRole="error"] { color: %4; font-weight: bold; }
QLabel[textRole="empty"] { font-size: 13pt; color: rgba(255, 255, 255, 130); }
QLabel[tone="positive"] { color: #2ECC71; }
QLabel[tone="negative"] { color: #E74C3C; }
QLabel[tone="warning"] { color: #F1C40F; }
QFrame#financeBox {
    background-color: rgba(255, 255, 255, 10);
    border: 1px solid rgba(255, 255, 255, 25);
    border-radius: 12px;
}

QPushButton[variant="primary"] { background-color: %3; font-weight: bold; }
QPushButton[variant="primary"]:hover { background-color: %5; }
QPushButton[variant="danger"] { background-color: %4; font-weight: bold; }
QPushButton[variant="danger"]:hover { background-color: %6; }
QPushButton[variant="primary"]:disabled, QPushButton[variant="danger"]:disabled {
    background-color: rgba(255, 255, 255, 25);
}
QPushButton[variant="secondary"] {
    background-color: transparent;
    border: 1px solid rgba(255, 255, 255, 70);
}
QPushButton[variant="secondary"]:hover { background-color: rgba(255, 255, 255, 20); }
QPushButton[fieldButton="true"] {
    background-color: rgba(255, 255, 255, 13);
    border: 1px solid rgba(255, 255, 255, 50);
    padding: 8px 10px;
    font-size: 13pt;
    text-align: left;
}

QTableView {
    background-color: transparent;
    border: 1px solid rgba(255, 255, 255, 25);
    border-radius: 8px;
}
QTableView::item { border-bottom: 1px solid rgba(255, 255, 255, 14); padding: 2px 8px; }
QTableView::item:hover { background-color: rgba(255, 255, 255, 10); }
QHeaderView { background-color: transparent; }
QHeaderView::section {
    background-color: %2;
    color: rgba(255, 255, 255, 200);
    font-weight: bold;
    padding: 8px;
    border: none;
    border-bottom: 1px solid rgba(255, 255, 255, 40);
}
QTableCornerButton::section { background-color: %2; border: none; }

QCalendarWidget QTableView { border: none; border-radius: 0; }
QCalendarWidget QTableView::item { border: none; padding: 0; }
QCalendarWidget QToolButton { padding: 4px 6px; }
QTabWidget::pane { border: none; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab {
    background: transparent;
    color: rgba(255, 255, 255, 150);
    padding: 10px 18px;
    border: none;
    border-bottom: 2px solid transparent;
}
QTabBar::tab:selected { color: white; font-weight: bold; border-bottom: 2px solid %3; }
QTabBar::tab:hover { color: white; }
QPushButton[tabStrip="true"] {
    background: transparent;
    color: rgba(255, 255, 255, 150);
    padding: 7px 14px;
    border: none;
    border-radius: 0;
    border-bottom: 2px solid transparent;
}
QPushButton[tabStrip="true"]:hover { color: white; background-color: rgba(255, 255, 255, 12); }
QPushButton[tabStrip="true"]:checked { color: white; font-weight: bold; border-bottom: 2px solid %3; }
#sectionDivider { background-color: rgba(255, 255, 255, 30); border: none; }
QLabel[tone="info"] { color: #60A5FA; }
QLabel[tone="violet"] { color: #A78BFA; }
QLabel[tone="orange"] { color: #FB923C; }
QLabel[tone="yellow"] { color: #FACC15; }
QLabel[tone="dim"] { color: rgba(255, 255, 255, 150); }
.QFrame[boxTone] { border-radius: 10px; border: 1px solid rgba(255, 255, 255, 40); }
.QFrame[boxTone="none"] { background-color: rgba(255, 255, 255, 10); }
.QFrame[boxTone="positive"] { background-color: rgba(16, 185, 129, 38); border-color: rgba(16, 185, 129, 140); }
.QFrame[boxTone="negative"] { background-color: rgba(239, 68, 68, 38); border-color: rgba(239, 68, 68, 140); }
.QFrame[boxTone="warning"] { background-color: rgba(245, 158, 11, 38); border-color: rgba(245, 158, 11, 140); }
.QFrame[boxTone="info"] { background-color: rgba(59, 130, 246, 38); border-color: rgba(59, 130, 246, 140); }
[typeAhead="box"] {
    background-color: rgba(255, 255, 255, 13);
    border: 1px solid rgba(255, 255, 255, 50);
    border-radius: 8px;
}
[typeAhead="box"] QLineEdit {
    background: transparent; border: none; padding: 6px 0; font-size: 13pt; color: white;
}
[typeAhead="panel"] {
    background-color: #263238; border: 1px solid rgba(255, 255, 255, 30); border-radius: 8px;
}
[typeAhead="panel"] QListView {
    background: transparent; border: none; color: white; font-size: 13pt; outline: none;
}
[typeAhead="panel"] QListView::item {
    padding: 12px 16px; border-bottom: 1px solid rgba(255, 255, 255, 25);
}
[typeAhead="panel"] QListView::item:selected, [typeAhead="panel"] QListView::item:hover {
    background: rgba(255, 255, 255, 25);
}

QPushButton[chip="true"] {
    background-color: transparent;
    border: 1px solid rgba(255, 255, 255, 60);
    border-radius: 14px;
    padding: 5px 14px;
    font-size: 10pt;
}
QPushButton[chip="true"]:checked { background-color: %3; border: 1px solid %3; font-weight: bold; }
)")
               .arg(bg, surf, prim, css(error()), css(primary().lighter(115)),
                    css(error().lighter(115))) +
           kitSheet() + tillSheet();
}

}  // namespace

// Meant for the start, before windows are shown, though a later call works too and sets everything
// anew. `fontDir` may be empty: the interface then keeps the system's font family, at the size set
// below.
void apply(QApplication& app, const QString& fontDir) {
    // A QLocale made without arguments follows this default, so numbers and dates formatted that
    // way look the same whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Set ahead of the palette and the sheet, as a style can bring a palette of its own. Fusion is
    // drawn by Qt itself and looks alike on the platforms, which gives the sheet a steady base.
    // The application takes ownership of the style.
    app.setStyle(new Bidi::Style(QStyleFactory::create(QStringLiteral("Fusion"))));

    // The palette covers what the sheet has no rule for, and code that reads palette colours
    // directly. Most of it repeats the dark scheme of the sheet: white text on background() or
    // surface().
    QPalette p;
    p.setColor(QPalette::Window, background());
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, surface());
    p.setColor(QPalette::AlternateBase, background());
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, surface());
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, primary());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, surface());
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, dimmedText());
    p.setColor(QPalette::Link, primary());
    p.setColor(QPalette::BrightText, error());
    // setColor() without a group writes to all groups, so the disabled colours have to come after
    // the general ones or they would be overwritten. The alpha of 90 matches the sheet's rule for
    // disabled buttons.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 90));
    app.setPalette(p);

    // Loaded only while no family is known, so a second call does not register the same files
    // again; after a failed load it tries once more.
    if (g_family.isEmpty()) g_family = loadFamily(fontDir);
    QFont font = app.font();
    // Without a family of its own the font stays as it was, because a list holding an empty name
    // would not name a usable font.
    if (!g_family.isEmpty()) font.setFamilies({g_family});
    // The base size for text whose rule gives no font-size, such as plain buttons; the sheet's own
    // sizes are in points as well.
    font.setPointSize(11);
    app.setFont(font);
    // Last of the looks, so the widgets are restyled once the palette and font are already in
    // place.
    app.setStyleSheet(styleSheet());
    Kit::alignEveryLabelToReadingDirection();
}

// Before apply(), or when the font could not be loaded, this is the family of the application's
// current font, so callers that paint text get a usable name in either case.
QString fontFamily() {
    return g_family.isEmpty() ? QApplication::font().family() : g_family;
}

}  // namespace Theme
