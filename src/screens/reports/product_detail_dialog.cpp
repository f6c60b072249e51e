/*
 * Shows one product's sales and purchases over a period in a dialog that opens before its data has
 * arrived. openFor starts the query on the reports worker and returns; the stacked pages begin
 * with a spinner, and the result then goes to _show, which fills both tabs, or an exception goes
 * to _fail, which shows its text. _show copies the result into _movements, and the table columns
 * read their cells from that copy by row index. The copy therefore has to stay in place for as
 * long as the tables are in use.
 */
#include "product_detail_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "report_ui.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/data_table.h"
#include "widgets/kit.h"
#include "widgets/spinner.h"
#include "widgets/summary_card.h"
#include "widgets/theme.h"

using namespace reportui;

namespace {
// Least width, in pixels, that makePage gives the table view in both tabs.
constexpr int kTableWidth = 650;
}  // namespace

// Returns without waiting for the query, so header() first gives the name passed in and details()
// is empty. The dialog deletes itself on closing: the caller must not delete it, nor use the
// pointer after that.
ProductDetailDialog* ProductDetailDialog::openFor(QWidget* anyWidgetInWindow, AppState& state,
                                                  qint64 itemId, const QString& name,
                                                  const reports::ReportPeriod& period) {
    auto* dialog = new ProductDetailDialog(anyWidgetInWindow, name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // Both times are copied out because the worker's function can run after this method has
    // returned, when the period reference may no longer be valid.
    const DateTime from = period.from(), to = period.to();
    onFinished(state.onReportsWorker([itemId, from, to] {
        return DatabaseHelper::instance().getProductMovements(itemId, from, to);
    }),
               dialog, [dialog](auto done) {
                   try {
                       // result() rethrows an exception from the worker, so a failed query ends in
                       // the catch below. An exception thrown inside _show ends there too and
                       // leads to the failure page.
                       dialog->_show(done.result());
                   } catch (const std::exception& e) {
                       qWarning().noquote()
                           << "Error loading product history: " + Kit::errorText(e);
                       dialog->_fail(Kit::errorText(e));
                   }
               });
    return dialog;
}

ProductDetailDialog::ProductDetailDialog(QWidget* anyWidgetInWindow, const QString& name)
    : CardDialog(anyWidgetInWindow, true, 900) {
    setObjectName(QStringLiteral("productDetailDialog"));
    if (QWidget* window = anyWidgetInWindow->window()) {
        // The height is 85 percent of the window's but at least 360, the width the window's less
        // 80, held between 480 and 900: a window of 1000 by 700 gives 900 by 595, one of 500 by
        // 400 gives 480 by 360. Multiplying before dividing matters, as 85 / 100 alone is 0 in
        // whole numbers.
        card()->setFixedHeight(qMax(360, window->height() * 85 / 100));
        card()->setFixedWidth(qMin(900, qMax(480, window->width() - 80)));
    }
    auto* layout = cardLayout();
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    _title = Kit::label(name, Kit::TextRole::Heading, QStringLiteral("productDetailTitle"), card());
    _details =
        Kit::label(QString(), Kit::TextRole::Muted, QStringLiteral("productDetailInfo"), card());
    titles->addWidget(_title);
    titles->addWidget(_details);
    head->addLayout(titles, 1);
    auto* close = Kit::iconButton(Icon::Close, QStringLiteral("Close / إغلاق"),
                                  QStringLiteral("productDetailClose"), card());
    connect(close, &QToolButton::clicked, this, &CardDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);

    _pages = new QStackedWidget(card());
    auto* loading = new QWidget(_pages);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new Spinner(Theme::primary(), 36, loading), 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    _failure =
        Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("productDetailFailure"), _pages);
    _failure->setAlignment(Qt::AlignCenter);

    _tabs = new QTabWidget(_pages);
    _tabs->setObjectName(QStringLiteral("productDetailTabs"));
    // Stacks a row of cards above a table. The table was created as a child of the card and
    // becomes a child of the page here, so it is shown and destroyed with its tab.
    auto makePage = [this](QList<SummaryCard*> cards, DataTable* table) {
        auto* page = new QWidget(_tabs);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 12, 0, 0);
        column->addLayout(cardsRow(cards));
        table->setParent(page);
        table->view()->setMinimumWidth(kTableWidth);
        column->addWidget(table, 1);
        return page;
    };
    // _show fills the cards by index, so their order is fixed: quantity, amount, profit here, and
    // quantity, amount in the purchase list below.
    _salesCards = {
        new SummaryCard(blue(), Icon::Basket,
                        QStringLiteral("Total Sold Qty\nإجمالي الكمية المباعة")),
        new SummaryCard(green(), Icon::Coin,
                        QStringLiteral("Total Sales Amount\nإجمالي قيمة المبيعات")),
        new SummaryCard(green(), Icon::TrendUp, QStringLiteral("Net Profit\nصافي الأرباح")),
    };
    _purchaseCards = {
        new SummaryCard(amber(), Icon::Inventory,
                        QStringLiteral("Total Purchased Qty\nإجمالي الكمية المشتراة")),
        new SummaryCard(orange(), Icon::Wallet,
                        QStringLiteral("Total Purchase Amount\nإجمالي قيمة المشتريات")),
    };
    _sales = table(QStringLiteral("productDetailSales"),
                   QStringLiteral("No sales recorded in this range / لا يوجد مبيعات"), card());
    _purchases =
        table(QStringLiteral("productDetailPurchases"),
              QStringLiteral("No purchases recorded in this range / لا يوجد مشتريات"), card());
    // Both titles stay empty until _show, because they carry the line counts; the spinner page is
    // in front until then.
    _tabs->addTab(makePage(_salesCards, _sales), QString());
    _tabs->addTab(makePage(_purchaseCards, _purchases), QString());

    // A stacked widget shows the first page added to it, so the spinner has to go in first.
    _pages->addWidget(loading);
    _pages->addWidget(_failure);
    _pages->addWidget(_tabs);
    layout->addWidget(_pages, 1);
}

QString ProductDetailDialog::header() const {
    return _title->text();
}

QString ProductDetailDialog::details() const {
    return _details->text();
}

QString ProductDetailDialog::failure() const {
    // Judged by the page in front, so the result is empty both while loading and after a
    // successful load.
    return _pages->currentWidget() == _failure ? _failure->text() : QString();
}

QString ProductDetailDialog::_unit() const {
    // Pcs serves both before a result has arrived and for a product that the result holds no
    // catalogue entry for; the details line in _show spells out the same word for the second case.
    return _movements && _movements->item ? _movements->item->unit : QStringLiteral("Pcs");
}

void ProductDetailDialog::_fail(const QString& error) {
    _failure->setText(QStringLiteral("Could not load this product's history / تعذر تحميل حركة "
                                     "المنتج\n") +
                      error);
    _pages->setCurrentWidget(_failure);
}

void ProductDetailDialog::_show(const reports::ProductMovements& movements) {
    // Kept as a copy because the argument can be a temporary, as it is in openFor, while the cell
    // functions set below are still called after this method has returned.
    _movements = movements;
    const reports::ProductMovements& m = *_movements;
    const QString unit = _unit();
    if (m.item) {
        // The catalogue's name replaces the one given to openFor. Without a catalogue entry the
        // given name stays as the title, and the sales and purchase lines are listed all the same.
        _title->setText(m.item->name);
        _details->setText(QStringLiteral("Unit: ") + m.item->unit + QStringLiteral(" | SKU: ") +
                          (m.item->sku.isEmpty() ? QStringLiteral("N/A") : m.item->sku) +
                          QStringLiteral(" | Avg Cost: ") + money(m.item->cost));
    } else {
        _details->setText(
            QStringLiteral("Unit: Pcs | SKU: N/A | No longer in the catalogue / "
                           "لم يعد في الكتالوج"));
    }
    // A left-to-right mark keeps the count after the Arabic words.
    _tabs->setTabText(
        0, QStringLiteral("Sales History / سجل المبيعات \u200E(%1)").arg(m.sales.size()));
    _tabs->setTabText(
        1, QStringLiteral("Purchase History / سجل المشتريات \u200E(%1)").arg(m.purchases.size()));

    double sold = 0, total = 0, profit = 0;
    // The cards are summed from the same lines that the table lists, so both cover the same
    // period: lines of 2 and 1.5 give a sold quantity of 3.5.
    for (const reports::ProductSaleLine& s : m.sales) {
        sold += s.quantity;
        total += s.total;
        profit += s.profit();
    }
    _salesCards[0]->setValue(StringFormatter::quantity(sold) + u' ' + unit);
    _salesCards[1]->setValue(money(total));
    _salesCards[2]->setValue(money(profit));
    _salesCards[2]->setAccent(signColor(profit));
    double bought = 0, spent = 0;
    for (const reports::ProductPurchaseLine& p : m.purchases) {
        bought += p.quantity;
        spent += p.total();
    }
    _purchaseCards[0]->setValue(StringFormatter::quantity(bought) + u' ' + unit);
    _purchaseCards[1]->setValue(money(spent));

    // Points into the member, not into the argument, since the cell functions keep this pointer.
    // Emptying _movements while the table still has rows would leave it dangling.
    const QList<reports::ProductSaleLine>* sales = &_movements->sales;
    _sales->setColumns({
        TableColumn::textColumn(
            QStringLiteral("Invoice / الفاتورة"), 130,
            [sales](int r) { return u'#' + QString::number(sales->at(r).orderId); }),
        TableColumn::textColumn(
            QStringLiteral("Date / التاريخ"), 140,
            [sales](int r) { return StringFormatter::shortDateTime(sales->at(r).createdAt); }),
        TableColumn::textColumn(QStringLiteral("Customer / العميل"), 140,
                                [sales](int r) {
                                    // Only an absent name becomes the walk-in text; a name that is
                                    // present but empty is shown as it is.
                                    return sales->at(r).customerName.value_or(
                                        QStringLiteral("Walk-in / عميل نقدي"));
                                }),
        TableColumn::numberColumn(QStringLiteral("Qty / الكمية"), 90,
                                  [sales, unit](int r) {
                                      // unit is captured by copy because it is a local that ends
                                      // with this method, whereas sales points into a member.
                                      return StringFormatter::quantity(sales->at(r).quantity) +
                                             u' ' + unit;
                                  }),
        TableColumn::numberColumn(QStringLiteral("Total / المجموع"), 110,
                                  [sales](int r) { return money(sales->at(r).total); }),
        [sales] {
            // The colour function is set on a finished column, so a lambda called on the spot
            // builds the column, adds the colour and returns it into the list.
            TableColumn c =
                TableColumn::numberColumn(QStringLiteral("Profit / الربح"), 110,
                                          [sales](int r) { return money(sales->at(r).profit()); });
            c.color = [sales](int r) { return signColor(sales->at(r).profit()); };
            return c;
        }(),
    });
    // The row count is the size of the list the columns read, which keeps at(r) in range.
    _sales->resetRows(static_cast<int>(sales->size()));

    // The same rule as for sales: the pointer is good only while _movements holds its value.
    const QList<reports::ProductPurchaseLine>* purchases = &_movements->purchases;
    _purchases->setColumns({
        TableColumn::textColumn(
            QStringLiteral("Purchase ID / رقم الشراء"), 150,
            [purchases](int r) { return u'#' + QString::number(purchases->at(r).purchaseId); }),
        TableColumn::textColumn(QStringLiteral("Date / التاريخ"), 140,
                                [purchases](int r) {
                                    return StringFormatter::shortDateTime(
                                        purchases->at(r).createdAt);
                                }),
        TableColumn::textColumn(QStringLiteral("Supplier / المورد"), 140,
                                [purchases](int r) {
                                    return purchases->at(r).supplierName.value_or(
                                        QStringLiteral("Cash Supplier / مورد نقدي"));
                                }),
        TableColumn::numberColumn(QStringLiteral("Qty / الكمية"), 90,
                                  [purchases, unit](int r) {
                                      return StringFormatter::quantity(purchases->at(r).quantity) +
                                             u' ' + unit;
                                  }),
        TableColumn::numberColumn(QStringLiteral("Unit Cost / التكلفة"), 110,
                                  [purchases](int r) { return money(purchases->at(r).unitCost); }),
        TableColumn::numberColumn(QStringLiteral("Total / المجموع"), 110,
                                  [purchases](int r) { return money(purchases->at(r).total()); }),
    });
    _purchases->resetRows(static_cast<int>(purchases->size()));
    _tabs->setCurrentIndex(0);
    // The page changes last, so the tabs come to the front only when titles, cards and tables are
    // filled.
    _pages->setCurrentWidget(_tabs);
}
