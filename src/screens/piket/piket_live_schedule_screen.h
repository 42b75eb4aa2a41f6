#pragma once
// "/piket/live-schedule": the period board, inside the back guard and without a roster gate. The
// banner names the school-wide period running now (Western Indonesian Time); under it every class
// of grades 7 to 12 shows its own running lesson or activity, its teacher and the teacher's status
// of the day. The first load runs after the first frame; it reloads every 30 seconds, on the
// master-data notifier (once the first load has ended), the refresh button (and F5), the pull-down
// and the error view's retry, one load at a time (a reload asked for meanwhile runs once after it);
// after the first load the board stays in place while a reload runs. A failed load shows the error
// view ("Gagal memuat jadwal: " and "Coba Lagi") until a load succeeds. The timer stops when the
// screen closes.
#include "services/piket_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class FrameStates;
class LoadCycle;
class ScreenFrame;
class QTimer;
class QWidget;

class PiketLiveScheduleScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 30000;

    explicit PiketLiveScheduleScreen(QWidget* parent = nullptr);
    ~PiketLiveScheduleScreen() override;

    bool isLoading() const;
    // The text of the failed load shown, none while the board (or the loading view) shows.
    std::optional<QString> error() const;
    const QList<LiveClassEntry>& entries() const { return m_entries; }
    QTimer* refreshTimer() const { return m_timer; }
    // Loads begun so far.
    int loadsBegun() const;

    QCoro::Task<> _load();

private:
    void render();
    QWidget* buildPage();
    QWidget* buildBanner();
    QWidget* buildNoPeriod();
    QWidget* buildStats();
    QWidget* buildGrid(const QList<LiveClassEntry>& entries);
    QWidget* buildCard(const LiveClassEntry& entry);

    std::unique_ptr<PiketService> m_service;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
    QTimer* m_timer = nullptr;
    std::optional<CurrentPeriod> m_period;
    QList<LiveClassEntry> m_entries;
};
