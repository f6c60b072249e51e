#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "models/date_time.h"
#include "services/reports/report_loader.h"

class AppState;
class QWidget;

// What a tab's printout and spreadsheet export are written from: the tab, the period as the
// user chose it (the dates the label shows), the loaded data sets and the choices of the
// customer ledger and product history tabs. The tab's own data set is loaded when its buttons
// can be pressed; its period is `period`.
struct ReportContext {
    AppState& state;
    reports::Tab tab;
    DateTime startDate;
    DateTime endDate;
    reports::ReportPeriod period;
    const reports::ReportData& data;
    std::optional<qint64> selectedCustomerId;
    std::optional<qint64> selectedProductId;
};

// The outputs of the fourteen tabs, one entry per tab, filled in one place
// (report_outputs.cpp): the printout of the tab's data set to the receipt printer, and its
// spreadsheet export (ReportExport). The tab's "Print / طباعة" button calls `print` and its
// "Excel / تصدير" button calls `exportToExcel`, each with the reports screen (for dialogs and
// the message bar) and the context; an entry left empty makes its button say the output is
// not available.
struct ReportOutput {
    std::function<void(QWidget* screen, const ReportContext& context)> print;
    std::function<void(QWidget* screen, const ReportContext& context)> exportToExcel;
};

namespace ReportOutputs {

const ReportOutput& of(reports::Tab tab);
// Replaces an entry and answers the one it replaced (tests use it to see what a button hands
// over, then put the real one back).
ReportOutput setForTesting(reports::Tab tab, ReportOutput output);

// What the buttons show while an output is missing.
QString notAvailableText();

}  // namespace ReportOutputs
