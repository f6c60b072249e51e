/*
 * Shows rows that stay in the caller's own list: the model holds a row count and columns of
 * callbacks, and asks these for texts, colours and sort keys when needed. A sorting proxy stands
 * between model and view, so a place in the view is mapped back to the caller's row before a
 * callback or rowClicked gets it. The delegate paints buttons and switches itself and finds clicks
 * with the same rectangle functions it paints with. A new row count goes to the model first, then
 * decides between table and empty text, and then refits the columns if they follow their contents.
 */
#include "data_table.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

#include "bidi.h"
#include "kit.h"
#include "theme.h"

namespace {

// Sorting has a role of its own so that a column can show formatted text and still sort by a
// number.
constexpr int kSortRole = Qt::UserRole;
constexpr int kPad = 6;
// The theme's padding on each side of a cell's text, and a little room.
constexpr int kCellPadding = 12;

// Painting, clicks and tooltips all use this, so a button reacts exactly where it is drawn. Button
// 1 in a cell that starts at x 100 lies at 100 + 6 + 32 = 138. Right to left the places count from
// the other edge: QRect::right() is the last pixel inside, so a cell from 100 to 299 puts it at
// 299 + 1 - 38 - 32 = 230.
QRect actionRectIn(const QRect& cell, int action, bool rtl) {
    const int size = DataTable::kActionSize;
    const int y = cell.top() + (cell.height() - size) / 2;
    const int offset = kPad + action * size;
    const int x = rtl ? cell.right() + 1 - offset - size : cell.left() + offset;
    return {x, y, size, size};
}

// Keeps to the edge where reading starts, as the buttons do, and is centred in height: in a row of
// 48 it begins 12 below the top.
QRect switchRectIn(const QRect& cell, bool rtl) {
    const int w = DataTable::kSwitchWidth;
    const int h = DataTable::kSwitchHeight;
    const int y = cell.top() + (cell.height() - h) / 2;
    const int x = rtl ? cell.right() + 1 - kPad - w : cell.left() + kPad;
    return {x, y, w, h};
}

}  // namespace

TableColumn TableColumn::textColumn(const QString& title, int width,
                                    std::function<QString(int)> text) {
    TableColumn c;
    c.title = title;
    c.width = width;
    c.text = std::move(text);
    return c;
}

// Without a sortKey the column sorts by its text, which puts "10.00" before "9.00".
TableColumn TableColumn::numberColumn(const QString& title, int width,
                                      std::function<QString(int)> text,
                                      std::function<QVariant(int)> sortKey) {
    TableColumn c = textColumn(title, width, std::move(text));
    c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    c.sortKey = std::move(sortKey);
    c.leftToRight = true;
    return c;
}

TableColumn TableColumn::actionsColumn(const QString& title, QList<TableAction> actions) {
    TableColumn c;
    c.title = title;
    c.kind = Kind::Actions;
    // Must be read before the list is moved away below. Three buttons give 3 * 32 + 2 * 6 + 4 =
    // 112. Every action counts, also one that some rows do not show, since its place stays
    // reserved.
    c.width = static_cast<int>(actions.size()) * DataTable::kActionSize + 2 * kPad + 4;
    c.actions = std::move(actions);
    return c;
}

TableColumn TableColumn::switchColumn(const QString& title, int width,
                                      std::function<bool(int)> checked,
                                      std::function<void(int, bool)> toggled) {
    TableColumn c;
    c.title = title;
    c.kind = Kind::Switch;
    c.width = width;
    c.checked = std::move(checked);
    c.toggled = std::move(toggled);
    return c;
}

// Stores no cell contents. The callbacks run whenever the view, the proxy or a measurement asks,
// so they must be quick and able to answer for every row below `rows`.
class DataTable::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    QList<TableColumn> columns;
    int rows = 0;
    std::function<bool()> canFetch;
    std::function<void()> fetch;
    std::function<QColor(int)> background;

    void setColumns(const QList<TableColumn>& list) {
        beginResetModel();
        columns = list;
        endResetModel();
    }
    void reset(int count) {
        beginResetModel();
        rows = count;
        endResetModel();
    }
    // `count` is the new total, not the number added: with 50 rows, append(80) inserts rows 50 to
    // 79. A smaller total cannot be told as an insertion and becomes a reset; an equal one would
    // announce an empty range, so it does nothing.
    void append(int count) {
        if (count < rows) {
            reset(count);
            return;
        }
        if (count == rows) return;
        // Announced while `rows` still has the old count; the proxy and the view rely on the count
        // changing only between the begin and end calls.
        beginInsertRows({}, rows, count - 1);
        rows = count;
        endInsertRows();
    }
    // Tells of changed contents without a reset, so the scroll position is kept. With no rows or
    // no columns there is no valid last cell to name, hence the check.
    void refresh() {
        if (rows > 0 && !columns.isEmpty()) {
            emit dataChanged(index(0, 0), index(rows - 1, static_cast<int>(columns.size()) - 1));
        }
    }

    // A flat table: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }

    // `index` is the model's own, already mapped by the proxy, so its row can go straight to the
    // callbacks.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.column() >= columns.size()) return {};
        const TableColumn& c = columns.at(index.column());
        const int r = index.row();
        switch (role) {
            case Qt::DisplayRole:
                // Action and switch cells have no text here; the delegate draws them.
                return c.kind == TableColumn::Kind::Text && c.text ? c.text(r) : QVariant();
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(c.alignment);
            case Qt::FontRole:
                if (c.bold) {
                    QFont f;
                    f.setBold(true);
                    return f;
                }
                return {};
            case Qt::ForegroundRole:
                return c.color ? QVariant(c.color(r)) : QVariant();
            case Qt::DecorationRole:
                return c.decoration ? QVariant(c.decoration(r)) : QVariant();
            case Qt::BackgroundRole:
                if (background) {
                    const QColor color = background(r);
                    if (color.isValid()) return QBrush(color);
                }
                return {};
            case kSortRole:
                // The column's own key comes first, then a switch's state, then the text. A column
                // with none of these gives an empty value, so sorting by it has nothing to
                // compare.
                if (c.sortKey) return c.sortKey(r);
                if (c.kind == TableColumn::Kind::Switch && c.checked) return c.checked(r);
                return c.text ? QVariant(c.text(r)) : QVariant();
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columns.size()) return {};
        if (role == Qt::DisplayRole) return columns.at(section).title;
        if (role == Qt::TextAlignmentRole) {
            // The heading follows its column's horizontal alignment but is always centred in
            // height.
            const Qt::Alignment h = columns.at(section).alignment & Qt::AlignHorizontal_Mask;
            return QVariant::fromValue(h | Qt::AlignVCenter);
        }
        return {};
    }

    // Without a `canFetch` callback the table does not page. The view may ask repeatedly, so the
    // answer has to reflect the caller's list at that moment.
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && canFetch && canFetch();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!parent.isValid() && fetch) fetch();
    }
};

// Gets indexes of the proxy, not of the model. Their column can be used as it is, since the proxy
// reorders rows only; their row must go through sourceRow() first.
class DataTable::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DataTable* table) : QStyledItemDelegate(table), _table(table) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style sheet's item rule would leave a row's own colour out: it is painted here.
        const QVariant background = index.data(Qt::BackgroundRole);
        // A row without a colour gives an empty variant, which does not convert to a brush, so
        // nothing is filled.
        if (background.canConvert<QBrush>()) p->fillRect(option.rect, background.value<QBrush>());
        const TableColumn* c = column(index);
        if (!c || c->kind == TableColumn::Kind::Text) {
            QStyleOptionViewItem cell = option;
            initStyleOption(&cell, index);
            // A cell's text reads in its own direction: under right-to-left, "12.00 AED" or a
            // phone number would otherwise come out reordered ("AED 12.00"). The cell keeps the
            // side the view's direction puts it on.
            const Qt::LayoutDirection own =
                cell.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
            // A cell with a picture is left alone, because turning its direction would move the
            // picture to the other side of the text.
            if (own != cell.direction && cell.icon.isNull()) {
                // The alignment is resolved with the old direction before that is replaced. In a
                // right-to-left table AlignLeft becomes AlignRight, and AlignAbsolute keeps the
                // style from mirroring it again.
                cell.displayAlignment =
                    QStyle::visualAlignment(cell.direction, cell.displayAlignment) |
                    Qt::AlignAbsolute;
                cell.direction = own;
            }
            // Latin and numeric runs beside Arabic (a date under an Arabic name) keep their
            // order; the model's text stays as it is.
            cell.text = Bidi::isolateRuns(cell.text, cell.direction);
            // An option may come without a widget; the application's style then draws the cell.
            const QWidget* view = option.widget;
            (view ? view->style() : QApplication::style())
                ->drawControl(QStyle::CE_ItemViewItem, &cell, p, view);
            return;
        }
        // The cell's own background and border, as the text cells have them.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &cell, p, view);
        const bool rtl = option.direction == Qt::RightToLeft;
        const int row = _table->sourceRow(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (c->kind == TableColumn::Kind::Actions) {
            // The mouse-over state covers the whole cell, so the cursor's place in the viewport
            // decides which button is lit. It has the same coordinates as option.rect.
            const QPoint mouse = _table->_view->viewport()->mapFromGlobal(QCursor::pos());
            for (int i = 0; i < c->actions.size(); ++i) {
                const TableAction& a = c->actions.at(i);
                // A skipped button still uses up its index, so those after it keep their places.
                if (row < 0 || !a.isShownFor(row)) continue;
                const QRect r = actionRectIn(option.rect, i, rtl);
                if ((option.state & QStyle::State_MouseOver) && r.contains(mouse)) {
                    p->setPen(Qt::NoPen);
                    p->setBrush(Theme::ink(25));
                    p->drawRoundedRect(r, 6, 6);
                }
                const int icon = 20;
                p->drawPixmap(r.left() + (r.width() - icon) / 2, r.top() + (r.height() - icon) / 2,
                              Icons::pixmap(a.icon, a.color, icon));
            }
        } else {
            // A switch without a `checked` callback, or on a row that no longer maps, is drawn as
            // off.
            const bool on = c->checked && row >= 0 && c->checked(row);
            const QRectF track = switchRectIn(option.rect, rtl);
            p->setPen(Qt::NoPen);
            p->setBrush(on ? Theme::secondary() : Theme::ink(60));
            p->drawRoundedRect(track, track.height() / 2, track.height() / 2);
            // The knob leaves 2 pixels free all round: a track 24 high gives a knob of 20. In a
            // track 44 wide it starts at 2 at the left end and at 44 - 20 - 2 = 22 at the right
            // end.
            const qreal d = track.height() - 4;
            // On lies at the right when reading left to right and at the left when reading right
            // to left, so the two flags must differ for the knob to be at the right.
            const bool atRight = on != rtl;
            const qreal x = atRight ? track.right() - d - 2 : track.left() + 2;
            p->setBrush(Theme::ink());
            p->drawEllipse(QRectF(x, track.top() + 2, d, d));
        }
        p->restore();
    }

protected:
    // Done here rather than in paint() alone, since the base class also calls this, for instance
    // to work out a cell's size.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const TableColumn* c = column(index);
        if (!c || !c->leftToRight || option->direction == Qt::LeftToRight) return;
        // The alignment as the table's direction places it, then the text laid out left to
        // right, so "7.50 AED" does not read "AED 7.50".
        option->displayAlignment =
            QStyle::visualAlignment(option->direction, option->displayAlignment) |
            Qt::AlignAbsolute;
        option->direction = Qt::LeftToRight;
    }

public:
    // Text cells keep the standard handling. For the other kinds, true tells the view that the
    // event was used, which holds for a left release anywhere in the cell, also beside the
    // buttons.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const TableColumn* c = column(index);
        if (!c || c->kind == TableColumn::Kind::Text) {
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        }
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            return true;  // the release acts
        }
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QPoint at = mouse->position().toPoint();
        const bool rtl = option.direction == Qt::RightToLeft;
        const int row = _table->sourceRow(index.row());
        // The row can be gone by the time of the release; sourceRow() then gives -1, which no
        // callback should get.
        if (row < 0) return false;
        if (c->kind == TableColumn::Kind::Actions) {
            for (int i = 0; i < c->actions.size(); ++i) {
                if (!actionRectIn(option.rect, i, rtl).contains(at)) continue;
                // The place of a button the row lacks takes the click without doing anything.
                if (!c->actions.at(i).isShownFor(row)) return true;
                // A copy: the action may replace the columns.
                const auto triggered = c->actions.at(i).triggered;
                // After this call `c` may point into a list that was replaced, so the function
                // returns without reading it again.
                if (triggered) triggered(row);
                return true;
            }
            return true;
        }
        if (switchRectIn(option.rect, rtl).contains(at) && c->toggled) {
            // Copied for the same reason as an action's callback, and the state is read before the
            // call.
            const auto toggled = c->toggled;
            const bool on = c->checked && c->checked(row);
            // Only asks for the opposite state. The switch is drawn from checked(row), so it moves
            // once the caller's list has changed and the row is painted again.
            toggled(row, !on);
        }
        return true;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const TableColumn* c = column(index);
        if (c && c->kind == TableColumn::Kind::Actions) {
            const bool rtl = option.direction == Qt::RightToLeft;
            const int row = _table->sourceRow(index.row());
            for (int i = 0; i < c->actions.size(); ++i) {
                const QRect r = actionRectIn(option.rect, i, rtl);
                if (!r.contains(event->pos())) continue;
                // Leaving the loop here leads to hideText() below, so a tooltip from a
                // neighbouring button does not linger.
                if (row < 0 || !c->actions.at(i).isShownFor(row)) break;
                const QString tip = c->actions.at(i).tooltip;
                if (tip.isEmpty()) break;
                // The rectangle ties the tooltip to this button: it goes away when the mouse
                // leaves it.
                QToolTip::showText(event->globalPos(), tip, view, r);
                return true;
            }
            QToolTip::hideText();
            return true;
        }
        if (c && c->kind == TableColumn::Kind::Text && event->type() == QEvent::ToolTip) {
            // A text cut by its column is shown whole; one that fits needs no tooltip.
            const QString text = index.data(Qt::DisplayRole).toString();
            QFont font = option.font;
            if (c->bold) font.setBold(true);
            // size() takes line breaks into account and gives the widest line. A text 100 wide
            // needs 100 + 2 * 12 = 124, so a column of 120 gets the tooltip and one of 124 does
            // not.
            const int needed = QFontMetrics(font).size(0, text).width() + 2 * kCellPadding;
            if (!text.isEmpty() && needed > view->visualRect(index).width()) {
                QToolTip::showText(event->globalPos(), text, view, view->visualRect(index));
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    // Points into the model's list and holds only until the columns are next set. Null for an
    // index outside them, which callers treat as a plain text cell or leave to the base class.
    const TableColumn* column(const QModelIndex& index) const {
        const auto& columns = _table->_model->columns;
        if (!index.isValid() || index.column() >= columns.size()) return nullptr;
        return &columns.at(index.column());
    }

    DataTable* _table;
};

DataTable::DataTable(QWidget* parent)
    : QWidget(parent),
      _model(new Model(this)),
      _proxy(new QSortFilterProxyModel(this)),
      _view(new QTableView(this)),
      _empty(Kit::label(QString(), Kit::TextRole::Empty, QStringLiteral("tableEmpty"), this)),
      _stack(new QStackedLayout(this)) {
    _proxy->setSourceModel(_model);
    _proxy->setSortRole(kSortRole);
    // Rows that are added or refreshed are put in their sorted place at once, so a row may move in
    // the view after refreshRows().
    _proxy->setDynamicSortFilter(true);
    _view->setObjectName(QStringLiteral("dataTableView"));
    _view->setModel(_proxy);
    _view->setItemDelegate(new Delegate(this));
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setFocusPolicy(Qt::NoFocus);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking the view would get mouse moves only while a button is held, and the
    // highlight under the cursor needs them all the time.
    _view->setMouseTracking(true);
    _view->setWordWrap(false);
    _view->setShowGrid(false);
    // A bar that came and went with the number of rows would change the viewport's width, and with
    // it every shared column width.
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->verticalHeader()->hide();
    // Each row takes the default height, so no row has to be measured, however long the list.
    _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _view->verticalHeader()->setDefaultSectionSize(48);
    // The user cannot drag the columns; their widths come from _fitColumns() alone.
    _view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _view->horizontalHeader()->setHighlightSections(false);
    _view->horizontalHeader()->setSortIndicatorShown(false);
    // The viewport is watched rather than this widget, because its width is what the columns have
    // to fill.
    _view->viewport()->installEventFilter(this);
    // The view reports clicks on cells of every kind. Those on buttons and switches are dropped
    // here, as the delegate has dealt with them.
    connect(_view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const QModelIndex source = _proxy->mapToSource(index);
        if (!source.isValid() || source.column() >= _model->columns.size()) return;
        if (_model->columns.at(source.column()).kind != TableColumn::Kind::Text) return;
        emit rowClicked(source.row());
    });
    _empty->setAlignment(Qt::AlignCenter);
    _stack->setContentsMargins(0, 0, 0, 0);
    _stack->addWidget(_view);
    _stack->addWidget(_empty);
    _updateEmpty();
}

// Widths belong to places in the header, so new columns need a new fit even when their number
// stays the same.
void DataTable::setColumns(const QList<TableColumn>& columns) {
    _model->setColumns(columns);
    _fitColumns();
}

int DataTable::columnCount() const {
    return static_cast<int>(_model->columns.size());
}

// A negative count is taken as 0. The model comes first, because the empty text and the fit both
// read its count; without fitting to contents the rows have no say in the widths.
void DataTable::resetRows(int count) {
    _model->reset(qMax(0, count));
    _updateEmpty();
    if (_fitContents) _fitColumns();
}

// Takes the new total, as the model's append() does: going from 50 to 80 rows is appendRows(80).
void DataTable::appendRows(int count) {
    _model->append(qMax(0, count));
    _updateEmpty();
    if (_fitContents) _fitColumns();
}

void DataTable::refreshRows() {
    _model->refresh();
    if (_fitContents) _fitColumns();
}

void DataTable::setColumnsFitContents(bool on) {
    _fitContents = on;
    // Also run when switched off, so that columns widened for their contents go back.
    _fitColumns();
}

int DataTable::rowCount() const {
    return _model->rows;
}

void DataTable::setRowHeight(int height) {
    _view->verticalHeader()->setDefaultSectionSize(height);
}

void DataTable::setEmptyText(const QString& text) {
    _empty->setText(text);
    _updateEmpty();
}

QString DataTable::emptyText() const {
    return _empty->text();
}

bool DataTable::showsEmptyText() const {
    return _stack->currentWidget() == _empty;
}

void DataTable::setSortingEnabled(bool enabled) {
    _view->setSortingEnabled(enabled);
    _view->horizontalHeader()->setSortIndicatorShown(enabled);
    _view->horizontalHeader()->setSectionsClickable(enabled);
    // Turning sorting off in the view leaves the proxy in its last order; column -1 brings back
    // the order of the caller's list.
    if (!enabled) _proxy->sort(-1);
}

void DataTable::setFetchMore(std::function<bool()> canFetch, std::function<void()> fetch) {
    _model->canFetch = std::move(canFetch);
    _model->fetch = std::move(fetch);
}

void DataTable::setRowBackground(std::function<QColor(int row)> background) {
    _model->background = std::move(background);
    _model->refresh();
}

// A place outside the table gives an invalid index, whose row is -1. The delegate relies on this
// when it checks for row < 0.
int DataTable::sourceRow(int viewRow) const {
    return _proxy->mapToSource(_proxy->index(viewRow, 0)).row();
}

int DataTable::viewRow(int sourceRow) const {
    return _proxy->mapFromSource(_model->index(sourceRow, 0)).row();
}

// Asks the model directly, so neither sorting nor the marks the delegate adds for mixed directions
// affect the result.
QString DataTable::cellText(int row, int column) const {
    return _model->data(_model->index(row, column), Qt::DisplayRole).toString();
}

// In viewport coordinates, which fall outside the visible area for a row scrolled out of sight. An
// unknown cell gives an empty rectangle.
QRect DataTable::cellRect(int row, int column) const {
    return _view->visualRect(_proxy->mapFromSource(_model->index(row, column)));
}

// Geometry only: a button the row does not show gets a rectangle too, so hasAction() has to be
// asked separately.
QRect DataTable::actionRect(int row, int column, int action) const {
    return actionRectIn(cellRect(row, column), action, _view->isRightToLeft());
}

bool DataTable::hasAction(int row, int column, int action) const {
    const auto& columns = _model->columns;
    if (column < 0 || column >= columns.size()) return false;
    const TableColumn& c = columns.at(column);
    if (c.kind != TableColumn::Kind::Actions || action < 0 || action >= c.actions.size()) {
        return false;
    }
    // The row is checked before isShownFor(), so the caller's callback is not asked about a row
    // that does not exist.
    return row >= 0 && row < rowCount() && c.actions.at(action).isShownFor(row);
}

QRect DataTable::switchRect(int row, int column) const {
    return switchRectIn(cellRect(row, column), _view->isRightToLeft());
}

// Works in two passes: first the least width of each column, then the room left over, shared among
// the text columns in proportion. Text columns of 100 and 200 beside an actions column of 80 in a
// viewport of 500 leave 120, so they become 140 and 280.
void DataTable::_fitColumns() {
    const auto& columns = _model->columns;
    if (columns.isEmpty()) return;
    // A column is never narrower than its heading.
    QHeaderView* header = _view->horizontalHeader();
    QFont headerFont = header->font();
    headerFont.setBold(true);
    const QFontMetrics fm(headerFont);
    QList<int> widths;
    int least = 0;
    int textLeast = 0;
    const QFont cellFont = _view->font();
    QFont boldFont = cellFont;
    boldFont.setBold(true);
    // Measuring calls `text` for each row, so the sample keeps the cost of a fit bounded in a long
    // list.
    const int sample = qMin(_model->rows, kFitSampleRows);
    for (const TableColumn& c : columns) {
        int w = qMax(c.width, fm.horizontalAdvance(c.title) + 24);
        if (_fitContents && c.kind == TableColumn::Kind::Text && c.text) {
            const QFontMetrics cells(c.bold ? boldFont : cellFont);
            int widest = 0;
            for (int r = 0; r < sample; ++r)
                widest = qMax(widest, cells.size(0, c.text(r)).width());
            // Room for the picture before the text: the view's icon width and a gap of 4.
            if (c.decoration) widest += _view->iconSize().width() + 4;
            w = qMax(w, widest + 2 * kCellPadding);
        }
        widths << w;
        least += w;
        if (c.kind == TableColumn::Kind::Text) textLeast += w;
    }
    // Text columns share the room left over, so the table fills its width.
    const int extra = qMax(0, _view->viewport()->width() - least);
    for (int i = 0; i < columns.size(); ++i) {
        int w = widths.at(i);
        if (columns.at(i).kind == TableColumn::Kind::Text && textLeast > 0) {
            // The division rounds down, so the columns may end a few pixels short but do not
            // overshoot and bring up the horizontal scroll bar.
            w += extra * widths.at(i) / textLeast;
        }
        header->resizeSection(i, w);
    }
}

void DataTable::_updateEmpty() {
    // With no empty text set, the table stays in view with its headings even without rows.
    const bool empty = _model->rows == 0 && !_empty->text().isEmpty();
    _stack->setCurrentWidget(empty ? static_cast<QWidget*>(_empty) : _view);
}

bool DataTable::eventFilter(QObject* watched, QEvent* event) {
    // Fitting may bring up the horizontal scroll bar, which changes the viewport's height and
    // leads here again. The width is the same, so the second fit gives the same result and it ends
    // there.
    if (watched == _view->viewport() && event->type() == QEvent::Resize) _fitColumns();
    return QWidget::eventFilter(watched, event);
}
