#include "card_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit.h"
#include "theme.h"

CardDialog::CardDialog(QWidget* anyWidgetInWindow, bool dismissible, int cardWidth,
                       const QColor& cardColor, int radius)
    : OverlayDialog(anyWidgetInWindow, 140),
      _dismissible(dismissible),
      _card(new QFrame(this)),
      _layout(new QVBoxLayout(_card)) {
    setAttribute(Qt::WA_DeleteOnClose);

    _card->setObjectName(QStringLiteral("DialogCard"));
    Kit::setSurface(_card, Kit::Surface::DialogCard);
    // The theme's card has corners of 16; a card of its own colour keeps them.
    Q_ASSERT(radius == 16);
    Q_UNUSED(radius);
    if (cardColor.isValid()) Theme::setBackground(_card, cardColor);
    _card->setFixedWidth(cardWidth);
    _layout->setContentsMargins(24, 24, 24, 24);
    _layout->setSpacing(12);

    // Centred by stretches, not by an alignment flag: a layout gives an aligned widget its
    // size hint and ignores its height for the fixed width, which cut wrapped texts short.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(_card);
    row->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
}

void CardDialog::reject() {
    if (_dismissible) QDialog::reject();
}

CardDialog* CardDialog::alert(QWidget* anyWidgetInWindow, const QString& title, const QString& text,
                              const QString& buttonText) {
    auto* dialog = new CardDialog(anyWidgetInWindow, true);
    auto* heading =
        Kit::label(title, Kit::TextRole::Heading, QStringLiteral("alertTitle"), dialog->card());
    heading->setWordWrap(true);
    auto* body = Kit::label(text, Kit::TextRole::Body, QStringLiteral("alertText"), dialog->card());
    body->setWordWrap(true);
    auto* button = Kit::button(buttonText, Kit::ButtonVariant::Plain, QStringLiteral("alertButton"),
                               dialog->card());
    connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    dialog->cardLayout()->addWidget(heading);
    dialog->cardLayout()->addWidget(body);
    dialog->cardLayout()->addLayout(row);
    dialog->open();
    return dialog;
}

void CardDialog::mousePressEvent(QMouseEvent* event) {
    if (!_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    OverlayDialog::mousePressEvent(event);
}

void CardDialog::showEvent(QShowEvent* event) {
    // Qt makes a dialog's first push button its default, so Enter in a text field (a
    // scanner's Enter above all) would press it, often Cancel: the dialogs read Enter
    // themselves.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    OverlayDialog::showEvent(event);
}
