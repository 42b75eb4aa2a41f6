/*
 * Loads the signed-in supervisor's students and their leave permissions, and hands them to the
 * shared recap page through the members its overrides return. The first load, the pull-down and
 * the master-data notifier all go through the frame's load cycle into _load(). What _load() does
 * on failure depends on whether a recap is already on show.
 */
#include "screens/musrif/musrif_permission_report_screen.h"

#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "services/realtime_service.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"

#include "supabase/supabase_client.h"
#include "toolkit/providers.h"

#include <QPointer>

namespace {

// The supervisor's students and their permissions. `keepOnFailure`: a failed read gives nothing
// instead of failing, so that the recap shown stays without a notice.
struct MusrifRecap {
    QList<StudentModel> students;
    QList<PermissionRequestModel> permissions;
};

// Works only on its by-value arguments, so it needs nothing of the screen while its reads are
// pending. The students come first because their ids select the permissions. With `keepOnFailure`
// false, the exception goes on to the caller.
QCoro::Task<std::optional<MusrifRecap>> readMusrifRecap(MusrifService service, QString userId, bool keepOnFailure)
{
    try {
        MusrifRecap recap;
        recap.students = co_await service.getMyStudents(userId);
        QStringList ids;
        for (const StudentModel& s : recap.students)
            ids << s.id;
        recap.permissions = co_await service.getPermissions(ids);
        co_return recap;
    } catch (const std::exception&) {
        if (!keepOnFailure)
            throw;
    }
    co_return std::nullopt;
}

} // namespace

MusrifPermissionReportScreen::MusrifPermissionReportScreen(QWidget* parent)
    : PermissionRecapScreen({.objectName = QStringLiteral("musrifPermissionReportScreen"),
                             .title = QStringLiteral("Rekap Perizinan"),
                             .filterLabel = QStringLiteral("Filter Santri"),
                             .allStudents = QStringLiteral("Semua Santri"),
                             .totalsName = QStringLiteral("totals"),
                             .emptyHistory = QStringLiteral("Belum ada izin")},
                            new RefreshableScrollArea([this] { frame().reload(); }), parent)
    , m_service(supabase::SupabaseClient::instance())
{
    pageStates()->showLoading();
    frame()
        .setLoads(
            pageStates(), [this] { return _load(); }, [this] { render(); })
        ->setErrorPrefix(QStringLiteral("Gagal memuat: "));
    RealtimeService::current().addListener(this, [this] { frame().reload(); });
}

MusrifPermissionReportScreen::~MusrifPermissionReportScreen() = default;

bool MusrifPermissionReportScreen::isLoading() const { return frame().isLoading(); }

QCoro::Task<> MusrifPermissionReportScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return; // nobody signed in: the loading view stays
    // Taken before the read starts, as it decides how a failure of that read is treated.
    const bool shown = pageStates()->showsContent();
    // There are two layers of optional: an empty outer one ends the load here, while an empty
    // inner one is a failed read under `keepOnFailure`. The latter skips the assignments, so the
    // old lists are rendered again.
    auto read = co_await frame().loads()->read(readMusrifRecap(m_service, user->id, shown));
    if (!read)
        co_return;
    if (*read) {
        m_students = std::move((*read)->students);
        m_permissions = std::move((*read)->permissions);
        m_summary = permission_ui::permissionSummary(m_permissions);
    }
    render();
    pageStates()->showContent();
}
