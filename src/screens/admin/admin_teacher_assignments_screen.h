#pragma once
// "/admin/teacher-assignments": which subject teacher teaches which subject in which class
// (table `teacher_assignments`). Assignments are added and deleted, never edited; the screen
// reloads when the realtime notifier reports a change of master data.
#include "models/class_model.h"
#include "models/subject_model.h"
#include "models/teacher_assignment_model.h"
#include "models/user_model.h"
#include "services/admin_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>

class CardList;

namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class AdminTeacherAssignmentsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminTeacherAssignmentsScreen(QWidget* parent = nullptr);
    ~AdminTeacherAssignmentsScreen() override;

private:
    QCoro::Task<> _load();
    void _onMasterDataChanged();
    QCoro::Task<> _showAdd();
    QCoro::Task<> _delete(TeacherAssignmentModel assignment);

    void render();
    QWidget* assignmentCard(const TeacherAssignmentModel& assignment);

    AdminService m_service;
    bool m_loading = true;
    QList<TeacherAssignmentModel> m_assignments;
    QList<UserModel> m_teachers;
    QList<ClassModel> m_classes;
    QList<SubjectModel> m_subjects;
    toolkit::IconButton* m_refreshButton = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;
    CardList* m_cards = nullptr;
};
