// Room places, prayer attendance, and the procedures that replace several requests by one
// transaction (a failure part-way leaves nothing changed).
#include "school_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace database_tests;

namespace {

// Runs the school's multi-row write procedures as different staff accounts and checks the stored
// rows and the SQLSTATE of refusals. SetUp builds the school the tests share: staff of six roles,
// two classes, two rooms with one supervisor each, and two students of 7A without a room. A test
// seeds data through super(), calls a procedure through as(id), where the id decides the caller's
// rights, and reads the tables back through super(). Refused calls are mostly followed by a read
// that shows the earlier rows still in place, so the order of statements within a test matters.
class BoardingAndGroupWritesTest : public SchoolDatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the helpers used below are inherited from it.
        SchoolDatabaseTest::SetUp();
        admin = staff("admin", {"admin"});
        musrif = staff("musrif", {"musrif"}, "Ustadz Fauzan");
        otherMusrif = staff("musrif2", {"musrif"}, "Ustadz Ali");
        boardingHead = staff("kepalaasrama", {"kepala_asrama"});
        office = staff("tatausaha", {"tata_usaha"});
        homeroom = staff("homeroom", {"wali_kelas"});
        // Only 7A gets a homeroom teacher. Later refusals depend on 7B having none, so giving it
        // the same teacher would turn an expected 42501 into a success.
        klass = schoolClass("7A", 7, homeroom);
        otherClass = schoolClass("7B", 7);
        // The second argument makes that account the room's supervisor, which is what the room and
        // prayer procedures check for a musrif.
        myRoom = room("Abu Bakar", musrif);
        otherRoom = room("Umar", otherMusrif);
        budi = student("Budi", klass);
        dodi = student("Dodi", klass);
    }
    QString admin, musrif, otherMusrif, boardingHead, office, homeroom;
    QString klass, otherClass, myRoom, otherRoom, budi, dodi;
};

} // namespace

TEST_F(BoardingAndGroupWritesTest, RoomPlacesAreManagedByTheRoomsSupervisorAndTheAdministratorWhileTheBoardingHeadReads)
{
    // An empty sqlstate stands for success. The same student is used throughout, so only the
    // caller and the room vary.
    const struct {
        const char* label;
        QString caller;
        QString room;
        const char* sqlstate;
    } cases[] = {
        {"supervisor of the room", musrif, myRoom, ""},  {"supervisor of another room", otherMusrif, myRoom, "42501"},
        {"homeroom teacher", homeroom, myRoom, "42501"}, {"boarding head", boardingHead, otherRoom, "42501"},
        {"administrator", admin, otherRoom, ""},
    };
    for (const auto& c : cases) {
        // The place given by an earlier successful case has to go first, otherwise the
        // administrator's case would end in 23505 for a student who already has a room.
        super().must("DELETE FROM student_rooms");
        const SqlOutcome outcome = as(c.caller).run("SELECT assign_student_to_room($1, $2)", {budi, c.room});
        EXPECT_EQ(outcome.sqlstate, c.sqlstate) << c.label << ": " << outcome.message.toStdString();
    }
    // The administrator's case runs last, so the one remaining row must hold his room and his id.
    // The call passes no id for assigned_by; it comes from the session.
    EXPECT_EQ(super().value("SELECT room_id || ',' || assigned_by FROM student_rooms"), otherRoom + "," + admin);

    // Budi still lives in Umar from the last case, and this caller supervises Umar, so the refusal
    // comes from the existing place and not from missing rights. Even the same room again is
    // refused.
    EXPECT_EQ(as(otherMusrif).run("SELECT assign_student_to_room($1, $2)", {budi, otherRoom}).sqlstate, "23505")
        << "a student with a room";
    // The administrator has the right to assign, so P0002 can only report the unknown student.
    EXPECT_EQ(as(admin).run("SELECT assign_student_to_room(gen_random_uuid(), $1)", {myRoom}).sqlstate, "P0002");
    // Leaving a room is judged by the room the student is in: Budi is in Umar, while this caller
    // supervises Abu Bakar.
    EXPECT_EQ(as(musrif).run("SELECT unassign_student_from_room($1)", {budi}).sqlstate, "42501") << "not his room";
    EXPECT_TRUE(as(otherMusrif).run("SELECT unassign_student_from_room($1)", {budi}).ok);
    EXPECT_TRUE(as(otherMusrif).run("SELECT unassign_student_from_room($1)", {budi}).ok) << "no room is no error";
    EXPECT_EQ(super().value("SELECT count(*) FROM student_rooms"), "0");
}

// Both procedures are called by a homeroom teacher, who may not assign places but may see who
// holds one.
TEST_F(BoardingAndGroupWritesTest, ConflictsNameTheRoomAndItsSupervisorsAndUnassignedListsTheRest)
{
    // Umar now has two supervisors, which makes the conflict row show whether their names are
    // joined into one field or split over two rows.
    super().must("INSERT INTO musrif_room_assignments (user_id, room_id) VALUES ($1, $2)", {musrif, otherRoom});
    placeInRoom(budi, otherRoom);
    // Eka has no class. She must still be listed as a student without a room.
    const QString eka = student("Eka", QString(), "P");
    // Dodi has no place and therefore yields no row; of the two ids asked for, only Budi comes
    // back.
    const SqlOutcome conflicts = as(homeroom).must(
        "SELECT student_id, room_name, musrif_name FROM get_student_room_conflicts(ARRAY[$1, $2]::uuid[], $3)",
        {dodi, budi, otherRoom});
    EXPECT_EQ(conflicts.rows, (QList<QStringList>{{budi, "Umar", "Ustadz Ali, Ustadz Fauzan"}}))
        << "the target room itself counts as a conflict";
    // Both sides are ordered by the id's text, so the comparison does not depend on the order in
    // which the students were created.
    QStringList unassigned{dodi, eka};
    unassigned.sort();
    EXPECT_EQ(as(homeroom).value(
                  "SELECT string_agg(id::text, ',' ORDER BY id::text) FROM get_unassigned_student_ids() AS id"),
              unassigned.join(','));
}

TEST_F(BoardingAndGroupWritesTest, PrayerBatchIsStoredPerStudentDateAndPrayerForTheSupervisorsStudents)
{
    // The students live in rooms of different supervisors, which decides below which marks musrif
    // may write.
    placeInRoom(budi, myRoom);
    placeInRoom(dodi, otherRoom);
    // Two prayers of one student on one date make two rows, because the prayer is part of what
    // identifies a mark.
    const QString mine =
        QStringLiteral(R"([{"student_id":"%1","date":"2026-04-01","prayer_type":"Subuh","status":"hadir"},
                                            {"student_id":"%1","date":"2026-04-01","prayer_type":"Tahajud Bersama","status":"absen"}])")
            .arg(budi);
    ASSERT_TRUE(as(musrif).run("SELECT upsert_prayer_attendance_batch($1::jsonb)", {mine}).ok);
    // Same student, date and prayer as the first mark above but another status, so storing it must
    // change that row and not add one.
    const QString again =
        QStringLiteral(R"([{"student_id":"%1","date":"2026-04-01","prayer_type":"Subuh","status":"sakit"}])").arg(budi);
    EXPECT_EQ(as(boardingHead).run("SELECT upsert_prayer_attendance_batch($1::jsonb)", {again}).sqlstate, "42501")
        << "the boarding head reads the marks only";
    // The administrator overwrites a mark that the supervisor made, which sets up the check of the
    // two author columns.
    ASSERT_TRUE(as(admin).run("SELECT upsert_prayer_attendance_batch($1::jsonb)", {again}).ok);
    // The overwritten Subuh mark keeps musrif as created_by and gets admin as updated_by. The
    // untouched Tahajud mark reads false for the second test, which also shows that its updated_by
    // is filled: a NULL there would turn the joined text to NULL, and string_agg would leave the
    // row out.
    EXPECT_EQ(
        super().value(
            "SELECT string_agg(prayer_type || ':' || status || ':' || (created_by = $1) || ':' || (updated_by = $2),"
            " ',' ORDER BY prayer_type) FROM prayer_attendance",
            {musrif, admin}),
        "Subuh:sakit:true:true,Tahajud Bersama:absen:true:false");

    // Budi is in the caller's room and Dodi is not, so one record is allowed and the other is not.
    const QString mixed =
        QStringLiteral(R"([{"student_id":"%1","date":"2026-04-02","prayer_type":"Isya","status":"hadir"},
                                             {"student_id":"%2","date":"2026-04-02","prayer_type":"Isya","status":"hadir"}])")
            .arg(budi, dodi);
    EXPECT_EQ(as(musrif).run("SELECT upsert_prayer_attendance_batch($1::jsonb)", {mixed}).sqlstate, "42501");
    // Budi's permitted record is absent as well: one foreign student refuses the whole batch.
    EXPECT_EQ(super().value("SELECT count(*) FROM prayer_attendance WHERE date = '2026-04-02'"), "0");
}

TEST_F(BoardingAndGroupWritesTest, TransferMovesStudentsAttendanceAndHistoryTogetherAndUndoChecksTheCurrentClass)
{
    // One mark carries the old class and one carries none, to show which attendance rows a
    // transfer takes along.
    super().must("INSERT INTO attendance (student_id, class_id, date, status) VALUES ($1, $2, '2026-01-05', 'hadir'),"
                 " ($1, NULL, '2026-01-06', 'hadir')",
                 {budi, klass});
    // The answer has one row per moved student. transferred_by is not an argument; it has to be
    // the office account that calls.
    const SqlOutcome moved = as(office).run(
        "SELECT student_id, from_class_id, to_class_id, transferred_by, reason FROM transfer_students(ARRAY[$1, $2]::uuid[], $3, 'Naik kelas')",
        {budi, dodi, otherClass});
    ASSERT_TRUE(moved.ok) << moved.message.toStdString();
    EXPECT_EQ(moved.rows, (QList<QStringList>{{budi, klass, otherClass, office, "Naik kelas"},
                                              {dodi, klass, otherClass, office, "Naik kelas"}}));
    EXPECT_EQ(super().value("SELECT count(*) FROM students WHERE class_id = $1", {otherClass}), "2");
    // Only the mark that named 7A now names 7B. The one without a class stays so and prints as
    // '-', since string_agg would otherwise skip it.
    EXPECT_EQ(super().value("SELECT string_agg(coalesce(class_id::text, '-'), ',' ORDER BY date) FROM attendance"),
              otherClass + ",-");

    // A transfer that fails for one student moves nobody.
    const QString eka = student("Eka", klass);
    EXPECT_EQ(as(office)
                  .run("SELECT transfer_students(ARRAY[$1, gen_random_uuid()]::uuid[], $2, 'x')", {eka, otherClass})
                  .sqlstate,
              "P0002")
        << "a student that is not there";
    // Eka was valid and first in the array, yet she is still in 7A, so nothing of the failed call
    // remained.
    EXPECT_EQ(super().value("SELECT class_id FROM students WHERE id = $1", {eka}), klass);
    // The caller is the homeroom teacher of Eka's own class, so having charge of the class does
    // not give the right to transfer.
    EXPECT_EQ(as(homeroom).run("SELECT transfer_students(ARRAY[$1]::uuid[], $2, 'x')", {eka, otherClass}).sqlstate,
              "42501");

    // Read before the undo, while Budi has a single transfer and the query can match only one row.
    const QString budiTransfer = super().value("SELECT id FROM student_transfers WHERE student_id = $1", {budi});
    const SqlOutcome undone =
        as(office).run("SELECT from_class_id, to_class_id, reason FROM undo_student_transfer($1)", {budiTransfer});
    ASSERT_TRUE(undone.ok) << undone.message.toStdString();
    // The undo answers with the reverse move, from 7B back to 7A, and with a reason of its own
    // that the caller did not supply.
    EXPECT_EQ(undone.rows, (QList<QStringList>{{otherClass, klass, "Pembatalan perpindahan"}}));
    EXPECT_EQ(super().value("SELECT class_id FROM students WHERE id = $1", {budi}), klass);
    // The mark of 5 January follows Budi back to 7A, so the undo reverses the attendance part too.
    EXPECT_EQ(super().value("SELECT class_id FROM attendance WHERE date = '2026-01-05'"), klass);
    // The transfer led to 7B but Budi is in 7A again, so repeating the undo is refused with 22023.
    // An unknown transfer id, tried next, gives P0002 instead.
    EXPECT_EQ(as(office).run("SELECT undo_student_transfer($1)", {budiTransfer}).sqlstate, "22023")
        << "the student has moved since";
    EXPECT_EQ(as(office).run("SELECT undo_student_transfer(gen_random_uuid())").sqlstate, "P0002");
}

TEST_F(BoardingAndGroupWritesTest, BookClassesAndLessonPeriodsAreReplacedWhole)
{
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    const QString book = super().value("INSERT INTO books (name) VALUES ('Fikih VII') RETURNING id");
    // 7A is passed twice. Two rows are expected from the three ids, so a duplicate is dropped and
    // causes no key error.
    ASSERT_TRUE(as(coordinator)
                    .run("SELECT sync_book_class_assignments($1, ARRAY[$2, $3, $2]::uuid[])", {book, klass, otherClass})
                    .ok);
    EXPECT_EQ(super().value("SELECT count(*) FROM book_class_assignments"), "2");
    // An empty array is a valid list: it removes the previous assignments and adds none.
    ASSERT_TRUE(as(coordinator).run("SELECT sync_book_class_assignments($1, ARRAY[]::uuid[])", {book}).ok);
    EXPECT_EQ(super().value("SELECT count(*) FROM book_class_assignments"), "0") << "no class = every class";
    EXPECT_EQ(as(homeroom).run("SELECT sync_book_class_assignments($1, ARRAY[$2]::uuid[])", {book, klass}).sqlstate,
              "42501");

    // This older period has to disappear when the level is saved; the count of three at the end
    // would be four if it stayed.
    super().must(
        "INSERT INTO period_settings (level_name, start_time, end_time, sort_order) VALUES ('MTs', '07:00', '07:40', 0)");
    // The level name comes with spaces around it and the rows out of order. The name is stored
    // trimmed, and sort_order follows the start time: 07:30 gets 0, 08:10 gets 1 and 08:50 gets 2.
    // Times may come with or without seconds, and a row without is_break is a lesson.
    const SqlOutcome saved =
        as(coordinator)
            .run(
                "SELECT sort_order, start_time, is_break FROM save_period_settings_for_level(' MTs ',"
                " '[{\"start_time\":\"08:10\",\"end_time\":\"08:50\"},{\"start_time\":\"07:30\",\"end_time\":\"08:10:00\"},"
                "   {\"start_time\":\"08:50\",\"end_time\":\"09:10\",\"is_break\":true}]')");
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    EXPECT_EQ(saved.rows, (QList<QStringList>{{"0", "07:30:00", "f"}, {"1", "08:10:00", "f"}, {"2", "08:50:00", "t"}}));

    // Three kinds of malformed input: times that do not exist, an end before its start, and a
    // single object where an array is expected.
    for (const char* rows : {R"([{"start_time":"24:99","end_time":"25:00"}])",
                             R"([{"start_time":"09:00","end_time":"08:00"}])", R"({"start_time":"09:00"})"}) {
        EXPECT_EQ(as(coordinator).run("SELECT save_period_settings_for_level('MTs', $1::jsonb)", {rows}).sqlstate,
                  "22023")
            << rows;
    }
    EXPECT_EQ(super().value("SELECT count(*) FROM period_settings WHERE level_name = 'MTs'"), "3")
        << "kept after refusals";
}

TEST_F(BoardingAndGroupWritesTest, CounsellingRecordIsSavedWithItsStudentsByItsOwner)
{
    const QString counsellor = staff("bk", {"bk"});
    const QString otherCounsellor = staff("bk2", {"bk"});
    // The payload names another bk_id and has an empty user_id for the person involved. The first
    // must be ignored and the second must not make the save fail.
    const QString row =
        R"({"jenis_layanan":"perorangan","bentuk":"individu","judul":"Sering terlambat","bk_id":"00000000-0000-0000-0000-000000000001",
                            "pihak_terlibat":["wali_kelas"],"pihak_orang":[{"role":"wali_kelas","user_id":"","name":""}],"tahap":1,
                            "waktu_tahap1":"2026-03-01T08:00:00+07:00"})";
    // A NULL id asks for a new record, and the procedure returns the id it was given.
    const SqlOutcome created =
        as(counsellor).run("SELECT save_bk_layanan(NULL, $1::jsonb, ARRAY[$2, $3]::uuid[])", {row, budi, dodi});
    ASSERT_TRUE(created.ok) << created.message.toStdString();
    const QString id = created.scalar();
    EXPECT_EQ(super().value("SELECT bk_id FROM bk_layanan WHERE id = $1", {id}), counsellor)
        << "the creator, not the sent id";
    EXPECT_EQ(super().value("SELECT count(*) FROM bk_layanan_siswa WHERE layanan_id = $1", {id}), "2");

    // An update sends only the fields that change: jenis_layanan is left out and must keep its
    // value. The student list, by contrast, is replaced whole, so Budi's link goes and Dodi's
    // stays.
    ASSERT_TRUE(
        as(counsellor)
            .run("SELECT save_bk_layanan($1, '{\"judul\":\"Terlambat (tahap 2)\",\"tahap\":2}', ARRAY[$2]::uuid[])",
                 {id, dodi})
            .ok);
    EXPECT_EQ(super().value("SELECT judul || ',' || tahap || ',' || jenis_layanan FROM bk_layanan"),
              "Terlambat (tahap 2),2,perorangan");
    EXPECT_EQ(super().value("SELECT student_id FROM bk_layanan_siswa"), dodi);

    // This caller has the same role as the owner, so the refusal rests on who owns the record.
    EXPECT_EQ(as(otherCounsellor).run("SELECT save_bk_layanan($1, '{}', ARRAY[]::uuid[])", {id}).sqlstate, "42501");
    EXPECT_EQ(as(homeroom).run("SELECT save_bk_layanan(NULL, $1::jsonb, NULL)", {row}).sqlstate, "42501");
    // A link to an unknown student fails the whole save: the record keeps its previous students.
    EXPECT_EQ(
        as(counsellor).run("SELECT save_bk_layanan($1, '{\"tahap\":3}', ARRAY[gen_random_uuid()])", {id}).sqlstate,
        "23503");
    // Stage 3 was part of the failed save. Stage 2 and one linked student show that the record's
    // fields were rolled back together with its links.
    EXPECT_EQ(super().value("SELECT tahap || ',' || (SELECT count(*) FROM bk_layanan_siswa) FROM bk_layanan"), "2,1");
}

TEST_F(BoardingAndGroupWritesTest, BudgetPlanGroupIsReplacedByItsPlannersOnly)
{
    // Both accounts have the headmaster role, but only the first is named on the budget below.
    const QString headmaster = staff("kepala", {"kepala_madrasah"});
    const QString otherHeadmaster = staff("kepala2", {"kepala_madrasah"});
    const QString budget = super().value("INSERT INTO bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id)"
                                         " VALUES ('MTs', 2026, 'Tahap 1', 50000000, $1) RETURNING id",
                                         {headmaster});
    const QString otherBudget =
        super().value("INSERT INTO bos_anggaran (tingkat, tahun, tahap, nominal) VALUES ('MA', 2026, 'Tahap 1', 1)"
                      " RETURNING id");
    const QString category =
        super().value("INSERT INTO bos_kategori (code, name) VALUES ('ATK', 'Alat tulis') RETURNING id");
    // The old line belongs to no category. It is replaced through its id in the old-ids argument,
    // while the new lines go into the given category.
    const QString oldLine =
        super().value("INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan)"
                      " VALUES ($1, 'Kertas', 2, 'rim', 50000) RETURNING id",
                      {budget});
    const QString foreignLine =
        super().value("INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan)"
                      " VALUES ($1, 'Tinta', 1, 'botol', 1) RETURNING id",
                      {otherBudget});
    const QString rows = R"([{"nama_item":"Kertas A4","jumlah":5,"satuan":"rim","harga_satuan":52000},
                             {"nama_item":"Spidol","jumlah":2.5,"satuan":"kotak","harga_satuan":30000}])";
    // The procedure returns the number of lines written, here the two in the JSON array.
    EXPECT_EQ(as(headmaster)
                  .value("SELECT replace_rencana_group($1, $2, ARRAY[$3]::uuid[], $4::jsonb)",
                         {budget, category, oldLine, rows}),
              "2");
    // The rows send no total; it follows from quantity and price: 5 x 52000 = 260000.00 and 2.5 x
    // 30000 = 75000.00. The second one shows that fractional quantities are kept.
    EXPECT_EQ(super().value(
                  "SELECT string_agg(nama_item || '=' || total, ',' ORDER BY nama_item) FROM bos_rencana_pembelanjaan"
                  " WHERE anggaran_id = $1 AND kategori_id = $2",
                  {budget, category}),
              "Kertas A4=260000.00,Spidol=75000.00");

    // Ids and not names are remembered, because a delete followed by an equal insert would give
    // the same names but new ids.
    const QString current = super().value(
        "SELECT string_agg(id::text, ',') FROM bos_rencana_pembelanjaan WHERE anggaran_id = $1", {budget});
    EXPECT_EQ(as(headmaster)
                  .run("SELECT replace_rencana_group($1, NULL, ARRAY[$2]::uuid[], '[]')", {budget, foreignLine})
                  .sqlstate,
              "22023")
        << "a line of another budget";
    EXPECT_EQ(as(headmaster)
                  .run("SELECT replace_rencana_group($1, NULL, NULL,"
                       " '[{\"nama_item\":\"X\",\"jumlah\":0,\"satuan\":\"buah\",\"harga_satuan\":1}]')",
                       {budget})
                  .sqlstate,
              "23514")
        << "a quantity of 0";
    // The role is right, but the budget names the other headmaster, so even an empty change is
    // refused.
    EXPECT_EQ(as(otherHeadmaster).run("SELECT replace_rencana_group($1, NULL, NULL, '[]')", {budget}).sqlstate,
              "42501");
    EXPECT_EQ(super().value("SELECT string_agg(id::text, ',') FROM bos_rencana_pembelanjaan WHERE anggaran_id = $1",
                            {budget}),
              current);
}

TEST_F(BoardingAndGroupWritesTest, FeePostingIsOnePerClassAndMonthAndCancellationCreatesNothing)
{
    const QString treasurer = staff("bendahara", {"bendahara"});
    // The last argument says whether to touch only an existing posting: with "true" a missing one
    // is not created. Month 1 of 2026 is July 2026, as the posting's text below shows.
    const char* sync = "SELECT sync_spp_posting($1, 2026::smallint, 1::smallint, $2::boolean)";
    // Sets one student's payment for that month, replacing an earlier one. paid and locked follow
    // from the amount, so an amount of 0 turns the payment back into an unpaid one.
    const char* pay = "INSERT INTO spp_payments (student_id, year, month, amount, paid, locked) "
                      "VALUES ($1, 2026, 1, $2::numeric, $2::numeric > 0, $2::numeric > 0) "
                      "ON CONFLICT (student_id, year, month) DO UPDATE SET amount = EXCLUDED.amount, "
                      "paid = EXCLUDED.paid, locked = EXCLUDED.locked";
    super().must(pay, {budi, "450000.5"});
    EXPECT_TRUE(as(treasurer).run(sync, {klass, "true"}).ok);
    EXPECT_EQ(super().value("SELECT count(*) FROM bendahara_transactions"), "0")
        << "nothing to cancel, nothing created";

    // The first real posting, made while the class is still called 7A and only Budi has paid.
    ASSERT_TRUE(as(treasurer).run(sync, {klass, "false"}).ok);
    // The class was renamed meanwhile: the posting is found by class and month, not by its text,
    // and carries the stored payments' sum.
    super().must("UPDATE classes SET name = 'VII A' WHERE id = $1", {klass});
    super().must(pay, {dodi, "150000"});
    ASSERT_TRUE(as(treasurer).run(sync, {klass, "false"}).ok);
    // One row after two runs, now with the new class name. The sum is 450000.5 + 150000 =
    // 600000.5, posted as 600001.00.
    EXPECT_EQ(super().must("SELECT with_who, amount, created_by FROM bendahara_transactions").rows,
              (QList<QStringList>{{"SPP Jul 2026 - VII A", "600001.00", treasurer}}));
    super().must(pay, {budi, "0"});
    super().must(pay, {dodi, "0"});
    // With no payment left, a run limited to existing postings removes the posting and does not
    // leave one of amount 0.
    ASSERT_TRUE(as(treasurer).run(sync, {klass, "true"}).ok);
    EXPECT_EQ(super().value("SELECT count(*) FROM bendahara_transactions"), "0");

    // An older posting known only by its text key is replaced as well.
    super().must(pay, {student("Eka", otherClass), "2000"});
    super().must("INSERT INTO bendahara_transactions (type, category, amount, tx_date, with_who)"
                 " VALUES ('masuk', 'spp', 1000, '2026-07-10', 'SPP Jul 2026 - 7B')");
    // The text posting counts as existing, so "true" is enough to replace it. The new one holds
    // Eka's 2000 and the class id the old row lacked.
    ASSERT_TRUE(as(treasurer).run(sync, {otherClass, "true"}).ok);
    EXPECT_EQ(super().value("SELECT amount || ',' || spp_class_id FROM bendahara_transactions"),
              "2000.00," + otherClass);
    EXPECT_EQ(as(homeroom).run(sync, {klass, "false"}).sqlstate, "42501");
    // A class that does not exist gets no posting.
    EXPECT_EQ(as(treasurer).run(sync, {"00000000-0000-4000-8000-000000000000", "false"}).sqlstate, "22023");
    // The one posting left is that of 7B; neither refused call added another.
    EXPECT_EQ(super().value("SELECT count(*) FROM bendahara_transactions"), "1");
}

TEST_F(BoardingAndGroupWritesTest, AssetUnitsMoveFromGoodToAnotherConditionNeverBelowZero)
{
    const QString asset = super().value(
        "INSERT INTO class_assets (class_id, asset_name, qty_baik) VALUES ($1, 'Kursi', 5) RETURNING id", {klass});
    // The procedure has a fifth parameter, p_from_good, which this call leaves to its default: the
    // units are taken from the good ones.
    const SqlOutcome moved =
        as(homeroom).run("SELECT move_asset_units('class_assets', $1, 'qty_rusak_berat', 2)", {asset});
    ASSERT_TRUE(moved.ok) << moved.message.toStdString();
    // The answer is the updated row as JSON: 5 - 2 = 3 good units and 2 badly damaged, with the
    // caller as the last editor.
    const QJsonObject row = QJsonDocument::fromJson(moved.scalar().toUtf8()).object();
    EXPECT_EQ(row.value("qty_baik").toInt(), 3);
    EXPECT_EQ(row.value("qty_rusak_berat").toInt(), 2);
    EXPECT_EQ(row.value("updated_by").toString(), homeroom);

    // Three good units are left, so asking for 4 is one too many. Table and condition names must
    // be known ones, and a homeroom role without this class is not enough.
    const struct {
        const char* label;
        QString caller;
        const char* table;
        const char* to;
        int n;
        const char* sqlstate;
    } cases[] = {
        {"more than the good units", homeroom, "class_assets", "qty_hilang", 4, "22023"},
        {"unknown condition column", homeroom, "class_assets", "qty_baik; DROP TABLE students", 1, "22023"},
        {"unknown table", homeroom, "students", "qty_hilang", 1, "22023"},
        {"zero units", homeroom, "class_assets", "qty_hilang", 0, "22023"},
        {"another class's homeroom teacher", staff("wali7b", {"wali_kelas"}), "class_assets", "qty_hilang", 1, "42501"},
        {"office", office, "class_assets", "qty_rusak_ringan", 1, ""},
    };
    // The cases share one asset and run in order; the office's move at the end is the only one
    // that may change it.
    for (const auto& c : cases) {
        EXPECT_EQ(as(c.caller)
                      .run("SELECT move_asset_units($1, $2, $3, $4)", {c.table, asset, c.to, QString::number(c.n)})
                      .sqlstate,
                  c.sqlstate)
            << c.label;
    }
    // From 5 units, 2 went to badly damaged and 1 to lightly damaged, which leaves 2 good. The
    // four columns still add up to 5.
    EXPECT_EQ(
        super().value(
            "SELECT qty_baik || ',' || qty_rusak_ringan || ',' || qty_rusak_berat || ',' || qty_hilang FROM class_assets"),
        "2,1,2,0");
}

TEST_F(BoardingAndGroupWritesTest, RankingCategoriesFollowTheListAndStayInTheirConfiguration)
{
    const QString config =
        super().value("INSERT INTO ranking_configs (class_id, semester, academic_year) VALUES ($1, 1, '2026/2027')"
                      " RETURNING id",
                      {klass});
    // The configuration of 7B, a class the calling homeroom teacher does not have.
    const QString foreign =
        super().value("INSERT INTO ranking_configs (class_id, semester, academic_year) VALUES ($1, 1, '2026/2027')"
                      " RETURNING id",
                      {otherClass});
    // Weight 30 and position 5 differ from what the list sends later, so the result shows that
    // both are overwritten.
    const QString kept = super().value(
        "INSERT INTO ranking_categories (config_id, name, weight, sort_order) VALUES ($1, 'Akhlak', 30, 5)"
        " RETURNING id",
        {config});
    const QString dropped =
        super().value("INSERT INTO ranking_categories (config_id, name) VALUES ($1, 'Lama') RETURNING id", {config});
    super().must("INSERT INTO ranking_scores (category_id, student_id, score) VALUES ($1, $2, 80)", {dropped, budi});
    const QString other =
        super().value("INSERT INTO ranking_categories (config_id, name) VALUES ($1, 'Lain') RETURNING id", {foreign});

    // An entry without an id is added, one with an id is updated, and the stored category the list
    // leaves out is removed. The position in the list becomes sort_order, so Akhlak goes from 5 to
    // 1.
    const SqlOutcome synced = as(homeroom).run(
        "SELECT name, weight, sort_order FROM sync_ranking_categories($1, $2::jsonb)",
        {config,
         QStringLiteral(R"([{"name":"Akademik","weight":60},{"id":"%1","name":"Akhlak","weight":40}])").arg(kept)});
    ASSERT_TRUE(synced.ok) << synced.message.toStdString();
    EXPECT_EQ(synced.rows, (QList<QStringList>{{"Akademik", "60", "0"}, {"Akhlak", "40", "1"}}));
    EXPECT_EQ(super().value("SELECT count(*) FROM ranking_scores"), "0") << "the dropped category took its scores";

    // The id exists but belongs to the configuration of 7B. It must be refused, not renamed or
    // moved into this one.
    EXPECT_EQ(as(homeroom)
                  .run("SELECT sync_ranking_categories($1, $2::jsonb)",
                       {config, QStringLiteral(R"([{"id":"%1","name":"Pindah"}])").arg(other)})
                  .sqlstate,
              "22023");
    EXPECT_EQ(super().value("SELECT config_id FROM ranking_categories WHERE id = $1", {other}), foreign);
    // An empty list would delete all categories of 7B's configuration, so the right to the class
    // has to be checked here too.
    EXPECT_EQ(as(homeroom).run("SELECT sync_ranking_categories($1, '[]')", {foreign}).sqlstate, "42501");
}
