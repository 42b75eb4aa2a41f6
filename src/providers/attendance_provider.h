#pragma once
// The state of the daily class attendance sheet: the class's students, their rows of the selected
// date, the class's open leave permissions and running suspensions, the day's lessons with the
// missed periods ticked for the partly present students, and the edits not yet saved. One load
// reads all of it, so the sheet draws one state of one class and day.
// It works out each student's automatic status of the date ("skor" inside a suspension, the
// leave statuses from a permission's departure on), which replaces the status the row holds, one
// entered by hand included; locks those rows and the rows of the subject teacher's per-period
// attendance against manual change, and saves the sheet in one call.
// One object lives at the root for the signed-in user; it is dropped at sign-out.
#include "models/attendance_model.h"
#include "models/class_lesson_model.h"
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"
#include "models/student_model.h"
#include "services/wali_kelas_service.h"
#include "toolkit/change_notifier.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class AttendanceProvider : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    explicit AttendanceProvider(QObject* parent = nullptr);
    explicit AttendanceProvider(supabase::SupabaseClient& client, QObject* parent = nullptr);

    // --- what the sheet reads ----------------------------------------------------------------
    const QList<AttendanceModel>& records() const { return m_records; }
    const QList<StudentModel>& students() const { return m_students; }
    const QDateTime& selectedDate() const { return m_selectedDate; }
    // True from the start of a load to its end, the day's lessons included.
    bool isLoading() const { return m_isLoading; }
    // How many loads have begun.
    int loadsBegun() const { return m_loadCounter; }
    const std::optional<QString>& error() const { return m_error; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    // The class and date the current rows belong to (none before a successful load and while a
    // load of another class or date runs).
    const std::optional<QString>& loadedClassId() const { return m_loadedClassId; }
    const QDate& loadedDate() const { return m_loadedDate; }
    // Whether what is loaded (rows and lessons) is of `classId` and the selected date.
    bool holdsSheetOf(const std::optional<QString>& classId) const;

    int totalHadir() const;
    int totalHt() const;
    int totalAbsen() const;
    int totalSakit() const;
    int totalIzin() const;
    int totalPi() const;
    int totalPs() const;
    int totalSkor() const;
    int filledCount() const;
    bool hasManualRecords() const;
    // The last load found an open permission or a running suspension in the class, whatever its days.
    bool hasActiveLocks() const { return !m_permissions.isEmpty() || !m_suspensions.isEmpty(); }

    // --- operations --------------------------------------------------------------------------
    // Loads students, the stored rows of selectedDate, the open permissions, the running
    // suspensions and, unless `lessons` keeps them (a reload for another client's change), the
    // day's lessons; after a load with lessons the missed-period selection holds exactly the
    // partly present students of the date with their stored periods (unless the teacher changed
    // a row meanwhile). A reload of the class and date whose rows are on show keeps them (and the
    // lessons) until the new ones arrive, and keeps the rows for good when the teacher changed a
    // row or saved meanwhile; for another class or date everything of the previous one is cleared
    // at its start. A load that a newer one overtook leaves everything to the newer one. Failures
    // of the rows go to error(); a failed lesson query leaves the day without lessons.
    enum class Lessons { Load, Keep };
    QCoro::Task<> loadAttendance(QString classId, Lessons lessons = Lessons::Load);
    // The status the sheet shows; applies the automatic status first (notifying later, outside
    // the drawing that asked, when it changed a row).
    QString getStatusForStudent(const QString& studentId);
    // Applies the automatic status of selectedDate to the student's row (a row that leaves
    // "hadir_tidak_lengkap" so loses its notes and missed periods); "" when there is none.
    QString getAutoStatus(const QString& studentId);
    // The automatic status of `day` from the loaded permission and suspensions ("" for none).
    QString autoStatusFor(const QString& studentId, const QDate& day) const;
    bool isLocked(const QString& studentId) const;
    bool isGuruMapelLocked(const QString& studentId) const;
    // "BO" (the student has a running suspension), "Izin", or none without an automatic status.
    std::optional<QString> lockReasonFor(const QString& studentId) const;
    std::optional<QString> notesForStudent(const QString& studentId) const;
    const AttendanceModel* recordFor(const QString& studentId) const;

    void setStatus(const QString& studentId, const QString& status);
    void setNotesForStudent(const QString& studentId, const std::optional<QString>& notes);
    void setHtJamsForStudent(const QString& studentId, const std::optional<QList<int>>& jams);
    // Every row that is not locked to "hadir"; the rows that so leave "hadir_tidak_lengkap" lose
    // their missed periods.
    void markAllHadir();
    // The rows saveAll sends for `classId`: every row with a status, "is_manual" true except for a
    // row locked for the subject teacher, which stays not manual.
    QList<QJsonObject> savePayload(const QString& classId) const;
    // Saves the sheet in one call and returns the number of rows sent. Refused (throws) after a
    // failed load and for another class or date than the loaded one (so also while a load of
    // another class or date runs). Failures throw with "Gagal menyimpan: " before the text.
    QCoro::Task<int> saveAll(QString classId);
    // Deletes the class's rows of selectedDate, then loads again (the missed periods start empty).
    QCoro::Task<> resetAttendance(QString classId);
    void setDate(const QDateTime& date);

    // --- the day's lessons, for the missed-period chooser --------------------------------------
    // "Jam 07:00 (Matematika, Budi)": the start time's first five characters, the subject, the
    // teacher ("-" for a missing one).
    static QString lessonLabel(const ClassLessonModel& lesson);
    // Label to 1-based number by ascending start time (a repeated label keeps the later number).
    static QMap<QString, int> lessonNumbering(const QList<ClassLessonModel>& lessons);
    // The label of a stored period number without a lesson that day, so that it survives a save.
    static QString unknownPeriodLabel(int number);
    // The numbers of ticked labels, ascending, none when there are none.
    static std::optional<QList<int>> htJamsFromLabels(const QStringList& labels, const QMap<QString, int>& numbering);
    // The selection right after a lesson load: exactly the students whose shown status is
    // "hadir_tidak_lengkap", each with the labels of its stored periods.
    QMap<QString, QStringList> missedPeriodSelection(const QList<ClassLessonModel>& lessons) const;

    // The loaded day's lessons as the timetable returned them, and each label's lesson number.
    const QList<ClassLessonModel>& lessons() const { return m_lessons; }
    const QMap<QString, int>& lessonNumbers() const { return m_lessonNumbers; }
    // Student id to the lesson labels ticked for the student, in the order they were ticked.
    const QMap<QString, QStringList>& missedPeriods() const { return m_missedPeriods; }
    // The teacher's choice of a status on the sheet: a partly present student keeps (or gets an
    // empty) entry of ticked lessons; any other status drops the entry and the row's periods.
    void chooseStatus(const QString& studentId, const QString& status);
    // The ticked lessons of a student; the row's missed periods become their numbers.
    void setMissedPeriods(const QString& studentId, const QStringList& ticked);
    // Before a save: the notes ("Tidak lengkap" or "Tidak lengkap: tidak hadir <labels>") and the
    // periods of every partly present student with an entry, from that entry.
    void writeMissedPeriodNotes();

private:
    int indexOf(const QString& studentId) const;
    bool applyAutoStatus(const QString& studentId, QString* status);
    void notifyLater();
    int countStatus(std::initializer_list<const char*> statuses) const;

    WaliKelasService m_service;
    QList<AttendanceModel> m_records;
    QList<StudentModel> m_students;
    QDateTime m_selectedDate;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    QList<ClassLessonModel> m_lessons;
    QMap<QString, int> m_lessonNumbers;
    QMap<QString, QStringList> m_missedPeriods;
    bool m_hasUnsavedChanges = false;
    int m_loadCounter = 0;
    std::optional<QString> m_loadedClassId;
    QDate m_loadedDate;
    // Raised by every change of a row by the teacher and by every save.
    quint64 m_changeSerial = 0;
    QHash<QString, PermissionRequestModel> m_permissions;
    QHash<QString, QList<SkorsingModel>> m_suspensions;
    bool m_notifyPending = false;
};
