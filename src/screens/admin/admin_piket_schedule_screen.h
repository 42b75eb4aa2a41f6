#pragma once
// "/admin/piket-schedule": the weekly duty roster, kept by the curriculum coordinator (no back
// guard). Seven day chips with each day's number of officers; the chosen day's officers with a
// remove button each; "Tambah" offers the staff not yet on that day, one tap adding one officer
// (who also gets the role "piket"). Only one add or remove runs at a time. It reads after the first
// frame, on its refresh button, the master-data notifier and after every change, one read at a
// time (one asked for meanwhile runs after it); a failed first read shows its reason with "Coba
// Lagi" instead of a roster without officers, a failed reload is a notice over the roster shown.
#include "models/piket_schedule_model.h"
#include "models/user_model.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class FrameStates;
class LoadCycle;
class ScreenFrame;
class PiketService;
class QWidget;

class AdminPiketScheduleScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminPiketScheduleScreen(QWidget* parent = nullptr);
    ~AdminPiketScheduleScreen() override;

    bool isLoading() const;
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
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
    bool m_loaded = false;
    bool m_busy = false;
    int m_day = 1;
    QList<PiketScheduleModel> m_roster;
    QList<UserModel> m_staff;
};
