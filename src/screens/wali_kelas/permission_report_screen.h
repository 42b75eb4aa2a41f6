#pragma once
// "/wali-kelas/permission-report": the homeroom teacher's leave permission recap ("Rekap Izin").
// The class's counts by state, one chosen student's punctuality record, and the permissions of
// the shared permission state, which keeps itself current. It only reads.
#include "models/permission_request_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QVBoxLayout;
class QScrollArea;
class WaliKelasService;

namespace toolkit {
class DropDown;
}

class PermissionReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit PermissionReportScreen(QWidget* parent = nullptr);
    ~PermissionReportScreen() override;

    const std::optional<QString>& classId() const { return m_classId; }
    const QHash<QString, int>& classTotals() const { return m_summary; }
    const std::optional<QString>& selectedStudent() const { return m_selectedStudent; }
    // Chooses the student of the filter (none: "Semua Siswa").
    void selectStudent(const std::optional<QString>& studentId);

    // The shared state's permissions, or the selected student's.
    QList<PermissionRequestModel> _filtered() const;
    // "total", "tepat_waktu", "terlambat", "hari_tepat", "hari_terlambat", "jam_terlambat",
    // "menit_terlambat" over the given permissions.
    static QHash<QString, int> _computeStudentStats(const QList<PermissionRequestModel>& permissions);
    // "" without a companion type; else the labels and the name joined with " - ".
    static QString _companionText(const PermissionRequestModel& permission);

private:
    QCoro::Task<> _load();
    void render();
    void fillFilter();

    std::unique_ptr<WaliKelasService> m_service;
    std::optional<QString> m_classId;
    bool m_classLoading = true;
    QHash<QString, int> m_summary;
    std::optional<QString> m_selectedStudent;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_stateView = nullptr;
    toolkit::DropDown* m_filter = nullptr;
    bool m_fillingFilter = false;
};
