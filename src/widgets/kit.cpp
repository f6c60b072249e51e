#include "kit.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "icons.h"
#include "models/app_error.h"
#include "models/bilingual_text.h"
#include "state/app_state.h"

namespace Kit {

namespace {

const char* roleName(TextRole role) {
    switch (role) {
        case TextRole::Plain:
            return "plain";
        case TextRole::Title:
            return "title";
        case TextRole::Heading:
            return "heading";
        case TextRole::Caption:
            return "caption";
        case TextRole::Bold:
            return "bold";
        case TextRole::Muted:
            return "muted";
        case TextRole::Error:
            return "error";
        case TextRole::Empty:
            return "empty";
    }
    return "plain";
}

const char* variantName(ButtonVariant variant) {
    switch (variant) {
        case ButtonVariant::Primary:
            return "primary";
        case ButtonVariant::Secondary:
            return "secondary";
        case ButtonVariant::Danger:
            return "danger";
    }
    return "secondary";
}

// A property the style sheet selects on takes effect only after a new polish.
void repolish(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}

}  // namespace

QLabel* label(const QString& text, TextRole role, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    setTextRole(l, role);
    if (role == TextRole::Error || role == TextRole::Empty) l->setWordWrap(true);
    return l;
}

const char* toneName(Tone tone) {
    static const char* const kNames[] = {"",       "positive", "negative", "warning", "info",
                                         "violet", "orange",   "yellow",   "dim"};
    return kNames[static_cast<int>(tone)];
}

void setTone(QLabel* label, Tone tone) {
    const char* name = toneName(tone);
    if (label->property("tone").toString() == QLatin1String(name)) return;
    label->setProperty("tone", QString::fromLatin1(name));
    repolish(label);
}

void setBoxTone(QFrame* box, Tone tone) {
    const QString name =
        tone == Tone::None ? QStringLiteral("none") : QString::fromLatin1(toneName(tone));
    if (box->property("boxTone").toString() == name) return;
    box->setProperty("boxTone", name);
    repolish(box);
}

void setTextRole(QLabel* label, TextRole role) {
    label->setProperty("textRole", QString::fromLatin1(roleName(role)));
    repolish(label);
}

void restyle(QWidget* widget, const char* property, const QString& value) {
    if (widget->property(property).toString() == value) return;
    widget->setProperty(property, value);
    repolish(widget);
}

QPushButton* button(const QString& text, ButtonVariant variant, const QString& objectName,
                    QWidget* parent) {
    auto* b = new QPushButton(parent);
    setButtonText(b, text);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    setVariant(b, variant);
    return b;
}

void setButtonText(QAbstractButton* button, const QString& text) {
    button->setText(QString(text).replace(u'&', QStringLiteral("&&")));
}

void setVariant(QPushButton* button, ButtonVariant variant) {
    button->setProperty("variant", QString::fromLatin1(variantName(variant)));
    repolish(button);
}

QToolButton* iconButton(Icon icon, const QString& tooltip, const QString& objectName,
                        QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(Icons::icon(icon, Qt::white));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tooltip);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QString pick(const AppState& state, const QString& en, const QString& ar) {
    return BilingualText{en, ar}.in(state.language());
}

QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

}  // namespace Kit
