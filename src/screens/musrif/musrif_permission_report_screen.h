#pragma once
// "/musrif/permission-report": the boarding supervisor's recap of his students' leave permissions
// ("Rekap Perizinan") on the shared recap screen, its counts over every permission loaded. It
// loads after the first frame, on the pull-down and when the master-data notifier fires (the
// chosen student stays chosen), one load at a time (the frame's load cycle); a failed load keeps what it
// showed, without a notice; with nothing shown yet, its reason with "Coba Lagi".
#include "screens/shared/permission_recap_screen.h"
#include "services/musrif_service.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

class MusrifPermissionReportScreen : public PermissionRecapScreen {
    Q_OBJECT
public:
    explicit MusrifPermissionReportScreen(QWidget* parent = nullptr);
    ~MusrifPermissionReportScreen() override;

    bool isLoading() const;
    const QHash<QString, int>& summary() const { return m_summary; }
    const QList<PermissionRequestModel>& permissions() const { return m_permissions; }

    QCoro::Task<> _load();

private:
    Page page() const override { return Page::Recap; }
    const QList<PermissionRequestModel>& allPermissions() const override { return m_permissions; }
    const QList<StudentModel>& filterStudents() const override { return m_students; }
    const QHash<QString, int>& totals() const override { return m_summary; }

    MusrifService m_service;
    QList<StudentModel> m_students;
    QList<PermissionRequestModel> m_permissions;
    QHash<QString, int> m_summary;
};
