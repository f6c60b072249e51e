#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

#include "widgets/card_dialog.h"

class AppState;
class BusyButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

// A fixed expense category of the quick expense dialog; the ids are the stored
// expense_categories 1 to 5.
struct POSExpenseCategory {
    qint64 id = 0;
    QString name;
};

// The five categories, in the order the dialog lists them.
const QList<POSExpenseCategory>& posExpenseCategories();

// Records an expense without leaving the till. "Record" stores it only with a description, a
// total above 0 and a chosen account; otherwise it does nothing.
class QuickExpenseDialog : public CardDialog {
    Q_OBJECT

public:
    static constexpr int kColumnWidth = 450;
    static constexpr int kScrollBarRoom = 14;

    QuickExpenseDialog(QWidget* anyWidgetInWindow, AppState& state);

    std::optional<qint64> categoryId() const { return _categoryId; }
    std::optional<qint64> supplierId() const { return _supplierId; }
    std::optional<qint64> accountId() const { return _accountId; }

    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QFuture<void> _record();

    AppState& _state;
    std::optional<qint64> _categoryId;
    std::optional<qint64> _supplierId;
    std::optional<qint64> _accountId;

    QScrollArea* _scroll;
    QWidget* _column;
    QLineEdit* _description;
    QLineEdit* _total;
    QLineEdit* _paid;
    QComboBox* _mode;
    QLineEdit* _notes;
    QLabel* _error;
    BusyButton* _recordButton;
};
