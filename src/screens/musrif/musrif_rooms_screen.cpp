/*
 * Shows the signed-in user's rooms as cards and opens a room's students when its card or button is
 * tapped. _load puts the rooms it reads into m_rooms, and render builds the cards from that list.
 * A change in the watched tables and the return from a room do not touch m_rooms themselves; they
 * ask the load cycle for another load. The channel's handler and _open look at the screen through
 * a QPointer, since it may be gone by the time they continue.
 */
#include "screens/musrif/musrif_rooms_screen.h"

#include "providers/auth_provider.h"
#include "screens/musrif/room_students_screen.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"

MusrifRoomsScreen::MusrifRoomsScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("musrifRoomsScreen"),
                  .title = QStringLiteral("Kamar & Santri"),
                  .listName = QStringLiteral("roomList"),
                  .emptyText = QStringLiteral("Belum ada kamar yang Anda kelola."),
                  .refreshKey = true},
                 parent)
    , m_service(supabase::SupabaseClient::instance())
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    QPointer<MusrifRoomsScreen> self(this);
    m_channel = new ReloadChannel(this, supabase::SupabaseClient::instance(), QStringLiteral("musrif_rooms_screen"),
                                  {QStringLiteral("rooms"), QStringLiteral("musrif_room_assignments")},
                                  [self]() -> QCoro::Task<> {
                                      if (self)
                                          self->loads()->reload();
                                      co_return;
                                  });
}

MusrifRoomsScreen::~MusrifRoomsScreen() = default;

QString MusrifRoomsScreen::roomSubtitle(const RoomModel& room)
{
    // Code "A1", gender "L" and capacity 20 give "A1 • Putra • Kapasitas 20"; without a code and
    // with another gender value, "Kapasitas 20" stands alone.
    QStringList parts;
    if (room.code && !room.code->isEmpty())
        parts << *room.code;
    if (room.gender == QStringLiteral("L"))
        parts << QStringLiteral("Putra");
    else if (room.gender == QStringLiteral("P"))
        parts << QStringLiteral("Putri");
    parts << QStringLiteral("Kapasitas ") + QString::number(room.capacity);
    return parts.join(QStringLiteral(" • "));
}

QCoro::Task<> MusrifRoomsScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    // An empty result skips both steps, so a failed read leaves the rooms and cards that are
    // already there.
    if (auto rooms = co_await loads()->read(m_service.getMyRooms(user->id))) {
        m_rooms = std::move(*rooms);
        render();
    }
}

void MusrifRoomsScreen::render()
{
    cards()->setRecords(int(m_rooms.size()), [this](int i) {
        // The record is copied here and again into both handlers, so a tap still has its room
        // after a later load has replaced m_rooms.
        const RoomModel room = m_rooms.at(i);
        return makeRecordCard({
            .name = QStringLiteral("roomCard"),
            .properties = {{"roomId", room.id}},
            .icon = toolkit::Icon("bed"),
            .iconColor = material::kTeal500,
            .title = room.name,
            .titleName = QStringLiteral("roomTitle"),
            .subtitle = roomSubtitle(room),
            .subtitleName = QStringLiteral("roomSubtitle"),
            .actions = {RecordAction{.kind = RecordAction::Kind::Other,
                                     .name = QStringLiteral("openRoomButton"),
                                     .toolTip = QStringLiteral("Buka"),
                                     .icon = toolkit::Icon("chevron_right"),
                                     .onClick = [this, room] { toolkit::fireAndForget(_open(room)); }}},
            .onTap = [this, room] { toolkit::fireAndForget(_open(room)); },
        });
    });
}

QCoro::Task<> MusrifRoomsScreen::_open(RoomModel room)
{
    QPointer<MusrifRoomsScreen> self(this);
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        co_return;
    // Awaiting the push puts the reload after the user's return, so the list picks up what changed
    // meanwhile. The screen may have been destroyed during that wait, hence the check before
    // loads() is used.
    co_await navigator->push(new RoomStudentsScreen(room), toolkit::RouteSettings{QStringLiteral("room-students"), {}});
    if (self)
        loads()->reload();
}
