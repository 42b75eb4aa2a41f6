#pragma once
// "/admin/manage-rooms": the boarding house's rooms (table `rooms`). Rooms are not among the
// realtime notifier's tables, so the screen loads when it opens, after its own writes and on its
// refresh button, never two loads side by side. A refused load is a notice over the rooms held
// before; the room form closes before it writes, and a blank name ends it without a word.
#include "models/room_model.h"
#include "services/admin_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class AdminManageRoomsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit AdminManageRoomsScreen(QWidget* parent = nullptr);
    ~AdminManageRoomsScreen() override;

private:
    QCoro::Task<> _load() override;
    void render() override;
    QWidget* roomCard(const RoomModel& room);

    QCoro::Task<> _showForm(std::optional<RoomModel> room = std::nullopt);
    QCoro::Task<> _delete(RoomModel room);

    AdminService m_service;
    QList<RoomModel> m_rooms;
};
