/*
 * Holds the helpers that the dialogs and screens of this folder call: comparing two records column
 * by column, showing a write's failure, wording a count, and finishing a dialog's names and Tab
 * order.
 */
#include "inventory_ui.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "state/future_utils.h"
#include "widgets/busy_button.h"
#include "widgets/form_dialog.h"
#include "widgets/kit.h"
#include "widgets/message_bar.h"

namespace inventory {

// Goes by the columns of `after`, so a column found in `before` alone is not reported.
Row changedColumns(const Row& before, const Row& after) {
    Row out;
    for (const auto& [name, value] : after) {
        if (name == u"id") continue;
        const QVariant old = before.value(name);
        // Null is compared as a state of its own: two nulls are equal whatever their types, while
        // null against 0 is a change.
        const bool same =
            old.isNull() || value.isNull() ? old.isNull() == value.isNull() : old == value;
        if (!same) out.set(name, value);
    }
    return out;
}

void reportFailure(QWidget* context, const QFuture<void>& write) {
    onFinished(write, context, [context](QFuture<void> done) {
        try {
            // The future has finished already; this call is here because it rethrows the exception
            // the write ended with.
            done.waitForFinished();
        } catch (const std::exception& e) {
            MessageBar::show(context, Kit::errorText(e));
        }
    });
}

QString counted(int n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

void finishDialog(FormDialog* dialog, const QString& objectName, const QString& cancelName,
                  const QString& confirmName) {
    dialog->setObjectName(objectName);
    dialog->titleLabel()->setObjectName(QStringLiteral("dialogTitle"));
    dialog->errorLabel()->setObjectName(QStringLiteral("dialogError"));
    dialog->cancelButton()->setObjectName(cancelName);
    if (!confirmName.isEmpty()) dialog->confirmButton()->setObjectName(confirmName);
    dialog->body()->setSpacing(dialog->cardLayout()->spacing());
    // The foot's buttons were made before the fields: Tab (and the focus at opening) reaches
    // the fields first.
    QWidget* last = nullptr;
    // The focus chain is a ring, so the walk ends on coming back to the dialog. `last` is then the
    // final field before the foot's buttons.
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        if (dialog->isAncestorOf(w) && w != dialog->cancelButton() && w != dialog->confirmButton())
            last = w;
    }
    if (!last) return;
    QWidget::setTabOrder(last, dialog->cancelButton());
    QWidget::setTabOrder(dialog->cancelButton(), dialog->confirmButton());
}

}  // namespace inventory
