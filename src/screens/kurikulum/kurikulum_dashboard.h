#pragma once
// "/kurikulum/dashboard": the curriculum coordinator's home. The greeting with the signed-in
// user's name, five counts (subjects, timetable entries, teachers, today's teacher attendance
// rows, links of the link directory) and four quick actions to the coordinator's screens. The
// five reads run side by side; a read that fails keeps its count as it was and is named on the
// load error card with a retry and in a notice, while the counts that arrived show. It reloads
// only on its refresh button, the card's retry or when the list is pulled down.
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AdminService;
class ScreenFrame;
struct DashboardRead;
class KurikulumService;
class QWidget;

class KurikulumDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KurikulumDashboard(QWidget* parent = nullptr);
    ~KurikulumDashboard() override;

    bool isLoading() const;
    // Keys "subjects", "schedules", "teachers", "attendance" and "links"; a missing key shows 0.
    const QMap<QString, int>& counts() const { return m_counts; }
    // The reads that failed in the last load, each as "<card title>: <error>"; empty when all
    // arrived.
    const QStringList& loadErrors() const;

private:
    // The five counts' reads.
    std::optional<std::vector<DashboardRead>> reads();
    void render();
    QWidget* buildPage();

    std::unique_ptr<KurikulumService> m_service;
    std::unique_ptr<AdminService> m_admin;
    QMap<QString, int> m_counts;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
};
