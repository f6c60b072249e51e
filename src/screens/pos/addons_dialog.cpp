/*
 * Lets the user tick add-ons and hands the ticked ones back through a callback. The constructor
 * builds one row for each entry in `state.addons`, or a notice when there are none. Toggling a row
 * edits `_ticked`, which the add button passes to `_onChosen`; cancelling closes the dialog
 * without calling it.
 */
#include "addons_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "models/money.h"
#include "pos_text.h"
#include "services/localization.h"
#include "state/app_state.h"
#include "widgets/kit.h"

namespace {

// A tick row that answers a tap anywhere on it, not only on its box and text.
class TickRow : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

AddonsDialog::AddonsDialog(AppState& state, QWidget* anyWidgetInWindow, OnChosen onChosen)
    : CardDialog(anyWidgetInWindow, true, 350), _onChosen(std::move(onChosen)) {
    setObjectName(QStringLiteral("addonsDialog"));
    auto* title =
        Kit::label(Localization::translate(QStringLiteral("select_addons"), state.language()),
                   Kit::TextRole::Heading, QStringLiteral("dialogTitle"), card());
    title->setWordWrap(true);
    cardLayout()->addWidget(title);

    if (state.addons.isEmpty()) {
        auto* none = Kit::label(QStringLiteral("No add-ons available / لا توجد إضافات"),
                                Kit::TextRole::Plain, QStringLiteral("addonsEmpty"), card());
        Kit::setTone(none, Kit::Tone::Dim);
        none->setWordWrap(true);
        cardLayout()->addWidget(none);
    } else {
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        for (const Addon& addon : state.addons) {
            auto* box =
                new TickRow(addon.name + QStringLiteral("\n+") + Money::aed(addon.price), rows);
            box->setObjectName(QStringLiteral("addonRow_%1").arg(addon.id.value_or(0)));
            box->setCursor(Qt::PointingHandCursor);
            box->setFocusPolicy(Qt::NoFocus);
            pos::restyleTill(box, "addon");
            // The row keeps its own copy of the add-on. `_ticked` follows the order of ticking,
            // not of the rows: tick A and B, then untick and tick A again, and the list is B, A.
            // Unticking removes by id.
            connect(box, &QCheckBox::toggled, this, [this, addon](bool on) {
                if (on) {
                    _ticked.append(addon);
                } else {
                    _ticked.removeIf([&](const Addon& a) { return a.id == addon.id; });
                }
            });
            column->addWidget(box);
        }
        auto* scroll = new QScrollArea(card());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(rows);
        scroll->setMaximumHeight(360);
        // The area is as tall as its rows up to 360 pixels: rows needing 200 get at least 200,
        // while rows needing 900 get 360 and scroll.
        scroll->setMinimumHeight(qMin(360, rows->sizeHint().height()));
        cardLayout()->addWidget(scroll);
    }

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel =
        pos::untabbed(Kit::button(QStringLiteral("Cancel / إلغاء"), Kit::ButtonVariant::Plain,
                                  QStringLiteral("addonsCancel"), card()));
    auto* add =
        pos::untabbed(Kit::button(QStringLiteral("Add / إضافة"), Kit::ButtonVariant::Primary,
                                  QStringLiteral("addonsAdd"), card()));
    actions->addWidget(cancel);
    actions->addWidget(add);
    cardLayout()->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] {
        // The callback runs before the dialog closes, and also when nothing is ticked, so the
        // caller can tell an empty choice from a cancelled one.
        if (_onChosen) _onChosen(_ticked);
        accept();
    });
}
