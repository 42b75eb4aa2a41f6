#pragma once
// "/kurikulum/teacher-attendance-summary" ("Rekap Absensi Guru"): for one month, every member of
// staff with their days absent, sick, excused, partly present and on leave as stored in
// `teacher_attendance` (approved leave counts once a "cuti" row is stored), the month's totals with
// the attendance percentage, and the month printed as "Rekap Absensi Guru". It only reads; it
// loads after the first frame, on refresh and after a month pick, one load at a time (see
// `TeacherMonthScreen`), and does not listen to the change notifier.
#include "models/teacher_attendance_model.h"
#include "models/user_model.h"
#include "screens/kurikulum/teacher_attendance_grid.h"
#include "screens/kurikulum/teacher_month_report.h"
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

class KurikulumTeacherAttendanceSummaryScreen : public TeacherMonthScreen {
    Q_OBJECT
public:
    explicit KurikulumTeacherAttendanceSummaryScreen(QWidget* parent = nullptr);
    ~KurikulumTeacherAttendanceSummaryScreen() override;

    QList<teacher_grid::TeacherRow> _buildRows() const;
    // The report rows: name and the seven counts.
    static QList<QVariantMap> _buildPdfData(const QList<teacher_grid::TeacherRow>& rows);

    QCoro::Task<> _printPdf() override;

private:
    void render() override;
    QWidget* buildPage();

    QStackedLayout* m_states = nullptr;
    toolkit::IconButton* m_refresh = nullptr;
};
