#pragma once
// "/kurikulum/teacher-recap" ("Rekap Absensi Guru", drawer "Rekap Per Guru"): one card per member
// of staff with the month's counts per status and, expanded, the notes behind them; the month's
// totals and attendance percentage; and the recap printed. It only reads; it loads after the
// first frame, on refresh and after a month pick, one load at a time (see `TeacherMonthScreen`),
// and does not listen to the change notifier.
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
#include <QSet>
#include <memory>

class FrameStates;
namespace toolkit {
class FloatingActionButton;
} // namespace toolkit

class KurikulumTeacherRecapScreen : public TeacherMonthScreen {
    Q_OBJECT
public:
    explicit KurikulumTeacherRecapScreen(QWidget* parent = nullptr);
    ~KurikulumTeacherRecapScreen() override;

    // The groups in card order (by name, lower-cased).
    QList<teacher_grid::RecapGroup> cardOrder() const;

    QCoro::Task<> _printPdf() override;

private:
    QList<teacher_grid::RecapGroup> _groupByTeacher() const;
    void render() override;
    QWidget* buildPage();
    QWidget* teacherTile(const teacher_grid::RecapGroup& group);

    FrameStates* m_states = nullptr; // the frame's
    QSet<QString> m_expanded;
};
