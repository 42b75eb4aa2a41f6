#pragma once
// "/musrif/create-permission": the shared "Buat Izin" form for a student of the boarding
// supervisor's rooms, who leaves the boarding house. A failed check of open permissions stops the
// save ("Gagal memeriksa izin aktif: …"). The permission and its attendance days are stored in one
// call. The students reload on the master-data notifier while the form is not saving, the fields
// kept. A failed load with the form shown keeps it as it was, without a notice; before the form
// has shown, its reason with "Coba Lagi".
#include "screens/shared/permission_form_screen.h"
#include "services/musrif_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class MusrifCreatePermissionScreen : public PermissionFormScreen {
    Q_OBJECT
public:
    explicit MusrifCreatePermissionScreen(QWidget* parent = nullptr);
    ~MusrifCreatePermissionScreen() override;

    const QList<StudentModel>& students() const { return m_students; }

private:
    QCoro::Task<> _load() override;
    QCoro::Task<bool> hasActivePermission(QString studentId) override;
    QCoro::Task<std::optional<QString>> storePermission(PermissionRequestModel permission) override;
    WriteFlow saveFailure() const override;

    MusrifService m_service;
    QList<StudentModel> m_students;
};
