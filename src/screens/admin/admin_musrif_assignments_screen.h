#pragma once
// "/admin/musrif-assignments": which boarding supervisor looks after which dormitory room (table
// `musrif_room_assignments`). Assignments are added and deleted, never edited. Neither table is
// among the realtime notifier's, so the screen loads when it opens, after its own writes and on
// its refresh button, never two loads side by side. One load reads the assignments together with
// the supervisors and rooms its add form offers; a refused load is a notice over what was held.
#include "models/musrif_assignment_model.h"
#include "models/room_model.h"
#include "models/user_model.h"
#include "services/admin_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>

class AdminMusrifAssignmentsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit AdminMusrifAssignmentsScreen(QWidget* parent = nullptr);
    ~AdminMusrifAssignmentsScreen() override;

private:
    QCoro::Task<> _load() override;
    void render() override;
    QWidget* assignmentCard(const MusrifAssignmentModel& assignment);

    QCoro::Task<> _showAdd();
    QCoro::Task<> _delete(MusrifAssignmentModel assignment);

    AdminService m_service;
    QList<MusrifAssignmentModel> m_assignments;
    QList<UserModel> m_supervisors;
    QList<RoomModel> m_rooms;
};
