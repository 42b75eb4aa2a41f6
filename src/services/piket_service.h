#pragma once
// The duty teacher's data service: the weekly duty roster, the staff lists, the duty notes and the
// report drafts (piket_service.cpp); the school day as the duty teacher sees it — today's
// timetable, the running period in each class, teacher attendance and the absent subject teachers,
// student attendance, the report data (piket_service_school_day.cpp); and the generation of the
// day's teacher attendance rows (piket_service_generation.cpp). Created without arguments over the
// process's backend client wherever it is used; it keeps no state of its own, so copies are cheap.
//
// Dates go to the backend as "yyyy-MM-dd" of the date as given (device clock or Western
// Indonesian Time); a date's weekday is 1 = Monday to 7 = Sunday. Every order asked of the backend
// is descending with nulls last; reads that can pass the reply cap page through every row.
//
// Reads pass every failure to the caller, except: getPiketDutyIdsForDate and getUserIdsWithRole
// give an empty set on any failure, and getTeachers falls back to a plain `users` read. Writes wrap
// a backend error as an AppException of the operation's prefix followed by the backend's message;
// the client's other failures pass unchanged; a program error becomes "Terjadi kesalahan: ".
#include "models/attendance_model.h"
#include "models/class_attendance_report.h"
#include "models/class_model.h"
#include "models/piket_note_model.h"
#include "models/piket_report_draft_model.h"
#include "models/piket_schedule_model.h"
#include "models/schedule_model.h"
#include "models/teacher_attendance_model.h"
#include "models/user_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace supabase {
class SupabaseClient;
}

// The lesson period running now across the school (getCurrentPeriodInfo).
struct CurrentPeriod {
    int number = 0; // place among the day's distinct start times, from 1
    QString startTime;
    QString endTime;
    // "Jam Ke-3 | 08:20 - 09:00"
    QString label() const;
};

// One class on the live board (getAllClassesCurrentPeriodInfo).
struct LiveClassEntry {
    QString classId;
    QString className;
    int grade = 0; // 0 for a class without a grade
    QString subjectName = QStringLiteral("-");
    QString teacherName = QStringLiteral("-");
    std::optional<QString> teacherId;
    std::optional<QString> teacherStatus; // the teacher's entry in the day's status map
    bool isActivity = false;
    bool hasSchedule = false;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
};

// One lesson of a teacher on a weekday (getTeacherSchedulesForDate).
struct TeacherLesson {
    QString teacherId;
    QString className = QStringLiteral("-");
    QString subject = QStringLiteral("-");
    QString startTime;
    QString endTime;
    int jam = 0; // the lesson's place among the teacher's own lessons of the day (absent list only)
};

// A staff member with lessons who is absent on a date, with the lessons of that weekday
// (getAbsentGuruMapelClasses), whatever the main role.
struct AbsentTeacher {
    QString teacherId;
    QString teacherName = QStringLiteral("-");
    QString status; // "absen", "sakit", "izin" or "cuti"
    std::optional<QString> notes;
    QList<TeacherLesson> classes; // by start time, `jam` from 1
};

class PiketService {
public:
    PiketService();
    explicit PiketService(supabase::SupabaseClient& client);

    // "yyyy-MM-dd" of the date as given.
    static QString dateKey(const QDateTime& date);
    // The report letter of a student status: "A", "S", "I", "PI", "PS", "BO", "HT", else the status.
    static QString statusCode(const QString& status);

    // ---- Roster -------------------------------------------------------------------------------

    // Whether `userId` is on the roster for the weekday of `date`. Only the weekday counts.
    QCoro::Task<bool> isUserScheduledForPiket(QString userId, QDateTime date);
    // Whether `userId` is on duty today by the device clock (platform::Services::clock()).
    QCoro::Task<bool> isUserScheduledForPiketToday(QString userId);
    // The whole roster with each officer's name, by weekday and then by name.
    QCoro::Task<QList<PiketScheduleModel>> getAllPiketSchedules();
    // One weekday's roster, by the officer's name.
    QCoro::Task<QList<PiketScheduleModel>> getPiketSchedule(int weekday);
    // The names of the officers of the date's weekday in roster order, "-" for a missing name.
    QCoro::Task<QStringList> getPiketOfficerNames(QDateTime date);
    // The user ids on the roster of the date's weekday; empty on any failure.
    QCoro::Task<QSet<QString>> getPiketDutyIdsForDate(QDateTime date);
    // A roster row for the date's weekday, or else a timetable row for it.
    QCoro::Task<bool> hasSchedulesForDate(QDateTime date);
    QCoro::Task<bool> hasSchedulesToday();
    // Puts the user on the weekday's roster (a second entry leaves one row), then gives the user the
    // role "piket"; the roster row stays when that fails. "Gagal menyimpan data: " for the roster
    // row, "Gagal menambahkan role piket: " with the failure's whole text for the role.
    QCoro::Task<> addPiketSchedule(QString userId, int weekday);
    // Takes the user off the weekday's roster; the role "piket" stays. "Gagal menghapus data: ".
    QCoro::Task<> removePiketSchedule(QString userId, int weekday);

    // ---- Staff ----------------------------------------------------------------------------------

    // The staff of `get_all_teachers_for_piket` in its order; on any failure of the procedure or of
    // its rows, every user whose role is not "yayasan", by name.
    QCoro::Task<QList<UserModel>> getTeachers();
    // The ids of the holders of the role "piket"; empty on any failure.
    QCoro::Task<QSet<QString>> getUserIdsWithRole();

    // ---- Notes and drafts ---------------------------------------------------------------------

    // The notes of a date with their authors' names, newest first.
    QCoro::Task<QList<PiketNoteModel>> getNotesByDate(QDateTime date);
    // "Gagal menyimpan catatan: ".
    QCoro::Task<> createNote(QDateTime date, QString note, QString userId);
    // A note the caller may not change is a refusal, not a silent success. "Gagal mengubah catatan: ".
    QCoro::Task<> updateNote(QString note, QString noteId);
    // As updateNote. "Gagal menghapus catatan: ".
    QCoro::Task<> deleteNote(QString noteId);
    // The date's draft with its last saver's name, or none.
    QCoro::Task<std::optional<PiketReportDraftModel>> getDraftByDate(QDateTime date);
    // Writes the date's one draft (none as null); the save time goes with its offset and the
    // database sets it again on every save. "Gagal menyimpan draft: ".
    QCoro::Task<> saveDraft(QDateTime date, QString userId, std::optional<QString> kegiatanStatus,
                            std::optional<QString> kegiatanCatatan, std::optional<QString> catatanTambahan);

    // ---- The school day -------------------------------------------------------------------------

    // Every class, by grade ascending (a class without a grade after every graded one), then name
    // (plain text order).
    QCoro::Task<QList<ClassModel>> getClasses();
    static void sortClasses(QList<ClassModel>& classes);
    // Today's timetable (weekday in Western Indonesian Time) with class, subject and teacher,
    // latest start time first, every row.
    QCoro::Task<QList<ScheduleModel>> getTodaySchedules();
    // The school-wide period covering the current time in Western Indonesian Time (both ends
    // included), numbered among the day's distinct start times; none in a break or on an empty day.
    QCoro::Task<std::optional<CurrentPeriod>> getCurrentPeriodInfo();
    static std::optional<CurrentPeriod> currentPeriodOf(const QList<ScheduleModel>& todayRows, const QString& now);
    // One entry per class (in getClasses order): the class's own lesson covering now, the
    // latest-starting when several do.
    QCoro::Task<QList<LiveClassEntry>> getAllClassesCurrentPeriodInfo();
    static QList<LiveClassEntry> liveEntriesOf(const QList<ScheduleModel>& todayRows, const QString& now,
                                               const QList<ClassModel>& classes,
                                               const QHash<QString, QString>& teacherStatus);
    // Teacher id → status, or "status (notes)" when the row has notes; the last row of a teacher wins.
    QCoro::Task<QHash<QString, QString>> getTeacherAttendanceStatusMap(QDateTime date);
    // The lessons of the date's weekday that have a teacher.
    QCoro::Task<QList<TeacherLesson>> getTeacherSchedulesForDate(QDateTime date);
    // The rows of `get_teacher_attendance_for_date` in its order.
    QCoro::Task<QList<TeacherAttendanceModel>> getTeacherAttendance(QDateTime date);
    QCoro::Task<QList<TeacherAttendanceModel>> getTeacherAttendanceForReport(QDateTime date);
    // Subject teachers ("guru_mapel" as primary role) recorded "absen", "sakit", "izin" or "cuti"
    // who teach that weekday, by name.
    QCoro::Task<QList<AbsentTeacher>> getAbsentGuruMapelClasses(QDateTime date);
    static QList<AbsentTeacher> absentTeachersOf(const QList<TeacherAttendanceModel>& attendance,
                                                 const QList<TeacherLesson>& lessons);
    // The date's attendance of the students now in the class, by student name.
    QCoro::Task<QList<AttendanceModel>> getStudentAttendance(QString classId, QDateTime date);
    // The eight counts "hadir" (with "hadir_mulai"), "hadir_tidak_lengkap", "absen", "sakit",
    // "izin", "pulang_izin", "pulang_sakit", "skor" of the class's attendance on the date.
    QCoro::Task<QMap<QString, int>> getStudentAttendanceSummary(QString classId, QDateTime date);
    static QMap<QString, int> attendanceCounts(const QList<AttendanceModel>& rows);
    // Every class with the students who were not present on the date, under their present class,
    // by grade and then name.
    QCoro::Task<QList<ClassAttendanceReport>> getStudentAttendanceForReport(QDateTime date);
    // A class's grade for the report: the first run of digits of its name, else 99.
    static int gradeFromName(const QString& name);
    // Student id → the lesson periods missed on the date, ascending, from period attendance rows
    // other than "hadir" (numbered among the class's distinct start times of the weekday) and the
    // day rows' `ht_jams`.
    QCoro::Task<QMap<QString, QList<int>>> getMissingTimesByStudent(QDateTime date);

    // ---- Teacher attendance ---------------------------------------------------------------------

    // One teacher's status of one date through `upsert_teacher_attendance`. "Gagal menyimpan data: ".
    QCoro::Task<> upsertTeacherAttendance(QDateTime date, std::optional<QString> notes, QString status,
                                          QString teacherId, QString updatedBy);
    // The teachers with a lesson on the weekday.
    QCoro::Task<QSet<QString>> getTeacherIdsWithScheduleForDay(int weekday);
    // Creates, as "hadir", the rows still missing on the date of the staff expected at school (the
    // eight always-expected roles, the teachers of that weekday and the holders of "piket"; never
    // "yayasan") in one call of `insert_missing_teacher_attendance`, which leaves every existing row
    // alone; answers how many rows it created. "Gagal menyimpan data: ".
    QCoro::Task<int> generateTeacherAttendance(QDateTime date, QString userId);

private:
    supabase::ClientRef m_client;
};
