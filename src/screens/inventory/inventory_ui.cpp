#include "inventory_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"

namespace inventory {

Row changedColumns(const Row& before, const Row& after) {
    Row out;
    for (const auto& [name, value] : after) {
        if (name == u"id") continue;
        const QVariant old = before.value(name);
        const bool same =
            old.isNull() || value.isNull() ? old.isNull() == value.isNull() : old == value;
        if (!same) out.set(name, value);
    }
    return out;
}

void reportFailure(QWidget* context, const QFuture<void>& write) {
    onFinished(write, context, [context](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (const std::exception& e) {
            MessageBar::show(context, Kit::errorText(e));
        }
    });
}

QString counted(int n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

InventoryDialog::InventoryDialog(QWidget* anyWidgetInWindow, const QString& objectName,
                                 const QString& title, int width, bool dismissible)
    : CardDialog(anyWidgetInWindow, dismissible, width),
      _title(Kit::label(title, Kit::TextRole::Heading, QStringLiteral("dialogTitle"), card())),
      _error(Kit::label(QString(), Kit::TextRole::Error, QStringLiteral("dialogError"), card())),
      _buttons(new QHBoxLayout) {
    setObjectName(objectName);
    _title->setWordWrap(true);
    _error->hide();
    _buttons->addStretch();
    cardLayout()->addWidget(_title);
    cardLayout()->addWidget(_error);
    cardLayout()->addLayout(_buttons);
}

void InventoryDialog::setError(const QString& text) {
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
}

QString InventoryDialog::errorText() const {
    return _error->isHidden() ? QString() : _error->text();
}

void InventoryDialog::addWriteButton(BusyButton* button) {
    button->setParent(card());
    _writes << button;
}

void InventoryDialog::addContent(QWidget* content) {
    content->setParent(card());
    cardLayout()->insertWidget(_contentAt++, content);
}

void InventoryDialog::addContent(QLayout* content) {
    cardLayout()->insertLayout(_contentAt++, content);
}

bool InventoryDialog::_writing() const {
    return std::any_of(_writes.cbegin(), _writes.cend(),
                       [](const BusyButton* b) { return b->isBusy(); });
}

void InventoryDialog::reject() {
    if (!_writing()) CardDialog::reject();
}

void InventoryDialog::cancel() {
    if (!_writing()) done(QDialog::Rejected);
}

void InventoryDialog::watchWrite(const QFuture<void>& write, std::function<void()> done) {
    onFinished(write, this, [this, done = std::move(done)](QFuture<void> finished) {
        try {
            finished.waitForFinished();
        } catch (const std::exception& e) {
            setError(Kit::errorText(e));
            return;
        }
        if (!finished.isCanceled() && done) done();
    });
}

void InventoryDialog::closeDialog() {
    if (isVisible()) done(QDialog::Accepted);
}

}  // namespace inventory
