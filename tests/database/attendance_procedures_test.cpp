// Student attendance, leave permissions with their attendance days, teacher attendance and the
// staff lists, called as users of the right and the wrong role.
#include "school_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace database_tests;

namespace {

// Builds a small school before each test: two classes with a homeroom teacher each, a room
// supervisor, two duty teachers of whom one is on today's roster, a subject teacher and three
// students. The tests call database procedures through as(user), so that user's rights apply,
// while super() seeds rows and reads back what was stored. Refusals are checked by their SQLSTATE:
// 42501 for a caller without the right, P0002 for an unknown person, 23514, 23505 and 22023 for
// data the database rejects.
class AttendanceProceduresTest : public SchoolDatabaseTest {
protected:
    // The base SetUp runs first because the helpers below need its database. After that the order
    // follows the ids: staff before the classes that name their homeroom teacher, classes before
    // the students placed in them.
    void SetUp() override
    {
        SchoolDatabaseTest::SetUp();
        admin = staff("admin", {"admin"});
        homeroom = staff("homeroom", {"wali_kelas"}, "Siti Aminah");
        otherHomeroom = staff("homeroom2", {"wali_kelas"});
        musrif = staff("musrif", {"musrif"});
        piketOnDuty = staff("piket1", {"piket"});
        piketOffDuty = staff("piket2", {"piket"});
        subjectTeacher = staff("gurumapel", {"guru_mapel"});
        // Both duty teachers hold the same role and only this one is put on the roster, so a
        // difference between them in a test comes from the roster and not from the role.
        onDutyToday(piketOnDuty);
        klass = schoolClass("7A", 7, homeroom);
        otherClass = schoolClass("7B", 7, otherHomeroom);
        budi = student("Budi", klass);
        ani = student("Ani", klass, "P");
        citra = student("Citra", otherClass, "P");
        // Only Budi gets a room. The supervisor's rights in the tests below therefore rest on Budi
        // alone; Ani and Citra have no tie to him.
        placeInRoom(budi, room("Kamar 1", musrif));
    }
    // Reads today's attendance row of one student as the owner, so the caller's own read rights
    // cannot affect the check. The columns argument may be any SQL expression, which lets a test
    // join several fields into one string to compare.
    QString attendanceOf(const QString& studentId, const QString& columns = "status")
    {
        // The expression is pasted into the SQL text while the student id is bound as $1, so
        // columns must be a literal or id from the test itself. "Today" is the database's
        // current_date, the same day the procedures are called with.
        return super().value(
            QStringLiteral("SELECT %1 FROM attendance WHERE student_id = $1 AND date = current_date").arg(columns),
            {studentId});
    }
    // Ids as text. A staff id serves both as the user for as() and as the value expected in
    // columns such as updated_by.
    QString admin, homeroom, otherHomeroom, musrif, piketOnDuty, piketOffDuty, subjectTeacher;
    QString klass, otherClass, budi, ani, citra;
};

} // namespace

// Runs one and the same write for Budi as seven callers, with only the caller and the class
// argument changing, so each verdict depends on who asks.
TEST_F(AttendanceProceduresTest, UpsertAttendanceAcceptsTheStudentsCarersAndStampsTheWriter)
{
    const struct {
        const char* label;
        QString caller;
        // A null QString is sent as SQL NULL, for callers whose right does not come from a class.
        QString classArg;
        const char* sqlstate; // "" = accepted
    } cases[] = {
        {"administrator", admin, klass, ""},
        {"homeroom teacher of the student's class", homeroom, klass, ""},
        {"homeroom teacher naming his own class for another class's student", otherHomeroom, otherClass, "42501"},
        // The room's supervisor writes a leave's days only (the access tests hold those).
        {"supervisor of the student's room, a status other than a leave's", musrif, QString(), "42501"},
        {"duty teacher on today's roster", piketOnDuty, QString(), ""},
        {"duty teacher not on today's roster", piketOffDuty, QString(), "42501"},
        {"subject teacher", subjectTeacher, klass, "42501"},
    };
    for (const auto& c : cases) {
        const SqlOutcome outcome = as(c.caller).run(
            "SELECT upsert_attendance($1, $2, current_date, 'sakit', 'demam', NULL)", {budi, c.classArg});
        EXPECT_EQ(outcome.sqlstate, c.sqlstate) << c.label << ": " << outcome.message.toStdString();
        if (outcome.ok) {
            // For the duty teacher the class argument was NULL, yet klass is still expected, so
            // the stored class comes from the student. Joining a boolean to text with || spells it
            // "true"; a boolean selected by itself comes back as "t", as in later tests.
            EXPECT_EQ(attendanceOf(budi, "class_id || ',' || is_manual || ',' || updated_by"),
                      klass + ",true," + c.caller)
                << c.label << ": the student's own class, manual, the writer";
            // Empties the table so the next accepted caller is judged by the row it wrote itself
            // and not by one left from the case before.
            super().must("DELETE FROM attendance");
        }
    }
    // Called as the administrator, who passed above, so the failure can only come from the data: a
    // random uuid matches no student.
    EXPECT_EQ(as(admin)
                  .run("SELECT upsert_attendance(gen_random_uuid(), $1, current_date, 'hadir', NULL, true)", {klass})
                  .sqlstate,
              "P0002");
    // The student and class are valid here, so the unknown status is what trips the check
    // constraint.
    EXPECT_EQ(
        as(admin).run("SELECT upsert_attendance($1, $2, current_date, 'tidur', NULL, true)", {budi, klass}).sqlstate,
        "23514");
}

// The two writes differ in status, note, manual flag and writer, so a field that was merged
// instead of replaced would show in the final string.
TEST_F(AttendanceProceduresTest, UpsertAttendanceReplacesTheStoredRowOfTheDay)
{
    ASSERT_TRUE(
        as(homeroom).run("SELECT upsert_attendance($1, $2, current_date, 'izin', 'acara', true)", {budi, klass}).ok);
    // The room's supervisor may write here, unlike in the test above, because pulang_izin is a
    // leave status. He also passes no class.
    ASSERT_TRUE(
        as(musrif).run("SELECT upsert_attendance($1, NULL, current_date, 'pulang_izin', NULL, false)", {budi}).ok);
    // The note "acara" of the first write must be gone: a NULL note clears the stored one, shown
    // as "-" by coalesce.
    EXPECT_EQ(attendanceOf(budi, "status || ',' || coalesce(notes, '-') || ',' || is_manual || ',' || updated_by"),
              "pulang_izin,-,false," + musrif);
    EXPECT_EQ(super().value("SELECT count(*) FROM attendance"), "1");
}

TEST_F(AttendanceProceduresTest, BatchSaveIsAllOrNothingForTheClassOfItsCaller)
{
    // Two rows for 7A, one with a null ht_jams and one with periods 2 and 3. The date is read from
    // the database rather than the client clock so that attendanceOf, which looks at current_date,
    // finds the rows.
    const QString records =
        QStringLiteral(
            R"([{"student_id":"%1","class_id":"%3","date":"%4","status":"hadir","notes":null,"is_manual":true,"ht_jams":null},
            {"student_id":"%2","class_id":"%3","date":"%4","status":"hadir_tidak_lengkap","notes":"Tidak lengkap: tidak hadir Jam 2, 3","is_manual":true,"ht_jams":[2,3]}])")
            .arg(budi, ani, klass, super().value("SELECT current_date::text"));
    ASSERT_TRUE(as(homeroom).run("SELECT upsert_attendance_batch($1::jsonb)", {records}).ok);
    EXPECT_EQ(attendanceOf(ani, "status || ' ' || ht_jams::text"), "hadir_tidak_lengkap {2,3}");
    // A JSON null must arrive as SQL NULL, not as an empty array. The whole expression is one
    // boolean, hence the "t".
    EXPECT_EQ(attendanceOf(budi, "ht_jams IS NULL AND updated_by = '" + homeroom + "'"), "t");

    // A row for a student of another class makes the whole save fail.
    const QString mixed = QStringLiteral(
                              R"([{"student_id":"%1","class_id":"%3","date":"2026-01-05","status":"sakit","ht_jams":[]},
            {"student_id":"%2","class_id":"%3","date":"2026-01-05","status":"sakit"}])")
                              .arg(budi, citra, klass);
    // Budi's row comes first and is allowed by itself. Citra's claims class 7A, but she is in 7B,
    // so the claimed class_id does not give the homeroom teacher a right over her.
    EXPECT_EQ(as(homeroom).run("SELECT upsert_attendance_batch($1::jsonb)", {mixed}).sqlstate, "42501");
    // Zero rows show that Budi's valid row was undone along with Citra's. The fixed date keeps
    // this count apart from the rows saved for today.
    EXPECT_EQ(super().value("SELECT count(*) FROM attendance WHERE date = '2026-01-05'"), "0");

    // The same records that succeeded above now go through other callers. The duty teacher on the
    // roster writes over rows that already exist, so a repeated save must not fail on duplicates.
    EXPECT_EQ(as(otherHomeroom).run("SELECT upsert_attendance_batch($1::jsonb)", {records}).sqlstate, "42501");
    EXPECT_TRUE(as(piketOnDuty).run("SELECT upsert_attendance_batch($1::jsonb)", {records}).ok);
    EXPECT_EQ(as(piketOffDuty).run("SELECT upsert_attendance_batch($1::jsonb)", {records}).sqlstate, "42501");
    // An empty list is a valid save that does nothing, whereas a JSON object in place of an array
    // is an invalid parameter.
    EXPECT_TRUE(as(homeroom).run("SELECT upsert_attendance_batch('[]')").ok);
    EXPECT_EQ(as(homeroom).run("SELECT upsert_attendance_batch('{}')").sqlstate, "22023");
}

// A row with from_period set came from the period records. The class save sends every student with
// is_manual true, so it must tell an unchanged status from a real correction.
TEST_F(AttendanceProceduresTest, BatchSaveKeepsAPeriodWritersLockWhenTheStatusComesBackUnchanged)
{
    // Seeded directly as the owner: Budi is sick and Ani absent, both marked as coming from
    // periods and not manual.
    super().must("INSERT INTO attendance (student_id, class_id, date, status, is_manual, from_period)"
                 " VALUES ($1, $2, current_date, 'sakit', false, true), ($3, $2, current_date, 'absen', false, true)",
                 {budi, klass, ani});
    const QString records =
        QStringLiteral(R"([{"student_id":"%1","class_id":"%3","date":"%4","status":"sakit","is_manual":true},
                                               {"student_id":"%2","class_id":"%3","date":"%4","status":"hadir","is_manual":true}])")
            .arg(budi, ani, klass, super().value("SELECT current_date::text"));
    ASSERT_TRUE(as(homeroom).run("SELECT upsert_attendance_batch($1::jsonb)", {records}).ok);
    // Budi's status went sakit to sakit, so his flags stay as they were although the batch sent
    // is_manual true.
    EXPECT_EQ(attendanceOf(budi, "status || ',' || is_manual || ',' || from_period"), "sakit,false,true");
    // Ani's status went absen to hadir, a real change, so her row becomes manual.
    EXPECT_EQ(attendanceOf(ani, "status || ',' || is_manual"), "hadir,true");
}

TEST_F(AttendanceProceduresTest, ClassReadsReturnTheRowsOfTheCurrentStudentsFlatAndInclusive)
{
    // All five rows are stored under 7A, including one for Citra, who belongs to 7B. This
    // separates reading by the student's present class from reading by the stored class_id.
    super().must("INSERT INTO attendance (student_id, class_id, date, status) VALUES"
                 " ($1, $3, '2026-03-02', 'hadir'), ($1, $3, '2026-03-04', 'sakit'), ($2, $3, '2026-03-04', 'izin'),"
                 " ($4, $3, '2026-03-04', 'absen'), ($1, $3, '2026-03-05', 'hadir')",
                 {budi, ani, klass, citra});
    // The rows are compared as an ordered list, so Ani before Budi is part of the expectation.
    const SqlOutcome day = as(homeroom).must(
        "SELECT student_name, status, student_nis IS NOT NULL FROM get_attendance_for_class($1, '2026-03-04')",
        {klass});
    EXPECT_EQ(day.rows, (QList<QStringList>{{"Ani", "izin", "t"}, {"Budi", "sakit", "t"}}))
        << "Citra's row was kept under 7A but she is in 7B now";
    // Counts Budi on the 2nd and 4th and Ani on the 4th. Budi's row of the 5th lies past the end,
    // and Citra's row is left out here as well.
    EXPECT_EQ(as(homeroom).value("SELECT count(*) FROM get_attendance_range_for_class($1, '2026-03-02', '2026-03-04')",
                                 {klass}),
              "3");
    // string_agg has no ORDER BY, so the dates appear in the order the function returns them.
    // Having both the 4th and the 5th shows that the start and end dates are included.
    EXPECT_EQ(
        as(homeroom).value("SELECT string_agg(date::text, ',') FROM get_attendance_range_for_class($1, '2026-03-04',"
                           " '2026-03-05') WHERE student_name = 'Budi'",
                           {klass}),
        "2026-03-04,2026-03-05");
    const QString outsider = super().value("SELECT gen_random_uuid()");
    // Creates a login only, with no staff row behind it, so the account can sign in but holds no
    // role.
    super().must("SELECT private.auth_create_account($1::uuid, 'x@test.id', $2)", {outsider, sampleHash()});
    EXPECT_EQ(as(outsider).run("SELECT count(*) FROM get_attendance_for_class($1, '2026-03-04')", {klass}).sqlstate,
              "42501")
        << "a signed-in account without a staff profile is refused";
}

TEST_F(AttendanceProceduresTest, PermissionsOfTheClassComeWithTheStudentNested)
{
    // Budi has a finished leave from three days ago and an open one from an hour ago; Citra's
    // belongs to 7B and must not show up for 7A.
    super().must(
        "INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time, status,"
        " actual_return_time) VALUES"
        " ($1, 'sakit', now() - interval '3 days', now() - interval '2 days', 'tepat_waktu', now() - interval '2 days'),"
        " ($1, 'pangkas', now() - interval '1 hour', now() + interval '5 hours', 'menunggu', NULL),"
        " ($2, 'keperluan', now(), now(), 'menunggu', NULL)",
        {budi, citra});
    const SqlOutcome rows = as(homeroom).must("SELECT p FROM get_permissions_for_class($1) AS p", {klass});
    // An ASSERT, because the next line indexes the first row and would read out of bounds on an
    // empty result.
    ASSERT_EQ(rows.count(), 2);
    const QJsonObject first = QJsonDocument::fromJson(rows.rows[0][0].toUtf8()).object();
    EXPECT_EQ(first.value("reason").toString(), "pangkas") << "newest departure first";
    EXPECT_EQ(first.value("students").toObject().value("full_name").toString(), "Budi");
    EXPECT_EQ(first.value("students").toObject().value("classes").toObject().value("name").toString(), "7A");
    // The departure time must carry the +07:00 offset in its text, the same offset the permission
    // tests below write into their input.
    EXPECT_TRUE(first.value("departure_time").toString().endsWith("+07:00"));
}

// Four rows cover the edges: a row of the class, one with no class stored, one from yesterday and
// one of the other class.
TEST_F(AttendanceProceduresTest, DeletingADayRemovesTheClassRowsOfThatDayOnly)
{
    super().must(
        "INSERT INTO attendance (student_id, class_id, date, status) VALUES"
        " ($1, $3, current_date, 'hadir'), ($2, NULL, current_date, 'hadir'), ($1, $3, current_date - 1, 'hadir'),"
        " ($4, $5, current_date, 'hadir')",
        {budi, ani, klass, citra, otherClass});
    // The refused call comes before the allowed one, while there are still rows it could have
    // removed.
    EXPECT_EQ(as(subjectTeacher).run("SELECT delete_attendance_by_date($1, current_date)", {klass}).sqlstate, "42501");
    ASSERT_TRUE(as(homeroom).run("SELECT delete_attendance_by_date($1, current_date)", {klass}).ok);
    // Ani's row had a NULL class_id and is gone too, so a student's current class is enough for a
    // row to count. Budi's remaining row is yesterday's (false) and Citra's is today's (true).
    EXPECT_EQ(super().value("SELECT string_agg(s.full_name || '@' || (a.date = current_date), ',' ORDER BY s.full_name)"
                            " FROM attendance a JOIN students s ON s.id = a.student_id"),
              "Budi@false,Citra@true");
}

// Follows one permission through its life: saved, one day corrected by hand, moved, blocked from
// being doubled, then deleted. The steps build on each other's rows, so their order cannot be
// changed.
TEST_F(AttendanceProceduresTest, PermissionWithBackfillWritesEveryTripDayAndUndoesWhatItNoLongerCovers)
{
    // The trip runs from three days ago at 09:00 to yesterday at 17:00 and is still open, so today
    // lies after the expected return.
    const QString row =
        QStringLiteral(R"({"student_id":"%1","reason":"keperluan","description":"urusan keluarga",
        "departure_time":"%2","expected_return_time":"%3","status":"menunggu","companion_type":"sendiri"})")
            .arg(budi,
                 super().value("SELECT to_char((current_date - 3) + time '09:00', 'YYYY-MM-DD\"T\"HH24:MI:SS+07:00')"),
                 super().value("SELECT to_char((current_date - 1) + time '17:00', 'YYYY-MM-DD\"T\"HH24:MI:SS+07:00')"));
    const SqlOutcome saved =
        as(homeroom).run("SELECT (save_permission_with_backfill($1::jsonb, current_date)).id", {row});
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    const QString permission = saved.scalar();
    EXPECT_EQ(super().value("SELECT created_by FROM permission_requests WHERE id = $1", {permission}), homeroom);
    // Days are written as "days ago:status". The trip covers days 3, 2 and 1, which get the leave
    // status for keperluan, pulang_izin; today, after the missed return, becomes absen.
    EXPECT_EQ(super().value("SELECT string_agg((current_date - date) || ':' || status, ',' ORDER BY date)"
                            " FROM attendance WHERE permission_id = $1",
                            {permission}),
              "3:pulang_izin,2:pulang_izin,1:pulang_izin,0:absen");

    // The homeroom teacher corrects one day by hand: that day no longer belongs to the back-fill.
    ASSERT_TRUE(
        as(homeroom).run("SELECT upsert_attendance($1, $2, current_date - 2, 'sakit', NULL, true)", {budi, klass}).ok);
    // The departure moves to yesterday: the day three days ago goes, the hand-corrected day stays.
    const QString edit =
        QStringLiteral(R"({"id":"%1","reason":"sakit","departure_time":"%2","expected_return_time":"%3"})")
            .arg(permission,
                 super().value("SELECT to_char((current_date - 1) + time '08:00', 'YYYY-MM-DD\"T\"HH24:MI:SS+07:00')"),
                 super().value("SELECT to_char((current_date + 1) + time '08:00', 'YYYY-MM-DD\"T\"HH24:MI:SS+07:00')"));
    // The supervisor of Budi's room may edit a permission that the homeroom teacher created.
    ASSERT_TRUE(as(musrif).run("SELECT save_permission_with_backfill($1::jsonb, current_date)", {edit}).ok);
    // Day 3 is gone, day 2 keeps the manual sakit, and days 1 and 0 take the status of the new
    // reason, with today's absen replaced. Tomorrow is in the trip but has no row, because the
    // back-fill stops at today.
    EXPECT_EQ(
        super().value("SELECT string_agg((current_date - date) || ':' || status, ',' ORDER BY date) FROM attendance"),
        "2:sakit,1:pulang_sakit,0:pulang_sakit");

    // A second open permission of the student is refused and writes no day.
    EXPECT_EQ(as(homeroom).run("SELECT save_permission_with_backfill($1::jsonb, current_date)", {row}).sqlstate,
              "23505");
    EXPECT_EQ(super().value("SELECT count(*) FROM attendance"), "3");

    // Deleting the permission takes its days along; the hand-corrected day stays.
    as(homeroom).must("DELETE FROM permission_requests WHERE id = $1", {permission});
    EXPECT_EQ(super().value("SELECT string_agg((current_date - date) || ':' || status, ',') FROM attendance"),
              "2:sakit");

    // Budi has no open permission at this point, so the refusal comes from the caller's rights and
    // not from the unique rule tested above.
    EXPECT_EQ(as(otherHomeroom).run("SELECT save_permission_with_backfill($1::jsonb, current_date)", {row}).sqlstate,
              "42501");
    // Copies the first row and moves its expected return to five days ago, before the departure
    // three days ago. The searched text must be built by the same expression as in row; otherwise
    // replace() finds nothing and the trip stays valid.
    const QString backwards =
        QString(row)
            .replace("\"keperluan\"", "\"sakit\"")
            .replace(
                super().value("SELECT to_char((current_date - 1) + time '17:00', 'YYYY-MM-DD\"T\"HH24:MI:SS+07:00')"),
                super().value("SELECT to_char((current_date - 5) + time '17:00', 'YYYY-MM-DD\"T\"HH24:MI:SS+07:00')"));
    EXPECT_EQ(as(homeroom).run("SELECT save_permission_with_backfill($1::jsonb, current_date)", {backwards}).sqlstate,
              "23514");
    // The earlier permission was deleted, so zero shows that neither refused call left one behind.
    EXPECT_EQ(super().value("SELECT count(*) FROM permission_requests"), "0");
}

// Each case saves one trip for Budi, then checks the error, the days written and the number of
// permissions stored.
TEST_F(AttendanceProceduresTest, PermissionBackfillRunsToTheDatabasesTodayAndRefusesTripsNoPermissionSpans)
{
    // Turns a date expression and a clock time into an ISO timestamp with a fixed +07:00, computed
    // by the database so that it agrees with its current_date.
    const auto at = [this](const char* dayExpression, const char* time) {
        return super().value(QStringLiteral("SELECT to_char((%1) + time '%2', 'YYYY-MM-DD\"T\"HH24:MI:SS+07:00')")
                                 .arg(QLatin1String(dayExpression), QLatin1String(time)));
    };
    const QString today = super().value("SELECT current_date::text");
    const struct {
        const char* label;
        QString departure;
        QString expectedReturn;
        QString today; // the p_today sent; a null string sends null
        const char* sqlstate;
        // "1,0" means yesterday and today. An empty string means no rows, which is right both for
        // a refused trip and for an accepted one that has not started yet.
        const char* days; // the back-filled days, as days before today
    } cases[] = {
        {"a trip of the last two days", at("current_date - 1", "08:00"), at("current_date", "17:00"), today, "", "1,0"},
        {"no today sent", at("current_date - 1", "08:00"), at("current_date", "17:00"), QString(), "", "1,0"},
        {"a trip that starts after today", at("current_date + 2", "08:00"), at("current_date + 3", "17:00"), QString(),
         "", ""},
        {"a today far ahead", at("current_date - 1", "08:00"), at("current_date", "17:00"), "2099-12-31", "22023", ""},
        {"a today in the past", at("current_date - 3", "08:00"), at("current_date", "17:00"),
         super().value("SELECT (current_date - 1)::text"), "22023", ""},
        {"an expected return over a year away", at("current_date - 2", "08:00"), at("current_date + 400", "17:00"),
         QString(), "22023", ""},
        {"a departure over a year ago", at("current_date - 400", "08:00"), at("current_date - 399", "17:00"), QString(),
         "22023", ""},
        {"a departure before 2020", "2019-12-30T08:00:00+07:00", "2020-01-02T17:00:00+07:00", QString(), "22023", ""},
        {"from year 1 to 9999", "0001-01-01T08:00:00+07:00", "9999-12-31T17:00:00+07:00", QString(), "22023", ""},
    };
    for (const auto& c : cases) {
        const QString row =
            QStringLiteral(
                R"({"student_id":"%1","reason":"keperluan","departure_time":"%2","expected_return_time":"%3"})")
                .arg(budi, c.departure, c.expectedReturn);
        const SqlOutcome saved =
            as(homeroom).run("SELECT (save_permission_with_backfill($1::jsonb, $2::date)).id", {row, c.today});
        EXPECT_EQ(saved.sqlstate, c.sqlstate) << c.label << ": " << saved.message.toStdString();
        // string_agg over no rows gives NULL, so coalesce turns it into the empty string the table
        // of cases expects.
        EXPECT_EQ(super().value("SELECT coalesce(string_agg((current_date - date)::text, ',' ORDER BY date), '')"
                                " FROM attendance"),
                  c.days)
            << c.label;
        EXPECT_EQ(super().value("SELECT count(*) FROM permission_requests"), saved.ok ? "1" : "0") << c.label;
        // Both tables are emptied because the next case expects exact contents: a leftover
        // permission or day would be counted as its own.
        super().must("DELETE FROM permission_requests");
        super().must("DELETE FROM attendance");
    }
}

// Tries every listed way of writing a dated row against every listed date. Procedures run as the
// administrator and direct writes as the owner, so neither lacks rights and a refusal comes from
// the date.
TEST_F(AttendanceProceduresTest, SchoolDayDatesOfEveryTableLieBetween2020AndTomorrow)
{
    const QString schedule = super().value(
        "INSERT INTO schedules (class_id, day, start_time, end_time) VALUES ($1, 1, '07:00', '08:00') RETURNING id",
        {klass});
    // A stored note for the UPDATE case below, which finds it by its text and moves its date. This
    // covers changing an existing row as well as inserting one.
    super().must("INSERT INTO piket_notes (user_id, note_date, note) VALUES ($1, current_date, 'tersimpan')",
                 {piketOnDuty});
    super().must("INSERT INTO subjects (name, code) VALUES ('Fikih', 'FIK')");
    enum Extent { Day, Month }; // teacher attendance reaches the end of tomorrow's month
    // %1 student, %2 class, %3 teacher, %4 schedule; $1 the date as text.
    const struct {
        const char* label;
        bool asAdmin; // through the procedure as the administrator, else a direct write as the owner
        Extent extent;
        const char* sql;
    } writers[] = {
        {"upsert_attendance", true, Day, "SELECT upsert_attendance('%1', '%2', $1::date, 'hadir', NULL, true)"},
        {"upsert_attendance_batch", true, Day,
         "SELECT upsert_attendance_batch(jsonb_build_array(jsonb_build_object('student_id', '%1'::uuid,"
         " 'class_id', '%2'::uuid, 'date', $1::text, 'status', 'hadir')))"},
        {"upsert_prayer_attendance_batch", true, Day,
         "SELECT upsert_prayer_attendance_batch(jsonb_build_array(jsonb_build_object('student_id', '%1'::uuid,"
         " 'date', $1::text, 'prayer_type', 'subuh', 'status', 'hadir')))"},
        {"student_period_attendance", false, Day,
         "INSERT INTO student_period_attendance (student_id, schedule_id, date, status)"
         " VALUES ('%1', '%4', $1::date, 'hadir')"},
        {"upsert_teacher_attendance", true, Month,
         "SELECT upsert_teacher_attendance('%3', $1::date, 'izin', NULL, NULL)"},
        {"upsert_teacher_attendance_batch", true, Month,
         "SELECT upsert_teacher_attendance_batch(jsonb_build_array(jsonb_build_object('teacher_id', '%3'::uuid,"
         " 'date', $1::text, 'status', 'hadir')))"},
        {"insert_missing_teacher_attendance", true, Month,
         "SELECT insert_missing_teacher_attendance($1::date, jsonb_build_array(jsonb_build_object('teacher_id',"
         " '%3'::uuid, 'status', 'hadir')))"},
        {"piket_notes", false, Day, "INSERT INTO piket_notes (user_id, note_date, note) VALUES ('%3', $1::date, 'x')"},
        {"piket_notes, a stored note moved", false, Day,
         "UPDATE piket_notes SET note_date = $1::date WHERE note = 'tersimpan'"},
        {"memorizations", false, Day,
         "INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date)"
         " VALUES ('%1', 30, 'An-Naba', 1, 5, $1::date)"},
        {"quran_readings", false, Day,
         "INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date)"
         " VALUES ('%1', 30, 'An-Naba', 1, 5, $1::date)"},
        {"student_journals", false, Day,
         "INSERT INTO student_journals (student_id, class_id, subject_id, teacher_id, date, note)"
         " VALUES ('%1', '%2', (SELECT id FROM subjects WHERE code = 'FIK'), '%3', $1::date, 'x')"},
        {"piket_report_drafts", false, Day, "INSERT INTO piket_report_drafts (report_date) VALUES ($1::date)"},
    };
    // Either marks a date whose verdict depends on the day the test runs, so nothing is checked
    // for it.
    enum Expect { Refused, Accepted, Either };
    const auto day = [this](const char* expression) {
        return super().value(QStringLiteral("SELECT (%1)::date::text").arg(QLatin1String(expression)));
    };
    // Example for the moving dates: if tomorrow is 15 March, the 16th is refused for Day and fine
    // for Month, 31 March is the last date for Month, and 1 April is refused for both. If tomorrow
    // is 31 March, the day after is already refused for Month, and the month's end is accepted for
    // Day; hence the two Either entries.
    const struct {
        QString date;
        Expect day;
        Expect month;
    } dates[] = {
        {"infinity", Refused, Refused},
        {"-infinity", Refused, Refused},
        {"0001-01-01", Refused, Refused},
        {"9999-12-31", Refused, Refused},
        {"294276-12-31", Refused, Refused},
        {"2019-12-31", Refused, Refused},
        {"2020-01-01", Accepted, Accepted},
        {day("current_date"), Accepted, Accepted},
        {day("current_date + 1"), Accepted, Accepted},
        {day("current_date + 2"), Refused, Either},
        {day("date_trunc('month', current_date + 1) + interval '1 month - 1 day'"), Either, Accepted},
        {day("date_trunc('month', current_date + 1) + interval '1 month'"), Refused, Refused},
    };
    for (const auto& w : writers) {
        for (const auto& d : dates) {
            const Expect expect = w.extent == Day ? d.day : d.month;
            DbSession& session = w.asAdmin ? as(admin) : super();
            // Each statement uses only some of the markers, and replace() leaves the text alone
            // when a marker is absent. The date is bound as $1 so that extreme values reach the
            // database as plain text.
            const SqlOutcome outcome = session.run(QString::fromLatin1(w.sql)
                                                       .replace("%1", budi)
                                                       .replace("%2", klass)
                                                       .replace("%3", subjectTeacher)
                                                       .replace("%4", schedule),
                                                   {d.date});
            if (expect == Accepted) {
                EXPECT_TRUE(outcome.ok) << w.label << ' ' << d.date.toStdString() << ": "
                                        << outcome.message.toStdString();
            } else if (expect == Refused) {
                EXPECT_EQ(outcome.sqlstate, "22023") << w.label << ' ' << d.date.toStdString();
                // The message must repeat the date exactly as sent, so the text for "infinity"
                // starts with "Tanggal infinity".
                EXPECT_TRUE(outcome.message.startsWith("Tanggal " + d.date + " di luar rentang yang diizinkan"))
                    << w.label << ": " << outcome.message.toStdString();
            }
        }
    }
    // Looks for a bad date that got stored without an error. The month limit is at most 31 days
    // ahead, when tomorrow is the first of a 31-day month, so 40 leaves some slack while still
    // catching infinity.
    EXPECT_EQ(super().value(
                  "SELECT count(*) FROM (SELECT date FROM attendance UNION ALL SELECT date FROM prayer_attendance"
                  " UNION ALL SELECT date FROM student_period_attendance UNION ALL SELECT note_date FROM piket_notes"
                  " UNION ALL SELECT date FROM memorizations UNION ALL SELECT date FROM quran_readings"
                  " UNION ALL SELECT date FROM teacher_attendance UNION ALL SELECT date FROM student_journals"
                  " UNION ALL SELECT report_date FROM piket_report_drafts) AS d(date)"
                  " WHERE date < '2020-01-01' OR date > current_date + 40"),
              "0");
}

TEST_F(AttendanceProceduresTest, TeacherAttendanceIsWrittenByCoordinatorsAndDutyTeachersAndSkipsUnchangedRows)
{
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    const QString headmaster = staff("kepala", {"kepala_madrasah"});
    const struct {
        const char* label;
        QString caller;
        const char* sqlstate;
    } cases[] = {
        {"curriculum coordinator", coordinator, ""},
        {"headmaster (monthly grid)", headmaster, ""},
        {"duty teacher on the roster of the day", piketOnDuty, ""},
        {"duty teacher off the roster of the day", piketOffDuty, "42501"},
        {"administrator", admin, ""},
        {"homeroom teacher", homeroom, "42501"},
    };
    for (const auto& c : cases) {
        // Sends the administrator's id as the last argument for each caller, to show that the
        // stored writer is the one signed in.
        const SqlOutcome outcome = as(c.caller).run(
            "SELECT upsert_teacher_attendance($1, current_date, 'izin', 'rapat', $2)", {subjectTeacher, admin});
        EXPECT_EQ(outcome.sqlstate, c.sqlstate) << c.label << ": " << outcome.message.toStdString();
    }
    EXPECT_EQ(super().value("SELECT updated_by FROM teacher_attendance"), coordinator)
        << "p_updated_by is ignored, and identical later writes changed nothing";

    // xmin is the transaction that created the row version, and PostgreSQL makes a new version
    // even for an UPDATE with equal values. An unchanged xmin therefore proves that the row was
    // not touched at all.
    const QString before = super().value("SELECT xmin::text || updated_at FROM teacher_attendance");
    ASSERT_TRUE(as(coordinator)
                    .run("SELECT upsert_teacher_attendance($1, current_date, 'izin', 'rapat', NULL)", {subjectTeacher})
                    .ok);
    EXPECT_EQ(super().value("SELECT xmin::text || updated_at FROM teacher_attendance"), before);
    ASSERT_TRUE(as(headmaster)
                    .run("SELECT upsert_teacher_attendance($1, current_date, 'sakit', NULL, NULL)", {subjectTeacher})
                    .ok);
    // A changed status does write: the new writer replaces the old one and the NULL note clears
    // "rapat".
    EXPECT_EQ(super().value("SELECT status || ',' || (notes IS NULL) || ',' || updated_by FROM teacher_attendance"),
              "sakit,true," + headmaster);
    EXPECT_EQ(as(coordinator)
                  .run("SELECT upsert_teacher_attendance(gen_random_uuid(), current_date, 'hadir', NULL, NULL)")
                  .sqlstate,
              "P0002");
}

TEST_F(AttendanceProceduresTest, TeacherBatchAndMissingRowGenerationAreAtomicAndDoNotOverwrite)
{
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    // The first entry names the administrator as updated_by, which must be ignored: both rows are
    // expected under the coordinator who saves them.
    const QString batch =
        QStringLiteral(R"([{"teacher_id":"%1","date":"2026-02-02","status":"hadir","notes":null,"updated_by":"%3"},
                                             {"teacher_id":"%2","date":"2026-02-02","status":"sakit","notes":"flu"}])")
            .arg(subjectTeacher, homeroom, admin);
    ASSERT_TRUE(as(coordinator).run("SELECT upsert_teacher_attendance_batch($1::jsonb)", {batch}).ok);
    EXPECT_EQ(super().value("SELECT count(*) FROM teacher_attendance WHERE updated_by = $1", {coordinator}), "2");
    EXPECT_EQ(as(piketOnDuty).run("SELECT upsert_teacher_attendance_batch($1::jsonb)", {batch}).sqlstate, "42501");

    // A valid first entry followed by a teacher id that does not exist, on a date of its own, so
    // the count below shows whether the first entry survived the failure.
    const QString broken = QStringLiteral(R"([{"teacher_id":"%1","date":"2026-02-03","status":"hadir"},
                                              {"teacher_id":"00000000-0000-0000-0000-000000000009","date":"2026-02-03","status":"hadir"}])")
                               .arg(subjectTeacher);
    EXPECT_EQ(as(coordinator).run("SELECT upsert_teacher_attendance_batch($1::jsonb)", {broken}).sqlstate, "P0002");
    EXPECT_EQ(super().value("SELECT count(*) FROM teacher_attendance WHERE date = '2026-02-03'"), "0");

    // Two of these three teachers already have a row for that day from the batch above, so only
    // the supervisor's is missing.
    const QString missing =
        QStringLiteral(R"([{"teacher_id":"%1","status":"hadir"},{"teacher_id":"%2","status":"hadir"},
                                               {"teacher_id":"%3","status":"hadir"}])")
            .arg(subjectTeacher, homeroom, musrif);
    // 2 February 2026 is a Monday: the duty teacher writes it from the Monday roster.
    EXPECT_EQ(
        as(piketOnDuty).run("SELECT insert_missing_teacher_attendance('2026-02-02', $1::jsonb)", {missing}).sqlstate,
        "42501");
    // Day 1 is Monday in the roster. ON CONFLICT DO NOTHING lets the statement pass if the entry
    // is already there.
    super().must("INSERT INTO piket_schedule (user_id, day) VALUES ($1, 1) ON CONFLICT DO NOTHING", {piketOnDuty});
    // The procedure returns how many rows it added: one, for the supervisor.
    EXPECT_EQ(as(piketOnDuty).value("SELECT insert_missing_teacher_attendance('2026-02-02', $1::jsonb)", {missing}),
              "1");
    // The generated list said hadir for this teacher; the stored sakit must win.
    EXPECT_EQ(super().value("SELECT status FROM teacher_attendance WHERE teacher_id = $1 AND date = '2026-02-02'",
                            {homeroom}),
              "sakit");
    EXPECT_EQ(as(homeroom).run("SELECT insert_missing_teacher_attendance('2026-02-02', $1::jsonb)", {missing}).sqlstate,
              "42501");
}

TEST_F(AttendanceProceduresTest, TeacherDayListHasOnlyStoredRowsWithNamesPrimaryRolesAndUpdaters)
{
    const QString coordinator = staff("kurikulum", {"kurikulum"}, "Zainal");
    // The lower-case name tests the sorting: in plain byte order "budi" would come after "Siti",
    // but the list must ignore case and put it first.
    super().must("UPDATE users SET full_name = 'budi santoso' WHERE id = $1", {subjectTeacher});
    super().must(
        "INSERT INTO teacher_attendance (teacher_id, date, status, updated_by) VALUES"
        " ($1, '2026-02-02', 'hadir', $3), ($2, '2026-02-02', 'sakit', NULL), ($1, '2026-02-03', 'hadir', NULL)",
        {homeroom, subjectTeacher, coordinator});
    // Called by the duty teacher who is off the roster: reading the day needs no roster entry,
    // unlike writing it.
    const SqlOutcome rows =
        as(piketOffDuty)
            .must("SELECT teacher_name, teacher_role, coalesce(updated_by_name, '-'), id IS NOT NULL"
                  " FROM get_teacher_attendance_for_date('2026-02-02')");
    // Two rows only: staff without a stored row do not appear, and neither does the row of 3
    // February. A missing updater leaves the name NULL, shown as "-".
    EXPECT_EQ(rows.rows, (QList<QStringList>{{"budi santoso", "guru_mapel", "-", "t"},
                                             {"Siti Aminah", "wali_kelas", "Zainal", "t"}}));
}

TEST_F(AttendanceProceduresTest, StaffListsByRoleAndForTheDutyRoster)
{
    // The first role is the primary one and the second an extra. This account must be found as
    // piket, yet stay out of the teacher list because of its primary role.
    const QString foundation = staff("yayasan", {"yayasan", "piket"}, "Yayasan");
    super().must("UPDATE users SET full_name = lower(full_name) WHERE id = $1", {musrif});
    EXPECT_EQ(as(subjectTeacher)
                  .value("SELECT string_agg(full_name, ',' ORDER BY full_name) FROM get_users_by_role('piket')"),
              "Yayasan,piket1,piket2")
        << "holders through users.role and user_roles, once each";
    // A role that nobody holds gives an empty list and no error.
    EXPECT_EQ(as(subjectTeacher).value("SELECT count(*) FROM get_users_by_role('bk')"), "0");
    const SqlOutcome teachers = as(subjectTeacher).must("SELECT full_name FROM get_all_teachers_for_piket()");
    QStringList names;
    for (const QStringList& r : teachers.rows)
        names << r[0];
    EXPECT_FALSE(names.contains("Yayasan")) << "primary role yayasan is no teacher";
    // Sorts a copy in the client, ignoring case, and compares it with the order received, so the
    // check does not depend on the actual names.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(names, sorted) << "by name, ascending, ignoring case";
    // SetUp creates seven staff accounts; the one added in this test must not raise the number.
    EXPECT_EQ(names.size(), 7);
    Q_UNUSED(foundation);
}

TEST_F(AttendanceProceduresTest, DutyRoleIsGrantedByTheCoordinatorOnceAndOnlyByTheCoordinator)
{
    const QString coordinator = staff("kurikulum", {"kurikulum"});
    ASSERT_TRUE(as(coordinator).run("SELECT ensure_piket_role($1)", {homeroom}).ok);
    // The second identical grant must succeed without adding a row; the count below confirms there
    // is still one.
    ASSERT_TRUE(as(coordinator).run("SELECT ensure_piket_role($1)", {homeroom}).ok);
    EXPECT_EQ(super().value("SELECT count(*) FROM user_roles WHERE user_id = $1 AND role = 'piket'", {homeroom}), "1");
    // The subject teacher tries to grant the role to himself, which is refused like a grant by
    // anyone else without the right.
    EXPECT_EQ(as(subjectTeacher).run("SELECT ensure_piket_role($1)", {subjectTeacher}).sqlstate, "42501");
    EXPECT_EQ(as(coordinator).run("SELECT ensure_piket_role(gen_random_uuid())").sqlstate, "P0002");
}
