#include "platform/process_runner.h"

#include "platform/completion.h"

#include <QDebug>
#include <QProcess>
#include <QTimer>
#include <stdexcept>

namespace platform {

QCoro::Task<ProcessResult> QProcessRunner::run(QString program, QStringList arguments, int timeoutMs,
                                               QString workingDir)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.setStandardInputFile(QProcess::nullDevice());

    Completion done;
    QObject::connect(&process, &QProcess::finished, &done, &Completion::complete);
    QObject::connect(&process, &QProcess::errorOccurred, &done, [&](QProcess::ProcessError error) {
        // Only a failed start ends without a finished signal.
        if (error == QProcess::FailedToStart) {
            result.failedToStart = true;
            done.complete();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &process, [&] {
        // The finished signal that follows the kill completes the wait.
        result.timedOut = true;
        process.kill();
    });

    process.start();
    if (timeoutMs > 0 && !done.isComplete())
        limit.start(timeoutMs);
    co_await done.wait();
    limit.stop();

    if (result.failedToStart) {
        // Arguments are not logged: they may carry a password.
        qWarning() << "[Process] could not start" << program << "-" << process.errorString();
        co_return result;
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit && !result.timedOut)
        result.exitCode = process.exitCode();
    else
        result.crashed = !result.timedOut;
    co_return result;
}

QCoro::Task<ProcessResult> ScriptedProcessRunner::run(QString program, QStringList arguments, int timeoutMs,
                                                      QString workingDir)
{
    calls_.append(Call{program, arguments, timeoutMs, workingDir});
    if (results_.empty())
        throw std::logic_error("ScriptedProcessRunner: no result queued for " + program.toStdString());
    ProcessResult result = std::move(results_.front());
    results_.pop_front();
    co_return result;
}

void ScriptedProcessRunner::enqueue(ProcessResult result) { results_.push_back(std::move(result)); }

} // namespace platform
