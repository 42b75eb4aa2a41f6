#pragma once
// "/admin/piket-schedule": the weekly duty roster, kept by the curriculum coordinator (no back
// guard). Seven day chips with each day's number of officers; the chosen day's officers with a
// remove button each; "Tambah" offers the staff not yet on that day, one tap adding one officer
// (who also gets the role "piket"). Only one add or remove runs at a time. It reloads on its
// refresh button, the master-data notifier and after every change; loads are numbered and only the
// newest one started is shown.
#include "models/piket_schedule_model.h"
#include "models/user_model.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class DashboardFrame;
class PiketService;
class QWidget;

class AdminPiketScheduleScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminPiketScheduleScreen(QWidget* parent = nullptr);
    ~AdminPiketScheduleScreen() override;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    int selectedDay() const { return m_day; }
    const QList<PiketScheduleModel>& roster() const { return m_roster; }

    QCoro::Task<> _load();
    QCoro::Task<> _showAddDialog();
    // Removes the user from the day when on it, adds the user otherwise; ignored while busy.
    QCoro::Task<> _toggleUser(int day, QString userId);

private:
    QList<PiketScheduleModel> forDay(int day) const;
    QSet<QString> assignedUserIds(int day) const;
    void render();
    QWidget* buildPage();
    QWidget* officerCard(const PiketScheduleModel& entry);

    std::unique_ptr<PiketService> m_service;
    std::unique_ptr<DashboardFrame> m_frame;
    bool m_loading = true;
    bool m_busy = false;
    int m_day = 1;
    int m_loadNumber = 0;
    QList<PiketScheduleModel> m_roster;
    QList<UserModel> m_staff;
};
