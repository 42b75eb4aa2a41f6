#pragma once
// Runs external programs (the backup agent's rclone, the installer's signature check) with a
// program and an argument list, never through a shell, so no argument is ever interpreted.
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

namespace platform {

struct ProcessResult {
    int exitCode = -1; // the program's exit code; -1 when it did not end normally
    QByteArray standardOutput;
    QByteArray standardError;
    bool timedOut = false;      // killed because the time limit passed
    bool failedToStart = false; // missing program, no permission, missing working folder
    bool crashed = false;       // ended by a signal or a crash (not by our time limit)

    bool succeeded() const { return !timedOut && !failedToStart && !crashed && exitCode == 0; }
};

class ProcessRunner {
public:
    using Interface = ProcessRunner;
    virtual ~ProcessRunner() = default;

    // Runs `program` with `arguments` in `workingDir` (the current folder when empty) and kills it
    // when it is still running after `timeoutMs` (no limit when timeoutMs <= 0). Its standard
    // input is empty. Never blocks the event loop.
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments, int timeoutMs,
                                           QString workingDir = {}) = 0;
};

// Real processes through QProcess.
class QProcessRunner : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, int timeoutMs,
                                   QString workingDir = {}) override;
};

// Gives queued results in order and records each call. A call with no result queued throws
// std::logic_error, so an unexpected run shows up in the test.
class ScriptedProcessRunner : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        int timeoutMs = 0;
        QString workingDir;
    };

    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, int timeoutMs,
                                   QString workingDir = {}) override;

    void enqueue(ProcessResult result);
    const QList<Call>& calls() const { return calls_; }
    qsizetype pending() const { return static_cast<qsizetype>(results_.size()); }

private:
    std::deque<ProcessResult> results_;
    QList<Call> calls_;
};

} // namespace platform
