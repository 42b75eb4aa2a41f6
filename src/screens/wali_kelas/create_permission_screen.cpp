#include "screens/wali_kelas/create_permission_screen.h"

#include "providers/permission_provider.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer
#include "widgets/load_cycle.h"

#include "toolkit/async.h"
#include "toolkit/providers.h"

#include <QPointer>
#include <stdexcept>

namespace {

// The teacher's class, then its permissions and students (through the shared state); a failed
// lookup fails the load.
QCoro::Task<permission_ui::ClassLookup> readFormClass(WaliKelasService service, PermissionProvider* permissions)
{
    permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(service);
    if (!found.failure.isEmpty())
        throw std::runtime_error(found.failure.mid(QStringLiteral("Gagal memuat: ").size()).toStdString());
    if (found.signedIn && found.klass)
        co_await permissions->loadPermissions(found.klass->id);
    co_return found;
}

} // namespace

CreatePermissionScreen::CreatePermissionScreen(QWidget* parent)
    : PermissionFormScreen(QStringLiteral("createPermissionScreen"), parent)
    , m_permissions(toolkit::watch<PermissionProvider>(this, [this] { fillStudents(m_permissions.students()); }))
{
    // A failed lookup is a notice, and its reason with "Coba Lagi" in place of the form.
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads()->setRetryWhenNothingShown(true);
    fillStudents(m_permissions.students());
}

CreatePermissionScreen::~CreatePermissionScreen() = default;

QCoro::Task<> CreatePermissionScreen::_load()
{
    QPointer<CreatePermissionScreen> self(this);
    const auto found = co_await loads()->read(readFormClass(m_service, &m_permissions));
    if (!self || !found || !found->signedIn)
        co_return; // nobody signed in: the loading view stays
    if (found->klass)
        m_classId = found->klass->id;
    showForm();
}

QCoro::Task<bool> CreatePermissionScreen::hasActivePermission(QString studentId)
{
    co_return co_await m_service.hasActivePermission(studentId);
}

QCoro::Task<std::optional<QString>> CreatePermissionScreen::storePermission(PermissionRequestModel permission)
{
    QPointer<CreatePermissionScreen> self(this);
    if (!co_await m_permissions.createPermission(permission)) {
        // The database's own refusal of a second open permission arrives here with its text.
        co_return m_permissions.error().value_or(QStringLiteral("Gagal menyimpan"));
    }
    if (self && m_classId)
        co_await m_service.syncAttendanceForPermission(permission, *m_classId);
    co_return std::nullopt;
}

WriteFlow CreatePermissionScreen::saveFailure() const
{
    return {.failurePrefix = QStringLiteral("Gagal membuat izin: "), .plainFailure = true};
}
