#pragma once

#include <QColor>
#include <QString>

#include "widgets/kit.h"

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

}  // namespace migration_ui
