#pragma once
// "/kurikulum/teacher-attendance" ("Absensi Guru"): the coordinator's sheet of one day's teacher
// attendance (`teacher_attendance`), grouped by staff section. Opening today's sheet with no rows
// creates a "hadir" row for every listed member of staff; the rows of teachers on approved leave
// that day are rewritten "cuti" with the reason's label and cannot be changed here. A status is
// chosen per row; "hadir_tidak_lengkap" opens the class selector under the row, and a missed class
// belongs to one teacher at a time (choosing it for another takes it from the first). "Generate"
// creates the shown day's missing rows, the reset writes every row but "cuti" back to "hadir".
//
// It reloads after the first frame, on refresh (and F5), after a date change and after every write;
// it does not listen to the change notifier. One load runs at a time (a reload asked for meanwhile
// runs once after it); a result read for a date no longer shown is dropped and writes no "cuti". A
// write acts only on rows of the day shown. A failed load is the notice "Gagal: " over the rows
// shown; with none shown (the first load, a day just picked) its reason with "Coba Lagi", never
// "Belum ada absensi. Klik Generate.".
#include "models/teacher_attendance_model.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "services/kurikulum_service.h"
#include "services/piket_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class FrameStates;
class LoadCycle;
class ScreenFrame;
namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class KurikulumTeacherAttendanceScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KurikulumTeacherAttendanceScreen(QWidget* parent = nullptr);
    ~KurikulumTeacherAttendanceScreen() override;

    bool isLoading() const;
    bool isBusy() const { return m_busy; }
    const QDateTime& shownDate() const { return m_date; }
    const QList<TeacherAttendanceModel>& rows() const { return m_sheet.rows; }
    // The missed classes and their teacher, in the order they were chosen.
    const MissedClassHolders& classOwners() const { return m_sheet.classHolders; }

    QCoro::Task<> _load();
    QCoro::Task<> _generate();
    QCoro::Task<> _resetAll();
    QCoro::Task<> _pickDate();
    QCoro::Task<> _updateStatus(TeacherAttendanceModel row, QString status);
    QCoro::Task<> _saveHt(TeacherAttendanceModel row);
    // The selector's change: `teacherId` now owns exactly `classes` (taken from any other owner).
    void selectClasses(const QString& teacherId, const QStringList& classes);
    // "Kelas: " and the classes the teacher owns, in the order they were chosen.
    QString _buildHtNotes(const QString& teacherId) const;
    // The distinct classes the teacher teaches that day, ascending.
    QStringList _getTeacherClasses(const QString& teacherId) const;

private:
    void render();
    QWidget* buildPage();
    QWidget* _buildTeacherRow(const TeacherAttendanceModel& row, int number);
    QWidget* buildClassSelector(const TeacherAttendanceModel& row);
    // Runs a write with the busy flag set, then the success notice (when given) and a reload; a
    // failure shows "Gagal: " and the failure.
    QCoro::Task<> writeThenLoad(QCoro::Task<> write, QString success = QString());
    // Whether `row` is still one of the rows of the day shown (and no load replaces them).
    bool isShownRow(const TeacherAttendanceModel& row) const;

    std::unique_ptr<KurikulumService> m_service;
    std::unique_ptr<PiketService> m_piketService;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
    toolkit::IconButton* m_resetAction = nullptr;
    toolkit::FloatingActionButton* m_generateButton = nullptr;
    QDateTime m_date;
    bool m_busy = false;
    TeacherDaySheet m_sheet;
    QSet<QString> m_partialSet;
};
