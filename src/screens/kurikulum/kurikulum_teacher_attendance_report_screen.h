#pragma once
// "/kurikulum/teacher-attendance-report" and "/kepala-madrasah/teacher-attendance" ("Laporan
// Absensi Guru"): one month of teacher attendance as a grid of teachers by days, with the seven
// counts, the notes column, the legend and the month's totals with the attendance percentage.
// Every load first writes the month's approved leave as "cuti" (unchanged days are not rewritten,
// so the change notice that follows a load does not start another). A tap on a day cell sets or
// clears that teacher's day (never a "cuti" day); in selection mode ticked teachers are marked
// with one status over a range of days, their leave days skipped. "Cetak PDF" prints the month.
//
// It reloads after the first frame, on refresh, after a month pick and on the change notifier (not
// while an edit or the collective dialog is under way: they read the month again themselves), one
// load at a time: a reload asked for during a load runs once after it (see `TeacherMonthScreen`).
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
#include <QStringList>
#include <memory>

class QStackedLayout;
class QWidget;
namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class KurikulumTeacherAttendanceReportScreen : public TeacherMonthScreen {
    Q_OBJECT
public:
    explicit KurikulumTeacherAttendanceReportScreen(QWidget* parent = nullptr);
    ~KurikulumTeacherAttendanceReportScreen() override;

    bool isBusy() const { return m_busy; }
    bool isSelecting() const { return m_selecting; }
    const QStringList& selectedTeachers() const { return m_selected; }
    QList<teacher_grid::TeacherRow> _buildRows() const;
    int _daysInMonth() const;

    QCoro::Task<> _editCell(teacher_grid::TeacherRow row, int day);
    QCoro::Task<> _bulkDialog(QList<teacher_grid::TeacherRow> rows, QString status);
    QCoro::Task<> _printPdf() override;
    void _toggleSelectMode();
    void _toggleSelectRow(const QString& teacherId, bool add);

protected:
    QCoro::Task<KurikulumService::TeacherMonth> readMonth(KurikulumService service, QDate month) override;
    bool monthPickable() const override { return !m_selecting; }

private:
    QCoro::Task<> rereadMonth();
    void render() override;
    QWidget* buildPage();
    QWidget* _buildTable(const QList<teacher_grid::TeacherRow>& rows);
    QWidget* _buildSummaryFooter(const QList<teacher_grid::TeacherRow>& rows);
    QWidget* _buildSelectionBar(const QList<teacher_grid::TeacherRow>& rows);

    QStackedLayout* m_states = nullptr;
    toolkit::IconButton* m_refresh = nullptr;
    toolkit::IconButton* m_selectAction = nullptr;
    toolkit::IconButton* m_monthAction = nullptr;
    bool m_busy = false;
    bool m_selecting = false;
    QStringList m_selected;
};
