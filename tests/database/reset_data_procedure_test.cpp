// The data reset on a small school that holds rows in every table a reset key reaches: what each
// key removes (its own tables and what goes with them by cascade or trigger), counted in the
// answer, with the accounts and the finance tables kept; the callers and keys it refuses; and the
// finance deletes that the reset screen runs as the administrator, which the treasurer cannot.
#include "school_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>

using namespace database_tests;

namespace {

// What a snapshot counts: every table the keys reach, the accounts, the finance tables, and two
// counts of rows that a class reset keeps but detaches from their class.
const QList<QPair<QString, QString>>& countedRows()
{
    // Built once, on the first call, and shared by every snapshot. All snapshots therefore have
    // the same labels, which is what lets two of them be compared label by label.
    static const QList<QPair<QString, QString>> counted = [] {
        QList<QPair<QString, QString>> list;
        // The name serves both as the label and as the table in the query, so a schema-qualified
        // name such as auth.users works unchanged. A table missing from this list could lose rows
        // without any test here noticing.
        for (const char* table : {"users",
                                  "auth.users",
                                  "user_roles",
                                  "classes",
                                  "students",
                                  "student_transfers",
                                  "student_verifications",
                                  "student_cards",
                                  "student_exam_numbers",
                                  "student_rooms",
                                  "rooms",
                                  "subjects",
                                  "teacher_assignments",
                                  "schedules",
                                  "attendance",
                                  "student_period_attendance",
                                  "permission_requests",
                                  "teacher_attendance",
                                  "prayer_attendance",
                                  "quran_readings",
                                  "tahfidz",
                                  "memorizations",
                                  "doa_items",
                                  "doa_memorizations",
                                  "student_records",
                                  "bk_layanan",
                                  "bk_layanan_siswa",
                                  "bk_program",
                                  "bk_program_siswa",
                                  "bk_klasikal",
                                  "bk_klasikal_materi",
                                  "bk_klasikal_absensi",
                                  "bk_skorsing",
                                  "grades",
                                  "grade_contracts",
                                  "student_journals",
                                  "km_guru_journals",
                                  "rapor_configs",
                                  "rapor_extras",
                                  "ranking_configs",
                                  "ranking_categories",
                                  "ranking_scores",
                                  "class_cash",
                                  "class_assets",
                                  "books",
                                  "book_class_assignments",
                                  "book_assignments",
                                  "link_modules",
                                  "links",
                                  "app_config",
                                  "spp_payments",
                                  "spp_scholarships",
                                  "bendahara_transactions"})
            list.append({QString::fromLatin1(table), QStringLiteral("SELECT count(*) FROM %1").arg(table)});
        // This label is not a table. When the classes go, "students" stays at 3 while this count
        // falls from 3 to 0, which is how a detached student is told from a deleted one.
        list.append({QStringLiteral("students with a class"),
                     QStringLiteral("SELECT count(*) FROM students WHERE class_id IS NOT NULL")});
        // The same for attendance: a class reset leaves both rows but clears their class, so only
        // this count drops, from 2 to 0.
        list.append({QStringLiteral("attendance with a class"),
                     QStringLiteral("SELECT count(*) FROM attendance WHERE class_id IS NOT NULL")});
        return list;
    }();
    return counted;
}

using Counts = QMap<QString, int>;

// Joins all the counts into one statement, so they describe a single moment. The session is the
// caller's choice because it decides what is seen: inside an open transaction, the same session
// also sees changes that are not committed yet.
Counts snapshot(DbSession& session)
{
    QStringList parts;
    // The label goes between single quotes as it stands, so a label in countedRows must not
    // contain a quote.
    for (const auto& [name, query] : countedRows())
        parts << QStringLiteral("SELECT '%1', (%2)").arg(name, query);
    Counts counts;
    // UNION ALL promises no row order, so each count is stored under the label in its first column
    // and not by position.
    for (const QStringList& row : session.must(parts.join(QStringLiteral(" UNION ALL "))).rows)
        counts.insert(row[0], row[1].toInt());
    return counts;
}

// The rows that went from `before` to `after`, table by table; unchanged tables are left out.
Counts removed(const Counts& before, const Counts& after)
{
    // A table that grew would get a negative number here, so an unexpected insert also breaks the
    // comparison with the expected map.
    Counts gone;
    // Only the labels of `before` are walked; that is enough because both maps come from the same
    // list. A label absent from `after` would count as 0.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) != it.value())
            gone.insert(it.key(), it.value() - after.value(it.key()));
    return gone;
}

// For failure messages only. QMap iterates in key order, so the text is sorted by label and two
// outputs are easy to compare by eye.
std::string describe(const Counts& counts)
{
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return parts.join(QStringLiteral(", ")).toStdString();
}

// Holds the three accounts and fills the school that the expected numbers in the tests are counted
// from. A row added to or taken from the fixture changes those numbers.
class ResetDataProcedureTest : public SchoolDatabaseTest {
protected:
    // The accounts come first because their ids are put into the DO block. Inside it, inserts
    // follow the references, each new id being kept in a variable for the rows that point to it.
    // Ahmad and Aisyah are in 7A, Umar in 8A; most student rows hang on Ahmad. Being one
    // statement, the block leaves either the whole fixture or none of it.
    void SetUp() override
    {
        SchoolDatabaseTest::SetUp();
        admin = staff("admin", {"admin"});
        // Three roles on one account let a single id serve as homeroom teacher, subject teacher
        // and counsellor in the rows below.
        teacher = staff("teacher", {"wali_kelas", "guru_mapel", "bk"});
        treasurer = staff("treasurer", {"bendahara"});
        // One or two rows in every table; dates are yesterday, inside the school calendar.
        super().must(QStringLiteral(R"sql(
DO $fixture$
DECLARE
  v_admin uuid := '%1'; v_teacher uuid := '%2';
  d date := current_date - 1;
  c7 uuid; c8 uuid; s1 uuid; s2 uuid; s3 uuid; subj uuid; sched uuid; perm uuid; doa uuid; lay uuid; prog uuid;
  kl uuid; mat uuid; rc uuid; rk uuid; cat uuid; book uuid; lm uuid; room uuid;
BEGIN
  INSERT INTO classes (name, code, grade, wali_kelas_id) VALUES ('7A', '7A', 7, v_teacher) RETURNING id INTO c7;
  INSERT INTO classes (name, code, grade) VALUES ('8A', '8A', 8) RETURNING id INTO c8;
  INSERT INTO students (full_name, nis, class_id) VALUES ('Ahmad', 'N1', c7) RETURNING id INTO s1;
  INSERT INTO students (full_name, nis, class_id) VALUES ('Aisyah', 'N2', c7) RETURNING id INTO s2;
  INSERT INTO students (full_name, nis, class_id) VALUES ('Umar', 'N3', c8) RETURNING id INTO s3;
  INSERT INTO student_transfers (student_id, from_class_id, to_class_id) VALUES (s3, c7, c8);
  INSERT INTO student_verifications (student_id, wali_kelas_id) VALUES (s1, v_teacher);
  INSERT INTO student_cards (nis, full_name, class_id, academic_year)
    VALUES ('N1', 'Ahmad', c7, '2025/2026'), ('N3', 'Umar', c8, '2025/2026');
  INSERT INTO student_exam_numbers (student_id, academic_year, semester, exam_number)
    VALUES (s1, '2025/2026', 'ganjil', '001');
  INSERT INTO rooms (name, gender, capacity) VALUES ('Kamar 1', 'L', 10) RETURNING id INTO room;
  INSERT INTO student_rooms (student_id, room_id) VALUES (s1, room);
  INSERT INTO subjects (name) VALUES ('Fiqih') RETURNING id INTO subj;
  INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES (v_teacher, c7, subj);
  INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time)
    VALUES (c7, subj, v_teacher, 1, '07:00', '08:00') RETURNING id INTO sched;
  INSERT INTO student_period_attendance (student_id, schedule_id, date, status) VALUES (s1, sched, d, 'hadir');
  INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)
    VALUES (s2, 'sakit', d + time '08:00', d + time '12:00') RETURNING id INTO perm;
  INSERT INTO attendance (student_id, class_id, date, status) VALUES (s1, c7, d, 'hadir');
  INSERT INTO attendance (student_id, class_id, date, status, permission_id) VALUES (s2, c7, d, 'absen', perm);
  INSERT INTO teacher_attendance (teacher_id, date, status) VALUES (v_teacher, d, 'hadir');
  INSERT INTO prayer_attendance (student_id, prayer_type, date, status) VALUES (s1, 'subuh', d, 'hadir');
  INSERT INTO quran_readings (student_id, juz, from_ayat, to_ayat, date) VALUES (s1, 1, 1, 5, d);
  INSERT INTO tahfidz (student_id, juz) VALUES (s1, 30);
  INSERT INTO memorizations (student_id, juz, from_ayat, to_ayat, date, source) VALUES (s1, 30, 1, 5, d, 'tahfidz');
  INSERT INTO doa_items (name) VALUES ('Doa makan') RETURNING id INTO doa;
  INSERT INTO doa_memorizations (student_id, doa_item_id, status) VALUES (s1, doa, 'lengkap');
  INSERT INTO student_records (student_id, type, title, date) VALUES (s1, 'prestasi', 'Juara', d);
  INSERT INTO bk_layanan (bk_id, jenis_layanan, judul) VALUES (v_teacher, 'perorangan', 'Konseling') RETURNING id INTO lay;
  INSERT INTO bk_layanan_siswa (layanan_id, student_id) VALUES (lay, s1);
  INSERT INTO bk_program (bk_id, class_id, kategori) VALUES (v_teacher, c7, 'studi') RETURNING id INTO prog;
  INSERT INTO bk_program_siswa (program_id, student_id) VALUES (prog, s1);
  INSERT INTO bk_klasikal (bk_id, class_id) VALUES (v_teacher, c7) RETURNING id INTO kl;
  INSERT INTO bk_klasikal_materi (klasikal_id, tanggal, materi) VALUES (kl, d, 'Materi') RETURNING id INTO mat;
  INSERT INTO bk_klasikal_absensi (materi_id, student_id, status) VALUES (mat, s1, 'hadir');
  INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status) VALUES (s3, c8, d, d, 'diajukan');
  INSERT INTO grades (student_id, subject_id, class_id, type, label, score, semester, academic_year, date)
    VALUES (s1, subj, c7, 'harian', 'UH1', 80, 1, '2025/2026', d);
  INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year) VALUES (c7, subj, 1, '2025/2026');
  INSERT INTO student_journals (student_id, class_id, subject_id, teacher_id, date, note)
    VALUES (s1, c7, subj, v_teacher, d, 'Aktif');
  INSERT INTO km_guru_journals (kepala_madrasah_id, teacher_id, notes) VALUES (v_admin, v_teacher, 'Rajin');
  INSERT INTO rapor_configs (class_id, semester, academic_year, subjects, activities)
    VALUES (c7, 1, '2025/2026', '[]', '[]') RETURNING id INTO rc;
  INSERT INTO rapor_extras (rapor_config_id, student_id) VALUES (rc, s1);
  INSERT INTO ranking_configs (class_id, semester, academic_year) VALUES (c7, 1, '2025/2026') RETURNING id INTO rk;
  INSERT INTO ranking_categories (config_id, name, weight) VALUES (rk, 'Nilai', 100) RETURNING id INTO cat;
  INSERT INTO ranking_scores (category_id, student_id, score) VALUES (cat, s1, 90);
  INSERT INTO class_cash (class_id, date, type, amount) VALUES (c7, d, 'pemasukan', 5000);
  INSERT INTO class_assets (class_id, asset_name) VALUES (c8, 'Meja');
  INSERT INTO books (name, type) VALUES ('Fiqih 7', 'wajib') RETURNING id INTO book;
  INSERT INTO book_class_assignments (book_id, class_id) VALUES (book, c7);
  INSERT INTO book_assignments (book_id, student_id, class_id) VALUES (book, s1, c7);
  INSERT INTO link_modules (name) VALUES ('Akademik') RETURNING id INTO lm;
  INSERT INTO links (module_id, title, url) VALUES (lm, 'EMIS', 'emis.kemenag.go.id'), (lm, 'RDM', 'rdm.id');
  INSERT INTO app_config (key, value) VALUES ('logo_url', 'logos/logo_1.png'), ('institution_name', 'MTs');
  INSERT INTO spp_payments (student_id, year, month, amount, paid) VALUES (s1, 2025, 7, 100000, true),
    (s3, 2025, 8, 100000, true);
  INSERT INTO spp_scholarships (student_id, type, value, active) VALUES (s1, 'persen', 50, true);
  INSERT INTO bendahara_transactions (type, category, amount, tx_date) VALUES ('keluar', 'operasional', 20000, d);
  INSERT INTO bendahara_transactions (type, category, amount, tx_date, with_who, spp_class_id, spp_year, spp_month)
    VALUES ('masuk', 'spp', 100000, d, 'SPP 7A Juli', c7, 2025, 7);
END
$fixture$)sql")
                         .arg(admin, teacher));
    }

    // Replaces %1 in the DO block, where it owns the km_guru_journals row, and later is the one
    // caller that the reset accepts.
    QString admin;
    // Replaces %2 in the DO block. Later it is a caller that must be refused, although the rows
    // about to be deleted include its own class and timetable.
    QString teacher;
    // Refused by the reset procedure, but able to delete part of the ledger directly, which the
    // last test measures.
    QString treasurer;
};

// Each case states the effect twice: what the answer claims, in `counted` and `with`, and what
// really disappeared, in `removed`. Leaving out the two "with a class" labels, `counted` plus the
// sum of `with` equals the sum of `removed`: for books, 2 + 1 = 3 rows.
struct KeyCase {
    // Sent as the reset key and also used to build the field name in the answer, so "kartu" is
    // looked up as "kartu_deleted".
    const char* key;
    int counted; // the answer's "<key>_deleted": every row it removed but those of other options
    // Compared as a whole map with the difference of two snapshots, so a table that is not listed
    // must be unchanged.
    Counts removed;
    // Left empty for a key that takes nothing from another option; the answer must then report
    // nothing under it.
    Counts with = {}; // the answer's "removed_with": rows of other options that went with it, by key
};

// Runs every key alone and rolls it back, comparing the answer with the rows really gone, and then
// runs all keys together for good.
TEST_F(ResetDataProcedureTest, EachKeyRemovesItsRowsAndWhatHangsOnThemAndNothingElse)
{
    // For "students", 8 is 3 students plus one transfer, exam number, room, report-card extra and
    // scholarship each. Rows that have a key of their own are reported under that key:
    // "presensi_siswa" is 3, two attendance rows and one period row. For "classes", 7 is 2 classes
    // plus one assignment, timetable entry, report-card configuration, extra and book list entry
    // each.
    const KeyCase cases[] = {
        {"students",
         8, // with the transfers, exam numbers, rooms, report-card extras and scholarships
         {{"students", 3},
          {"students with a class", 3},
          {"student_cards", 2},
          {"student_transfers", 1},
          {"student_verifications", 1},
          {"student_exam_numbers", 1},
          {"student_rooms", 1},
          {"attendance", 2},
          {"attendance with a class", 2},
          {"student_period_attendance", 1},
          {"permission_requests", 1},
          {"prayer_attendance", 1},
          {"quran_readings", 1},
          {"tahfidz", 1},
          {"memorizations", 1},
          {"doa_memorizations", 1},
          {"student_records", 1},
          {"bk_layanan_siswa", 1},
          {"bk_program_siswa", 1},
          {"bk_klasikal_absensi", 1},
          {"bk_skorsing", 1},
          {"grades", 1},
          {"student_journals", 1},
          {"rapor_extras", 1},
          {"ranking_scores", 1},
          {"book_assignments", 1},
          {"spp_payments", 2},
          {"spp_scholarships", 1}},
         {{"presensi_siswa", 3},
          {"perizinan", 1},
          {"ibadah", 1},
          {"ngaji_tahfidz", 2},
          {"hafalan", 2},
          {"prestasi_pelanggaran", 1},
          {"bk", 4},
          {"verifikasi", 1},
          {"kartu", 2},
          {"nilai", 1},
          {"jurnal", 1},
          {"ranking", 1},
          {"book_assignments", 1},
          {"spp_payments", 2}}},
        // The students stay, without a class; so do their attendance rows.
        {"classes",
         7, // with the assignments, timetable, report-card configuration and extras, book list
         {{"classes", 2},
          {"students with a class", 3},
          {"attendance with a class", 2},
          {"student_cards", 2},
          {"teacher_assignments", 1},
          {"schedules", 1},
          {"student_period_attendance", 1},
          {"grades", 1},
          {"grade_contracts", 1},
          {"student_journals", 1},
          {"rapor_configs", 1},
          {"rapor_extras", 1},
          {"ranking_configs", 1},
          {"ranking_categories", 1},
          {"ranking_scores", 1},
          {"bk_program", 1},
          {"bk_program_siswa", 1},
          {"bk_klasikal", 1},
          {"bk_klasikal_materi", 1},
          {"bk_klasikal_absensi", 1},
          {"class_cash", 1},
          {"class_assets", 1},
          {"book_class_assignments", 1},
          {"book_assignments", 1}},
         {{"kartu", 2},
          {"presensi_siswa", 1},
          {"nilai", 2},
          {"jurnal", 1},
          {"ranking", 3},
          {"bk", 5},
          {"kas_aset", 2},
          {"book_assignments", 1}}},
        {"books", 2, {{"books", 1}, {"book_class_assignments", 1}, {"book_assignments", 1}}, {{"book_assignments", 1}}},
        {"book_assignments", 1, {{"book_assignments", 1}}},
        {"presensi_siswa", 3, {{"attendance", 2}, {"attendance with a class", 2}, {"student_period_attendance", 1}}},
        {"presensi_guru", 1, {{"teacher_attendance", 1}}},
        {"ibadah", 1, {{"prayer_attendance", 1}}},
        {"ngaji_tahfidz", 2, {{"quran_readings", 1}, {"tahfidz", 1}}},
        {"hafalan", 2, {{"memorizations", 1}, {"doa_memorizations", 1}}},
        // The absence that the permission wrote belongs to "presensi_siswa": it stays.
        {"perizinan", 1, {{"permission_requests", 1}}},
        {"prestasi_pelanggaran", 1, {{"student_records", 1}}},
        {"bk",
         8,
         {{"bk_layanan", 1},
          {"bk_layanan_siswa", 1},
          {"bk_program", 1},
          {"bk_program_siswa", 1},
          {"bk_klasikal", 1},
          {"bk_klasikal_materi", 1},
          {"bk_klasikal_absensi", 1},
          {"bk_skorsing", 1}}},
        {"verifikasi", 1, {{"student_verifications", 1}}},
        {"kartu", 2, {{"student_cards", 2}}},
        {"nilai", 2, {{"grades", 1}, {"grade_contracts", 1}}},
        {"jurnal", 2, {{"student_journals", 1}, {"km_guru_journals", 1}}},
        {"kas_aset", 2, {{"class_cash", 1}, {"class_assets", 1}}},
        {"link_modules", 3, {{"link_modules", 1}, {"links", 2}}},
        {"app_config", 2, {{"app_config", 2}}},
        {"ranking", 3, {{"ranking_configs", 1}, {"ranking_categories", 1}, {"ranking_scores", 1}}},
    };
    // The superuser's session acts as the administrator inside each case's transaction, so the
    // counts read afterwards see what the call left before it is rolled back.
    DbSession& session = super();
    // Serves as the baseline for every case, which is valid only as long as each case is undone
    // completely; the comparison after the loop checks that.
    const Counts before = snapshot(session);
    // A table that is empty from the start could not show a loss, and a key that wrongly reaches
    // it would pass. The test stops here because the comparisons below would then prove less than
    // they seem to.
    for (const auto& [name, count] : before.asKeyValueRange())
        ASSERT_GT(count, 0) << name.toStdString() << " has no row in the fixture";

    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        // Each key in a transaction of its own that is rolled back, so every case starts from
        // the whole fixture.
        session.must(QStringLiteral("BEGIN"));
        // Switched inside the transaction, so the procedure sees the administrator as its caller
        // while its deletes stay visible to this same session.
        session.actAs(admin);
        // The key is a parameter that becomes an array of one element, so this also covers a
        // request for a single option.
        const SqlOutcome reset = session.run(QStringLiteral("SELECT admin_reset_data(ARRAY[$1])"), {c.key});
        // A failed call leaves the transaction aborted, so it is ended before going on. The
        // failure is recorded without stopping the test, and the remaining keys are still tried.
        if (!reset.ok) {
            session.run(QStringLiteral("ROLLBACK"));
            ADD_FAILURE() << reset.sqlstate.toStdString() << " " << reset.message.toStdString();
            continue;
        }
        // The second snapshot must be taken with the same rights as the first. Counted as the
        // administrator, a difference could come from rows that the account may not read instead
        // of rows that were deleted.
        session.actAsSuperuser();
        const Counts after = snapshot(session);
        // Must come after the snapshot, since it brings back every row the call deleted.
        session.must(QStringLiteral("ROLLBACK"));
        // Text that is not a JSON object parses to an empty one, so a malformed answer fails the
        // comparisons below instead of crashing the test.
        const QJsonObject answer = QJsonDocument::fromJson(reset.scalar().toUtf8()).object();
        const QJsonObject details = answer["details"].toObject();
        // Compares the whole key list: a second entry in the details is as wrong as a missing one.
        EXPECT_EQ(details.keys(), QStringList({QString::fromLatin1(c.key) + QStringLiteral("_deleted")}));
        // The default of -1 keeps a missing or non-numeric field apart from a real 0.
        EXPECT_EQ(details.value(QString::fromLatin1(c.key) + QStringLiteral("_deleted")).toInt(-1), c.counted);
        Counts with;
        // Where the answer has no entry for this key, both lookups give an empty object, and the
        // loop leaves `with` empty, as most cases expect.
        const QJsonObject withKey = answer["removed_with"].toObject().value(QLatin1String(c.key)).toObject();
        // The suffix "_deleted" is 8 characters long, so "nilai_deleted" becomes "nilai" and can
        // be compared with the keys written in the case.
        for (auto it = withKey.begin(); it != withKey.end(); ++it)
            with.insert(it.key().chopped(8), it.value().toInt()); // without "_deleted"
        EXPECT_EQ(with, c.with) << "removed with it: " << describe(with);
        // Checks the tables themselves, independently of the answer, so a procedure that reports
        // the right numbers but deletes other rows still fails.
        const Counts gone = removed(before, after);
        EXPECT_EQ(gone, c.removed) << "removed: " << describe(gone);
    }
    // Shows that the rollbacks restored the fixture, so the combined call below starts from the
    // full school and `before` is still its baseline.
    EXPECT_EQ(snapshot(session), before);

    // Every key at once in the screen's order: everything but the accounts, the subjects, rooms
    // and prayer list, and the two finance tables (payments only as far as their students go).
    QStringList all;
    // Takes the keys from the cases, so a key added there also joins the combined call, in the
    // position it has in the table.
    for (const KeyCase& c : cases)
        all << QString::fromLatin1(c.key);
    // The keys are joined into a PostgreSQL array literal such as {students,classes,books}; they
    // contain no comma, quote or space, so they need no quoting. This call runs in the
    // administrator's own session with no rollback, and its effect is read through the superuser's
    // session.
    const SqlOutcome everything = as(admin).run(QStringLiteral("SELECT admin_reset_data($1::text[])"),
                                                {QStringLiteral("{%1}").arg(all.join(QLatin1Char(',')))});
    // Stops the test on a refusal, since the counts below would only repeat the same failure for
    // each table.
    ASSERT_TRUE(everything.ok) << everything.message.toStdString();
    const Counts left = snapshot(session);
    for (const auto& [name, count] : left.asKeyValueRange()) {
        // Anything not named here must end at 0, so a table newly added to countedRows has to be
        // either emptied by some key or listed. spp_payments is not listed because both payments
        // belong to students who are deleted, Ahmad and Umar.
        const bool kept = QStringList({"users", "auth.users", "user_roles", "rooms", "subjects", "doa_items",
                                       "bendahara_transactions"})
                              .contains(name);
        // Kept tables must hold their exact earlier count. The ledger still has 2 rows, including
        // the fee posting that named class 7A, although that class is gone.
        EXPECT_EQ(count, kept ? before.value(name) : 0) << name.toStdString();
    }
}

TEST_F(ResetDataProcedureTest, WrongCallersAndKeysAreRefusedAndDeleteNothing)
{
    // The first three cases vary the caller with a valid key; the others keep the administrator
    // and vary the keys. Each therefore has a single reason for refusal.
    struct Refusal {
        const char* label;
        QString caller; // empty: the service role
        // Passed as the text of an array: an unquoted NULL is a null element, not the word, and {}
        // is an empty array.
        const char* keys;
        // The two kinds of refusal have different codes: 42501 is PostgreSQL's insufficient
        // privilege, for the caller, and 22023 is an invalid parameter value, for the keys.
        const char* sqlstate;
    } refusals[] = {
        {"homeroom teacher", teacher, "{students}", "42501"},
        {"treasurer", treasurer, "{students}", "42501"},
        {"service role", QString(), "{students}", "42501"},
        {"a finance key", admin, "{students,spp_payments}", "22023"},
        {"the other finance key", admin, "{bendahara_transactions}", "22023"},
        {"an unknown key after a known one", admin, "{presensi_siswa,semua}", "22023"},
        {"a null key", admin, "{presensi_siswa,NULL}", "22023"},
        {"no key", admin, "{}", "22023"},
    };
    // One baseline is enough for all the cases, because none of them may change anything.
    const Counts before = snapshot(super());
    for (const Refusal& r : refusals) {
        DbSession& caller = r.caller.isEmpty() ? service() : as(r.caller);
        const SqlOutcome outcome = caller.run(QStringLiteral("SELECT admin_reset_data($1::text[])"), {r.keys});
        // The exact code is compared, so a call that succeeds fails here, and so does one refused
        // for a different reason.
        EXPECT_EQ(outcome.sqlstate, r.sqlstate) << r.label << ": " << outcome.message.toStdString();
    }
    // Matters most for the mixed lists: with {presensi_siswa,semua} the first key is valid, and
    // its attendance rows must still be there after the second is refused.
    EXPECT_EQ(snapshot(super()), before);
}

// The order of the deletes carries the test: each count depends on what the earlier callers left,
// so the treasurer and the teacher must come before the administrator.
TEST_F(ResetDataProcedureTest, TheAdministratorEmptiesBothFinanceTablesTheTreasurerNeither)
{
    // The deletes the reset screen sends through the REST interface, with their filters.
    const QString payments = QStringLiteral("DELETE FROM spp_payments WHERE year >= 0");
    const QString ledger = QStringLiteral("DELETE FROM bendahara_transactions WHERE tx_date >= '2000-01-01'");
    // The statement itself succeeds but affects no row, so the payments survive without an error
    // being raised. That is why the test compares the number of affected rows and not an error
    // code.
    EXPECT_EQ(as(treasurer).must(payments).affected, 0);
    EXPECT_EQ(as(treasurer).must(ledger).affected, 1) << "the treasurer's own entry, not the fee posting";
    // With a single row left, the joined text is just its category. Had the expense stayed as
    // well, the text would hold two categories separated by a comma.
    EXPECT_EQ(super().value(QStringLiteral("SELECT string_agg(category, ',') FROM bendahara_transactions")), "spp");
    EXPECT_EQ(as(teacher).must(payments).affected, 0);
    // Both payments are still there, which also confirms that the two earlier attempts removed
    // nothing.
    EXPECT_EQ(as(admin).must(payments).affected, 2);
    // One and not two, because the treasurer has already deleted the expense; what remains is the
    // fee posting.
    EXPECT_EQ(as(admin).must(ledger).affected, 1);
    // Read as the superuser, so the tables are shown to be really empty and not merely empty as
    // far as the administrator can see.
    EXPECT_EQ(super().value(QStringLiteral("SELECT count(*) FROM spp_payments")), "0");
    EXPECT_EQ(super().value(QStringLiteral("SELECT count(*) FROM bendahara_transactions")), "0");
}

} // namespace
