/*
 * Builds the frame that the report tabs share and maps each tab value to the function that creates
 * its body. The constructor lays out the heading and an empty content layout, which subclasses
 * fill from their own constructors. Button presses go to the screen with the tab's value, so a
 * body holds no print or export code, and the loaded data is read back from the screen through
 * data().
 */
#include "report_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "report_tabs.h"
#include "reports_center_screen.h"
#include "widgets/icons.h"
#include "widgets/kit.h"
#include "widgets/theme.h"

ReportTab::ReportTab(ReportsCenterScreen& screen, reports::Tab tab, const QString& title)
    : QWidget(&screen), _screen(screen), _state(screen.state()), _tab(tab) {
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 16, 16, 16);
    _column->setSpacing(14);
    _heading = new QWidget(this);
    auto* row = new QHBoxLayout(_heading);
    row->setContentsMargins(0, 0, 0, 0);
    // The title takes the stretch, which pushes both buttons to the far end of the row.
    row->addWidget(Kit::label(title, Kit::TextRole::Heading, QStringLiteral("reportTitle"), this),
                   1);
    _print = Kit::button(QStringLiteral("Print / طباعة"), Kit::ButtonVariant::Secondary,
                         QStringLiteral("reportPrint"), _heading);
    _print->setIcon(Icons::icon(Icon::Printer, Theme::ink()));
    _excel = Kit::button(QStringLiteral("Excel / تصدير"), Kit::ButtonVariant::Secondary,
                         QStringLiteral("reportExcel"), _heading);
    _excel->setIcon(Icons::icon(Icon::Download, Theme::ink()));
    row->addWidget(_print);
    row->addWidget(_excel);
    QObject::connect(_print, &QPushButton::clicked, this, [this] { _screen.printTab(_tab); });
    QObject::connect(_excel, &QPushButton::clicked, this, [this] { _screen.exportTab(_tab); });
    _column->addWidget(_heading);
    // Created without a parent; addLayout below hands it to the column, and stretch 1 gives it the
    // height the heading leaves.
    _content = new QVBoxLayout;
    _content->setSpacing(14);
    _column->addLayout(_content, 1);
}

// A reference to the screen's own data, not a copy, so a refresh sees whatever the screen holds at
// that moment.
const reports::ReportData& ReportTab::data() const {
    return _screen.reportData;
}

ReportTab* makeReportTab(ReportsCenterScreen& screen, reports::Tab tab) {
    using reports::Tab;
    switch (tab) {
        case Tab::ItemWise:
            return reporttabs::itemWise(screen);
        case Tab::CustomerLedger:
            return reporttabs::customerLedger(screen);
        case Tab::Vat:
            return reporttabs::vat(screen);
        case Tab::PaymentModes:
            return reporttabs::paymentModes(screen);
        case Tab::Expenses:
            return reporttabs::expenses(screen);
        case Tab::InvoiceWise:
            return reporttabs::invoiceWise(screen);
        case Tab::Inventory:
            return reporttabs::inventory(screen);
        case Tab::ProfitLoss:
            return reporttabs::profitLoss(screen);
        case Tab::BalanceSheet:
            return reporttabs::balanceSheet(screen);
        case Tab::Discount:
            return reporttabs::discounts(screen);
        case Tab::ProductHistory:
            return reporttabs::productHistory(screen);
        case Tab::CustomerReport:
            return reporttabs::customers(screen);
        case Tab::PurchaseReport:
            return reporttabs::purchases(screen);
        case Tab::DateWise:
            return reporttabs::dateWise(screen);
    }
    // Reached only by a value outside the enumerators above. Leaving out a default case lets the
    // compiler warn when a new tab has no case.
    return reporttabs::itemWise(screen);
}
