/*
 * Builds the rows, bars and chips that give the migration screens one look, and the drop-down and
 * replace question they share. The builders return widgets or layouts without a parent, so the
 * caller takes them over by adding them to its own layout.
 */
#include "migration_ui.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

#include "widgets/confirm_dialog.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

namespace migration_ui {

// The labels get a parent only when the returned row is installed in a widget's layout.
QBoxLayout* iconTitle(Icon icon, const QString& text, const QColor& iconColor, Kit::TextRole role,
                      int iconSize) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* glyph = new QLabel;
    glyph->setPixmap(Icons::pixmap(icon, iconColor, iconSize));
    row->addWidget(glyph);
    row->addWidget(Kit::label(text, role), 1);
    return row;
}

QWidget* header(Icon icon, const QString& title, const QString& subtitle, QWidget* leading,
                QWidget* trailing) {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("migrationHeader"));
    Kit::setSurface(bar, Kit::Surface::TitleBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 18, 24, 18);
    row->setSpacing(14);
    if (leading) row->addWidget(leading);
    auto* glyph = new QLabel;
    glyph->setObjectName(QStringLiteral("migrationHeaderIcon"));
    glyph->setPixmap(Icons::pixmap(icon, Theme::primary(), 28));
    row->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::label(title, Kit::TextRole::Title));
    QLabel* line = Kit::label(subtitle, Kit::TextRole::Muted);
    line->setWordWrap(true);
    texts->addWidget(line);
    // The texts take all the spare width, which keeps `trailing` at the far edge.
    row->addLayout(texts, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    return bar;
}

QPushButton* chip(const QString& text, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setCheckable(true);
    // A dynamic property that style rules can select by, so chips can look different from other
    // buttons.
    b->setProperty("chip", true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Takes over `content`, which must not be the layout of another widget yet; its margins are
// replaced by the bar's.
QWidget* footer(QBoxLayout* content) {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("migrationFooter"));
    Kit::setSurface(bar, Kit::Surface::ActionBar);
    content->setContentsMargins(24, 14, 24, 14);
    bar->setLayout(content);
    return bar;
}

ConfirmDialog* askToReplaceCleanCopy(QWidget* screen, const QString& copy, const QString& target,
                                     std::function<QFuture<void>()> start) {
    ConfirmDialog* dialog = ConfirmDialog::ask(
        screen, QStringLiteral("Create brand new database file"),
        QFileInfo(copy).fileName() +
            QStringLiteral(" is already there from an earlier migration. It will be replaced "
                           "by a new copy of ") +
            QFileInfo(target).fileName() + QStringLiteral(", and what it holds now will be lost."),
        QStringLiteral("Replace and Migrate"), QStringLiteral("Cancel"), std::move(start));
    // The texts are English, so the dialog is set left to right itself and does not follow the
    // application's direction.
    dialog->setLayoutDirection(Qt::LeftToRight);
    return dialog;
}

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    // A combo box by default also takes the focus from the wheel; this policy leaves that out.
    setFocusPolicy(Qt::StrongFocus);
}

void DropDown::wheelEvent(QWheelEvent* event) {
    // With the list open the wheel scrolls its entries as usual. While it is closed the base class
    // would step to another value, so the event is refused instead.
    if (view()->isVisible()) {
        QComboBox::wheelEvent(event);
        return;
    }
    event->ignore();  // passed on to the scrolling list
}

}  // namespace migration_ui
