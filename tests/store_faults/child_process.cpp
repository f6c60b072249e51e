/*
 * Runs a child program for a test, collects what it prints and kills it if it outlives its object.
 * Both streams arrive through one merged channel, and drain() moves them into a buffer that only
 * grows, so text seen by one wait stays there for later ones. When the tests run as root on Unix,
 * the child and its files can go to an unprivileged user.
 */
#include "child_process.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

ChildProcess::ChildProcess() {
    _process.setProcessChannelMode(QProcess::MergedChannels);
}

ChildProcess::~ChildProcess() {
    kill();
}

bool ChildProcess::start(const QString& program, const QStringList& arguments) {
#ifdef Q_OS_UNIX
    if (_unprivileged && runningAsRoot()) {
        const auto [uid, gid] = unprivilegedIds();
        _process.setChildProcessModifier([uid = uid, gid = gid] {
            // Runs in the child before the program is loaded. The group goes first, because after
            // setuid the right to change it is gone. If either call fails the child exits, so the
            // program does not run as root.
            if (setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
        });
    }
#endif
    _process.start(program, arguments);
    return _process.waitForStarted(10000);
}

void ChildProcess::drain() {
    _output += _process.readAll();
}

bool ChildProcess::waitForOutput(const QString& fragment, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        drain();
        // Searches the whole buffer each time, so a fragment split over two reads is still found.
        if (QString::fromUtf8(_output).contains(fragment)) return true;
        if (_process.state() == QProcess::NotRunning) return false;
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) return false;
        // Waits in slices of at most 200 ms, so the deadline and the end of the child are checked
        // again soon.
        _process.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 200)));
    }
}

bool ChildProcess::waitForFinished(int timeoutMs) {
    const bool done =
        _process.state() == QProcess::NotRunning || _process.waitForFinished(timeoutMs);
    drain();
    return done;
}

void ChildProcess::kill() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.kill();
    _process.waitForFinished(10000);
    drain();
}

QString ChildProcess::output() {
    drain();
    return QString::fromUtf8(_output);
}

bool runningAsRoot() {
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

std::pair<uint, uint> unprivilegedIds() {
#ifdef Q_OS_UNIX
    if (const passwd* pw = getpwnam("nobody")) return {pw->pw_uid, pw->pw_gid};
#endif
    return {65534, 65534};
}

void handToUnprivileged(const QString& path) {
#ifdef Q_OS_UNIX
    if (!runningAsRoot()) return;
    const auto [uid, gid] = unprivilegedIds();
    auto give = [uid = uid, gid = gid](const QString& p) {
        static_cast<void>(::chown(QFile::encodeName(p).constData(), uid, gid));
    };
    give(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) give(it.next());
#else
    static_cast<void>(path);
#endif
}
