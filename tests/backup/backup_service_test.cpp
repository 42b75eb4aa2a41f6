// The backup service on a test's localbase and on this computer's programs: the restart of the
// agent's task through recording "powershell" and "schtasks" scripts first on the search path
// (their arguments, the second between them) and through scripted results (time-outs, failed
// starts); the drive check with the real rclone on a local remote, on an empty configuration, on
// other failures and without the tool; the agent's procedures as the backend answers them and as
// a replaced procedure answers them; and the request rows.
#include "models/backup_log.h"
#include "services/backup_service.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/process_runner.h"
#include "platform/services.h"

#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kAdmin = QStringLiteral("admin.backup@sekolah.test");

// Turns a JSON literal into a row the way a reply would bring it. Text that is not valid JSON
// parses to a null document, whose object is empty, so keep the literals well formed: otherwise a
// refusal case would throw over the typing slip and not over the field it is about.
BackupLog logOf(const char* json) { return BackupLog::fromMap(QJsonDocument::fromJson(json).object()); }

// Splits the fields in two groups: those a row must carry, and those that may be null or left out
// altogether, which then read as no value.
TEST(BackupLogTest, ReadsRowsAsTheyComeAndRefusesIncompleteOnes)
{
    // The size is 3 × 2^30, above the 2147483647 a 32-bit int can hold, and the start time carries
    // microseconds, finer than a QTime stores.
    const BackupLog full = logOf(R"({"id": "a", "status": "success", "requested_by": null,
        "requested_at": "2026-12-14T09:00:00+07:00", "started_at": "2026-12-14T09:00:05.123456+07:00",
        "completed_at": "2026-12-14T09:02:00+07:00", "file_name": "backup.sql", "file_size": 3221225472,
        "error_message": null, "type": "scheduled"})");
    // Seven hours are 25200 seconds. Both checks are needed: a reader that converted to UTC would
    // name the same instant but show 02:00 with offset 0.
    EXPECT_EQ(full.requestedAt.offsetFromUtc(), 7 * 3600) << "the row's offset is kept";
    EXPECT_EQ(full.requestedAt.time(), QTime(9, 0));
    EXPECT_EQ(full.fileSize, std::optional<qint64>(3221225472LL)) << "sizes above 2 GiB";
    // QTime keeps milliseconds, so .123456 is read as 123.
    EXPECT_EQ(full.startedAt->time(), QTime(9, 0, 5, 123));
    // Covers both ways of having no value: started_at and file_size are present as null, while
    // file_name is missing from the object.
    const BackupLog bare = logOf(R"({"id": "b", "status": "pending", "requested_at": "2026-12-14T09:00:00Z",
        "started_at": null, "file_size": null, "type": "manual"})");
    EXPECT_FALSE(bare.fileSize.has_value());
    EXPECT_FALSE(bare.startedAt.has_value());
    EXPECT_FALSE(bare.fileName.has_value());

    // One fault per row, so that a refusal can be put down to one field: four rows null a required
    // field, the fifth has a request time that is no date, and the last has an unreadable
    // completed_at. That field may be absent, as in the row above, but when it is present it has
    // to parse.
    const char* refused[] = {
        R"({"id": null, "status": "pending", "requested_at": "2026-12-14T09:00:00Z", "type": "manual"})",
        R"({"id": "c", "status": null, "requested_at": "2026-12-14T09:00:00Z", "type": "manual"})",
        R"({"id": "c", "status": "pending", "requested_at": null, "type": "manual"})",
        R"({"id": "c", "status": "pending", "requested_at": "2026-12-14T09:00:00Z", "type": null})",
        R"({"id": "c", "status": "pending", "requested_at": "kemarin", "type": "manual"})",
        R"({"id": "c", "status": "pending", "requested_at": "2026-12-14T09:00:00Z", "completed_at": "x", "type": "manual"})",
    };
    // Any standard exception will do; the failing row's own JSON is printed to tell which one got
    // through.
    for (const char* row : refused)
        EXPECT_THROW(logOf(row), std::exception) << row;
}

// ---- Programs of this computer ---------------------------------------------------------------------

// Scripts named like the system's programs, first on the search path: each writes its name and
// then every argument on a line of its own into the log; "schtasks" exits with the code in
// SCHTASKS_EXIT.
class RecordingPrograms {
public:
    // The old PATH is copied before it is changed, for the destructor to put back. The change
    // holds for the whole process, so the object should live just as long as the test that needs
    // it.
    RecordingPrograms() : m_path(qgetenv("PATH"))
    {
        write(QStringLiteral("powershell"), QStringLiteral("exit 0"));
        // The script looks the code up when it runs, not when it is written, so a test can change
        // SCHTASKS_EXIT between two runs. Unset or empty means 0.
        write(QStringLiteral("schtasks"), QStringLiteral("exit ${SCHTASKS_EXIT:-0}"));
        // The folder goes in front so that its scripts win over installed programs of the same
        // names; the former path stays behind it for everything else.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":" + m_path);
    }
    ~RecordingPrograms()
    {
        // Runs before the members are destroyed, so the search path stops naming the temporary
        // folder before that folder is removed.
        qputenv("PATH", m_path);
        // Keeps an exit code set by one test from reaching the next one.
        qunsetenv("SCHTASKS_EXIT");
    }
    // The file comes into being with the first script run, so before that the answer is an empty
    // list and not an error. A run adds one line for the program and one per argument, as long as
    // no argument is empty or holds a line break: empty lines are dropped here and a break would
    // split one argument into two entries.
    QStringList log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("calls.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    // A separate void function because the fatal assertion needs one; googletest does not allow
    // ASSERT in a constructor.
    void write(const QString& name, const QString& end)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The braces gather the output under one append, and the quoted "$@" keeps an argument
        // with spaces whole: /run, /tn and a task name of three words give four lines with the
        // heading, not six. The three-argument form of arg() fills the placeholders in one pass,
        // so a percent sign in a path would not be taken for another placeholder.
        file.write(
            QStringLiteral("#!/bin/sh\n{ echo \"== %1\"; for a in \"$@\"; do echo \"$a\"; done; } >> \"%2\"\n%3\n")
                .arg(name, m_dir.filePath(QStringLiteral("calls.log")), end)
                .toUtf8());
        file.close();
        // Without the execute bit the search would pass over the script and could find an
        // installed program further along the path.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    QTemporaryDir m_dir;
    // Kept as raw bytes, so that restoring needs no conversion to text and back.
    QByteArray m_path;
};

// Serves both kinds of program test: the ones that run recording scripts set the programs member,
// the ones with scripted results leave it null.
class BackupProgramsTest : public ::testing::Test {
protected:
    // A service whose waits are recorded, each with the programs' log at that moment.
    BackupService service(BackupSettings settings = BackupSettings::fromBuild())
    {
        // Stands in for the real delay: it notes the wait and finishes at once, so no test spends
        // the second. It holds a pointer to the fixture, so a service must not be used after the
        // test that made it.
        return BackupService(m_client, std::move(settings), [this](std::chrono::milliseconds wait) -> QCoro::Task<> {
            // Reading the log at this moment is what lets a test place the wait between two
            // program runs. Without recording scripts the count is 0.
            waits.append({wait, programs ? programs->log().size() : 0});
            co_return;
        });
    }
    struct Wait {
        std::chrono::milliseconds length;
        qsizetype linesLoggedBefore;
    };
    QList<Wait> waits;
    std::unique_ptr<RecordingPrograms> programs;

private:
    supabase::SupabaseClient m_client{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon")};
};

// Runs the restart twice against the same log, first with the task starting and then with schtasks
// failing, and expects the same calls both times; the exit code changes just the answer.
TEST_F(BackupProgramsTest, RestartStopsTheAgentWaitsASecondAndStartsItsTask)
{
    programs = std::make_unique<RecordingPrograms>();
    const BackupService backup = service();
    // The pipeline takes processes named powershell.exe, narrows them to command lines mentioning
    // backup_listener and force-stops those. It is one argument after -Command, quotes and pipes
    // included, so it must show up as a single log line.
    const QString stop = QStringLiteral(
        "Get-CimInstance Win32_Process -Filter \"Name = 'powershell.exe'\" | Where-Object { $_.CommandLine -match "
        "'backup_listener' } | ForEach-Object { Stop-Process -Id $_.ProcessId -Force }");
    EXPECT_EQ(backup.stopListenerCommand(), stop);
    // Four lines per program, the name and three arguments, hence eight per restart.
    const QStringList expected{"== powershell", "-NoProfile", "-Command", stop,
                               "== schtasks",   "/run",       "/tn",      "SinaranApp Backup Listener"};
    struct Case {
        const char* schtasksExit;
        bool started;
    } cases[] = {{"0", true}, {"1", false}};
    for (const Case& c : cases) {
        waits.clear();
        // The log is never emptied between cases, so the second one starts at 8 and looks only at
        // what follows.
        const qsizetype before = programs->log().size();
        // Set in this process and inherited by the script when it is started.
        qputenv("SCHTASKS_EXIT", c.schtasksExit);
        // The temporary service lives to the end of the full expression, so it outlasts the wait
        // for its coroutine.
        EXPECT_EQ(ts::waitFor(BackupService(service()).restartListener()), c.started) << c.schtasksExit;
        EXPECT_EQ(programs->log().mid(before), expected) << "each argument passed on its own";
        ASSERT_EQ(waits.size(), 1);
        EXPECT_EQ(waits[0].length, std::chrono::milliseconds(1000));
        // By then powershell has written its four lines and schtasks none. In the second case that
        // is 8 + 4 = 12 of the final 16.
        EXPECT_EQ(waits[0].linesLoggedBefore, before + 4) << "the second lies between the two programs";
    }
}

// The bare names used off Windows are what allow the recording scripts to be found on the search
// path; on Windows the full path leaves nothing to that search.
TEST(BackupProgramPathTest, TheRestartsProgramsComeFromTheSystemFolderOnWindows)
{
#ifdef Q_OS_WIN
    const QString system = qEnvironmentVariable("SystemRoot") + QStringLiteral("\\System32\\");
    EXPECT_EQ(BackupService::powershellProgram(), system + QStringLiteral("WindowsPowerShell\\v1.0\\powershell.exe"));
    EXPECT_EQ(BackupService::schtasksProgram(), system + QStringLiteral("schtasks.exe"));
#else
    EXPECT_EQ(BackupService::powershellProgram(), QStringLiteral("powershell"));
    EXPECT_EQ(BackupService::schtasksProgram(), QStringLiteral("schtasks"));
#endif
}

// Shows which outcomes end the restart. Results are handed out in the order queued, the first to
// powershell and the second to schtasks.
TEST_F(BackupProgramsTest, RestartFailsOnTimeOutsAndFailedStarts)
{
    using R = platform::ProcessResult;
    // An exit code of 1 from the stopping command does not hold up the start, but a time-out or
    // failed start of powershell ends the restart after one run. For schtasks a time-out, a failed
    // start and a crash each make the answer false, although both programs were called.
    struct Case {
        const char* name;
        QList<R> results;
        int runs;
        bool started;
    } cases[] = {
        {"task started", {R{.exitCode = 1}, R{.exitCode = 0}}, 2, true},
        {"powershell times out", {R{.timedOut = true}}, 1, false},
        {"powershell missing", {R{.failedToStart = true}}, 1, false},
        {"schtasks times out", {R{.exitCode = 0}, R{.timedOut = true}}, 2, false},
        {"schtasks missing", {R{.exitCode = 0}, R{.failedToStart = true}}, 2, false},
        {"schtasks crashes", {R{.exitCode = 0}, R{.crashed = true}}, 2, false},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the recorded calls begin at none and no queued result is
        // carried over.
        platform::ScopedOverride<platform::ScriptedProcessRunner> runner;
        for (const R& result : c.results)
            runner->enqueue(result);
        EXPECT_EQ(ts::waitFor(service().restartListener()), c.started) << c.name;
        // Fatal on a mismatch, because the lines below index into the calls.
        ASSERT_EQ(runner->calls().size(), c.runs) << c.name;
        EXPECT_EQ(runner->calls()[0].program, QStringLiteral("powershell"));
        EXPECT_EQ(runner->calls()[0].timeoutMs, 30000);
        if (c.runs == 2) {
            EXPECT_EQ(runner->calls()[1].program, QStringLiteral("schtasks"));
            EXPECT_EQ(runner->calls()[1].timeoutMs, 30000);
        }
    }
}

// Runs the tool itself, so that the error wording the service looks for is checked against what
// rclone really prints, which scripted results cannot show.
TEST_F(BackupProgramsTest, TheDriveCheckListsTheRemoteWithTheRealCopyTool)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("drive/backups"));
    const QString configured = folder.filePath(QStringLiteral("rclone.conf"));
    QFile conf(configured);
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // The section name is what "gdrive:" refers to. With the local type rclone lists plain
    // folders, so the check needs neither an account nor a network.
    conf.write("[gdrive]\ntype = local\n");
    conf.close();
    const QString empty = folder.filePath(QStringLiteral("empty.conf"));
    // Opening for writing is enough to create the file; nothing is written, so it holds no remote.
    QFile(empty).open(QIODevice::WriteOnly);
    const QByteArray previous = qgetenv("RCLONE_CONFIG");
    const BackupService backup = service();
    // Asked first so that a missing tool stops the test with its path, not later with a puzzling
    // message.
    ASSERT_TRUE(backup._findRclone().has_value())
        << "the packaged rclone at " << backup.settings().rclonePath.toStdString();

    // rclone takes the path of its configuration from this variable, which the started process
    // inherits.
    qputenv("RCLONE_CONFIG", QFile::encodeName(configured));
    EXPECT_EQ(ts::waitFor(BackupService(backup).connectGoogleDrive()),
              std::pair(true, QStringLiteral("Terhubung ke Google Drive")));

    // The tool's own failure: no section "gdrive" in an empty configuration.
    qputenv("RCLONE_CONFIG", QFile::encodeName(empty));
    const auto [reachable, message] = ts::waitFor(BackupService(backup).connectGoogleDrive());
    EXPECT_FALSE(reachable);
    // The service's own part of the message, up to and including the line break before the tool's
    // text; everything after this head comes from rclone.
    const QString head = QStringLiteral(
        "rclone tidak bisa akses Drive\n\nBelum ada remote gdrive. Jalankan di terminal:\n  rclone config\n");
    ASSERT_TRUE(message.startsWith(head)) << message.toStdString();
    EXPECT_TRUE(message.mid(head.size()).contains(QStringLiteral("didn't find section in config file")))
        << message.toStdString();
    // Equal to its own trimmed form: the tool's closing line break must not reach the message.
    EXPECT_EQ(message.mid(head.size()), message.mid(head.size()).trimmed());
    qputenv("RCLONE_CONFIG", previous);
}

// Pairs each outcome of the tool with the exact message. The cases need an rclone to be found at
// the configured path although the scripted runner answers in its place, since without one the
// check returns before running anything.
TEST_F(BackupProgramsTest, TheDriveCheckTellsEachFailure)
{
    using R = platform::ProcessResult;
    // Has no line break at its end; the expected messages add it before the tool's text.
    const QString hint = QStringLiteral("\n\nBelum ada remote gdrive. Jalankan di terminal:\n  rclone config");
    const QString timeout = QStringLiteral("Timeout/error saat cek Google Drive (60 detik).");
    // The hint on configuring belongs to two texts, a missing section (whatever its capitals) and
    // no remotes at all; another failure such as a missing folder goes without it. The error text
    // is trimmed, and when it is empty the message still ends in the line break. A time-out and a
    // failed start share one message.
    struct Case {
        R result;
        QString message;
    } cases[] = {
        {R{.exitCode = 1, .standardError = "  Failed: Didn't Find Section in config file \n"},
         "rclone tidak bisa akses Drive" + hint + "\nFailed: Didn't Find Section in config file"},
        {R{.exitCode = 1, .standardError = "NOTICE: No remotes found"},
         "rclone tidak bisa akses Drive" + hint + "\nNOTICE: No remotes found"},
        {R{.exitCode = 3, .standardError = "Failed to lsd: directory not found"},
         "rclone tidak bisa akses Drive\nFailed to lsd: directory not found"},
        {R{.exitCode = 1}, "rclone tidak bisa akses Drive\n"},
        {R{.timedOut = true}, timeout},
        {R{.failedToStart = true}, timeout},
        {R{.exitCode = 0}, "Terhubung ke Google Drive"},
    };
    for (const Case& c : cases) {
        platform::ScopedOverride<platform::ScriptedProcessRunner> runner;
        runner->enqueue(c.result);
        const auto [reachable, message] = ts::waitFor(service().connectGoogleDrive());
        EXPECT_EQ(message, c.message);
        // The expected flag is not listed in the cases: reachable has to agree with whether the
        // scripted run succeeded.
        EXPECT_EQ(reachable, c.result.succeeded()) << c.message.toStdString();
        ASSERT_EQ(runner->calls().size(), 1);
        EXPECT_EQ(runner->calls()[0].arguments, QStringList({"lsd", "gdrive:"}));
        // The limit in milliseconds has to match the 60 seconds named in the time-out message.
        EXPECT_EQ(runner->calls()[0].timeoutMs, 60000);
    }

    // Without the tool at its path nothing runs.
    platform::ScopedOverride<platform::ScriptedProcessRunner> runner;
    // Differs from the build's settings in the path alone, so the answer can be put down to the
    // missing tool.
    BackupSettings missing = BackupSettings::fromBuild();
    missing.rclonePath = QStringLiteral("/nonexistent/sinaranapp/tools/rclone.exe");
    EXPECT_EQ(
        ts::waitFor(service(missing).connectGoogleDrive()),
        std::pair(false, QStringLiteral("rclone.exe tidak ditemukan — cek tools/rclone.exe atau instal rclone.")));
    // Proves that the check stopped before any start, not that a start failed.
    EXPECT_TRUE(runner->calls().isEmpty());
}

// ---- The backend ---------------------------------------------------------------------------------

class BackupBackendTest : public localbase::testing::LocalbaseTest {
protected:
    // The order matters: the base brings up the localbase, the account is created in it, and only
    // then can the client sign in with that account.
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        adminId = ts::createStaff(localbase(), kAdmin, QStringLiteral("Admin Backup"), QStringLiteral("admin"));
        client = ts::signedInClient(localbase(), m_sessionStore, kAdmin);
    }
    BackupService service() { return BackupService(*client); }
    // Replaces a procedure of the backend for one case.
    void replace(const QString& sql)
    {
        localbase().db().exec(sql);
        localbase().reloadSchema();
    }
    QString adminId;
    std::unique_ptr<supabase::SupabaseClient> client;

private:
    platform::MemoryCredentialStore m_sessionStore;
};

// Follows a request into its row, then checks the order and the limit of the list with more rows
// than it may return.
TEST_F(BackupBackendTest, RequestsAreStoredAsManualAndTheNewestTwentyAreListed)
{
    ts::waitFor(service().requestBackup(adminId));
    // Values come back as text, so a true comparison reads "t". The last column checks that the
    // row got a current request time, which the call does not pass.
    EXPECT_EQ(
        localbase().db().query("SELECT status, type, requested_by::text, requested_at > now() - interval '1 minute'"
                               " FROM backup_log"),
        QList<QStringList>({{"pending", "manual", adminId, "t"}}));
    // Row n is n days old and n × 1000 bytes large, so a row's size tells its age. With the
    // pending one there are 25 rows, five too many for the list.
    localbase().db().exec(
        "INSERT INTO backup_log (status, type, requested_at, file_size, file_name)"
        " SELECT 'success', 'scheduled', now() - make_interval(days => n), n * 1000, 'b' || n || '.sql'"
        " FROM generate_series(1, 24) AS n");
    const QList<BackupLog> logs = ts::waitFor(service().getLogs());
    ASSERT_EQ(logs.size(), 20);
    EXPECT_EQ(logs[0].status, QStringLiteral("pending"));
    EXPECT_FALSE(logs[0].fileSize.has_value());
    EXPECT_EQ(logs[1].fileName, std::optional<QString>(QStringLiteral("b1.sql")));
    // Position 0 is the pending request and position i the row i days old, so the last of the
    // twenty is 19 days old with 19 × 1000 bytes. Rows 20 to 24 are cut off.
    EXPECT_EQ(logs[19].fileSize, std::optional<qint64>(19000));
}

// Tries the backend's own procedures first, then replaces them one at a time to see how the
// service reads answers of the wrong shape.
TEST_F(BackupBackendTest, TheAgentProceduresAnswerInTheirOwnTerms)
{
    EXPECT_TRUE(ts::waitFor(service().ping()));
    const std::optional<QJsonObject> state = ts::waitFor(service().getAgentStatus());
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->value("status"), QJsonValue("unknown"));
    // Both rows are running, but they started 11 minutes and 1 minute ago; just the older one
    // counts as stale. The second call returns 0 because the first has already dealt with it.
    localbase().db().exec("INSERT INTO backup_log (status, type, requested_at, started_at) VALUES"
                          " ('running', 'scheduled', now() - interval '20 minutes', now() - interval '11 minutes'),"
                          " ('running', 'scheduled', now() - interval '2 minutes', now() - interval '1 minute')");
    EXPECT_EQ(ts::waitFor(service().recoverStale()), 1);
    EXPECT_EQ(ts::waitFor(service().recoverStale()), 0);

    // An empty optional means the case does not check that call; the agent's state is checked in
    // every case.
    struct Case {
        const char* name;
        const char* sql;
        std::optional<bool> ping;
        // Keeps two outcomes apart: 0 when the procedure answered with something that is not a
        // number, and -1 when the call itself failed.
        std::optional<int> recovered;
        // Replaced procedures stay replaced for the cases after them, so the order counts: the
        // cases that spoil get_backup_agent come last, since from there on no state can be read.
        bool agentState;
    } cases[] = {
        {"ok as text",
         "CREATE OR REPLACE FUNCTION public.ping_backup() RETURNS json LANGUAGE sql AS $$ SELECT json_build_object('ok', 'true') $$",
         false,
         {},
         true},
        {"ok missing",
         "CREATE OR REPLACE FUNCTION public.ping_backup() RETURNS json LANGUAGE sql AS $$ SELECT '[]'::json $$",
         false,
         {},
         true},
        {"recovery null",
         "DROP FUNCTION public.recover_stale_backups(integer); CREATE FUNCTION public.recover_stale_backups(p_stale_minutes integer)"
         " RETURNS integer LANGUAGE sql AS $$ SELECT NULL::integer $$",
         {},
         0,
         true},
        {"recovery text",
         "DROP FUNCTION public.recover_stale_backups(integer); CREATE FUNCTION public.recover_stale_backups(p_stale_minutes integer)"
         " RETURNS text LANGUAGE sql AS $$ SELECT 'dua' $$",
         {},
         0,
         true},
        {"recovery fails",
         "DROP FUNCTION public.recover_stale_backups(integer); CREATE FUNCTION public.recover_stale_backups(p_stale_minutes integer)"
         " RETURNS integer LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'rusak'; END $$",
         {},
         -1,
         true},
        {"agent state as a list",
         "CREATE OR REPLACE FUNCTION public.get_backup_agent() RETURNS json LANGUAGE sql AS $$ SELECT '[{\"status\": \"online\"}]'::json $$",
         {},
         {},
         false},
        {"agent state null",
         "CREATE OR REPLACE FUNCTION public.get_backup_agent() RETURNS json LANGUAGE sql AS $$ SELECT NULL::json $$",
         {},
         {},
         false},
        {"agent procedure missing", "DROP FUNCTION public.get_backup_agent()", {}, {}, false},
        {"backend unreachable", "", false, -1, false},
    };
    supabase::SupabaseClient unreachable(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon"));
    for (const Case& c : cases) {
        // Tests the first character: the empty SQL marks the unreachable case, which has nothing
        // to replace and uses the other client.
        if (*c.sql)
            replace(QString::fromUtf8(c.sql));
        BackupService backup = *c.sql ? service() : BackupService(unreachable);
        // Asks whether a value is expected, not whether it is true; an expected false still gets
        // checked.
        if (c.ping)
            EXPECT_EQ(ts::waitFor(backup.ping()), *c.ping) << c.name;
        if (c.recovered)
            EXPECT_EQ(ts::waitFor(backup.recoverStale()), *c.recovered) << c.name;
        EXPECT_EQ(ts::waitFor(backup.getAgentStatus()).has_value(), c.agentState) << c.name;
    }
}

} // namespace
