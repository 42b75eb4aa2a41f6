#pragma once
// The boarding supervisor's data service: the supervisor's rooms and every room, the students of a
// room and of all the supervisor's rooms, the students without a room, putting a student into a
// room and out again with the conflict check, the supervisor's students' leave permissions with
// the attendance days they write, the prayer attendance of one prayer and day, the girls' standing
// "mm" flag, the dashboard's counts, and the Quran records (readings, memorisations, whole-juz
// tahfidz marks, doa items and progress, the Quran level). Every screen and state object makes
// its own instance over the process's backend client; it keeps no state, so copies are cheap, and
// an operation that waits more than once works on a copy in its own frame. It opens no realtime
// channel: the screens keep their own.
//
// Failures: a write's backend error becomes an AppException with the operation's prefix followed
// by the backend's message ("Gagal menambah data: ", "Gagal mengubah data: ", "Gagal menghapus
// data: ", "Gagal menyimpan data: " unless said otherwise); network, authentication and
// already-wrapped failures pass unchanged; a program error becomes "Terjadi kesalahan: " and its
// text. Reads let every failure pass unless said otherwise. An update or delete that the access
// rules hide (another supervisor's student or doa item) changes no row and fails like a refusal.
// An empty id list answers empty at once, without a request, wherever a list of ids is taken.
// Every order asked of the backend is descending with nulls last; lists of students, permissions,
// memorisations, readings, doa progress and tahfidz marks are read past the 1000-row reply cap.
#include "models/class_model.h"
#include "models/doa_model.h"
#include "models/memorization_model.h"
#include "models/permission_request_model.h"
#include "models/prayer_attendance_model.h"
#include "models/quran_reading_model.h"
#include "models/room_model.h"
#include "models/student_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class MusrifService {
public:
    MusrifService();
    explicit MusrifService(supabase::SupabaseClient& client);

    // ---- Rooms and their students ------------------------------------------------------------------

    // The rooms assigned to the supervisor, in the order of the rooms' names asked descending.
    QCoro::Task<QList<RoomModel>> getMyRooms(QString userId);
    QCoro::Task<QList<RoomModel>> getAllRooms();
    // The room's students with their class's name and code, A to Z by lower-cased name.
    QCoro::Task<QList<StudentModel>> getRoomStudents(QString roomId);
    // The students of all the supervisor's rooms, each once, A to Z by lower-cased name.
    QCoro::Task<QList<StudentModel>> getMyStudents(QString userId);
    // The ids of the students of the supervisor's rooms, in the order received.
    QCoro::Task<QStringList> getMyStudentIds(QString userId);
    // The students without a room, Z to A by name, read whole.
    QCoro::Task<QList<StudentModel>> getStudentsWithoutRoom();
    // Every class by grade (none last), then name.
    QCoro::Task<QList<ClassModel>> getClasses();
    // The given students that already live in a room, one entry per room in the order the rooms
    // first appear, the ids in row order. Any failure answers no entries.
    struct RoomConflict {
        QString roomId;
        QString roomName;   // "-" when the room has none
        QString musrifName; // "-" when the room has no supervisor
        QStringList studentIds;
    };
    QCoro::Task<QList<RoomConflict>> getStudentRoomConflicts(QStringList studentIds, QString targetRoomId);
    // A student who has a room already is refused with "siswa tersebut telah berada di kamar <room>
    // dengan musrif/musrifah <name>" (or "… di kamar lain" when the room cannot be named); a room
    // the caller may not manage with "Gagal menambah siswa ke kamar: Anda tidak memiliki akses ke
    // kamar ini".
    QCoro::Task<> assignStudentToRoom(QString studentId, QString roomId);
    // "Gagal menghapus data: ".
    QCoro::Task<> unassignStudent(QString studentId);

    // ---- Dashboard -----------------------------------------------------------------------------------

    // "rooms", "students" (placements in the supervisor's rooms) and "memorization" (every
    // memorisation row of those students, counted without reading the rows).
    QCoro::Task<QHash<QString, int>> getCounts(QString userId);

    // ---- Leave permissions ---------------------------------------------------------------------------

    QCoro::Task<std::optional<QString>> getStudentClassId(QString studentId);
    QCoro::Task<std::optional<PermissionRequestModel>> getPermissionById(QString permissionId);
    // Whether the student has a permission without a return, whatever its status. A failing check
    // throws ("Gagal memeriksa izin aktif: ") rather than answer no.
    QCoro::Task<bool> hasActivePermission(QString studentId);
    // Stores a new permission (empty id) or the trip of a waiting one (its id) together with its
    // attendance days, in one transaction: every day from the departure to the school's today gets
    // "absen" after the expected return's day, else "pulang_sakit" for "sakit" and "pulang_izin"
    // otherwise; an edit removes the days it wrote that the trip no longer covers; a student
    // without a class gets no days. Answers the stored permission. A second open permission throws
    // ActivePermissionException; "Gagal menyimpan data: ".
    QCoro::Task<PermissionRequestModel> savePermission(PermissionRequestModel permission);
    // Updates the permission's columns (a returned permission's edit). "Gagal mengubah data: ".
    QCoro::Task<> updatePermission(QString permissionId, QJsonObject values);
    // Records that the student of a waiting permission is back (permission_return.h): a return
    // already stored is left as it is and answered with `recorded` false.
    QCoro::Task<PermissionReturn> recordPermissionReturn(QString permissionId, QDateTime actualReturn,
                                                         std::optional<QString> lateNotes);
    // Deletes the permission; the days it wrote go with it. "Gagal menghapus data: ".
    QCoro::Task<> deletePermission(QString permissionId);
    // Every permission of the students, newest created first.
    QCoro::Task<QList<PermissionRequestModel>> getPermissions(QStringList studentIds);
    // The students' permissions without a return and not refused, latest departure first.
    QCoro::Task<QList<PermissionRequestModel>> getActivePermissionsForStudents(QStringList studentIds);
    // One row through `upsert_attendance`: "student_id", "class_id", "date", "status" and
    // optionally "notes" (null without) and "is_manual" (true without). "Gagal menyimpan data: ".
    QCoro::Task<> upsertAttendance(QJsonObject row);

    // ---- Prayer attendance and the "mm" flag -------------------------------------------------------

    // The marks of one prayer and day for the students, by student name (plain text order).
    QCoro::Task<QList<PrayerAttendanceModel>> getPrayerAttendance(QDate date, QStringList studentIds,
                                                                  QString prayerType);
    // One call of `upsert_prayer_attendance_batch` with the rows unchanged; nothing for none.
    QCoro::Task<> upsertPrayerAttendanceBatch(QList<QJsonObject> rows);
    // The marks of that prayer and day of the given students only. "Gagal menghapus data: ".
    QCoro::Task<> deletePrayerAttendance(QDate date, QString prayerType, QStringList studentIds);
    // The given students whose flag is set. "Gagal mengambil data MM: ".
    QCoro::Task<QList<StudentModel>> getMmStudents(QStringList studentIds);
    // "Gagal update status MM: ".
    QCoro::Task<> setMmStatus(QString studentId, bool active);

    // ---- Quran records -------------------------------------------------------------------------------

    // The students with at least one reading that names a surah (not only Iqro readings).
    QCoro::Task<QSet<QString>> getQuranReadingStudentIds(QStringList studentIds);
    QCoro::Task<QList<QuranReadingModel>> getQuranReadingsByStudent(QString studentId);
    QCoro::Task<QList<QuranReadingModel>> getQuranReadings(QStringList studentIds);
    QCoro::Task<QList<QuranReadingModel>> getQuranReadingsByStudentsOnDate(QStringList studentIds, QDate date);
    QCoro::Task<QList<MemorizationModel>> getMemorizationsByStudent(QString studentId);
    QCoro::Task<QList<MemorizationModel>> getMemorizations(QStringList studentIds);
    QCoro::Task<QSet<int>> getTahfidzJuzForStudent(QString studentId);
    // The rows as they come, with `students(full_name, nis, nisn, classes(name, code))`.
    QCoro::Task<QList<QJsonObject>> getTahfidzByStudents(QStringList studentIds);
    // By category, then name. "Gagal mengambil data doa: ".
    QCoro::Task<QList<DoaItemModel>> getDoaItems();
    // Doa item id → status. "Gagal mengambil progres doa: ".
    QCoro::Task<QHash<QString, QString>> getDoaMemorizationsByStudent(QString studentId);
    // Newest first. "Gagal mengambil progres doa: ".
    QCoro::Task<QList<DoaMemorizationModel>> getDoaMemorizationsByStudents(QStringList studentIds);

    // Inserts a new reading (empty id) or updates the reading of its id; answers the record passed
    // in. "Gagal menyimpan data: ".
    QCoro::Task<QuranReadingModel> saveQuranReading(QuranReadingModel reading);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteQuranReading(QString readingId);
    // "Gagal menambah data: ".
    QCoro::Task<> createMemorization(MemorizationModel memorization);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteMemorization(QString memorizationId);
    // Marks the juz and adds, dated today, a whole-segment memorisation (source "tahfidz") for each
    // of the juz's segments the student's memorisations do not cover yet. Not one transaction: a
    // failure keeps the mark and the rows written so far. "Gagal menyimpan data: ".
    QCoro::Task<> markTahfidzWithMemorizations(QString studentId, int juz, std::optional<QString> markedBy);
    // "Gagal menghapus data: ".
    QCoro::Task<> unmarkTahfidz(QString studentId, int juz);
    // Deletes the student's memorisations of the juz that a tahfidz mark added; rows entered by
    // hand stay. "Gagal menghapus data: ".
    QCoro::Task<> removeMemorizationsForJuz(QString studentId, int juz);
    // "Gagal menambah doa: ".
    QCoro::Task<DoaItemModel> createDoaItem(QString name, QString category, std::optional<QString> description,
                                            std::optional<QString> createdBy);
    // Its students' progress goes with it. "Gagal menghapus doa: ".
    QCoro::Task<> deleteDoaItem(QString doaItemId);
    // Creates or replaces the student's progress on the item (notes cleared).
    // "Gagal menyimpan progres doa: ".
    QCoro::Task<> setDoaMemorization(QString studentId, QString doaItemId, QString status,
                                     std::optional<QString> createdBy);
    // "Gagal mengubah data: ".
    QCoro::Task<> updateStudentQuranLevel(QString studentId, QString level);

private:
    supabase::ClientRef m_client;
};
