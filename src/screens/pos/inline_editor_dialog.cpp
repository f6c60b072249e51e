#include "inline_editor_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "pos_ui.h"
#include "widgets/theme.h"

InlineEditorDialog::InlineEditorDialog(QWidget* anyWidgetInWindow, const QString& objectName,
                                       const Texts& texts, const QString& initialText,
                                       const std::optional<QString>& discountType)
    : CardDialog(anyWidgetInWindow, true, 340), _field(new QLineEdit(card())) {
    setObjectName(objectName);
    cardLayout()->addWidget(pos::title(texts.title, card()));

    if (discountType) {
        _type = *discountType;
        auto* types = new QHBoxLayout;
        types->setSpacing(8);
        _amount = pos::button(QStringLiteral("AED (Fixed)"), QStringLiteral("discountTypeAmount"),
                              QColor(), card());
        _percentage = pos::button(QStringLiteral("% (Percentage)"),
                                  QStringLiteral("discountTypePercentage"), QColor(), card());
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
        _refreshType();
    }

    cardLayout()->addWidget(pos::label(texts.fieldLabel, QStringLiteral("editorLabel"),
                                       QStringLiteral("color: rgba(255, 255, 255, 170);"), card()));
    _field->setObjectName(QStringLiteral("editorField"));
    _field->setText(initialText);
    _field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    cardLayout()->addWidget(_field);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = pos::button(texts.cancel, QStringLiteral("editorCancel"), QColor(), card());
    auto* save = pos::button(texts.save, QStringLiteral("editorSave"), Theme::primary(), card());
    actions->addWidget(cancel);
    actions->addWidget(save);
    cardLayout()->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto doSave = [this] {
        emit saved(_field->text(), _type);
        accept();
    };
    connect(save, &QPushButton::clicked, this, doSave);
    connect(_field, &QLineEdit::returnPressed, this, doSave);
    QTimer::singleShot(0, _field, [f = _field] {
        f->setFocus();
        f->selectAll();
    });
}

void InlineEditorDialog::_refreshType() {
    const auto look = [](QPushButton* b, bool chosen) {
        b->setStyleSheet(chosen ? QStringLiteral("QPushButton { background-color: %1; "
                                                 "font-weight: bold; }")
                                      .arg(Theme::css(Theme::primary()))
                                : QString());
        b->setProperty("chosen", chosen);
    };
    look(_amount, _type != u"percentage");
    look(_percentage, _type == u"percentage");
}
