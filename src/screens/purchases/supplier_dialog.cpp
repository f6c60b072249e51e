/*
 * Builds and opens the profile form that either adds a supplier or edits an existing one; whether
 * `editing` holds a value decides which. The form's action checks the name, collects the fields
 * into a fresh `Supplier` and hands it to `AppState`, returning that call's future to the dialog.
 * For an addition, the same future also feeds the `added` callback.
 */
#include "supplier_dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

#include "state/app_state.h"
#include "state/future_utils.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"

namespace {

std::optional<QString> noneWhenEmpty(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

}  // namespace

FormDialog* openSupplierDialog(QWidget* owner, AppState& state, const SupplierDialogTexts& texts,
                               const std::optional<Supplier>& editing,
                               std::function<void(qint64, const QString&)> added) {
    auto* dialog = new FormDialog(owner, texts.title, texts.save, texts.cancel, {});
    dialog->setObjectName(editing ? QStringLiteral("EditSupplierDialog")
                                  : QStringLiteral("AddSupplierDialog"));
    auto* name = new TextField(texts.name, QStringLiteral("supplierNameField"));
    auto* phone = new TextField(texts.phone, QStringLiteral("supplierPhoneField"));
    auto* email = new TextField(texts.email, QStringLiteral("supplierEmailField"));
    auto* address = new TextField(texts.address, QStringLiteral("supplierAddressField"));
    phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    if (editing) {
        name->setText(editing->name);
        phone->setText(editing->phone.value_or(QString()));
        email->setText(editing->email.value_or(QString()));
        address->setText(editing->address.value_or(QString()));
    }
    for (QWidget* f : std::initializer_list<QWidget*>{name, phone, email, address}) {
        dialog->body()->addWidget(f);
    }
    AppState* s = &state;
    // Captures are by value because the action runs after this function has returned; only `s` and
    // the widgets are pointers, so the `AppState` must outlive the dialog.
    dialog->setAction([s, dialog, name, phone, email, address, editing,
                       added = std::move(added)]() -> QFuture<void> {
        if (name->trimmed().isEmpty()) {
            dialog->refuse(QStringLiteral("Name is required / الاسم مطلوب"));
            return {};
        }
        Supplier supplier(name->trimmed());
        supplier.phone = noneWhenEmpty(phone->text());
        supplier.email = noneWhenEmpty(email->text());
        supplier.address = noneWhenEmpty(address->text());
        // The object was built from the name alone, so an edit carries just the id over from
        // `editing`; its old balance is not copied.
        if (editing) {
            supplier.id = editing->id;
            return s->editSupplier(supplier);
        }
        QFuture<qint64> stored = s->addSupplier(supplier);
        if (added) {
            // `result()` rethrows a failed store, so `added` is reached only with a real id.
            onFinished(stored, dialog, [added, supplierName = supplier.name](QFuture<qint64> done) {
                try {
                    added(done.result(), supplierName);
                } catch (...) {
                    // The dialog shows the failure.
                }
            });
        }
        // Drops the id but still tracks the same store operation.
        return QFuture<void>(stored);
    });
    dialog->open();
    return dialog;
}
