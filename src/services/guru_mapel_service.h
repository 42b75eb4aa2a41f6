#pragma once
// The subject teacher's data service: the teacher's class-and-subject assignments, the students of
// a class, grades and grade contracts, subjects, timetable entries, the daily and per-period
// attendance of a class, the class's open leave permissions and the student journal; it writes
// grades, grade contracts and journal notes. Each screen creates its own instance over the
// process's backend client (the report cards hold one too); it keeps nothing between calls. An
// operation that waits more than once works on a copy of the service in its own frame, so a
// screen may close (dropping its service) while one runs.
//
// Reads let every failure pass unchanged; list reads page past the backend's reply cap. Writes
// turn a backend error into an AppException whose message is the operation's prefix
// ("Gagal menyimpan data: " …) followed by the backend's message; other exceptions pass unchanged.
//
// An assignment is a QJsonObject with the keys "class_id", "subject_id" (null for a timetable slot
// without a subject), "class_name" ("-" when missing), "class_code" (null when missing),
// "subject_name" ("-" when missing) and "subject_code" (null when missing). A subject id given as
// "" stands for "no subject" (such an assignment's null id read with toString()).
#include "models/grade_contract_model.h"
#include "models/grade_model.h"
#include "models/permission_request_model.h"
#include "models/schedule_model.h"
#include "models/student_journal_model.h"
#include "models/student_model.h"
#include "models/subject_model.h"
#include "models/teaching_assignment_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace supabase {
class SupabaseClient;
}

// One student's attendance as it stands at one lesson period of a date.
struct PeriodAttendanceRow {
    StudentModel student;
    // The status the student carries into the period: the period's own row, else the latest
    // earlier period of the date, else the daily row, else "hadir"; "skor" under a suspension.
    QString baseStatus;
    // The status recorded for this very period, none when none is recorded.
    std::optional<QString> periodStatus;
    bool isSkorsing = false;
    // "BO" under a suspension, otherwise none.
    std::optional<QString> lockReason;
};

class GuruMapelService {
public:
    // How a retry waits; tests give a wait that only records how long it was asked for.
    using RetryWait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    static constexpr std::chrono::milliseconds kRetryDelay{1500};

    GuruMapelService();
    explicit GuruMapelService(supabase::SupabaseClient& client);
    GuruMapelService(supabase::SupabaseClient& client, RetryWait retryWait);

    // --- assignments, students, subjects --------------------------------------------------------
    // The teacher's assignments from `teacher_assignments` and then his timetable entries, one per
    // class and subject (the first row of a pair wins), sorted by class name. Retried.
    QCoro::Task<QList<QJsonObject>> getMyAssignments(QString teacherId);
    // The class's students (with `classes(name, code)`), A to Z by lower-cased full name.
    QCoro::Task<QList<StudentModel>> getStudentsByClass(QString classId);
    // Every subject, ordered by name descending.
    QCoro::Task<QList<SubjectModel>> getSubjects();

    // --- grades and contracts -------------------------------------------------------------------
    // The stored scores of one kind, sorted by the joined student name (a missing name first).
    QCoro::Task<QList<GradeModel>> getGrades(QString academicYear, QString classId, int semester, QString subjectId,
                                             QString type);
    // Every stored score of the class, subject, semester and year, all kinds; no client sort.
    QCoro::Task<QList<GradeModel>> getAllGradesForSummary(QString academicYear, QString classId, int semester,
                                                          QString subjectId);
    // The contract of the class, subject, semester and year; none when no row exists.
    QCoro::Task<std::optional<GradeContractModel>> getGradeContract(QString academicYear, QString classId, int semester,
                                                                    QString subjectId);
    // Upserts the contract on its class, subject, semester and year and returns the stored row
    // (whose approver and approval time the database sets). Prefix "Gagal menyimpan data: ".
    QCoro::Task<GradeContractModel> upsertGradeContract(GradeContractModel contract);
    // Upserts one score on its student, subject, label, semester and year. Prefix
    // "Gagal menyimpan data: ".
    QCoro::Task<> upsertGrade(GradeModel grade);
    // Deletes the stored scores of one label of the class, subject, semester and year that the
    // signed-in user may delete; returns how many were deleted. Prefix "Gagal menghapus data: ".
    QCoro::Task<int> deleteGradesByLabel(QString academicYear, QString classId, int semester, QString subjectId,
                                         QString label);

    // --- attendance and permissions -------------------------------------------------------------
    // getMyAssignments as records, for the period monitor. Fails like it, and on a row without class.
    QCoro::Task<QList<TeachingAssignmentModel>> getMyTeachingAssignments(QString teacherId);
    // The daily attendance rows ("student_id", "status", "notes", "is_manual", "students") of the
    // class's students on the date ("yyyy-MM-dd"), as the backend gives them.
    QCoro::Task<QList<QJsonObject>> getDailyAttendance(QString classId, QString date);
    // The permissions without a recorded return and not refused whose embedded student is of the
    // class (permissions of other students come back without an embedded student), latest
    // departure first.
    QCoro::Task<QList<PermissionRequestModel>> getActivePermissionsByClass(QString classId);
    // One row per student of the class (in the order of getStudentsByClass) for the timetable
    // entry `scheduleId` on `date`. The student read is not retried, the four reads after it are.
    QCoro::Task<QList<PeriodAttendanceRow>> getPeriodAttendance(QString classId, QDate date, QString scheduleId);

    // --- timetable ------------------------------------------------------------------------------
    // Entries of one class and subject (with class and subject names), by day then start time.
    QCoro::Task<QList<ScheduleModel>> getSchedulesForAssignment(QString classId, QString subjectId);
    // Entries of one class on a weekday (1 = Monday), by start time.
    QCoro::Task<QList<ScheduleModel>> getClassSchedulesForDay(QString classId, int day);
    // The teacher's own entries, by day then start time.
    QCoro::Task<QList<ScheduleModel>> getMySchedules(QString teacherId);

    // --- journal --------------------------------------------------------------------------------
    // The notes of the class and subject (with the student's name), latest date first.
    QCoro::Task<QList<StudentJournalModel>> getJournals(QString classId, QString subjectId);
    // Prefix "Gagal menyimpan data: ".
    QCoro::Task<> createJournal(StudentJournalModel entry);
    // Deletes the note; a note the user may not delete (not his own) or that is gone is a failure.
    // Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteJournal(QString id);

    // Whether a failure is worth another attempt: the network layer failed (no connection, a
    // broken connection, no answer in time), or the lower-cased text holds "522",
    // "connection timed out", "connection closed", "timed out", "timeout" or "socketexception".
    static bool isTransient(const std::exception& failure);

private:
    // Runs `operation` (which builds and sends its requests anew each time) up to three times,
    // waiting kRetryDelay between attempts, while it fails transiently; other failures and the
    // third transient one pass unchanged.
    template <typename T> QCoro::Task<T> _retry(std::function<QCoro::Task<T>()> operation) const;

    supabase::ClientRef m_client;
    RetryWait m_retryWait;
};
