#pragma once
// "/admin/manage-rooms": the boarding house's rooms (table `rooms`). Rooms are not among the
// realtime notifier's tables, so the screen loads when it opens, after its own writes and on its
// refresh button.
#include "services/admin_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class CardList;

namespace toolkit {
class IconButton;
}

class AdminManageRoomsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminManageRoomsScreen(QWidget* parent = nullptr);
    ~AdminManageRoomsScreen() override;

    // "Putra", "Putri" or "Campur" for a room's `gender` value.
    static QString genderLabel(const std::optional<QString>& gender);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _showForm(std::optional<RoomModel> room = std::nullopt);
    QCoro::Task<> _delete(RoomModel room);

    void render();
    QWidget* roomCard(const RoomModel& room);

    AdminService m_service;
    bool m_loading = true;
    QList<RoomModel> m_rooms;
    toolkit::IconButton* m_refreshButton = nullptr;
    CardList* m_cards = nullptr;
};
