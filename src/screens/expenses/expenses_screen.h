#pragma once

#include <QFuture>
#include <QList>
#include <QWidget>
#include <optional>

#include "models/account.h"
#include "models/date_time.h"
#include "models/expense.h"
#include "screens/period_log.h"
#include "widgets/app_typeahead.h"

class AppState;
class BusyButton;
class ChoiceField;
class DataTable;
class DateField;
class FormDialog;
class NumberField;
class QLabel;
class TextAreaField;
class TextField;
class TwoSectionLayout;

// One of the fixed expense categories.
struct ExpenseCategory {
    qint64 id = 0;
    QString name;  // the form's bilingual caption
};

// The shop's operating expenses: a form that records one against a money account, and the
// log of a chosen period (read from the store) with the total paid in it; each listed
// expense can be edited or deleted behind the supervisor PIN.
class ExpensesScreen : public QWidget {
    Q_OBJECT

public:
    static const QList<ExpenseCategory> _expenseCategories;
    // "General" for ids other than 2 to 5.
    static QString shortCategoryName(qint64 id);
    static QString editCategoryName(qint64 id);

    explicit ExpensesScreen(AppState& state, QWidget* parent = nullptr);

    // The log: the period's expenses newest first, and their paid total.
    const QList<Expense>& loggedExpenses() const { return _logData.records(); }
    double totalPaid() const { return _totalPaid; }
    DateTime periodStart() const { return _logData.start(); }
    DateTime periodEnd() const { return _logData.end(); }
    bool isLogLoading() const { return _logData.isLoading(); }
    std::optional<qint64> selectedCategoryId() const { return _selectedCategoryId; }
    std::optional<qint64> selectedAccountId() const { return _selectedAccountId; }
    const DateTime& expenseDate() const { return _expenseDate; }
    DataTable* logTable() const { return _log; }
    AppTypeAheadField<ExpenseCategory>* categoryField() const { return _category; }
    AppTypeAheadField<Account>* accountField() const { return _account; }
    TextField* descriptionField() const { return _description; }
    NumberField* totalField() const { return _total; }
    NumberField* paidField() const { return _paid; }
    TextAreaField* notesField() const { return _notes; }
    DateField* dateField() const { return _date; }
    BusyButton* saveButton() const { return _save; }
    TwoSectionLayout* sections() const { return _sections; }

    // The period of the log, as a picked range sets it (whole days); reads the store.
    void setPeriod(const QDate& first, const QDate& last);
    void _selectDateRange();
    QFuture<void> _saveExpense();
    void _deleteExpense(qint64 expenseId);
    FormDialog* _showEditExpenseDialog(const Expense& expense);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildFormSection();
    QWidget* _buildLogSection();
    void _redraw();
    void _resetForm();
    void _showLog();

    AppState& _state;
    std::optional<qint64> _selectedCategoryId;
    std::optional<qint64> _selectedAccountId;
    QString _paymentMode = QStringLiteral("Cash");
    DateTime _expenseDate;
    PeriodLog<Expense> _logData;
    double _totalPaid = 0.0;

    TwoSectionLayout* _sections = nullptr;
    AppTypeAheadField<ExpenseCategory>* _category = nullptr;
    DateField* _date = nullptr;
    TextField* _description = nullptr;
    NumberField* _total = nullptr;
    NumberField* _paid = nullptr;
    ChoiceField* _mode = nullptr;
    AppTypeAheadField<Account>* _account = nullptr;
    TextAreaField* _notes = nullptr;
    BusyButton* _save = nullptr;
    QLabel* _period = nullptr;
    QLabel* _paidTotal = nullptr;
    DataTable* _log = nullptr;
};
