#include "card_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme.h"

CardDialog::CardDialog(QWidget* anyWidgetInWindow, bool dismissible, int cardWidth,
                       const QColor& cardColor, int radius)
    : OverlayDialog(anyWidgetInWindow, 140),
      _dismissible(dismissible),
      _card(new QFrame(this)),
      _layout(new QVBoxLayout(_card)) {
    setAttribute(Qt::WA_DeleteOnClose);

    const QColor bg = cardColor.isValid() ? cardColor : Theme::surface();
    _card->setObjectName(QStringLiteral("DialogCard"));
    _card->setStyleSheet(QStringLiteral("#DialogCard { background-color: %1; border-radius: %2px; "
                                        "border: 1px solid rgba(255, 255, 255, 20); }")
                             .arg(Theme::css(bg))
                             .arg(radius));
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
    auto* heading = new QLabel(title, dialog->card());
    heading->setObjectName(QStringLiteral("alertTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    heading->setWordWrap(true);
    auto* body = new QLabel(text, dialog->card());
    body->setObjectName(QStringLiteral("alertText"));
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("font-size: 12pt; color: rgba(255, 255, 255, 210);"));
    auto* button = new QPushButton(buttonText, dialog->card());
    button->setObjectName(QStringLiteral("alertButton"));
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
    Theme::alignLabelsToStart(_card);
    OverlayDialog::showEvent(event);
}
