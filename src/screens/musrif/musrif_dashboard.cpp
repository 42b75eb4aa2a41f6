#include "screens/musrif/musrif_dashboard.h"

#include "config/routes.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "screens/musrif/room_students_screen.h"
#include "services/admin_service.h"
#include "services/musrif_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/record_card.h"
#include "widgets/reload_channel.h"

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

struct MusrifCount {
    const char* title;
    const char* key;
    toolkit::Icon icon;
    QColor color;
};

const MusrifCount kMusrifCounts[] = {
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
    m_frame = std::make_unique<DashboardFrame>(this, QStringLiteral("Dashboard Musrif/Musrifah"),
                                               QStringLiteral("refreshButton"), [this] {
                                                   if (!m_loading)
                                                       m_channel->request();
                                               });
    // The greeting follows the signed-in user.
    toolkit::watch<AuthProvider>(this, [this] {
        if (!m_loading)
            render();
    });
    render();
    QPointer<MusrifDashboard> self(this);
    m_channel =
        new ReloadChannel(this, supabase::SupabaseClient::instance(), QStringLiteral("musrif_dashboard_student_rooms"),
                          {QStringLiteral("student_rooms"), QStringLiteral("students")}, [self]() -> QCoro::Task<> {
                              if (self)
                                  co_await self->_load();
                          });
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            self->m_channel->request();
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

QCoro::Task<> MusrifDashboard::_load()
{
    QPointer<MusrifDashboard> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return; // nobody signed in: the progress indicator stays
    const int number = ++m_loadNumber;
    // The services work on in this frame should the screen close meanwhile.
    MusrifService service = *m_service;
    AdminService admin = *m_admin;
    auto failures = std::make_shared<QStringList>();
    auto rooms = attempt(service.getMyRooms(user->id), QStringLiteral("Daftar Kamar"), failures);
    auto counts = attempt(service.getCounts(user->id), QStringLiteral("Ringkasan"), failures);
    auto links = attempt(admin.getLinksCount(), QStringLiteral("Link"), failures);
    const std::optional<QList<RoomModel>> roomList = co_await rooms;
    const std::optional<QHash<QString, int>> countMap = co_await counts;
    const std::optional<int> linkCount = co_await links;
    if (!self || number != m_loadNumber)
        co_return;
    if (roomList)
        m_rooms = *roomList;
    if (countMap)
        for (auto it = countMap->cbegin(); it != countMap->cend(); ++it)
            m_counts.insert(it.key(), it.value());
    if (linkCount)
        m_counts.insert(QStringLiteral("links"), *linkCount);
    m_loadErrors = *failures;
    m_loading = false;
    render();
    if (!m_loadErrors.isEmpty())
        SnackBarHelper::plain(this, QStringLiteral("Gagal memuat: ") + m_loadErrors.first());
}

void MusrifDashboard::render()
{
    m_frame->refreshAction()->setEnabled(!m_loading);
    if (m_loading) {
        m_frame->showLoading();
        return;
    }
    m_frame->showPage(buildPage());
}

QWidget* MusrifDashboard::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(8);

    if (!m_loadErrors.isEmpty())
        column->addWidget(loadErrorCard(m_loadErrors, [this] { m_channel->request(); }));

    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    auto* header = new DashboardHeader(QStringLiteral("Assalamu’alaikum,"), user ? user->fullName : QString(),
                                       std::nullopt, QStringLiteral("Musrif/Musrifah"));
    header->setObjectName(QStringLiteral("dashboardHeader"));
    header->setProperty("name", user ? user->fullName : QString());
    column->addWidget(header);

    column->addWidget(dashboardSectionTitle(QStringLiteral("Ringkasan")));
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("countsGrid"));
    auto* cells = new toolkit::TileGrid(grid, {.columns = 3, .maxTileWidth = toolkit::kStatTileMaxWidth, .spacing = 0});
    for (const MusrifCount& count : kMusrifCounts) {
        const QString key = QString::fromLatin1(count.key);
        const QString value = QString::number(m_counts.value(key, 0));
        auto* card = new StatCard(QString::fromUtf8(count.title), value, count.icon, count.color);
        card->setProperty("countKey", key);
        card->setProperty("value", value);
        cells->addWidget(card);
    }
    column->addWidget(grid);

    column->addWidget(dashboardSectionTitle(QStringLiteral("Daftar Kamar")));
    if (m_rooms.isEmpty()) {
        auto* empty = new DashboardEmptyState(toolkit::Icon("bed"), QStringLiteral("Belum Ditugaskan"),
                                              QStringLiteral("Anda belum ditugaskan ke kamar mana pun."));
        empty->setObjectName(QStringLiteral("noRoomsState"));
        column->addWidget(empty);
    }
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
                    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
                        navigator->push(new RoomStudentsScreen(room),
                                        toolkit::RouteSettings{QStringLiteral("room-students"), {}});
                },
        }));
    }

    column->addWidget(dashboardSectionTitle(QStringLiteral("Menu Cepat")));
    column->addWidget(dashboardPadded(quickActionTiles(this, kMusrifActions, 8)));
    column->addStretch(1);
    return page;
}
