#pragma once
// "/piket/live-schedule": the period board, inside the back guard and without a roster gate. The
// banner names the school-wide period running now (Western Indonesian Time); under it every class
// of grades 7 to 12 shows its own running lesson or activity, its teacher and the teacher's status
// of the day. It reloads every 30 seconds, on the master-data notifier (once the first load has
// ended), the refresh button, the pull-down and the error view's retry; loads are numbered and only
// the newest one started is shown. A failed load shows the error view until a load succeeds. The
// timer stops when the screen closes.
#include "services/piket_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class DashboardFrame;
class QTimer;
class QWidget;

class PiketLiveScheduleScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 30000;

    explicit PiketLiveScheduleScreen(QWidget* parent = nullptr);
    ~PiketLiveScheduleScreen() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const QList<LiveClassEntry>& entries() const { return m_entries; }
    QTimer* refreshTimer() const { return m_timer; }
    // Loads begun so far.
    int loadsBegun() const { return m_loadNumber; }

    QCoro::Task<> _load();

private:
    void render();
    QWidget* buildPage();
    QWidget* buildError();
    QWidget* buildBanner();
    QWidget* buildNoPeriod();
    QWidget* buildStats();
    QWidget* buildGrid(const QList<LiveClassEntry>& entries);
    QWidget* buildCard(const LiveClassEntry& entry);

    std::unique_ptr<PiketService> m_service;
    std::unique_ptr<DashboardFrame> m_frame;
    QTimer* m_timer = nullptr;
    bool m_loading = true;
    int m_loadNumber = 0;
    std::optional<QString> m_error;
    std::optional<CurrentPeriod> m_period;
    QList<LiveClassEntry> m_entries;
};
