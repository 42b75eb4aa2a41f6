/*
 * Works on two fronts: database requests through the backend client, and programs run on this
 * computer through the platform's process runner. The request and log methods let exceptions
 * through, while the others catch them, write a debug line and return a fallback value. The
 * restart chains three steps, stopping the agent's processes, pausing, then starting the scheduled
 * task, and gives up if one of the programs cannot be started or times out. The settings and the
 * wait function are fixed at construction, and the client is held by pointer, so it must outlive
 * the service.
 */
#include "services/backup_service.h"

#include "helpers/log_categories.h"
#include "platform/process_runner.h"
#include "platform/services.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>

namespace {

// Wraps the timer in a QCoro::Task<> so that it fits the Wait type and can stand in as its
// default.
QCoro::Task<> waitOnTheEventLoop(std::chrono::milliseconds delay) { co_await QCoro::sleepFor(delay); }

// A program of the operating system's own folder on Windows; elsewhere its name, found through
// the search path.
QString systemProgram(const QString& underSystem32, const QString& name)
{
#ifdef Q_OS_WIN
    // With SystemRoot set to "C:\Windows", "schtasks.exe" becomes
    // "C:\Windows\System32\schtasks.exe". The fallback applies when the variable is unset or
    // empty.
    QString root = qEnvironmentVariable("SystemRoot");
    if (root.isEmpty())
        root = QStringLiteral("C:\\Windows");
    return QDir::toNativeSeparators(root + QStringLiteral("/System32/") + underSystem32);
#else
    Q_UNUSED(underSystem32);
    return name;
#endif
}

const QString kDriveUnreachable = QStringLiteral("rclone tidak bisa akses Drive");
// Begins with two line breaks because it is appended directly to the failure text, which leaves a
// blank line between them.
const QString kDriveHint = QStringLiteral("\n\nBelum ada remote gdrive. Jalankan di terminal:\n  rclone config");

} // namespace

BackupSettings BackupSettings::fromBuild()
{
    // The three macros must expand to string literals, since QStringLiteral accepts nothing else;
    // the build has to define them all.
    return {.rclonePath = QStringLiteral(WIRAMANI_RCLONE_PATH),
            .taskName = QStringLiteral(WIRAMANI_BACKUP_TASK),
            .processMarker = QStringLiteral(WIRAMANI_BACKUP_MARKER)};
}

BackupService::BackupService() : BackupService(supabase::SupabaseClient::instance()) {}

// An empty Wait, the default argument, is replaced by the event loop timer here. Calling an empty
// std::function would throw, so m_wait is never left empty.
BackupService::BackupService(supabase::SupabaseClient& client, BackupSettings settings, Wait wait)
    : m_client(&client)
    , m_settings(std::move(settings))
    , m_wait(wait ? std::move(wait) : Wait(waitOnTheEventLoop))
{
}

// ---- Requests ------------------------------------------------------------------------------------

QCoro::Task<> BackupService::requestBackup(QString userId)
{
    const QJsonObject row{{QStringLiteral("status"), QStringLiteral("pending")},
                          {QStringLiteral("requested_by"), userId},
                          {QStringLiteral("type"), QStringLiteral("manual")}};
    auto query = m_client->from(QStringLiteral("backup_log")).insert(row);
    co_await query.execute();
}

QCoro::Task<QList<BackupLog>> BackupService::getLogs()
{
    auto query = m_client->from(QStringLiteral("backup_log")).select();
    query.order(QStringLiteral("requested_at")).limit(kLogLimit);
    const QJsonValue rows = co_await query.execute();
    QList<BackupLog> logs;
    // toArray gives an empty array for an answer that is not an array, so such an answer yields an
    // empty list and no error.
    for (const QJsonValue& row : rows.toArray())
        logs.append(BackupLog::fromMap(row.toObject()));
    co_return logs;
}

// ---- The agent's state ---------------------------------------------------------------------------

QCoro::Task<std::optional<QJsonObject>> BackupService::getAgentStatus()
{
    // A failure and an answer of another shape both end at the nullopt below, so the caller cannot
    // tell them apart; only the failure leaves a debug line.
    try {
        auto call = m_client->rpc(QStringLiteral("get_backup_agent"));
        const QJsonValue answer = co_await call.execute();
        if (answer.isObject())
            co_return answer.toObject();
    } catch (const std::exception& e) {
        qCDebug(lcBackup) << "[Backup] agent state not read:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<bool> BackupService::ping()
{
    try {
        auto call = m_client->rpc(QStringLiteral("ping_backup"));
        const QJsonValue answer = co_await call.execute();
        // The comparison is strict about type: a missing "ok", the number 1 or the text "true" all
        // give false.
        co_return answer.isObject() && answer.toObject().value(QStringLiteral("ok")) == QJsonValue(true);
    } catch (const std::exception& e) {
        qCDebug(lcBackup) << "[Backup] ping failed:" << e.what();
    }
    co_return false;
}

QCoro::Task<int> BackupService::recoverStale()
{
    try {
        auto call = m_client->rpc(QStringLiteral("recover_stale_backups"),
                                  {{QStringLiteral("p_stale_minutes"), kStaleMinutes}});
        const QJsonValue answer = co_await call.execute();
        // toInteger returns 0 for a number with a fraction, so the comparison accepts whole
        // numbers only: 3 equals 3 and is returned, while 2.5 is compared with 0 and falls through
        // to the 0 below.
        if (answer.isDouble() && answer.toDouble() == double(answer.toInteger()))
            co_return int(answer.toInteger());
        co_return 0;
    } catch (const std::exception& e) {
        qCDebug(lcBackup) << "[Backup] stale requests not released:" << e.what();
    }
    // Reached only after an exception. The -1 keeps a failed call apart from a call that released
    // nothing, which gives 0.
    co_return -1;
}

// ---- Programs of this computer -------------------------------------------------------------------

QString BackupService::powershellProgram()
{
    return systemProgram(QStringLiteral("WindowsPowerShell/v1.0/powershell.exe"), QStringLiteral("powershell"));
}

QString BackupService::schtasksProgram()
{
    return systemProgram(QStringLiteral("schtasks.exe"), QStringLiteral("schtasks"));
}

QString BackupService::stopListenerCommand() const
{
    // The marker sits inside a single-quoted PowerShell string, where a quote is written twice.
    QString marker = m_settings.processMarker;
    // Doubling keeps a quote from ending the PowerShell string early: it's becomes it''s. The
    // -match operator reads the marker as a regular expression, so characters such as a dot or a
    // bracket act as pattern syntax.
    marker.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("Get-CimInstance Win32_Process -Filter \"Name = 'powershell.exe'\" | Where-Object { "
                          "$_.CommandLine -match '%1' } | ForEach-Object { Stop-Process -Id $_.ProcessId -Force }")
        .arg(marker);
}

// The service must stay alive until this task finishes, because m_wait and m_settings are read
// after the first suspension.
QCoro::Task<bool> BackupService::restartListener()
{
    try {
        platform::ProcessRunner& processes = platform::Services::processes();
        const platform::ProcessResult stop = co_await processes.run(
            powershellProgram(), {QStringLiteral("-NoProfile"), QStringLiteral("-Command"), stopListenerCommand()},
            kProgramTimeoutMs);
        // Only a program that did not start or ran out of time ends the restart here. The exit
        // code of the stop command is not consulted, so a nonzero one still leads on to the start.
        if (stop.failedToStart || stop.timedOut) {
            qCDebug(lcBackup) << "[Backup] the agent could not be stopped";
            co_return false;
        }
        // Goes through the injected wait, so a test can replace the one-second pause without
        // touching the sequence.
        co_await m_wait(kRestartGap);
        const platform::ProcessResult start = co_await processes.run(
            schtasksProgram(), {QStringLiteral("/run"), QStringLiteral("/tn"), m_settings.taskName}, kProgramTimeoutMs);
        if (start.failedToStart || start.timedOut)
            co_return false;
        qCDebug(lcBackup) << "[Backup] task scheduler exit code" << start.exitCode;
        // An exit code of 0 means the task scheduler accepted the request to run the task; it says
        // nothing about how the agent fares afterwards.
        co_return start.exitCode == 0 && !start.crashed;
    } catch (const std::exception& e) {
        qCDebug(lcBackup) << "[Backup] restart failed:" << e.what();
    }
    co_return false;
}

std::optional<QString> BackupService::_findRclone() const
{
    // isFile is false for a missing path and for a folder, so both count as no copy tool. The path
    // is looked up on each call, so a tool put there later is found without a restart.
    if (!m_settings.rclonePath.isEmpty() && QFileInfo(m_settings.rclonePath).isFile())
        return m_settings.rclonePath;
    return std::nullopt;
}

QCoro::Task<std::pair<bool, QString>> BackupService::connectGoogleDrive()
{
    const std::optional<QString> rclone = _findRclone();
    if (!rclone)
        co_return std::pair{false,
                            QStringLiteral("rclone.exe tidak ditemukan — cek tools/rclone.exe atau instal rclone.")};
    // One text serves three cases: the tool did not start, it ran past the 60 seconds, or an
    // exception was caught.
    const QString timeout = QStringLiteral("Timeout/error saat cek Google Drive (60 detik).");
    try {
        const platform::ProcessResult result = co_await platform::Services::processes().run(
            *rclone, {QStringLiteral("lsd"), QStringLiteral("gdrive:")}, kDriveTimeoutMs);
        if (result.failedToStart || result.timedOut)
            co_return std::pair{false, timeout};
        // Success needs both a zero exit code and a normal end, because the exit code of a crashed
        // process has no meaning.
        if (result.exitCode == 0 && !result.crashed)
            co_return std::pair{true, QStringLiteral("Terhubung ke Google Drive")};
        const QString error = QString::fromUtf8(result.standardError).trimmed();
        // The lowercase copy serves only the matching; the message shows the error text in its
        // original case.
        const QString lower = error.toLower();
        // These phrases in the tool's error output are taken to mean that no remote is set up. An
        // error containing "Config file", for example, matches the third one once lowercased, and
        // the message becomes the failure text, the setup hint, a line break and the error. Other
        // errors get the same message without the hint.
        const bool noRemote = lower.contains(QStringLiteral("didn't find section"))
                              || lower.contains(QStringLiteral("no remotes"))
                              || lower.contains(QStringLiteral("config file"));
        co_return std::pair{false,
                            kDriveUnreachable + (noRemote ? kDriveHint : QString()) + QStringLiteral("\n") + error};
    } catch (const std::exception& e) {
        qCDebug(lcBackup) << "[Backup] drive check failed:" << e.what();
    }
    co_return std::pair{false, timeout};
}
