#pragma once

#include <QWidget>

#include "services/reports/report_loader.h"

class AppState;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ReportsCenterScreen;

// The body of one report tab: a heading with the tab's title and its "Print / طباعة" and
// "Excel / تصدير" buttons, then what the tab shows. refresh() shows the loaded data set and
// whatever the tab reads of the application state; it runs whenever either changes.
class ReportTab : public QWidget {
public:
    ReportTab(ReportsCenterScreen& screen, reports::Tab tab, const QString& title);

    reports::Tab tab() const { return _tab; }
    // False while the tab waits for a choice (a customer, a product) before it reads.
    virtual bool needsData() const { return true; }
    virtual void refresh() = 0;
    // A new visit of the screen: choices the tab keeps are forgotten.
    virtual void reset() {}

    QPushButton* printButton() const { return _print; }
    QPushButton* excelButton() const { return _excel; }
    QWidget* heading() const { return _heading; }

protected:
    const reports::ReportData& data() const;
    // Where the tab's own widgets go, under the heading.
    QVBoxLayout* content() const { return _content; }
    // The layout of the whole tab (the heading is its first item).
    QVBoxLayout* column() const { return _column; }

    ReportsCenterScreen& _screen;
    AppState& _state;

private:
    reports::Tab _tab;
    QVBoxLayout* _column;
    QWidget* _heading;
    QPushButton* _print;
    QPushButton* _excel;
    QVBoxLayout* _content;
};

// The fourteen bodies, in tab order.
ReportTab* makeReportTab(ReportsCenterScreen& screen, reports::Tab tab);
