#pragma once

#include <QString>

#include "services/reports/report_snapshot.h"

class QWidget;

// The spreadsheet export of one report tab. The sheet is written from the snapshot and
// encoded off the UI thread; the save dialog then asks where it goes, the bytes are written
// there unchanged (no extension added) off the UI thread, and the outcome is shown in the
// screen's message bar. A screen that is hidden or gone when a step ends gets no dialog and
// no message; a write already under way still completes. Exports may overlap, each with
// its own workbook.
namespace ReportExport {

void start(QWidget* screen, reports::ReportSnapshot snapshot);

QString exportedText();
QString notEncodedText();
QString errorText(const QString& error);
QString noCustomerText();

}  // namespace ReportExport
