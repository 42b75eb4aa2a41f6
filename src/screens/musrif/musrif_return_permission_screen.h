#pragma once
// "/musrif/return-permission" (argument: the permission's id): one boarding leave permission on
// the shared permission screen. A corrected trip ("Edit") is stored with its attendance days in
// one call, which also takes back the days the trip no longer covers; a deletion takes the days
// the permission wrote with it. The verdict shows once the return differs from the departure.
#include "screens/shared/permission_detail_screen.h"
#include "services/musrif_service.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class MusrifReturnPermissionScreen : public PermissionDetailScreen {
    Q_OBJECT
public:
    explicit MusrifReturnPermissionScreen(std::optional<QString> permissionId, QWidget* parent = nullptr);
    ~MusrifReturnPermissionScreen() override;

private:
    QCoro::Task<std::optional<PermissionRequestModel>> readPermission(QString id) override;
    QCoro::Task<ReturnOutcome> storeReturn(PermissionRequestModel permission, QDateTime back,
                                           std::optional<QString> lateNotes) override;
    QCoro::Task<std::optional<QString>> storeTrip(PermissionRequestModel edited) override;
    QCoro::Task<std::optional<QString>> storeValues(QString id, QJsonObject values) override;
    QCoro::Task<std::optional<QString>> removePermission(QString id) override;
    WriteFlow writeFailure(const QString& failed, const QString& prefix) const override;

    MusrifService m_service;
};
