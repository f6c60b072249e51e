#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <optional>

class AppState;
class QAbstractButton;
class QPushButton;
class QToolButton;

// Small pieces shared by the sales screen and its dialogs.
namespace pos {

// The configured language, "en" when there is no configuration record.
QString language(const AppState& state);
bool arabic(const AppState& state);
// The Arabic text for "ar", else the English one.
QString pick(const AppState& state, const QString& en, const QString& ar);

// Two decimals and " AED".
QString money(double amount);
// Two decimals, no currency (a rounding remainder never shows as "-0.00").
QString amount2(double amount);
// Whole quantities without decimals; others with up to three, trailing zeros dropped.
QString quantityText(double quantity);
// The shortest text that reads back as the same number, with at least one decimal.
QString decimalText(double value);
// A number field read leniently: the trimmed text as a decimal number, or nullopt.
std::optional<double> parseNumber(const QString& text);
double parseNumberOr(const QString& text, double fallback);
// Whole cents, for comparing money figures without floating-point remainders.
qint64 toCents(double amount);

// A filled button in `color` (transparent when invalid).
QPushButton* button(const QString& text, const QString& objectName, const QColor& color,
                    QWidget* parent);
// A text-less tool button with one of the icon glyphs, or a short text glyph.
QToolButton* glyphButton(const QString& glyph, const QString& objectName, const QColor& color,
                         QWidget* parent);
// A label with a style and an object name.
QLabel* label(const QString& text, const QString& objectName, const QString& style,
              QWidget* parent);
// A dialog title line.
QLabel* title(const QString& text, QWidget* parent);
// Sets a text only when it differs, so that a redraw of unchanged figures relays nothing out.
void setTextIfChanged(QLabel* label, const QString& text);
void setTextIfChanged(QAbstractButton* button, const QString& text);

// A label that cuts its text with an ellipsis after `maxLines` lines instead of growing.
class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(int maxLines, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return _text; }
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _maxLines;
    QString _text;
    QColor _color;
};

}  // namespace pos
