#pragma once
// "/wali-kelas/permission-report": the homeroom teacher's leave permission recap ("Rekap Izin") on
// the shared recap screen: the class's counts by state, and the permissions and students of the
// shared permission state, which keeps itself current. Without a class it reads "Belum ditugaskan
// ke kelas". It loads after the first frame and on the retry (the frame's load cycle): the class, the shared
// state's permissions of it and the class's counts, one read after the other. A failed load shows
// its reason with "Coba Lagi", without a notice: never the text of a teacher without a class, nor
// an empty recap.
#include "screens/shared/permission_recap_screen.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class PermissionProvider;
class WaliKelasService;

class PermissionReportScreen : public PermissionRecapScreen {
    Q_OBJECT
public:
    explicit PermissionReportScreen(QWidget* parent = nullptr);
    ~PermissionReportScreen() override;

    // Whether a load runs or none has ended yet.
    bool isLoading() const;
    const std::optional<QString>& classId() const { return m_classId; }
    const QHash<QString, int>& classTotals() const { return m_summary; }

    // "total", "tepat_waktu", "terlambat", "hari_tepat", "hari_terlambat", "jam_terlambat",
    // "menit_terlambat" over the given permissions.
    static QHash<QString, int> _computeStudentStats(const QList<PermissionRequestModel>& permissions);
    // "" without a companion type; else the labels and the name joined with " - ".
    static QString _companionText(const PermissionRequestModel& permission);

private:
    QCoro::Task<> _load();
    Page page() const override;
    QString message() const override { return QStringLiteral("Belum ditugaskan ke kelas"); }
    const QList<PermissionRequestModel>& allPermissions() const override;
    const QList<StudentModel>& filterStudents() const override;
    const QHash<QString, int>& totals() const override { return m_summary; }

    std::unique_ptr<WaliKelasService> m_service;
    PermissionProvider& m_permissions;
    std::optional<QString> m_classId;
    QHash<QString, int> m_summary;
};
