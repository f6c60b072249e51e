/*
 * Gives the program one replaceable source of file dialogs, with a fallback that reports none is
 * available and a scripted version that records requests and plays back prepared answers. Both of
 * these reply through later, so the callback runs from the event loop and never inside the call
 * that asked.
 */
#include "file_dialogs.h"

#include <QMetaObject>
#include <QMutex>

namespace {

QMutex g_mutex;
std::shared_ptr<FileDialogs> g_dialogs;

// Calls `done` on `context`'s thread after the current event, unless `context` dies first.
void later(QObject* context, FileDialogs::Done done, FileChoice choice) {
    // Without a context there is no thread to deliver on, so done is never called.
    if (!context) return;
    QMetaObject::invokeMethod(
        context, [done = std::move(done), choice = std::move(choice)] { done(choice); },
        Qt::QueuedConnection);
}

class NoFileDialogs final : public FileDialogs {
public:
    void openFile(const OpenFileRequest&, QObject* context, Done done) override {
        later(context, std::move(done), unavailable());
    }
    void saveFile(const SaveFileRequest&, QObject* context, Done done) override {
        later(context, std::move(done), unavailable());
    }
    void chooseFolder(const FolderRequest&, QObject* context, Done done) override {
        later(context, std::move(done), unavailable());
    }

private:
    static FileChoice unavailable() {
        return {std::nullopt, QStringLiteral("No file dialog is available")};
    }
};

}  // namespace

std::shared_ptr<FileDialogs> fileDialogs() {
    QMutexLocker lock(&g_mutex);
    if (g_dialogs) return g_dialogs;
    // Kept apart from g_dialogs, so setting null brings this fallback back.
    static const std::shared_ptr<FileDialogs> none = std::make_shared<NoFileDialogs>();
    return none;
}

void setFileDialogs(std::shared_ptr<FileDialogs> dialogs) {
    QMutexLocker lock(&g_mutex);
    g_dialogs = std::move(dialogs);
}

// Builds a filter string in Qt's form, with ";;" between entries. A label "Images" with extensions
// png and jpg gives "Images (*.png *.jpg)", so extensions are passed without a dot.
QString filterText(const QList<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const QString& e : f.extensions) patterns << QStringLiteral("*.") + e;
        parts << QStringLiteral("%1 (%2)").arg(f.label, patterns.join(u' '));
    }
    return parts.join(QStringLiteral(";;"));
}

void FixedFileDialogs::openFile(const OpenFileRequest& request, QObject* context, Done done) {
    openRequests << request;
    reply(context, std::move(done));
}

void FixedFileDialogs::saveFile(const SaveFileRequest& request, QObject* context, Done done) {
    saveRequests << request;
    reply(context, std::move(done));
}

void FixedFileDialogs::chooseFolder(const FolderRequest& request, QObject* context, Done done) {
    folderRequests << request;
    reply(context, std::move(done));
}

void FixedFileDialogs::reply(QObject* context, Done done) {
    // Answers are used up in order at the time of the request, not on delivery. Once they run out,
    // a default FileChoice is sent.
    FileChoice choice = _answers.isEmpty() ? FileChoice{} : _answers.takeFirst();
    later(context, std::move(done), std::move(choice));
}
