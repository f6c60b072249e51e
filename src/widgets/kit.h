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

// How a label reads; the theme styles each by the label's "textRole" property.
enum class TextRole {
    Plain,
    Title,    // a screen's title bar
    Heading,  // a dialog title or a section heading
    Caption,  // the small dimmed label above a field
    Bold,
    Muted,  // secondary details
    Error,  // a refusal or failure line in a dialog or form
    Empty,  // the text of an empty list
};

// How a button reads; the theme styles each by the button's "variant" property.
enum class ButtonVariant {
    Primary,    // the one action of a form (Save, Add, Log)
    Secondary,  // Cancel, Close and other quiet actions
    Danger,     // deletions
};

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
    Dim,  // grey
};
void setTone(QLabel* label, Tone tone);
// A box (a plain QFrame) filled and bordered in the tone; None is the neutral box.
void setBoxTone(QFrame* box, Tone tone);
// Sets a property the theme selects on (a screen's own states, such as the margin's level of
// the item editor) and restyles the widget.
void restyle(QWidget* widget, const char* property, const QString& value);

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

// The text to show for a failure: an AppError's message, else what() as UTF-8.
QString errorText(const std::exception& e);

}  // namespace Kit
