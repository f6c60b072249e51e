/*
 * Builds the shared look of the reports: theme colours, money text, rows of tiles, tables, framed
 * panels and a two-column statement. The free functions hold no state and return new widgets or
 * layouts for the caller to place. A statement keeps its title labels, amount labels and kinds in
 * three lists that grow together, so one row number indexes them all. Rows are added first, with
 * empty amounts; amounts and tones are then set by row number, and the row's kind decides what
 * takes effect.
 */
#include "report_ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/money.h"
#include "widgets/data_table.h"
#include "widgets/kit.h"
#include "widgets/summary_card.h"
#include "widgets/theme.h"

namespace reportui {

QColor green() {
    return Theme::secondary();
}
QColor red() {
    return Theme::error();
}
QColor blue() {
    return Theme::primary();
}
QColor amber() {
    return Theme::amber();
}
QColor purple() {
    return Theme::violet();
}
QColor orange() {
    return Theme::orange();
}
QColor yellow() {
    return Theme::tone(Kit::Tone::Yellow);
}
QColor grey() {
    return Theme::tone(Kit::Tone::Dim);
}

QString money(double value) {
    return Money::aed(value);
}

QColor signColor(double value) {
    return value >= 0 ? green() : red();
}

// The layout comes back without a parent, so the caller must install it in a widget or another
// layout, which then adopts the tiles. The equal stretch of 1 shares out the width.
QHBoxLayout* cardsRow(const QList<SummaryCard*>& cards, int spacing) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    for (SummaryCard* c : cards) row->addWidget(c, 1);
    return row;
}

DataTable* table(const QString& objectName, const QString& emptyText, QWidget* parent) {
    auto* t = new DataTable(parent);
    t->setObjectName(objectName);
    t->setEmptyText(emptyText);
    t->setRowHeight(40);
    // A report's dates, names and figures show whole; a wide report scrolls sideways.
    t->setColumnsFitContents(true);
    return t;
}

QWidget* panel(QWidget* content, QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("reportPanel"));
    Kit::setCardKind(frame, Kit::CardKind::Frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    // The layout belongs to the frame, so adding the content makes it the frame's child, deleted
    // along with it.
    column->addWidget(content);
    return frame;
}

Statement::Statement(const QString& titleHeading, const QString& amountHeading, QWidget* parent)
    : QWidget(parent), _grid(new QGridLayout(this)) {
    _grid->setContentsMargins(12, 8, 12, 8);
    _grid->setHorizontalSpacing(24);
    _grid->setVerticalSpacing(10);
    _grid->setColumnStretch(0, 1);
    _grid->addWidget(Kit::label(titleHeading, Kit::TextRole::Caption, {}, this), 0, 0);
    auto* amount = Kit::label(amountHeading, Kit::TextRole::Caption, {}, this);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _grid->addWidget(amount, 0, 1);
}

void Statement::addRow(Kind kind, const QString& title, Kit::Tone tone) {
    // The looks of a row's title and amount by its kind: a section's title in amber, a
    // detail in light grey, a highlight in bold, the bold highlight's amount larger still.
    struct Look {
        const char* name;
        Kit::TextRole title;
        Kit::TextRole amount;
    };
    static const Look kLooks[] = {
        {"header", Kit::TextRole::Strong, Kit::TextRole::Plain},
        {"detail", Kit::TextRole::Line, Kit::TextRole::Large},
        {"highlight", Kit::TextRole::Emphasis, Kit::TextRole::Emphasis},
        {"boldHighlight", Kit::TextRole::Strong, Kit::TextRole::Subheading},
    };
    // The kind's number is the index here, so the table must keep the order of the enum: Detail is
    // 1 and picks the second entry.
    const Look& look = kLooks[static_cast<int>(kind)];
    const QString name = QString::fromLatin1(look.name);
    // Grid row 0 holds the headings, so the first statement row, index 0, lands in grid row 1.
    const int row = static_cast<int>(_titles.size()) + 1;
    auto* t = Kit::label(title, look.title, QStringLiteral("statementTitle"), this);
    auto* a = Kit::label(QString(), look.amount, QStringLiteral("statementAmount"), this);
    a->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setProperty("rowKind", name);
    a->setProperty("rowKind", name);
    if (kind == Kind::Header) Kit::setTone(t, Kit::Tone::Amber);
    _grid->addWidget(t, row, 0);
    _grid->addWidget(a, row, 1);
    _titles << t;
    _amounts << a;
    _kinds << kind;
    // Runs after the appends because setTone checks the row against the lists and reads its kind
    // from them; earlier, the new row would count as out of range.
    setTone(row - 1, tone);
}

// A row out of range or a header is ignored, so a header's amount stays empty.
void Statement::setAmount(int row, double amount) {
    if (row < 0 || row >= _amounts.size() || _kinds.at(row) == Kind::Header) return;
    _amounts.at(row)->setText(money(amount));
    // The tone is set on both branches, so a detail that goes from -5 to 5 loses its red.
    // Highlights keep the tone given through setTone.
    if (_kinds.at(row) == Kind::Detail) {
        Kit::setTone(_amounts.at(row), amount < 0 ? Kit::Tone::Negative : Kit::Tone::None);
    }
}

// Headers and details ignore the tone: a header's amber comes from addRow, a detail's colour from
// its amount.
void Statement::setTone(int row, Kit::Tone tone) {
    if (row < 0 || row >= _titles.size()) return;
    switch (_kinds.at(row)) {
        case Kind::Highlight:
            Kit::setTone(_titles.at(row), tone);
            Kit::setTone(_amounts.at(row), tone);
            break;
        case Kind::BoldHighlight:
            Kit::setTone(_amounts.at(row), tone);
            break;
        case Kind::Header:
        case Kind::Detail:
            break;
    }
}

QString Statement::titleText(int row) const {
    return row >= 0 && row < _titles.size() ? _titles.at(row)->text() : QString();
}

QString Statement::amountText(int row) const {
    return row >= 0 && row < _amounts.size() ? _amounts.at(row)->text() : QString();
}

}  // namespace reportui
