#pragma once

#include <functional>
#include <optional>

#include "models/supplier.h"

class AppState;
class FormDialog;
class QWidget;

// The captions of one of the supplier profile dialogs (the suppliers screen's and the
// purchase form's quick add differ in wording).
struct SupplierDialogTexts {
    QString title, name, phone, email, address, save, cancel;
};

// A supplier profile dialog: name (required once trimmed: "Name is required / الاسم مطلوب"),
// phone, email and address (trimmed, none when empty). Adding stores a new supplier and calls
// `added` with its id and name; editing `editing` writes its profile only, never its balance.
FormDialog* openSupplierDialog(QWidget* owner, AppState& state, const SupplierDialogTexts& texts,
                               const std::optional<Supplier>& editing,
                               std::function<void(qint64 id, const QString& name)> added = {});
