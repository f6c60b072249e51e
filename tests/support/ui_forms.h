#pragma once

#include <QString>

class AppState;
class FormDialog;
class StorePicker;
class TypeAheadFieldBase;

// Filling the kit's pickers and form dialogs as a user does.
namespace ui {

// Types `text` into a picker and chooses the first option listed for it.
void pick(TypeAheadFieldBase* field, const QString& text);
// The same for a store-searching picker, once its search has answered.
void pick(StorePicker* picker, const QString& text);
// Presses the dialog's confirm button and waits until the action it started has ended.
void pressConfirm(FormDialog* dialog);
// Waits for the state's store worker and the continuations it queued.
void settle(AppState& state);

}  // namespace ui
