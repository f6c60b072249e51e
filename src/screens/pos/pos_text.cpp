/*
 * Turns numbers into the till's texts and back, and sets texts and looks on its widgets.
 */
#include "pos_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <cmath>

#include "widgets/form_fields.h"
#include "widgets/kit.h"

namespace pos {

QString quantityText(double quantity) {
    // NaN, infinity and huge values must not reach the cast, which is undefined for doubles
    // outside the qint64 range; 3.0 gives "3".
    if (std::isfinite(quantity) && quantity == std::floor(quantity) && std::abs(quantity) < 1e15) {
        return QString::number(static_cast<qint64>(quantity));
    }
    // 2.5 goes from "2.500" to "2.5"; 0.0004 goes from "0.000" through "0." to "0".
    QString s = QString::number(quantity, 'f', 3);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}

QString decimalText(double value) {
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Exponents, "nan" and "inf" are left as they are; 12 becomes "12.0".
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n') && !s.contains(u'i'))
        s += QStringLiteral(".0");
    return s;
}

std::optional<double> parseNumber(const QString& text) {
    return readNumber(text);
}

double parseNumberOr(const QString& text, double fallback) {
    return parseNumber(text).value_or(fallback);
}

void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void setTextIfChanged(QAbstractButton* button, const QString& text) {
    if (button->text() != text) button->setText(text);
}

void restyleTill(QWidget* widget, const char* name) {
    Kit::restyle(widget, "till", QString::fromLatin1(name));
}

}  // namespace pos
