/*
 * Builds the end-of-day form once and afterwards only refills it: the constructor creates the
 * widgets, and _rebuild works out the figures from the state's lists and writes them into the
 * labels and the item table. AppState::changed, an edit of the count and the end of a close
 * attempt all lead to _rebuild, so no figure is adjusted step by step. The red button leads to
 * _confirmCloseDay, which validates the count, asks, and starts performCloseDay; _closing blocks a
 * second close until that future finishes. The item table reads _itemRows by index, so its row
 * count has to be reset after that list changes.
 */
#include "eod_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "models/money.h"
#include "report_ui.h"
#include "services/localization.h"
#include "services/printing/day_reports.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_table.h"
#include "widgets/form_fields.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"
#include "widgets/two_section_layout.h"

using namespace reportui;

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("sectionDivider"));
    line->setFixedHeight(1);
    return line;
}

// Long headings wrap, so that a narrow window can still hold both sections side by side.
QLabel* wrapped(QLabel* label) {
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Widgets come first, signals second: both section builders must have run before the first
// _rebuild, because it writes to labels from either of them and to the tab titles of _sections.
// The builders are arguments of one call, so C++ leaves open which runs first, and neither may
// rely on members that the other sets.
EodScreen::EodScreen(AppState& state, QWidget* parent) : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("eodScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _sections = new TwoSectionLayout(_buildFormSection(), _buildSummarySection(), 6, 5, this);
    column->addWidget(_sections);
    // A changed count is checked again on the next press: its old error no longer applies.
    connect(actualCashController, &QLineEdit::textChanged, this, [this] {
        _setError(QString());
        _rebuild();
    });
    connect(&_state, &AppState::changed, this, [this] { _rebuild(); });
    _rebuild();
    _state.loadLastClosing();
}

void EodScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After a close and a new sign-in the section is shown again: the day's last close may be
    // one this screen has not seen.
    _state.loadLastClosing();
}

QWidget* EodScreen::_buildFormSection() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(
        wrapped(Kit::label(QStringLiteral("Closing Day / إغلاق الوردية واليوم المالي"),
                           Kit::TextRole::Heading, QStringLiteral("eodHeading"), section)));
    column->addWidget(divider(section));
    _previousClose =
        Kit::label(QString(), Kit::TextRole::Caption, QStringLiteral("eodPreviousClose"), section);
    _previousClose->setWordWrap(true);
    _previousClose->hide();
    column->addWidget(_previousClose);

    auto* scroll = new QScrollArea(section);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* form = new QVBoxLayout(inner);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(10);
    _expectedLabel = Kit::label(QString(), Kit::TextRole::Caption, {}, inner);
    _expectedValue =
        Kit::label(QString(), Kit::TextRole::Heading, QStringLiteral("eodExpected"), inner);
    form->addWidget(_expectedLabel);
    form->addWidget(_expectedValue);

    auto* counted = new NumberField(QString(), QStringLiteral("eodActualCash"), inner);
    _actualLabel = counted->caption();
    actualCashController = counted->edit();
    actualCashController->setPlaceholderText(QStringLiteral("0.00 AED"));
    actualCashController->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addWidget(counted);

    _differenceLabel = Kit::label(QString(), Kit::TextRole::Caption, {}, inner);
    form->addWidget(_differenceLabel);
    _differenceBox = new QFrame(inner);
    _differenceBox->setObjectName(QStringLiteral("eodDifferenceBox"));
    auto* box = new QHBoxLayout(_differenceBox);
    box->setContentsMargins(14, 10, 14, 10);
    _differenceValue = Kit::label(QString(), Kit::TextRole::Heading,
                                  QStringLiteral("eodDifference"), _differenceBox);
    _differenceStatus = Kit::label(QString(), Kit::TextRole::Bold,
                                   QStringLiteral("eodDifferenceStatus"), _differenceBox);
    box->addWidget(_differenceValue, 1);
    box->addWidget(_differenceStatus);
    form->addWidget(_differenceBox);

    auto* notes = new TextField(QStringLiteral("Closing Notes / ملاحظات الإغلاق"),
                                QStringLiteral("eodNotes"), inner);
    notesController = notes->edit();
    form->addWidget(notes);

    form->addWidget(Kit::label(QStringLiteral("Item-Wise Sales Today / مبيعات الأصناف اليوم"),
                               Kit::TextRole::Bold, {}, inner));
    _items = table(QStringLiteral("eodItemTable"),
                   QStringLiteral("No items sold today / لا توجد مبيعات أصناف اليوم"), inner);
    // Looks the row up on each call instead of keeping a reference, as _rebuild clears and refills
    // _itemRows. at() needs r below the list's size, which is the count that _rebuild gives to
    // resetRows.
    auto row = [this](int r) -> const ItemSales& { return _itemRows.at(r); };
    auto colored = [](TableColumn c, std::function<QColor(int)> color) {
        c.color = std::move(color);
        return c;
    };
    _items->setColumns({
        TableColumn::textColumn(QStringLiteral("Product Name / الصنف"), 180,
                                [row](int r) { return row(r).name; }),
        TableColumn::numberColumn(QStringLiteral("Qty / الكمية"), 100,
                                  [row](int r) {
                                      // Whole quantities drop the decimals, others get two: 3
                                      // shows as 3, 1.5 as 1.50.
                                      const double q = row(r).quantity;
                                      return StringFormatter::fixed(q, q == std::floor(q) ? 0 : 2);
                                  }),
        TableColumn::textColumn(QStringLiteral("Unit / الوحدة"), 100,
                                [row](int r) { return row(r).unit; }),
        colored(TableColumn::numberColumn(QStringLiteral("Discount / الخصم"), 130,
                                          [row](int r) { return money(row(r).discount); }),
                [](int) { return orange(); }),
        TableColumn::numberColumn(QStringLiteral("Cost / التكلفة"), 110,
                                  [row](int r) { return money(row(r).cost); }),
        colored(TableColumn::numberColumn(QStringLiteral("Profit / الربح"), 110,
                                          [row](int r) { return money(row(r).profit); }),
                [row](int r) { return signColor(row(r).profit); }),
    });
    _items->setMinimumHeight(260);
    form->addWidget(_items, 1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);

    // The error line and the close button go into the outer column, below the scroll area, so they
    // stay in view however far the form is scrolled.
    _error = Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("eodError"), section);
    _error->setAlignment(Qt::AlignCenter);
    _error->hide();
    column->addWidget(_error);
    _closeButton = Kit::button(QStringLiteral("CLOSE DAY (Z-Report) / إغلاق الوردية واليوم"),
                               Kit::ButtonVariant::Danger, QStringLiteral("eodCloseDay"), section);
    _closeButton->setMinimumHeight(48);
    connect(_closeButton, &QPushButton::clicked, this, &EodScreen::_confirmCloseDay);
    column->addWidget(_closeButton);
    return section;
}

// Gives back two things: the tile as the result and, through amount, the label that _rebuild fills
// later. amount is written without a check, so it must point to a valid variable. Stretch 1 on the
// caption pushes the figure to the far edge.
QWidget* EodScreen::_summaryRow(const QString& label, Kit::Tone tone, QLabel** amount) {
    auto* tile = new QFrame(this);
    Kit::setBoxTone(tile, Kit::Tone::None);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(wrapped(Kit::label(label, Kit::TextRole::Plain, {}, tile)), 1);
    *amount = Kit::label(QString(), Kit::TextRole::Bold, {}, tile);
    Kit::setTone(*amount, tone);
    row->addWidget(*amount);
    return tile;
}

QWidget* EodScreen::_buildSummarySection() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(
        wrapped(Kit::label(QStringLiteral("Print Operational Summaries / طباعة كشوفات اليوم"),
                           Kit::TextRole::Heading, {}, section)));
    _xReport =
        Kit::button(QString(), Kit::ButtonVariant::Primary, QStringLiteral("eodXReport"), section);
    _xReport->setIcon(Icons::icon(Icon::Printer, Qt::white));
    _itemReport = Kit::button(QString(), Kit::ButtonVariant::Secondary,
                              QStringLiteral("eodItemReport"), section);
    _itemReport->setIcon(Icons::icon(Icon::Receipt, Qt::white));
    for (QPushButton* b : {_xReport, _itemReport}) {
        b->setMinimumHeight(44);
        column->addWidget(b);
    }
    connect(_xReport, &QPushButton::clicked, this, [this] {
        _state.simulatePrintXReport();
        MessageBar::show(this, QStringLiteral("Simulated X-Report sent to print queue!"));
    });
    connect(_itemReport, &QPushButton::clicked, this, [this] {
        _state.simulatePrintItemWiseToday();
        MessageBar::show(this, QStringLiteral("Simulated item sales report sent to print queue!"));
    });
    column->addWidget(
        wrapped(Kit::label(QStringLiteral("Financial Summary Today / ملخص اليوم المالي الجاري"),
                           Kit::TextRole::Heading, {}, section)));
    auto* scroll = new QScrollArea(section);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* tiles = new QVBoxLayout(inner);
    tiles->setContentsMargins(0, 0, 8, 0);
    tiles->setSpacing(8);
    using T = Kit::Tone;
    // The order here is a contract with _rebuild: tile i shows _summary[i], and nothing but the
    // position links a caption to its figure. A tile added, removed or moved here needs the same
    // change in the _summary list there.
    const std::pair<const char*, T> rows[] = {
        {"Total Sales / إجمالي المبيعات", T::Positive},
        {"Total Cash Sales / إجمالي المبيعات النقدية", T::Positive},
        {"Total Bank Sales / إجمالي مبيعات البنك والبطاقة", T::Info},
        {"Today Purchases / المشتريات المدفوعة", T::Yellow},
        {"Total Expense / إجمالي المصاريف المدفوعة", T::Negative},
        {"Total VAT / إجمالي ضريبة القيمة المضافة", T::Violet},
        {"Total Discount / إجمالي الخصومات", T::Orange},
    };
    for (const auto& [label, tone] : rows) {
        QLabel* amount = nullptr;
        QWidget* tile = _summaryRow(QString::fromUtf8(label), tone, &amount);
        tile->setParent(inner);
        tiles->addWidget(tile);
        _summaryLabels << amount;
    }
    tiles->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    return section;
}

// Empty or unreadable text gives 0, so the live difference has a value at any moment: with 500
// expected and nothing typed it shows -500 and a deficit. _confirmCloseDay reads the text itself,
// since a missing count must not pass as 0 there.
double EodScreen::actualCash() const {
    return readNumberOr(actualCashController->text(), 0.0);
}

double EodScreen::difference() const {
    return Money::roundedToCents(actualCash() - _expected);
}

QString EodScreen::statusText() const {
    const double d = difference();
    if (d == 0) return QStringLiteral("Balanced / متطابق");
    if (d > 0) return QStringLiteral("Surplus / زيادة");
    return QStringLiteral("Deficit / عجز");
}

QString EodScreen::differenceText() const {
    return _differenceValue->text();
}

// Sets errorMessage and the label together so that the two stay equal; an empty message also hides
// the line.
void EodScreen::_setError(const QString& message) {
    errorMessage = message;
    _error->setText(message);
    _error->setVisible(!message.isEmpty());
}

// Sums start at 0 and _itemRows is emptied, so nothing carries over from the previous run. The
// order inside matters: _expected is set before difference() is used, and the item rows are
// complete before the table is reset.
void EodScreen::_rebuild() {
    const QString lang = _state.language();
    // "&&": a tab shows "&" only doubled, else it takes it for a keyboard mnemonic.
    _sections->setTabTitles(
        Kit::pick(_state, QStringLiteral("Close Day"), QStringLiteral("إغلاق اليوم")),
        Kit::pick(_state, QStringLiteral("Summary && Reports"),
                  QStringLiteral("الكشوفات والملخص")));
    _expectedLabel->setText(Localization::translate(QStringLiteral("expected"), lang));
    _actualLabel->setText(Localization::translate(QStringLiteral("actual"), lang));
    _differenceLabel->setText(Localization::translate(QStringLiteral("difference"), lang));
    _xReport->setText(Localization::translate(QStringLiteral("x_report"), lang));
    _itemReport->setText(Localization::translate(QStringLiteral("item_report"), lang));

    // The drawer's cash: the first default account as of the state's last reload.
    _expected = 0.0;
    // Without a default account the expected cash stays 0 and the difference is the whole count.
    for (const Account& a : _state.accounts) {
        if (a.is_default) {
            _expected = a.balance;
            break;
        }
    }
    _expectedValue->setText(money(_expected));
    const double d = difference();
    _differenceValue->setText(money(d));
    _differenceStatus->setText(statusText());
    const Kit::Tone tone = d == 0  ? Kit::Tone::None
                           : d > 0 ? Kit::Tone::Positive
                                   : Kit::Tone::Negative;
    Kit::setBoxTone(_differenceBox, tone);
    Kit::setTone(_differenceValue, tone);
    Kit::setTone(_differenceStatus, tone);

    // After a close earlier today, what is still open is what came after it.
    const bool closedBefore = _state.openDayStart() != DateTime::fromDate(DateTime::now().date());
    _previousClose->setVisible(closedBefore);
    if (closedBefore) {
        // The date takes characters 0 to 9 of the ISO text and a separator character 10, so eight
        // characters from 11 on are the time, such as 14:05:09.
        const QString at = _state.openDayStart().toIso().mid(11, 8);
        // One line per language.
        _previousClose->setText(
            QStringLiteral("Already closed today at %1: these figures are since then\nتم إغلاق "
                           "اليوم في %1: هذه الأرقام منذ ذلك الوقت")
                .arg(at));
    }

    // Today's completed sales, newest first; items by id, named by the line met first.
    double sales = 0, cash = 0, bank = 0, vat = 0, discount = 0;
    _itemRows.clear();
    QHash<qint64, qsizetype> rowOf;
    for (const Order& o : _state.orders) {
        if (o.status != u"Completed" || !_state.inOpenDay(o.created_at)) continue;
        sales += o.total;
        // Cash and Card orders count with their full total on one side. Any other method is read
        // as a split and uses the two stored amounts: 100 paid as 40 in cash and 60 by card adds
        // 40 and 60.
        if (o.payment_method == u"Cash") {
            cash += o.total;
        } else if (o.payment_method == u"Card") {
            bank += o.total;
        } else {
            cash += o.cash_amount;
            bank += o.card_amount;
        }
        vat += o.tax;
        // Reductions on the whole order enter only the day's discount figure, while line discounts
        // enter both that figure and the item's row. With 5 off the order and 6 off one line, the
        // tile gains 11 and the row 6, so the table's column need not add up to the tile.
        discount += o.discount + o.voucher_discount + o.promo_discount;
        for (const OrderItem& l : o.items) {
            discount += l.itemDiscountAmount();
            if (!rowOf.contains(l.item_id)) {
                QString unit = QStringLiteral("Pcs");
                // The unit comes from the item list, not from the order line; an item that is not
                // in the list keeps Pcs. The search runs once per item, when its row is created.
                for (const Item& item : _state.items) {
                    if (item.id == l.item_id) {
                        unit = item.unit;
                        break;
                    }
                }
                // The size before the append is the index the new row will get, so the insert has
                // to come first.
                rowOf.insert(l.item_id, _itemRows.size());
                _itemRows.append({l.item_id, l.item_name, 0, unit, 0, 0, 0});
            }
            // Taken only after a possible append, because growing the list can move its rows and
            // leave an earlier reference dangling.
            ItemSales& row = _itemRows[rowOf.value(l.item_id)];
            row.quantity += l.quantity;
            row.discount += l.itemDiscountAmount();
            row.cost += l.cost * l.quantity;
            // Add-ons count per unit, while the line discount is taken off once for the whole
            // line: price 10, add-ons 2, quantity 3, discount 6 and unit cost 4 give 12 * 3 - 6 -
            // 4 * 3 = 18.
            row.profit += (l.price + l.addonsTotal()) * l.quantity - l.itemDiscountAmount() -
                          l.cost * l.quantity;
        }
    }
    double bought = 0, spent = 0;
    // Counts the money paid, not the value bought: a purchase of 1000 with 300 paid adds 300.
    // Expenses below follow the same rule.
    for (const Purchase& p : _state.purchases) {
        if (_state.inOpenDay(p.created_at)) bought += p.amount_paid;
    }
    for (const Expense& e : _state.expenses) {
        if (_state.inOpenDay(e.created_at)) spent += e.amount_paid;
    }
    _summary = {sales, cash, bank, bought, spent, vat, discount};
    for (int i = 0; i < _summaryLabels.size(); ++i) _summaryLabels[i]->setText(money(_summary[i]));
    _items->resetRows(static_cast<int>(_itemRows.size()));
    // A change signal during a running close also ends up here, so the button follows _closing
    // instead of simply being enabled.
    _closeButton->setEnabled(!_closing);
}

// Nothing is stored before the user confirms: each failed check sets its message and returns, and
// the close itself sits in the callback given to ask.
void EodScreen::_confirmCloseDay() {
    // The method is public, so a disabled button alone would not keep a second call out.
    if (_closing) return;
    _setError(QString());
    const QString text = actualCashController->text();
    if (text.trimmed().isEmpty()) {
        _setError(
            QStringLiteral("Please input the actual drawer cash count / الرجاء إدخال المبلغ "
                           "الفعلي"));
        return;
    }
    // Unlike actualCash, this tells unreadable text apart from 0, so a typing slip is not recorded
    // as an empty drawer.
    const std::optional<double> counted = readNumber(text);
    if (!counted) {
        _setError(QStringLiteral("The counted cash is not a number / المبلغ المدخل ليس رقماً"));
        return;
    }
    if (const std::optional<QString> refusal = AppState::closeDayCountRefusal(*counted)) {
        _setError(*refusal);
        return;
    }
    const QString lang = _state.language();
    const QString notes = notesController->text();
    // The figures and notes are copied here and captured by copy, so the close gets the values of
    // this press: if a reload moves _expected from 500 to 520 while the question is open, 500 is
    // still passed on.
    const double expected = _expected;
    const double actual = *counted;
    // A second close of the day is asked about in its own words: it closes only what came
    // after the first.
    QString question = Localization::translate(QStringLiteral("confirm_close"), lang);
    const DateTime dayStart = _state.openDayStart();
    if (dayStart != DateTime::fromDate(DateTime::now().date())) {
        const QString at = dayStart.toIso().mid(11, 8);
        question = Kit::pick(
            _state,
            QStringLiteral("The day was already closed today at %1. This close covers only what "
                           "happened since then: it stores a second closing, prints its Z "
                           "Report, resets the cash drawer again and redirects to login. Close "
                           "again?")
                .arg(at),
            QStringLiteral("تم إغلاق اليوم بالفعل اليوم في %1. هذا الإغلاق يشمل فقط ما حدث منذ ذلك "
                           "الوقت: سيحفظ إغلاقاً ثانياً ويطبع تقرير Z ويعيد ضبط درج النقدية مرة "
                           "أخرى ثم ينتقل إلى تسجيل الدخول. هل تريد الإغلاق مرة أخرى؟")
                .arg(at));
    }
    ConfirmDialog::ask(
        this, Localization::translate(QStringLiteral("close_day"), lang), question,
        QStringLiteral("Close Day / إغلاق"), QStringLiteral("Cancel / إلغاء"),
        [this, notes, expected, actual] {
            // Set before performCloseDay starts, so a _rebuild triggered while it runs finds the
            // flag and leaves the button disabled.
            _closing = true;
            _closeButton->setEnabled(false);
            QFuture<void> closed = _state.performCloseDay(notes, expected, actual);
            onFinished(closed, this, [this](QFuture<void> done) {
                // Reset first, since clearing the count below fires textChanged and with it
                // _rebuild, which reads this flag to enable the button.
                _closing = false;
                try {
                    // The future is already finished; the call is there to rethrow an exception
                    // stored in it, which skips both clear() calls.
                    done.waitForFinished();
                    actualCashController->clear();
                    notesController->clear();
                } catch (const std::exception&) {
                    // The dialog shows the failure and keeps the count for another try.
                }
                // The failure path depends on this call: no text changes there, so no textChanged
                // would bring the button back.
                _rebuild();
            });
            return closed;
        },
        Kit::ButtonVariant::Danger);
}
