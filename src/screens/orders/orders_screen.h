#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/order.h"

class AppState;
class QComboBox;
class QDialog;
class QLabel;
class DocumentView;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

// The invoice history: the stored orders of a chosen period (read from the store, not the
// cached lists), filtered by status, with the selected invoice shown as its receipt reads,
// reprinted, and edited or deleted behind the supervisor PIN. A scanned or typed invoice
// number opens that invoice for editing.
class OrdersScreen : public QWidget {
    Q_OBJECT

public:
    // Above this width the list and the control section stand side by side.
    static constexpr int kWideAbove = 750;
    static constexpr int kControlWidth = 380;

    explicit OrdersScreen(AppState& state, QWidget* parent = nullptr);

    // The invoice number in a scanned or typed text: the digits after the first "INV" (an
    // optional "-" between) anywhere in it, in any letter case, else the whole text as a
    // decimal number; none when that is not a number.
    static std::optional<qint64> parseInvoiceId(const QString& text);

    QDateTime periodStart() const { return _periodStart; }
    QDateTime periodEnd() const { return _periodEnd; }
    QString statusFilter() const { return _statusFilter; }
    const std::optional<Order>& selectedOrder() const { return _selected; }
    const QList<Order>& loadedOrders() const { return _loaded; }
    QList<Order> visibleOrders() const;
    bool isLoading() const { return _loading; }
    bool isScanInProgress() const { return _scanInProgress; }
    bool isWide() const { return _wide; }

    // (Re)loads the list for the current period.
    void _loadOrders();
    // Sets the period (as chosen in the period dialog), clears the selection and reloads.
    void setPeriod(const QDateTime& start, const QDateTime& end);
    void setStatusFilter(const QString& status);
    void selectOrder(const std::optional<Order>& order);
    void _selectDateRange();
    void _showScanBarcodeDialog();
    // `dialog` is the invoice-number dialog, closed once the invoice is found.
    void _handleInvoiceScan(const QString& text, QDialog* dialog);
    // The guarded edit; `finished` runs when it has ended, whatever the outcome.
    void _editInvoice(const Order& order, std::function<void()> finished = {});
    void _deleteInvoice(const Order& order);
    void _reprintInvoice(const Order& order);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _buildOrderListSection();
    QWidget* _buildOrderControlSection();
    void _applyLayout();
    void _onStateChanged();
    void _refreshList();
    void _refreshMarks();
    void _refreshControl();
    void _refreshTexts();
    void _openForEditing(const Order& order, QPointer<QDialog> dialog);
    // The answer of a supervisor check; a check that failed is reported and counts as no.
    bool _supervisorAccepted(const QFuture<bool>& check);

    AppState& _state;
    QDateTime _periodStart;
    QDateTime _periodEnd;
    QString _statusFilter = QStringLiteral("All");
    std::optional<Order> _selected;
    bool _scanInProgress = false;
    bool _loading = false;
    QList<Order> _loaded;
    quint64 _loadGeneration = 0;
    bool _wide = true;
    bool _layoutApplied = false;

    QWidget* _listSection = nullptr;
    QWidget* _controlSection = nullptr;
    QWidget* _wideHost = nullptr;
    QTabWidget* _tabs = nullptr;

    QPushButton* _periodButton = nullptr;
    QComboBox* _statusBox = nullptr;
    QStackedWidget* _listArea = nullptr;
    QWidget* _cardsHost = nullptr;
    QVBoxLayout* _cardsLayout = nullptr;
    QList<QPushButton*> _cards;

    QStackedWidget* _controlPages = nullptr;
    DocumentView* _preview = nullptr;
};
