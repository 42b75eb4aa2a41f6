#include "screens/musrif/musrif_permission_report_screen.h"

#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "services/realtime_service.h"
#include "widgets/refreshable_scroll_area.h"

#include "supabase/supabase_client.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"

#include <QPointer>

MusrifPermissionReportScreen::MusrifPermissionReportScreen(QWidget* parent)
    : PermissionRecapScreen({.objectName = QStringLiteral("musrifPermissionReportScreen"),
                             .title = QStringLiteral("Rekap Perizinan"),
                             .filterLabel = QStringLiteral("Filter Santri"),
                             .allStudents = QStringLiteral("Semua Santri"),
                             .totalsName = QStringLiteral("totals"),
                             .emptyHistory = QStringLiteral("Belum ada izin")},
                            new RefreshableScrollArea([this] { toolkit::fireAndForget(_load()); }), parent)
    , m_service(supabase::SupabaseClient::instance())
{
    RealtimeService::current().addListener(this, [this] { toolkit::fireAndForget(_load()); });
    render();
    QPointer<MusrifPermissionReportScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_load());
    });
}

MusrifPermissionReportScreen::~MusrifPermissionReportScreen() = default;

QCoro::Task<> MusrifPermissionReportScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    QPointer<MusrifPermissionReportScreen> self(this);
    const int ticket = m_loads.begin();
    MusrifService service = m_service;
    try {
        QList<StudentModel> students = co_await service.getMyStudents(user->id);
        QStringList ids;
        for (const StudentModel& s : students)
            ids << s.id;
        QList<PermissionRequestModel> permissions = co_await service.getPermissions(ids);
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        m_students = std::move(students);
        m_permissions = std::move(permissions);
        m_summary = permission_ui::permissionSummary(m_permissions);
    } catch (const std::exception&) {
        // What was shown stays.
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
    }
    m_loading = false;
    render();
}
