#pragma once
// "/wali-kelas/return-permission" (argument: the permission's id): one leave permission of the
// homeroom teacher's class on the shared permission screen. Its writes go through the shared
// permission state; a corrected trip ("Edit") rewrites the trip's attendance for the class.
#include "screens/shared/permission_detail_screen.h"
#include "services/wali_kelas_service.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class PermissionProvider;

class ReturnPermissionScreen : public PermissionDetailScreen {
    Q_OBJECT
public:
    explicit ReturnPermissionScreen(std::optional<QString> permissionId, QWidget* parent = nullptr);
    ~ReturnPermissionScreen() override;

private:
    QCoro::Task<std::optional<PermissionRequestModel>> readPermission(QString id) override;
    QCoro::Task<ReturnOutcome> storeReturn(PermissionRequestModel permission, QDateTime back,
                                           std::optional<QString> lateNotes) override;
    QCoro::Task<std::optional<QString>> storeTrip(PermissionRequestModel edited) override;
    QCoro::Task<std::optional<QString>> storeValues(QString id, QJsonObject values) override;
    QCoro::Task<std::optional<QString>> removePermission(QString id) override;
    WriteFlow writeFailure(const QString& failed, const QString& prefix) const override;
    // The shared state's answer: none when it stored, its kept error otherwise.
    std::optional<QString> refusal(bool stored) const;

    WaliKelasService m_service;
    PermissionProvider& m_permissions;
    std::optional<QString> m_classId;
};
