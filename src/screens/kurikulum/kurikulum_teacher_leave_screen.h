#pragma once
// "/kurikulum/teacher-leave" ("Cuti Guru"): the teacher leave requests (`teacher_leave_requests`),
// newest created first, each with its teacher, dates, reason and state. A request is entered on a
// teacher's behalf ("Ajukan Cuti Guru"), a waiting one approved or rejected (once: a second tap
// while a review runs is ignored), a reviewed one deleted. A review changes the request alone; the
// attendance screens turn approved days into "cuti" when they read them. It loads after the first
// frame, on refresh, on the pull-down and after each write; it does not listen to the notifier.
#include "models/teacher_leave_model.h"
#include "models/user_model.h"
#include "services/kurikulum_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>

class KurikulumTeacherLeaveScreen : public ListScreen {
    Q_OBJECT
public:
    explicit KurikulumTeacherLeaveScreen(QWidget* parent = nullptr);
    ~KurikulumTeacherLeaveScreen() override;

    const QList<TeacherLeaveModel>& requests() const { return m_requests; }
    bool isReviewing() const { return m_reviewing; }

    QCoro::Task<> _showCreateDialog();
    QCoro::Task<> _reviewLeave(TeacherLeaveModel leave, QString status);
    QCoro::Task<> _confirmDelete(TeacherLeaveModel leave);

protected:
    QCoro::Task<> _load() override;
    void render() override;

private:
    QWidget* leaveCard(const TeacherLeaveModel& leave);

    KurikulumService m_service;
    QList<TeacherLeaveModel> m_requests;
    QList<UserModel> m_teachers;
    bool m_reviewing = false;
    bool m_deleting = false;
};
