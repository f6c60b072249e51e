// The kit's table: its empty text, sorting, paging as it scrolls, and its action and switch
// cells clicked with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "support/screenshot.h"
#include "support/ui_window.h"
#include "widgets/data_table.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"

namespace {

// The data behind one table row. The column callbacks read it by index into `all`, so a row number
// reported by a click can be checked against this list.
struct Row {
    QString name;
    double price;
    bool on;
};

// A table over a list of rows that grows by `page` rows when the view asks for more.
struct Fixture {
    // `total` rows exist and `first` of them are in the table from the start; the rest come
    // through the fetch callbacks. The column callbacks capture `this`, so a fixture has to stay
    // at the address where it was built.
    explicit Fixture(int total, int first, int page = 20) : page(page) {
        for (int i = 0; i < total; ++i) {
            // Prices are out of row order but repeatable: rows 0 to 5 cost 0, 37, 74, 10, 47 and
            // 84. Names are padded to three digits, as in "Item 094", and even rows are on.
            all.append({QStringLiteral("Item %1").arg(i, 3, 10, QChar(u'0')),
                        double((i * 37) % 101), i % 2 == 0});
        }
        shown = first;
        TableColumn actions;
        actions.title = QStringLiteral("Actions");
        actions.kind = TableColumn::Kind::Actions;
        actions.width = 90;
        // The callbacks only record the row they are given, so a test can compare it with the row
        // it clicked. The position in this list is the action index passed to `actionRect`: 0
        // edits, 1 deletes.
        actions.actions = {
            {Icon::Edit, QStringLiteral("Edit"), Qt::white, [this](int r) { edited << r; }},
            {Icon::Bin, QString(), Qt::red, [this](int r) { deleted << r; }},
        };
        TableColumn status;
        status.title = QStringLiteral("Status");
        status.kind = TableColumn::Kind::Switch;
        status.width = 80;
        status.checked = [this](int r) { return all.at(r).on; };
        // Only the request is recorded; `all` keeps its old `on` value, so a click does not change
        // what `checked` returns.
        status.toggled = [this](int r, bool on) { toggles << std::pair{r, on}; };
        table.setColumns({
            actions,
            TableColumn::textColumn(QStringLiteral("Name"), 160,
                                    [this](int r) { return all.at(r).name; }),
            TableColumn::numberColumn(
                QStringLiteral("Price"), 100,
                [this](int r) { return QString::number(all.at(r).price, 'f', 2); },
                [this](int r) { return all.at(r).price; }),
            status,
        });
        table.setEmptyText(QStringLiteral("No items added"));
        // The first callback says whether rows are left, the second loads a page. `appendRows`
        // takes the new total, not the number added: going from 80 to 95 rows passes 95.
        table.setFetchMore([this] { return shown < all.size(); },
                           [this] {
                               ++fetches;
                               // `this->page` is the member; a bare `page` would name the
                               // constructor's parameter, which the lambda does not capture. The
                               // minimum cuts the last page short, here from 100 to 95.
                               shown = qMin<int>(shown + this->page, all.size());
                               table.appendRows(shown);
                           });
        table.resetRows(shown);
        table.resize(600, 400);
        table.show();
        // The tests click by cell geometry, so the table has to be on screen first. This is an
        // EXPECT because gtest's ASSERT macros return from the function, which a constructor does
        // not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    void clickAt(const QRect& r) {
        // The rectangle must be in the viewport's coordinates, since the mouse event goes to the
        // viewport and not to the table around it.
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    QList<Row> all;
    int shown = 0;
    int page;
    int fetches = 0;
    QList<int> edited, deleted;
    QList<std::pair<int, bool>> toggles;
    // Declared last, so it is destroyed first, while the lists its callbacks refer to still exist.
    DataTable table;
};

}  // namespace

TEST(DataTable, ShowsItsEmptyTextInPlaceOfNoRows) {
    Fixture f(0, 0);
    EXPECT_TRUE(f.table.showsEmptyText());
    EXPECT_EQ(f.table.emptyText(), "No items added");
    f.all.append({QStringLiteral("Tea"), 2.0, true});
    // The table does not watch `all`; it learns of the added row through this call.
    f.table.resetRows(1);
    EXPECT_FALSE(f.table.showsEmptyText());
    EXPECT_EQ(f.table.cellText(0, 1), "Tea");
    EXPECT_EQ(f.table.cellText(0, 2), "2.00");
    f.table.resetRows(0);
    EXPECT_TRUE(f.table.showsEmptyText());
}

TEST(DataTable, FillsItsWidthAndAlignsNumbersRight) {
    Fixture f(3, 3);
    QHeaderView* header = f.table.view()->horizontalHeader();
    int total = 0;
    for (int i = 0; i < f.table.columnCount(); ++i) total += header->sectionSize(i);
    // The declared widths add up to 90 + 160 + 100 + 80 = 430 in a table 600 wide, so the text
    // columns have to stretch. Four pixels of slack are allowed.
    EXPECT_GE(total, f.table.view()->viewport()->width() - 4);
    EXPECT_EQ(header->sectionSize(0), 90);  // action and switch columns keep their width
    const auto align = f.table.view()->model()->index(0, 2).data(Qt::TextAlignmentRole);
    EXPECT_TRUE(align.value<Qt::Alignment>() & Qt::AlignRight);
}

TEST(DataTable, AsksForMoreRowsAsItsEndComesIntoSight) {
    Fixture f(95, 20);
    EXPECT_EQ(f.table.rowCount(), 20);
    QScrollBar* bar = f.table.view()->verticalScrollBar();
    // Each pass scrolls to the current end and lets pending events run, so that the table can ask
    // for a page. The limit of 10 ends the loop if no rows arrive.
    for (int i = 0; i < 10 && f.shown < 95; ++i) {
        bar->setValue(bar->maximum());
        QTest::qWait(0);
    }
    EXPECT_EQ(f.table.rowCount(), 95);
    // 20 rows grow to 40, 60, 80 and then 95: four fetches.
    EXPECT_EQ(f.fetches, 4);
    // Nothing more to fetch: no further calls.
    bar->setValue(bar->maximum());
    QTest::qWait(0);
    EXPECT_EQ(f.fetches, 4);
    EXPECT_EQ(f.table.cellText(94, 1), "Item 094");
}

TEST(DataTable, ActionsAndSwitchesReportTheScreensRowAlsoWhenSorted) {
    Fixture f(6, 6);
    f.clickAt(f.table.actionRect(2, 0, 0));
    f.clickAt(f.table.actionRect(4, 0, 1));
    f.clickAt(f.table.switchRect(1, 3));
    f.clickAt(f.table.switchRect(2, 3));
    EXPECT_EQ(f.edited, QList<int>({2}));
    EXPECT_EQ(f.deleted, QList<int>({4}));
    ASSERT_EQ(f.toggles.size(), 2);
    EXPECT_EQ(f.toggles[0], std::pair(1, true));  // row 1 is off: a click asks for on
    EXPECT_EQ(f.toggles[1], std::pair(2, false));
    // A click beside the buttons does nothing.
    QRect beside = f.table.cellRect(3, 0);
    // A strip two pixels wide near the cell's right edge: still inside the actions column, but
    // clear of its buttons.
    f.clickAt(QRect(beside.right() - 4, beside.top(), 2, beside.height()));
    EXPECT_EQ(f.edited.size() + f.deleted.size(), 2);

    // Sorted by price (numerically): the top row is the cheapest, and its buttons still
    // name its own row.
    f.table.setSortingEnabled(true);
    // Column 2 is the price, whose second callback supplies a number to sort by. The ascending
    // order of the rows is 0, 3, 1, 4, 2, 5.
    f.table.view()->sortByColumn(2, Qt::AscendingOrder);
    int cheapest = 0;
    for (int i = 1; i < 6; ++i)
        if (f.all[i].price < f.all[cheapest].price) cheapest = i;
    EXPECT_EQ(f.table.sourceRow(0), cheapest);
    f.clickAt(f.table.actionRect(cheapest, 0, 0));
    EXPECT_EQ(f.edited.last(), cheapest);
    QStringList prices;
    // `cellText` takes the screen's own row, not the position in the view, so each position goes
    // through `sourceRow` first: position 1 is row 3, "10.00".
    for (int v = 0; v < 6; ++v) prices << f.table.cellText(f.table.sourceRow(v), 2);
    QStringList sorted = prices;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
    EXPECT_EQ(prices, sorted);
    f.table.setSortingEnabled(false);
    EXPECT_EQ(f.table.sourceRow(0), 0);
}

TEST(DataTable, MirrorsItsCellsRightToLeft) {
    Fixture f(2, 2);
    f.table.setLayoutDirection(Qt::RightToLeft);
    // The direction changed after the table was shown, so events must run before the cell
    // rectangles are read.
    QTest::qWait(0);
    const QRect cell = f.table.cellRect(0, 0);
    const QRect first = f.table.actionRect(0, 0, 0);
    EXPECT_GT(first.center().x(), cell.center().x());  // the first button at the right
    f.clickAt(first);
    EXPECT_EQ(f.edited, QList<int>({0}));
}

TEST(DataTable, LooksLikeTheThemeInAScreenshot) {
    ui::applyTheme();
    QWidget window;
    window.setObjectName(QStringLiteral("kitWindow"));
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(Kit::label(QStringLiteral("Products & Add-ons Control / التحكم بالمنتجات"),
                                 Kit::TextRole::Title));
    auto* fields = new QHBoxLayout;
    auto* name = new TextField(QStringLiteral("Item Name *"));
    name->setText(QStringLiteral("Whole Milk 1L"));
    auto* price = new NumberField(QStringLiteral("Sales Price (AED) *"));
    price->setValue(7.5);
    fields->addWidget(name);
    fields->addWidget(price);
    fields->addWidget(new DateField(QStringLiteral("Wastage Date *")));
    // Adding the row to the window's layout gives its widgets the window as parent, and the window
    // then deletes them. The button row below works the same way.
    column->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Kit::button(QStringLiteral("Save"), Kit::ButtonVariant::Primary));
    buttons->addWidget(Kit::button(QStringLiteral("Cancel"), Kit::ButtonVariant::Secondary));
    buttons->addWidget(Kit::button(QStringLiteral("Delete"), Kit::ButtonVariant::Danger));
    buttons->addWidget(
        Kit::label(QStringLiteral("Please fill all required fields"), Kit::TextRole::Error));
    column->addLayout(buttons);
    Fixture f(12, 12);
    column->addWidget(&f.table, 1);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    saveScreenshot(&window, QStringLiteral("kit_widgets"));
    // The layout made the window the table's parent, but the table is a member of `f` and not a
    // heap object. Detaching it leaves `f` as its only owner.
    f.table.setParent(nullptr);
}

// A table that fits its columns to their contents shows long texts whole (scrolling sideways
// when they need more than its width); a cell cut all the same tells its text in a tooltip.
TEST(DataTable, ColumnsFitTheirContentsAndCutCellsTellTheirText) {
    ui::applyTheme();
    const QStringList names = {QStringLiteral("Short"),
                               QStringLiteral("A customer with a rather long name, Trading LLC"),
                               QStringLiteral("2026-12-27 23:59")};
    // The same table is built twice, so the fixed pass shows that the long name really is cut
    // without fitting.
    for (const bool fit : {true, false}) {
        SCOPED_TRACE(fit ? "fitted" : "fixed");
        DataTable table;
        table.setColumns({
            TableColumn::textColumn(QStringLiteral("Name"), 60, [&](int r) { return names.at(r); }),
            TableColumn::numberColumn(QStringLiteral("Total"), 80,
                                      [](int) { return QStringLiteral("1,234,567.89 AED"); }),
        });
        table.setColumnsFitContents(fit);
        table.resetRows(static_cast<int>(names.size()));
        table.resize(300, 300);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        const QFontMetrics fm(table.view()->font());
        for (int c = 0; c < 2; ++c) {
            int widest = 0;
            for (int r = 0; r < names.size(); ++r) {
                widest = qMax(widest, fm.horizontalAdvance(table.cellText(r, c)));
            }
            const int shown = table.view()->columnWidth(c);
            // Fixed, the name column shares the table's width and cuts the long name.
            if (fit || c == 0) {
                // One check serves both passes: fitted, a column must be wider than its longest
                // text; fixed, the name column must not be. The fixed total column is left out by
                // the condition above.
                EXPECT_EQ(shown > widest, fit)
                    << "column " << c << ": " << shown << " for " << widest;
            }
        }
        if (fit) {
            EXPECT_GT(table.view()->horizontalScrollBar()->maximum(), 0);  // wider than it is
            // The tooltip check below needs a cut cell, which only the fixed pass has.
            continue;
        }
        // The long name is cut in its 60-pixel column: its tooltip is the whole text.
        const QRect cell = table.cellRect(1, 0);
        // Sending the help event straight to the viewport asks for the tooltip without moving the
        // mouse or waiting for the hover delay. It carries the position twice, in viewport and in
        // screen coordinates.
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        table.view()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table.view()->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), names.at(1));
        // The tooltip is shared by the whole application, so it is hidden rather than left for
        // later tests.
        QToolTip::hideText();
    }
}
