#include "report_outputs.h"

#include <array>

#include "models/app_error.h"
#include "report_export.h"
#include "services/reports/report_printouts.h"
#include "state/app_state.h"
#include "widgets/message_bar.h"

namespace ReportOutputs {
namespace {

// What the outputs read of the screen and the application state, copied for jobs that
// outlive the button press.
reports::ReportSnapshot snapshotOf(const ReportContext& c) {
    reports::ReportSnapshot s;
    s.tab = c.tab;
    s.period = c.period;
    s.data = c.data;
    s.selectedCustomerId = c.selectedCustomerId;
    s.selectedProductId = c.selectedProductId;
    if (c.selectedCustomerId) {
        for (const Customer& customer : c.state.customers) {
            if (customer.id == c.selectedCustomerId) {
                s.customer = customer;
                break;
            }
        }
    }
    if (c.tab == reports::Tab::Inventory) s.suppliers = c.state.suppliers;
    s.arabic = c.state.language() == u"ar";
    return s;
}

// The printout goes to the receipt printer without waiting for it; its message shows at
// once (a failed job reports through the window's print-failure line).
void print(QWidget* screen, const ReportContext& context) {
    std::optional<QString> text;
    try {
        text = reports::printout(snapshotOf(context));
    } catch (const AppError& e) {
        MessageBar::show(screen, e.message());
        return;
    }
    if (!text) return;
    static_cast<void>(context.state.printText(*text));
    MessageBar::show(screen, reports::printedMessage(context.tab));
}

void exportToExcel(QWidget* screen, const ReportContext& context) {
    ReportExport::start(screen, snapshotOf(context));
}

// One entry per tab, in tab order; every tab prints and exports the same way, from its own
// data set.
std::array<ReportOutput, reports::kTabCount>& table() {
    static std::array<ReportOutput, reports::kTabCount> outputs = [] {
        std::array<ReportOutput, reports::kTabCount> all;
        all.fill({print, exportToExcel});
        return all;
    }();
    return outputs;
}

}  // namespace

const ReportOutput& of(reports::Tab tab) {
    return table().at(static_cast<size_t>(tab));
}

ReportOutput setForTesting(reports::Tab tab, ReportOutput output) {
    return std::exchange(table().at(static_cast<size_t>(tab)), std::move(output));
}

QString notAvailableText() {
    return QStringLiteral(
        "This report cannot be printed or exported yet / الطباعة والتصدير غير "
        "متاحين لهذا التقرير بعد");
}

}  // namespace ReportOutputs
