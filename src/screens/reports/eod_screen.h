#pragma once

#include <QWidget>
#include <optional>

#include "widgets/kit.h"

class AppState;
class DataTable;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QVBoxLayout;
class TwoSectionLayout;

// The close of the business day: the cash the drawer should hold against the cash counted,
// today's item sales and financial totals, the X and item-wise printouts, and the close
// itself, which stores the closing, prints the Z report and signs the user out. Every figure
// is worked out afresh from the application state's cached lists on each change and keystroke;
// "today" is 00:00 to 00:00 of the next day, or from today's last close on when the day was
// closed before (AppState::inOpenDay), and a second close is asked about in its own words.
class EodScreen : public QWidget {
public:
    explicit EodScreen(AppState& state, QWidget* parent = nullptr);

    // What the user typed, and the line of a refused close ("" when none).
    QLineEdit* actualCashController;
    QLineEdit* notesController;
    QString errorMessage;

    // The figures of the last build.
    double expectedCash() const { return _expected; }
    // The counted cash as the difference reads it: 0 while the text is not a number.
    double actualCash() const;
    // Counted less expected, in whole cents.
    double difference() const;
    QString statusText() const;
    QString differenceText() const;
    QPushButton* closeButton() const { return _closeButton; }
    DataTable* itemTable() const { return _items; }
    TwoSectionLayout* sections() const { return _sections; }
    // The seven tiles' amounts, in order.
    QList<double> summaryAmounts() const { return _summary; }

    // The close flow of the red button: checks the count, asks, then closes.
    void _confirmCloseDay();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ItemSales {
        qint64 itemId = 0;
        QString name;
        double quantity = 0;
        QString unit;
        double discount = 0;
        double cost = 0;
        double profit = 0;
    };

    QWidget* _buildFormSection();
    QWidget* _buildSummarySection();
    QWidget* _summaryRow(const QString& label, Kit::Tone tone, QLabel** amount);
    void _rebuild();
    void _setError(const QString& message);

    AppState& _state;
    TwoSectionLayout* _sections;
    QLabel* _previousClose;
    QLabel* _expectedLabel;
    QLabel* _actualLabel;
    QLabel* _differenceLabel;
    QLabel* _expectedValue;
    QFrame* _differenceBox;
    QLabel* _differenceValue;
    QLabel* _differenceStatus;
    QLabel* _error;
    QPushButton* _closeButton;
    QPushButton* _xReport;
    QPushButton* _itemReport;
    DataTable* _items;
    QList<QLabel*> _summaryLabels;
    QList<double> _summary;
    QList<ItemSales> _itemRows;
    double _expected = 0;
    bool _closing = false;
};
