#pragma once

#include <optional>

#include "services/reports/report_data.h"
#include "widgets/card_dialog.h"

class AppState;
class DataTable;
class QLabel;
class QStackedWidget;
class QTabWidget;
class SummaryCard;

// One item's sales and purchases within the report period, in two tabs, read from the store
// by the item's id when the dialog opens. Shown over the reports centre; closed by its close
// button, Esc or a click outside.
class ProductDetailDialog : public CardDialog {
public:
    // Opens the dialog for the item and starts the read; `name` heads it until the item is read.
    static ProductDetailDialog* openFor(QWidget* anyWidgetInWindow, AppState& state, qint64 itemId,
                                        const QString& name, const reports::ReportPeriod& period);

    bool isLoaded() const { return _movements.has_value(); }
    QString header() const;
    QString details() const;
    QTabWidget* tabs() const { return _tabs; }
    DataTable* salesTable() const { return _sales; }
    DataTable* purchasesTable() const { return _purchases; }
    QList<SummaryCard*> salesCards() const { return _salesCards; }
    QList<SummaryCard*> purchaseCards() const { return _purchaseCards; }
    QString failure() const;

private:
    ProductDetailDialog(QWidget* anyWidgetInWindow, const QString& name);
    void _show(const reports::ProductMovements& movements);
    void _fail(const QString& error);
    QString _unit() const;

    std::optional<reports::ProductMovements> _movements;
    QLabel* _title;
    QLabel* _details;
    QStackedWidget* _pages;
    QLabel* _failure;
    QTabWidget* _tabs;
    DataTable* _sales;
    DataTable* _purchases;
    QList<SummaryCard*> _salesCards;
    QList<SummaryCard*> _purchaseCards;
};
