#pragma once

#include <QString>

#include "models/date_time.h"
#include "models/shift.h"

// The drawer shift's business report for the receipt printer: 42 columns, the figures of the
// shift and what was counted in the drawer.
namespace shift_report_text {

constexpr int kShiftReportWidth = 42;

// Counted less expected, in whole cents (a drawer that matches shows 0.00, never -0.00).
double difference(double actual, double expected);

// The report of `shift` with its figures and the counted `actual` cash, dated `printedAt`,
// and the shift's closing notes when it has any. Every line ends with "\n".
QString generateShiftReportText(const Shift& shift, const ShiftMetrics& metrics, double actual,
                                const DateTime& printedAt);

}  // namespace shift_report_text
