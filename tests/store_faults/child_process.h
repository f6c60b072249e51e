#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A program a test starts and watches: what it writes to either stream is kept, and a test
// waits on a line it expects rather than on time.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();  // kills a child still running

    // Without root: as this user. As root, the child drops to the unprivileged user that
    // unprivilegedIds() names, so that file modes bind it.
    void setUnprivileged(bool on) { _unprivileged = on; }
    void setEnvironment(const QProcessEnvironment& env) { _process.setProcessEnvironment(env); }
    bool start(const QString& program, const QStringList& arguments);
    // Waits until `fragment` has appeared in the output (either stream) or the child ended.
    bool waitForOutput(const QString& fragment, int timeoutMs = 30000);
    bool waitForFinished(int timeoutMs = 30000);
    void kill();

    QString output();  // both streams so far
    QProcess& process() { return _process; }

private:
    void drain();

    QProcess _process;
    QByteArray _output;
    bool _unprivileged = false;
};

bool runningAsRoot();
// The user and group ids a root test hands its files and children to ("nobody").
std::pair<uint, uint> unprivilegedIds();
// Gives `path` and everything under it to the unprivileged user (root only; else nothing).
void handToUnprivileged(const QString& path);
