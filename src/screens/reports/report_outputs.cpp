#include "report_outputs.h"

#include <array>

namespace ReportOutputs {
namespace {

// One entry per tab, in tab order. The printouts and spreadsheet exports are written from
// the context's data sets; until they are, every entry is empty.
std::array<ReportOutput, reports::kTabCount>& table() {
    static std::array<ReportOutput, reports::kTabCount> outputs{};
    return outputs;
}

}  // namespace

const ReportOutput& of(reports::Tab tab) {
    return table().at(static_cast<size_t>(tab));
}

void setForTesting(reports::Tab tab, ReportOutput output) {
    table().at(static_cast<size_t>(tab)) = std::move(output);
}

QString notAvailableText() {
    return QStringLiteral(
        "This report cannot be printed or exported yet / الطباعة والتصدير غير "
        "متاحين لهذا التقرير بعد");
}

}  // namespace ReportOutputs
