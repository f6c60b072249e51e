#include "form_fields.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "card_dialog.h"
#include "icons.h"
#include "kit.h"
#include "services/printing/string_formatter.h"

std::optional<double> readNumber(const QString& text) {
    // QString reads "." whatever the user's locale and takes no group separators; it takes
    // "inf" and "nan" too, which no field means.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double readNumberOr(const QString& text, double fallback) {
    return readNumber(text).value_or(fallback);
}

LabelledField::LabelledField(const QString& caption, QWidget* editor, QWidget* parent)
    : QWidget(parent), _caption(Kit::label(caption, Kit::TextRole::Caption, {}, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_caption);
    editor->setParent(this);
    column->addWidget(editor);
    _caption->setBuddy(editor);
}

void LabelledField::setCaption(const QString& text) {
    _caption->setText(text);
}

TextField::TextField(const QString& caption, const QString& objectName, QWidget* parent)
    : LabelledField(caption, new QLineEdit, parent) {
    _edit = findChild<QLineEdit*>();
    if (!objectName.isEmpty()) _edit->setObjectName(objectName);
}

QString TextField::text() const {
    return _edit->text();
}

QString TextField::trimmed() const {
    return _edit->text().trimmed();
}

void TextField::setText(const QString& text) {
    _edit->setText(text);
}

void TextField::setPlaceholder(const QString& text) {
    _edit->setPlaceholderText(text);
}

void TextField::clear() {
    _edit->clear();
}

TextAreaField::TextAreaField(const QString& caption, int lines, const QString& objectName,
                             QWidget* parent)
    : LabelledField(caption, new QPlainTextEdit, parent) {
    _edit = findChild<QPlainTextEdit*>();
    if (!objectName.isEmpty()) _edit->setObjectName(objectName);
    _edit->setTabChangesFocus(true);
    const QFontMetrics fm(_edit->font());
    _edit->setFixedHeight(fm.lineSpacing() * qMax(1, lines) + 24);
}

QString TextAreaField::text() const {
    return _edit->toPlainText();
}

void TextAreaField::setText(const QString& text) {
    _edit->setPlainText(text);
}

void TextAreaField::clear() {
    _edit->clear();
}

NumberField::NumberField(const QString& caption, const QString& objectName, QWidget* parent)
    : TextField(caption, objectName, parent) {
    edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

std::optional<double> NumberField::value() const {
    return readNumber(text());
}

double NumberField::valueOr(double fallback) const {
    return readNumberOr(text(), fallback);
}

void NumberField::setValue(std::optional<double> value) {
    setText(value ? StringFormatter::plainNumber(*value) : QString());
}

DateField::DateField(const QString& caption, const QString& objectName, QWidget* parent)
    : LabelledField(caption, new QPushButton, parent), _date(QDate::currentDate()) {
    _button = findChild<QPushButton*>();
    if (!objectName.isEmpty()) _button->setObjectName(objectName);
    _button->setProperty("fieldButton", true);
    _button->setIcon(Icons::icon(Icon::Calendar, Qt::white));
    _button->setCursor(Qt::PointingHandCursor);
    _button->setText(_date.toString(QStringLiteral("yyyy-MM-dd")));
    connect(_button, &QPushButton::clicked, this, &DateField::openPicker);
}

void DateField::setDate(const QDate& date) {
    _date = date;
    _button->setText(date.toString(QStringLiteral("yyyy-MM-dd")));
}

void DateField::setRange(const QDate& first, const QDate& last) {
    _first = first;
    _last = last;
}

void DateField::openPicker() {
    if (_picker) return;
    auto* dialog = new CardDialog(this, true, 380);
    dialog->setObjectName(QStringLiteral("datePicker"));
    auto* calendar = new QCalendarWidget(dialog->card());
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(_first, _last);
    calendar->setSelectedDate(_date);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* cancel = Kit::button(QStringLiteral("Cancel"), Kit::ButtonVariant::Secondary,
                               QStringLiteral("datePickerCancel"), dialog->card());
    auto* ok = Kit::button(QStringLiteral("OK"), Kit::ButtonVariant::Primary,
                           QStringLiteral("datePickerOk"), dialog->card());
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    dialog->cardLayout()->addWidget(calendar);
    dialog->cardLayout()->addLayout(row);
    QPointer<DateField> self(this);
    auto choose = [self, dialog, calendar] {
        const QDate day = calendar->selectedDate();
        dialog->accept();
        if (!self) return;
        self->setDate(day);
        emit self->picked(day);
    };
    connect(ok, &QPushButton::clicked, dialog, choose);
    connect(calendar, &QCalendarWidget::activated, dialog, choose);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    _picker = dialog;
    dialog->open();
}

QCalendarWidget* DateField::pickerCalendar() const {
    return _picker ? _picker->findChild<QCalendarWidget*>() : nullptr;
}
