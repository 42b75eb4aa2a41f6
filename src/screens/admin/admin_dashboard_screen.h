#pragma once
// "/admin/dashboard": the administrator's home. The greeting, the numbers of classes, students
// and homeroom teachers, nine shortcuts to the administrator's screens, the data reset and the
// school's student demographics. The classes follow the shared class state; the students are
// counted by the backend for the whole school, since the shared student state holds whichever
// class the student screen last opened; they are counted again whenever that state changes. The
// three reads run side by side through the dashboard frame's table of reads, after the first frame,
// on F5 and on the retry (one asked for during a load runs after it); a read that fails keeps its
// count as it was and is named on the load error card with a retry and in a notice, while the
// counts that arrived show.
#include "models/user_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AdminService;
class ScreenFrame;
struct DashboardRead;
class QVBoxLayout;
class StudentDemographicsWidget;

class AdminDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminDashboard(QWidget* parent = nullptr);
    ~AdminDashboard() override;

    const QList<UserModel>& homeroomTeachers() const { return m_waliKelas; }
    bool isUsersLoaded() const { return m_usersLoaded; }
    // The number of students of the whole school, once a read of them has succeeded.
    const std::optional<int>& studentCount() const { return m_studentCount; }
    // Whether the content (rather than the loading indicator) is shown.
    bool isContentShown() const;
    StudentDemographicsWidget* demographics() const { return m_demographics; }
    // The reads that failed in the last load, each as "<what>: <error>"; empty when all arrived.
    const QStringList& loadErrors() const;
    bool isLoading() const;
    // How many loads have begun, for tests.
    int loadsBegun() const;

private:
    // The classes, the students' count and the homeroom teachers: one load's reads.
    std::vector<DashboardRead> reads();
    // Counts the school's students again after the shared student state changed (a student
    // written or a class reloaded elsewhere): one count in flight, at most one more after it.
    QCoro::Task<> _recountStudents();
    void render();
    void buildContent();
    QWidget* _buildMenuGrid();
    QWidget* _buildResetButton();

    std::unique_ptr<AdminService> m_service;
    QList<UserModel> m_waliKelas;
    bool m_usersLoaded = false;
    std::optional<int> m_studentCount;
    bool m_counting = false;
    bool m_countAgain = false;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
    QWidget* m_summary = nullptr;
    QVBoxLayout* m_summaryLayout = nullptr;
    StudentDemographicsWidget* m_demographics = nullptr;
};
