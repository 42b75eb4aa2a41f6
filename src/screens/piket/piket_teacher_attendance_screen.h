#pragma once
// "/piket/teacher-attendance" ("Absensi Guru"): the duty teacher's sheet of a day's teacher
// attendance. Only an officer on the roster of the date's weekday sees it (everybody else sees
// "Tidak Ada Jadwal Piket"). Every load of a date with a roster or lessons creates the missing
// rows ("hadir") and writes "cuti" ("Otomatis: <reason>") for teachers on approved leave. The
// officer taps a status per row, picks the classes a teacher missed for "hadir_tidak_lengkap",
// adds notes (a long press), and writes every changed row with "Simpan (n)"; each write is one
// `upsert_teacher_attendance` call.
//
// It reloads after the first frame, on refresh (and F5), after a date pick, a generation or a
// reset, and on the change notifier while nothing is unsaved and no save runs; one load at a time
// (a reload asked for meanwhile runs once after it), and a result read for a date no longer chosen
// is dropped. Picking another date drops the unsaved changes of the day before at once, and a save
// writes the day its rows belong to. A failed load is the notice "Gagal: " over the sheet shown;
// with no sheet of the chosen date shown (the first load, a day just picked), its reason with
// "Coba Lagi", never the panel of a day off the roster nor an empty sheet.
#include "models/teacher_attendance_model.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "services/kurikulum_service.h"
#include "services/piket_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FrameStates;
class LoadCycle;
class ScreenFrame;
namespace toolkit {
class IconButton;
} // namespace toolkit

class PiketTeacherAttendanceScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // What a load of the day brings.
    struct DutyDay {
        bool onDuty = false;
        bool hasSchedules = true;
        TeacherDaySheet sheet;
        QHash<QString, QString> leaveReasons;
    };

    explicit PiketTeacherAttendanceScreen(QWidget* parent = nullptr);
    ~PiketTeacherAttendanceScreen() override;

    // A load runs (or none has ended yet), or a generation.
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    bool isOnDuty() const { return m_onDuty; }
    const QDateTime& selectedDate() const { return m_date; }
    const QList<TeacherAttendanceModel>& rows() const { return m_sheet.rows; }
    const QStringList& changedTeachers() const { return m_changed; }
    QString currentStatus(const QString& teacherId) const;
    int loadsBegun() const;

    QCoro::Task<> _load();
    QCoro::Task<> _pickDate();
    QCoro::Task<> _generate();
    QCoro::Task<> _regenerate();
    QCoro::Task<> _confirmReset();
    QCoro::Task<> _save();
    void _markAllHadir();
    QCoro::Task<> _onStatusChanged(QString teacherId, QString status);
    QCoro::Task<> _showNotesDialog(QString teacherId, QString status);

    // The rows shown and counted: those with a staff section that day.
    QList<TeacherAttendanceModel> _displayItems() const;
    QList<TeacherAttendanceModel> _filteredItems() const;
    bool _isFiltering() const;

private:
    void _onMasterDataChanged();
    QCoro::Task<> _showClassHTSelector(QString teacherId);
    QStringList _getTeacherClasses(const QString& teacherId) const;
    // Creates the date's missing rows ("Buat Lembar Absensi" when `newSheet`, else the app bar's
    // regenerate), says how many, then reloads; a failure is "Gagal: " and its text.
    QCoro::Task<> generateThenLoad(bool newSheet);
    void markChanged(const QString& teacherId);

    // Whether the sheet shown belongs to the chosen date (a load of it has ended well).
    bool sheetShown() const;
    void render();
    void renderActions();
    QWidget* buildPage();
    void renderResults();
    void renderFloating();

    std::unique_ptr<PiketService> m_service;
    std::unique_ptr<KurikulumService> m_kurikulum;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
    toolkit::IconButton* m_regenerate = nullptr;
    QDateTime m_date;
    QDate m_rowsDate; // the day the rows and the changes belong to
    bool m_generating = false;
    bool m_onDuty = false;
    bool m_hasSchedules = true;
    bool m_saving = false;
    bool m_markAllUsed = false;
    TeacherDaySheet m_sheet;
    QHash<QString, QString> m_current;
    QStringList m_changed;
    QHash<QString, QString> m_leaveReasons;
    QString m_search;
    std::optional<QString> m_statusFilter;
    QPointer<QWidget> m_results;
    QPointer<QWidget> m_summaryBar; // the counters above the search, drawn anew with the list
};
