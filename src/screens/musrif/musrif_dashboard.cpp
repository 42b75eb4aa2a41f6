/*
 * Builds the supervisor's home page from three independent reads and redraws it as a whole from
 * the members they fill. The frame asks reads() for the work, each finished read stores its part
 * in m_rooms or m_counts, and render() has buildPage() make new widgets from them. A change of the
 * signed-in user redraws without reading, while a change reported by the channel starts a new load
 * through the frame.
 */
#include "screens/musrif/musrif_dashboard.h"

#include "config/routes.h"
#include "providers/auth_provider.h"
#include "screens/musrif/room_students_screen.h"
#include "services/admin_service.h"
#include "services/musrif_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/record_card.h"
#include "widgets/reload_channel.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tile_grid.h"

#include <QPointer>
#include <QVBoxLayout>
#include <iterator>
#include <memory>
#include <optional>

namespace {

// The second column is the key looked up in m_counts, so it must match the keys that reads()
// stores; "links" is inserted there by hand.
const CountCardEntry kMusrifCounts[] = {
    {"Kamar", "rooms", toolkit::Icon("bed"), material::kTeal500},
    {"Santri", "students", toolkit::Icon("people"), material::kIndigo500},
    {"Hafalan", "memorization", toolkit::Icon("auto_stories"), material::kDeepPurple500},
    {"Link", "links", toolkit::Icon("link"), material::kBlueGrey500},
};

const QuickActionEntry kMusrifActions[] = {
    {"Hafalan", toolkit::Icon("auto_stories"), material::kDeepPurple500, &AppRoutes::musrifMemorization},
    {"Absensi Ibadah", toolkit::Icon("mosque"), material::kTeal500, &AppRoutes::musrifPrayerAttendance},
    {"Perizinan", toolkit::Icon("assignment_turned_in"), material::kOrange500, &AppRoutes::musrifPermission},
    {"Rekap Perizinan", toolkit::Icon("assessment"), material::kIndigo500, &AppRoutes::musrifPermissionReport},
    {"Cetak Laporan", toolkit::Icon("print"), material::kBlueGrey500, &AppRoutes::musrifPdfReport},
};

} // namespace

MusrifDashboard::MusrifDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<MusrifService>(supabase::SupabaseClient::instance()))
    , m_admin(std::make_unique<AdminService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("musrifDashboard"));
    m_frame =
        std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Dashboard Musrif/Musrifah")});
    // The greeting follows the signed-in user.
    toolkit::watch<AuthProvider>(this, [this] {
        // During a load nothing is drawn here; buildPage() reads the user afresh whenever the
        // frame's draw callback runs, so a new name is not lost.
        if (!m_frame->isLoading())
            render();
    });
    m_frame->setReads(
        {.reads = [this] { return reads(); }, .draw = [this] { render(); }, .notice = DashboardReads::Notice::Plain});
    // The channel's callback holds a QPointer instead of `this`, because a change can be delivered
    // late, when the dashboard may already be destroyed.
    QPointer<MusrifDashboard> self(this);
    m_channel =
        new ReloadChannel(this, supabase::SupabaseClient::instance(), QStringLiteral("musrif_dashboard_student_rooms"),
                          {QStringLiteral("student_rooms"), QStringLiteral("students")}, [self]() -> QCoro::Task<> {
                              if (self)
                                  self->m_frame->reload();
                              // Makes the lambda a coroutine, as its return type demands; the
                              // reload is started but not awaited here.
                              co_return;
                          });
}

MusrifDashboard::~MusrifDashboard() = default;

QString MusrifDashboard::roomSubtitle(const RoomModel& room)
{
    QString text = room.genderLabel();
    if (room.code)
        text += QStringLiteral(" • ") + *room.code;
    return text;
}

bool MusrifDashboard::isLoading() const { return m_frame->isLoading(); }

const QStringList& MusrifDashboard::loadErrors() const { return m_frame->failures(); }

// Called by the frame for its loads, so the user is looked up anew each time and not remembered
// from construction.
std::optional<std::vector<DashboardRead>> MusrifDashboard::reads()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        return std::nullopt; // nobody signed in: the progress indicator stays
    std::vector<DashboardRead> reads;
    // The receiver assigns m_rooms only when it is handed a result, which is why a failed read
    // leaves the earlier rooms on the page.
    reads.push_back(dashboardRead(QStringLiteral("Daftar Kamar"), m_service->getMyRooms(user->id),
                                  [this](QList<RoomModel> rooms) { m_rooms = std::move(rooms); }));
    // Merged key by key instead of assigned, because "links" comes from another read and the two
    // may finish in either order. If links = 12 is stored first and {rooms: 3, students: 40}
    // follows, all three stay; replacing the map would drop the 12.
    reads.push_back(dashboardRead(QStringLiteral("Ringkasan"), m_service->getCounts(user->id),
                                  [this](const QHash<QString, int>& counts) {
                                      for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                                          m_counts.insert(it.key(), it.value());
                                  }));
    reads.push_back(dashboardRead(QStringLiteral("Link"), m_admin->getLinksCount(),
                                  [this](int links) { m_counts.insert(QStringLiteral("links"), links); }));
    return reads;
}

void MusrifDashboard::render()
{
    m_frame->render([this] { return buildPage(); });
}

QWidget* MusrifDashboard::buildPage()
{
    QWidget* page = nullptr;
    // pageColumn() takes `page` by reference and sets it to the widget that owns the column; that
    // widget is what this method returns.
    QVBoxLayout* column = m_frame->pageColumn(page);

    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    // The user can be absent when a redraw follows a sign-out, and the greeting then gets an empty
    // name.
    column->addWidget(greetingHeader(user ? user->fullName : QString(), QStringLiteral("Musrif/Musrifah")));

    column->addWidget(dashboardSectionTitle(QStringLiteral("Ringkasan")));
    column->addWidget(countCardGrid(kMusrifCounts, m_counts, 3));

    column->addWidget(dashboardSectionTitle(QStringLiteral("Daftar Kamar")));
    // An empty list shows the notice in place of cards; the loop below then adds nothing.
    if (m_rooms.isEmpty()) {
        auto* empty = new DashboardEmptyState(toolkit::Icon("bed"), QStringLiteral("Belum Ditugaskan"),
                                              QStringLiteral("Anda belum ditugaskan ke kamar mana pun."));
        empty->setObjectName(QStringLiteral("noRoomsState"));
        column->addWidget(empty);
    }
    // The icon's ground is the same teal at 12 % opacity, made once and shared by the room cards.
    QColor tint = material::kTeal500;
    tint.setAlphaF(0.12);
    for (const RoomModel& room : m_rooms) {
        column->addWidget(makeRecordCard({
            .name = QStringLiteral("roomCard"),
            .properties = {{"roomId", room.id}},
            .icon = toolkit::Icon("bed"),
            .iconColor = material::kTeal500,
            .iconTile = tint,
            .title = room.name,
            .titleName = QStringLiteral("roomTitle"),
            .subtitle = roomSubtitle(room),
            .subtitleName = QStringLiteral("roomSubtitle"),
            .onTap =
                [this, room] {
                    // The room is captured by value, since a later load replaces m_rooms while the
                    // card may still be tapped. Without a navigator around the dashboard the tap
                    // does nothing.
                    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
                        navigator->push(new RoomStudentsScreen(room),
                                        toolkit::RouteSettings{QStringLiteral("room-students"), {}});
                },
        }));
    }

    column->addWidget(dashboardSectionTitle(QStringLiteral("Menu Cepat")));
    column->addWidget(dashboardPadded(quickActionTiles(this, kMusrifActions, 8)));
    // Takes up the spare height, so that a short page keeps its sections together at the top.
    column->addStretch(1);
    return page;
}
