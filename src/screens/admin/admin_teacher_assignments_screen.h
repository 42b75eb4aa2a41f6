#pragma once
// "/admin/teacher-assignments": which subject teacher teaches which subject in which class
// (table `teacher_assignments`). Assignments are added and deleted, never edited. The screen loads
// when it opens, after its own writes, on its refresh button and when the realtime notifier
// reports a change of master data; a change reported while a load runs is read once more after
// it, never by a second load beside it. One load reads the assignments together with the
// teachers, classes and subjects its add form offers; a refused load is a notice over what was
// held.
#include "models/class_model.h"
#include "models/subject_model.h"
#include "models/teacher_assignment_model.h"
#include "models/user_model.h"
#include "services/admin_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>

class AdminTeacherAssignmentsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit AdminTeacherAssignmentsScreen(QWidget* parent = nullptr);
    ~AdminTeacherAssignmentsScreen() override;

private:
    QCoro::Task<> _load() override;
    void render() override;
    QWidget* assignmentCard(const TeacherAssignmentModel& assignment);

    QCoro::Task<> _showAdd();
    QCoro::Task<> _delete(TeacherAssignmentModel assignment);

    AdminService m_service;
    QList<TeacherAssignmentModel> m_assignments;
    QList<UserModel> m_teachers;
    QList<ClassModel> m_classes;
    QList<SubjectModel> m_subjects;
};
