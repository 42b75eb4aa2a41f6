// Rules the database keeps by itself: attribution from the session, trimmed keys and the unique
// keys the screens rely on, the column rights on students, the suspension workflow, report-card
// locks, leave days, one active scholarship, backup requests and the encrypted credentials.
#include "school_fixture.h"

#include <gtest/gtest.h>

using namespace database_tests;

namespace {

class TriggersTest : public SchoolDatabaseTest {
protected:
    void SetUp() override
    {
        SchoolDatabaseTest::SetUp();
        admin = staff("admin", {"admin"});
        homeroom = staff("homeroom", {"wali_kelas"});
        musrif = staff("musrif", {"musrif"});
        klass = schoolClass("7A", 7, homeroom);
        budi = student("Budi", klass);
        placeInRoom(budi, room("Kamar 1", musrif));
    }
    QString admin, homeroom, musrif, klass, budi;
};

} // namespace

TEST_F(TriggersTest, AttributionColumnsNameTheSignedInUserWhateverTheClientSends)
{
    const QString forged = admin;
    const QString treasurer = staff("bendahara", {"bendahara"});
    const QString duty = staff("piket", {"piket"});
    onDutyToday(duty);
    const QString counsellor = staff("bk", {"bk"});
    const struct {
        const char* label;
        QString caller;
        QString insert; // returns the attribution column
    } cases[] = {
        {"permission_requests.created_by", homeroom,
         QStringLiteral(
             "INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time, created_by)"
             " VALUES ('%1', 'sakit', now(), now(), '%2') RETURNING created_by")
             .arg(budi, forged)},
        {"student_records.created_by", homeroom,
         QStringLiteral("INSERT INTO student_records (student_id, type, title, date, created_by)"
                        " VALUES ('%1', 'prestasi', 'Juara', current_date, '%2') RETURNING created_by")
             .arg(budi, forged)},
        {"quran_readings.created_by", musrif,
         QStringLiteral("INSERT INTO quran_readings (student_id, juz, from_ayat, to_ayat, date, created_by)"
                        " VALUES ('%1', 1, 1, 5, current_date, '%2') RETURNING created_by")
             .arg(budi, forged)},
        {"tahfidz.marked_by", musrif,
         QStringLiteral("INSERT INTO tahfidz (student_id, juz, marked_by) VALUES ('%1', 30, '%2') RETURNING marked_by")
             .arg(budi, forged)},
        {"spp_settings.updated_by", treasurer,
         QStringLiteral("INSERT INTO spp_settings (grade, amount, updated_by) VALUES (7, 1, '%1') RETURNING updated_by")
             .arg(forged)},
        {"piket_notes.user_id", duty,
         QStringLiteral(
             "INSERT INTO piket_notes (user_id, note_date, note) VALUES ('%1', current_date, 'x') RETURNING user_id")
             .arg(forged)},
        {"bk_program.bk_id", counsellor,
         QStringLiteral(
             "INSERT INTO bk_program (bk_id, class_id, kategori) VALUES ('%1', '%2', 'studi') RETURNING bk_id")
             .arg(forged, klass)},
        {"class_cash.created_by", homeroom,
         QStringLiteral("INSERT INTO class_cash (class_id, date, type, amount, created_by)"
                        " VALUES ('%1', current_date, 'pemasukan', 1, '%2') RETURNING created_by")
             .arg(klass, forged)},
        {"backup_log.requested_by", admin,
         QStringLiteral(
             "INSERT INTO backup_log (status, type, requested_by) VALUES ('pending', 'manual', '%1') RETURNING requested_by")
             .arg(homeroom)},
    };
    for (const auto& c : cases) {
        const SqlOutcome outcome = as(c.caller).run(c.insert);
        ASSERT_TRUE(outcome.ok) << c.label << ": " << outcome.message.toStdString();
        EXPECT_EQ(outcome.scalar(), c.caller) << c.label;
    }
    // The creator stays when somebody else edits the row later.
    as(admin).must("UPDATE student_records SET title = 'Juara 2', created_by = $1", {admin});
    EXPECT_EQ(super().value("SELECT created_by FROM student_records"), homeroom);
    // A reading the homeroom teacher sends without an author is his; its edit names the editor.
    as(homeroom).must("INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date, created_by)"
                      " VALUES ($1, 0, 'An-Naba', 1, 5, current_date, NULL)",
                      {budi});
    const char* readingAuthor = "SELECT created_by FROM quran_readings WHERE surah = 'An-Naba'";
    EXPECT_EQ(super().value(readingAuthor), homeroom);
    as(musrif).must("UPDATE quran_readings SET to_ayat = 6, created_by = NULL WHERE surah = 'An-Naba'");
    EXPECT_EQ(super().value(readingAuthor), musrif);
    // A direct edit of a teacher's day names its editor.
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    super().must(
        "INSERT INTO teacher_attendance (teacher_id, date, status, updated_by) VALUES ($1, current_date, 'hadir', $1)",
        {homeroom});
    as(coordinator).must("UPDATE teacher_attendance SET status = 'izin'");
    EXPECT_EQ(super().value("SELECT updated_by FROM teacher_attendance"), coordinator);
}

TEST_F(TriggersTest, StudentKeysAreTrimmedAndTheUniqueKeysOfTheScreensHold)
{
    const QString office = staff("tatausaha", {"tata_usaha"});
    as(office).must("INSERT INTO students (nis, nisn, full_name) VALUES (' 77 ', ' 0012345678 ', '  Dodi ')");
    EXPECT_EQ(super().must("SELECT nis, nisn, full_name FROM students WHERE nis = '77'").rows,
              (QList<QStringList>{{"77", "0012345678", "Dodi"}}));
    EXPECT_EQ(as(office).run("INSERT INTO students (nisn, full_name) VALUES ('0012345678  ', 'Dodi Lagi')").sqlstate,
              "23505");
    as(office).must("INSERT INTO students (nisn, full_name) VALUES ('', 'Tanpa NISN'), ('  ', 'Tanpa NISN 2')");
    EXPECT_EQ(super().value("SELECT count(*) FROM students WHERE nisn IS NULL AND full_name LIKE 'Tanpa%'"), "2");

    EXPECT_EQ(as(admin).run("INSERT INTO classes (name, wali_kelas_id) VALUES ('7B', $1)", {homeroom}).sqlstate,
              "23505")
        << "one class per homeroom teacher";

    const char* open =
        "INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time, status)"
        " VALUES ($1, 'pangkas', now(), now() + interval '2 hours', $2)";
    as(homeroom).must(open, {budi, "ditolak"});
    as(homeroom).must(open, {budi, "menunggu"});
    EXPECT_EQ(as(homeroom).run(open, {budi, "menunggu"}).sqlstate, "23505") << "a second open permission";
    EXPECT_EQ(as(homeroom)
                  .run("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)"
                       " VALUES ($1, 'sakit', now(), now() - interval '1 hour')",
                       {budi})
                  .sqlstate,
              "23514")
        << "return before departure";
}

TEST_F(TriggersTest, TreasurerAndSupervisorChangeOnlyTheirColumnsOfAStudent)
{
    const QString treasurer = staff("bendahara", {"bendahara"});
    const QString eka = student("Eka", klass, "P");
    const struct {
        const char* label;
        QString caller;
        QString studentId;
        const char* set;
        const char* sqlstate; // "" = changed, "none" = no row reached
    } cases[] = {
        {"treasurer sets the economic status", treasurer, budi,
         "economic_status = 'kurang_mampu', economic_note = 'yatim'", ""},
        {"treasurer renames a student", treasurer, budi, "full_name = 'Budiman'", "42501"},
        {"supervisor sets the Quran level of a room's student", musrif, budi,
         "quran_level = 'juz_amma', mm_active = false", ""},
        {"supervisor moves a student to another class", musrif, budi, "class_id = NULL", "42501"},
        {"supervisor touches a student outside the rooms", musrif, eka, "quran_level = 'iqro'", "none"},
        {"homeroom teacher edits a student", homeroom, budi, "address = 'x'", "none"},
    };
    for (const auto& c : cases) {
        const SqlOutcome outcome =
            as(c.caller).run(QStringLiteral("UPDATE students SET %1 WHERE id = $1").arg(c.set), {c.studentId});
        if (QLatin1String(c.sqlstate) == QLatin1String("none")) {
            EXPECT_TRUE(outcome.ok && outcome.affected == 0) << c.label;
        } else {
            EXPECT_EQ(outcome.sqlstate, c.sqlstate) << c.label << ": " << outcome.message.toStdString();
        }
    }
    EXPECT_EQ(super().value(
                  "SELECT full_name || ',' || economic_status || ',' || quran_level || ',' || (class_id IS NOT NULL)"
                  " FROM students WHERE id = $1",
                  {budi}),
              "Budi,kurang_mampu,juz_amma,true");
}

TEST_F(TriggersTest, TheLastAdministratorCannotLoseTheRole)
{
    // The primary role may change while user_roles still holds "admin"; removing that last holder may not.
    as(admin).must("UPDATE users SET role = 'wali_kelas' WHERE id = $1", {admin});
    EXPECT_EQ(as(admin).run("DELETE FROM user_roles WHERE user_id = $1 AND role = 'admin'", {admin}).sqlstate, "22023");
    EXPECT_EQ(super().value("SELECT count(*) FROM user_roles WHERE role = 'admin'"), "1");
}

TEST_F(TriggersTest, SuspensionIsProposedApprovedAndEndedByTheRightPeople)
{
    const QString counsellor = staff("bk", {"bk"});
    const QString affairs = staff("kesiswaan", {"kesiswaan"});
    const SqlOutcome proposed =
        as(counsellor)
            .run(
                "INSERT INTO bk_skorsing (student_id, class_id, bk_id, tanggal_mulai, tanggal_selesai, status, disetujui_oleh)"
                " VALUES ($1, $2, $3, current_date, current_date + 3, 'aktif', $3) RETURNING id, status, bk_id, disetujui_oleh IS NULL",
                {budi, klass, admin});
    ASSERT_TRUE(proposed.ok) << proposed.message.toStdString();
    EXPECT_EQ(proposed.rows[0].mid(1), (QStringList{"diajukan", counsellor, "t"}));
    const QString id = proposed.scalar();
    const char* approve = "UPDATE bk_skorsing SET status = 'aktif', disetujui_oleh = $2 WHERE id = $1";
    EXPECT_EQ(as(counsellor).run(approve, {id, counsellor}).sqlstate, "42501") << "a counsellor may not approve";
    ASSERT_TRUE(as(affairs).run(approve, {id, counsellor}).ok);
    EXPECT_EQ(
        super().value("SELECT status || ',' || disetujui_oleh || ',' || (disetujui_pada IS NOT NULL) FROM bk_skorsing"),
        "aktif," + affairs + ",true");
    ASSERT_TRUE(
        as(homeroom)
            .run("UPDATE bk_skorsing SET status = 'selesai', tanggal_kembali = current_date WHERE id = $1", {id})
            .ok);
    EXPECT_EQ(super().value("SELECT status || ',' || dikembalikan_oleh FROM bk_skorsing"), "selesai," + homeroom);
    EXPECT_EQ(as(affairs).run("UPDATE bk_skorsing SET status = 'aktif' WHERE id = $1", {id}).sqlstate, "23514");
    EXPECT_EQ(as(homeroom)
                  .run("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai)"
                       " VALUES ($1, $2, current_date, current_date)",
                       {budi, klass})
                  .sqlstate,
              "42501");
}

TEST_F(TriggersTest, LockedOrAppliedReportCardPartsChangeOnlyThroughTheCoordinator)
{
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    const QString config =
        super().value("INSERT INTO rapor_configs (class_id, semester, academic_year) VALUES ($1, 1, '2026/2027')"
                      " RETURNING id",
                      {klass});
    const char* upsert =
        "INSERT INTO rapor_extras (rapor_config_id, student_id, catatan, applied) VALUES ($1, $2, $3, true)"
        " ON CONFLICT (rapor_config_id, student_id) DO UPDATE SET catatan = EXCLUDED.catatan, applied = EXCLUDED.applied";
    ASSERT_TRUE(as(homeroom).run(upsert, {config, budi, "Rajin"}).ok);
    EXPECT_EQ(super().value("SELECT applied FROM rapor_extras"), "f") << "only the coordinator sets applied";
    super().must("UPDATE rapor_configs SET is_locked = true");
    EXPECT_EQ(as(homeroom).run(upsert, {config, budi, "Diubah"}).sqlstate, "42501");
    // Deleting manual parts is the coordinator's alone: the homeroom teacher's delete reaches no row.
    EXPECT_EQ(as(homeroom).run("DELETE FROM rapor_extras WHERE rapor_config_id = $1", {config}).affected, 0);
    EXPECT_EQ(super().value("SELECT count(*) FROM rapor_extras"), "1");
    ASSERT_TRUE(as(coordinator).run(upsert, {config, budi, "Oleh koordinator"}).ok);
    super().must("UPDATE rapor_configs SET is_locked = false");
    EXPECT_EQ(as(homeroom).run("UPDATE rapor_extras SET catatan = 'x'").sqlstate, "42501") << "already applied";
    EXPECT_EQ(super().value("SELECT catatan || ',' || applied FROM rapor_extras"), "Oleh koordinator,true");
}

TEST_F(TriggersTest, LeaveReviewIsStampedOnceAndRevokingAnApprovalRemovesItsAutomaticLeaveDays)
{
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    const QString teacher = staff("guru", {"guru_mapel"});
    const QString request =
        as(coordinator)
            .value("INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date, status, reviewed_by)"
                   " VALUES ($1, 'keperluan', '2026-05-04', '2026-05-07', 'disetujui', $2) RETURNING id",
                   {teacher, admin});
    EXPECT_EQ(super().value("SELECT status || ',' || (reviewed_by IS NULL) FROM teacher_leave_requests"),
              "menunggu,true");
    as(coordinator)
        .must("UPDATE teacher_leave_requests SET status = 'disetujui', reviewed_by = $2 WHERE id = $1",
              {request, admin});
    EXPECT_EQ(super().value("SELECT reviewed_by FROM teacher_leave_requests"), coordinator);
    EXPECT_EQ(
        as(coordinator).run("UPDATE teacher_leave_requests SET status = 'ditolak' WHERE id = $1", {request}).sqlstate,
        "23514");

    super().must("INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date, status)"
                 " VALUES ($1, 'sakit', '2026-05-07', '2026-05-07', 'disetujui')",
                 {teacher});
    super().must(
        "INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES"
        " ($1, '2026-05-04', 'cuti', 'Cuti (auto): keperluan'), ($1, '2026-05-05', 'cuti', 'Otomatis: Keperluan Pribadi'),"
        " ($1, '2026-05-06', 'cuti', 'Izin dinas luar'), ($1, '2026-05-07', 'cuti', 'Keperluan Pribadi'),"
        " ($1, '2026-05-08', 'cuti', 'Cuti (auto): keperluan')",
        {teacher});
    as(coordinator).must("DELETE FROM teacher_leave_requests WHERE id = $1", {request});
    EXPECT_EQ(super().value("SELECT string_agg(date::text, ',' ORDER BY date) FROM teacher_attendance"),
              "2026-05-06,2026-05-07,2026-05-08")
        << "a hand-written note, a day another approved request covers, and a day outside the request stay";
}

TEST_F(TriggersTest, OneActiveScholarshipMarksAndDatesAreRenewedOnEveryWrite)
{
    const QString treasurer = staff("bendahara", {"bendahara"});
    as(treasurer).must("INSERT INTO spp_scholarships (student_id, type, value) VALUES ($1, 'persen', 50)", {budi});
    as(treasurer).must(
        "INSERT INTO spp_scholarships (student_id, type, value, source) VALUES ($1, 'nominal', 25000, 'Yayasan')",
        {budi});
    EXPECT_EQ(
        super().value("SELECT string_agg(type || ':' || active, ',' ORDER BY created_at, type) FROM spp_scholarships"),
        "persen:false,nominal:true");
    EXPECT_EQ(as(treasurer)
                  .run("INSERT INTO spp_scholarships (student_id, type, value) VALUES ($1, 'persen', 120)", {budi})
                  .sqlstate,
              "23514");

    super().must("INSERT INTO tahfidz (student_id, juz, marked_at) VALUES ($1, 1, '2020-01-01')", {budi});
    EXPECT_EQ(super().value("SELECT marked_at > now() - interval '1 minute' FROM tahfidz"), "t");
    super().must("UPDATE tahfidz SET marked_at = '2020-01-01'");
    EXPECT_EQ(super().value("SELECT marked_at > now() - interval '1 minute' FROM tahfidz"), "t");

    const QString teacher = staff("guru", {"guru_mapel"});
    const QString subj = subject("Fikih");
    super().must("INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES ($1, $2, $3)",
                 {teacher, klass, subj});
    as(teacher).must(
        "INSERT INTO grades (student_id, subject_id, class_id, type, label, score, semester, academic_year, date)"
        " VALUES ($1, $2, $3, 'harian', 'H1', 90, 1, ' 2026/2027 ', current_date)",
        {budi, subj, klass});
    EXPECT_EQ(super().value("SELECT academic_year || ',' || teacher_id FROM grades"), "2026/2027," + teacher);
    as(teacher).must("INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year, status, approved_by)"
                     " VALUES ($1, $2, 1, '2026/2027', 'disetujui', $3)",
                     {klass, subj, admin});
    as(teacher).must(
        "INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year, weight_uts) VALUES ($1, $2, 1, '2026/2027', 30)"
        " ON CONFLICT (class_id, subject_id, semester, academic_year) DO UPDATE SET weight_uts = EXCLUDED.weight_uts",
        {klass, subj});
    EXPECT_EQ(super().value("SELECT status || ',' || approved_by || ',' || weight_uts FROM grade_contracts"),
              "disetujui," + teacher + ",30");
}

TEST_F(TriggersTest, BackupRequestsFromTheClientArePendingManualRequests)
{
    EXPECT_EQ(as(admin).run("INSERT INTO backup_log (status, type) VALUES ('running', 'manual')").sqlstate, "23514");
    EXPECT_EQ(as(admin).run("INSERT INTO backup_log (status, type) VALUES ('pending', 'scheduled')").sqlstate, "23514");
    EXPECT_TRUE(
        service().run("INSERT INTO backup_log (status, type, started_at) VALUES ('running', 'scheduled', now())").ok);
    EXPECT_TRUE(service().run("UPDATE backup_log SET status = 'success', completed_at = now()").ok);
    EXPECT_EQ(super().value("SELECT status FROM backup_log"), "success");
}

TEST_F(TriggersTest, CredentialsAreStoredEncryptedAndShownOnlyToAdministratorsAndTheOffice)
{
    const QString office = staff("tatausaha", {"tata_usaha"});
    const SqlOutcome inserted = as(admin).run(
        "INSERT INTO app_credentials (app_name, username, password, description, created_by)"
        " VALUES ('EMIS', 'operator', 'Rahasia#2026', 'Akun operator', $1) RETURNING id, password, created_by",
        {homeroom});
    ASSERT_TRUE(inserted.ok) << inserted.message.toStdString();
    EXPECT_EQ(inserted.rows[0].mid(1), (QStringList{"Rahasia#2026", admin}));
    const QString stored = super().value("SELECT password_enc FROM private.app_credentials_store");
    EXPECT_TRUE(stored.startsWith("enc:v1:"));
    EXPECT_FALSE(stored.contains("Rahasia"));

    super().must(
        "INSERT INTO private.app_credentials_store (app_name, username, password_enc) VALUES ('Lama', 'u', 'teks-biasa')");
    EXPECT_EQ(
        as(office).value("SELECT string_agg(app_name || '=' || password, ',' ORDER BY app_name) FROM app_credentials"),
        "EMIS=Rahasia#2026,Lama=teks-biasa");
    EXPECT_EQ(as(homeroom).value("SELECT count(*) FROM app_credentials"), "0");
    EXPECT_EQ(
        as(office).run("INSERT INTO app_credentials (app_name, username, password) VALUES ('X', 'y', 'z')").sqlstate,
        "42501");

    as(admin).must("UPDATE app_credentials SET password = 'Baru!' WHERE app_name = 'Lama'");
    EXPECT_TRUE(super()
                    .value("SELECT password_enc FROM private.app_credentials_store WHERE app_name = 'Lama'")
                    .startsWith("enc:v1:"));
    const SqlOutcome missing =
        as(admin).run("INSERT INTO app_credentials (app_name, username, password) VALUES ('X', 'y', NULL)");
    EXPECT_EQ(missing.sqlstate, "23502");
    EXPECT_EQ(as(admin).run("DELETE FROM app_credentials WHERE app_name = 'EMIS'").affected, 1);
    EXPECT_EQ(super().value("SELECT count(*) FROM private.app_credentials_store"), "1");
}

TEST_F(TriggersTest, OutsideTheProceduresAttendanceRowsOnlyMoveToAnotherClass)
{
    const QString office = staff("tatausaha", {"tata_usaha"});
    const QString target = schoolClass("7B");
    super().must("INSERT INTO attendance (student_id, class_id, date, status) VALUES ($1, $2, current_date, 'hadir')",
                 {budi, klass});
    EXPECT_EQ(as(office).run("UPDATE attendance SET status = 'absen' WHERE student_id = $1", {budi}).sqlstate, "42501");
    EXPECT_EQ(
        as(office)
            .run("UPDATE attendance SET class_id = $2 WHERE student_id = $1 AND class_id = $3", {budi, target, klass})
            .affected,
        1);
    EXPECT_EQ(super().value("SELECT status || ',' || (class_id = $1) FROM attendance", {target}), "hadir,true");
}
