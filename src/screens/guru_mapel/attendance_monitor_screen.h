#pragma once
// The subject teacher's read-only monitor of student attendance per lesson ("/guru-mapel/attendance"):
// one of the teacher's class-and-subject assignments, a date and one of the assignment's lessons
// that day, and every student of the class with the status the lesson's rules give, the counts,
// the students who arrived late and the lessons a partly present student missed. Nothing is
// saved: the choice of missed lessons lives on the screen only, and while one has been changed
// the screen does not reload on another client's changes (the next reload the user starts
// discards it). The students are the shared list's lazy cards, made from the loaded rows and the
// choice of missed lessons as they come into view.
//
// One load reads what the screen lacks: the assignments (until they have been read once), the
// chosen assignment's lessons of the date (after another assignment or date is chosen), then the
// chosen lesson's rows. It runs after the first frame, on a choice, the pull-down (or F5) and the
// change feed, one at a time (a load asked for meanwhile runs once after it); a result for a choice
// no longer made is dropped. A failed load is a notice ("Gagal memuat penugasan: ", "… jadwal: ",
// "… presensi: ") over the lesson shown; with nothing of the chosen lesson shown yet, its reason
// with "Coba Lagi", never "Anda belum ditugaskan mengajar." or an empty list.
#include "models/schedule_model.h"
#include "models/teaching_assignment_model.h"
#include "screens/guru_mapel/period_attendance_rules.h"
#include "services/guru_mapel_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

class CardList;
class LoadCycle;
class PageStates;
class QLabel;
class QStackedWidget;
class ScreenFrame;

namespace toolkit {
class Chip;
class DropDown;
} // namespace toolkit

namespace attendance_sheet {
class DateSelector;
} // namespace attendance_sheet

namespace period_monitor {
class SummaryBar;
} // namespace period_monitor

class GuruMapelAttendanceScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit GuruMapelAttendanceScreen(QWidget* parent = nullptr);
    ~GuruMapelAttendanceScreen() override;

    // What the screen holds, for tests.
    bool isLoading() const;
    const QList<TeachingAssignmentModel>& assignments() const { return m_assignments; }
    std::optional<int> chosenAssignment() const { return m_chosenAssignment; }
    const QDateTime& selectedDate() const { return m_selectedDate; }
    const QList<ScheduleModel>& teacherLessons() const { return m_teacherLessons; }
    const std::optional<ScheduleModel>& chosenLesson() const { return m_chosenLesson; }
    const period_attendance::ClassDay& classDay() const { return m_classDay; }
    const QList<period_attendance::LessonRow>& rows() const { return m_rows; }
    const QHash<QString, QStringList>& missedPeriods() const { return m_missedPeriods; }
    const QList<period_attendance::LateArrival>& lateArrivals() const { return m_lateArrivals; }
    const QSet<QString>& changedStudents() const { return m_changedStudents; }
    QString _effective(const period_attendance::LessonRow& row) const;
    // How many reads of the rows have begun.
    int rowReadsBegun() const { return m_rowReadsBegun; }
    period_attendance::Counts counts() const;

private:
    // A load of what the screen lacks (see above).
    QCoro::Task<> _load();
    QCoro::Task<> _pickDate();
    void _onMasterDataChanged();
    void _onMissedPeriodsChanged(const QString& studentId, const QStringList& labels);
    void chooseAssignment(int index);
    void chooseLesson(const ScheduleModel& lesson);

    QWidget* buildMonitorPage();
    void render();
    void renderChoosers();
    void renderRows();
    QWidget* makeRowCard(int index);
    QString assignmentText(const TeachingAssignmentModel& assignment) const;

    GuruMapelService m_service;
    QDateTime m_selectedDate;
    QList<TeachingAssignmentModel> m_assignments;
    std::optional<int> m_chosenAssignment;
    period_attendance::ClassDay m_classDay;
    QList<ScheduleModel> m_teacherLessons;
    std::optional<ScheduleModel> m_chosenLesson;
    QList<period_attendance::LessonRow> m_rows;
    QHash<QString, QString> m_overrides;
    QSet<QString> m_locked;
    QHash<QString, QString> m_lockReasons;
    QHash<QString, QString> m_dailyNotes;
    QHash<QString, QStringList> m_missedPeriods;
    QList<period_attendance::LateArrival> m_lateArrivals;
    QSet<QString> m_changedStudents;
    // Whether the assignments have been read, whether the lessons of the chosen assignment and
    // date are still to be read, and whether the rows shown belong to the chosen lesson.
    bool m_assignmentsKnown = false;
    bool m_lessonsStale = true;
    bool m_rowsLoaded = false;
    // Bumped by every stored row load; the list is redrawn when it differs from the drawn one.
    int m_rowsVersion = 0;
    int m_drawnVersion = -1;
    int m_rowReadsBegun = 0;
    // Whether lessons have been read once (until then the list area shows a progress ring). A new
    // choice keeps what is shown until its own lessons and rows replace it.
    bool m_lessonsKnown = false;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the monitor's load cycle
    LoadCycle* m_loads = nullptr;

    // Widgets.
    PageStates* m_pages = nullptr;
    QWidget* m_noAssignmentPage = nullptr;
    QWidget* m_monitorPage = nullptr;
    toolkit::DropDown* m_assignmentBox = nullptr;
    QStringList m_assignmentTexts;
    QLabel* m_periodHeading = nullptr;
    QWidget* m_lessonChipRow = nullptr;
    QList<toolkit::Chip*> m_lessonChips;
    QStringList m_lessonChipSignature;
    QLabel* m_noLessonText = nullptr;
    attendance_sheet::DateSelector* m_dateSelector = nullptr;
    period_monitor::SummaryBar* m_summary = nullptr;
    QWidget* m_countRow = nullptr;
    QLabel* m_rowCount = nullptr;
    QLabel* m_filledCount = nullptr;
    QWidget* m_lateBox = nullptr;
    QLabel* m_lateTitle = nullptr;
    QLabel* m_lateLines = nullptr;
    QStackedWidget* m_listStates = nullptr;
    QLabel* m_noScheduleText = nullptr;
    CardList* m_list = nullptr;
};
