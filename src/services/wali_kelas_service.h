#pragma once
// The homeroom teacher's data service: the one class through which the homeroom screens and
// state objects reach the backend for the teacher's class, its students, the daily attendance,
// the day's lessons and the class's leave permissions with their attendance days. Created over
// the process's backend client wherever it is used; it keeps no state of its own. An operation
// that waits more than once works on a copy of the service in its own frame, so a screen may close
// (dropping its service) while one runs.
//
// Reads let every failure pass unchanged. Writes turn a backend error into an AppException whose
// message is the operation's prefix ("Gagal menyimpan data: " …) and the backend's message;
// other exceptions pass unchanged.
#include "models/attendance_model.h"
#include "models/class_model.h"
#include "models/permission_request_model.h"
#include "models/student_model.h"
#include "services/app_exception.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

// The backend refused a second permission without a return for the same student.
class ActivePermissionException : public AppException {
public:
    static QString text() { return QStringLiteral("Siswa ini masih memiliki izin aktif yang belum kembali"); }
    ActivePermissionException() : AppException(text()) {}
};

class WaliKelasService {
public:
    WaliKelasService();
    explicit WaliKelasService(supabase::SupabaseClient& client);

    supabase::SupabaseClient& client() const { return *m_client; }

    // --- class, students, attendance, timetable -------------------------------------------------
    // The class whose homeroom teacher is `userId`, none when no class names the user. Reads one
    // optional row: when several classes name the user the read fails.
    QCoro::Task<std::optional<ClassModel>> getMyClass(QString userId);
    // The class's students, A to Z by lower-cased full name.
    QCoro::Task<QList<StudentModel>> getStudentsByClass(QString classId);
    // The stored rows of the date whose students are now in the class.
    QCoro::Task<QList<AttendanceModel>> getAttendance(QString classId, QDate date);
    // The stored rows of the inclusive date range whose students are now in the class.
    QCoro::Task<QList<AttendanceModel>> getAttendanceRange(QString classId, QDate start, QDate end);
    // The class's lessons of the date's weekday (1 = Monday), latest start first, each with
    // `subjects` {name, color} and the teacher as `users` {full_name}. A day without lessons gives
    // the lessons of the whole week; when the embeds fail, the plain columns of that day.
    QCoro::Task<QList<QJsonObject>> getTodaySchedulesForClass(QString classId, QDate date);
    // The class's permissions without a return and not refused, latest departure first.
    QCoro::Task<QList<PermissionRequestModel>> getActivePermissionsByClass(QString classId);
    // Saves the sheet's rows in one call (nothing for an empty list). Prefix "Gagal menyimpan data: ".
    QCoro::Task<> upsertAttendanceBatch(QList<QJsonObject> rows);
    // Deletes the class's rows of the date. Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteAttendanceByDate(QString classId, QDate date);

    // --- leave permissions --------------------------------------------------------------------
    // Every permission of the class's current students, whatever its status.
    QCoro::Task<QList<PermissionRequestModel>> getPermissions(QString classId);
    QCoro::Task<std::optional<PermissionRequestModel>> getPermissionById(QString id);
    // Inserts the permission; the inserted row, or none. Prefix "Gagal menambah data: "; a second
    // open permission of the student throws ActivePermissionException.
    QCoro::Task<std::optional<QJsonObject>> createPermission(PermissionRequestModel permission);
    // Prefix "Gagal mengubah data: ".
    QCoro::Task<> updatePermission(QString id, QJsonObject values);
    // Deletes the permission only; the attendance rows written for it stay. Prefix
    // "Gagal menghapus data: ".
    QCoro::Task<> deletePermission(QString id);
    // Whether the student has a permission without an actual return time. A failing check throws
    // (prefix "Gagal memeriksa izin aktif: ") rather than answer no.
    QCoro::Task<bool> hasActivePermission(QString studentId);
    // The student's class, none when the student has none or does not exist.
    QCoro::Task<std::optional<QString>> getStudentClassId(QString studentId);
    // Writes the student's row of every day from the departure's date to today (device calendar):
    // "absen" after the expected return's date, else "pulang_sakit" for "sakit" and "pulang_izin"
    // otherwise; one call per day, one after another, in the student's class (else the fallback).
    // Prefix "Gagal menyimpan data: "; it stops at the first failing day.
    QCoro::Task<> syncAttendanceForPermission(PermissionRequestModel permission, QString fallbackClassId);
    // One row through `upsert_attendance`: "student_id", "class_id", "date", "status" and
    // optionally "notes" (null without) and "is_manual" (true without). Prefix "Gagal menyimpan data: ".
    QCoro::Task<> upsertAttendance(QJsonObject values);
    // The class's permissions of a status, newest created first.
    QCoro::Task<QList<PermissionRequestModel>> getPermissionsByStatus(QString classId, QString status);
    QCoro::Task<QList<PermissionRequestModel>> getLatePermissions(QString classId);
    // "total", "menunggu", "tepat_waktu", "terlambat".
    QCoro::Task<QHash<QString, int>> getPermissionSummary(QString classId);

    // The attendance status of day `day` of a trip: "absen" after the expected return's date,
    // else "pulang_sakit" for "sakit" and "pulang_izin" for every other reason.
    static QString permissionDayStatus(const QDate& day, const QDate& expectedDay, const QString& reason);

private:
    supabase::SupabaseClient* m_client;
};
