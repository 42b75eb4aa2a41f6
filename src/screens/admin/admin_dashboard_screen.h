#pragma once
// "/admin/dashboard": the administrator's home. The greeting, the numbers of classes, students
// and homeroom teachers, nine shortcuts to the administrator's screens, the data reset and the
// school's student demographics. The counts follow the shared class and student states.
#include "models/user_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <memory>

class AdminService;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class StudentDemographicsWidget;

class AdminDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminDashboard(QWidget* parent = nullptr);
    ~AdminDashboard() override;

    const QList<UserModel>& homeroomTeachers() const { return m_waliKelas; }
    bool isUsersLoaded() const { return m_usersLoaded; }
    // Whether the content (rather than the loading indicator) is shown.
    bool isContentShown() const;
    StudentDemographicsWidget* demographics() const { return m_demographics; }

    // The pull-down refresh: classes, then students, then homeroom teachers, one after the other.
    QCoro::Task<> refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _loadUsers();
    void redraw();
    void buildContent();
    QWidget* _buildMenuGrid();
    QWidget* _buildResetButton();

    std::unique_ptr<AdminService> m_service;
    QList<UserModel> m_waliKelas;
    bool m_usersLoaded = false;
    bool m_refreshing = false;

    QStackedLayout* m_states;
    QWidget* m_loadingView;
    QScrollArea* m_scroll;
    QWidget* m_summary = nullptr;
    QVBoxLayout* m_summaryLayout = nullptr;
    StudentDemographicsWidget* m_demographics = nullptr;
};
