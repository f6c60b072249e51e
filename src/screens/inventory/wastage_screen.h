#pragma once

#include <QDateTime>
#include <QFuture>
#include <QWidget>
#include <optional>

#include "models/item.h"
#include "models/wastage_log.h"

class AppState;
class BusyButton;
class DateField;
class NumberField;
class QLabel;
class QListView;
class TextAreaField;
class TwoSectionLayout;
template <class T>
class AppTypeAheadField;

// Records stock that was spoiled or thrown away, and lists what was recorded: the form and
// the log side by side above 750 logical pixels, else as two tabs. A new visit starts with an
// empty form.
class WastageScreen : public QWidget {
    Q_OBJECT

public:
    explicit WastageScreen(AppState& state, QWidget* parent = nullptr);
    ~WastageScreen() override;

    // The screen's state: the chosen item, and the day picked for the entry (none: the entry
    // is dated when it is saved).
    std::optional<qint64> selectedItemId;
    std::optional<QDate> pickedDay;

    void _saveWastage();
    // Back to an empty form.
    void resetForm();

    TwoSectionLayout* sections() const { return _sections; }
    AppTypeAheadField<Item>* itemPicker() const { return _picker; }
    NumberField* quantityField() const { return _quantity; }
    DateField* dateField() const { return _date; }
    TextAreaField* reasonField() const { return _reason; }
    BusyButton* logButton() const { return _log; }
    QListView* logList() const { return _logList; }
    // What the log shows for entry `row`: the title line, the second line and the reason line.
    QStringList logTexts(int row) const;
    // The option text of an item in the picker.
    static QString optionText(const Item& item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class LogModel;
    QWidget* _buildFormSection();
    QWidget* _buildLogSection();
    void _onStateChanged();
    void _refreshTexts();

    AppState& _state;
    TwoSectionLayout* _sections = nullptr;
    QLabel* _title;
    AppTypeAheadField<Item>* _picker = nullptr;
    NumberField* _quantity = nullptr;
    DateField* _date = nullptr;
    TextAreaField* _reason = nullptr;
    BusyButton* _log = nullptr;
    QListView* _logList = nullptr;
    QLabel* _logEmpty = nullptr;
    LogModel* _logModel = nullptr;
    // The picker's options follow the state's items: a page appended, or a new list.
    quint64 _pickerGeneration = 0;
    qsizetype _pickerCount = -1;
    QString _language;
    QFuture<void> _pending;
};
