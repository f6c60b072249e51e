#include "qt_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

namespace {

QWidget* windowOf(QObject* context) {
    if (context && context->isWidgetType()) return static_cast<QWidget*>(context)->window();
    return QApplication::activeWindow();
}

// Icons and type names from an entry's name and kind alone. The platform's provider asks the
// MIME database, which reads a file's first bytes when its name does not tell its type (the
// store, its -wal and -shm); on POSIX, closing that descriptor drops every lock the process
// holds on the file, and the next outside reader of the store would take itself for its only
// user and delete its live log. Nothing but SQLite may open the store's files.
class PlainIconProvider final : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File")
                                : suffix.toUpper() + QStringLiteral(" File");
    }
};

QFileIconProvider* plainIcons() {
    static QFileIconProvider* const provider = new PlainIconProvider;  // for every dialog
    return provider;
}

// Qt's own dialog (a native one reads files for icons and previews) with the plain icons.
void listWithoutOpeningFiles(QFileDialog* dialog) {
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog->setIconProvider(plainIcons());
}

QString startDirectory(const QString& directory) {
    if (!directory.isEmpty()) return directory;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Opens `dialog` and calls `done` with the chosen path, or none when cancelled, unless
// `context` is gone by then.
void run(QFileDialog* dialog, QObject* context, std::function<void(std::optional<QString>)> done) {
    listWithoutOpeningFiles(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, context, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.front().isEmpty()) {
            done(files.front());
        } else {
            done(std::nullopt);
        }
    });
    dialog->open();
}

class QtFileDialogs final : public FileDialogs {
public:
    void openFile(const OpenFileRequest& request, QObject* context, Done done) override {
        if (!context) return;
        auto* dialog =
            new QFileDialog(windowOf(context), request.title, startDirectory(request.directory),
                            filterText(request.filters));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        run(dialog, context, [done](const std::optional<QString>& path) { done({path, {}}); });
    }

    void saveFile(const SaveFileRequest& request, QObject* context, Done done) override {
        if (!context) return;
        auto* dialog =
            new QFileDialog(windowOf(context), request.title, startDirectory(request.directory),
                            filterText(request.filters));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.requiredSuffix.isEmpty()) dialog->setDefaultSuffix(request.requiredSuffix);
        if (!request.proposedName.isEmpty()) dialog->selectFile(request.proposedName);
        const QString suffix = request.requiredSuffix;
        QPointer<QObject> guard(context);
        run(dialog, context, [done, suffix, guard](const std::optional<QString>& chosen) {
            if (!chosen || suffix.isEmpty() ||
                chosen->endsWith(u'.' + suffix, Qt::CaseInsensitive)) {
                done({chosen, {}});
                return;
            }
            // The dialog adds its suffix only to a name without any ("report.v2" keeps
            // its own), so the question about replacing a file is asked again here for
            // the name that will really be written.
            const QString path = *chosen + u'.' + suffix;
            if (!QFileInfo::exists(path)) {
                done({path, {}});
                return;
            }
            auto* box = new QMessageBox(
                QMessageBox::Question, QStringLiteral("Replace file / استبدال الملف"),
                QStringLiteral("%1 already exists. Replace it? / الملف موجود، هل تريد "
                               "استبداله؟")
                    .arg(QFileInfo(path).fileName()),
                QMessageBox::Yes | QMessageBox::No, windowOf(guard));
            box->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(box, &QMessageBox::finished, guard, [done, path, box](int) {
                const bool replace = box->clickedButton() == box->button(QMessageBox::Yes);
                done({replace ? std::optional<QString>(path) : std::nullopt, {}});
            });
            box->open();
        });
    }

    void chooseFolder(const FolderRequest& request, QObject* context, Done done) override {
        if (!context) return;
        auto* dialog =
            new QFileDialog(windowOf(context), request.title, startDirectory(request.directory));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        run(dialog, context, [done](const std::optional<QString>& path) { done({path, {}}); });
    }
};

}  // namespace

std::shared_ptr<FileDialogs> makeQtFileDialogs() {
    return std::make_shared<QtFileDialogs>();
}
