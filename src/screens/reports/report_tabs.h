/*
 * Declares one factory per report tab, so makeReportTab can build the bodies without seeing their
 * classes. Each takes the reports screen, which the ReportTab constructor makes the Qt parent, and
 * the parent then deletes the body with its other children.
 */
#pragma once

#include "report_tab.h"

// The tab bodies, by area; makeReportTab picks one per tab.
namespace reporttabs {

ReportTab* itemWise(ReportsCenterScreen& screen);
ReportTab* customerLedger(ReportsCenterScreen& screen);
ReportTab* vat(ReportsCenterScreen& screen);
ReportTab* paymentModes(ReportsCenterScreen& screen);
ReportTab* expenses(ReportsCenterScreen& screen);
ReportTab* invoiceWise(ReportsCenterScreen& screen);
ReportTab* discounts(ReportsCenterScreen& screen);
ReportTab* dateWise(ReportsCenterScreen& screen);

ReportTab* inventory(ReportsCenterScreen& screen);
ReportTab* profitLoss(ReportsCenterScreen& screen);
ReportTab* balanceSheet(ReportsCenterScreen& screen);
ReportTab* productHistory(ReportsCenterScreen& screen);
ReportTab* customers(ReportsCenterScreen& screen);
ReportTab* purchases(ReportsCenterScreen& screen);

}  // namespace reporttabs
