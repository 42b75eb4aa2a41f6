#include "screens/wali_kelas/create_permission_screen.h"

#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "providers/permission_provider.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"

#include <QPointer>

CreatePermissionScreen::CreatePermissionScreen(QWidget* parent)
    : PermissionFormScreen(QStringLiteral("createPermissionScreen"), parent)
    , m_permissions(toolkit::watch<PermissionProvider>(this, [this] { fillStudents(m_permissions.students()); }))
{
    fillStudents(m_permissions.students());
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_loadClass()); });
}

CreatePermissionScreen::~CreatePermissionScreen() = default;

QCoro::Task<> CreatePermissionScreen::_loadClass()
{
    QPointer<CreatePermissionScreen> self(this);
    const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(m_service);
    if (!self || !found.signedIn)
        co_return;
    if (!found.failure.isEmpty()) {
        // No text of its own for this: the failure replaces the spinner.
        showFailure(found.failure);
        SnackBarHelper::error(this, found.failure);
        co_return;
    }
    if (found.klass) {
        m_classId = found.klass->id;
        co_await m_permissions.loadPermissions(found.klass->id);
        if (!self)
            co_return;
    }
    showForm();
}

QCoro::Task<bool> CreatePermissionScreen::hasActivePermission(QString studentId)
{
    co_return co_await m_service.hasActivePermission(studentId);
}

QString CreatePermissionScreen::activeCheckFailure(const std::exception& failure) const { return failureText(failure); }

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

void CreatePermissionScreen::showSaveFailure(const std::exception& failure)
{
    SnackBarHelper::plain(this, QStringLiteral("Gagal membuat izin: ") + failureText(failure));
}
