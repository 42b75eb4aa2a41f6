#pragma once
// "/kurikulum/teacher-attendance-summary" ("Rekap Absensi Guru"): for one month, every member of
// staff with their days absent, sick, excused, partly present and on leave as stored in
// `teacher_attendance` (approved leave counts once a "cuti" row is stored), the month's totals with
// the attendance percentage, and the month printed as "Rekap Absensi Guru". It only reads; it
// loads after the first frame, on refresh and after a month pick (only the newest load shows) and
// does not listen to the change notifier.
#include "models/teacher_attendance_model.h"
#include "models/user_model.h"
#include "screens/kurikulum/teacher_attendance_grid.h"
#include "services/kurikulum_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <memory>

class QStackedLayout;
namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class KurikulumTeacherAttendanceSummaryScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KurikulumTeacherAttendanceSummaryScreen(QWidget* parent = nullptr);
    ~KurikulumTeacherAttendanceSummaryScreen() override;

    bool isLoading() const { return m_loading; }
    const QDate& selectedMonth() const { return m_month; }
    QList<teacher_grid::TeacherRow> _buildRows() const;
    // The report rows: name and the seven counts.
    static QList<QVariantMap> _buildPdfData(const QList<teacher_grid::TeacherRow>& rows);

    QCoro::Task<> _load();
    QCoro::Task<> _pickMonth();
    QCoro::Task<> _printPdf();

private:
    void render();
    QWidget* buildPage();

    std::unique_ptr<KurikulumService> m_service;
    QStackedLayout* m_states = nullptr;
    toolkit::IconButton* m_refresh = nullptr;
    toolkit::FloatingActionButton* m_print = nullptr;
    toolkit::LoadCounter m_loads;
    QDate m_month;
    bool m_loading = true;
    QList<TeacherAttendanceModel> m_records;
    QList<UserModel> m_teachers;
    QPointer<QWidget> m_page;
};
