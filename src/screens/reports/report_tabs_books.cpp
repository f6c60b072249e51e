// The tabs over stock and the books: inventory, profit and loss, balance sheet, product
// history, customers and purchases.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include "models/money.h"
#include "report_tabs.h"
#include "report_ui.h"
#include "reports_center_screen.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "widgets/app_typeahead.h"
#include "widgets/data_table.h"
#include "widgets/kit.h"
#include "widgets/summary_card.h"
#include "widgets/theme.h"

using namespace reportui;
using reports::Tab;

namespace {

// One formatter for the stock ledger's quantities, so the opening, purchased, sold, damaged and
// closing figures in a row are written alike and can be compared by eye.
QString qty(double value) {
    return StringFormatter::quantity(value);
}

// Takes the column by value, changes that copy and returns it, so it can wrap a column inside a
// setColumns list. Both settings are overwritten: a column that was already bold loses it unless
// `bold` is passed again. An empty `color` sets no colour rule, which is how callers ask for bold
// alone.
TableColumn colored(TableColumn column, std::function<QColor(int)> color, bool bold = false) {
    column.color = std::move(color);
    column.bold = bold;
    return column;
}

// A tab whose parts stand in one vertically scrolling column.
class ScrollingTab : public ReportTab {
public:
    // Subclass constructors run after this one, so parts() and inner() are ready for them. They
    // add their widgets to parts() from top to bottom, use inner() as the parent, and close with a
    // stretch that keeps the parts at the top when there is room to spare.
    ScrollingTab(ReportsCenterScreen& screen, Tab tab, const QString& title)
        : ReportTab(screen, tab, title) {
        auto* scroll = new QScrollArea(this);
        // Lets the inner widget follow the width of the view; without it the widget would keep its
        // own size and the cards would not use the space.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget(scroll);
        _parts = new QVBoxLayout(inner);
        _parts->setContentsMargins(0, 0, 8, 0);
        _parts->setSpacing(14);
        // Called after the layout is installed on `inner`: QScrollArea needs the layout in place
        // first, or the content may not show.
        scroll->setWidget(inner);
        content()->addWidget(scroll, 1);
        _inner = inner;
    }

protected:
    QVBoxLayout* parts() const { return _parts; }
    QWidget* inner() const { return _inner; }

private:
    QVBoxLayout* _parts;
    QWidget* _inner;
};

// ---- Tab 6 ---------------------------------------------------------------------------------

class InventoryTab : public ScrollingTab {
public:
    // Creates every widget once with empty values; refresh() fills them later. The column
    // callbacks read through `_shown`, which is null at this point, so the tables must have no
    // rows until refresh() has set it. They capture `this` and not a report, and so follow
    // `_shown` when it is replaced.
    explicit InventoryTab(ReportsCenterScreen& screen)
        : ScrollingTab(screen, Tab::Inventory,
                       QStringLiteral("Inventory Overview / ملخص المخزون")) {
        QWidget* in = inner();
        _value = new SummaryCard(blue(), Icon::Inventory,
                                 QStringLiteral("Inventory Value\nقيمة المخزون"), {}, in);
        _wastage =
            new SummaryCard(red(), Icon::Bin, QStringLiteral("Wastage Loss\nخسائر التالف"), {}, in);
        _low = new SummaryCard(green(), Icon::TrendDown,
                               QStringLiteral("Low Stock Items\nنواقص المخزون"), {}, in);
        parts()->addLayout(cardsRow({_value, _wastage, _low}));

        parts()->addWidget(Kit::label(QStringLiteral("Low Stock Alerts / تنبيهات انخفاض المخزون"),
                                      Kit::TextRole::Bold, {}, in));
        _healthy = Kit::label(QStringLiteral("All materials are at healthy stock levels (> 10 "
                                             "units) / جميع المواد بمستويات آمنة"),
                              Kit::TextRole::Plain, QStringLiteral("inventoryHealthy"), in);
        _healthy->setWordWrap(true);
        parts()->addWidget(panel(_healthy, in));
        _lowTable = table(QStringLiteral("lowStockTable"), QString(), in);
        // Returned by reference, so reading a cell does not copy the row. at() requires r to be
        // within the list, which holds because refresh() sizes the table from the same list.
        auto low = [this](int r) -> const reports::LowStockRow& { return _shown->lowStock.at(r); };
        _lowTable->setColumns({
            TableColumn::textColumn(QStringLiteral("Item Name / اسم المادة"), 220,
                                    [low](int r) { return low(r).name; }),
            TableColumn::numberColumn(QStringLiteral("Alert Limit / حد التنبيه"), 140,
                                      [low](int r) {
                                          return StringFormatter::plainNumber(low(r).alertLimit) +
                                                 u' ' + low(r).unit;
                                      }),
            colored(TableColumn::numberColumn(
                        QStringLiteral("Current Stock / الرصيد الحالي"), 150,
                        [low](int r) {
                            return StringFormatter::twoDecimals(low(r).stock) + u' ' + low(r).unit;
                        }),
                    [](int) { return red(); }),
        });
        parts()->addWidget(_lowTable);

        parts()->addWidget(Kit::label(QStringLiteral("Product Stock Ledger / دفتر أرصدة المخزون"),
                                      Kit::TextRole::Bold, {}, in));
        _ledger = table(QStringLiteral("stockLedgerTable"),
                        QStringLiteral("No items found / لا يوجد أصناف مضافة"), in);
        // Taller rows, because the item column puts two lines in a cell: the name, then the cost
        // per unit.
        _ledger->setRowHeight(52);
        // The widths given to the columns below add up to the same figure: 220 + 5 x 110 + 130 =
        // 900. A change to one of them, or a new column, should be matched here.
        _ledger->view()->setMinimumWidth(900);
        _ledger->view()->setCursor(Qt::PointingHandCursor);
        auto row = [this](int r) -> const reports::InventoryReportRow& {
            return _shown->rows.at(r);
        };
        // Builds one quantity column from a pointer to a row field, so the five stock columns
        // differ only in title, field and weight. The title arrives as a plain char string with
        // Arabic in it and has to be decoded as UTF-8. `row` and `field` are captured by value
        // because the column outlives this constructor.
        auto pieces = [row](const char* title, double reports::InventoryReportRow::*field,
                            bool bold = false) {
            TableColumn c = TableColumn::numberColumn(
                QString::fromUtf8(title), 110,
                [row, field](int r) { return qty(row(r).*field) + u' ' + row(r).unit; });
            c.bold = bold;
            return c;
        };
        using R = reports::InventoryReportRow;
        _ledger->setColumns({
            TableColumn::textColumn(QStringLiteral("Item\nالصنف"), 220,
                                    [row](int r) {
                                        return row(r).name + QStringLiteral("\nCost: ") +
                                               StringFormatter::twoDecimals(row(r).cost) +
                                               QStringLiteral(" / ") + row(r).unit;
                                    }),
            pieces("Opening\nالافتتاحي", &R::openingStock),
            pieces("Purchases\nالمشتريات", &R::purchasedQty),
            pieces("Sales\nالمبيعات", &R::soldQty),
            pieces("Damaged\nالتالف", &R::wastageQty),
            pieces("Balance\nالرصيد", &R::closingStock, true),
            TableColumn::numberColumn(QStringLiteral("Valuation\nالقيمة"), 130,
                                      [row](int r) { return money(row(r).valuation); }),
        });
        // The row number indexes the report's list, like the column callbacks. The check covers a
        // click that comes before a report is shown or with a row outside the list, where at()
        // would be invalid.
        QObject::connect(_ledger, &DataTable::rowClicked, this, [this](int r) {
            if (!_shown || r < 0 || r >= _shown->rows.size()) return;
            _screen.showProductDetail(_shown->rows.at(r).itemId, _shown->rows.at(r).name);
        });
        // Rows shaded alternately by their place.
        _ledger->setRowBackground(
            [this](int r) { return _ledger->viewRow(r) % 2 ? Theme::ink(8) : QColor(); });
        // The ledger stands inside the scrolling column, where a table could otherwise be squeezed
        // to a few rows; the minimum keeps it usable.
        _ledger->setMinimumHeight(420);
        parts()->addWidget(_ledger);

        parts()->addWidget(Kit::label(QStringLiteral("Suppliers Purchases & Ledgers / ملخص حسابات "
                                                     "ومشتريات الموردين"),
                                      Kit::TextRole::Bold, {}, in));
        _suppliers = new QVBoxLayout;
        _suppliers->setSpacing(8);
        parts()->addLayout(_suppliers);
        parts()->addStretch(1);
    }

    // Two sources with different rhythms meet here. The report part is redrawn only when the
    // screen holds another report object, which leaves the tables undisturbed on other refreshes.
    // The supplier cards are rebuilt each time a report is present, because the cached suppliers
    // can change while the report stays the same.
    void refresh() override {
        if (!data().inventory) return;
        if (data().inventory != _shown) {
            // Set before the tables are reset, since their callbacks read rows through it. The
            // shared pointer also keeps the report alive if the screen lets go of it.
            _shown = data().inventory;
            const reports::InventoryReport& r = *_shown;
            _value->setValue(money(r.inventoryValue));
            _wastage->setValue(money(r.wastageLoss));
            _low->setValue(QString::number(r.lowStock.size()) + QStringLiteral(" Items"));
            _low->setAccent(r.lowStock.isEmpty() ? green() : amber());
            // The message and the table exclude each other. The label's parent is switched, not
            // the label alone, so that its surrounding panel disappears with it.
            _healthy->parentWidget()->setVisible(r.lowStock.isEmpty());
            _lowTable->setVisible(!r.lowStock.isEmpty());
            // Grows by 40 for each row up to eight rows, plus a fixed 60. Three low items give 3 x
            // 40 + 60 = 180; eight or more give 380, and the rest is reached by scrolling inside
            // the table.
            _lowTable->setFixedHeight(qMin(8, static_cast<int>(r.lowStock.size())) * 40 + 60);
            _lowTable->resetRows(static_cast<int>(r.lowStock.size()));
            _ledger->resetRows(static_cast<int>(r.rows.size()));
        }
        // Safe from a null report only because of the early return above: the supplier cards look
        // up their purchases in `_shown`.
        _showSuppliers();
    }

    DataTable* ledger() const { return _ledger; }

private:
    // Names, phones and balances follow the cached suppliers; the purchases are the period's.
    void _showSuppliers() {
        // takeAt() detaches the item and hands it to the caller, but deleting a layout item does
        // not delete the widget it holds. Both deletes are needed, or old cards would stay on the
        // inner widget behind the new ones.
        while (QLayoutItem* item = _suppliers->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (_state.suppliers.isEmpty()) {
            _suppliers->addWidget(Kit::label(QStringLiteral("No suppliers registered / لا يوجد "
                                                            "موردين"),
                                             Kit::TextRole::Empty, QStringLiteral("noSuppliers"),
                                             inner()));
            return;
        }
        for (const Supplier& s : _state.suppliers) {
            auto* card = new QWidget(inner());
            card->setObjectName(QStringLiteral("reportPanel"));
            Kit::setCardKind(card, Kit::CardKind::Frame);
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(14, 10, 14, 10);
            auto* text = new QVBoxLayout;
            text->addWidget(Kit::label(s.name, Kit::TextRole::Bold, {}, card));
            // A supplier without an id cannot be looked up, and one with no purchases in the
            // period has no entry; both read as 0.
            const double bought = s.id ? _shown->supplierPurchases.value(*s.id) : 0.0;
            text->addWidget(Kit::label(QStringLiteral("Range Purchases: ") + Money::aed(bought) +
                                           QStringLiteral(" | Phone: ") +
                                           s.phone.value_or(QStringLiteral("N/A")),
                                       Kit::TextRole::Muted, {}, card));
            row->addLayout(text, 1);
            auto* due = Kit::label(QStringLiteral("Due: ") + money(s.balance), Kit::TextRole::Bold,
                                   QStringLiteral("supplierDue"), card);
            // A balance above zero is money owed and takes the negative tone. Zero and below take
            // the positive one, so a settled supplier does not stand out.
            Kit::setTone(due, s.balance > 0 ? Kit::Tone::Negative : Kit::Tone::Positive);
            row->addWidget(due);
            _suppliers->addWidget(card);
        }
    }

    // The report now on display, null until the first one arrives. It is both what the table
    // callbacks read and what refresh() compares against.
    std::shared_ptr<const reports::InventoryReport> _shown;
    SummaryCard* _value;
    SummaryCard* _wastage;
    SummaryCard* _low;
    QLabel* _healthy;
    DataTable* _lowTable;
    DataTable* _ledger;
    QVBoxLayout* _suppliers;
};

// ---- Tab 7 ---------------------------------------------------------------------------------

// Four cards a line above 700 logical pixels, else two.
class CardGrid : public QWidget {
public:
    // The cards may have been created under another parent, so they are moved here first. The wide
    // arrangement is only a starting point; the first resize event replaces it if the width calls
    // for that.
    CardGrid(const QList<SummaryCard*>& cards, int wideAbove, QWidget* parent)
        : QWidget(parent), _cards(cards), _wideAbove(wideAbove), _grid(new QGridLayout(this)) {
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setSpacing(8);
        for (SummaryCard* c : cards) c->setParent(this);
        _place(true);
    }

protected:
    // Uses the new width from the event. The test is strict, so with a limit of 700 a width of
    // exactly 700 still gets two cards a line.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        _place(event->size().width() > _wideAbove);
    }

private:
    // Rearranges the cards only when the number per line changes, which spares the layout work on
    // most steps of a drag. With four cards, `wide` gives one line of four and narrow gives two
    // lines of two. An empty list asks for 0 per line when wide, equals the starting value and
    // returns.
    void _place(bool wide) {
        const int perLine = wide ? static_cast<int>(_cards.size()) : 2;
        if (perLine == _perLine) return;
        _perLine = perLine;
        // removeWidget() takes a card out of the layout without deleting it, so the same widgets
        // can be placed again.
        for (SummaryCard* c : _cards) _grid->removeWidget(c);
        for (int i = 0; i < _cards.size(); ++i)
            _grid->addWidget(_cards[i], i / perLine, i % perLine);
    }

    QList<SummaryCard*> _cards;
    int _wideAbove;
    QGridLayout* _grid;
    // Zero means nothing has been placed, so the constructor's call to _place() is not taken for a
    // repeat.
    int _perLine = 0;
};

// Shows the profit and loss report twice: four cards with the main figures and a statement with
// the full calculation. The statement's rows are fixed in the constructor and addressed by
// position afterwards, so the addRow() calls and the amounts in refresh() must stay in step.
class ProfitLossTab : public ScrollingTab {
public:
    explicit ProfitLossTab(ReportsCenterScreen& screen)
        : ScrollingTab(screen, Tab::ProfitLoss,
                       QStringLiteral("Profit & Loss / الأرباح والخسائر")) {
        QWidget* in = inner();
        _revenue = new SummaryCard(blue(), Icon::TrendUp,
                                   QStringLiteral("Revenue (Net) / الإيرادات"), {}, in);
        _cost = new SummaryCard(amber(), Icon::Basket,
                                QStringLiteral("Cost of Sales / تكلفة المبيعات"), {}, in);
        _losses = new SummaryCard(red(), Icon::TrendDown,
                                  QStringLiteral("Expenses & Loss / المصاريف"), {}, in);
        _net =
            new SummaryCard(green(), Icon::Coin, QStringLiteral("Net Profit / صافي الربح"), {}, in);
        parts()->addWidget(new CardGrid({_revenue, _cost, _losses, _net}, 700, in));
        using K = Statement::Kind;
        using T = Kit::Tone;
        _statement = new Statement(QStringLiteral("Account Title / البند"),
                                   QStringLiteral("Amount / المبلغ"), in);
        _statement->setObjectName(QStringLiteral("profitLossStatement"));
        _statement->setMinimumWidth(700);
        // Rows are numbered from 0 in the order they are added, and headers count too. The three
        // headers are rows 0, 4 and 11, gross profit is row 10 and net profit is row 16. Inserting
        // a row shifts all later numbers used in refresh().
        _statement->addRow(K::Header, QStringLiteral("1. Revenue / الإيرادات"));
        _statement->addRow(K::Detail, QStringLiteral("Sales (Gross) / إجمالي المبيعات"));
        _statement->addRow(K::Detail, QStringLiteral("Less: VAT Collected / يخصم: ضريبة المبيعات"));
        _statement->addRow(K::Highlight, QStringLiteral("Net Sales Revenue / صافي المبيعات"),
                           T::Info);
        _statement->addRow(K::Header, QStringLiteral("2. Inventory & COGS / تكلفة المبيعات"));
        _statement->addRow(K::Detail, QStringLiteral("Opening Inventory / مخزون أول المدة"));
        _statement->addRow(K::Detail, QStringLiteral("Add: Purchases / يضاف: المشتريات"));
        _statement->addRow(K::Detail, QStringLiteral("Less: Wastage Value / يخصم: تالف المخزون"));
        _statement->addRow(K::Detail,
                           QStringLiteral("Less: Closing Inventory / يخصم: مخزون آخر المدة"));
        _statement->addRow(
            K::Highlight, QStringLiteral("Cost of Goods Sold (COGS) / تكلفة المبيعات"), T::Warning);
        _statement->addRow(K::BoldHighlight, QStringLiteral("GROSS PROFIT / إجمالي الربح"),
                           T::Yellow);
        _statement->addRow(K::Header,
                           QStringLiteral("3. Operating Expenses & Losses / المصاريف والخسائر"));
        _statement->addRow(K::Detail,
                           QStringLiteral("Operating Expenses (Gross) / إجمالي المصاريف"));
        _statement->addRow(K::Detail,
                           QStringLiteral("Less: Input VAT on Expenses / يخصم: ضريبة المدخلات"));
        _statement->addRow(K::Detail, QStringLiteral("Stock Wastage Loss / خسائر التالف"));
        _statement->addRow(K::Highlight,
                           QStringLiteral("Net Expenses & Losses / صافي المصاريف والخسائر"),
                           T::Negative);
        _statement->addRow(K::BoldHighlight, QStringLiteral("NET PROFIT / صافي الربح"),
                           T::Positive);
        // A scroll area of its own lets the statement, at least 700 wide, move sideways in a
        // narrow window while the cards above stay where they are. Vertical scrolling is left to
        // the tab's outer area.
        auto* scroll = new QScrollArea(in);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(panel(_statement, scroll));
        // Has to come after the last addRow(), because the size hint grows with the rows. With the
        // vertical bar switched off, this minimum is what keeps the lower rows in view; the extra
        // 40 leaves room around the statement.
        scroll->setMinimumHeight(_statement->sizeHint().height() + 40);
        parts()->addWidget(scroll);
        parts()->addStretch(1);
    }

    // Compares pointers, not figures: a newly loaded report is drawn even if its numbers are
    // equal, and a repeated refresh with the same one does nothing. While no report is loaded, the
    // last values stay.
    void refresh() override {
        if (!data().profitLoss || data().profitLoss == _shown) return;
        _shown = data().profitLoss;
        const reports::ProfitLossReport& p = *_shown;
        // Used for both the card and row 15, so the two cannot differ. With net expenses of 200
        // and wastage of 50, both show 250.
        const double losses = p.netExpenses() + p.wastageValue;
        _revenue->setValue(money(p.netSales()));
        _cost->setValue(money(p.costOfGoodsSold));
        _losses->setValue(money(losses));
        _net->setValue(money(p.netProfit()));
        _net->setAccent(signColor(p.netProfit()));
        // "0 - x", not "-x": a line with nothing to take off reads 0.00, not -0.00.
        const double amounts[] = {0,
                                  p.grossSales,
                                  0 - p.vatCollected,
                                  p.netSales(),
                                  0,
                                  p.openingInventory,
                                  p.purchasesValue,
                                  0 - p.wastageValue,
                                  0 - p.closingInventory,
                                  p.costOfGoodsSold,
                                  p.grossProfit(),
                                  0,
                                  p.grossExpenses,
                                  0 - p.inputVatOnExpenses(),
                                  p.wastageValue,
                                  losses,
                                  p.netProfit()};
        // One entry per statement row, headers included: their zeros only hold the place so that
        // the later figures land on the right row. Wastage appears twice, taken off in row 7 under
        // cost of sales and added in row 14 under losses.
        for (int i = 0; i < 17; ++i) _statement->setAmount(i, amounts[i]);
        // Row 16 is the net profit line. It starts with the positive tone and has to be set both
        // ways here, since a loss in one period may be followed by a profit in the next. Zero
        // counts as positive.
        _statement->setTone(16, p.netProfit() >= 0 ? Kit::Tone::Positive : Kit::Tone::Negative);
    }

    Statement* statement() const { return _statement; }

private:
    std::shared_ptr<const reports::ProfitLossReport> _shown;
    SummaryCard* _revenue;
    SummaryCard* _cost;
    SummaryCard* _losses;
    SummaryCard* _net;
    Statement* _statement;
};

// ---- Tab 8 ---------------------------------------------------------------------------------

// The assets and liabilities panels: side by side above 800 logical pixels, else stacked.
class SidePanels : public QWidget {
public:
    // Takes over both panels and starts side by side; the first resize event corrects this when
    // the window is narrow.
    SidePanels(QWidget* first, QWidget* second, QWidget* parent)
        : QWidget(parent), _first(first), _second(second), _grid(new QGridLayout(this)) {
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setSpacing(16);
        first->setParent(this);
        second->setParent(this);
        _place(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        _place(event->size().width() > 800);
    }

private:
    // Puts the second panel at row 0, column 1 when wide and at row 1, column 0 when stacked; the
    // first stays at row 0, column 0. Nothing is moved while the arrangement stays the same, so an
    // ordinary resize costs only the comparison.
    void _place(bool wide) {
        if (_placed && wide == _wide) return;
        _placed = true;
        _wide = wide;
        _grid->removeWidget(_first);
        _grid->removeWidget(_second);
        // Top alignment keeps the shorter statement at its own height; without it the panel would
        // be stretched to match its neighbour.
        _grid->addWidget(_first, 0, 0, Qt::AlignTop);
        _grid->addWidget(_second, wide ? 0 : 1, wide ? 1 : 0, Qt::AlignTop);
    }

    QWidget* _first;
    QWidget* _second;
    QGridLayout* _grid;
    bool _wide = true;
    // Needed because `_wide` already starts as true: without this flag the constructor's
    // _place(true) would look like a repeat and the panels would never enter the grid.
    bool _placed = false;
};

// Shows one balance sheet as three cards and two statements, assets on one side and liabilities
// with equity on the other. As with the profit and loss tab, the rows are created once and later
// filled by position, so their order in the constructor is tied to the arrays in refresh().
class BalanceSheetTab : public ScrollingTab {
public:
    explicit BalanceSheetTab(ReportsCenterScreen& screen)
        : ScrollingTab(screen, Tab::BalanceSheet,
                       QStringLiteral("Balance Sheet / الميزانية العمومية")) {
        QWidget* in = inner();
        _assets = new SummaryCard(blue(), Icon::Business,
                                  QStringLiteral("Total Assets / إجمالي الأصول"), {}, in);
        _liabilities = new SummaryCard(
            amber(), Icon::Wallet, QStringLiteral("Total Liabilities / إجمالي الالتزامات"), {}, in);
        _equity = new SummaryCard(purple(), Icon::TrendUp,
                                  QStringLiteral("Total Equity / حقوق الملكية"), {}, in);
        parts()->addLayout(cardsRow({_assets, _liabilities, _equity}, 8));
        using K = Statement::Kind;
        using T = Kit::Tone;
        _left = new Statement(QStringLiteral("Asset Type / نوع الأصل"),
                              QStringLiteral("Balance / الرصيد"), in);
        _left->setObjectName(QStringLiteral("assetsStatement"));
        // Rows 0 to 2 are the single assets and row 3 their total, the same order as `left` in
        // refresh().
        _left->addRow(K::Detail, QStringLiteral("Cash & Bank / النقدية وما يعادلها"));
        _left->addRow(K::Detail, QStringLiteral("Accounts Receivable / ذمم العملاء الآجلة"));
        _left->addRow(K::Detail, QStringLiteral("Inventory (Stock Valuation) / قيمة المخزون"));
        _left->addRow(K::Highlight, QStringLiteral("TOTAL ASSETS / إجمالي الأصول"), T::Info);
        _right = new Statement(QStringLiteral("Liability & Equity Type"),
                               QStringLiteral("Balance / الرصيد"), in);
        _right->setObjectName(QStringLiteral("liabilitiesStatement"));
        // Six rows, numbered 0 to 5: two liabilities, their total, retained earnings, total
        // equity, and the closing sum of both sides. refresh() relies on this order.
        _right->addRow(K::Detail, QStringLiteral("Accounts Payable / ذمم الموردين الآجلة"));
        _right->addRow(K::Detail, QStringLiteral("VAT Payable (Net) / مستحق الضريبة"));
        _right->addRow(K::Highlight, QStringLiteral("TOTAL LIABILITIES / إجمالي الالتزامات"),
                       T::Warning);
        _right->addRow(K::Detail, QStringLiteral("Retained Earnings (Equity) / الأرباح المتراكمة"));
        _right->addRow(K::Highlight, QStringLiteral("TOTAL EQUITY / إجمالي حقوق الملكية"),
                       T::Violet);
        _right->addRow(K::BoldHighlight,
                       QStringLiteral("LIABILITIES & EQUITY / إجمالي الالتزامات وحقوق الملكية"),
                       T::Positive);
        // Stacks a bold title over a framed statement. The returned box is first a child of the
        // inner widget and then moved into SidePanels, which takes it as a single unit when it
        // rearranges.
        auto titled = [in](const QString& title, Statement* statement) {
            auto* box = new QWidget(in);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(Kit::label(title, Kit::TextRole::Bold, {}, box));
            column->addWidget(panel(statement, box));
            return box;
        };
        parts()->addWidget(new SidePanels(
            titled(QStringLiteral("ASSETS / الأصول"), _left),
            titled(QStringLiteral("LIABILITIES & EQUITY / الالتزامات وحقوق الملكية"), _right), in));
        parts()->addStretch(1);
    }

    // Cards and statements are filled from the same report object in one go, so the totals in both
    // places agree. The same object is not drawn again, and a missing report leaves the last
    // figures standing.
    void refresh() override {
        if (!data().balanceSheet || data().balanceSheet == _shown) return;
        _shown = data().balanceSheet;
        const reports::BalanceSheetData& d = *_shown;
        _assets->setValue(money(d.totalAssets()));
        _liabilities->setValue(money(d.totalLiabilities()));
        _equity->setValue(money(d.equity()));
        const double left[] = {d.cashAndBank, d.receivables, d.inventoryValue, d.totalAssets()};
        for (int i = 0; i < 4; ++i) _left->setAmount(i, left[i]);
        // equity() fills two rows on purpose of the layout: retained earnings is the only line
        // under equity, so it equals the total below it.
        const double right[] = {d.payables, d.vatPayable, d.totalLiabilities(),
                                d.equity(), d.equity(),   d.totalLiabilitiesAndEquity()};
        for (int i = 0; i < 6; ++i) _right->setAmount(i, right[i]);
    }

private:
    std::shared_ptr<const reports::BalanceSheetData> _shown;
    SummaryCard* _assets;
    SummaryCard* _liabilities;
    SummaryCard* _equity;
    Statement* _left;
    Statement* _right;
};

// ---- Tab 10 --------------------------------------------------------------------------------

class ProductHistoryTab : public ReportTab {
public:
    // Has two faces in the same space, a hint while no product is chosen and the details
    // afterwards; refresh() shows one of them. Both are added with stretch 1, so whichever is
    // visible fills the area below the picker.
    explicit ProductHistoryTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::ProductHistory,
                    QStringLiteral("Product History Report / حركة المنتجات")) {
        _pickerRow = new QVBoxLayout;
        content()->addLayout(_pickerRow);
        // Needs `_pickerRow` to exist, because the picker is added to it. That separate layout
        // also holds the picker's place above the hint whenever it is replaced.
        _makePicker();
        _hint =
            Kit::label(QStringLiteral("Please select a product first / الرجاء اختيار منتج أولاً"),
                       Kit::TextRole::Empty, QStringLiteral("productHistoryHint"), this);
        _hint->setAlignment(Qt::AlignCenter);
        content()->addWidget(_hint, 1);
        _details = new QWidget(this);
        auto* details = new QVBoxLayout(_details);
        details->setContentsMargins(0, 0, 0, 0);
        details->setSpacing(14);
        _stock = new SummaryCard(blue(), Icon::Inventory,
                                 QStringLiteral("Current Stock\nالرصيد الحالي"), {}, _details);
        _sold = new SummaryCard(green(), Icon::Cart, QStringLiteral("Total Qty Sold\nالمبيعات"), {},
                                _details);
        _bought = new SummaryCard(amber(), Icon::Basket,
                                  QStringLiteral("Total Qty Purchased\nالمشتريات"), {}, _details);
        _wasted = new SummaryCard(red(), Icon::Bin, QStringLiteral("Total Qty Wasted\nالتالف"), {},
                                  _details);
        details->addLayout(cardsRow({_stock, _sold, _bought, _wasted}));
        _table = table(QStringLiteral("productHistoryTable"),
                       QStringLiteral("No transaction history in range / لا يوجد تاريخ معاملات"),
                       _details);
        auto event = [this](int r) -> const reports::ProductHistoryEvent& { return _events.at(r); };
        // The event type and the quantity share this colour rule, so both cells of a row follow
        // the sign of the change.
        auto tone = [event](int r) { return signColor(event(r).qtyChange); };
        _table->setColumns({
            TableColumn::textColumn(
                QStringLiteral("Date & Time / التاريخ والوقت"), 150,
                [event](int r) { return StringFormatter::shortDateTime(event(r).date); }),
            colored(TableColumn::textColumn(
                        QStringLiteral("Event Type / نوع الحركة"), 130,
                        [event](int r) { return reports::eventTypeLabel(event(r).type); }),
                    tone, true),
            colored(TableColumn::numberColumn(QStringLiteral("Qty Change / التغير"), 110,
                                              [event](int r) {
                                                  // Only the plus sign is added by hand, since a
                                                  // negative number brings its own minus. A change of
                                                  // 5 reads "+5.00", one of -2.5 reads "-2.50", and
                                                  // zero is written with a plus.
                                                  const double q = event(r).qtyChange;
                                                  return (q >= 0 ? QStringLiteral("+")
                                                                 : QString()) +
                                                         StringFormatter::twoDecimals(q);
                                              }),
                    tone),
            TableColumn::numberColumn(QStringLiteral("Rate / السعر"), 120,
                                      [event](int r) { return money(event(r).rate); }),
            TableColumn::textColumn(QStringLiteral("Reference / المرجع"), 160,
                                    [event](int r) { return reports::eventReference(event(r)); }),
        });
        details->addWidget(_table, 1);
        content()->addWidget(_details, 1);
    }

    // The choice is kept by the screen, not by this tab. The picker passes an id to
    // selectProduct(), and this method, refresh() and _makePicker() read it back from there.
    bool needsData() const override { return _screen.selectedProductId.has_value(); }

    void reset() override {
        // Forgetting the report makes the next refresh fill the tab even if the screen still holds
        // the same object; the pointer comparison would otherwise skip it.
        _shown.reset();
        _events.clear();
        // The picker takes its starting item only through its constructor, so a new visit builds a
        // new one from the screen's current choice.
        _makePicker();
    }

    // The first part runs on each call, because the item list and the choice can change without a
    // new report. Only the figures and the table depend on the report and are skipped when it is
    // absent or already shown.
    void refresh() override {
        _picker->setItems(_state.items);
        const bool chosen = _screen.selectedProductId.has_value();
        // Both outputs need a product, so the buttons follow the choice.
        printButton()->setEnabled(chosen);
        excelButton()->setEnabled(chosen);
        _hint->setVisible(!chosen);
        _details->setVisible(chosen);
        if (!chosen || !data().productHistory || data().productHistory == _shown) return;
        _shown = data().productHistory;
        // Kept as a member because the table callbacks index it by row for as long as the rows are
        // shown. It is set before resetRows(), which takes its row count from the same list.
        _events = _shown->events();
        // The report may carry no item, in which case the stock reads as zero; the three totals
        // come from the movements and do not need it.
        _stock->setValue(StringFormatter::twoDecimals(_shown->item ? _shown->item->stock : 0.0));
        _sold->setValue(StringFormatter::twoDecimals(_shown->totalSold()));
        _bought->setValue(StringFormatter::twoDecimals(_shown->totalPurchased()));
        _wasted->setValue(StringFormatter::twoDecimals(_shown->totalWasted()));
        _table->resetRows(static_cast<int>(_events.size()));
    }

private:
    // Replaces the picker with a new one that starts at the screen's chosen product. The old one
    // is deleted at once, so this must not be called from inside its own selection callback;
    // refresh() only hands it a new item list. On the first call the pointer is null and the
    // delete does nothing.
    void _makePicker() {
        delete _picker;
        std::optional<Item> initial;
        if (_screen.selectedProductId) {
            // A chosen id that is not among the cached items leaves this blank Item as the
            // starting value, which is different from passing none.
            initial = Item();
            for (const Item& item : _state.items) {
                // Compares two optionals. The chosen one has a value here, so an item without an
                // id cannot match.
                if (item.id == _screen.selectedProductId) {
                    initial = item;
                    break;
                }
            }
        }
        _picker = new AppTypeAheadField<Item>(
            _state.items, QStringLiteral("Select Product / اختر منتج"),
            [](const Item& item) {
                // The stock code comes first, and the barcode is used only when that is empty, so
                // two products with the same name can be told apart in the list.
                const QString code =
                    !item.sku.isEmpty() ? item.sku : item.barcode.value_or(QString());
                return item.name + QStringLiteral(" (") + code + u')';
            },
            [this](const Item& item) {
                // An item without an id cannot be asked for in the store, so picking it changes
                // nothing.
                if (item.id) _screen.selectProduct(*item.id);
            },
            initial, this);
        _picker->setObjectName(QStringLiteral("productHistoryPicker"));
        _pickerRow->addWidget(_picker);
    }

    std::shared_ptr<const reports::ProductMovements> _shown;
    // The events of `_shown` in table order; row r of the table is entry r here.
    QList<reports::ProductHistoryEvent> _events;
    QVBoxLayout* _pickerRow;
    AppTypeAheadField<Item>* _picker = nullptr;
    QLabel* _hint;
    QWidget* _details;
    SummaryCard* _stock;
    SummaryCard* _sold;
    SummaryCard* _bought;
    SummaryCard* _wasted;
    DataTable* _table;
};

// ---- Tab 11 --------------------------------------------------------------------------------

class CustomersTab : public ReportTab {
public:
    // One table and no cards: each row is a customer summary taken straight from the report. The
    // columns are set while `_shown` is still null, which is fine as long as no row exists before
    // the first refresh().
    explicit CustomersTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::CustomerReport,
                    QStringLiteral("Customer Report / تقرير العملاء")) {
        _table = table(QStringLiteral("customerReportTable"),
                       QStringLiteral("No customers defined / لا يوجد عملاء معرفين"), this);
        // Returns a reference into the report held by `_shown`, so reading a cell copies only the
        // field it needs.
        auto row = [this](int r) -> const reports::CustomerSummaryRow& {
            return _shown->rows.at(r);
        };
        _table->setColumns({
            colored(TableColumn::textColumn(QStringLiteral("Customer Name / الاسم"), 180,
                                            [row](int r) { return row(r).name; }),
                    {}, true),
            TableColumn::textColumn(
                QStringLiteral("Phone / الهاتف"), 130,
                [row](int r) { return row(r).phone.value_or(QStringLiteral("N/A")); }),
            TableColumn::textColumn(QStringLiteral("Group / المجموعة"), 110,
                                    [row](int r) { return row(r).group; }),
            TableColumn::numberColumn(QStringLiteral("Invoices (Period) / الفواتير"), 120,
                                      [row](int r) { return QString::number(row(r).invoices); }),
            colored(
                TableColumn::numberColumn(QStringLiteral("Total Spent / المشتريات"), 130,
                                          [row](int r) { return money(row(r).spent); }),
                [](int) { return green(); }, true),
            TableColumn::numberColumn(QStringLiteral("Credit Limit / الحد الائتماني"), 130,
                                      [row](int r) { return money(row(r).creditLimit); }),
            colored(
                TableColumn::numberColumn(QStringLiteral("Outstanding Balance / الرصيد المستحق"),
                                          150, [row](int r) { return money(row(r).balance); }),
                [row](int r) { return row(r).balance > 0 ? red() : grey(); }, true),
        });
        content()->addWidget(_table, 1);
    }

    // Redraws only for another report object. `_shown` is replaced before resetRows(), as the
    // table may ask for cells of the new rows at once.
    void refresh() override {
        if (!data().customers || data().customers == _shown) return;
        _shown = data().customers;
        _table->resetRows(static_cast<int>(_shown->rows.size()));
    }

private:
    std::shared_ptr<const reports::CustomerSummaryReport> _shown;
    DataTable* _table;
};

// ---- Tab 12 --------------------------------------------------------------------------------

class PurchasesTab : public ReportTab {
public:
    // The table shows purchase lines, not purchases, so a table row has no direct index in the
    // report. `_rows` translates between them, and the callbacks below go through it. Amounts that
    // belong to the whole purchase are repeated on each of its lines; the cards take their totals
    // from the report and are not sums over the rows.
    explicit PurchasesTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::PurchaseReport,
                    QStringLiteral("Purchase Report / تقرير المشتريات")) {
        _count = new SummaryCard(blue(), Icon::Basket,
                                 QStringLiteral("Total Purchases\nعدد المشتريات"), {}, this);
        _cost = new SummaryCard(amber(), Icon::Wallet, QStringLiteral("Total Cost\nإجمالي التكلفة"),
                                {}, this);
        _paid = new SummaryCard(green(), Icon::Coin, QStringLiteral("Total Paid\nإجمالي المدفوع"),
                                {}, this);
        _due = new SummaryCard(red(), Icon::TrendDown, QStringLiteral("Total Due\nإجمالي المستحق"),
                               {}, this);
        content()->addLayout(cardsRow({_count, _cost, _paid, _due}));
        _table =
            table(QStringLiteral("purchaseReportTable"),
                  QStringLiteral("No purchase records in range / لا توجد سجلات مشتريات"), this);
        // One row per purchase line; a purchase without lines is one row of dashes.
        auto purchase = [this](int r) -> const Purchase& {
            return _shown->purchases.at(_rows.at(r).first);
        };
        // Answers null for a purchase without lines, which the columns turn into a dash. Otherwise
        // the pointer leads into the report held by `_shown` and is meant for immediate use, not
        // for keeping.
        auto line = [this](int r) -> const PurchaseItem* {
            const auto [p, l] = _rows.at(r);
            return l < 0 ? nullptr : &_shown->purchases.at(p).items.at(l);
        };
        // Builds a column for one figure of a purchase line. `f` is called only when there is a
        // line, so the functions passed in need no null check. For the added quantity, 3 packings
        // of 12 pieces give 3 x 12 = 36.
        auto lineFigure = [line](const char* title, std::function<double(const PurchaseItem&)> f) {
            return TableColumn::numberColumn(QString::fromUtf8(title), 100, [line, f](int r) {
                const PurchaseItem* l = line(r);
                return l ? StringFormatter::twoDecimals(f(*l)) : QStringLiteral("-");
            });
        };
        _table->setColumns({
            colored(TableColumn::textColumn(QStringLiteral("Purchase ID / رقم الشراء"), 120,
                                            [purchase](int r) {
                                                return QStringLiteral("Purchase #") +
                                                       QString::number(purchase(r).id.value_or(0));
                                            }),
                    {}, true),
            TableColumn::textColumn(QStringLiteral("Date / التاريخ"), 140,
                                    [purchase](int r) {
                                        return StringFormatter::shortDateTime(
                                            purchase(r).created_at);
                                    }),
            TableColumn::textColumn(QStringLiteral("Supplier / المورد"), 140,
                                    [purchase](int r) {
                                        return purchase(r).supplier_name.value_or(
                                            QStringLiteral("Unknown / غير معروف"));
                                    }),
            colored(TableColumn::textColumn(QStringLiteral("Product / المنتج"), 160,
                                            [line](int r) {
                                                const PurchaseItem* l = line(r);
                                                return l ? l->ingredient_name : QStringLiteral("-");
                                            }),
                    {}, true),
            lineFigure("Prev Qty / السابقة", [](const PurchaseItem& l) { return l.previous_qty; }),
            colored(lineFigure("Added Qty / المضافة",
                               [](const PurchaseItem& l) { return l.quantity * l.pcs_in_packing; }),
                    [](int) { return green(); }),
            lineFigure("New Qty / الجديدة", [](const PurchaseItem& l) { return l.new_qty; }),
            colored(TableColumn::numberColumn(
                        QStringLiteral("Total Cost / التكلفة"), 120,
                        [purchase](int r) { return money(purchase(r).total_amount); }),
                    {}, true),
            colored(
                TableColumn::numberColumn(
                    QStringLiteral("Paid / المدفوع"), 120,
                    [purchase](int r) { return money(purchase(r).amount_paid); }),
                [](int) { return green(); }, true),
            colored(
                TableColumn::numberColumn(
                    QStringLiteral("Due / المتبقي"), 120,
                    [purchase](int r) { return money(purchase(r).due_amount); }),
                [purchase](int r) { return purchase(r).due_amount > 0 ? red() : Theme::ink(); }),
            TableColumn::textColumn(QStringLiteral("Payment Method / طريقة الدفع"), 130,
                                    [purchase](int r) { return purchase(r).payment_method; }),
        });
        content()->addWidget(_table, 1);
    }

    // Rebuilds the row index together with the report, because the pairs in `_rows` are positions
    // in that report's lists and mean nothing in another one.
    void refresh() override {
        if (!data().purchases || data().purchases == _shown) return;
        _shown = data().purchases;
        _rows.clear();
        for (int p = 0; p < _shown->purchases.size(); ++p) {
            const int lines = static_cast<int>(_shown->purchases.at(p).items.size());
            // The -1 keeps an empty purchase visible as one row. Three purchases with 2, 0 and 1
            // lines give (0,0), (0,1), (1,-1) and (2,0).
            if (lines == 0) _rows.append({p, -1});
            for (int l = 0; l < lines; ++l) _rows.append({p, l});
        }
        // Counts purchases, not table rows: in the example above the card shows 3 while the table
        // has 4 rows.
        _count->setValue(QString::number(_shown->purchases.size()));
        _cost->setValue(money(_shown->totalCost));
        _paid->setValue(money(_shown->totalPaid));
        _due->setValue(money(_shown->totalDue));
        // Comes last, when both `_shown` and `_rows` describe the new report; the callbacks use
        // the two together.
        _table->resetRows(static_cast<int>(_rows.size()));
    }

private:
    std::shared_ptr<const reports::PurchaseReport> _shown;
    QList<std::pair<int, int>> _rows;  // purchase index, line index (-1: none)
    SummaryCard* _count;
    SummaryCard* _cost;
    SummaryCard* _paid;
    SummaryCard* _due;
    DataTable* _table;
};

}  // namespace

namespace reporttabs {

// The classes above are private to this source file, and these functions are the way to create
// them. The plain `new` is balanced by the Qt parent: the ReportTab constructor makes the screen
// the owner of the tab.
ReportTab* inventory(ReportsCenterScreen& screen) {
    return new InventoryTab(screen);
}
ReportTab* profitLoss(ReportsCenterScreen& screen) {
    return new ProfitLossTab(screen);
}
ReportTab* balanceSheet(ReportsCenterScreen& screen) {
    return new BalanceSheetTab(screen);
}
ReportTab* productHistory(ReportsCenterScreen& screen) {
    return new ProductHistoryTab(screen);
}
ReportTab* customers(ReportsCenterScreen& screen) {
    return new CustomersTab(screen);
}
ReportTab* purchases(ReportsCenterScreen& screen) {
    return new PurchasesTab(screen);
}

}  // namespace reporttabs
