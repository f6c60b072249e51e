/*
 * Provides the captioned fields of a form and converts between what they show and the values the
 * form works with. Each derived field creates its editor in the call to the LabelledField
 * constructor, which lays it out under the caption, then looks it up again as a child to keep a
 * typed pointer. Numbers live only as text and are parsed at each read, while a date is held by
 * its field and shown on a button that opens pickDay. An empty number or a missing choice is
 * returned as nullopt, not as zero or a blank value.
 */
#include "form_fields.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "card_dialog.h"
#include "date_pickers.h"
#include "field_combo.h"
#include "icons.h"
#include "kit.h"
#include "services/printing/string_formatter.h"
#include "theme.h"

std::optional<double> readNumber(const QString& text) {
    // QString reads "." whatever the user's locale and takes no group separators; it takes
    // "inf" and "nan" too, which no field means.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // " 12.5 " gives 12.5, while "", "1,000" and "inf" all give nullopt.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double readNumberOr(const QString& text, double fallback) {
    // The fallback replaces an empty text and a malformed one alike; NumberField::isUnreadable
    // tells the two apart.
    return readNumber(text).value_or(fallback);
}

LabelledField::LabelledField(const QString& caption, QWidget* editor, QWidget* parent)
    : QWidget(parent), _caption(Kit::label(caption, Kit::TextRole::Caption, {}, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_caption);
    // The derived fields pass an editor without a parent. This makes the field its owner and is
    // what lets their findChild calls succeed.
    editor->setParent(this);
    column->addWidget(editor);
    _caption->setBuddy(editor);
    // As tall as caption and editor: a form's spare height goes below its fields.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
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

ChoiceField::ChoiceField(const QString& caption, const QString& objectName, QWidget* parent)
    : LabelledField(caption, new FieldComboBox, parent) {
    _combo = findChild<QComboBox*>();
    if (!objectName.isEmpty()) _combo->setObjectName(objectName);
}

void ChoiceField::setEntries(const QList<std::pair<QString, QVariant>>& entries) {
    // Read before clear(), which drops the selection. The blocker lasts to the end of the method,
    // so listeners on the combo hear neither the refill nor the restored choice, nor that a choice
    // missing from the new entries has become none.
    const std::optional<QVariant> chosen = value();
    const QSignalBlocker quiet(_combo);
    _combo->clear();
    for (const auto& [text, v] : entries) _combo->addItem(text, v);
    setValue(chosen);
}

std::optional<QVariant> ChoiceField::value() const {
    // No selection is nullopt, which differs from a chosen entry whose data is an empty QVariant.
    if (_combo->currentIndex() < 0) return std::nullopt;
    return _combo->currentData();
}

void ChoiceField::setValue(const std::optional<QVariant>& value) {
    // findData returns -1 for a value no entry has, so an unknown value clears the selection just
    // as nullopt does.
    _combo->setCurrentIndex(value ? _combo->findData(*value) : -1);
}

TextAreaField::TextAreaField(const QString& caption, int lines, const QString& objectName,
                             QWidget* parent)
    : LabelledField(caption, new QPlainTextEdit, parent) {
    _edit = findChild<QPlainTextEdit*>();
    if (!objectName.isEmpty()) _edit->setObjectName(objectName);
    _edit->setTabChangesFocus(true);
    const QFontMetrics fm(_edit->font());
    // Three lines at a spacing of 18 give 3 * 18 + 24 = 78; a count of zero or less is treated as
    // one line.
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
    // Only a hint to on-screen keyboards: other text can still be entered, so value() has to check
    // it.
    edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

std::optional<double> NumberField::value() const {
    return readNumber(text());
}

double NumberField::valueOr(double fallback) const {
    return readNumberOr(text(), fallback);
}

bool NumberField::isUnreadable() const {
    // True for "abc" or "1,5", but false for "12" and for a blank field, so an optional number may
    // be left out.
    return !text().trimmed().isEmpty() && !value();
}

QString NumberField::notANumberText(const QString& en, const QString& ar) const {
    const QString typed = text().trimmed();
    // All three arguments are filled in by one call, so a "%1" typed by the user is shown as typed
    // and not replaced in turn.
    return QStringLiteral("%1 \"%3\" is not a number / %2 \"%3\" ليس رقماً").arg(en, ar, typed);
}

void NumberField::setValue(std::optional<double> value) {
    // nullopt empties the field, which value() then reads back as nullopt.
    setText(value ? StringFormatter::plainNumber(*value) : QString());
}

DateField::DateField(const QString& caption, const QString& objectName, QWidget* parent)
    : LabelledField(caption, new QPushButton, parent), _date(QDate::currentDate()) {
    _button = findChild<QPushButton*>();
    if (!objectName.isEmpty()) _button->setObjectName(objectName);
    _button->setProperty("fieldButton", true);
    _button->setIcon(Icons::icon(Icon::Calendar, Theme::ink()));
    _button->setCursor(Qt::PointingHandCursor);
    _button->setText(_date.toString(QStringLiteral("yyyy-MM-dd")));
    connect(_button, &QPushButton::clicked, this, &DateField::openPicker);
}

void DateField::setDate(const QDate& date) {
    // Setting the date from code does not emit picked(); only a day confirmed in the picker does.
    _date = date;
    _button->setText(date.toString(QStringLiteral("yyyy-MM-dd")));
}

void DateField::setRange(const QDate& first, const QDate& last) {
    // Takes effect when the picker is next opened; the date already held is not moved into the new
    // range.
    _first = first;
    _last = last;
}

void DateField::openPicker() {
    if (_picker) return;
    // The callback runs later, when the field may have been destroyed; the QPointer is then null
    // and the day is dropped. Otherwise the date is stored before picked() is emitted, so
    // listeners find the field up to date.
    QPointer<DateField> self(this);
    _picker = pickDay(this, _date, _first, _last, [self](const QDate& day) {
        if (!self) return;
        self->setDate(day);
        emit self->picked(day);
    });
}

QCalendarWidget* DateField::pickerCalendar() const {
    return _picker ? _picker->findChild<QCalendarWidget*>() : nullptr;
}
