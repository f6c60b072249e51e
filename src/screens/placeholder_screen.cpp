#include "placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString& title, QWidget* parent)
    : QWidget(parent), _title(new QLabel(title, this)) {
    auto* layout = new QVBoxLayout(this);
    _title->setObjectName(QStringLiteral("placeholderTitle"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    _title->setStyleSheet(
        QStringLiteral("font-size: 22pt; font-weight: bold; color: rgba(255, 255, 255, 150);"));
    layout->addWidget(_title);
}

QString PlaceholderScreen::title() const {
    return _title->text();
}

void PlaceholderScreen::setTitle(const QString& title) {
    _title->setText(title);
}
