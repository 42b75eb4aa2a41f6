#pragma once
// The client's side of the backup agent, a separate program on the school's Windows computer that
// the task scheduler starts: manual requests written into `backup_log` (the agent takes them up,
// marks them "running" and then "success" or "failed"), the newest 20 requests, the agent's own
// state (`get_backup_agent`), a check that the backend answers (`ping_backup`), the release of
// requests stuck "running" (`recover_stale_backups`), and two operations that run programs of
// this computer: the restart of the agent's scheduled task and the copy tool's look at the drive.
//
// requestBackup and getLogs pass the backend's failure on unchanged; every other operation
// reports failure in its result and never throws.
#include "models/backup_log.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace supabase {
class SupabaseClient;
}

// Settings of the build.
struct BackupSettings {
    // Full path of the copy tool; nothing else is searched.
    QString rclonePath;
    // The scheduled task that starts the agent.
    QString taskName;
    // Text the agent's PowerShell command line contains.
    QString processMarker;

    // The build settings WIRAMANI_RCLONE_PATH, WIRAMANI_BACKUP_TASK and WIRAMANI_BACKUP_MARKER.
    static BackupSettings fromBuild();
};

class BackupService {
public:
    // Waits the given time without blocking the event loop (tests record the waits instead).
    using Wait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static constexpr int kLogLimit = 20;
    static constexpr int kStaleMinutes = 10;
    static constexpr int kProgramTimeoutMs = 30000;
    static constexpr int kDriveTimeoutMs = 60000;
    static constexpr std::chrono::milliseconds kRestartGap{1000};

    BackupService();
    explicit BackupService(supabase::SupabaseClient& client, BackupSettings settings = BackupSettings::fromBuild(),
                           Wait wait = {});

    // Inserts {status "pending", requested_by, type "manual"}.
    QCoro::Task<> requestBackup(QString userId);
    // The newest 20 requests, newest first.
    QCoro::Task<QList<BackupLog>> getLogs();
    // The agent's state as the backend reports it; none for any answer that is not an object and
    // for any failure.
    QCoro::Task<std::optional<QJsonObject>> getAgentStatus();
    // True exactly when `ping_backup` answers {"ok": true}.
    QCoro::Task<bool> ping();
    // Requests the backend set to "failed": its integer answer, 0 for any other answer, -1 on failure.
    QCoro::Task<int> recoverStale();
    // Stops every PowerShell process running the agent, waits a second and starts the scheduled
    // task: true when the task scheduler exits with 0.
    QCoro::Task<bool> restartListener();
    // Lists the copy tool's remote "gdrive:": (reachable, message for the administrator).
    QCoro::Task<std::pair<bool, QString>> connectGoogleDrive();
    // The copy tool's path when a file is there.
    std::optional<QString> _findRclone() const;

    // The programs the restart runs: their full system paths on Windows (never the search path's
    // first match), their names through the search path elsewhere.
    static QString powershellProgram();
    static QString schtasksProgram();
    // The PowerShell command that stops the agent's processes.
    QString stopListenerCommand() const;

    const BackupSettings& settings() const { return m_settings; }

private:
    supabase::SupabaseClient* m_client;
    BackupSettings m_settings;
    Wait m_wait;
};
