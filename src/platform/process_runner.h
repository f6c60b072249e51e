#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// What a child process left behind when it ended.
struct ProcessResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// Runs child processes to completion. The real one uses QProcess; tests may install their own
// (for example one that runs a stand-in program in place of the real one).
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs `program` with `arguments` in the current working directory and waits for it.
    // Throws AppError when the program cannot be started, crashes or is still running after
    // `timeoutMs` (it is killed then). A non-zero exit code is not an error here.
    virtual ProcessResult run(const QString& program, const QStringList& arguments,
                              int timeoutMs) = 0;
};

// The runner in use: the QProcess one unless a test installed another.
std::shared_ptr<ProcessRunner> processRunner();
void setProcessRunnerForTesting(std::shared_ptr<ProcessRunner> runner);  // null: default

std::shared_ptr<ProcessRunner> makeQProcessRunner();
