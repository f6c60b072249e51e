#pragma once

#include <QFuture>
#include <QString>

#include "models/row.h"

class FormDialog;
class QWidget;

// Pieces shared by the catalogue and wastage screens and their dialogs.
namespace inventory {

// The columns of `after` whose values differ from `before` ("id" never counts): what an
// editor changed, so that only that is written.
Row changedColumns(const Row& before, const Row& after);

// Shows a failed write on the message bar of `context`'s window; success says nothing.
void reportFailure(QWidget* context, const QFuture<void>& write);

// "1 packing", "2 packings".
QString counted(int n, const QString& one, const QString& many);

// Ends the making of a dialog of these screens once its fields are in: its names
// ("itemDialog"; "dialogTitle" and "dialogError" for its title and line; `cancelName` and
// `confirmName` for its buttons), its fields spaced as the card spaces its parts, and the
// foot's buttons last in the Tab order.
void finishDialog(FormDialog* dialog, const QString& objectName, const QString& cancelName,
                  const QString& confirmName = {});

}  // namespace inventory
