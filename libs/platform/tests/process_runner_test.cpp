#include "platform/process_runner.h"

#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using platform::ProcessResult;
using platform::QProcessRunner;
using platform::ScriptedProcessRunner;

namespace ts = testing_support;

namespace {

#ifndef Q_OS_WIN
QString tool(const char* name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " is not installed";
    return path;
}

TEST(PlatformQProcessRunner, ReportsExitCodeAndBothOutputs)
{
    struct Case {
        const char* program;
        QStringList arguments;
        int exitCode;
        QByteArray standardOutput;
        bool hasStandardError;
    };
    const QList<Case> cases{
        {"echo", {QStringLiteral("halo"), QStringLiteral("dunia")}, 0, "halo dunia\n", false},
        {"true", {}, 0, "", false},
        {"false", {}, 1, "", false},
        {"ls", {QStringLiteral("/no/such/folder")}, 2, "", true},
    };
    QProcessRunner runner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const ProcessResult result = ts::waitFor(runner.run(tool(c.program), c.arguments, 10000));
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.standardOutput, c.standardOutput);
        EXPECT_EQ(!result.standardError.isEmpty(), c.hasStandardError);
        EXPECT_FALSE(result.timedOut || result.failedToStart || result.crashed);
        EXPECT_EQ(result.succeeded(), c.exitCode == 0);
    }
}

TEST(PlatformQProcessRunner, ArgumentsReachTheProgramVerbatim)
{
    QTemporaryDir dir;
    QFile victim(dir.filePath("x"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();

    const QStringList arguments{QStringLiteral("; rm -rf x"), QStringLiteral("$(id)"),
                                QStringLiteral("`id`"),       QStringLiteral("'single'"),
                                QStringLiteral("\"double\""), QStringLiteral("a b  c"),
                                QStringLiteral("*"),          QStringLiteral("| cat && echo hi > y"),
                                QStringLiteral("$HOME"),      QStringLiteral("back\\slash"),
                                QStringLiteral(""),           QStringLiteral("Ujian Akhir — اختبار")};
    const ProcessResult result = ts::waitFor(
        QProcessRunner().run(tool("printf"), QStringList{QStringLiteral("[%s]\\n")} + arguments, 10000, dir.path()));
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();

    QByteArray expected;
    for (const QString& argument : arguments)
        expected += '[' + argument.toUtf8() + "]\n";
    EXPECT_EQ(result.standardOutput, expected);
    EXPECT_TRUE(QFile::exists(dir.filePath("x")));
    EXPECT_FALSE(QFile::exists(dir.filePath("y")));
}

TEST(PlatformQProcessRunner, RunsInTheGivenWorkingFolder)
{
    QTemporaryDir dir;
    const ProcessResult result = ts::waitFor(QProcessRunner().run(tool("pwd"), {}, 10000, dir.path()));
    EXPECT_EQ(QDir(QString::fromUtf8(result.standardOutput.trimmed())).canonicalPath(),
              QDir(dir.path()).canonicalPath());
}

TEST(PlatformQProcessRunner, KillsAProgramThatOutlivesItsTimeLimit)
{
    const ProcessResult result = ts::waitFor(QProcessRunner().run(tool("sleep"), {QStringLiteral("30")}, 200), 10000);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.failedToStart);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_FALSE(result.succeeded());
}

TEST(PlatformQProcessRunner, ReportsWhatCouldNotStart)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString program;
        QString workingDir;
    };
    const QList<Case> cases{
        {"missing program", QStringLiteral("/no/such/program"), QString()},
        {"program not found on PATH", QStringLiteral("wiramani-no-such-program"), QString()},
        {"missing working folder", tool("true"), dir.filePath("missing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult result = ts::waitFor(QProcessRunner().run(c.program, {}, 10000, c.workingDir));
        EXPECT_TRUE(result.failedToStart);
        EXPECT_FALSE(result.timedOut);
        EXPECT_FALSE(result.succeeded());
    }
}

TEST(PlatformQProcessRunner, TheEventLoopRunsWhileAProgramRuns)
{
    QProcessRunner runner;
    auto task = runner.run(tool("sleep"), {QStringLiteral("0.5")}, 10000);
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return timerRan; }));
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(ts::waitFor(std::move(task)).exitCode, 0);
}
#endif

TEST(PlatformScriptedProcessRunner, GivesQueuedResultsAndRecordsCalls)
{
    ScriptedProcessRunner runner;
    runner.enqueue(ProcessResult{0, "ok\n", {}, false, false, false});
    runner.enqueue(ProcessResult{-1, {}, {}, true, false, false});

    const ProcessResult first =
        ts::waitFor(runner.run(QStringLiteral("rclone"), {QStringLiteral("about"), QStringLiteral("remote:")}, 5000));
    const ProcessResult second = ts::waitFor(
        runner.run(QStringLiteral("osslsigncode"), {QStringLiteral("verify")}, 100, QStringLiteral("/tmp")));
    EXPECT_EQ(first.standardOutput, "ok\n");
    EXPECT_TRUE(second.timedOut);
    EXPECT_EQ(runner.pending(), 0);
    EXPECT_THROW(ts::waitFor(runner.run(QStringLiteral("unexpected"), {}, 100)), std::logic_error);

    ASSERT_EQ(runner.calls().size(), 3);
    EXPECT_EQ(runner.calls()[0].program, QStringLiteral("rclone"));
    EXPECT_EQ(runner.calls()[0].arguments, (QStringList{QStringLiteral("about"), QStringLiteral("remote:")}));
    EXPECT_EQ(runner.calls()[0].timeoutMs, 5000);
    EXPECT_EQ(runner.calls()[1].workingDir, QStringLiteral("/tmp"));
    EXPECT_EQ(runner.calls()[2].program, QStringLiteral("unexpected"));
}

} // namespace
