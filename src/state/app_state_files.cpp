// Where the state's file dialogs open.
#include <QDir>
#include <QFileInfo>

#include "app_state.h"
#include "platform/paths.h"

// The configured folder is used only while it exists as a directory; a blank or vanished one falls
// back to "backups", created if needed.
QString AppState::backupsFolder() const {
    const QString configured = config ? config->backup_directory.trimmed() : QString();
    if (!configured.isEmpty() && QFileInfo(configured).isDir()) return configured;
    const QString folder = QDir(paths::appDir()).filePath(QStringLiteral("backups"));
    QDir().mkpath(folder);
    return folder;
}
