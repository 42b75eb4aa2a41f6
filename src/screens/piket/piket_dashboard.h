#pragma once
// "/piket/dashboard": the duty teacher's home, inside the back guard. For a user on today's duty
// roster (device clock): the greeting, today's officers, four counts of today's attendance
// (teachers present and not, students present and not) and the quick actions into the duty
// teacher's work; for a user off today's roster only the notice "Tidak Ada Jadwal Piket". The
// roster check comes first; the other reads then run side by side (one count read per class), and
// a read that fails keeps its figures as they were and is named on the load error card with a
// retry and in a notice. It reloads on the master-data notifier, its refresh button (disabled
// while the first load runs) and the pull-down; loads are numbered and only the newest one
// started is shown.
#include "models/piket_schedule_model.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class ScreenFrame;
struct DashboardRead;
class PiketService;
class QWidget;

class PiketDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit PiketDashboard(QWidget* parent = nullptr);
    ~PiketDashboard() override;

    bool isLoading() const;
    bool isOnRoster() const { return m_onRoster; }
    // Keys "guruHadir", "guruTidakHadir", "siswaHadir", "siswaTidakHadir".
    const QMap<QString, int>& counts() const { return m_counts; }
    const QList<PiketScheduleModel>& officers() const { return m_officers; }
    const QStringList& loadErrors() const;

private:
    // The roster check, then the reads of today's figures when the user is on it.
    QCoro::Task<std::optional<std::vector<DashboardRead>>> reads();
    void render();
    QWidget* buildPage();
    QWidget* buildOfficers();
    QWidget* buildNotOnRoster();

    std::unique_ptr<PiketService> m_service;
    bool m_onRoster = false;
    bool m_lessonsToday = true;
    QMap<QString, int> m_counts;
    QList<PiketScheduleModel> m_officers;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
};
