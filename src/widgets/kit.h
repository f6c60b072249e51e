#pragma once

#include <QString>
#include <exception>

class AppState;
class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
enum class Icon;

// The small pieces every back-office screen is made of. Their looks come from the theme
// (theme.cpp styles the properties set here), never from a style sheet of the screen.
namespace Kit {

// How a label reads; the theme styles each by the label's "textRole" property. A kit label
// aligns to the start of its reading direction by itself (left in English, right in Arabic),
// whatever language its own text starts with, and again when the direction changes; one the
// screen aligns otherwise (centred, or to a side of its choosing) keeps that.
enum class TextRole {
    Plain,
    Title,    // a screen's title bar
    Heading,  // a dialog title or a section heading
    Caption,  // the small dimmed label above a field
    Bold,
    Muted,         // secondary details
    Error,         // a refusal or failure line in a dialog or form
    Empty,         // the text of an empty list
    Body,          // the question or message of a dialog (12 pt)
    Label,         // the label above a field of the till's dialogs (12 pt, dimmed)
    Strong,        // the first line of a list entry (13 pt, bold)
    Detail,        // the second line of a list entry (11 pt, dimmed)
    Subheading,    // the title of a bar or a panel (14 pt, bold)
    Placeholder,   // what stands for an empty area of a screen (14 pt, dimmed)
    BarTitle,      // a screen's own title bar without the page frame (16 pt, bold)
    Large,         // details read from a distance: a customer's address (12 pt)
    Emphasis,      // a short title in a strip (12 pt, bold)
    Small,         // a small line under a name (10 pt)
    GroupHeading,  // the heading of a group inside a card (11 pt, bold, dimmed)
    Headline,      // the large dimmed title of a page that has nothing yet (22 pt, bold)
    Hint,          // the caption over an amount (11 pt, dimmed)
    Status,        // what the window is doing while it shows nothing else (14 pt, dimmed)
    Failure,       // why the system could not start (12 pt, light red)
    Tag,           // a short solid tag beside a name, a key column's "PK" (8.5 pt, bold)
    Fine,          // the smallest print: a column's type under its name (8.5 pt, dimmed)
    Brand,         // the shop's or the product's name on a full-window page (30 pt, bold)
    Display,       // the title of the sign-in (24 pt, bold)
    Tagline,       // the line under a brand (13 pt, slightly dimmed)
    Prompt,        // what a full-window page asks for, under its title (12 pt, dimmed)
    FieldTitle,    // the label above a field of the set-up wizard (13 pt, dimmed)
    Line,          // a line of a two-column statement (12 pt, light grey)
    Note,          // a block of explanation on a page (12 pt, light)
};

// How a button reads; the theme styles each by the button's "variant" property.
enum class ButtonVariant {
    Primary,    // the one action of a form (Save, Add, Log)
    Secondary,  // Cancel, Close and other quiet actions
    Danger,     // deletions
    Plain,      // the plain light button of the till and its dialogs (Cancel)
    Warning,    // amber: an edit that replaces something (Edit, Load Invoice)
    Success,    // green: money taken (Pay, Finalize, Close Delivery)
    Orange,     // orange: the till's expense and delivery actions
    Filter,     // outlined, showing a list's filter and opening it (a period)
    Glass,      // a translucent round button over a backdrop (the sign-in's language switch)
    Launch,     // cyan with dark text: the action that starts the system (the set-up's end)
};

// How big a button is; the theme sizes each by the button's "buttonSize" property.
enum class ButtonSize {
    Normal,
    Large,    // the actions of a screen's control panel (12 pt)
    Roomy,    // the action of a record's card: as Large, wider
    Wide,     // the one action of a till dialog
    Block,    // a full-width button of a side bar
    Compact,  // a small frameless button over a list (scroll to its end)
    Step,     // the set-up wizard's Back, Next and finish (12 pt; the filled ones rounder)
    Tall,     // a button beside one of the set-up wizard's fields, as tall as the field
};
void setButtonSize(QAbstractButton* button, ButtonSize size);

// A colour that carries meaning (an amount owed, paid, due), on top of the text role; the
// theme styles each by the label's "tone" property.
enum class Tone {
    None,
    Positive,  // green: settled, money in, a surplus, a profit
    Negative,  // red: owed, money out, a deficit, a loss
    Warning,   // amber: due
    Info,      // blue
    Violet,
    Orange,
    Yellow,
    Dim,    // grey
    Green,  // the theme's green: a payment method, an amount to collect
    Red,    // the theme's red: a cancelled invoice
    Mint,   // the till's light green of totals
    Amber,  // the theme's amber: something still to do, a middling margin, a statement's titles
    Cyan,   // the set-up's accent
};
// Colours a label's text, a badge, a chip or a card frame in the tone; a check box takes it
// while ticked (Red: a choice that deletes). Theme::tone gives painting code the same colour.
void setTone(QWidget* widget, Tone tone);
// A box (a plain QFrame) filled and bordered in the tone; None is the neutral box.
void setBoxTone(QFrame* box, Tone tone);
// Sets a property the theme selects on (a screen's own states, such as the margin's level of
// the item editor) and restyles the widget.
void restyle(QWidget* widget, const char* property, const QString& value);

// What a plain container is; the theme gives each its background (and frame) by the
// widget's "surface" property.
enum class Surface {
    Screen,       // a screen's own background
    Panel,        // a side rail, an app bar, a bottom bar, a drawer
    TitleBar,     // a screen's title bar, with a line below it
    Inset,        // a darker side panel (the invoice history's control section)
    WindowStrip,  // the window controls' strip over the top of the window
    DialogCard,   // the card of a CardDialog
    MessageBar,   // the message bar
    ActionBar,    // a bar of a page's actions along its bottom, with a line above it
    Console,      // the dark framed box of a log; a scroll area inside it draws no box
    Paper,        // a card of white paper (the printed statement's preview): dark text on it
    Printout,     // a DocumentView showing a document at the printer's size (Courier 13 pt)
    Clear,        // no background or frame of its own: a list drawn on the screen itself
};
void setSurface(QWidget* widget, Surface surface);

// Selectable chips: a checkable look without being checkable, the chosen one marked with
// setChosen. The theme styles each by the button's "chip" property.
enum class ChipShape {
    Pill,     // a round category chip; chosen: blue
    Segment,  // one of a row of side-by-side choices (the checkout's payment methods)
    Option,   // a larger one of a row of choices (a delivery's payment method)
    Toggle,   // a filled choice that may be off (the till's order types); chosen: its tone
};
QPushButton* chip(const QString& text, ChipShape shape, const QString& objectName = {},
                  QWidget* parent = nullptr);
// Marks a chip or a choice card as the chosen one (the "chosen" property).
void setChosen(QWidget* widget, bool chosen);
bool isChosen(const QWidget* widget);

// A small rounded label for a figure (Tone::None: a light outline) or a status (a tone: its
// colour on a tint of it).
QLabel* badge(const QString& text, Tone tone = Tone::None, const QString& objectName = {},
              QWidget* parent = nullptr);

// Framed boxes. The theme styles each by the frame's "card" property and its tone.
enum class CardKind {
    Tile,     // a light translucent box (a linked customer)
    Well,     // a dark inset box (the items of a delivery)
    Record,   // a record's card on a list: the panel colour with a border in the tone
    Total,    // a box around a total: a tint of the tone with a border of it
    Amount,   // the till's amount to pay: a tint of the tone with a stronger border
    Notice,   // a notice with a solid border in the tone (a credit check)
    Banner,   // a strip across a panel with a solid border in the tone (editing an invoice)
    Choice,   // a list entry one chooses (a button): light, blue while chosen
    Section,  // a framed section of a page: light, with a faint border (a tool's card, a balance)
    Header,   // a card's own header that opens it (a button): no box of its own, lit on hover
    Group,    // a group of a form under its heading: the panel colour with a faint border
    Figure,   // a light box around a figure and its caption (a shift's tiles)
    Photo,    // a light frame around a picture (the logo's preview)
    Row,      // a light row of a short list edited in place (the set-up's users)
    Frame,    // a faint frame around a table, a statement or a record of a report tab
    Entry,    // an entry of a short list inside a dialog (a packing, a quantity tier)
    Panel,    // a framed card of a page in the panel colour (the import page's file format)
};
QFrame* card(CardKind kind, Tone tone = Tone::None, const QString& objectName = {},
             QWidget* parent = nullptr);
// Gives any widget (a QFrame, or a button for Choice) the look of a card kind.
void setCardKind(QWidget* widget, CardKind kind);

// A thin line between the parts of a card or a form.
QFrame* divider(const QString& objectName = {}, QWidget* parent = nullptr);

// A progress bar's look; the theme styles each by the bar's "meter" property.
enum class MeterKind {
    Overall,  // the whole of a long task: blue, round
    Step,     // the step under way: green, thin
};
void setMeterKind(QWidget* bar, MeterKind kind);

// A state shown as a rounded pill: bold text in its tone on a light wash (whether a shift is
// open).
QLabel* pill(const QString& text, Tone tone, const QString& objectName = {},
             QWidget* parent = nullptr);

// The other lines: over a coloured backdrop, and before the actions that erase.
enum class DividerKind {
    Bright,  // 1 px, a little brighter than the thin line
    Danger,  // 2 px, red
};
QFrame* divider(DividerKind kind, QWidget* parent = nullptr);

// An amount in large type; its colour is a tone (None: white).
enum class AmountSize {
    Medium,   // 15 pt: a total in a dialog, the till's bottom bar
    Large,    // 17 pt: a record's amount due
    XLarge,   // 20 pt: the till's cart total
    Display,  // 26 pt: the amount to pay
};
QLabel* amountLabel(const QString& text, AmountSize size, Tone tone = Tone::None,
                    const QString& objectName = {}, QWidget* parent = nullptr);
// Makes a label of any kind align to the start of its reading direction by itself (the kit's
// labels do).
void alignToReadingDirection(QLabel* label);
// Every label of the application does the same, plain QLabels included: the theme installs
// this once, so no screen aligns its labels by hand.
void alignEveryLabelToReadingDirection();

QLabel* label(const QString& text, TextRole role, const QString& objectName = {},
              QWidget* parent = nullptr);
void setTextRole(QLabel* label, TextRole role);

// "&" is shown as itself, never taken for a keyboard mnemonic.
QPushButton* button(const QString& text, ButtonVariant variant, const QString& objectName = {},
                    QWidget* parent = nullptr);
void setVariant(QPushButton* button, ButtonVariant variant);
// Sets a button's text with "&" shown as itself.
void setButtonText(QAbstractButton* button, const QString& text);

// A small text-less button with one of the line icons; the tooltip names what it does.
QToolButton* iconButton(Icon icon, const QString& tooltip, const QString& objectName,
                        QWidget* parent = nullptr);

// The text of the configured language (BilingualText::in): the Arabic one for "ar", else the
// English one. The one way a screen chooses between two texts.
QString pick(const AppState& state, const QString& en, const QString& ar);
// The same for a screen handed the language as a flag (a card built for one language).
QString pick(bool arabic, const QString& en, const QString& ar);

// The text to show for a failure: an AppError's message, else what() as UTF-8.
QString errorText(const std::exception& e);

}  // namespace Kit
