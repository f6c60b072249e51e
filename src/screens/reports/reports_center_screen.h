#pragma once

#include <functional>

#include <QFuture>
#include <QHash>
#include <QWidget>
#include <array>
#include <optional>

#include "models/date_time.h"
#include "report_outputs.h"
#include "services/reports/report_loader.h"

class AppState;
class QLabel;
class QPushButton;
class QStackedWidget;
class ReportTab;
class TabStrip;

// The reports centre: fourteen report tabs over one chosen period. Each tab's figures are
// read from the store when the tab is first shown for the period, kept in reportData until
// the period changes, and shown by the tab's body; a spinner stands in while they are read.
// A load started later (a new period, another customer or product) outranks one still
// running, whose answer is then dropped.
class ReportsCenterScreen : public QWidget {
    Q_OBJECT

public:
    explicit ReportsCenterScreen(AppState& state, QWidget* parent = nullptr);
    ~ReportsCenterScreen() override;

    // ---- State -------------------------------------------------------------------------
    // The period as chosen: the open shift's start or seven days ago, to now; a picked
    // range's first and last day at 00:00. Reads widen it to whole days.
    DateTime startDate;
    DateTime endDate;
    // The shown tab's figures are being read.
    bool isLoading = false;
    reports::ReportData reportData;
    std::optional<qint64> selectedCustomerId;
    std::optional<qint64> selectedProductId;

    AppState& state() const { return _state; }
    // The whole days the reads cover: startDate's day to endDate's day.
    reports::ReportPeriod period() const;
    // startDate and endDate as "yyyy-MM-dd" joined by " ~ ".
    QString periodLabel() const;

    reports::Tab currentTab() const;
    void setCurrentTab(reports::Tab tab);
    TabStrip* tabBar() const { return _tabBar; }
    ReportTab* tabBody(reports::Tab tab) const;
    // What the body shows: the spinner, the waiting text, a failure or the tab.
    enum class Showing { Spinner, Waiting, Failure, Tab };
    Showing showing() const;
    // The failure of the tab's last read, empty when it did not fail.
    QString failure(reports::Tab tab) const;

    // A picked range: its first and last day, each at 00:00; loads the shown tab anew.
    void setPeriod(const QDate& first, const QDate& last);
    void selectCustomer(qint64 customerId);
    void selectProduct(qint64 itemId);

    // The tab's buttons: its printout and spreadsheet export (ReportOutputs).
    void printTab(reports::Tab tab);
    void exportTab(reports::Tab tab);
    ReportContext context(reports::Tab tab) const;

    // The dialog of one item's sales and purchases in the period.
    void showProductDetail(qint64 itemId, const QString& name);

    // Opens the period picker.
    void _selectDateRange();
    // Starts reading the shown tab for the present period, dropping what was loaded.
    void _loadReportData();

signals:
    // A read of `tab` ended (its figures are in reportData, or it failed).
    void tabLoaded(reports::Tab tab);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _startVisit();
    void _afterFirstFrame();
    void _loadTab(reports::Tab tab);
    void _readWhole(reports::Tab tab, quint64 generation);
    void _tabRead(reports::Tab tab);
    bool _isTabLoading(reports::Tab tab) const;
    void _showCurrent();
    void _refreshShown();
    void _updatePeriodLabel();

    AppState& _state;
    QLabel* _periodLabel;
    QPushButton* _periodButton;
    TabStrip* _tabBar;
    QStackedWidget* _body;
    QWidget* _spinnerPage;
    QLabel* _waitingPage;
    QWidget* _failurePage;
    QLabel* _failureText;
    QStackedWidget* _tabPages;
    std::array<ReportTab*, reports::kTabCount> _tabs{};

    // Bumped for a tab whenever what it shows must be read again (a new period or choice);
    // a read answers only for the generation it was started in.
    std::array<quint64, reports::kTabCount> _generation{};
    std::array<std::optional<quint64>, reports::kTabCount> _reading{};
    QHash<int, QString> _failures;
    // Printouts and exports asked for while only a tab's first page was in: made once its
    // full read has landed (dropped with it by a new period or choice).
    QHash<int, QList<std::function<void()>>> _waitingOutputs;
    bool _started = false;  // the first frame of this visit has been shown
    bool _hidden = false;
};
