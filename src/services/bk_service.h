#pragma once
// The counselling data service: every counselling screen and dialog reads and writes through it,
// and the attendance sheets and permission lists of other roles read the active suspensions
// through it. Created over the process's backend client wherever it is needed; it holds nothing
// else, so copies are cheap and independent.
//
// Reads let every failure (backend, network, a row a record cannot read) pass unchanged and never
// retry. Every order asked of the backend is descending with nulls last; where a screen needs
// another order the read sorts on the client as said. Whole-table reads page past the reply cap.
#include "models/bk_klasikal_model.h"
#include "models/bk_layanan_model.h"
#include "models/class_model.h"
#include "models/skorsing_model.h"
#include "models/student_model.h"
#include "models/student_record_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace supabase {
class SupabaseClient;
}

// A user who can be named as an involved party of a counselling service.
struct PihakPerson {
    QString id;
    QString fullName; // "-" when the row has none

    // `id` must be text.
    static PihakPerson fromMap(const QJsonObject& row);
    // The same user whatever the names (a person stored in a record matches a freshly read one).
    friend bool operator==(const PihakPerson& a, const PihakPerson& b) { return a.id == b.id; }
};

// The party roles of the fixed list, in order, each with the users who hold it.
using PihakUsers = QList<std::pair<QString, QList<PihakPerson>>>;

class BkService {
public:
    BkService();
    explicit BkService(supabase::SupabaseClient& client);

    // The id of the user signed in to the backend; none when nobody is.
    std::optional<QString> _uid() const;

    // ---- General reads ------------------------------------------------------------------------

    // Every student with `classes(name, code)`, by lower-cased full name A to Z.
    QCoro::Task<QList<StudentModel>> getStudents();
    // The students of one class with `classes(name, code, grade)`, sorted as getStudents.
    QCoro::Task<QList<StudentModel>> getStudentsByClass(QString classId);
    // Every class by grade (none after every graded class), then by name in plain character order.
    QCoro::Task<QList<ClassModel>> getClasses();
    // Every class by name as the backend orders it, Z to A (the recap's class chooser).
    QCoro::Task<QList<ClassModel>> getClassesByName();
    // The school's 300 newest achievement and misconduct records, newest first.
    QCoro::Task<QList<StudentRecordModel>> getStudentRecords();
    // Every achievement and misconduct record of the students, newest first (the counts of a
    // class's problem-student panel); no request for an empty list.
    QCoro::Task<QList<StudentRecordModel>> getStudentRecordsOfStudents(QStringList studentIds);
    // Every counselling service of every counsellor with its students, newest first.
    QCoro::Task<QList<BkLayananModel>> getLayanan();
    // Every class programme with its class and entries, newest first.
    QCoro::Task<QList<BkProgramModel>> getPrograms();
    // The programmes of one class, as getPrograms.
    QCoro::Task<QList<BkProgramModel>> getProgramsByClass(QString classId);
    // For "guru_mapel", "kepala_madrasah" and "wali_kelas" in turn, the users holding the role
    // (`get_users_by_role`); a role without users is present with an empty list. The calls run one
    // after another and the first failure ends the read.
    QCoro::Task<PihakUsers> getPihakUsers();

    // ---- Counselling services -----------------------------------------------------------------
    // The record and its students are written together in one transaction (`save_bk_layanan`):
    // a failed save leaves the stored record and its links as they were. A backend error becomes
    // the prefix and the backend's message; other failures of the client pass unchanged.

    // A new record of the signed-in counsellor with the students in order; gives its id. "Sesi
    // tidak valid" without a signed-in user, and nothing is sent. Prefix "Gagal menyimpan data: ".
    QCoro::Task<QString> createLayanan(BkLayananModel layanan, QStringList studentIds);
    // Replaces the record's fields (never its counsellor) and its students (none: no links).
    // Prefix "Gagal mengubah data: ".
    QCoro::Task<> updateLayanan(QString id, BkLayananModel layanan, QStringList studentIds);
    // The record goes, and its student links with it. Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteLayanan(QString id);

    // ---- Class programmes --------------------------------------------------------------------
    // A backend error becomes the prefix and the backend's message; other failures of the client
    // pass unchanged. The database keeps one programme per class and category and one entry per
    // student of a programme, and a programme's entries go with it.

    // A programme of the class in the category, as the signed-in counsellor's, read back with its
    // class. "Sesi tidak valid" without a signed-in user, and nothing is sent. Prefix
    // "Gagal menyimpan data: ".
    QCoro::Task<BkProgramModel> createProgram(QString classId, QString kategori);
    // Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteProgram(QString programId);
    // Prefix "Gagal menyimpan data: ".
    QCoro::Task<> addProgramSiswa(BkProgramSiswaModel entry);
    // Rewrites every column of the entry. Prefix "Gagal mengubah data: ".
    QCoro::Task<> updateProgramSiswa(BkProgramSiswaModel entry);
    // Prefix "Gagal menghapus data: ".
    QCoro::Task<> deleteProgramSiswa(QString entryId);

    // ---- Suspensions ----------------------------------------------------------------------------

    // Every suspension, latest first day first; only the running ones ("aktif") with `aktifOnly`.
    QCoro::Task<QList<SkorsingModel>> getSkorsing(bool aktifOnly = false);
    // The running suspensions of the students, whatever their days, latest first day first; no
    // request for an empty list. Failures pass unchanged.
    QCoro::Task<QList<SkorsingModel>> getSkorsingAktifForStudents(QStringList studentIds);
    // The writes select the row by id alone and ask for it back: a row that is gone, or that the
    // access rules keep from the user, changes nothing and fails with the reason; who may take
    // which step is the database's rule. A backend error becomes the prefix and the backend's
    // message, other failures of the client pass unchanged, anything else becomes
    // "Terjadi kesalahan: ".

    // Proposes a suspension: the record's columns with the signed-in user (null without one) as
    // the counsellor and "diajukan"; gives the new row's id. Prefix "Gagal menyimpan data: ".
    QCoro::Task<QString> createSkorsing(SkorsingModel skorsing);
    // Approves a proposal: "aktif", the signed-in user, and now with the device's offset. True when
    // this call approved it, false when it was approved already (by this or another user). Fails,
    // prefix "Gagal mengubah data: ", when the update is refused, and with RowGoneException when
    // the suspension was deleted meanwhile.
    QCoro::Task<bool> setujuiSkorsing(QString id);
    // Ends an active suspension: "selesai", the return date, and the signed-in user as who recorded
    // it. True when this call recorded it, false when the return was already recorded (by this or
    // another user). Fails, prefix "Gagal mengubah data: ", naming why, when the suspension is gone
    // (RowGoneException) or the update is refused.
    QCoro::Task<bool> selesaiSkorsing(QString id, QDateTime tanggalKembali);
    // Prefix "Gagal menghapus data: "; RowGoneException when another user deleted it first.
    QCoro::Task<> deleteSkorsing(QString id);

    // ---- Classical guidance --------------------------------------------------------------------
    // Every read of meetings is the signed-in counsellor's own. Writes: a backend error becomes
    // the prefix and the backend's message ("Gagal menyimpan data: " for the add and the save,
    // "Gagal menghapus data: " for the delete); other exceptions pass unchanged.

    // The counsellor's record of the class with its meetings (newest first); none without one,
    // and none without a request when nobody is signed in.
    QCoro::Task<std::optional<BkKlasikalModel>> getKlasikal(QString classId);
    // Adds a meeting on the date part of `tanggal` with the trimmed topic and the two times as
    // given, creating the counsellor's record of the class first when there is none (when another
    // add created it meanwhile, the meeting goes to that one). "Sesi tidak valid" when nobody is
    // signed in.
    QCoro::Task<> addKlasikalMateri(QString classId, QDateTime tanggal, QString materi, QString jamMulai,
                                    QString jamSelesai);
    // Deletes the meeting; a meeting the access rules keep from the user is a failure.
    QCoro::Task<> deleteKlasikalMateri(QString materiId);
    // The attendance rows of one meeting.
    QCoro::Task<QList<BkKlasikalAbsensi>> getAbsensi(QString materiId);
    // Writes the rows in one upsert on ("materi_id", "student_id"); a missing note is written as
    // null. No request for an empty list.
    QCoro::Task<> saveAbsensi(QString materiId, QList<BkKlasikalAbsensi> rows);
    // The class's students, the counsellor's meetings of it and their attendance, read meeting
    // by meeting in the meetings' order.
    QCoro::Task<BkKlasikalRekap> getKlasikalRekap(QString classId);

    // The class sort of getClasses, for lists of classes read elsewhere.
    static void sortClasses(QList<ClassModel>& classes);

private:
    // The update behind selesaiSkorsing.
    QCoro::Task<bool> _kembalikanSkorsing(QString id, QDateTime tanggalKembali);
    // The stored status of a suspension that a write did not change; none when it is gone.
    QCoro::Task<std::optional<QString>> _skorsingStatus(QString id);

    supabase::ClientRef m_client;
};
