/*
 * Runs a child process synchronously through QProcess and hands out the shared runner that callers
 * use. A runner installed through the setter takes precedence over the real one, which is made on
 * first need.
 */
#include "process_runner.h"

#include <QMutex>
#include <QProcess>

#include "models/app_error.h"

namespace {

class QProcessRunner final : public ProcessRunner {
public:
    ProcessResult run(const QString& program, const QStringList& arguments,
                      int timeoutMs) override {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.start();
        // The limit applies to starting and to finishing separately, so a call can last nearly
        // twice `timeoutMs`, plus the second allowed after a kill.
        if (!process.waitForStarted(timeoutMs)) {
            throw AppError(
                QStringLiteral("Could not start %1: %2").arg(program, process.errorString()));
        }
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            // Gives the killed child up to a second to end before the QProcess is destroyed.
            process.waitForFinished(1000);
            throw AppError(QStringLiteral("%1 did not finish within %2 seconds")
                               .arg(program)
                               .arg(timeoutMs / 1000));
        }
        // The exit code means something only after a normal exit, so a crash is sorted out first.
        if (process.exitStatus() == QProcess::CrashExit) {
            throw AppError(
                QStringLiteral("%1 ended abnormally: %2").arg(program, process.errorString()));
        }
        ProcessResult result;
        result.exitCode = process.exitCode();
        result.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.standardError = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }
};

QMutex g_mutex;
std::shared_ptr<ProcessRunner> g_override;

}  // namespace

std::shared_ptr<ProcessRunner> makeQProcessRunner() {
    return std::make_shared<QProcessRunner>();
}

std::shared_ptr<ProcessRunner> processRunner() {
    QMutexLocker lock(&g_mutex);
    // Callers get shared ownership, so a runner already handed out survives being replaced.
    if (g_override) return g_override;
    static const std::shared_ptr<ProcessRunner> real = makeQProcessRunner();
    return real;
}

void setProcessRunnerForTesting(std::shared_ptr<ProcessRunner> runner) {
    QMutexLocker lock(&g_mutex);
    g_override = std::move(runner);
}
