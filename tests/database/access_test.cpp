// Who may read and who may write each table: one small school with a row in every table, and for
// every role a read probe and a write probe per table (writes are rolled back). The anonymous role
// reaches nothing but the login logo.
#include "school_fixture.h"

#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace database_tests;

namespace {

// The order of this list is the order of all four lists the role matrix test builds, and those are
// compared position by position. Each key also serves as the account name passed to staff() and as
// a placeholder name in kSchool. A role that is absent here is not probed at all, and its key in a
// probe is dropped without notice, because the expected lists are filtered through this one.
const QStringList kRoles = {"admin", "wali_kelas", "kepala_madrasah", "musrif",    "guru_mapel", "kurikulum", "piket",
                            "bk",    "yayasan",    "kepala_asrama",   "kesiswaan", "tata_usaha", "bendahara"};
// Holds the same thirteen keys as kRoles, as text for roleList. The two must change together: a
// role added to kRoles alone would be expected to read none of the tables whose probe names
// kStaff.
const char* const kStaff =
    "admin wali_kelas kepala_madrasah musrif guru_mapel kurikulum piket bk yayasan kepala_asrama "
    "kesiswaan tata_usaha bendahara";
// Eight roles, used by the three bk_klasikal probes. The other counselling probes that spell out
// their readers add wali_kelas to this set, so the two sets are not interchangeable.
const char* const kMonitoring = "admin kepala_madrasah yayasan kepala_asrama kesiswaan tata_usaha kurikulum bk";

// One line of the access matrix. A table may have several lines when its statements have different
// writers: deleting from doa_items is open to kepala_asrama, while inserting into it is not. The
// read probe is then simply repeated for each of those lines.
struct Probe {
    const char* table;
    // Keys are separated by spaces and may stand in any order, since the test rearranges them by
    // kRoles. A misspelled key matches no role and silently drops out of the expectation.
    const char* readers; // role keys; the write probe runs inside a rolled-back transaction
    // The statement has to touch at least one row for a permitted role, because mayWrite looks at
    // the affected count. Assigning a column to itself is enough: PostgreSQL counts the rows an
    // UPDATE processes, whether or not the value differs.
    const char* write;
    // May be empty, as for student_rooms, where no role at all, not even admin, is expected to
    // delete directly.
    const char* writers;
};

// Every account holds one role. The homeroom teacher (wali_kelas) has the class of the student;
// the boarding supervisor (musrif) has the student's room; the subject teacher teaches the class's
// subject; the counsellor, the duty teacher and the headmaster are the authors of their rows.
const Probe kProbes[] = {
    {"users", kStaff, "UPDATE users SET phone = phone", "admin"},
    {"user_roles", kStaff, "DELETE FROM user_roles WHERE role = 'bendahara'", "admin"},
    {"classes", kStaff, "UPDATE classes SET code = code", "admin"},
    {"subjects", kStaff, "UPDATE subjects SET code = code", "admin kurikulum"},
    {"rooms", kStaff, "UPDATE rooms SET code = code", "admin"},
    {"teacher_assignments", kStaff, "DELETE FROM teacher_assignments", "admin"},
    {"musrif_room_assignments", kStaff, "DELETE FROM musrif_room_assignments", "admin"},
    {"app_config", kStaff, "UPDATE app_config SET value = value", "admin"},
    {"institution_profiles", kStaff, "UPDATE institution_profiles SET name = name", "admin"},
    {"students", kStaff, "UPDATE students SET economic_note = economic_note", "admin tata_usaha bendahara musrif"},
    {"student_transfers", kStaff,
     "INSERT INTO student_transfers (student_id, to_class_id) SELECT id, class_id FROM students", "admin tata_usaha"},
    {"student_verifications", kStaff, "UPDATE student_verifications SET is_verified = true", "admin wali_kelas"},
    {"attendance", kStaff, "UPDATE attendance SET class_id = class_id", "admin tata_usaha"},
    {"student_period_attendance", kStaff, "UPDATE student_period_attendance SET status = status", "admin"},
    {"permission_requests", kStaff, "UPDATE permission_requests SET description = 'x'", "admin wali_kelas musrif"},
    {"student_records", kStaff, "DELETE FROM student_records", "admin wali_kelas bk"},
    {"schedules", kStaff, "UPDATE schedules SET activity = activity", "admin kurikulum"},
    {"period_settings", kStaff, "UPDATE period_settings SET is_break = is_break", "admin kurikulum"},
    {"grades", kStaff, "UPDATE grades SET score = score", "admin kurikulum guru_mapel"},
    {"grade_contracts", kStaff, "UPDATE grade_contracts SET weight_uts = weight_uts", "admin kurikulum guru_mapel"},
    {"student_journals", kStaff, "DELETE FROM student_journals", "guru_mapel"},
    {"rapor_configs", "admin kurikulum wali_kelas", "UPDATE rapor_configs SET tempat_rapor = tempat_rapor",
     "admin kurikulum"},
    {"rapor_extras", "admin kurikulum wali_kelas", "UPDATE rapor_extras SET catatan = 'baik'",
     "admin kurikulum wali_kelas"},
    {"ranking_configs", kStaff, "UPDATE ranking_configs SET academic_year = academic_year", "admin wali_kelas"},
    {"ranking_categories", kStaff, "UPDATE ranking_categories SET weight = weight", "admin wali_kelas"},
    {"ranking_scores", kStaff, "UPDATE ranking_scores SET score = score", "admin wali_kelas"},
    {"quran_readings", kStaff, "UPDATE quran_readings SET to_ayat = to_ayat", "admin wali_kelas musrif"},
    {"memorizations", kStaff, "UPDATE memorizations SET to_ayat = to_ayat", "admin wali_kelas musrif"},
    {"tahfidz", kStaff, "UPDATE tahfidz SET juz = juz", "admin musrif"},
    {"doa_items", kStaff, "DELETE FROM doa_items", "admin kepala_asrama musrif"},
    {"doa_items", kStaff, "INSERT INTO doa_items (name) VALUES ('Doa masuk masjid')", "admin musrif"},
    {"doa_memorizations", kStaff, "UPDATE doa_memorizations SET status = 'sedang'", "admin musrif"},
    {"student_rooms", kStaff, "DELETE FROM student_rooms", ""},
    {"prayer_attendance", kStaff, "DELETE FROM prayer_attendance", "admin musrif"},
    {"bk_layanan", "admin kepala_madrasah yayasan kepala_asrama kesiswaan tata_usaha kurikulum bk wali_kelas",
     "UPDATE bk_layanan SET catatan = 'x'", "admin bk"},
    {"bk_layanan_siswa", "admin kepala_madrasah yayasan kepala_asrama kesiswaan tata_usaha kurikulum bk wali_kelas",
     "DELETE FROM bk_layanan_siswa", "admin bk"},
    {"bk_skorsing", kStaff, "UPDATE bk_skorsing SET alasan = 'x'", "admin bk kesiswaan"},
    {"bk_program", "admin kepala_madrasah yayasan kepala_asrama kesiswaan tata_usaha kurikulum bk wali_kelas",
     "DELETE FROM bk_program", "admin bk"},
    {"bk_program_siswa", "admin kepala_madrasah yayasan kepala_asrama kesiswaan tata_usaha kurikulum bk wali_kelas",
     "UPDATE bk_program_siswa SET minat = 'x'", "admin bk"},
    {"bk_klasikal", kMonitoring, "UPDATE bk_klasikal SET class_id = class_id", "admin bk"},
    {"bk_klasikal_materi", kMonitoring, "UPDATE bk_klasikal_materi SET materi = materi", "admin bk"},
    {"bk_klasikal_absensi", kMonitoring, "UPDATE bk_klasikal_absensi SET status = 'izin'", "admin bk"},
    {"teacher_attendance", kStaff, "DELETE FROM teacher_attendance", "admin kurikulum kepala_madrasah"},
    {"teacher_leave_requests", kStaff, "UPDATE teacher_leave_requests SET status = 'disetujui'", "admin kurikulum"},
    // Every keeper of the notes changes any note, not only its author.
    {"km_guru_journals", "admin kepala_madrasah kurikulum bk", "UPDATE km_guru_journals SET notes = 'x'",
     "admin kepala_madrasah kurikulum bk"},
    {"piket_schedule", kStaff, "DELETE FROM piket_schedule", "admin kurikulum"},
    {"piket_notes", kStaff, "UPDATE piket_notes SET note = 'x'", "piket"},
    {"piket_report_drafts", kStaff, "UPDATE piket_report_drafts SET kegiatan_status = 'Aman'", "piket"},
    {"spp_settings", kStaff, "UPDATE spp_settings SET amount = amount", "admin bendahara"},
    {"spp_payments", "admin bendahara yayasan kepala_madrasah wali_kelas", "UPDATE spp_payments SET paid = true",
     "admin bendahara"},
    {"spp_scholarships",
     "admin bendahara kepala_madrasah yayasan kepala_asrama kesiswaan tata_usaha kurikulum bk wali_kelas",
     "UPDATE spp_scholarships SET note = 'x'", "admin bendahara"},
    {"bendahara_transactions", "admin bendahara yayasan kepala_madrasah", "DELETE FROM bendahara_transactions",
     "admin bendahara"},
    {"class_cash", kStaff, "UPDATE class_cash SET description = 'x'", "admin wali_kelas kepala_madrasah"},
    {"bos_anggaran", "admin kepala_madrasah yayasan", "UPDATE bos_anggaran SET tahap = tahap", "admin kepala_madrasah"},
    {"bos_rencana_pembelanjaan", "admin kepala_madrasah yayasan", "UPDATE bos_rencana_pembelanjaan SET jumlah = jumlah",
     "admin kepala_madrasah"},
    {"bos_template", "admin kepala_madrasah yayasan", "UPDATE bos_template SET name = name", "admin"},
    {"bos_template_item", "admin kepala_madrasah yayasan", "UPDATE bos_template_item SET harga = harga", "admin"},
    {"bos_kategori", "admin kepala_madrasah yayasan", "UPDATE bos_kategori SET name = name", "admin"},
    {"bos_satuan", "admin kepala_madrasah yayasan", "DELETE FROM bos_satuan", "admin"},
    {"student_cards", kStaff, "UPDATE student_cards SET photo = photo", "admin tata_usaha"},
    {"student_exam_numbers", kStaff, "UPDATE student_exam_numbers SET exam_number = '001'", "admin tata_usaha"},
    {"class_assets", kStaff, "UPDATE class_assets SET notes = 'x'", "admin tata_usaha wali_kelas"},
    {"office_assets", kStaff, "UPDATE office_assets SET notes = 'x'", "admin tata_usaha"},
    {"books", kStaff, "UPDATE books SET subject = subject", "admin kurikulum"},
    {"book_class_assignments", kStaff, "DELETE FROM book_class_assignments", "admin kurikulum"},
    {"book_assignments", kStaff, "UPDATE book_assignments SET book_number = '7'", "admin wali_kelas"},
    {"app_versions", kStaff, "UPDATE app_versions SET changelog = 'x'", "admin"},
    {"backup_log", "admin", "INSERT INTO backup_log (status, type) VALUES ('pending', 'manual')", "admin"},
    {"app_credentials", "admin tata_usaha", "UPDATE app_credentials SET description = 'x'", "admin"},
    {"link_modules", kStaff, "UPDATE link_modules SET name = name", "admin"},
    {"links", kStaff, "UPDATE links SET title = title", "admin"},
    {"sk_tpm_docs", kStaff, "UPDATE sk_tpm_docs SET nomor = nomor", "admin"},
    {"sk_tpm_docs", kStaff, "INSERT INTO sk_tpm_docs (nomor) VALUES ('002')", "admin"},
    {"sk_tpm_docs", kStaff, "DELETE FROM sk_tpm_docs", "admin"},
};

// One row in every table, tied to the accounts as described above.
const char* const kSchool = R"SQL(
INSERT INTO subjects (id, name) VALUES (:J, 'Fikih');
INSERT INTO classes (id, name, grade, wali_kelas_id) VALUES (:C, '7A', 7, :wali_kelas);
INSERT INTO students (id, full_name, class_id, gender, nis) VALUES (:S, 'Budi', :C, 'L', '1001');
INSERT INTO rooms (id, name, gender) VALUES (:R, 'Abu Bakar', 'L');
INSERT INTO musrif_room_assignments (user_id, room_id) VALUES (:musrif, :R);
INSERT INTO student_rooms (student_id, room_id) VALUES (:S, :R);
INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES (:guru_mapel, :C, :J);
INSERT INTO app_config (key, value) VALUES ('institution_name', 'Madrasah'), ('logo_url', 'logos/logo_1.png');
INSERT INTO institution_profiles (name, address, headmaster_name) VALUES ('MAS', 'Jl. 1', 'H. Karim');
INSERT INTO student_transfers (student_id, to_class_id) VALUES (:S, :C);
INSERT INTO student_verifications (student_id) VALUES (:S);
INSERT INTO schedules (id, class_id, subject_id, teacher_id, day, start_time, end_time)
  VALUES (:H, :C, :J, :guru_mapel, 1, '07:30', '08:10');
INSERT INTO attendance (student_id, class_id, date, status) VALUES (:S, :C, current_date, 'hadir');
INSERT INTO student_period_attendance (student_id, schedule_id, date, status) VALUES (:S, :H, current_date, 'hadir');
INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)
  VALUES (:S, 'sakit', now(), now() + interval '1 day');
INSERT INTO student_records (student_id, type, title, date) VALUES (:S, 'prestasi', 'Juara 1', current_date);
INSERT INTO period_settings (level_name, start_time, end_time) VALUES ('MTs', '07:30', '08:10');
INSERT INTO grades (student_id, subject_id, class_id, type, label, score, semester, academic_year, date)
  VALUES (:S, :J, :C, 'harian', 'H1', 80, 1, '2026/2027', current_date);
INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year) VALUES (:C, :J, 1, '2026/2027');
INSERT INTO student_journals (student_id, class_id, subject_id, teacher_id, date, note)
  VALUES (:S, :C, :J, :guru_mapel, current_date, 'Aktif bertanya');
INSERT INTO rapor_configs (id, class_id, semester, academic_year) VALUES (:RC, :C, 1, '2026/2027');
INSERT INTO rapor_extras (rapor_config_id, student_id) VALUES (:RC, :S);
INSERT INTO ranking_configs (id, class_id, semester, academic_year) VALUES (:KC, :C, 1, '2026/2027');
INSERT INTO ranking_categories (id, config_id, name, weight) VALUES (:KK, :KC, 'Akademik', 50);
INSERT INTO ranking_scores (category_id, student_id, score) VALUES (:KK, :S, 90);
INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date) VALUES (:S, 30, 'An-Naba''', 1, 10, current_date);
INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date) VALUES (:S, 30, 'An-Naba''', 1, 10, current_date);
INSERT INTO tahfidz (student_id, juz) VALUES (:S, 30);
INSERT INTO doa_items (id, name, created_by) VALUES (:D, 'Doa sesudah sholat', :musrif);
INSERT INTO doa_memorizations (student_id, doa_item_id) VALUES (:S, :D);
INSERT INTO prayer_attendance (student_id, prayer_type, date, status) VALUES (:S, 'Subuh', current_date, 'hadir');
INSERT INTO bk_layanan (id, bk_id, jenis_layanan, judul) VALUES (:L, :bk, 'perorangan', 'Konseling');
INSERT INTO bk_layanan_siswa (layanan_id, student_id) VALUES (:L, :S);
INSERT INTO bk_skorsing (student_id, class_id, bk_id, tanggal_mulai, tanggal_selesai, status)
  VALUES (:S, :C, :bk, current_date, current_date + 2, 'aktif');
INSERT INTO bk_program (id, bk_id, class_id, kategori) VALUES (:P, :bk, :C, 'studi');
INSERT INTO bk_program_siswa (program_id, student_id) VALUES (:P, :S);
INSERT INTO bk_klasikal (id, bk_id, class_id) VALUES (:K, :bk, :C);
INSERT INTO bk_klasikal_materi (id, klasikal_id, tanggal, materi) VALUES (:M, :K, current_date, 'Cita-cita');
INSERT INTO bk_klasikal_absensi (materi_id, student_id, status) VALUES (:M, :S, 'hadir');
INSERT INTO teacher_attendance (teacher_id, date, status) VALUES (:guru_mapel, current_date, 'hadir');
INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date) VALUES (:guru_mapel, 'sakit', current_date, current_date);
INSERT INTO km_guru_journals (kepala_madrasah_id, teacher_id, notes) VALUES (:kepala_madrasah, :guru_mapel, 'Disiplin');
INSERT INTO piket_schedule (user_id, day) VALUES (:piket, 1);
INSERT INTO piket_notes (user_id, note_date, note) VALUES (:piket, '2026-01-05', 'Aman');
INSERT INTO piket_report_drafts (report_date, user_id) VALUES ('2026-01-05', :piket);
INSERT INTO spp_settings (grade, amount) VALUES (7, 150000);
INSERT INTO spp_payments (student_id, year, month, amount) VALUES (:S, 2026, 1, 150000);
INSERT INTO spp_scholarships (student_id, type, value) VALUES (:S, 'persen', 50);
INSERT INTO bendahara_transactions (type, category, amount, tx_date) VALUES ('keluar', 'atk', 1000, current_date);
INSERT INTO class_cash (class_id, date, type, amount) VALUES (:C, current_date, 'pemasukan', 5000);
INSERT INTO bos_anggaran (id, tingkat, tahun, tahap, nominal, kepala_madrasah_id)
  VALUES (:A, 'MTs', 2026, 'Tahap 1', 1000000, :kepala_madrasah);
INSERT INTO bos_kategori (id, code, name) VALUES (:BK, 'ATK', 'Alat tulis');
INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan, kategori_id)
  VALUES (:A, 'Kertas', 1, 'rim', 50000, :BK);
INSERT INTO bos_template (id, name) VALUES (:T, 'Belanja rutin');
INSERT INTO bos_template_item (template_id, nama_item, harga) VALUES (:T, 'Kertas', 50000);
INSERT INTO bos_satuan (name) VALUES ('rim');
INSERT INTO student_cards (nis, full_name, class_id, academic_year) VALUES ('1001', 'Budi', :C, '2026/2027');
INSERT INTO student_exam_numbers (student_id, academic_year, semester) VALUES (:S, '2026/2027', 'ganjil');
INSERT INTO class_assets (class_id, asset_name) VALUES (:C, 'Meja');
INSERT INTO office_assets (asset_name) VALUES ('Printer');
INSERT INTO books (id, name) VALUES (:B, 'Fikih VII');
INSERT INTO book_class_assignments (book_id, class_id) VALUES (:B, :C);
INSERT INTO book_assignments (book_id, student_id, class_id) VALUES (:B, :S, :C);
INSERT INTO app_versions (version_code, version_name, released_at) VALUES (27, '24.04.27', now());
INSERT INTO backup_log (status, type) VALUES ('success', 'scheduled');
INSERT INTO private.app_credentials_store (app_name, username, password_enc)
  VALUES ('EMIS', 'operator', private.encrypt_credential('rahasia'));
INSERT INTO link_modules (id, name) VALUES (:LM, 'Kemenag');
INSERT INTO links (module_id, title, url) VALUES (:LM, 'EMIS', 'https://emis.kemenag.go.id');
INSERT INTO sk_tpm_docs (nomor) VALUES ('001');
)SQL";

// Builds the school of kSchool before each test and offers the two probes. Accounts come first,
// then row ids, then the script that ties the rows to both. The probes judge access by rows seen
// or touched, so they depend on kSchool leaving a row in each probed table; a new table needs a
// row there as well as a line in kProbes.
class AccessTest : public SchoolDatabaseTest {
protected:
    // The base set-up runs first because staff() and super() are used right after it. The script
    // comes last because its placeholders are filled from ids, which the two loops before it
    // complete.
    void SetUp() override
    {
        SchoolDatabaseTest::SetUp();
        // Each account gets exactly one role, so a right that shows up in a probe cannot stem from
        // a second role. Storing the account id under the role key lets kSchool write :wali_kelas
        // or :musrif for the matching account.
        for (const QString& role : kRoles)
            ids[role] = staff(role, {role});
        // Row ids are drawn before any row exists, so parent and child rows in the one script can
        // name the same id. Keys are case-sensitive: :BK is the row of bos_kategori, while :bk is
        // the counsellor's account.
        for (const char* key :
             {"J", "C", "S", "R", "H", "RC", "KC", "KK", "D", "L", "P", "K", "M", "A", "BK", "T", "B", "LM"})
            ids[QString::fromLatin1(key)] = super().value("SELECT gen_random_uuid()");
        QString sql = QString::fromUtf8(kSchool);
        // The match takes the longest run of letters and underscores, so :KK is read as one name
        // and not as :K followed by a letter. Times such as '07:30' are left alone because a digit
        // follows the colon.
        static const QRegularExpression token(QStringLiteral(":([A-Za-z_]+)"));
        QString filled;
        qsizetype last = 0;
        // One pass copies the script into filled, swapping placeholders on the way. For "(:S, :R)"
        // it copies "(", adds the quoted id of S, copies ", " and adds the quoted id of R; the
        // closing bracket is left for the next match or for the tail. Replacing key by key in the
        // whole text would be wrong, since replacing :K would also damage :KC and :KK.
        for (auto it = token.globalMatch(sql); it.hasNext();) {
            const auto m = it.next();
            const QString name = m.captured(1);
            // Copies the text between the end of the previous match and the start of this one;
            // last is 0 at first, so the opening of the script is included.
            filled += sql.mid(last, m.capturedStart() - last);
            // A known name becomes a quoted literal, which is enough for a uuid as it holds no
            // quote characters. An unknown name is put back as it was, so a mistyped placeholder
            // reaches the server unchanged and the statement fails there instead of storing an
            // empty id.
            filled += ids.contains(name) ? QStringLiteral("'%1'").arg(ids[name]) : m.captured(0);
            last = m.capturedEnd();
        }
        // Adds what follows the last placeholder. Without it the script would break off inside the
        // links row, and the sk_tpm_docs row after it would be lost.
        filled += sql.mid(last);
        // The ids are part of the text because PostgreSQL does not take several commands in one
        // statement with bound parameters, and this is a whole script.
        super().must(filled);
    }

    // Row-level security hides rows without raising an error, so a query that succeeds proves
    // nothing by itself. A table counts as readable when at least one row is visible; a missing
    // grant, which makes the query fail, and a count of 0 both mean no.
    bool mayRead(DbSession& session, const QString& table)
    {
        // A table name cannot be a bound parameter, so it is put into the text. That is fine for
        // the fixed names in kProbes, but the function must not be given names from elsewhere.
        const SqlOutcome outcome = session.run(QStringLiteral("SELECT count(*) FROM public.%1").arg(table));
        return outcome.ok && outcome.scalar().toInt() > 0;
    }

    // Tries the statement in a transaction and undoes it, so the data is the same for the next
    // role and the next probe. A true result means that at least one row could be written, not
    // that all rows could.
    bool mayWrite(DbSession& session, const QString& sql)
    {
        session.must(QStringLiteral("BEGIN"));
        const SqlOutcome outcome = session.run(sql);
        // Runs after a failure too: PostgreSQL refuses further commands in a failed transaction
        // until it is ended, and the session is used again. After a success it restores the rows.
        // Admin is probed first, so without this its DELETE on musrif_room_assignments would take
        // away the room link before musrif is tried.
        session.run(QStringLiteral("ROLLBACK"));
        // A refused INSERT raises an error, but an UPDATE or DELETE whose rows are filtered out by
        // a policy succeeds with 0 rows. Both conditions are needed to treat the two kinds of
        // refusal alike.
        return outcome.ok && outcome.affected > 0;
    }

    // Maps role keys to account ids and the short keys of kSchool to row ids, all as text. Reading
    // an unknown key with [] adds an empty string instead of failing, so keys in tests must be
    // spelled exactly as in SetUp.
    QMap<QString, QString> ids;
};

// Skipping empty parts turns "" into an empty list. Otherwise it would give a list with one empty
// key.
QStringList roleList(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

} // namespace

// For each probe the test collects the roles that could really read and write, and compares them
// with the matrix. Whole lists are compared, so a right too many fails just as a right too few
// does, and the failure message shows both sets.
TEST_F(AccessTest, EachRoleReadsAndWritesExactlyWhatItsScreensNeed)
{
    for (const Probe& probe : kProbes) {
        const QStringList readers = roleList(probe.readers);
        const QStringList writers = roleList(probe.writers);
        QStringList readBy, writtenBy;
        for (const QString& role : kRoles) {
            // Both probes of a role share this session. That works because mayWrite ends its
            // transaction before it returns.
            DbSession& session = as(ids[role]);
            if (mayRead(session, probe.table))
                readBy << role;
            if (mayWrite(session, probe.write))
                writtenBy << role;
        }
        QStringList expectedReaders, expectedWriters;
        // Puts the expected roles in the order of kRoles, the order in which readBy and writtenBy
        // were filled. The students writers "admin tata_usaha bendahara musrif", for example,
        // become admin, musrif, tata_usaha, bendahara; without this step the comparison would fail
        // on order alone.
        for (const QString& role : kRoles) {
            if (readers.contains(role))
                expectedReaders << role;
            if (writers.contains(role))
                expectedWriters << role;
        }
        // A failed expectation does not end the test, so one run reports all the tables that
        // differ and not just the first.
        EXPECT_EQ(readBy, expectedReaders) << probe.table << " may read";
        EXPECT_EQ(writtenBy, expectedWriters) << probe.table << " may write";
    }
}

// Covers a user who can sign in but is not staff: such an account must not gain rights merely from
// being signed in.
TEST_F(AccessTest, SignedInUserWithoutAStaffProfileReadsOnlyTheVersionRegistry)
{
    // The id is chosen here and handed to the account procedure, so the same value can be used for
    // as() afterwards. The account is not made with staff(), so no role is given to it.
    const QString outsider = super().value("SELECT gen_random_uuid()");
    super().must("SELECT private.auth_create_account($1::uuid, 'outsider@test.id', $2)", {outsider, sampleHash()});
    QStringList readable;
    // Names are gathered once per probe, not once per table. app_versions has a single line in
    // kProbes, so the expected list holds it once; a second line for it would need a second entry
    // there.
    for (const Probe& probe : kProbes) {
        if (mayRead(as(outsider), probe.table))
            readable << probe.table;
        EXPECT_FALSE(mayWrite(as(outsider), probe.write)) << probe.table;
    }
    EXPECT_EQ(readable, QStringList({"app_versions"}));
}

// The loop settles which tables the anonymous role reaches, and the checks after it narrow that
// down to rows and functions.
TEST_F(AccessTest, AnonymousRoleSeesTheLogoSettingsAndNothingElse)
{
    QStringList readable;
    for (const Probe& probe : kProbes) {
        if (mayRead(anon(), probe.table))
            readable << probe.table;
        EXPECT_FALSE(mayWrite(anon(), probe.write)) << probe.table;
    }
    // mayRead is satisfied by one visible row, so this alone does not show how much of app_config
    // is exposed.
    EXPECT_EQ(readable, QStringList({"app_config"}));
    // kSchool puts two rows into app_config, institution_name and logo_url. Just the second may
    // come back, which shows that the policy filters by key and does not open the whole table.
    EXPECT_EQ(anon().must("SELECT key, value FROM app_config ORDER BY key").rows,
              (QList<QStringList>{{"logo_url", "logos/logo_1.png"}}));
    // 42501 is PostgreSQL's code for insufficient privilege. Checking the code, and not merely
    // that the call failed, tells a refusal from a misspelled function or a wrong argument.
    EXPECT_EQ(anon().run("SELECT is_staff()").sqlstate, "42501");
    EXPECT_EQ(anon().run("SELECT admin_reset_data(ARRAY['students'])").sqlstate, "42501");
    EXPECT_EQ(anon().value("SELECT count(*) FROM storage.objects"), "0");
}

// Pins down how a refusal looks to the client, which depends on the statement: an INSERT gives an
// error code, a DELETE gives an empty success.
TEST_F(AccessTest, InsertsThatRowLevelSecurityRefusesFailWithPermissionDenied)
{
    const SqlOutcome refused = as(ids["guru_mapel"]).run("INSERT INTO classes (name) VALUES ('8A')");
    EXPECT_EQ(refused.sqlstate, "42501");
    // The caller is the homeroom teacher of this very class and names itself as teacher_id, with
    // student, class and subject ids that all exist. The refusal therefore comes from the caller's
    // role and not from a broken reference.
    const SqlOutcome journal =
        as(ids["wali_kelas"])
            .run("INSERT INTO student_journals (student_id, class_id, subject_id, teacher_id, date, note)"
                 " VALUES ($1, $2, $3, $4, current_date, 'x')",
                 {ids["S"], ids["C"], ids["J"], ids["wali_kelas"]});
    EXPECT_EQ(journal.sqlstate, "42501") << "only the subject's teacher writes journal notes";
    // A refused delete is no error: the budget screen reads an empty answer as refused.
    const SqlOutcome budget = as(ids["yayasan"]).run("DELETE FROM bos_anggaran RETURNING id");
    // yayasan may read the budget row, which kSchool has inserted, but may not delete it. The
    // policy leaves the DELETE with no rows to work on, so it succeeds and RETURNING yields
    // nothing; code that checks for an error alone would take this for a deletion.
    EXPECT_TRUE(budget.ok);
    EXPECT_EQ(budget.count(), 0);
}

// Uploads are tried as inserts into storage.objects, since the policies on that table decide them.
// The cases vary the role, the bucket and the path; the last part of the test turns to reading.
TEST_F(AccessTest, StoragePoliciesKeepEachBucketToItsWritersAndFolders)
{
    const struct {
        const char* label;
        const char* role;
        const char* bucket;
        // The full object name, including the folder, which has to be spelled out even where it
        // has the same name as the bucket.
        const char* name;
        // The expected outcome of the insert. The two refused card paths use a role and bucket
        // that are accepted one case earlier, so the path alone makes the difference.
        bool allowed;
    } cases[] = {
        {"administrator uploads a logo", "admin", "logos", "logos/logo_1.png", true},
        {"office may not upload a logo", "tata_usaha", "logos", "logos/logo_2.png", false},
        {"office uploads a card photo", "tata_usaha", "cards", "student_cards/1001_5.jpg", true},
        {"a card photo outside its folder", "tata_usaha", "cards", "student_cards/../x.jpg", false},
        {"a card photo in a sub-folder", "tata_usaha", "cards", "student_cards/a/b.jpg", false},
        {"homeroom teacher uploads a misconduct photo", "wali_kelas", "misconduct", "misconduct/s_1.jpg", true},
        {"treasurer may not upload a misconduct photo", "bendahara", "misconduct", "misconduct/s_2.jpg", false},
    };
    for (const auto& c : cases) {
        DbSession& session = as(ids[c.role]);
        session.must("BEGIN");
        // Uses run() because a refusal is a valid outcome here; it is judged after the rollback.
        const SqlOutcome outcome =
            session.run("INSERT INTO storage.objects (bucket_id, name) VALUES ($1, $2)", {c.bucket, c.name});
        // Undoes the accepted uploads too. The logo and the card photo from the cases are inserted
        // again below under the same names, and the final count of 2 holds only if none of the
        // trial rows remain.
        session.run("ROLLBACK");
        EXPECT_EQ(outcome.ok, c.allowed) << c.label << ": " << outcome.message.toStdString();
    }
    // These two rows are inserted outside a transaction block, so they stay in place for the read
    // checks made from other sessions.
    super().must("INSERT INTO storage.objects (bucket_id, name) VALUES ('logos', 'logos/logo_1.png'),"
                 " ('cards', 'student_cards/1001_5.jpg')");
    // string_agg joins all names the caller can see, so a visible card photo would appear after a
    // comma and fail the comparison.
    EXPECT_EQ(anon().value("SELECT string_agg(name, ',') FROM storage.objects"), "logos/logo_1.png");
    // Reading is wider than writing: musrif uploads in none of the cases, yet sees both objects.
    EXPECT_EQ(as(ids["musrif"]).value("SELECT count(*) FROM storage.objects"), "2");
}
