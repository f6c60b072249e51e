#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "icons.h"
#include "theme.h"

class QLabel;
class QSortFilterProxyModel;
class QStackedLayout;
class QTableView;

// One symbol button of an actions column.
struct TableAction {
    Icon icon;
    QString tooltip;  // empty for none
    QColor color = Theme::ink();
    std::function<void(int row)> triggered;
    // Whether the row has this button (empty: every row has it). A button a row lacks is
    // neither drawn nor clickable; the others keep their places.
    std::function<bool(int row)> shown;

    bool isShownFor(int row) const { return !shown || shown(row); }
};

// One column of a DataTable. Rows are the screen's own: the callbacks get the row's index in
// the screen's list (not its place after sorting).
struct TableColumn {
    enum class Kind { Text, Actions, Switch };

    QString title;
    Kind kind = Kind::Text;
    int width = 120;  // the least width; wider when the table has room

    // Text: the cell's text ("\n" starts another line), its alignment (numbers: AlignRight),
    // boldness, colour, an optional picture before it, and the key it sorts by (the text
    // when none is given; give numbers for numeric columns).
    std::function<QString(int row)> text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool bold = false;
    std::function<QColor(int row)> color;
    std::function<QPixmap(int row)> decoration;
    std::function<QVariant(int row)> sortKey;
    // Read left to right in both directions ("7.50 AED", "12.0 Pcs"), though aligned to the
    // end edge of the table's direction as the other cells are.
    bool leftToRight = false;

    // Actions: buttons in this order.
    QList<TableAction> actions;

    // Switch: what it shows, and what a click asks for (the switch shows checked(row) until
    // the screen's list says otherwise).
    std::function<bool(int row)> checked;
    std::function<void(int row, bool on)> toggled;

    static TableColumn textColumn(const QString& title, int width,
                                  std::function<QString(int)> text);
    // Aligned to the end edge and read left to right.
    static TableColumn numberColumn(const QString& title, int width,
                                    std::function<QString(int)> text,
                                    std::function<QVariant(int)> sortKey = {});
    // As wide as its buttons.
    static TableColumn actionsColumn(const QString& title, QList<TableAction> actions);
    static TableColumn switchColumn(const QString& title, int width,
                                    std::function<bool(int)> checked,
                                    std::function<void(int, bool)> toggled);
};

// A model/view table for the back-office lists: a heading row, text, action and switch
// columns, optional sorting by a click on a heading, paging as it scrolls (the view asks for
// more rows when its end comes into sight), and a text in place of the table when it is empty.
// Only the rows in sight are drawn, so a long list costs what is shown.
class DataTable : public QWidget {
    Q_OBJECT

public:
    static constexpr int kActionSize = 32;
    static constexpr int kSwitchWidth = 44;
    static constexpr int kSwitchHeight = 24;

    explicit DataTable(QWidget* parent = nullptr);

    void setColumns(const QList<TableColumn>& columns);
    int columnCount() const;
    // Every row changed (a new filter, a reload): the view starts again.
    void resetRows(int count);
    // Rows were added at the end; those shown stay where they are.
    void appendRows(int count);
    // Same rows, new contents.
    void refreshRows();
    int rowCount() const;

    void setRowHeight(int height);
    void setEmptyText(const QString& text);
    QString emptyText() const;
    // True while the empty text stands in place of the table.
    bool showsEmptyText() const;
    void setSortingEnabled(bool enabled);
    // On: each text column is at least as wide as the widest of its first rows (a sample of
    // kFitSampleRows), so dates, names and figures show whole; the table scrolls sideways when
    // the columns need more than its width. A cell cut all the same shows its whole text as
    // its tooltip either way.
    void setColumnsFitContents(bool on);
    static constexpr int kFitSampleRows = 200;
    // Asked when the end of the list comes into sight: `canFetch` says whether more rows
    // exist, `fetch` adds them (with appendRows).
    void setFetchMore(std::function<bool()> canFetch, std::function<void()> fetch);
    // A colour behind the whole of a row (an invalid colour for none), such as the selected
    // entry of a list one picks from.
    void setRowBackground(std::function<QColor(int row)> background);

    QTableView* view() const { return _view; }
    // The screen's row shown at place `viewRow`, and back.
    int sourceRow(int viewRow) const;
    int viewRow(int sourceRow) const;
    // What a cell shows, by the screen's row.
    QString cellText(int row, int column) const;
    // Where the cell's parts lie in the view's viewport (tests click there).
    QRect cellRect(int row, int column) const;
    QRect actionRect(int row, int column, int action) const;
    // Whether the screen's row `row` has the button `action` of an actions column.
    bool hasAction(int row, int column, int action) const;
    QRect switchRect(int row, int column) const;

signals:
    // A click on a text cell of the screen's row `row` (action and switch cells act alone).
    void rowClicked(int row);

private:
    class Model;
    class Delegate;
    void _fitColumns();
    void _updateEmpty();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Model* _model;
    QSortFilterProxyModel* _proxy;
    QTableView* _view;
    QLabel* _empty;
    QStackedLayout* _stack;
    bool _fitContents = false;
};
