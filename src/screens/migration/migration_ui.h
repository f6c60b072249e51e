#pragma once

#include <QColor>
#include <QComboBox>
#include <QFuture>
#include <QString>
#include <functional>

#include "widgets/kit.h"

class ConfirmDialog;
class QBoxLayout;
class QPushButton;
class QWidget;
enum class Icon;

// Pieces the migration tool's screens share.
namespace migration_ui {

// An icon beside a text, in one row.
QBoxLayout* iconTitle(Icon icon, const QString& text, const QColor& iconColor, Kit::TextRole role,
                      int iconSize = 22);
// A screen's header: an icon, the title and the line under it (`trailing` goes to the right).
QWidget* header(Icon icon, const QString& title, const QString& subtitle,
                QWidget* leading = nullptr, QWidget* trailing = nullptr);
// A selectable chip (checkable; the theme draws the chosen one).
QPushButton* chip(const QString& text, const QString& objectName);
// The bar at the foot of a screen.
QWidget* footer(QBoxLayout* content);

// Asks before a clean copy replaces the file `copy` that an earlier run left beside
// `target`; `start` runs on "Replace and Migrate" (its refusal shows as the dialog's line).
ConfirmDialog* askToReplaceCleanCopy(QWidget* screen, const QString& copy, const QString& target,
                                     std::function<QFuture<void>()> start);

// A drop-down that the mouse wheel never changes while it is closed: the wheel scrolls the
// list of cards it sits in instead. It takes the focus by a click or the keyboard only.
class DropDown : public QComboBox {
public:
    explicit DropDown(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace migration_ui
