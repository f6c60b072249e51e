#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// One entry of a dialog's type list: "Excel workbook" with {"xlsx"} shows as
// "Excel workbook (*.xlsx)".
struct FileFilter {
    QString label;
    QStringList extensions;  // without the dot
};

// What the user chose in a file dialog.
struct FileChoice {
    std::optional<QString> path;  // none when the dialog was cancelled
    QString error;                // set when the dialog could not be shown
};

struct OpenFileRequest {
    QString title;
    QList<FileFilter> filters;
    QString directory;  // where the dialog starts; empty: the last place or the documents
};

struct SaveFileRequest {
    QString title;
    QString proposedName;  // "sample_menu.xlsx"
    QList<FileFilter> filters;
    // Added to a name typed without it ("xlsx"), before the question whether to replace an
    // existing file, so that question is about the file that will be written.
    QString requiredSuffix;
    QString directory;
};

struct FolderRequest {
    QString title;
    QString directory;
};

// The native open-file, save-file and folder dialogs. The widgets layer implements them over
// QFileDialog (makeQtFileDialogs in widgets/qt_file_dialogs.h); tests install
// FixedFileDialogs. The dialogs do not block the caller: `done` is called on `context`'s
// thread once the user has chosen, and not at all when `context` is gone by then. `context`
// is also the dialog's parent when it is a widget.
class FileDialogs {
public:
    using Done = std::function<void(const FileChoice&)>;

    virtual ~FileDialogs() = default;
    virtual void openFile(const OpenFileRequest& request, QObject* context, Done done) = 0;
    virtual void saveFile(const SaveFileRequest& request, QObject* context, Done done) = 0;
    virtual void chooseFolder(const FolderRequest& request, QObject* context, Done done) = 0;
};

// The dialogs in use. Until the program installs its own (the application installs the
// QFileDialog ones at start), every request is answered with an error.
std::shared_ptr<FileDialogs> fileDialogs();
void setFileDialogs(std::shared_ptr<FileDialogs> dialogs);  // null: none

// "Excel workbook (*.xlsx);;..." for QFileDialog.
QString filterText(const QList<FileFilter>& filters);

// Answers every dialog with the next queued choice (cancelled when none is queued), after
// the current event has been handled, as a real dialog would. Remembers what was asked.
class FixedFileDialogs : public FileDialogs {
public:
    void answer(const std::optional<QString>& path) { _answers.push_back({path, {}}); }
    void answerError(const QString& error) { _answers.push_back({std::nullopt, error}); }

    void openFile(const OpenFileRequest& request, QObject* context, Done done) override;
    void saveFile(const SaveFileRequest& request, QObject* context, Done done) override;
    void chooseFolder(const FolderRequest& request, QObject* context, Done done) override;

    QList<OpenFileRequest> openRequests;
    QList<SaveFileRequest> saveRequests;
    QList<FolderRequest> folderRequests;

private:
    void reply(QObject* context, Done done);
    QList<FileChoice> _answers;
};
