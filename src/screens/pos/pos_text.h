#pragma once

#include <QString>
#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;

// The number texts of the sales screen and its dialogs (money is Money's), and the look the
// theme gives the till's own pieces.
namespace pos {

// Whole quantities without decimals; others with up to three, trailing zeros dropped.
QString quantityText(double quantity);
// The shortest text that reads back as the same number, with at least one decimal.
QString decimalText(double value);
// A number field read leniently: the trimmed text as a decimal number, or nullopt.
std::optional<double> parseNumber(const QString& text);
double parseNumberOr(const QString& text, double fallback);

// Sets a text only when it differs, so that a redraw of unchanged figures relays nothing out.
void setTextIfChanged(QLabel* label, const QString& text);
void setTextIfChanged(QAbstractButton* button, const QString& text);

// Gives a widget one of the till's looks (the theme's rules on the "till" property: "dim",
// "field", "divider", ...).
void restyleTill(QWidget* widget, const char* name);
template <class W>
W* look(W* widget, const char* name) {
    restyleTill(widget, name);
    return widget;
}
// Keeps the keyboard focus where it is (the barcode field) when the widget is pressed.
template <class W>
W* untabbed(W* widget) {
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

}  // namespace pos
