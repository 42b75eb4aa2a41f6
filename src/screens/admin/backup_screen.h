#pragma once
// "/admin/backup": manual backup requests and the newest 20 requests of `backup_log` with their
// outcome, and the care of the backup agent (connection test, restart of its scheduled task,
// drive test, release of requests stuck "running" for more than 10 minutes). Everything goes
// through BackupService. The history is read after the first frame, on a pull-down or F5, after a
// request and after a release (a read asked for during another runs after it); a failed read is a
// notice over the list kept, and with none read yet its reason with "Coba Lagi"; while a listed request waits or runs
// it is read again every 5 seconds, and the newest request's success or failure is announced once. Request times are
// shown in the device's local time. Each action has its own busy flag; none blocks another.
#include "models/backup_log.h"
#include "services/backup_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class ScreenFrame;
class StatusIcon;

namespace toolkit {
class Card;
class CircularProgress;
} // namespace toolkit

class BackupScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // The waits of the screen; tests shorten them.
    struct Timing {
        std::chrono::milliseconds refresh{5000};
        std::chrono::milliseconds pollStep{3000};
        std::chrono::milliseconds pollLimit{60000};
    };
    static constexpr qint64 kStuckAfterMs = 600 * 1000;
    static constexpr qint64 kHeartbeatWindowMs = 90 * 1000;

    explicit BackupScreen(QWidget* parent = nullptr);
    ~BackupScreen() override;

    void setTiming(Timing timing) { m_timing = timing; }
    const QList<BackupLog>& requests() const { return m_requests; }
    bool isLoading() const;
    // The refresh timer while one runs.
    QTimer* refreshTimer() const { return m_refreshTimer; }

    QCoro::Task<> _load();
    void _startAutoRefresh();
    void _checkStatusChange(const QList<BackupLog>& requests);
    QCoro::Task<> _requestBackup();
    QCoro::Task<> _checkConnection();
    QCoro::Task<> _restartListener();
    QCoro::Task<> _connectDrive();
    QCoro::Task<> _recoverStuck();
    bool _hasStuck() const;

    // "" for none, 0 or less; "n B", "n.n KB", "n.n MB".
    static QString _formatSize(std::optional<qint64> bytes);
    // The agent's last heartbeat in local time, when its `last_seen` is a date-time text.
    static std::optional<QDateTime> heartbeatOf(const std::optional<QJsonObject>& state);
    // Present, "online", and a heartbeat less than 90 seconds away from `now` either way.
    static bool agentAlive(const std::optional<QJsonObject>& state, const QDateTime& now);

private:
    // Reads the list, announces its newest outcome and keeps it; false when the screen closed.
    QCoro::Task<bool> readList();
    QCoro::Task<> tick();
    // Runs `work` with `flag` set; nothing when the screen closed meanwhile.
    template <typename T> QCoro::Task<std::optional<T>> whileBusy(bool BackupScreen::*flag, QCoro::Task<T> work);
    void stopAutoRefresh();
    bool anyBusy() const;
    QWidget* buildActions();
    QWidget* buildStuckCard();
    QWidget* requestCard(const BackupLog& log);
    void fillRequestCard(QWidget* card, const BackupLog& log);
    void render();
    void renderButtons();
    void renderHistory();

    BackupService m_service;
    QList<BackupLog> m_requests;
    bool m_requesting = false;
    bool m_checking = false;
    bool m_restarting = false;
    bool m_connectingDrive = false;
    bool m_recovering = false;
    QPointer<QTimer> m_refreshTimer;
    std::optional<QString> m_lastNewestStatus;
    // Numbers the reads of the list: a watch's read that a reload overtook would show an older
    // status and announce its change twice. The watch reads one at a time (m_ticking).
    quint64 m_readSerial = 0;
    bool m_ticking = false;
    bool m_notified = false;
    Timing m_timing;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the history's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    toolkit::CircularProgress* m_busyIndicator = nullptr;
    QPushButton* m_requestButton = nullptr;
    toolkit::CircularProgress* m_requestProgress = nullptr;
    QPushButton* m_checkButton = nullptr;
    QPushButton* m_restartButton = nullptr;
    QPushButton* m_driveButton = nullptr;
    QWidget* m_stuckCard = nullptr;
    QPushButton* m_recoverButton = nullptr;
    QLabel* m_watching = nullptr;
    QVBoxLayout* m_history = nullptr;
    QHash<QString, QWidget*> m_cards; // request id → its card
    QWidget* m_historyNote = nullptr; // the empty history's card
};
