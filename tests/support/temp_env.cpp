/*
 * Gives a test its own documents folder and records Qt log output. TempEnv points process-wide
 * path and store state at a temporary folder and resets it when destroyed. Log captures share one
 * buffer, one count and one mutex, so captures that overlap see, and clear, the same lines.
 */
#include "temp_env.h"

#include <QDir>
#include <QMutex>
#include <QStringList>

#include "platform/data_protection.h"
#include "platform/paths.h"
#include "services/database_helper.h"
#include "store_variant.h"

TempEnv::TempEnv() {
    DatabaseHelper::closeAndReset();
    QDir().mkpath(documents());
    paths::setDocumentsDirForTesting(documents());
    setDataProtectorForTesting(nullptr);
    if (sqlServerVariant()) sqlserver_test::prepareStore(*this);
}

TempEnv::~TempEnv() {
    // An exception leaving a destructor would end the process; caught here, it also lets the
    // resets below run.
    try {
        DatabaseHelper::closeAndReset();
    } catch (...) {
    }
    if (sqlServerVariant()) sqlserver_test::releaseStore();
    DatabaseHelper::resetForTesting();
    paths::setDocumentsDirForTesting({});
}

QString TempEnv::documents() const {
    return QDir(_dir.path()).filePath(QStringLiteral("Documents"));
}
QString TempEnv::appDir() const {
    return paths::appDir();
}
QString TempEnv::file(const QString& relative) const {
    return QDir(_dir.path()).filePath(relative);
}

namespace {
QMutex g_logMutex;
QStringList g_lines;
int g_captures = 0;
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    {
        QMutexLocker lock(&g_logMutex);
        g_lines << msg;
    }
    if (qEnvironmentVariableIsSet("VELKA_TEST_LOG") && g_previous) g_previous(type, ctx, msg);
}
}  // namespace

LogCapture::LogCapture() {
    QMutexLocker lock(&g_logMutex);
    // Only the first of overlapping captures installs the handler. A second install would store
    // this handler in g_previous, and forwarding would then call itself.
    if (g_captures++ == 0) g_previous = qInstallMessageHandler(handler);
    g_lines.clear();
}

LogCapture::~LogCapture() {
    QMutexLocker lock(&g_logMutex);
    // With two captures alive the count goes 2, 1, 0, and only the last one to go restores the
    // earlier handler.
    if (--g_captures == 0) qInstallMessageHandler(g_previous);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&g_logMutex);
    return g_lines;
}

bool LogCapture::contains(const QString& fragment) const {
    QMutexLocker lock(&g_logMutex);
    for (const QString& l : g_lines) {
        if (l.contains(fragment)) return true;
    }
    return false;
}

void LogCapture::clear() {
    QMutexLocker lock(&g_logMutex);
    g_lines.clear();
}
