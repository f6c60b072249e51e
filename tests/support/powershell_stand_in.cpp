// Plays "powershell" for the print tests. For each run it makes a folder
// $POWERSHELL_STAND_IN_DIR/<pid>/ holding args.json (the arguments in order), cwd.txt and a
// copy of every argument that names an existing file (the script and data files, copied
// before the caller deletes them). It then writes $POWERSHELL_STAND_IN_STDOUT to standard
// output and $POWERSHELL_STAND_IN_STDERR to standard error, sleeps $POWERSHELL_STAND_IN_SLEEP_MS
// and exits with $POWERSHELL_STAND_IN_EXIT.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString root = qEnvironmentVariable("POWERSHELL_STAND_IN_DIR");
    if (!root.isEmpty()) {
        const QString dir =
            QDir(root).filePath(QString::number(QCoreApplication::applicationPid()));
        QDir().mkpath(dir);
        QJsonArray args;
        const QStringList all = QCoreApplication::arguments().mid(1);
        for (const QString& a : all) {
            args.append(a);
            const QFileInfo info(a);
            if (!a.isEmpty() && info.isFile()) {
                QFile::copy(a, QDir(dir).filePath(info.fileName()));
            }
        }
        QFile out(QDir(dir).filePath("args.json"));
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(args).toJson());
        QFile cwd(QDir(dir).filePath("cwd.txt"));
        if (cwd.open(QIODevice::WriteOnly)) cwd.write(QDir::currentPath().toUtf8());
    }
    const QByteArray out = qgetenv("POWERSHELL_STAND_IN_STDOUT");
    if (!out.isEmpty()) std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    const QByteArray err = qgetenv("POWERSHELL_STAND_IN_STDERR");
    if (!err.isEmpty()) std::fwrite(err.constData(), 1, static_cast<size_t>(err.size()), stderr);
    const int sleepMs = qEnvironmentVariableIntValue("POWERSHELL_STAND_IN_SLEEP_MS");
    if (sleepMs > 0) QThread::msleep(static_cast<unsigned long>(sleepMs));
    return qEnvironmentVariableIntValue("POWERSHELL_STAND_IN_EXIT");
}
