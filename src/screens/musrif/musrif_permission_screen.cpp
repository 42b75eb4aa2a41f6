/*
 * Fills the shared permission list with the leave permissions and active suspensions of the
 * supervisor's students, and deletes permissions for it. A realtime channel on room assignments
 * and permissions asks the load cycle for a reload. The student ids link the two: _load() stores
 * them, and the channel's filter uses them to pass over other students' permissions.
 */
#include "screens/musrif/musrif_permission_screen.h"

#include "config/routes.h"
#include "providers/auth_provider.h"
#include "services/bk_service.h"
#include "widgets/load_cycle.h"

#include "supabase/supabase_client.h"
#include "toolkit/providers.h"

MusrifPermissionScreen::MusrifPermissionScreen(QWidget* parent)
    : PermissionListScreen({.objectName = QStringLiteral("musrifPermissionScreen"),
                            .title = QStringLiteral("Perizinan Santri"),
                            .createRoute = AppRoutes::musrifCreatePermission,
                            .returnRoute = AppRoutes::musrifReturnPermission},
                           parent)
    , m_service(supabase::SupabaseClient::instance())
{
    setBody(listContent());
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads()->setLoadingHidesCards(false);

    QPointer<MusrifPermissionScreen> self(this);
    m_channel = new ReloadChannel(
        this, supabase::SupabaseClient::instance(), QStringLiteral("musrif_permission_student_rooms"),
        {QStringLiteral("student_rooms"), QStringLiteral("permission_requests")},
        [self]() -> QCoro::Task<> {
            if (self)
                self->loads()->reload();
            co_return;
        },
        [self](const supabase::PostgresChangePayload& change) {
            if (!self)
                return false;
            // A room change may alter which students are his, so it reloads whatever the stored
            // ids say.
            if (change.table != QStringLiteral("permission_requests"))
                return true;
            // A permission of a student outside his rooms is not his list's.
            const QJsonValue student = change.newRecord.value(QStringLiteral("student_id"));
            // Reloads when in doubt: if the new record has no student id as text, or no ids are
            // stored yet. With ids A and B stored, a change for C is skipped.
            return !student.isString() || self->m_studentIds.isEmpty()
                   || self->m_studentIds.contains(student.toString());
        });
}

MusrifPermissionScreen::~MusrifPermissionScreen() = default;

QCoro::Task<> MusrifPermissionScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    QPointer<MusrifPermissionScreen> self(this);
    MusrifService service = m_service;
    BkService bk(supabase::SupabaseClient::instance());
    // Captures nothing and takes everything by value, so the coroutine's own frame holds what it
    // uses across its awaits; the screen is reached only through the QPointer.
    auto read = [](MusrifService service, BkService bk, QString userId,
                   QPointer<MusrifPermissionScreen> self) -> QCoro::Task<Page> {
        Page page;
        page.ids = co_await service.getMyStudentIds(userId);
        if (self)
            self->m_studentIds = page.ids; // the channel's filter follows at once
        page.permissions = co_await service.getPermissions(page.ids);
        // Without students the suspension query is skipped.
        page.skorsing = page.ids.isEmpty() ? QList<SkorsingModel>() : co_await bk.getSkorsingAktifForStudents(page.ids);
        co_return page;
    };
    // The lists are replaced together, once all the reads have succeeded, so new permissions never
    // stand beside old suspensions.
    if (auto page = co_await loads()->read(read(service, bk, user->id, self))) {
        m_studentIds = page->ids;
        m_permissions = page->permissions;
        m_skorsing = page->skorsing;
        _buildList();
    }
}

// An exception from the delete passes to the caller; nullopt is returned only once the delete has
// finished.
QCoro::Task<std::optional<QString>> MusrifPermissionScreen::removePermission(QString id)
{
    MusrifService service = m_service;
    co_await service.deletePermission(id);
    co_return std::nullopt;
}
