/*
 * Builds the reports page and decides, tab by tab, when figures are read and what the body shows.
 * A change of tab, period, customer or product ends in _showCurrent, which shows the figures
 * already in reportData, a recorded failure, or the spinner after starting a read through
 * _loadTab. Reads run on the reports worker of AppState, and their callbacks fill reportData and
 * go on to _tabRead. _generation and _reading tie an answer to the request it was started for, so
 * code that changes the period or a choice must raise the generation before it calls _showCurrent.
 */
#include "reports_center_screen.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "product_detail_dialog.h"
#include "report_tab.h"
#include "services/printing/string_formatter.h"
#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/date_pickers.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/tab_strip.h"
#include "widgets/theme.h"

using reports::Tab;

namespace {

// The order must follow the values of reports::Tab, because the position in the tab bar is cast
// straight to a Tab. A title left out would leave a null pointer at the end of the array.
const char* const kTabTitles[reports::kTabCount] = {
    "Item-wise / الأصناف",
    "Customer Ledger / العملاء",
    "VAT Report / تقرير الضريبة",
    "Payment Modes / طرق الدفع",
    "Expenses / المصاريف",
    "Invoice-wise / الفواتير",
    "Inventory / المخزون",
    "Profit & Loss / الأرباح والخسائر",
    "Balance Sheet / الميزانية العمومية",
    "Discount Report / تقرير الخصومات",
    "Product History / حركة المنتجات",
    "Customer Report / تقرير العملاء",
    "Purchase Report / تقرير المشتريات",
    "Date-Wise Sale / المبيعات اليومية",
};

// The number serves as tab bar position, array index and hash key alike, so the values have to run
// from 0 to kTabCount - 1.
int indexOf(Tab tab) {
    return static_cast<int>(tab);
}

}  // namespace

ReportsCenterScreen::ReportsCenterScreen(AppState& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("reportsCenter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("innerPageBar"));
    Kit::setSurface(bar, Kit::Surface::Panel);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 8);
    barRow->addWidget(Kit::label(QStringLiteral("Reports Center / مركز التقارير"),
                                 Kit::TextRole::Title, QStringLiteral("reportsTitle"), bar),
                      1);
    _periodButton = Kit::button(QString(), Kit::ButtonVariant::Secondary,
                                QStringLiteral("reportPeriodButton"), bar);
    _periodButton->setIcon(Icons::icon(Icon::Calendar, Theme::ink()));
    _periodButton->setToolTip(QStringLiteral("Choose the period / اختر الفترة"));
    connect(_periodButton, &QPushButton::clicked, this, &ReportsCenterScreen::_selectDateRange);
    _periodLabel =
        Kit::label(QString(), Kit::TextRole::Bold, QStringLiteral("reportPeriodLabel"), bar);
    barRow->addWidget(_periodButton);
    barRow->addWidget(_periodLabel);
    column->addWidget(bar);

    // All fourteen in sight, wrapped into rows: each report is one click away.
    _tabBar = new TabStrip(this);
    _tabBar->setObjectName(QStringLiteral("reportTabs"));
    for (const char* title : kTabTitles) _tabBar->addTab(QString::fromUtf8(title));
    column->addWidget(_tabBar);

    _body = new QStackedWidget(this);
    _spinnerPage = new QWidget(_body);
    auto* spinnerColumn = new QVBoxLayout(_spinnerPage);
    spinnerColumn->addStretch(1);
    auto* spinner = new Spinner(Theme::primary(), 40, _spinnerPage);
    spinner->setObjectName(QStringLiteral("reportSpinner"));
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    spinnerColumn->addStretch(1);
    _waitingPage = Kit::label(QStringLiteral("Loading report data... / جاري تحميل البيانات..."),
                              Kit::TextRole::Empty, QStringLiteral("reportWaiting"), _body);
    _waitingPage->setAlignment(Qt::AlignCenter);
    _failurePage = new QWidget(_body);
    auto* failureColumn = new QVBoxLayout(_failurePage);
    failureColumn->addStretch(1);
    _failureText =
        Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("reportFailure"), _failurePage);
    _failureText->setAlignment(Qt::AlignCenter);
    failureColumn->addWidget(_failureText);
    auto* retry =
        Kit::button(QStringLiteral("Try again / إعادة المحاولة"), Kit::ButtonVariant::Secondary,
                    QStringLiteral("reportRetry"), _failurePage);
    connect(retry, &QPushButton::clicked, this, [this] {
        const Tab tab = currentTab();
        // The recorded failure has to go first, since _showCurrent puts the failure page up again
        // for as long as it finds one. Its own call to _loadTab then sees the read already running
        // and returns.
        _failures.remove(indexOf(tab));
        _loadTab(tab);
        _showCurrent();
    });
    failureColumn->addWidget(retry, 0, Qt::AlignCenter);
    failureColumn->addStretch(1);
    _tabPages = new QStackedWidget(_body);
    for (int i = 0; i < reports::kTabCount; ++i) {
        // A body is stored under its tab's number, which is what lets tabBody() find it by a plain
        // cast.
        _tabs[static_cast<size_t>(i)] = makeReportTab(*this, static_cast<Tab>(i));
        _tabPages->addWidget(_tabs[static_cast<size_t>(i)]);
    }
    _body->addWidget(_spinnerPage);
    _body->addWidget(_waitingPage);
    _body->addWidget(_failurePage);
    _body->addWidget(_tabPages);
    column->addWidget(_body, 1);

    // Connected after the pages are built, because _showCurrent reaches into _body, _tabPages and
    // _tabs.
    connect(_tabBar, &TabStrip::currentChanged, this, [this] { _showCurrent(); });
    connect(&_state, &AppState::changed, this, [this] { _refreshShown(); });
    _startVisit();
}

ReportsCenterScreen::~ReportsCenterScreen() = default;

reports::ReportPeriod ReportsCenterScreen::period() const {
    return {startDate.date(), endDate.date()};
}

QString ReportsCenterScreen::periodLabel() const {
    return StringFormatter::date(startDate.date()) + QStringLiteral(" ~ ") +
           StringFormatter::date(endDate.date());
}

Tab ReportsCenterScreen::currentTab() const {
    // An index of -1, no tab chosen, counts as the first tab, so the result can be used as an
    // array index.
    return static_cast<Tab>(qMax(0, _tabBar->currentIndex()));
}

void ReportsCenterScreen::setCurrentTab(Tab tab) {
    _tabBar->setCurrentIndex(indexOf(tab));
}

ReportTab* ReportsCenterScreen::tabBody(Tab tab) const {
    return _tabs.at(static_cast<size_t>(tab));
}

ReportsCenterScreen::Showing ReportsCenterScreen::showing() const {
    // Read off the page in front instead of a separate flag, so the answer cannot drift from what
    // is on the screen.
    if (_body->currentWidget() == _spinnerPage) return Showing::Spinner;
    if (_body->currentWidget() == _waitingPage) return Showing::Waiting;
    if (_body->currentWidget() == _failurePage) return Showing::Failure;
    return Showing::Tab;
}

QString ReportsCenterScreen::failure(Tab tab) const {
    return _failures.value(indexOf(tab));
}

void ReportsCenterScreen::_startVisit() {
    // A visit starts as a new screen does: the last seven days, no data, nothing chosen.
    const DateTime now = DateTime::now();
    // Opened on 10 March, this gives 3 March to 10 March; an open shift replaces it in
    // _afterFirstFrame.
    startDate = now.addDays(-7);
    endDate = now;
    reportData = reports::ReportData();
    selectedCustomerId.reset();
    selectedProductId.reset();
    // Reads still running from the visit before now carry an old number, and their answers are
    // dropped.
    for (quint64& g : _generation) ++g;
    _failures.clear();
    isLoading = false;
    // Cleared before the tab index is set below: that may call _showCurrent, which must stay on
    // the waiting page and start no read until the first frame is out.
    _started = false;
    for (ReportTab* tab : _tabs) tab->reset();
    _tabBar->setCurrentIndex(0);
    _updatePeriodLabel();
    _body->setCurrentWidget(_waitingPage);
    // After the first frame: the open shift's period, then the first read.
    QTimer::singleShot(0, this, &ReportsCenterScreen::_afterFirstFrame);
}

void ReportsCenterScreen::_afterFirstFrame() {
    // Two visits may each have queued this call before it ran; the first one does the work and the
    // second finds nothing left to do.
    if (_started) return;
    _started = true;
    if (_state.activeShift) {
        startDate = _state.activeShift->start_time;
        endDate = DateTime::now();
    }
    _loadReportData();
}

void ReportsCenterScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when the window is minimised
    // and restored, and must not throw away the user's period and choices. The first show starts
    // nothing either, as the constructor has already begun that visit.
    if (!event->spontaneous() && _hidden) {
        _hidden = false;
        _startVisit();
    }
}

void ReportsCenterScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) _hidden = true;
}

void ReportsCenterScreen::setPeriod(const QDate& first, const QDate& last) {
    startDate = DateTime::fromDate(first);
    endDate = DateTime::fromDate(last);
    _loadReportData();
}

// All that belongs to the old period goes before _showCurrent is asked, because it decides by what
// reportData and _failures hold. Just the shown tab is read here; the others follow when they are
// opened.
void ReportsCenterScreen::_loadReportData() {
    _updatePeriodLabel();
    reportData = reports::ReportData();
    for (quint64& g : _generation) ++g;
    _failures.clear();
    _waitingOutputs.clear();
    _showCurrent();
}

// Touches the ledger's entries alone, so the other tabs keep their figures and their running
// reads. With another tab in front, the ledger is read when it is next opened.
void ReportsCenterScreen::selectCustomer(qint64 customerId) {
    selectedCustomerId = customerId;
    reportData.clear(Tab::CustomerLedger);
    ++_generation[indexOf(Tab::CustomerLedger)];
    _failures.remove(indexOf(Tab::CustomerLedger));
    _waitingOutputs.remove(indexOf(Tab::CustomerLedger));
    _showCurrent();
}

void ReportsCenterScreen::selectProduct(qint64 itemId) {
    selectedProductId = itemId;
    reportData.clear(Tab::ProductHistory);
    ++_generation[indexOf(Tab::ProductHistory)];
    _failures.remove(indexOf(Tab::ProductHistory));
    _waitingOutputs.remove(indexOf(Tab::ProductHistory));
    _showCurrent();
}

bool ReportsCenterScreen::_isTabLoading(Tab tab) const {
    const size_t i = static_cast<size_t>(tab);
    // With generation 5 and a read started in 5 the tab is loading. A new period makes it 6, so a
    // second read may start at once although the first has not ended.
    return _reading[i] == _generation[i];
}

void ReportsCenterScreen::_loadTab(Tab tab) {
    if (_isTabLoading(tab)) return;
    const size_t i = static_cast<size_t>(tab);
    const quint64 generation = _generation[i];
    _reading[i] = generation;
    // These three are read in two steps, while the other tabs go straight to the full read.
    if (tab != Tab::InvoiceWise && tab != Tab::Discount && tab != Tab::Vat) {
        _readWhole(tab, generation);
        return;
    }
    // A tab that lists a period's records shows its first page at once; the rest follows.
    const reports::TabRequest request{tab, period(), selectedCustomerId, selectedProductId};
    // The request is copied into the job, which runs on another thread while the screen's own
    // period and choices may change.
    auto page = _state.onReportsWorker(
        [request] { return reports::readFirstPage(DatabaseHelper::instance(), request); });
    onFinished(page, this, [this, tab, i, generation](QFuture<reports::FirstPage> done) {
        if (_generation[i] != generation) return;
        reports::FirstPage first;
        try {
            first = done.result();
        } catch (const std::exception&) {
            first = {};  // the full read that follows tells the failure
        }
        // No first page to install, whether the read failed or gave none, is not reported here.
        // _reading stays set, so the tab still counts as loading during the full read.
        if (!first.install) {
            _readWhole(tab, generation);
            return;
        }
        first.install(reportData);
        // The first page held the whole report, so there is no second read and the tab is finished
        // here.
        if (first.complete) {
            _reading[i].reset();
            _tabRead(tab);
            return;
        }
        // Puts the first rows up in place of the spinner while the full read goes on.
        if (tab == currentTab()) _showCurrent();
        _readWhole(tab, generation);
    });
}

void ReportsCenterScreen::_readWhole(Tab tab, quint64 generation) {
    const size_t i = static_cast<size_t>(tab);
    const reports::TabRequest request{tab, period(), selectedCustomerId, selectedProductId};
    auto read = _state.onReportsWorker(
        [request] { return reports::readTab(DatabaseHelper::instance(), request); });
    onFinished(read, this, [this, tab, i, generation](auto done) {
        if (_generation[i] != generation) return;  // a newer read of this tab outranks it
        _reading[i].reset();
        try {
            // The worker returns a function, not the figures: calling it here writes them into
            // reportData on the screen's side. A failure of the worker is thrown again by result()
            // and lands in the same catch.
            done.result()(reportData);
        } catch (const std::exception& e) {
            const QString error = Kit::errorText(e);
            qWarning().noquote() << "Error loading report data: " + error;
            _failures.insert(static_cast<int>(i), error);
            reportData.clear(tab);  // a first page alone is not the report
        }
        _tabRead(tab);
    });
}

// Common end of a read, good or failed. The tab is redrawn first, then the waiting printouts run,
// and listeners of tabLoaded hear of it last.
void ReportsCenterScreen::_tabRead(Tab tab) {
    const int i = indexOf(tab);
    if (tab == currentTab()) _showCurrent();
    // Taken out of the hash before they run, so none is made twice. After a failed read reportData
    // has nothing for the tab, and the list is simply dropped.
    const QList<std::function<void()>> waiting = _waitingOutputs.take(i);
    if (reportData.has(tab)) {
        for (const auto& output : waiting) output();
    }
    emit tabLoaded(tab);
}

void ReportsCenterScreen::_showCurrent() {
    const Tab tab = currentTab();
    ReportTab* body = tabBody(tab);
    if (!_started) {
        _body->setCurrentWidget(_waitingPage);
        return;
    }
    // A body that needs no data is shown without a read. Where data is missing, a recorded failure
    // is checked before loading, or a failing report would be read again each time it is shown.
    if (body->needsData() && !reportData.has(tab)) {
        if (_failures.contains(indexOf(tab))) {
            isLoading = false;
            _failureText->setText(
                QStringLiteral("Could not load this report / تعذر تحميل التقرير\n") +
                _failures.value(indexOf(tab)));
            _body->setCurrentWidget(_failurePage);
            return;
        }
        // May be called while the read is already running, as when the user leaves the tab and
        // returns; _loadTab then returns and the spinner goes back up.
        _loadTab(tab);
        isLoading = true;
        _body->setCurrentWidget(_spinnerPage);
        return;
    }
    isLoading = false;
    body->refresh();
    _tabPages->setCurrentWidget(body);
    _body->setCurrentWidget(_tabPages);
}

void ReportsCenterScreen::_refreshShown() {
    // A change of state redraws the figures at hand and reads nothing. With another page in front
    // there is nothing to redraw, since _showCurrent refreshes a body before showing it.
    if (_body->currentWidget() == _tabPages) tabBody(currentTab())->refresh();
}

void ReportsCenterScreen::_updatePeriodLabel() {
    _periodLabel->setText(periodLabel());
}

void ReportsCenterScreen::_selectDateRange() {
    pickDateRange(this, startDate.date(), endDate.date(),
                  [this](const QDate& first, const QDate& last) { setPeriod(first, last); });
}

ReportContext ReportsCenterScreen::context(Tab tab) const {
    return ReportContext{_state,   tab,        startDate,          endDate,
                         period(), reportData, selectedCustomerId, selectedProductId};
}

void ReportsCenterScreen::printTab(Tab tab) {
    const ReportOutput& output = ReportOutputs::of(tab);
    if (!output.print) {
        MessageBar::show(this, ReportOutputs::notAvailableText());
        return;
    }
    // Every row goes out: with the first page alone, once the rest is in.
    if (reports::isFirstPageOnly(reportData, tab)) {
        // Queues the same call again, to be run by _tabRead. Two clicks during the first page
        // queue two printouts.
        _waitingOutputs[indexOf(tab)] << [this, tab] { printTab(tab); };
        return;
    }
    output.print(this, context(tab));
}

void ReportsCenterScreen::exportTab(Tab tab) {
    const ReportOutput& output = ReportOutputs::of(tab);
    if (!output.exportToExcel) {
        MessageBar::show(this, ReportOutputs::notAvailableText());
        return;
    }
    if (reports::isFirstPageOnly(reportData, tab)) {
        _waitingOutputs[indexOf(tab)] << [this, tab] { exportTab(tab); };
        return;
    }
    output.exportToExcel(this, context(tab));
}

void ReportsCenterScreen::showProductDetail(qint64 itemId, const QString& name) {
    ProductDetailDialog::openFor(this, _state, itemId, name, period());
}
