#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include "widgets/icons.h"
#include "widgets/kit.h"

class DataTable;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class SummaryCard;

// The pieces the report tabs and the product detail dialog share.
namespace reportui {

// Accent colours of the tiles and table figures.
QColor green();
QColor red();
QColor blue();
QColor amber();
QColor purple();
QColor orange();
QColor yellow();
QColor grey();

// Two decimals and " AED".
QString money(double value);
// Green for 0 or more, red below.
QColor signColor(double value);

// A row of tiles of equal width, `spacing` apart.
QHBoxLayout* cardsRow(const QList<SummaryCard*>& cards, int spacing = 12);

// A table that stands in a panel filling the rest of the tab, with the text of an empty list.
DataTable* table(const QString& objectName, const QString& emptyText, QWidget* parent);

// A rounded panel around `content`.
QWidget* panel(QWidget* content, QWidget* parent);

// A two-column statement (title, amount) of the profit and loss and balance sheet tabs. A
// detail's amount reads red below 0; a highlight's title and amount read in its tone.
class Statement : public QWidget {
public:
    enum class Kind { Header, Detail, Highlight, BoldHighlight };
    Statement(const QString& titleHeading, const QString& amountHeading, QWidget* parent);
    void addRow(Kind kind, const QString& title, Kit::Tone tone = Kit::Tone::None);
    // Sets the amount of `row` (rows count from 0 in the order added).
    void setAmount(int row, double amount);
    void setTone(int row, Kit::Tone tone);
    QString titleText(int row) const;
    QString amountText(int row) const;
    int rowCount() const { return static_cast<int>(_titles.size()); }

private:
    QGridLayout* _grid;
    QList<QLabel*> _titles;
    QList<QLabel*> _amounts;
    QList<Kind> _kinds;
};

}  // namespace reportui
