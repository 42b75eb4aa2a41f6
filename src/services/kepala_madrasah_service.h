#pragma once
// The headmaster's data service: the dashboard's counts and cash balance, the teaching staff, the
// newest achievements and memorisations, a month's leave permissions, a class's attendance of a
// month, and the notes on teachers (`km_guru_journals`), the one table it writes. Created over the
// process's backend client by each screen that uses it; it keeps no state between calls, and an
// operation that waits more than once works on a copy of itself, so its screen may close meanwhile.
//
// Reads let every failure pass to the caller unchanged (one failing count fails the whole
// statistics read). The three note writes turn a backend error into "Gagal menyimpan data: ",
// "Gagal mengubah data: " or "Gagal menghapus data: " followed by the backend's message; an update
// or delete that reaches no row (gone, or not the caller's to change) is refused the same way.
// Every order asked of the backend is descending with nulls last.
#include "models/attendance_model.h"
#include "models/km_guru_journal_model.h"
#include "models/memorization_model.h"
#include "models/permission_request_model.h"
#include "models/student_record_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace supabase {
class SupabaseClient;
}

// The dashboard's figures: nine exact counts (no rows travel) and the class cash balance.
struct KmDashboardStats {
    qint64 totalStudents = 0;
    qint64 totalUsers = 0; // every staff account, whatever its role
    qint64 hadirToday = 0; // today's attendance rows with status "hadir" only
    qint64 totalToday = 0; // today's attendance rows, any status
    qint64 permissionMenunggu = 0;
    qint64 assetCount = 0;        // class asset rows, not units
    qint64 memorizationMonth = 0; // dated on or after the month's first day
    qint64 achievementCount = 0;
    qint64 teacherAttendanceToday = 0;
    qint64 cashBalance = 0; // "pemasukan" amounts minus those of any other type

    // hadirToday / totalToday × 100 rounded half away from zero; 0 without rows today.
    int attendancePercent() const;
};

// One member of the teaching staff, listed once under a teaching role.
struct KmTeacher {
    QString id;
    std::optional<QString> fullName;
    QString role; // "guru_mapel", "kurikulum", "musrif", "piket" or "wali_kelas"
    std::optional<QString> email;
    // For "wali_kelas" only: the class the teacher leads ("" when none).
    std::optional<QString> className;
};

// A leave permission of the month with what the permission monitor shows beside it.
struct KmPermission {
    PermissionRequestModel permission;
    std::optional<QString> gender; // the student's, "L" or "P"
    QStringList musrifNames;       // the boarding supervisors of the student's rooms
};

class KepalaMadrasahService {
public:
    static const QStringList& teachingRoles();

    KepalaMadrasahService();
    explicit KepalaMadrasahService(supabase::SupabaseClient& client);

    // The nine counts at once, then the cash rows ("type, amount") summed on the device. "Today"
    // and the month's first day are the device's local date.
    QCoro::Task<KmDashboardStats> getDashboardStats();
    // The users whose main role is a teaching role, and those who hold one only in `user_roles`
    // (listed under the first such role), each once, by role key and then lower-cased name; a
    // homeroom teacher carries the name of the class he leads (the last one read when several).
    QCoro::Task<QList<KmTeacher>> getTeachers();
    // The five newest achievements ("prestasi"), with the student's name and NIS.
    QCoro::Task<QList<StudentRecordModel>> getRecentAchievements();
    // The five newest memorisation entries, with the student's name and NIS.
    QCoro::Task<QList<MemorizationModel>> getRecentMemorizations();

    // Every note, newest first, with its teacher's name and main role.
    QCoro::Task<QList<KmGuruJournalModel>> getGuruJournals();
    // Stamps the signed-in user as author; without one "Sesi tidak valid" before any request.
    QCoro::Task<> createGuruJournal(QString teacherId, QString notes);
    // Changes only the text.
    QCoro::Task<> updateGuruJournal(QString id, QString notes);
    QCoro::Task<> deleteGuruJournal(QString id);

    // The permissions that departed within the month (its first day 00:00 up to the next month's
    // first day, local time with offset), latest departure first, each with the student's name,
    // NIS, NISN, gender and class and the supervisors of the student's rooms.
    QCoro::Task<QList<KmPermission>> getPermissionsMonthly(int year, int month);
    // The class's attendance rows dated within the month, latest first, with the student's name,
    // NIS and NISN.
    QCoro::Task<QList<AttendanceModel>> getStudentAttendanceByClassMonthly(QString classId, int year, int month);

private:
    supabase::ClientRef m_client;
};
