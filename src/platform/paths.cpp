/*
 * Builds the paths of the system's files from one documents folder, which an override guarded by a
 * mutex can replace. The file getters go through appDir(), so merely asking for a path creates the
 * folder but not the file.
 */
#include "paths.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace paths {
namespace {
QMutex g_mutex;
QString g_documentsOverride;
}  // namespace

QString documentsDir() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_documentsOverride.isEmpty()) return g_documentsOverride;
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/Documents");
    return dir;
}

void setDocumentsDirForTesting(const QString& dir) {
    QMutexLocker lock(&g_mutex);
    g_documentsOverride = dir;
}

QString appDir() {
    const QString dir = QDir(documentsDir()).filePath(QStringLiteral("orvane-retail"));
    QDir().mkpath(dir);
    return dir;
}

QString databaseFile() {
    return QDir(appDir()).filePath(QStringLiteral("velka_pos-retail.db"));
}

QString providerFile() {
    return QDir(appDir()).filePath(QStringLiteral("db_provider_config-retail.json"));
}

QString setupMarkerFile() {
    return QDir(appDir()).filePath(QStringLiteral("setup_complete-retail"));
}

QString installationPasswordsFile() {
    return QDir(appDir()).filePath(QStringLiteral("installation_passwords-retail.json"));
}

// Reads the override itself and not through documentsDir(), because without one the secrets live
// in the per-user configuration folder, outside the documents. With one they stay inside the test
// folder. The folder is not created here.
QString secretsDir() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_documentsOverride.isEmpty()) {
            return QDir(g_documentsOverride).filePath(QStringLiteral(".velka-secrets"));
        }
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config/velka-pos");
    return dir;
}

}  // namespace paths
