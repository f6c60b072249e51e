#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "platform/file_dialogs.h"

// Finding, waiting for and answering the dialogs a screen opens.
namespace ui {

// The dialog in front: the active modal one, else the last visible top-level dialog.
QDialog* topDialog();
// The visible dialog named `name` under `root`, once it is shown (laid out, ready to be
// clicked), or null when none comes within the time.
QDialog* waitForDialog(QObject* root, const QString& name, int timeoutMs = 10000);
// Whether no dialog named `name` is visible under `root` any more, waited for.
bool waitClosed(QObject* root, const QString& name, int timeoutMs = 10000);
// Closes `dialog` with that answer and waits until it is hidden; fails the test when missing.
void accept(QDialog* dialog);
void reject(QDialog* dialog);

// File dialogs answering fixed paths for as long as the object lives.
class FixedFileDialogsScope {
public:
    FixedFileDialogsScope();
    ~FixedFileDialogsScope();
    FixedFileDialogsScope(const FixedFileDialogsScope&) = delete;
    FixedFileDialogsScope& operator=(const FixedFileDialogsScope&) = delete;

    std::shared_ptr<FixedFileDialogs> dialogs;
};

}  // namespace ui
