#pragma once
// The curriculum coordinator's data service: subjects, the lesson periods of each school level,
// the class timetable, classes, the teachers, the day's absent students and the teacher
// attendance of a day. Each screen creates its own instance over the process's backend client;
// the instance holds nothing but that client, so copies are cheap and independent. An operation
// that waits more than once works on such a copy in its own frame, so a screen may close
// (dropping its service) while one runs.
//
// Reads let every failure pass unchanged (getTeachers falls back first) and page past the
// backend's reply cap. Writes turn a backend error into an AppException whose message is the
// operation's prefix ("Gagal menyimpan data: ", "Gagal mengubah data: ", "Gagal menghapus data: ")
// followed by the backend's message; other exceptions pass unchanged; anything else thrown
// becomes "Terjadi kesalahan: …". An update or delete that reaches no row (gone, or hidden by the
// access rules from a user who may not write it) is a failure, never a silent success. Subjects,
// lesson periods and timetable entries are written only by the administrator and the curriculum
// coordinator; the database refuses everybody else.
//
// Lesson period times are checked before anything is sent: "HH:MM" or "HH:MM:SS" with hours
// 00–23 and minutes 00–59, the start before the end (periodTimeError).
#include "models/class_model.h"
#include "models/period_setting_model.h"
#include "models/schedule_model.h"
#include "models/subject_model.h"
#include "models/teacher_attendance_model.h"
#include "models/teacher_leave_model.h"
#include "models/user_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class KurikulumService {
public:
    KurikulumService();
    explicit KurikulumService(supabase::SupabaseClient& client);

    // ---- Subjects --------------------------------------------------------------------------------

    // Every subject, ordered by name descending (Z to A).
    QCoro::Task<QList<SubjectModel>> getSubjects();
    // Inserts the subject's map (name, code). "Gagal menyimpan data: ".
    QCoro::Task<> createSubject(SubjectModel subject);
    // Updates the subject's columns of `data`. "Gagal mengubah data: ".
    QCoro::Task<> updateSubject(QString id, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteSubject(QString id);

    // ---- Lesson periods --------------------------------------------------------------------------

    // The distinct level names of the stored periods (an empty name included), ascending by plain
    // text comparison.
    QCoro::Task<QStringList> getPeriodLevels();
    // The periods of `levelName`, or of every level without one, by sort order descending.
    QCoro::Task<QList<PeriodSettingModel>> getPeriodSettings(std::optional<QString> levelName = std::nullopt);
    // Inserts the period's map; its times are checked first. "Gagal menyimpan data: ".
    QCoro::Task<> createPeriodSetting(PeriodSettingModel period);
    // Updates the period's columns of `data`; the times it carries are checked first (both
    // present: also their order). "Gagal mengubah data: ".
    QCoro::Task<> updatePeriodSetting(QString id, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deletePeriodSetting(QString id);
    // Replaces every stored period of `levelName` by `periods` in one transaction: sorted by start
    // time, numbered from 0, each under `levelName` whatever its own level says. An empty list
    // leaves the level without periods. Every period's times are checked before anything is sent,
    // and a failure leaves the stored periods as they were. "Gagal menyimpan data: ".
    QCoro::Task<> savePeriodSettingsForLevel(QString levelName, QList<PeriodSettingModel> periods);

    // What is wrong with a lesson period's start and end ("HH:MM" or "HH:MM:SS"), or none when
    // both are valid times and the start comes before the end. The texts are shown to the user.
    static std::optional<QString> periodTimeError(const QString& start, const QString& end);
    static inline const QString kStartTimeInvalid = QStringLiteral("Jam mulai tidak valid (jam 00-23, menit 00-59)");
    static inline const QString kEndTimeInvalid = QStringLiteral("Jam selesai tidak valid (jam 00-23, menit 00-59)");
    static inline const QString kEndNotAfterStart = QStringLiteral("Jam selesai harus setelah jam mulai");

    // ---- Timetable -------------------------------------------------------------------------------

    // Every entry with its class, subject and teacher names, ordered by day and then start time
    // (each descending).
    QCoro::Task<QList<ScheduleModel>> getSchedules();
    // Inserts the field map and answers the new row's id. "Gagal menyimpan data: ".
    QCoro::Task<QString> createScheduleReturningId(QJsonObject data);
    // "Gagal mengubah data: ".
    QCoro::Task<> updateSchedule(QString id, QJsonObject data);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteSchedule(QString id);

    // ---- Classes and teachers --------------------------------------------------------------------

    // Every class by grade ascending (a class without grade last), then by name (plain text order).
    QCoro::Task<QList<ClassModel>> getClasses();
    // The staff that `get_all_teachers_for_piket` lists, A to Z by lower-cased full name; when the
    // procedure fails, every user whose role is not "yayasan", ordered by full name descending
    // (Z to A). A failure of that second read passes to the caller.
    QCoro::Task<QList<UserModel>> getTeachers();

    // ---- The day's attendance --------------------------------------------------------------------

    // Today's (device clock) student attendance rows with an absence status ("sakit", "izin",
    // "absen", "cuti", "pulang_izin", "pulang_sakit", "skor") whose student exists, as the backend
    // gives them: `id`, `student_id`, `status`, `notes`, `date` and `students` (`full_name`, `nis`,
    // `nisn`, `class_id`, `classes(name)`), students Z to A by name.
    QCoro::Task<QList<QJsonObject>> getAllAbsentStudentsWithSubject();
    // The teacher attendance rows of the calendar day of `date`, with the teacher's name and role,
    // ordered by the teacher's name descending.
    QCoro::Task<QList<TeacherAttendanceModel>> getTeacherAttendance(QDateTime date);

    // ---- Teacher attendance of a month, the day's context ----------------------------------------

    // The rows of the month (1 to 12) with the teacher's name and role, date descending, then by
    // id: every row, page after page, each once.
    QCoro::Task<QList<TeacherAttendanceModel>> getTeacherAttendanceMonthly(int year, int month);
    // The month of `month` (any day of it) and the staff list, read side by side, as the monthly
    // grid, its summary and its recap show them. Fails as the first read fails.
    struct TeacherMonth {
        QList<TeacherAttendanceModel> records;
        QList<UserModel> teachers;
    };
    QCoro::Task<TeacherMonth> getTeacherMonth(QDate month);
    // The same month with its approved leave applied first, as applyApprovedLeavesToMonth writes
    // it: the requests, the month and the staff list are read side by side, and the covered days
    // are written, and the month read again, only when one of them does not hold its "cuti" yet.
    // A failed read of the requests or a failed write: "Gagal menyimpan data: ".
    QCoro::Task<TeacherMonth> getTeacherMonthWithLeaves(QDate month);
    // The timetable rows of a weekday (1 Monday … 7 Sunday) as maps with `classes.name`,
    // `subjects.name` and the teacher's name, latest start first; empty on any failure.
    QCoro::Task<QList<QJsonObject>> getSchedulesForDay(int weekday);
    // The holders of the role "piket"; empty on any failure.
    QCoro::Task<QSet<QString>> getUserIdsWithRole();

    // ---- Teacher attendance writes ---------------------------------------------------------------

    // Sets a row's status and notes (none as null). A row the caller may not change is a failure.
    // "Gagal mengubah data: ".
    QCoro::Task<> updateTeacherAttendanceStatus(QString id, QString status, std::optional<QString> notes);
    // Creates or replaces one teacher's row of the date (`upsert_teacher_attendance`). The database
    // records the session's user as the updater, whatever `updatedBy` says. "Gagal menyimpan data: ".
    QCoro::Task<> upsertTeacherAttendance(QDateTime date, std::optional<QString> notes, QString status,
                                          QString teacherId, std::optional<QString> updatedBy);
    // The same for many rows (`teacher_id`, `date`, `status`, `notes`, `updated_by` each) in one
    // call; nothing is sent for an empty list. "Gagal menyimpan data: ".
    QCoro::Task<> upsertTeacherAttendanceBatch(QJsonArray records);
    // Removes the teacher's row of the date. "Gagal menghapus data: ".
    QCoro::Task<> deleteTeacherAttendance(QDateTime date, QString teacherId);
    // Creates a "hadir" row for every listed teacher (getTeachers) other than "yayasan" who has
    // none on the date, in one call that leaves every row existing by then alone; answers how many
    // rows it created. "Gagal menyimpan data: ".
    QCoro::Task<int> generateTeacherAttendance(QDateTime date, QString userId);
    // Writes "cuti" ("Cuti (auto): <reason>") on every day of the month that an approved request
    // covers, one day after another; an unchanged day is left as it is by the database. A backend
    // error: "Gagal menyimpan data: "; the days written before it stay.
    QCoro::Task<> applyApprovedLeavesToMonth(int year, int month);

    // ---- Leave requests --------------------------------------------------------------------------

    // Every request with the teacher's name and role and the reviewer's name, newest created
    // first, then by id: every row, each once.
    QCoro::Task<QList<TeacherLeaveModel>> getTeacherLeaves();
    // The approved requests that cover the calendar day of `date`, with the same embeds.
    QCoro::Task<QList<TeacherLeaveModel>> getTeacherLeavesForDate(QDateTime date);
    // The approved requests that touch the month (no embeds).
    QCoro::Task<QList<TeacherLeaveModel>> getApprovedLeavesForMonth(int year, int month);
    // Inserts the request's map; the database makes it "menunggu". "Gagal menyimpan data: ".
    QCoro::Task<> createTeacherLeave(TeacherLeaveModel leave);
    // Reviews a waiting request once ("disetujui" or "ditolak"), with the review time and its
    // offset; the database records the session's user as the reviewer. None when this call
    // reviewed it; the request as stored when it had been reviewed already (by another user), which
    // stays as it is. "Gagal mengubah data: "; a request deleted meanwhile fails with
    // RowGoneException.
    QCoro::Task<std::optional<TeacherLeaveModel>> reviewTeacherLeave(QString id, QString status, QString reviewerId);
    // "Gagal menghapus data: ". Deleting an approved request removes the automatic "cuti" days
    // that no other approved request covers (in the database).
    QCoro::Task<> deleteTeacherLeave(QString id);

    // The first and last day of a month.
    static QDate monthStart(int year, int month) { return QDate(year, month, 1); }
    static QDate monthEnd(int year, int month) { return QDate(year, month, 1).addMonths(1).addDays(-1); }

private:
    // The approved requests of the month, a failed read told as a failed write of them.
    QCoro::Task<QList<TeacherLeaveModel>> approvedLeavesToApply(int year, int month);
    QCoro::Task<> _updateWhereId(QString table, QString id, QJsonObject data, QString prefix);
    QCoro::Task<> _deleteWhereId(QString table, QString id);

    supabase::ClientRef m_client;
};
