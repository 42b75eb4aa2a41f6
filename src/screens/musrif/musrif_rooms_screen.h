#pragma once
// "/musrif/rooms": the rooms the signed-in supervisor looks after, each opening its students. It
// loads after the first frame, on its refresh button and the pull-down, when the user comes back
// from a room, and on every change of `rooms` or `musrif_room_assignments` through its own
// channel "musrif_rooms_screen" (one load at a time, one more after it for changes meanwhile). A
// failed load is the notice "Gagal memuat: …" over the rooms held.
#include "models/room_model.h"
#include "services/musrif_service.h"
#include "widgets/list_screen.h"
#include "widgets/reload_channel.h"

#include <QList>
#include <QPointer>

class MusrifRoomsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit MusrifRoomsScreen(QWidget* parent = nullptr);
    ~MusrifRoomsScreen() override;

    // The code (when not empty), "Putra"/"Putri" (nothing for a mixed room) and the capacity,
    // joined with " • ".
    static QString roomSubtitle(const RoomModel& room);
    const QList<RoomModel>& rooms() const { return m_rooms; }
    ReloadChannel* reloadChannel() const { return m_channel; }

private:
    QCoro::Task<> _load() override;
    void render() override;
    QCoro::Task<> _open(RoomModel room);

    MusrifService m_service;
    QList<RoomModel> m_rooms;
    QPointer<ReloadChannel> m_channel;
};
