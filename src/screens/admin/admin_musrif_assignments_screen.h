#pragma once
// "/admin/musrif-assignments": which boarding supervisor looks after which dormitory room (table
// `musrif_room_assignments`). Assignments are added and deleted, never edited. Neither table is
// among the realtime notifier's, so the screen loads when it opens, after its own writes and on
// its refresh button.
#include "models/musrif_assignment_model.h"
#include "models/room_model.h"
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

class AdminMusrifAssignmentsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminMusrifAssignmentsScreen(QWidget* parent = nullptr);
    ~AdminMusrifAssignmentsScreen() override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _showAdd();
    QCoro::Task<> _delete(MusrifAssignmentModel assignment);

    void render();
    QWidget* assignmentCard(const MusrifAssignmentModel& assignment);

    AdminService m_service;
    bool m_loading = true;
    QList<MusrifAssignmentModel> m_assignments;
    QList<UserModel> m_supervisors;
    QList<RoomModel> m_rooms;
    toolkit::IconButton* m_refreshButton = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;
    CardList* m_cards = nullptr;
};
