#pragma once

#include <QFuture>
#include <QList>
#include <QWidget>
#include <optional>

#include "models/shift.h"

class AppState;
class BusyButton;
class DataTable;
class NumberField;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class TextField;

// The drawer shift: open one with a starting float; while it is open, what the drawer should
// hold (read from the store over the shift's whole window), the counted cash and the close
// with its printed report; below, every shift. Opening and closing write only the shift.
class ShiftManagementScreen : public QWidget {
    Q_OBJECT

public:
    explicit ShiftManagementScreen(AppState& state, QWidget* parent = nullptr);

    // The open shift's figures once read from the store; none while no shift is open or
    // before the first read answered.
    const std::optional<ShiftMetrics>& metrics() const { return _metrics; }
    NumberField* floatField() const { return _floatController; }
    NumberField* actualCashField() const { return _actualCashController; }
    TextField* notesField() const { return _notesController; }
    BusyButton* startButton() const { return _start; }
    BusyButton* closeButton() const { return _close; }
    QPushButton* draftButton() const { return _draft; }
    DataTable* history() const { return _history; }
    QLabel* expectedLabel() const { return _expected; }

    void _printShiftReport(const Shift& shift, const ShiftMetrics& metrics, double actualCash);
    QFuture<void> _startShift();
    // Asks to close the open shift with the counted cash (the expected cash when the field is
    // empty); refuses a count that is no number or negative.
    QFuture<void> _closeShift();
    void _printDraft();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _buildStartCard();
    QWidget* _buildActiveCard();
    QWidget* _buildHistoryCard();
    // One tile: the label on one line (cut when narrow), the amount below it.
    QWidget* _metricBox(const QString& en, const QString& ar, QLabel*& amount,
                        const QString& amountName);
    void _redraw();
    void _loadMetrics();
    void _arrange();
    // The counted cash: the expected cash when the field is empty; none (with the refusal
    // shown) when it is no number or negative.
    std::optional<double> _countedCash();

    AppState& _state;
    std::optional<ShiftMetrics> _metrics;
    std::optional<qint64> _metricsShiftId;
    quint64 _metricsGeneration = 0;
    quint64 _seenReload = 0;
    QList<Shift> _shifts;
    // The expected cash the screen put into the empty count field.
    QString _prefilledCount;

    QBoxLayout* _header = nullptr;
    QLabel* _chip = nullptr;
    QWidget* _startCard = nullptr;
    QWidget* _activeCard = nullptr;
    NumberField* _floatController = nullptr;
    QLabel* _floatError = nullptr;
    BusyButton* _start = nullptr;
    QLabel* _cashierLine = nullptr;
    QBoxLayout* _activeHead = nullptr;
    QPushButton* _draft = nullptr;
    QGridLayout* _tiles = nullptr;
    QList<QWidget*> _tileWidgets;
    QLabel* _floatAmount = nullptr;
    QLabel* _cashAmount = nullptr;
    QLabel* _cardAmount = nullptr;
    QLabel* _expensesAmount = nullptr;
    QLabel* _expected = nullptr;
    QBoxLayout* _countRow = nullptr;
    NumberField* _actualCashController = nullptr;
    QLabel* _actualError = nullptr;
    TextField* _notesController = nullptr;
    BusyButton* _close = nullptr;
    DataTable* _history = nullptr;
};
