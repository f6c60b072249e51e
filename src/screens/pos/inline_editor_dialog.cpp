/*
 * Builds a small card with one text field and an optional pair of buttons for the discount type.
 * Pressing a type button only changes _type and the highlighting; nothing leaves the dialog until
 * Save or Return emits saved and then accepts. Cancel rejects without emitting, so the opener
 * needs to listen to saved alone to receive a value.
 */
#include "inline_editor_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "pos_text.h"
#include "widgets/kit.h"

InlineEditorDialog::InlineEditorDialog(QWidget* anyWidgetInWindow, const QString& objectName,
                                       const Texts& texts, const QString& initialText,
                                       const std::optional<QString>& discountType)
    : CardDialog(anyWidgetInWindow, true, 340), _field(new QLineEdit(card())) {
    setObjectName(objectName);
    auto* title =
        Kit::label(texts.title, Kit::TextRole::Heading, QStringLiteral("dialogTitle"), card());
    title->setWordWrap(true);
    cardLayout()->addWidget(title);

    // Without a discount type both buttons stay null and _type stays empty, so saved then carries
    // an empty second argument.
    if (discountType) {
        _type = *discountType;
        auto* types = new QHBoxLayout;
        types->setSpacing(8);
        _amount = pos::look(
            pos::untabbed(Kit::button(QStringLiteral("AED (Fixed)"), Kit::ButtonVariant::Plain,
                                      QStringLiteral("discountTypeAmount"), card())),
            "choice");
        _percentage = pos::look(
            pos::untabbed(Kit::button(QStringLiteral("% (Percentage)"), Kit::ButtonVariant::Plain,
                                      QStringLiteral("discountTypePercentage"), card())),
            "choice");
        connect(_amount, &QPushButton::clicked, this, [this] {
            _type = QStringLiteral("amount");
            _refreshType();
        });
        connect(_percentage, &QPushButton::clicked, this, [this] {
            _type = QStringLiteral("percentage");
            _refreshType();
        });
        types->addWidget(_amount, 1);
        types->addWidget(_percentage, 1);
        cardLayout()->addLayout(types);
        // Marks the starting type; both buttons have to exist by now, since _refreshType uses them
        // unchecked.
        _refreshType();
    }

    cardLayout()->addWidget(pos::look(
        Kit::label(texts.fieldLabel, Kit::TextRole::Plain, QStringLiteral("editorLabel"), card()),
        "dim"));
    _field->setObjectName(QStringLiteral("editorField"));
    _field->setText(initialText);
    _field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    cardLayout()->addWidget(_field);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = pos::untabbed(Kit::button(texts.cancel, Kit::ButtonVariant::Plain,
                                             QStringLiteral("editorCancel"), card()));
    auto* save = pos::untabbed(
        Kit::button(texts.save, Kit::ButtonVariant::Primary, QStringLiteral("editorSave"), card()));
    actions->addWidget(cancel);
    actions->addWidget(save);
    cardLayout()->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The text goes out as typed, without being parsed here. Emitting before accept() lets
    // directly connected receivers run while the dialog is still open.
    auto doSave = [this] {
        emit saved(_field->text(), _type);
        accept();
    };
    connect(save, &QPushButton::clicked, this, doSave);
    connect(_field, &QLineEdit::returnPressed, this, doSave);
    // Deferred to the next turn of the event loop, so that the focus is set after the code opening
    // the dialog has run. With the field as context, the call is dropped if the field is destroyed
    // first. Selecting the text lets the first key replace the old value.
    QTimer::singleShot(0, _field, [f = _field] {
        f->setFocus();
        f->selectAll();
    });
}

void InlineEditorDialog::_refreshType() {
    // Amount is the fallback: whatever is not exactly "percentage" shows as an amount, so one
    // button is chosen at a time.
    Kit::setChosen(_amount, _type != u"percentage");
    Kit::setChosen(_percentage, _type == u"percentage");
}
