/*
 * Fills in the shared permission screen with reads from WaliKelasService and writes through
 * PermissionProvider. Reading a permission also looks up the signed-in user's class and keeps its
 * id, because storeTrip needs it later to bring the attendance in line. The writes come back as an
 * error text when refused, and as none or the stored return when they succeed.
 */
#include "screens/wali_kelas/return_permission_screen.h"

#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer

#include "toolkit/providers.h"

#include <QPointer>

ReturnPermissionScreen::ReturnPermissionScreen(std::optional<QString> permissionId, QWidget* parent)
    : PermissionDetailScreen({.objectName = QStringLiteral("returnPermissionScreen"),
                              .deleteActionName = QStringLiteral("deletePermissionAction")},
                             std::move(permissionId), parent)
    , m_permissions(toolkit::read<PermissionProvider>())
{
}

ReturnPermissionScreen::~ReturnPermissionScreen() = default;

QCoro::Task<std::optional<PermissionRequestModel>> ReturnPermissionScreen::readPermission(QString id)
{
    QPointer<ReturnPermissionScreen> self(this);
    std::optional<PermissionRequestModel> found = co_await m_service.getPermissionById(id);
    if (!self)
        co_return found;
    // The class whose attendance an edited trip rewrites.
    if (const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user()) {
        const std::optional<ClassModel> klass = co_await m_service.getMyClass(user->id);
        // The lookup may outlive the screen, so the member is touched only after the check. A
        // teacher without a class clears the id, and trips are then stored without an attendance
        // update.
        if (self)
            m_classId = klass ? std::optional<QString>(klass->id) : std::nullopt;
    }
    co_return found;
}

std::optional<QString> ReturnPermissionScreen::refusal(bool stored) const
{
    if (stored)
        return std::nullopt;
    // An empty result means "stored" to the caller, so a refusal without a kept error still has to
    // carry some text.
    return m_permissions.error().value_or(QStringLiteral("-"));
}

QCoro::Task<PermissionDetailScreen::ReturnOutcome>
ReturnPermissionScreen::storeReturn(PermissionRequestModel permission, QDateTime back, std::optional<QString> lateNotes)
{
    const std::optional<PermissionReturn> stored = co_await m_permissions.recordReturn(permission.id, back, lateNotes);
    // Dereferencing is valid here because refusal(false) falls back to "-" and so holds a text.
    if (!stored)
        co_return *refusal(false);
    co_return *stored;
}

QCoro::Task<std::optional<QString>> ReturnPermissionScreen::storeTrip(PermissionRequestModel edited)
{
    QPointer<ReturnPermissionScreen> self(this);
    // The trip of a permission still waiting: a return recorded meanwhile refuses it, so the
    // attendance is never rewritten as if the student were away.
    const bool stored = co_await m_permissions.updatePermission(edited.id, edited.tripValues(), true);
    if (!stored || !self)
        co_return refusal(stored);
    // Attendance follows only a trip that was stored. Without a known class the trip stands and
    // the attendance is left as it is.
    if (m_classId)
        co_await m_service.syncAttendanceForPermission(edited, *m_classId);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ReturnPermissionScreen::storeValues(QString id, QJsonObject values)
{
    co_return refusal(co_await m_permissions.updatePermission(id, values));
}

QCoro::Task<std::optional<QString>> ReturnPermissionScreen::removePermission(QString id)
{
    co_return refusal(co_await m_permissions.deletePermission(id));
}

WriteFlow ReturnPermissionScreen::writeFailure(const QString&, const QString& prefix) const
{
    return {.failurePrefix = prefix, .plainFailure = true};
}
