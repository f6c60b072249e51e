/*
 * Shows one centred, wrapping title; the label itself holds the text, so reading and changing the
 * title go straight to it and there is no second copy to keep in step.
 */
#include "placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "widgets/kit.h"

PlaceholderScreen::PlaceholderScreen(const QString& title, QWidget* parent)
    : QWidget(parent), _title(new QLabel(title, this)) {
    auto* layout = new QVBoxLayout(this);
    _title->setObjectName(QStringLiteral("placeholderTitle"));
    Kit::setTextRole(_title, Kit::TextRole::Headline);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    layout->addWidget(_title);
}

QString PlaceholderScreen::title() const {
    return _title->text();
}

void PlaceholderScreen::setTitle(const QString& title) {
    _title->setText(title);
}
