// The duty teacher's data service against the local backend: the rules it applies on the client
// (tables of cases), and against a small school behind a reply cap of four rows: the roster and
// its role, the staff list and its fallback, notes and drafts, the school day's reads, the
// generation of teacher attendance, and the database's refusals to callers off the roster.
#include "helpers/timezone_helper.h"
#include "models/class_attendance_report.h"
#include "models/piket_note_model.h"
#include "models/piket_report_draft_model.h"
#include "models/piket_schedule_model.h"
#include "models/row_reader.h"
#include "services/piket_service.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include "support/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

// Tests the duty service at two levels. The `PiketRules` tests pass values built in memory to the
// static functions of `PiketService` and to the models' `fromMap`, so they need no server. The
// fixture tests fill a local backend with a small school, sign in through `as` and call the
// service with that person's rights, then often check the tables directly through `sql`. The
// roster and the timetable are weekly, and these two dates fall on days 1 and 2 of both. The live
// board test works on the real day and time instead.
const QDateTime kMonday(QDate(2026, 1, 5), QTime(9, 0));
const QDateTime kTuesday(QDate(2026, 1, 6), QTime(9, 0));

// Builds a timetable row whose id joins class and start, so two rows of one class differ as long
// as their starts do. An empty `teacher` leaves both teacher fields unset, and an empty `activity`
// makes the row an ordinary lesson.
ScheduleModel lesson(const QString& classId, const QString& start, const QString& end, const QString& teacher = {},
                     const QString& activity = {})
{
    ScheduleModel s;
    s.id = classId + start;
    s.classId = classId;
    s.startTime = start;
    s.endTime = end;
    if (!teacher.isEmpty()) {
        s.teacherId = teacher;
        s.teacherName = QStringLiteral("Guru ") + teacher;
    }
    // Set for activity rows too, so the board test can tell that the activity's name takes the
    // subject's place.
    s.subjectName = QStringLiteral("Fikih");
    if (!activity.isEmpty())
        s.activity = activity;
    return s;
}

ClassModel schoolClass(const QString& id, std::optional<int> grade)
{
    ClassModel c;
    c.id = id;
    c.name = id;
    c.grade = grade;
    return c;
}

using ts::outcome;

// Text that does not parse gives an empty object rather than an error, so a typing slip in a
// literal shows up as missing fields in the model.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// ---- Rules on the client -------------------------------------------------------------------------

TEST(PiketRules, LevelsLettersAndGradesFollowTheirTables)
{
    // The ends of both ranges are tried with their outer neighbours: 7 to 9 and 10 to 12 have a
    // level of their own, while 6 and 13 fall to the rest. 99 is the grade a class gets when none
    // can be told.
    const std::map<int, QString> levels{{6, "Lainnya"},          {7, "Madrasah Tsanawiyah"}, {9, "Madrasah Tsanawiyah"},
                                        {10, "Madrasah Aliyah"}, {12, "Madrasah Aliyah"},    {13, "Lainnya"},
                                        {99, "Lainnya"}};
    for (const auto& [grade, level] : levels)
        EXPECT_EQ(ClassAttendanceReport({QString(), QString(), grade, {}}).jenjang(), level) << grade;
    EXPECT_TRUE(ClassAttendanceReport().isAman());
    EXPECT_FALSE(ClassAttendanceReport({QString(), QString(), 7, {StudentStatusReport{}}}).isAman());

    // The first run of digits decides, so "A 3 B 4" gives 3. Without digits, as in the Roman "XII
    // IPA", or with a number too large to hold, the answer is 99.
    const std::map<QString, int> grades{
        {"Kelas 10A", 10}, {"XII IPA", 99}, {"7", 7}, {"Kelas 1234567890123456789012345", 99}, {"A 3 B 4", 3}};
    for (const auto& [name, grade] : grades)
        EXPECT_EQ(PiketService::gradeFromName(name), grade) << name.toStdString();

    // A status outside the table comes back unchanged, which is how a word such as "cuti" can
    // reach the report in place of a letter.
    const std::map<QString, QString> letters{{"absen", "A"},
                                             {"sakit", "S"},
                                             {"izin", "I"},
                                             {"pulang_izin", "PI"},
                                             {"pulang_sakit", "PS"},
                                             {"skor", "BO"},
                                             {"hadir_tidak_lengkap", "HT"},
                                             {"terlambat", "terlambat"},
                                             {"", ""}};
    for (const auto& [status, letter] : letters)
        EXPECT_EQ(PiketService::statusCode(status), letter) << status.toStdString();
}

TEST(PiketRules, RecordsReadTheirRowsAndRefuseBrokenOnes)
{
    const PiketReportDraftModel draft = PiketReportDraftModel::fromMap(
        json(R"({"id":"d1","report_date":"2026-01-05","user_id":null,"kegiatan_status":null,"users":null,
                 "kegiatan_catatan":null,"updated_at":"2026-01-05T02:30:00+00:00"})"));
    // A null status becomes "Aman", while a null remark or author stays empty. The null `user_id`
    // is accepted as well.
    EXPECT_EQ(draft.kegiatanStatus, "Aman");
    EXPECT_FALSE(draft.kegiatanCatatan);
    EXPECT_FALSE(draft.authorName);
    EXPECT_EQ(draft.updatedAt->toUTC(), QDateTime(QDate(2026, 1, 5), QTime(2, 30), Qt::UTC));
    EXPECT_EQ(draft.updatedAt->timeSpec(), Qt::LocalTime); // shown as the device's wall clock

    const PiketNoteModel note = PiketNoteModel::fromMap(
        json(R"({"id":"n1","user_id":"u1","note":"Aman","note_date":"2026-01-05","users":{"full_name":"Agus"}})"));
    EXPECT_EQ(note.authorName, "Agus");
    EXPECT_FALSE(note.createdAt);
    // The offset is honoured: 07:05 at +07:00 is 00:05 UTC. The check converts to UTC first, which
    // keeps it independent of the zone of the machine running it.
    const PiketNoteModel stamped = PiketNoteModel::fromMap(json(
        R"({"id":"n2","user_id":"u1","note":"x","note_date":"2026-01-05","created_at":"2026-01-05T07:05:00+07:00"})"));
    EXPECT_EQ(stamped.createdAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(stamped.createdAt->toUTC().time(), QTime(0, 5));
    EXPECT_FALSE(PiketScheduleModel::fromMap(json(R"({"id":"p","user_id":"u","day":1})")).fullName);

    // The time stamps may be absent, as in the notes above, but one that is present and cannot be
    // read refuses the row instead of being dropped.
    const char* broken[] = {
        R"({"id":"n1","user_id":"u1","note":"x"})",                     // note without its date
        R"({"id":"n1","user_id":"u1","note":"x","note_date":"5 Jan"})", // a date that does not parse
        R"({"id":"n1","user_id":"u1","note":"x","note_date":"2026-01-05","updated_at":"kemarin"})",
    };
    for (const char* row : broken)
        EXPECT_THROW(PiketNoteModel::fromMap(json(row)), RowFormatException) << row;
    EXPECT_THROW(PiketReportDraftModel::fromMap(json(R"({"id":"d","report_date":"2026-01-05","user_id":7})")),
                 RowFormatException);
}

TEST(PiketRules, TheSchoolWidePeriodCountsBothEndsAndDistinctStarts)
{
    // Two classes share the first period; 7B starts a second lesson at 08:20 after a break of 7A.
    const QList<ScheduleModel> rows{lesson("7A", "08:20:00", "09:00:00"), lesson("7B", "08:20:00", "09:10:00"),
                                    lesson("7A", "07:30:00", "08:10:00"), lesson("7B", "07:30:00", "08:10:00")};
    struct Case {
        const char* now;
        int number; // 0: none
    };
    // Both ends belong to a period, so 07:30 and 08:10 are in the first and 08:15 is in none. The
    // rows have two distinct starts, numbered from the earliest whatever the list order, which
    // makes 08:20 the second. At 09:05 7B's lesson still runs until 09:10, yet no period is
    // reported, because the period of 08:20 ends with 7A's row at 09:00.
    for (const Case& c : {Case{"07:29:00", 0}, Case{"07:30:00", 1}, Case{"08:10:00", 1}, Case{"08:15:00", 0},
                          Case{"08:20:00", 2}, Case{"09:00:00", 2}, Case{"09:05:00", 0}}) {
        const std::optional<CurrentPeriod> p = PiketService::currentPeriodOf(rows, c.now);
        EXPECT_EQ(p ? p->number : 0, c.number) << c.now;
    }
    EXPECT_EQ(PiketService::currentPeriodOf(rows, "08:20:00")->label(), "Jam Ke-2 | 08:20 - 09:00");
    EXPECT_FALSE(PiketService::currentPeriodOf({}, "08:00:00"));
}

TEST(PiketRules, EveryClassOnTheLiveBoardTakesItsOwnRunningLesson)
{
    // The levels' lessons start at different times; 10A has two rows covering 08:00, and 9A is in
    // an activity. Rows come latest start first, as the timetable read gives them.
    const QList<ScheduleModel> rows{
        lesson("10A", "07:50:00", "08:30:00", "t3"), lesson("7A", "07:40:00", "08:20:00", "t1"),
        lesson("10A", "07:15:00", "08:05:00", "t4"), lesson("9A", "07:30:00", "09:00:00", "t2", "Upacara")};
    const QList<ClassModel> classes{schoolClass("7A", 7), schoolClass("9A", 9), schoolClass("10A", 10),
                                    schoolClass("12C", std::nullopt)};
    // `t3` has no entry, which must leave the board's status empty instead of filling in a
    // default.
    const QHash<QString, QString> statuses{{"t1", "sakit (demam)"}, {"t2", "hadir"}};
    const QList<LiveClassEntry> board = PiketService::liveEntriesOf(rows, "08:00:00", classes, statuses);
    ASSERT_EQ(board.size(), 4);
    EXPECT_TRUE(board[0].hasSchedule);
    EXPECT_EQ(board[0].teacherStatus, "sakit (demam)");
    EXPECT_EQ(board[0].teacherName, "Guru t1");
    // An activity takes over the subject and hides the teacher's name. The id stays, but the
    // "hadir" recorded for `t2` is not shown.
    EXPECT_TRUE(board[1].isActivity);
    EXPECT_EQ(board[1].subjectName, "Upacara");
    EXPECT_EQ(board[1].teacherName, "-");
    EXPECT_EQ(board[1].teacherId, "t2");
    EXPECT_FALSE(board[1].teacherStatus);
    // At 08:00 both rows of 10A are running, 07:15 to 08:05 and 07:50 to 08:30. The later start
    // wins, which is the row met first in a list sorted latest start first.
    EXPECT_EQ(board[2].teacherId, "t3");
    EXPECT_EQ(board[2].startTime, "07:50:00");
    EXPECT_FALSE(board[2].teacherStatus);
    EXPECT_FALSE(board[3].hasSchedule);
    // The board uses 0 for a class without a grade, unlike the attendance report, which uses 99.
    EXPECT_EQ(board[3].grade, 0);
    EXPECT_EQ(board[3].subjectName, "-");
    for (const LiveClassEntry& e : PiketService::liveEntriesOf(rows, "09:30:00", classes, statuses))
        EXPECT_FALSE(e.hasSchedule) << e.classId.toStdString();
}

TEST(PiketRules, CountsAndAbsentSubjectTeachersFollowTheirStatuses)
{
    QList<AttendanceModel> rows;
    for (const char* status : {"hadir", "hadir_mulai", "", "sakit", "skor", "terlambat", "hadir_tidak_lengkap"}) {
        AttendanceModel a;
        a.status = QString::fromUtf8(status);
        rows << a;
    }
    const QMap<QString, int> counts = PiketService::attendanceCounts(rows);
    // Eight entries from seven rows: the map also holds statuses that no row has. `value` would
    // give 0 for a missing key too, so the size is what shows it.
    EXPECT_EQ(counts.size(), 8);
    // "hadir_mulai" counts as present beside "hadir"; the empty status and "terlambat" do not.
    EXPECT_EQ(counts.value("hadir"), 2);
    EXPECT_EQ(counts.value("sakit"), 1);
    EXPECT_EQ(counts.value("skor"), 1);
    EXPECT_EQ(counts.value("hadir_tidak_lengkap"), 1);
    EXPECT_EQ(counts.value("absen"), 0);
    for (int n : PiketService::attendanceCounts({}))
        EXPECT_EQ(n, 0);

    auto teacher = [](const char* id, const char* name, const char* role, const char* status) {
        return TeacherAttendanceModel(id, id, kMonday, status, std::nullopt, std::nullopt, std::nullopt,
                                      QString::fromUtf8(name), QString::fromUtf8(role));
    };
    const QList<TeacherAttendanceModel> attendance{
        teacher("z", "Zainal", "guru_mapel", "izin"), teacher("a", "Ani", "guru_mapel", "sakit"),
        teacher("w", "Wati", "wali_kelas", "sakit"), teacher("n", "Nur", "guru_mapel", "izin"),
        teacher("h", "Hadi", "guru_mapel", "hadir")};
    const QList<TeacherLesson> lessons{{"a", "8A", "Fikih", "10:00:00", "10:40:00"},
                                       {"a", "7A", "Fikih", "07:30:00", "08:10:00"},
                                       {"z", "9A", "IPA", "08:00:00", "08:40:00"},
                                       {"w", "7B", "IPS", "08:00:00", "08:40:00"},
                                       {"h", "7B", "IPS", "09:00:00", "09:40:00"}};
    const QList<AbsentTeacher> absent = PiketService::absentTeachersOf(attendance, lessons);
    // Nur has no lessons and Hadi is present; Wati teaches though her main role is homeroom teacher.
    ASSERT_EQ(absent.size(), 3);
    EXPECT_EQ(absent[0].teacherName, "Ani");
    ASSERT_EQ(absent[0].classes.size(), 2);
    EXPECT_EQ(absent[0].classes[0].className, "7A");
    // The number counts the teacher's own lessons of the day. Ani's 10:00 lesson is her second,
    // though it is the fourth distinct start among all the rows, so it cannot be compared with the
    // number from `currentPeriodOf`.
    EXPECT_EQ(absent[0].classes[0].jam, 1);
    EXPECT_EQ(absent[0].classes[1].jam, 2);
    EXPECT_EQ(absent[1].teacherName, "Wati");
    EXPECT_EQ(absent[2].teacherName, "Zainal");
}

// ---- Against the local backend ---------------------------------------------------------------------

// A small school: an officer on the Monday roster, one on the Tuesday roster only, a former officer
// who kept the role, the coordinator, a subject teacher with a Monday lesson, a homeroom teacher
// without lessons, the administrative officer, the foundation's member; two classes of two students.
const char* kSchoolSql = R"SQL(
INSERT INTO classes (id, name, grade) VALUES
  ('00000000-0000-0000-0000-0000000000a7', '7A', 7), ('00000000-0000-0000-0000-0000000000b7', 'Kelas Khusus', NULL);
INSERT INTO subjects (id, name, code) VALUES ('00000000-0000-0000-0000-00000000005b', 'Fikih', 'FIK');
INSERT INTO students (id, nis, full_name, class_id) VALUES
  ('00000000-0000-0000-0000-000000000501', '501', 'Ahmad', '00000000-0000-0000-0000-0000000000a7'),
  ('00000000-0000-0000-0000-000000000502', '502', 'Budi', '00000000-0000-0000-0000-0000000000a7'),
  ('00000000-0000-0000-0000-000000000503', '503', 'Citra', '00000000-0000-0000-0000-0000000000b7');
)SQL";

// Gives each test the school above together with eight staff members, and signed-in services to
// act as any of them. Tests compare exact row counts against this start, so a lesson, role or
// roster row added here changes the numbers expected in several of them.
class PiketServiceTest : public localbase::testing::LocalbaseTest {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        // The cap is read through the virtual `maxRows`, so a derived fixture can run the same
        // school with smaller replies by overriding that alone.
        localbase::testing::TestServerOptions o;
        o.maxRows = maxRows();
        o.setupSql = QString::fromUtf8(kSchoolSql);
        return o;
    }
    // The staff procedures answer at most one reply's rows: room for this school's eight.
    virtual int maxRows() const { return 8; }
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        TestServer& s = localbase();
        // After the name come the main role and, where given, the extra roles. "piket" is an extra
        // one here, which lets the tests treat holding the role and standing on the roster
        // separately.
        officer = ts::createStaff(s, "officer@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
        tuesday = ts::createStaff(s, "selasa@sekolah.test", "Rina Selasa", "guru_mapel", {"piket"});
        former = ts::createStaff(s, "former@sekolah.test", "Fajar Lama", "guru_mapel", {"piket"});
        coordinator = ts::createStaff(s, "kurikulum@sekolah.test", "Nurhayati", "kurikulum");
        teacher = ts::createStaff(s, "guru@sekolah.test", "Dedi Guru", "guru_mapel");
        homeroom = ts::createStaff(s, "wali@sekolah.test", "Siti Wali", "wali_kelas");
        office = ts::createStaff(s, "tu@sekolah.test", "Dewi TU", "tata_usaha");
        foundation = ts::createStaff(s, "yayasan@sekolah.test", "H. Syamsul", "yayasan");
        // `former` gets lessons but no roster row. Monday has the starts 07:30, shared by two
        // teachers, and 08:10, so two periods from three rows; Tuesday has one lesson at 09:00.
        // All are in 7A.
        s.db().exec(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1), ('%2', 2);"
                                   "INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time)"
                                   " VALUES ('00000000-0000-0000-0000-0000000000a7', "
                                   "'00000000-0000-0000-0000-00000000005b', '%3', 1, '07:30', '08:10'),"
                                   " ('00000000-0000-0000-0000-0000000000a7', "
                                   "'00000000-0000-0000-0000-00000000005b', '%4', 1, '07:30', '08:10'),"
                                   " ('00000000-0000-0000-0000-0000000000a7', "
                                   "'00000000-0000-0000-0000-00000000005b', '%4', 1, '08:10', '08:50'),"
                                   " ('00000000-0000-0000-0000-0000000000a7', "
                                   "'00000000-0000-0000-0000-00000000005b', '%3', 2, '09:00', '09:40');")
                        .arg(officer, tuesday, teacher, former));
    }
    void TearDown() override
    {
        // The clients must go first, while their server is still up.
        m_clients.clear();
        LocalbaseTest::TearDown();
    }
    // Signs in a new client on each call and returns a service working through it. The client is
    // held behind a pointer so that it keeps its address when the vector grows, and services from
    // earlier calls stay usable until `TearDown`.
    PiketService as(const char* email)
    {
        m_clients.push_back(ts::signedInClient(localbase(), m_sessions, QString::fromUtf8(email)));
        return PiketService(*m_clients.back());
    }
    // The client of the latest `as` call, for requests that skip the service. It needs at least
    // one such call before it, and another `as` changes which user it means.
    supabase::SupabaseClient& lastClient() { return *m_clients.back(); }
    // Reads one value without going through a signed-in client. It comes as text, hence the
    // comparisons with "1", "0" and "t".
    QString sql(const QString& text) { return localbase().db().scalar(text); }

    QString officer, tuesday, former, coordinator, teacher, homeroom, office, foundation;

private:
    // Declared before the clients that receive it, so it is destroyed after them.
    platform::MemoryCredentialStore m_sessions;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

TEST_F(PiketServiceTest, TheRosterKeepsOneRowPerDayAndItsRoleOutlivesTheRow)
{
    PiketService kurikulum = as("kurikulum@sekolah.test");
    ts::waitFor(kurikulum.addPiketSchedule(teacher, 3));
    ts::waitFor(kurikulum.addPiketSchedule(teacher, 3));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM piket_schedule WHERE user_id = '%1'").arg(teacher)), "1");
    EXPECT_EQ(
        sql(QStringLiteral("SELECT count(*) FROM user_roles WHERE user_id = '%1' AND role = 'piket'").arg(teacher)),
        "1");
    // The day is taken off but the role stays, which leaves the teacher in the position of
    // `former`. It also empties Wednesday again for the check on `hasSchedulesForDate` below.
    ts::waitFor(kurikulum.removePiketSchedule(teacher, 3));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM piket_schedule WHERE user_id = '%1'").arg(teacher)), "0");
    EXPECT_EQ(
        sql(QStringLiteral("SELECT count(*) FROM user_roles WHERE user_id = '%1' AND role = 'piket'").arg(teacher)),
        "1");

    const QList<PiketScheduleModel> monday = ts::waitFor(kurikulum.getPiketSchedule(1));
    ASSERT_EQ(monday.size(), 1);
    EXPECT_EQ(monday[0].fullName, "Agus Salim");
    EXPECT_EQ(ts::waitFor(kurikulum.getPiketOfficerNames(kMonday)), QStringList{"Agus Salim"});
    EXPECT_EQ(ts::waitFor(kurikulum.getPiketDutyIdsForDate(kTuesday)), QSet<QString>{tuesday});
    // The roster repeats weekly: 12 January is a Monday too, so the row for day 1 covers it.
    EXPECT_TRUE(ts::waitFor(kurikulum.isUserScheduledForPiket(officer, kMonday.addDays(7))));
    EXPECT_FALSE(ts::waitFor(kurikulum.isUserScheduledForPiket(officer, kTuesday)));
    // Wednesday has neither roster nor lessons; Sunday gets a roster row.
    EXPECT_FALSE(ts::waitFor(kurikulum.hasSchedulesForDate(kMonday.addDays(2))));
    EXPECT_TRUE(ts::waitFor(kurikulum.hasSchedulesForDate(kTuesday)));
    // Sunday is day 7, and six days after the Monday is 11 January, a Sunday. It has no lesson, so
    // the roster row alone makes the answer true.
    ts::waitFor(kurikulum.addPiketSchedule(teacher, 7));
    EXPECT_TRUE(ts::waitFor(kurikulum.hasSchedulesForDate(kMonday.addDays(6))));

    // Only the administrator and the coordinator put people on the roster or give the role.
    PiketService duty = as("officer@sekolah.test");
    EXPECT_TRUE(outcome(duty.addPiketSchedule(homeroom, 4)).startsWith("Exception: Gagal menyimpan data: "));
    // Asks the database directly, so the refusal does not depend on the service's own steps. The
    // first twelve characters of "Akses ditolak" are compared.
    EXPECT_EQ(outcome(lastClient().rpc("ensure_piket_role", {{"p_user_id", homeroom}}).execute()).left(12),
              "Akses ditola");
    EXPECT_EQ(
        sql(QStringLiteral("SELECT count(*) FROM user_roles WHERE user_id = '%1' AND role = 'piket'").arg(homeroom)),
        "0");
}

TEST_F(PiketServiceTest, TheStaffListFallsBackToTheUsersTableWhenTheProcedureFails)
{
    PiketService service = as("officer@sekolah.test");
    const QList<UserModel> listed = ts::waitFor(service.getTeachers());
    // Seven of the eight staff: the foundation's member is left out.
    EXPECT_EQ(listed.size(), 7);
    EXPECT_EQ(listed.first().fullName, "Agus Salim"); // the procedure's own order, by name ascending
    // Taking the right to execute away makes the procedure fail for this user. The next read must
    // then give seven people from the table, and the opposite order shows which of the two ways
    // answered.
    localbase().db().exec("REVOKE EXECUTE ON FUNCTION public.get_all_teachers_for_piket() FROM authenticated");
    const QList<UserModel> fallback = ts::waitFor(service.getTeachers());
    ASSERT_EQ(fallback.size(), 7);
    EXPECT_EQ(fallback.first().fullName, "Siti Wali"); // by name, descending
    for (const UserModel& u : fallback)
        EXPECT_NE(u.role, "yayasan");
    EXPECT_EQ(ts::waitFor(service.getUserIdsWithRole()), (QSet<QString>{officer, tuesday, former}));
    // Here a failure gives an empty set and no exception, so the caller sees the same answer as
    // for a role nobody has.
    localbase().db().exec("REVOKE EXECUTE ON FUNCTION public.get_users_by_role(text) FROM authenticated");
    EXPECT_TRUE(ts::waitFor(service.getUserIdsWithRole()).isEmpty());
}

TEST_F(PiketServiceTest, NotesAndDraftsOfTheOfficerOnDuty)
{
    PiketService duty = as("officer@sekolah.test");
    ts::waitFor(duty.createNote(kMonday, "Gerbang dibuka 06.30", officer));
    ts::waitFor(duty.createNote(kMonday, "Dua kelas tanpa guru", officer));
    QList<PiketNoteModel> notes = ts::waitFor(duty.getNotesByDate(kMonday));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].note, "Dua kelas tanpa guru"); // newest first
    EXPECT_EQ(notes[0].authorName, "Agus Salim");
    // The list is newest first, so index 1 is the note about the gate, written first. The text
    // comes before the id in this call, and both are strings.
    ts::waitFor(duty.updateNote("Gerbang dibuka 06.15", notes[1].id));
    EXPECT_TRUE(ts::waitFor(duty.getNotesByDate(kTuesday)).isEmpty());
    EXPECT_FALSE(ts::waitFor(duty.getDraftByDate(kMonday)));

    ts::waitFor(duty.saveDraft(kMonday, officer, "Aman", std::nullopt, "Hujan deras"));
    // A second save for the date replaces the first as a whole: the status and remark change, and
    // the additional note "Hujan deras" is cleared by the empty argument rather than kept.
    ts::waitFor(duty.saveDraft(kMonday, officer, "Kurang Kondusif", "Listrik padam", std::nullopt));
    const std::optional<PiketReportDraftModel> draft = ts::waitFor(duty.getDraftByDate(kMonday));
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->kegiatanStatus, "Kurang Kondusif");
    EXPECT_EQ(draft->kegiatanCatatan, "Listrik padam");
    EXPECT_FALSE(draft->catatanTambahan);
    EXPECT_EQ(draft->authorName, "Agus Salim");
    EXPECT_EQ(sql("SELECT count(*) FROM piket_report_drafts"), "1");
    // The save time is the database's own moment.
    EXPECT_EQ(sql("SELECT abs(extract(epoch FROM updated_at - now())) < 60 FROM piket_report_drafts"), "t");

    // Another's note: no menu on screen, and the database refuses the change and the removal.
    PiketService other = as("selasa@sekolah.test");
    // Reading is open to an officer of another day. The list is fetched again, so index 1 carries
    // the edited text and index 0 is still the later note.
    notes = ts::waitFor(other.getNotesByDate(kMonday));
    EXPECT_EQ(notes[1].note, "Gerbang dibuka 06.15");
    EXPECT_TRUE(outcome(other.updateNote("diubah", notes[0].id)).startsWith("Exception: Gagal mengubah catatan: "));
    EXPECT_TRUE(outcome(other.deleteNote(notes[0].id)).startsWith("Exception: Gagal menghapus catatan: "));
    ts::waitFor(duty.deleteNote(notes[0].id));
    EXPECT_EQ(sql("SELECT count(*) FROM piket_notes"), "1");
}

// Who may write the duty teacher's rows of Monday 5 January 2026.
TEST_F(PiketServiceTest, TheDatabaseAdmitsOnlyTheOfficerOnTheRosterOfTheDatesWeekday)
{
    // Written straight into the table, since the service refuses new notes from all three authors.
    localbase().db().exec(QStringLiteral("INSERT INTO piket_notes (id, user_id, note_date, note) VALUES "
                                         "('00000000-0000-0000-0000-0000000000e1', '%1', '2026-01-05', 'a'), "
                                         "('00000000-0000-0000-0000-0000000000e2', '%2', '2026-01-05', 'b'), "
                                         "('00000000-0000-0000-0000-0000000000e3', '%3', '2026-01-05', 'c')")
                              .arg(tuesday, former, coordinator));
    struct Case {
        const char* email;
        const char* ownNote; // the caller's own note of Monday, or ""
        bool notes, draft, attendance;
    };
    // The coordinator may write teacher attendance without standing on the roster, but notes and
    // drafts are refused even to that role.
    const Case cases[] = {
        {"officer@sekolah.test", "", true, true, true},                                       // on Monday's roster
        {"selasa@sekolah.test", "00000000-0000-0000-0000-0000000000e1", false, false, false}, // Tuesday only
        {"former@sekolah.test", "00000000-0000-0000-0000-0000000000e2", false, false, false}, // kept the role
        {"kurikulum@sekolah.test", "00000000-0000-0000-0000-0000000000e3", false, false, true},
        {"guru@sekolah.test", "", false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        // A new status each time, so that every admitted write changes the row.
        const QString status = ++n % 2 ? QStringLiteral("sakit") : QStringLiteral("izin");
        PiketService service = as(c.email);
        const QString self = sql(QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(c.email));
        EXPECT_EQ(outcome(service.createNote(kMonday, "catatan", self)) == "ok", c.notes);
        EXPECT_EQ(outcome(service.saveDraft(kMonday, self, "Aman", std::nullopt, std::nullopt)) == "ok", c.draft);
        // The same homeroom teacher is written each time, so the officer's call creates the row
        // and the coordinator's later one changes it from "sakit" to "izin".
        const QString written = outcome(service.upsertTeacherAttendance(kMonday, std::nullopt, status, homeroom, self));
        EXPECT_EQ(written == "ok", c.attendance) << written.toStdString();
        if (!c.attendance)
            EXPECT_EQ(written, "Exception: Gagal menyimpan data: Akses ditolak");
        // Being the author is not enough. These notes belong to the caller, and changing or
        // removing them still needs a place on Monday's roster.
        if (*c.ownNote) {
            EXPECT_NE(outcome(service.updateNote("ubah", c.ownNote)), "ok");
            EXPECT_NE(outcome(service.deleteNote(c.ownNote)), "ok");
        }
        // Whoever may not write one attendance row may not generate the day's rows either.
        if (!c.attendance)
            EXPECT_NE(outcome(service.generateTeacherAttendance(kMonday, self)), "ok");
    }
    // The officer writes Tuesday's rows of nobody: off that weekday's roster.
    PiketService duty = as("officer@sekolah.test");
    // The roster is checked against the weekday of the row's date, so the officer admitted for
    // Monday above is refused for Tuesday.
    EXPECT_NE(outcome(duty.createNote(kTuesday, "x", officer)), "ok");
    EXPECT_NE(outcome(duty.upsertTeacherAttendance(kTuesday, std::nullopt, "hadir", homeroom, officer)), "ok");
    EXPECT_EQ(sql("SELECT count(*) FROM piket_notes WHERE note_date = '2026-01-06'"), "0");
    // The updater is the session's user, whatever the call names.
    EXPECT_EQ(sql(QStringLiteral("SELECT updated_by = '%1' FROM teacher_attendance WHERE teacher_id = '%2'")
                      .arg(coordinator, homeroom)),
              "t");
}

TEST_F(PiketServiceTest, GenerationCreatesEachMissingRowOnceAndLeavesRowsThatExist)
{
    // The subject teacher was recorded sick before the generation; the homeroom teacher has no
    // lesson on Monday and no duty role.
    localbase().db().exec(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status, notes) "
                                         "VALUES ('%1', '2026-01-05', 'sakit', 'Demam')")
                              .arg(teacher));
    PiketService first = as("officer@sekolah.test");
    PiketService second = as("officer@sekolah.test");
    // Both runs are awaited together, and each answers the number of rows it created. The sum is
    // checked rather than the parts, because which run creates which row depends on timing; a row
    // counted by both would push it above 4.
    const auto [a, b] = ts::waitFor(toolkit::whenAll(first.generateTeacherAttendance(kMonday, officer),
                                                     second.generateTeacherAttendance(kMonday, officer)));
    // Expected: the three holders of "piket" (one of them teaching on Monday) and the administrative
    // officer (an always-expected role): 4 rows beside the subject teacher's.
    EXPECT_EQ(a + b, 4);
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance WHERE date = '2026-01-05'"), "5");
    EXPECT_EQ(sql(QStringLiteral("SELECT status || '/' || notes FROM teacher_attendance WHERE teacher_id = '%1'")
                      .arg(teacher)),
              "sakit/Demam");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM teacher_attendance WHERE teacher_id IN ('%1', '%2')")
                      .arg(homeroom, foundation)),
              "0");
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance WHERE date = '2026-01-05' AND status = 'hadir' "
                  "AND notes IS NULL"),
              "4");
    EXPECT_EQ(ts::waitFor(first.generateTeacherAttendance(kMonday, officer)), 0);

    // A lesson on Monday brings the homeroom teacher in; the foundation's member never comes, even
    // with a lesson and the duty role.
    localbase().db().exec(
        QStringLiteral("INSERT INTO user_roles (user_id, role) VALUES ('%2', 'piket');"
                       "UPDATE schedules SET teacher_id = '%1' WHERE teacher_id = '%3' AND start_time = '08:10';"
                       "INSERT INTO schedules (class_id, teacher_id, day, start_time, end_time, activity)"
                       " VALUES ('00000000-0000-0000-0000-0000000000b7', '%2', 1, '07:30', '08:10', 'Upacara')")
            .arg(homeroom, foundation, former));
    // Only the homeroom teacher is new. `former` lost the 08:10 lesson but already has a row, and
    // the foundation's member stays out.
    EXPECT_EQ(ts::waitFor(first.generateTeacherAttendance(kMonday, officer)), 1);
    EXPECT_EQ(sql(QStringLiteral("SELECT status FROM teacher_attendance WHERE teacher_id = '%1'").arg(homeroom)),
              "hadir");
    // This read reports the plain timetable and includes the foundation's member, so the exclusion
    // is made by the generation and not here. `former` is still in it through the 07:30 lesson.
    EXPECT_EQ(ts::waitFor(first.getTeacherIdsWithScheduleForDay(1)),
              (QSet<QString>{teacher, former, homeroom, foundation}));
}

// The same school behind a reply cap of two rows, so that every read of the day must page.
class PiketSchoolDayTest : public PiketServiceTest {
protected:
    // Below Monday's four lessons and the three attendance rows of the test that follows, so a
    // read that stopped after one reply would lose some.
    int maxRows() const override { return 2; }
};

TEST_F(PiketSchoolDayTest, TheSchoolDayReadsEveryRowAndGroupsThemByThePresentClass)
{
    // Ahmad missed lessons 2 and 3 by his period rows and lesson 3 by his day row; the class's two
    // lessons at 07:30 are one period. Citra's day row still names 7A, but she is now in the class
    // without a grade. Budi came late ("hadir_mulai").
    TestServer& s = localbase();
    // The new lesson gives Monday three distinct starts: 07:30, 08:10 and 08:50, numbered 1 to 3.
    // Ahmad's period rows cover the two lessons of `former`, present at 07:30 and absent at 08:10,
    // and his day row lists 3 in `ht_jams`.
    s.db().exec(
        QStringLiteral(
            "INSERT INTO schedules (id, class_id, teacher_id, day, start_time, end_time) VALUES "
            "('00000000-0000-0000-0000-0000000000c3', '00000000-0000-0000-0000-0000000000a7', '%1', 1, '08:50', '09:30');"
            "INSERT INTO attendance (student_id, class_id, date, status, ht_jams) VALUES "
            "('00000000-0000-0000-0000-000000000501', '00000000-0000-0000-0000-0000000000a7', '2026-01-05', "
            "'hadir_tidak_lengkap', '{3}'),"
            "('00000000-0000-0000-0000-000000000502', '00000000-0000-0000-0000-0000000000a7', '2026-01-05', 'hadir_mulai', NULL),"
            "('00000000-0000-0000-0000-000000000503', '00000000-0000-0000-0000-0000000000a7', '2026-01-05', 'izin', NULL);"
            "INSERT INTO student_period_attendance (student_id, schedule_id, date, status)"
            " SELECT '00000000-0000-0000-0000-000000000501', id, '2026-01-05', CASE WHEN start_time = '07:30' THEN 'hadir' ELSE 'absen' END"
            "   FROM schedules WHERE day = 1 AND teacher_id = '%2';"
            "INSERT INTO student_period_attendance (student_id, schedule_id, date, status)"
            " SELECT '00000000-0000-0000-0000-000000000502', id, '2026-01-05', 'absen' FROM schedules WHERE day = 2;")
            .arg(teacher, former));
    PiketService duty = as("officer@sekolah.test");
    const QMap<QString, QList<int>> missed = ts::waitFor(duty.getMissingTimesByStudent(kMonday));
    // 2 comes from the period row of 08:10 and 3 from `ht_jams`; the two sources are merged into
    // one list.
    EXPECT_EQ(missed.value("00000000-0000-0000-0000-000000000501"), (QList<int>{2, 3}));
    // Budi's period row names a Tuesday lesson: its start time has no number on Monday.
    EXPECT_FALSE(missed.contains("00000000-0000-0000-0000-000000000502"));

    const QList<ClassAttendanceReport> report = ts::waitFor(duty.getStudentAttendanceForReport(kMonday));
    ASSERT_EQ(report.size(), 2);
    EXPECT_EQ(report[0].className, "7A");
    // Budi is in 7A as well, but "hadir_mulai" counts as present, and present students are not
    // listed.
    ASSERT_EQ(report[0].students.size(), 1);
    EXPECT_EQ(report[0].students[0].name, "Ahmad");
    EXPECT_EQ(report[0].students[0].code, "HT");
    EXPECT_EQ(report[1].className, "Kelas Khusus");
    // The class has a null grade and no digits in its name, hence 99 and the level for the rest.
    EXPECT_EQ(report[1].grade, 99);
    EXPECT_EQ(report[1].jenjang(), "Lainnya");
    ASSERT_EQ(report[1].students.size(), 1);
    EXPECT_EQ(report[1].students[0].code, "I");

    const QMap<QString, int> counts =
        ts::waitFor(duty.getStudentAttendanceSummary("00000000-0000-0000-0000-0000000000a7", kMonday));
    EXPECT_EQ(counts.value("hadir"), 1);
    EXPECT_EQ(counts.value("hadir_tidak_lengkap"), 1);
    EXPECT_EQ(counts.value("izin"), 0); // Citra counts in her present class
    const QList<ClassModel> classes = ts::waitFor(duty.getClasses());
    EXPECT_EQ(classes.last().name, "Kelas Khusus");

    // The homeroom teacher is recorded away too but has no lesson on Monday, so the subject
    // teacher is the one expected in the list of classes without their teacher.
    s.db().exec(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES "
                               "('%1', '2026-01-05', 'izin', 'Rapat dinas'), ('%2', '2026-01-05', 'sakit', NULL)")
                    .arg(teacher, homeroom));
    const QList<AbsentTeacher> absent = ts::waitFor(duty.getAbsentGuruMapelClasses(kMonday));
    ASSERT_EQ(absent.size(), 1);
    EXPECT_EQ(absent[0].teacherName, "Dedi Guru");
    EXPECT_EQ(absent[0].classes.size(), 2);
    EXPECT_EQ(absent[0].classes[1].startTime, "08:50:00");
    const QHash<QString, QString> statuses = ts::waitFor(duty.getTeacherAttendanceStatusMap(kMonday));
    // Notes are added in brackets; without any the status stands alone, as below.
    EXPECT_EQ(statuses.value(teacher), "izin (Rapat dinas)");
    EXPECT_EQ(statuses.value(homeroom), "sakit");
}

} // namespace

namespace {

TEST_F(PiketServiceTest, TheLiveBoardReadsTodaysTimetableByTheSchoolsClock)
{
    // Today (Western Indonesian Time) 7A has a lesson all day, and the other class an activity that
    // ended at 00:02; 7A's teacher is recorded sick today.
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time, activity) VALUES"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%1', %2,"
            "  '00:00', '23:59', NULL),"
            " ('00000000-0000-0000-0000-0000000000b7', NULL, NULL, %2, '00:01', '00:02', 'Apel');"
            "INSERT INTO teacher_attendance (teacher_id, date, status, notes)"
            " VALUES ('%1', (now() AT TIME ZONE 'Asia/Jakarta')::date, 'sakit', 'Demam')")
            .arg(teacher)
            .arg(wibWeekday()));
    PiketService duty = as("officer@sekolah.test");
    const QList<ScheduleModel> today = ts::waitFor(duty.getTodaySchedules());
    // A lower bound, because on a Monday or Tuesday the fixture's own lessons are read as well.
    ASSERT_GE(today.size(), 2);
    // Rows come latest start first, so the lesson from midnight is last.
    EXPECT_EQ(today.last().startTime, "00:00:00");
    const std::optional<CurrentPeriod> period = ts::waitFor(duty.getCurrentPeriodInfo());
    // Up to and including 00:02:00 the other class's activity can still be running, which would
    // change the period and the board. The checks on both are therefore made after that second.
    if (wibNowFormatted() > QLatin1String("00:02:00")) {
        ASSERT_TRUE(period);
        EXPECT_EQ(period->label(), "Jam Ke-1 | 00:00 - 23:59");
        const QList<LiveClassEntry> board = ts::waitFor(duty.getAllClassesCurrentPeriodInfo());
        ASSERT_EQ(board.size(), 2);
        EXPECT_EQ(board[0].className, "7A");
        EXPECT_TRUE(board[0].hasSchedule);
        EXPECT_EQ(board[0].subjectName, "Fikih");
        EXPECT_EQ(board[0].teacherName, "Dedi Guru");
        EXPECT_EQ(board[0].teacherStatus, "sakit (Demam)");
        // The class stays on the board after its activity has ended, marked as having no lesson.
        EXPECT_FALSE(board[1].hasSchedule);
    }
}

} // namespace
