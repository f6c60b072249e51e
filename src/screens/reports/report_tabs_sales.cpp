// The tabs over the period's sales: item-wise, customer ledger, VAT, payment modes, expenses,
// invoice-wise, discounts and date-wise.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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

using namespace reportui;
using reports::Tab;

namespace {

QString qty(double value) {
    return StringFormatter::quantity(value);
}

QString stamp(const DateTime& t) {
    return StringFormatter::shortDateTime(t);
}

// Takes the column by value and overwrites both its color and its bold flag, so wrapping a column
// twice keeps the outer settings. Callers pass {} as the color when they want bold text with no
// color function of their own.
TableColumn colored(TableColumn column, std::function<QColor(int)> color, bool bold = false) {
    column.color = std::move(color);
    column.bold = bold;
    return column;
}

// ---- Tab 0 ---------------------------------------------------------------------------------

class ItemWiseTab : public ReportTab {
public:
    // Builds the cards and the column definitions once. No figures are read here: the cell lambdas
    // look at _shown when a cell is asked for, and _shown is null until refresh() stores a report,
    // so the table must have no rows before then.
    explicit ItemWiseTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::ItemWise, QStringLiteral("Item Sales Summaries")) {
        _units =
            new SummaryCard(blue(), Icon::Basket,
                            QStringLiteral("Total Items Sold\nإجمالي الأصناف المباعة"), {}, this);
        _sales = new SummaryCard(green(), Icon::Coin,
                                 QStringLiteral("Total Sales\nإجمالي المبيعات"), {}, this);
        _profit = new SummaryCard(purple(), Icon::TrendUp,
                                  QStringLiteral("Total Profit\nإجمالي الأرباح"), {}, this);
        // The two small profit labels live in a container of their own, which the profit card
        // takes as its extra widget. That way the cash and bank split sits with the total instead
        // of becoming two more cards.
        auto* split = new QWidget(_profit);
        auto* lines = new QVBoxLayout(split);
        lines->setContentsMargins(0, 2, 0, 0);
        lines->setSpacing(0);
        _cashProfit =
            Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("cashProfit"), split);
        _bankProfit =
            Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("bankProfit"), split);
        lines->addWidget(_cashProfit);
        lines->addWidget(_bankProfit);
        _profit->setExtra(split);
        content()->addLayout(cardsRow({_units, _sales, _profit}));

        _table = table(QStringLiteral("itemWiseTable"),
                       QStringLiteral("No items sold in this range"), this);
        // Captures this rather than a report, so the same columns read the new data once refresh()
        // has swapped _shown. The explicit reference return type matters: without it the lambda
        // would copy a whole row for each cell. The column lambdas take their own copy of row
        // because this local is gone when the constructor returns. The index must lie within the
        // current report's rows.
        auto row = [this](int r) -> const reports::ItemSalesRow& { return _shown->rows.at(r); };
        _table->setColumns({
            TableColumn::textColumn(QStringLiteral("Item Name / الاسم"), 200,
                                    [row](int r) { return row(r).name; }),
            TableColumn::numberColumn(QStringLiteral("Sold Qty / الكمية"), 100,
                                      [row](int r) { return qty(row(r).soldQty); }),
            TableColumn::numberColumn(QStringLiteral("Cost / التكلفة"), 120,
                                      [row](int r) { return money(row(r).cost); }),
            TableColumn::numberColumn(QStringLiteral("Sales / المبيعات"), 120,
                                      [row](int r) { return money(row(r).sales); }),
            colored(TableColumn::numberColumn(QStringLiteral("Profit / الربح"), 120,
                                              [row](int r) { return money(row(r).profit()); }),
                    [row](int r) { return signColor(row(r).profit()); }),
        });
        content()->addWidget(_table, 1);
    }

    // Copies the loaded report into the widgets, and returns early if nothing is loaded or this
    // very report is already on show. The test compares pointers, not contents, so new figures
    // must arrive as a new report object; a report changed in place would not be redrawn. While
    // the data is null, the previous figures stay on screen.
    void refresh() override {
        if (!data().itemWise || data().itemWise == _shown) return;
        // _shown has to be set before resetRows() at the end, because the cell lambdas read their
        // values through it.
        _shown = data().itemWise;
        const reports::ItemWiseReport& r = *_shown;
        // The total is formatted with no decimals, while the quantity column of the table goes
        // through qty(), so fractional quantities can look different in the two places.
        _units->setValue(StringFormatter::fixed(r.totalQty, 0) + QStringLiteral(" Units"));
        _sales->setValue(money(r.totalSales));
        _profit->setValue(money(r.totalProfit()));
        // The line mixes Latin text, Arabic text and an amount, and bidirectional layout can move
        // such pieces around. The amount is therefore appended first and the finished string is
        // passed to the formatter as a whole.
        _cashProfit->setText(StringFormatter::keepColumnsInOrder(
            QStringLiteral("• Cash Profit / نقدية: ") + money(r.cashProfit)));
        _bankProfit->setText(StringFormatter::keepColumnsInOrder(
            QStringLiteral("• Bank Profit / بنك: ") + money(r.bankProfit)));
        // Comes last, when the cards and _shown already belong to the new report, and gives the
        // table that report's row count so that row indexes stay within rows.
        _table->resetRows(static_cast<int>(r.rows.size()));
    }

private:
    // Shares ownership of the report, so the rows behind the table stay alive even after the
    // screen's data has moved on to another report. It also serves as the marker for what has
    // already been drawn.
    std::shared_ptr<const reports::ItemWiseReport> _shown;
    SummaryCard* _units;
    SummaryCard* _sales;
    SummaryCard* _profit;
    QLabel* _cashProfit;
    QLabel* _bankProfit;
    DataTable* _table;
};

// ---- Tab 1 ---------------------------------------------------------------------------------

class CustomerLedgerTab : public ReportTab {
public:
    // Lays out two alternative bodies under the picker, a notice and a details panel, and
    // refresh() shows one of them depending on whether a customer is selected.
    explicit CustomerLedgerTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::CustomerLedger, QStringLiteral("Ledger History")) {
        // The picker stands above the heading.
        _pickerRow = new QVBoxLayout;
        // The picker gets a small layout of its own, so that _makePicker() can delete and recreate
        // it and the new one lands in the same place above the heading. The layout must exist
        // before the first _makePicker() call, which adds to it.
        column()->insertLayout(0, _pickerRow);
        _makePicker();

        _notice = Kit::label(QStringLiteral("Select a customer above to view ledger"),
                             Kit::TextRole::Empty, QStringLiteral("customerLedgerNotice"), this);
        _notice->setAlignment(Qt::AlignCenter);
        content()->addWidget(_notice, 1);
        // The cards and the table share this one parent, so a single setVisible() call in
        // refresh() hides or shows them together.
        _details = new QWidget(this);
        auto* details = new QVBoxLayout(_details);
        details->setContentsMargins(0, 0, 0, 0);
        details->setSpacing(14);
        _count = new SummaryCard(blue(), Icon::Receipt,
                                 QStringLiteral("Total Invoices\nإجمالي الفواتير"), {}, _details);
        _spent = new SummaryCard(green(), Icon::Coin,
                                 QStringLiteral("Total Spent\nإجمالي المشتريات"), {}, _details);
        _limit = new SummaryCard(purple(), Icon::Wallet,
                                 QStringLiteral("Credit Limit\nالحد الائتماني"), {}, _details);
        details->addLayout(cardsRow({_count, _spent, _limit}));
        _table = table(QStringLiteral("customerLedgerTable"),
                       QStringLiteral("No transactions recorded in this range"), _details);
        auto row = [this](int r) -> const reports::InvoiceRow& { return _shown->rows.at(r); };
        _table->setColumns({
            colored(TableColumn::textColumn(QStringLiteral("Invoice ID / رقم الفاتورة"), 130,
                                            [row](int r) {
                                                return QStringLiteral("Invoice #_") +
                                                       QString::number(row(r).id);
                                            }),
                    {}, true),
            TableColumn::textColumn(QStringLiteral("Date & Time / التاريخ والوقت"), 150,
                                    [row](int r) { return stamp(row(r).createdAt); }),
            TableColumn::textColumn(
                QStringLiteral("Method / طريقة الدفع"), 120,
                [row](int r) { return row(r).paymentMethod.value_or(QStringLiteral("N/A")); }),
            colored(
                TableColumn::numberColumn(QStringLiteral("Total Amount / الإجمالي"), 130,
                                          [row](int r) { return money(row(r).total); }),
                [](int) { return yellow(); }, true),
        });
        details->addWidget(_table, 1);
        content()->addWidget(_details, 1);
    }

    // A ledger belongs to one customer, so there is nothing to load until an id has been selected.
    bool needsData() const override { return _screen.selectedCustomerId.has_value(); }

    // Forgets the drawn report, so the next one loaded counts as new and refresh() fills the cards
    // and the table again. The picker is rebuilt because its initial entry is handed over at
    // construction and has to match the current selection.
    void reset() override {
        _shown.reset();
        _makePicker();
    }

    void refresh() override {
        // Done before any early return, so the picker offers the current customers even while no
        // one is selected or no ledger is loaded.
        _picker->setItems(_state.customers);
        const bool chosen = _screen.selectedCustomerId.has_value();
        heading()->setVisible(chosen);
        _notice->setVisible(!chosen);
        _details->setVisible(chosen);
        // From here on selectedCustomerId holds a value. The search below depends on that: two
        // empty optionals compare equal, so without this return a customer lacking an id would
        // match an empty selection.
        if (!chosen) return;
        // The credit limit follows the cached customers; the invoices the loaded period.
        std::optional<Customer> customer;
        for (const Customer& c : _state.customers) {
            if (c.id == _screen.selectedCustomerId) {
                customer = c;
                break;
            }
        }
        // Set before the check for an unchanged report, so an edited limit appears without a new
        // ledger being loaded. If the selected id is not among the cached customers, the card
        // shows an amount of 0.
        _limit->setValue(money(customer ? customer->credit_limit : 0.0));
        // The customer-dependent parts are up to date by now; the rest depends on the report alone
        // and is skipped if that is missing or already drawn.
        if (!data().customerLedger || data().customerLedger == _shown) return;
        _shown = data().customerLedger;
        // The invoice count is the number of rows in the table, as the ledger has one row per
        // invoice, whereas the amount spent is taken from the report's own total.
        _count->setValue(QString::number(_shown->rows.size()));
        _spent->setValue(money(_shown->totalSpent));
        _table->resetRows(static_cast<int>(_shown->rows.size()));
    }

private:
    // Replaces the picker with a new one whose initial entry follows the selected id. It runs from
    // the constructor and from reset(), and so relies on _picker being null the first time, when
    // delete does nothing. Later calls destroy the old widget, and Qt then drops it from
    // _pickerRow.
    void _makePicker() {
        delete _picker;
        std::optional<Customer> initial;
        if (_screen.selectedCustomerId) {
            // Stands in when an id is selected but no cached customer carries it; the loop below
            // replaces it as soon as it finds a match. With no selection, initial stays empty and
            // the picker starts without a customer.
            Customer placeholder{QString(), DateTime()};
            placeholder.credit_limit = 5000;
            initial = placeholder;
            for (const Customer& c : _state.customers) {
                if (c.id == _screen.selectedCustomerId) {
                    initial = c;
                    break;
                }
            }
        }
        _picker = new AppTypeAheadField<Customer>(
            _state.customers, QStringLiteral("Select Customer / اختر عميل"),
            [](const Customer& c) {
                return c.name + QStringLiteral(" (") + c.phone.value_or(QString()) + u')';
            },
            [this](const Customer& c) {
                // The id is optional, and reading an empty one is undefined, so a customer without
                // an id is ignored. The choice goes to the screen, which holds the selection; this
                // tab picks it up from there in refresh().
                if (c.id) _screen.selectCustomer(*c.id);
            },
            initial, this);
        _picker->setObjectName(QStringLiteral("customerLedgerPicker"));
        _pickerRow->addWidget(_picker);
    }

    // Null before the first ledger and after reset(); in both cases the next loaded report differs
    // from it and gets drawn.
    std::shared_ptr<const reports::CustomerLedgerReport> _shown;
    QVBoxLayout* _pickerRow;
    // Must start as null because _makePicker() deletes the current picker before it creates one,
    // and the constructor already calls it.
    AppTypeAheadField<Customer>* _picker = nullptr;
    QLabel* _notice;
    QWidget* _details;
    SummaryCard* _count;
    SummaryCard* _spent;
    SummaryCard* _limit;
    DataTable* _table;
};

// ---- Tab 2 ---------------------------------------------------------------------------------

// One VAT tile: its title, the taxable base and the VAT.
class VatTile : public QWidget {
public:
    // The output flag decides two things that have to agree: the tone of the VAT figure, set once
    // here, and its plus or minus sign, which set() adds each time. Captions fill the left column
    // and values the right, under a title that spans both.
    VatTile(const QString& title, bool output, QWidget* parent) : QWidget(parent), _output(output) {
        setObjectName(QStringLiteral("reportPanel"));
        Kit::setCardKind(this, Kit::CardKind::Frame);
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(16, 12, 16, 12);
        grid->addWidget(Kit::label(title, Kit::TextRole::Bold, {}, this), 0, 0, 1, 2);
        grid->addWidget(Kit::label(QStringLiteral("Taxable Base Amount / المبلغ الخاضع للضريبة"),
                                   Kit::TextRole::Caption, {}, this),
                        1, 0);
        grid->addWidget(Kit::label(QStringLiteral("VAT Amount (5%) / قيمة الضريبة المضافة"),
                                   Kit::TextRole::Caption, {}, this),
                        2, 0);
        base = Kit::label(QString(), Kit::TextRole::Bold, {}, this);
        vat = Kit::label(QString(), Kit::TextRole::Bold, {}, this);
        Kit::setTone(vat, output ? Kit::Tone::Positive : Kit::Tone::Negative);
        for (QLabel* l : {base, vat}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(base, 1, 1);
        grid->addWidget(vat, 2, 1);
    }
    // The sign in front of the VAT comes from the side the tile stands for, not from the amount.
    // An amount of 50 is shown with a plus on the output tile and with a minus on the input tile.
    // It is formatted by Money::aed, while the taxable base goes through money().
    void set(double taxable, double amount) {
        base->setText(money(taxable));
        vat->setText((_output ? QStringLiteral("+") : QStringLiteral("-")) + Money::aed(amount));
    }
    QLabel* base;
    QLabel* vat;

private:
    bool _output;
};

// Sets output VAT against input VAT, shows the net below and lists the transactions behind them.
// Some of its text depends on the app language, so unlike the other tabs here its refresh() still
// has work to do when the report has not changed.
class VatTab : public ReportTab {
public:
    explicit VatTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::Vat, QStringLiteral("UAE VAT 5% Report / تقرير الضريبة")) {
        _output =
            new VatTile(QStringLiteral("Output VAT (Sales) / ضريبة المخرجات للمبيعات"), true, this);
        _input = new VatTile(QStringLiteral("Input VAT (Purchases & Expenses) / ضريبة المدخلات "
                                            "للمشتريات"),
                             false, this);
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(12);
        tiles->addWidget(_output, 1);
        tiles->addWidget(_input, 1);
        content()->addLayout(tiles);
        auto* net = new QHBoxLayout;
        net->addWidget(Kit::label(QStringLiteral("Net VAT Payable (Refundable) / صافي الضريبة "
                                                 "المستحقة"),
                                  Kit::TextRole::Bold, {}, this),
                       1);
        _net = Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("vatNet"), this);
        net->addWidget(_net);
        content()->addLayout(net);
        _breakdown =
            Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("vatBreakdown"), this);
        content()->addWidget(_breakdown);

        _table = table(QStringLiteral("vatTable"), QStringLiteral("No transactions in this range"),
                       this);
        auto row = [this](int r) -> const reports::VatTransaction& { return _shown->rows.at(r); };
        // Used for both the type and the VAT column, so the two match within a row. Sales are
        // green and purchases blue; expenses leave the switch and get orange from the final
        // return, as would a value outside the enum. With no default label, a compiler that checks
        // enum switches can point out a newly added kind.
        auto color = [row](int r) {
            switch (row(r).kind) {
                case reports::VatTransaction::Kind::Sale:
                    return green();
                case reports::VatTransaction::Kind::Purchase:
                    return blue();
                case reports::VatTransaction::Kind::Expense:
                    break;
            }
            return orange();
        };
        _table->setColumns({
            colored(TableColumn::textColumn(QStringLiteral("Type / النوع"), 110,
                                            [this, row](int r) { return _typeLabel(row(r).kind); }),
                    color, true),
            colored(TableColumn::textColumn(QStringLiteral("Reference / المرجع"), 170,
                                            [row](int r) { return reports::vatReference(row(r)); }),
                    {}, true),
            TableColumn::textColumn(QStringLiteral("Date & Time / التاريخ والوقت"), 150,
                                    [row](int r) { return stamp(row(r).date); }),
            TableColumn::numberColumn(QStringLiteral("Taxable / الخاضع للضريبة"), 130,
                                      [row](int r) { return money(row(r).taxable); }),
            colored(TableColumn::numberColumn(QStringLiteral("VAT (5%) / الضريبة"), 110,
                                              [row](int r) { return money(row(r).vat); }),
                    color),
            colored(TableColumn::numberColumn(QStringLiteral("Total Amount / الإجمالي"), 130,
                                              [row](int r) { return money(row(r).total); }),
                    {}, true),
        });
        content()->addWidget(_table, 1);
    }

    void refresh() override {
        // Runs ahead of the null check, so this heading has its text, in the current language,
        // even before a VAT report has been loaded.
        _breakdown->setText(Kit::pick(_state,
                                      QStringLiteral("VAT Transaction Breakdown / تفاصيل "
                                                     "المعاملات"),
                                      QStringLiteral("تفاصيل معاملات ضريبة القيمة المضافة")));
        if (!data().vat) return;
        // A new report redraws the tiles, the net and the row count. The same report needs no new
        // figures and takes the else branch.
        if (data().vat != _shown) {
            _shown = data().vat;
            const reports::VatReport& r = *_shown;
            _output->set(r.taxableSales(), r.outputVat);
            _input->set(r.taxablePurchases(), r.inputVat());
            _net->setText(money(r.netVat()));
            // The tone is seen from the business's side: a net of 200 is owed and gets the
            // negative tone, while -50 is refundable and gets the positive one. Exactly 0 falls on
            // the negative side.
            Kit::setTone(_net, r.netVat() >= 0 ? Kit::Tone::Negative : Kit::Tone::Positive);
            _table->resetRows(static_cast<int>(r.rows.size()));
        } else {
            _table->refreshRows();  // the type labels follow the language
        }
    }

private:
    // Asks for the language on each call instead of remembering it, which is what lets
    // refreshRows() pick up a language switch.
    QString _typeLabel(reports::VatTransaction::Kind kind) const {
        return reports::vatTypeLabel(kind, _state.language());
    }

    std::shared_ptr<const reports::VatReport> _shown;
    VatTile* _output;
    VatTile* _input;
    QLabel* _net;
    QLabel* _breakdown;
    DataTable* _table;
};

// ---- Tab 3 ---------------------------------------------------------------------------------

class PaymentModesTab : public ReportTab {
public:
    // Unlike the other tables in these tabs, this one has a fixed set of rows: cash, card and
    // their total. The cell lambdas therefore choose a field by row index instead of looking up a
    // row object.
    explicit PaymentModesTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::PaymentModes,
                    QStringLiteral("Payment Methods Split Summary / ملخص طرق الدفع")) {
        _cash = new SummaryCard(green(), Icon::Coin,
                                QStringLiteral("Cash Collection\nالتحصيل النقدي"), {}, this);
        _card = new SummaryCard(blue(), Icon::Wallet,
                                QStringLiteral("Card Collection\nالتحصيل البنكي"), {}, this);
        _total = new SummaryCard(purple(), Icon::TrendUp,
                                 QStringLiteral("Total Revenue\nإجمالي الدخل"), {}, this);
        content()->addLayout(cardsRow({_cash, _card, _total}));
        _table = table(QStringLiteral("paymentModesTable"), QString(), this);
        // Static storage is needed because the first column's lambda reads the array long after
        // the constructor has returned, and it captures nothing. The order is a contract with the
        // two number columns: index 0 is cash, 1 is card and 2 is the total.
        static const char* const kModes[] = {"Cash Drawer Collection / الإيراد النقدي",
                                             "Bank / Card Collection / إيراد البطاقة",
                                             "Total Collection / إجمالي المقبوضات"};
        _table->setColumns({
            TableColumn::textColumn(QStringLiteral("Payment Mode / طريقة الدفع"), 240,
                                    [](int r) { return QString::fromUtf8(kModes[r]); }),
            TableColumn::numberColumn(
                QStringLiteral("Total Collection / مجموع التحصيل"), 160,
                [this](int r) {
                    // Any index other than 0 or 1 falls through to the total, so a further payment
                    // mode would need its own case here as well as a new entry in kModes.
                    return money(r == 0 ? _shown->cash : r == 1 ? _shown->card : _shown->total());
                }),
            TableColumn::numberColumn(
                QStringLiteral("Share (%) / النسبة"), 120,
                [this](int r) {
                    // The total row's share is a fixed text, so it reads 100.0% even if nothing
                    // was collected or if the two rounded shares above do not add up exactly.
                    if (r == 2) return QStringLiteral("100.0%");
                    return StringFormatter::fixed(
                               r == 0 ? _shown->cashShare() : _shown->cardShare(), 1) +
                           u'%';
                }),
        });
        content()->addWidget(_table, 1);
    }

    void refresh() override {
        if (!data().paymentModes || data().paymentModes == _shown) return;
        _shown = data().paymentModes;
        _cash->setValue(money(_shown->cash));
        _card->setValue(money(_shown->card));
        _total->setValue(money(_shown->total()));
        // The count must equal the number of entries in kModes, since the first column indexes
        // that array without a bounds check. All three rows appear even for a period with no
        // collections.
        _table->resetRows(3);
    }

private:
    std::shared_ptr<const reports::SalesCollections> _shown;
    SummaryCard* _cash;
    SummaryCard* _card;
    SummaryCard* _total;
    DataTable* _table;
};

// ---- Tab 4 ---------------------------------------------------------------------------------

class ExpensesTab : public ReportTab {
public:
    // Shows one table row per expense category, with the category's amount and its share, below
    // cards for the whole period.
    explicit ExpensesTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::Expenses, QStringLiteral("Expenses Summaries by Category")) {
        _count = new SummaryCard(blue(), Icon::Receipt,
                                 QStringLiteral("Total Logged Expenses\nعدد المصاريف المسجلة"), {},
                                 this);
        _total =
            new SummaryCard(red(), Icon::TrendDown,
                            QStringLiteral("Total Period Expenses\nإجمالي المصروفات"), {}, this);
        content()->addLayout(cardsRow({_count, _total}));
        _table = table(QStringLiteral("expensesTable"),
                       QStringLiteral("No expenses logged in this range"), this);
        auto row = [this](int r) -> const reports::ExpenseCategoryRow& {
            return _shown->rows.at(r);
        };
        // Rows carry a category id, which is turned into a name when the cell is read. The amount
        // column ignores the row index for its color, so each amount is yellow whatever its size.
        _table->setColumns({
            TableColumn::textColumn(
                QStringLiteral("Expense Category / تصنيف المصروف"), 220,
                [row](int r) { return reports::expenseCategoryName(row(r).categoryId); }),
            colored(
                TableColumn::numberColumn(QStringLiteral("Amount / المبلغ"), 140,
                                          [row](int r) { return money(row(r).amount); }),
                [](int) { return yellow(); }, true),
            TableColumn::numberColumn(
                QStringLiteral("Share (%) / النسبة"), 110,
                [this, row](int r) {
                    // A share needs both the row and the report it belongs to, which is why this
                    // lambda captures this as well as row.
                    return StringFormatter::fixed(_shown->shareOf(row(r)), 1) + u'%';
                }),
        });
        content()->addWidget(_table, 1);
    }

    void refresh() override {
        if (!data().expenses || data().expenses == _shown) return;
        _shown = data().expenses;
        // Taken from the report and not from the number of rows, because rows are grouped: 12
        // expenses in 3 categories show 12 on the card above a table of 3 rows.
        _count->setValue(QString::number(_shown->expenseCount));
        _total->setValue(money(_shown->total));
        _table->resetRows(static_cast<int>(_shown->rows.size()));
    }

private:
    std::shared_ptr<const reports::ExpensesReport> _shown;
    SummaryCard* _count;
    SummaryCard* _total;
    DataTable* _table;
};

// ---- Tab 5 ---------------------------------------------------------------------------------

QString orderTypeLabel(const reports::InvoiceRow& o) {
    // The comparison is exact and case-sensitive, so the stored order type must be spelled just
    // like this to get its table number. Table 5 gives "Dine-In (Table 5)", and a missing number
    // gives "Dine-In (Table N/A)". Delivery orders get the customer name in the same way, and any
    // other type is returned unchanged.
    if (o.orderType == u"Dine-In") {
        return o.orderType + QStringLiteral(" (Table ") +
               o.tableNumber.value_or(QStringLiteral("N/A")) + u')';
    }
    if (o.orderType == u"Delivery") {
        return o.orderType + QStringLiteral(" (Customer: ") +
               o.customerName.value_or(QStringLiteral("N/A")) + u')';
    }
    return o.orderType;
}

class InvoiceWiseTab : public ReportTab {
public:
    // Lists each invoice of the report as a row, with cards above for the count, the sales and the
    // cash and card parts. The cards read the report's collections summary and the table reads its
    // rows.
    explicit InvoiceWiseTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::InvoiceWise,
                    QStringLiteral("Invoice Sales Report / تقرير فواتير المبيعات")) {
        _count = new SummaryCard(blue(), Icon::Receipt,
                                 QStringLiteral("Total Invoices\nإجمالي الفواتير"), {}, this);
        _sales = new SummaryCard(purple(), Icon::TrendUp,
                                 QStringLiteral("Total Sales\nإجمالي المبيعات"), {}, this);
        _cash = new SummaryCard(green(), Icon::Coin,
                                QStringLiteral("Cash Collection\nالتحصيل النقدي"), {}, this);
        _card = new SummaryCard(amber(), Icon::Wallet,
                                QStringLiteral("Card Collection\nالتحصيل البنكي"), {}, this);
        content()->addLayout(cardsRow({_count, _sales, _cash, _card}));
        _table = table(QStringLiteral("invoiceWiseTable"),
                       QStringLiteral("No invoices in this range"), this);
        auto row = [this](int r) -> const reports::InvoiceRow& { return _shown->rows.at(r); };
        _table->setColumns({
            TableColumn::textColumn(
                QStringLiteral("Invoice ID / رقم الفاتورة"), 120,
                [row](int r) { return QStringLiteral("Invoice #") + QString::number(row(r).id); }),
            TableColumn::textColumn(QStringLiteral("Date & Time / التاريخ والوقت"), 150,
                                    [row](int r) { return stamp(row(r).createdAt); }),
            TableColumn::textColumn(QStringLiteral("Order Type / نوع الطلب"), 200,
                                    [row](int r) { return orderTypeLabel(row(r)); }),
            TableColumn::textColumn(
                QStringLiteral("Payment Method / طريقة الدفع"), 130,
                [row](int r) { return row(r).paymentMethod.value_or(QStringLiteral("N/A")); }),
            TableColumn::numberColumn(QStringLiteral("Total Amount / الإجمالي"), 130,
                                      [row](int r) { return money(row(r).total); }),
        });
        content()->addWidget(_table, 1);
    }

    void refresh() override {
        if (!data().invoiceWise || data().invoiceWise == _shown) return;
        _shown = data().invoiceWise;
        // This reference points into the report held by _shown, so it has to be taken after the
        // assignment above, which may release the previous report.
        const reports::SalesCollections& c = _shown->collections;
        _count->setValue(QString::number(c.invoiceCount));
        _sales->setValue(money(c.totalSales));
        _cash->setValue(money(c.cash));
        _card->setValue(money(c.card));
        _table->resetRows(static_cast<int>(_shown->rows.size()));
    }

private:
    std::shared_ptr<const reports::InvoiceWiseReport> _shown;
    SummaryCard* _count;
    SummaryCard* _sales;
    SummaryCard* _cash;
    SummaryCard* _card;
    DataTable* _table;
};

// ---- Tab 9 ---------------------------------------------------------------------------------

class DiscountTab : public ReportTab {
public:
    // Splits discounts into those given on the whole invoice and those given on items, both on the
    // cards and per row, with a combined figure beside them.
    explicit DiscountTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::Discount, QStringLiteral("Discount Report / تقرير الخصومات")) {
        _count = new SummaryCard(blue(), Icon::Receipt,
                                 QStringLiteral("Total Invoices\nعدد الفواتير"), {}, this);
        _global = new SummaryCard(orange(), Icon::Tag,
                                  QStringLiteral("Global Discount\nالخصم العام"), {}, this);
        _item = new SummaryCard(amber(), Icon::Tag, QStringLiteral("Item Discount\nخصم الأصناف"),
                                {}, this);
        _grand = new SummaryCard(red(), Icon::TrendDown,
                                 QStringLiteral("Grand Total Discount\nإجمالي الخصومات"), {}, this);
        content()->addLayout(cardsRow({_count, _global, _item, _grand}));
        _table = table(QStringLiteral("discountTable"),
                       QStringLiteral("No discount records in range / لا توجد سجلات خصومات"), this);
        auto row = [this](int r) -> const reports::DiscountRow& { return _shown->rows.at(r); };
        _table->setColumns({
            colored(TableColumn::textColumn(QStringLiteral("Invoice Ref / المرجع"), 110,
                                            [row](int r) {
                                                return QStringLiteral("Order #") +
                                                       QString::number(row(r).id);
                                            }),
                    {}, true),
            TableColumn::textColumn(QStringLiteral("Date / التاريخ"), 140,
                                    [row](int r) { return stamp(row(r).createdAt); }),
            TableColumn::textColumn(QStringLiteral("Customer / العميل"), 150,
                                    [row](int r) {
                                        // An invoice with no customer name is listed as a guest,
                                        // so the cell is not left blank.
                                        return row(r).customerName.value_or(
                                            QStringLiteral("Guest / عميل سفري"));
                                    }),
            TableColumn::numberColumn(
                QStringLiteral("Original Subtotal / المجموع"), 140,
                [row](int r) { return money(row(r).subtotalBeforeDiscounts); }),
            colored(
                TableColumn::numberColumn(QStringLiteral("Global Discount / خصم عام"), 130,
                                          [row](int r) { return money(row(r).globalDiscount); }),
                [](int) { return orange(); }),
            colored(TableColumn::numberColumn(QStringLiteral("Item Discount / خصم الأصناف"), 130,
                                              [row](int r) { return money(row(r).itemDiscount); }),
                    [](int) { return orange(); }),
            colored(
                TableColumn::numberColumn(QStringLiteral("Total Discount / إجمالي الخصم"), 140,
                                          [row](int r) { return money(row(r).totalDiscount()); }),
                [](int) { return red(); }, true),
            colored(
                TableColumn::numberColumn(QStringLiteral("Paid / المدفوع"), 120,
                                          [row](int r) { return money(row(r).paid); }),
                [](int) { return green(); }, true),
        });
        // The table goes in through panel() and not directly, so the stretch of 1 applies to the
        // returned widget, which takes the height the cards leave over.
        content()->addWidget(panel(_table, this), 1);
    }

    void refresh() override {
        if (!data().discounts || data().discounts == _shown) return;
        _shown = data().discounts;
        // The count comes from the report's own field and not from the number of table rows, so
        // the two need not be equal.
        _count->setValue(QString::number(_shown->invoiceCount));
        _global->setValue(money(_shown->globalDiscount));
        _item->setValue(money(_shown->itemDiscount));
        // Both this card and the table's total column call a method that supplies the combined
        // discount; neither adds the two parts up here.
        _grand->setValue(money(_shown->grandTotalDiscount()));
        _table->resetRows(static_cast<int>(_shown->rows.size()));
    }

private:
    std::shared_ptr<const reports::DiscountReport> _shown;
    SummaryCard* _count;
    SummaryCard* _global;
    SummaryCard* _item;
    SummaryCard* _grand;
    DataTable* _table;
};

// ---- Tab 13 --------------------------------------------------------------------------------

class DateWiseTab : public ReportTab {
public:
    // The one tab here with no cards: each row is a day, and its figures spread across the
    // columns.
    explicit DateWiseTab(ReportsCenterScreen& screen)
        : ReportTab(screen, Tab::DateWise,
                    QStringLiteral("Date-Wise Sale Summary / تقرير المبيعات اليومية")) {
        _table = table(QStringLiteral("dateWiseTable"),
                       QStringLiteral("No data in range / لا يوجد بيانات"), this);
        auto row = [this](int r) -> const reports::DateWiseRow& { return _shown->rows.at(r); };
        // Makes a money column from a title and a pointer to a field. With &R::vat, the cell in
        // row 2 shows money(row(2).vat). It accepts plain double fields only, so a figure computed
        // by a method would need a column written out by hand. The inner lambda copies row and
        // field, as both are locals that are gone by the time cells are read.
        auto figure = [row](const char* title, double reports::DateWiseRow::*field) {
            return TableColumn::numberColumn(QString::fromUtf8(title), 120,
                                             [row, field](int r) { return money(row(r).*field); });
        };
        using R = reports::DateWiseRow;
        _table->setColumns({
            colored(
                TableColumn::textColumn(QStringLiteral("Date / التاريخ"), 110,
                                        [row](int r) { return StringFormatter::date(row(r).day); }),
                {}, true),
            figure("Total Sales / المبيعات", &R::totalSales),
            colored(
                figure("Gross Profit / الربح", &R::grossProfit),
                [row](int r) { return signColor(row(r).grossProfit); }, true),
            figure("Cash Profit / ربح النقدية", &R::cashProfit),
            figure("Bank Profit / ربح البنك", &R::bankProfit),
            figure("Cash Sales / مبيعات النقدية", &R::cashSales),
            figure("Bank Sales / مبيعات البنك", &R::bankSales),
            colored(figure("Expenses / المصاريف", &R::expenses), [](int) { return red(); }),
            figure("VAT / الضريبة", &R::vat),
            figure("Discount / الخصم", &R::discount),
        });
        content()->addWidget(panel(_table, this), 1);
    }

    void refresh() override {
        // There are no cards to fill, so drawing a new report comes down to storing it and
        // resizing the table; the columns then read it through _shown.
        if (!data().dateWise || data().dateWise == _shown) return;
        _shown = data().dateWise;
        _table->resetRows(static_cast<int>(_shown->rows.size()));
    }

private:
    std::shared_ptr<const reports::DateWiseReport> _shown;
    DataTable* _table;
};

}  // namespace

namespace reporttabs {

// The tab classes sit in an unnamed namespace, so other source files cannot name them and create
// them through these functions, seeing just the ReportTab base. Each call builds a new tab and
// keeps no pointer to it, so the caller should hold on to the result instead of calling again.
ReportTab* itemWise(ReportsCenterScreen& screen) {
    return new ItemWiseTab(screen);
}
ReportTab* customerLedger(ReportsCenterScreen& screen) {
    return new CustomerLedgerTab(screen);
}
ReportTab* vat(ReportsCenterScreen& screen) {
    return new VatTab(screen);
}
ReportTab* paymentModes(ReportsCenterScreen& screen) {
    return new PaymentModesTab(screen);
}
ReportTab* expenses(ReportsCenterScreen& screen) {
    return new ExpensesTab(screen);
}
ReportTab* invoiceWise(ReportsCenterScreen& screen) {
    return new InvoiceWiseTab(screen);
}
ReportTab* discounts(ReportsCenterScreen& screen) {
    return new DiscountTab(screen);
}
// A further tab follows the same pattern: a class in the unnamed namespace above and a function
// here that returns it as a ReportTab.
ReportTab* dateWise(ReportsCenterScreen& screen) {
    return new DateWiseTab(screen);
}

}  // namespace reporttabs
