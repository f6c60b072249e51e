#include "pos_ui.h"

#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <cmath>

#include "state/app_state.h"
#include "widgets/form_fields.h"
#include "widgets/theme.h"

namespace pos {

QString language(const AppState& state) {
    return state.language();
}

bool arabic(const AppState& state) {
    return language(state) == u"ar";
}

QString pick(const AppState& state, const QString& en, const QString& ar) {
    return arabic(state) ? ar : en;
}

QString amount2(double amount) {
    if (std::abs(amount) < 0.005) amount = 0.0;
    return QString::number(amount, 'f', 2);
}

QString money(double amount) {
    return amount2(amount) + QStringLiteral(" AED");
}

QString quantityText(double quantity) {
    if (std::isfinite(quantity) && quantity == std::floor(quantity) && std::abs(quantity) < 1e15) {
        return QString::number(static_cast<qint64>(quantity));
    }
    QString s = QString::number(quantity, 'f', 3);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}

QString decimalText(double value) {
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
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

qint64 toCents(double amount) {
    return qRound64(amount * 100.0);
}

QPushButton* button(const QString& text, const QString& objectName, const QColor& color,
                    QWidget* parent) {
    // "&" is shown as itself, never taken for a keyboard mnemonic.
    auto* b = new QPushButton(QString(text).replace(u'&', QStringLiteral("&&")), parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    if (color.isValid()) {
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; font-weight: bold; }"
                                        "QPushButton:hover { background-color: %2; }"
                                        "QPushButton:disabled { background-color: %3; }")
                             .arg(Theme::css(color), Theme::css(color.lighter(115)),
                                  Theme::css(QColor(255, 255, 255, 25))));
    }
    return b;
}

QToolButton* glyphButton(const QString& glyph, const QString& objectName, const QColor& color,
                         QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(glyph);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-size: 14pt; font-weight: bold; }")
            .arg(Theme::css(color.isValid() ? color : QColor(Qt::white))));
    return b;
}

QLabel* label(const QString& text, const QString& objectName, const QString& style,
              QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

QLabel* title(const QString& text, QWidget* parent) {
    auto* l = label(text, QStringLiteral("dialogTitle"),
                    QStringLiteral("font-size: 15pt; font-weight: bold;"), parent);
    l->setWordWrap(true);
    return l;
}

void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void setTextIfChanged(QAbstractButton* button, const QString& text) {
    if (button->text() != text) button->setText(text);
}

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent)
    : QWidget(parent), _maxLines(qMax(1, maxLines)), _color(Qt::white) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    if (color == _color) return;
    _color = color;
    update();
}

QSize ElidedLabel::sizeHint() const {
    return {100, fontMetrics().lineSpacing() * _maxLines};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {10, fontMetrics().lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(_color);
    p.setFont(font());
    const QFontMetrics fm = fontMetrics();
    const int lines = qMax(1, qMin(_maxLines, height() / fm.lineSpacing()));
    const int w = width();
    QTextLayout layout(_text, font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(w);
        if (i == lines - 1) {
            shown << fm.elidedText(_text.mid(line.textStart()).simplified(), Qt::ElideRight, w);
        } else {
            shown << _text.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    const int top = (height() - static_cast<int>(shown.size()) * fm.lineSpacing()) / 2;
    const Qt::Alignment align =
        (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (int i = 0; i < shown.size(); ++i) {
        p.drawText(QRect(0, top + i * fm.lineSpacing(), w, fm.lineSpacing()), align, shown.at(i));
    }
}

}  // namespace pos
