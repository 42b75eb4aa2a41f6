#pragma once
// "/musrif/permission-report": the boarding supervisor's read-only recap of his students' leave
// permissions ("Rekap Perizinan"): the counts by state, one chosen student's punctuality record,
// and the permissions as a history. It loads after the first frame, on the pull-down and when
// the master-data notifier fires (the chosen student stays chosen); a failed load keeps what it
// showed, without a notice.
#include "models/permission_request_model.h"
#include "models/student_model.h"
#include "services/musrif_service.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class QScrollArea;

namespace toolkit {
class DropDown;
}

class MusrifPermissionReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MusrifPermissionReportScreen(QWidget* parent = nullptr);
    ~MusrifPermissionReportScreen() override;

    bool isLoading() const { return m_loading; }
    const QHash<QString, int>& summary() const { return m_summary; }
    const QList<PermissionRequestModel>& permissions() const { return m_permissions; }
    // Chooses the student of the filter (none: "Semua Santri").
    void selectStudent(const std::optional<QString>& studentId);
    QList<PermissionRequestModel> _filtered() const;

    QCoro::Task<> _load();

private:
    void render();

    MusrifService m_service;
    bool m_loading = true;
    QList<StudentModel> m_students;
    QList<PermissionRequestModel> m_permissions;
    QHash<QString, int> m_summary;
    std::optional<QString> m_selected;
    toolkit::LoadCounter m_loads;
    QScrollArea* m_scroll = nullptr;
    toolkit::DropDown* m_filter = nullptr;
};
