#pragma once
// The reporting data service behind the read-only monitoring screens of the foundation, the
// boarding head, student affairs and the administrative office: students, counselling programmes
// and services, the day's prayer marks with each student's room and supervisor, achievement and
// misconduct records, a month's absences and leave permissions,
// tahfidz marks, recent Quran readings and the class inventory, and the exact counts the summary
// tiles show (no rows travel for them). The homeroom teacher's dashboard and the semester progress
// report read counselling services through it too. Created over the process's backend client by
// each user; it holds nothing else. Reads let every failure pass to the caller; every order asked
// of the backend is descending with nulls last.
#include "models/attendance_model.h"
#include "models/bk_layanan_model.h"
#include "models/class_asset_model.h"
#include "models/office_asset_model.h"
#include "models/permission_request_model.h"
#include "models/prayer_attendance_model.h"
#include "models/quran_reading_model.h"
#include "models/student_model.h"
#include "models/student_record_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class ReportingService {
public:
    ReportingService();
    explicit ReportingService(supabase::SupabaseClient& client);

    // Every student with the class's name, code and grade, by lower-cased full name.
    QCoro::Task<QList<StudentModel>> getStudents();
    // The counselling programmes, newest first, with the class and the student entries (each with
    // the student's name, NIS and class); all of them, or those of one class.
    QCoro::Task<QList<BkProgramModel>> getBkPrograms();
    QCoro::Task<QList<BkProgramModel>> getBkProgramsByClass(QString classId);
    // The prayer marks of the local calendar day of `date`, each with the student's name, NIS and
    // NISN and, from a second read of every room place, the student's room and its first
    // supervisor (a record keeps its own value where the place gives none), by name in character
    // order (upper case before lower case). Either read failing fails the call.
    QCoro::Task<QList<PrayerAttendanceModel>> getPrayerAttendance(QDateTime date);
    // The individual and group counselling services ("perorangan", "kelompok"), newest first, at
    // most `limit`. With a class id only services with a student of that class, each listing only
    // its students of that class.
    QCoro::Task<QList<BkLayananModel>> getBkKonseling(std::optional<QString> classId, int limit);
    // The 500 latest records (by date), of one type and one class's students when given.
    QCoro::Task<QList<StudentRecordModel>> getStudentRecordsRecent(std::optional<QString> classId = std::nullopt,
                                                                   std::optional<QString> type = std::nullopt);
    // The month's attendance rows of an absence ("absen", "sakit", "izin", "pulang_izin",
    // "pulang_sakit", "skor"), latest first, with the student's name and NIS.
    QCoro::Task<QList<AttendanceModel>> getStudentAbsentMonthly(int year, int month);
    // Every tahfidz mark as its row, highest juz first, with the student and class.
    QCoro::Task<QList<QJsonObject>> getTahfidzAll();
    // The 500 latest Quran readings (by date) with the student's name, NIS and NISN.
    QCoro::Task<QList<QuranReadingModel>> getQuranReadingsRecent();
    // The permissions that departed within the month (its first day 00:00 up to the next month's
    // first day, local time with offset), latest first, with the student and class.
    QCoro::Task<QList<PermissionRequestModel>> getPermissionsMonthly(int year, int month);
    // Every class asset row with its class's name and code, by class name.
    QCoro::Task<QList<ClassAssetModel>> getClassAssets();

    // ---- The office inventory, the only writes of this service ----
    // Every row, Z to A by asset name.
    QCoro::Task<QList<OfficeAssetModel>> getOfficeAssets();
    // The record's seven columns with `updated_by` the saving user (left out when "": the
    // database stamps the signed-in user). Prefix "Gagal menyimpan aset: ".
    QCoro::Task<> createOfficeAsset(OfficeAssetModel asset, QString userId);
    // The same columns into the row `id`; a row the caller may not change fails. Prefix
    // "Gagal mengubah aset: ".
    QCoro::Task<> updateOfficeAsset(QString id, OfficeAssetModel asset, QString userId);
    // Prefix "Gagal menghapus aset: "; a row the caller may not delete fails.
    QCoro::Task<> deleteOfficeAsset(QString id);

    // ---- Exact counts for the summary tiles ----
    QCoro::Task<qint64> countStudents();
    QCoro::Task<qint64> countPermissionsMonthly(int year, int month);
    // Records of `type` dated within the month.
    QCoro::Task<qint64> countStudentRecordsMonthly(QString type, int year, int month);
    QCoro::Task<qint64> countQuranReadingsOn(QDate day);
    QCoro::Task<qint64> countTahfidz();
    QCoro::Task<qint64> countPrayerAttendanceOn(QDate day);
    QCoro::Task<qint64> countStudentAbsentMonthly(int year, int month);

private:
    supabase::ClientRef m_client;
};
