#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Number text as every form reads it: "." is the decimal point whatever the locale, blanks
// around the number are ignored, and empty, unreadable, infinite or NaN text has no value.
std::optional<double> readNumber(const QString& text);
double readNumberOr(const QString& text, double fallback);

// A caption over an editor: the one shape of every form field.
class LabelledField : public QWidget {
public:
    // Takes `editor` into the field.
    LabelledField(const QString& caption, QWidget* editor, QWidget* parent = nullptr);
    QLabel* caption() const { return _caption; }
    void setCaption(const QString& text);

private:
    QLabel* _caption;
};

// One line of text. The object name goes to the line edit, where tests and styles find it.
class TextField : public LabelledField {
public:
    explicit TextField(const QString& caption, const QString& objectName = {},
                       QWidget* parent = nullptr);
    QLineEdit* edit() const { return _edit; }
    QString text() const;
    QString trimmed() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& text);
    void clear();

private:
    QLineEdit* _edit;
};

// A few lines of text (notes, reasons).
class TextAreaField : public LabelledField {
public:
    TextAreaField(const QString& caption, int lines, const QString& objectName = {},
                  QWidget* parent = nullptr);
    QPlainTextEdit* edit() const { return _edit; }
    QString text() const;
    void setText(const QString& text);
    void clear();

private:
    QPlainTextEdit* _edit;
};

// A number typed as text and read with readNumber; nothing stops the typing, so a field
// keeps what was typed even when it does not read as a number.
class NumberField : public TextField {
public:
    explicit NumberField(const QString& caption, const QString& objectName = {},
                         QWidget* parent = nullptr);
    std::optional<double> value() const;
    double valueOr(double fallback) const;
    // Something other than blanks is typed and it does not read as a number: a form refuses
    // it rather than take the fallback, so a typo never stores 0.
    bool isUnreadable() const;
    // "<caption> "<typed>" is not a number / <ar caption> "<typed>" ليس رقماً".
    QString notANumberText(const QString& en, const QString& ar) const;
    // The shortest text that reads back as the same number, ".0" after whole numbers;
    // nullopt empties the field.
    void setValue(std::optional<double> value);
};

// A drop-down of entries, each a shown text and the value it stands for. No entry may be
// chosen (index -1): a stored value that is not offered shows as none until the user picks.
// Connect to combo()'s currentIndexChanged for each change.
class ChoiceField : public LabelledField {
public:
    explicit ChoiceField(const QString& caption, const QString& objectName = {},
                         QWidget* parent = nullptr);
    QComboBox* combo() const { return _combo; }
    // Replaces the entries; the chosen value stays chosen while it is still offered.
    void setEntries(const QList<std::pair<QString, QVariant>>& entries);
    // The chosen entry's value, nullopt when none is chosen.
    std::optional<QVariant> value() const;
    // Chooses the entry with `value`; none when no entry has it (or for nullopt).
    void setValue(const std::optional<QVariant>& value);

private:
    QComboBox* _combo;
};

// A day shown as "yyyy-MM-dd" on a button with a calendar icon; the button opens a calendar
// in a card dialog. Only a day the user picks changes the field (cancelling changes nothing).
class DateField : public LabelledField {
    Q_OBJECT

public:
    explicit DateField(const QString& caption, const QString& objectName = {},
                       QWidget* parent = nullptr);
    QDate date() const { return _date; }
    void setDate(const QDate& date);
    // The days the calendar offers; 2000-01-01 to 2100-01-01 unless set.
    void setRange(const QDate& first, const QDate& last);
    QPushButton* button() const { return _button; }
    // Opens the calendar on date(); the same as a click on the button.
    void openPicker();
    // The calendar of the open picker, or nullptr when none is open.
    QCalendarWidget* pickerCalendar() const;

signals:
    // A day picked by the user.
    void picked(const QDate& day);

private:
    QPushButton* _button;
    QDate _date;
    QDate _first{2000, 1, 1};
    QDate _last{2100, 1, 1};
    QPointer<QWidget> _picker;
};
