/*
 * Connects the shared permission detail page to the supervisor's service: the base class asks for
 * a read or a write through its virtual methods, and each override here passes it to one
 * MusrifService call. The writes without a result of their own return an empty optional once the
 * call has come through, while an exception from the service leaves the override as it is.
 */
#include "screens/musrif/musrif_return_permission_screen.h"

#include "supabase/supabase_client.h"

MusrifReturnPermissionScreen::MusrifReturnPermissionScreen(std::optional<QString> permissionId, QWidget* parent)
    : PermissionDetailScreen({.objectName = QStringLiteral("musrifReturnPermissionScreen"),
                              .deleteActionName = QStringLiteral("deleteAction"),
                              .deleteIcon = toolkit::Icon("delete"),
                              .verdictNeedsTrip = true},
                             std::move(permissionId), parent)
    , m_service(supabase::SupabaseClient::instance())
{
}

MusrifReturnPermissionScreen::~MusrifReturnPermissionScreen() = default;

QCoro::Task<std::optional<PermissionRequestModel>> MusrifReturnPermissionScreen::readPermission(QString id)
{
    // The copy lives in the coroutine's frame, so the call does not depend on the screen
    // outlasting it; the other overrides do the same.
    MusrifService service = m_service;
    co_return co_await service.getPermissionById(id);
}

QCoro::Task<PermissionDetailScreen::ReturnOutcome>
MusrifReturnPermissionScreen::storeReturn(PermissionRequestModel permission, QDateTime back,
                                          std::optional<QString> lateNotes)
{
    MusrifService service = m_service;
    co_return co_await service.recordPermissionReturn(permission.id, back, lateNotes);
}

QCoro::Task<std::optional<QString>> MusrifReturnPermissionScreen::storeTrip(PermissionRequestModel edited)
{
    // The trip and its days in one call.
    MusrifService service = m_service;
    co_await service.savePermission(edited);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MusrifReturnPermissionScreen::storeValues(QString id, QJsonObject values)
{
    MusrifService service = m_service;
    // Sends just the given values for this id, where storeTrip() hands over the whole edited
    // request.
    co_await service.updatePermission(id, values);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MusrifReturnPermissionScreen::removePermission(QString id)
{
    MusrifService service = m_service;
    co_await service.deletePermission(id);
    co_return std::nullopt;
}

WriteFlow MusrifReturnPermissionScreen::writeFailure(const QString& failed, const QString&) const
{
    // With the reason: a request changed or removed meanwhile, or refused, says which.
    return {.failurePrefix = failed + QStringLiteral(": ")};
}
