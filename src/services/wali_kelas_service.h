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
#include "helpers/app_exception.h"
#include "models/attendance_model.h"
#include "models/book_model.h"
#include "models/class_asset_model.h"
#include "models/class_cash_model.h"
#include "models/class_lesson_model.h"
#include "models/class_model.h"
#include "models/memorization_model.h"
#include "models/permission_request_model.h"
#include "models/student_model.h"
#include "models/student_record_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace supabase {
class SupabaseClient;
}

class BookAssignmentModel;
class BookModel;
class ClassAssetModel;
class ClassCashModel;
class MemorizationModel;
class QuranReadingModel;
class SkorsingModel;
class StudentRecordModel;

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
    // The stored rows of the inclusive date range whose students are now in the class, by date,
    // name and id. Every row: a semester of a class is read in pages past the reply cap.
    QCoro::Task<QList<AttendanceModel>> getAttendanceRange(QString classId, QDate start, QDate end);
    // The class's lessons of the date's weekday (1 = Monday), latest start first, each with its
    // subject's name and colour and its teacher's name. A day without lessons gives
    // the lessons of the whole week; when the embeds fail, the plain columns of that day.
    QCoro::Task<QList<ClassLessonModel>> getTodaySchedulesForClass(QString classId, QDate date);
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
    // Prefix "Gagal mengubah data: ". With `whileWaiting` the update takes the permission only
    // while no return is stored (a waiting trip's edit): one returned meanwhile is refused with
    // "Izin yang sudah kembali tidak dapat diubah", one deleted with RowGoneException.
    QCoro::Task<> updatePermission(QString id, QJsonObject values, bool whileWaiting = false);
    // Records that the student of a waiting permission is back (permission_return.h): a return
    // already stored is left as it is and answered with `recorded` false.
    QCoro::Task<PermissionReturn> recordPermissionReturn(QString id, QDateTime actualReturn,
                                                         std::optional<QString> lateNotes);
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

    // --- dashboard counts and today's lists ----------------------------------------------------
    // Counts are the lengths of the row lists read in full for a minimal select list. "Today" is
    // the device's calendar date.
    QCoro::Task<int> getTodayAttendanceCount(QString classId);
    // Active suspensions of the class's students that cover today.
    QCoro::Task<QList<SkorsingModel>> getTodaySkorsing(QString classId);
    // The class's permissions that depart today, local midnight to the next local midnight (sent
    // as UTC instants), whatever their status.
    QCoro::Task<QList<PermissionRequestModel>> getTodayPermissions(QString classId);
    QCoro::Task<int> getMisconductCount(QString classId);
    QCoro::Task<int> getAchievementCount(QString classId);
    // "verified" and "unverified" over the class's verification rows.
    QCoro::Task<QHash<QString, int>> getVerificationSummary(QString classId);
    // Every link of the directory, whatever its access settings.
    QCoro::Task<int> getLinksCount();

    // --- achievement and misconduct records ---------------------------------------------------
    QCoro::Task<QList<StudentRecordModel>> getStudentRecords(QString classId);
    // Prefix "Gagal menambah data: ".
    QCoro::Task<> createStudentRecord(StudentRecordModel record);
    // Prefix "Gagal menghapus data: "; a record that is gone or not the caller's to remove fails.
    QCoro::Task<> deleteStudentRecord(QString recordId);

    // --- Quran reading and memorisation -------------------------------------------------------
    QCoro::Task<QList<QuranReadingModel>> getQuranReadings(QString classId);
    QCoro::Task<QList<QuranReadingModel>> getQuranReadingsByStudent(QString studentId);
    // Which of the students have a reading from a surah (Iqro readings have none); no request for
    // an empty list.
    QCoro::Task<QSet<QString>> getQuranReadingStudentIds(QStringList studentIds);
    // Updates the reading's row when it has an id, else inserts it; gives the reading back as
    // passed. Prefix "Gagal menyimpan data: ".
    QCoro::Task<QuranReadingModel> saveQuranReading(QuranReadingModel reading);
    // Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteQuranReading(QString readingId);
    QCoro::Task<QList<MemorizationModel>> getMemorizations(QString classId);
    QCoro::Task<QList<MemorizationModel>> getMemorizationsByStudent(QString studentId);
    // Prefix "Gagal menambah data: ".
    QCoro::Task<> createMemorization(MemorizationModel memorization);
    // Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteMemorization(QString memorizationId);

    // --- data verifications -------------------------------------------------------------------
    // The student's verification row, none without one.
    QCoro::Task<std::optional<QJsonObject>> getVerification(QString studentId);
    // The class's verification rows, each with the student's whole row under "students".
    QCoro::Task<QList<QJsonObject>> getVerificationsWithStudent(QString classId);
    // Inserts or updates the student's row (conflict column "student_id"). Prefix
    // "Gagal menyimpan data: ".
    QCoro::Task<> upsertVerification(QJsonObject values);

    // --- today's absent students --------------------------------------------------------------
    // Today's rows of the class whose status is not present (present incompletely included), by
    // the student's name.
    QCoro::Task<QList<QJsonObject>> getAbsentStudentsWithSubject(QString classId);

    // --- class cash book ----------------------------------------------------------------------
    QCoro::Task<QList<ClassCashModel>> getCashTransactions(QString classId);
    // Income ("pemasukan") added, everything else subtracted; may be negative.
    QCoro::Task<qint64> getCashBalance(QString classId);
    // Prefix "Gagal menambah data: ".
    QCoro::Task<> createCashTransaction(ClassCashModel entry);
    // Writes exactly the given columns. Prefix "Gagal mengubah data: ".
    QCoro::Task<> updateCashTransaction(QString entryId, QJsonObject values);
    // Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteCashTransaction(QString entryId);

    // --- class assets -------------------------------------------------------------------------
    QCoro::Task<QList<ClassAssetModel>> getAssets(QString classId);
    // The four condition counts over all rows of the class.
    QCoro::Task<qint64> getTotalAssetItems(QString classId);
    // Lightly and badly damaged and lost items.
    QCoro::Task<qint64> getDamagedAssetCount(QString classId);
    // Prefix "Gagal menambah data: ".
    QCoro::Task<> createAsset(ClassAssetModel asset);
    // Prefix "Gagal mengubah data: ".
    QCoro::Task<> updateAsset(QString assetId, QJsonObject values);
    // Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteAsset(QString assetId);
    // Reports n units of `column` ("qty_rusak_ringan", "qty_rusak_berat" or "qty_hilang") in one
    // statement of the database, so that two reports at once both count: moved out of the good
    // count when `fromGood` (refused when it holds fewer than n), else added to the column alone.
    // Prefix "Gagal mengubah data: ".
    QCoro::Task<> reportAssetUnits(QString assetId, QString column, int n, bool fromGood);

    // --- textbooks ----------------------------------------------------------------------------
    // The books meant for the class (booksForClass): those linked to it and those linked to none.
    QCoro::Task<QList<BookModel>> getBooks(QString classId);
    QCoro::Task<QList<BookAssignmentModel>> getAssignments(QString classId, QString bookId);
    // One upsert per row (conflict columns "book_id,student_id"), in order; stops at the first
    // failure. Prefix "Gagal menyimpan data: ".
    QCoro::Task<> saveAssignments(QList<QJsonObject> rows);
    // Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteAssignment(QString assignmentId);
    // No condition is stored as null; notes "" when none. Prefix "Gagal mengubah data: ".
    QCoro::Task<> updateBookCondition(QString assignmentId, std::optional<QString> condition,
                                      std::optional<QString> notes);
    // The return time travels as UTC with its offset; none clears it. Prefix "Gagal mengubah data: ".
    QCoro::Task<> updateBookReturnStatus(QString assignmentId, bool isReturned, std::optional<QDateTime> returnedAt);
    // The archive's tick: marks a copy returned at `returnedAt` (or not returned) only while it
    // stands the other way, so a stale tick never replaces another user's return time. True when
    // this call changed it, false when it stood so already. "Gagal mengubah data: "; a copy
    // deleted meanwhile fails with RowGoneException.
    QCoro::Task<bool> tickBookReturn(QString assignmentId, bool isReturned, std::optional<QDateTime> returnedAt);
    // Every copy lent in the class, with the student and the book.
    QCoro::Task<QList<QJsonObject>> getAssignmentArchive(QString classId);

    // The UTC instants that bound a local calendar day: its local midnight and the next one.
    static std::pair<QDateTime, QDateTime> localDayBounds(const QDate& day);

    // The attendance status of day `day` of a trip: "absen" after the expected return's date,
    // else "pulang_sakit" for "sakit" and "pulang_izin" for every other reason.
    static QString permissionDayStatus(const QDate& day, const QDate& expectedDay, const QString& reason);

private:
    // Every row of `table` whose student is now in the class, newest date first, with the student's
    // name, NIS and NISN.
    QCoro::Task<QJsonArray> classStudentRows(QString table, QString classId);

    supabase::ClientRef m_client;
};
