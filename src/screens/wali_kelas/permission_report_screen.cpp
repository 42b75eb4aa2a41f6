#include "screens/wali_kelas/permission_report_screen.h"

#include "helpers/log_categories.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "services/wali_kelas_service.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"

#include <QDebug>
#include <QPointer>
#include <QScrollArea>

PermissionReportScreen::PermissionReportScreen(QWidget* parent)
    : PermissionRecapScreen({.objectName = QStringLiteral("permissionReportScreen"),
                             .title = QStringLiteral("Rekap Izin"),
                             .filterLabel = QStringLiteral("Filter Siswa"),
                             .allStudents = QStringLiteral("Semua Siswa"),
                             .totalsName = QStringLiteral("classTotals")},
                            new QScrollArea, parent)
    , m_service(std::make_unique<WaliKelasService>())
    , m_permissions(toolkit::watch<PermissionProvider>(this, [this] { render(); }))
{
    render();
    QPointer<PermissionReportScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_load());
    });
}

PermissionReportScreen::~PermissionReportScreen() = default;

QCoro::Task<> PermissionReportScreen::_load()
{
    QPointer<PermissionReportScreen> self(this);
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    if (!user) {
        m_classLoading = false;
        render();
        co_return;
    }
    std::optional<ClassModel> found;
    try {
        found = co_await m_service->getMyClass(user->id);
    } catch (const std::exception& e) {
        qCDebug(lcAttendance) << "[PermissionReport] kelas tidak ditemukan:" << e.what();
    }
    if (!self)
        co_return;
    m_classLoading = false;
    render();
    if (!found)
        co_return;
    m_classId = found->id;
    co_await m_permissions.loadPermissions(found->id);
    if (!self)
        co_return;
    try {
        QHash<QString, int> summary = co_await m_service->getPermissionSummary(found->id);
        if (!self)
            co_return;
        m_summary = std::move(summary);
    } catch (const std::exception& e) {
        // No notice: the class cards keep 0.
        qCDebug(lcAttendance) << "[PermissionReport] ringkasan gagal:" << e.what();
    }
    if (self)
        render();
}

PermissionRecapScreen::Page PermissionReportScreen::page() const
{
    if (m_classLoading || (m_classId && m_permissions.isLoading()))
        return Page::Loading;
    return m_classId ? Page::Recap : Page::Message;
}

const QList<PermissionRequestModel>& PermissionReportScreen::allPermissions() const
{
    return m_permissions.permissions();
}

const QList<StudentModel>& PermissionReportScreen::filterStudents() const { return m_permissions.students(); }

QHash<QString, int> PermissionReportScreen::_computeStudentStats(const QList<PermissionRequestModel>& permissions)
{
    return permission_ui::studentStats(permissions);
}

QString PermissionReportScreen::_companionText(const PermissionRequestModel& permission)
{
    return permission_ui::companionText(permission);
}
