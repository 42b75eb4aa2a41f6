#pragma once
// "/wali-kelas/create-permission": the shared "Buat Izin" form for a student of the homeroom
// teacher's class, who leaves school. The students are those of the shared permission state,
// loaded for the class the form looks up when it opens. Saving inserts the permission through
// that state and writes the student's attendance from the departure to today.
#include "screens/shared/permission_form_screen.h"
#include "services/wali_kelas_service.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class PermissionProvider;

class CreatePermissionScreen : public PermissionFormScreen {
    Q_OBJECT
public:
    explicit CreatePermissionScreen(QWidget* parent = nullptr);
    ~CreatePermissionScreen() override;

    const std::optional<QString>& classId() const { return m_classId; }

private:
    QCoro::Task<> _load() override;
    QCoro::Task<bool> hasActivePermission(QString studentId) override;
    QCoro::Task<std::optional<QString>> storePermission(PermissionRequestModel permission) override;
    WriteFlow saveFailure() const override;

    WaliKelasService m_service;
    PermissionProvider& m_permissions;
    std::optional<QString> m_classId;
};
