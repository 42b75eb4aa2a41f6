// The headmaster's and the reporting data services against the demo school on the local backend:
// the dashboard's exact counts and cash balance, the attendance percentage, the staff list with
// the teachers who hold a teaching role only beside another, month windows that keep the last
// second of the month and read in the device's zone, the notes on teachers as each role that
// keeps them (and the subject teacher the database refuses), and the reporting reads as the roles
// whose screens use them.
#include "helpers/month_window.h"
#include "services/kepala_madrasah_service.h"
#include "services/reporting_service.h"

#include "app_support/app_client.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "prayer_fixture.h"
#include "support/async.h"
#include "support/time_zone.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

// These addresses serve both as sign-in names and as the key by which the SQL below finds a user's
// id, so they must match the accounts of the demo school.
const QString kHeadmaster = QStringLiteral("kepalamadrasah@demo.wiramani.id");
const QString kCoordinator = QStringLiteral("kurikulum@demo.wiramani.id");
const QString kCounsellor = QStringLiteral("bk@demo.wiramani.id");
const QString kAdmin = QStringLiteral("admin@demo.wiramani.id");
const QString kSubjectTeacher = QStringLiteral("gurumapel@demo.wiramani.id");
const QString kFoundation = QStringLiteral("yayasan@demo.wiramani.id");
const QString kBoardingHead = QStringLiteral("kepalaasrama@demo.wiramani.id");
const QString kStudentAffairs = QStringLiteral("kesiswaan@demo.wiramani.id");
const QString kOffice = QStringLiteral("tatausaha@demo.wiramani.id");
// The device's today: the services take their dates from the device clock.
const QString kToday = QStringLiteral("'%1'::date").arg(QDate::currentDate().toString(Qt::ISODate));

// Runs a task to its end and turns the result into text that can be compared: "ok" on success,
// otherwise the message of the exception. The task's own value is dropped, so this suits calls
// where only success or the kind of failure matters.
template <typename T> QString outcome(QCoro::Task<T> task)
{
    try {
        ts::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

// Fixture for the service tests. Tests that change data work on localbase(), and those that only
// read use sharedLocalbase(). A new test that writes must not take the shared one, since its
// changes would reach the other tests there. Several accounts can be signed in at once, each
// through its own client.
class MonitoringServiceTest : public localbase::testing::LocalbaseTest {
protected:
    // The demo school behind a small reply cap, so that whole-table reads must page.
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o = ts::demoSchoolOptions();
        // The school has more than 250 students, as the dashboard test asserts, so a read that
        // relied on a single reply would come back short and fail the comparisons with the
        // database's own counts.
        o.maxRows = 250;
        return o;
    }
    void TearDown() override
    {
        // The clients go first, while the server they talk to and the fixture's base are still in
        // place.
        m_clients.clear();
        LocalbaseTest::TearDown();
    }
    // A client of `server` signed in as the demo account `email` (none for an empty one).
    supabase::SupabaseClient& clientAs(TestServer& server, const QString& email)
    {
        supabase::SupabaseClientOptions o;
        // All clients of a test point at this one store, which is declared before m_clients and so
        // outlives them, members being destroyed in reverse order. Persisting is switched off
        // because several accounts are signed in side by side.
        o.sessionStore = &m_sessionStore;
        o.persistSession = false;
        // The page size stays below the reply cap of 250, so a full page is never cut by the
        // server. Raising it above the cap would change what the paging tests exercise.
        o.fetchAllPageSize = 100;
        auto client = std::make_unique<supabase::SupabaseClient>(server.endpoint(), server.anonKey(), o);
        // The client's start-up has to finish before the sign-in begins.
        ts::waitFor(client->auth().ready());
        if (!email.isEmpty()) {
            // Local copies are made because the call takes its strings by move and `email` is a
            // const reference that callers use again.
            QString login = email;
            QString password = QString::fromLatin1(ts::kDemoPassword);
            ts::waitFor(client->auth().signInWithPassword(std::move(login), std::move(password)));
        }
        // The vector owns the clients through pointers, so the reference returned here stays valid
        // when later calls make the vector grow. It ends at TearDown.
        m_clients.push_back(std::move(client));
        return *m_clients.back();
    }
    // Asks the database directly for the expected number, past the service under test. Text that
    // is not a number converts to 0, so a comparison with 0 says less than one with a positive
    // count.
    static qint64 count(TestServer& server, const QString& sql) { return server.db().scalar(sql).toLongLong(); }

private:
    platform::MemoryCredentialStore m_sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

// ---- The headmaster's dashboard figures --------------------------------------------------------

TEST_F(MonitoringServiceTest, TheNineCountsAndTheCashBalanceAreTheSchoolsOwn)
{
    TestServer& server = localbase();
    // Today: two present, one arriving late and one ill, so only "hadir" counts as present.
    server.db().exec(
        QStringLiteral(
            "DELETE FROM attendance WHERE date = %1;"
            "INSERT INTO attendance (student_id, class_id, date, status)"
            " SELECT s.id, s.class_id, %1, (ARRAY['hadir','hadir','hadir_mulai','sakit'])[k]"
            "   FROM (SELECT s.*, row_number() OVER (ORDER BY nis) AS k FROM students s) s WHERE k <= 4;"
            "DELETE FROM class_cash;"
            "INSERT INTO class_cash (class_id, date, type, amount)"
            " SELECT id, %1, t.type, t.amount FROM classes,"
            "   (VALUES ('pemasukan', 100000), ('pengeluaran', 30000), ('pemasukan', 5000)) AS t(type, amount)"
            "  WHERE name = '7A';")
            .arg(kToday));
    KepalaMadrasahService service(clientAs(server, kHeadmaster));
    const KmDashboardStats stats = ts::waitFor(service.getDashboardStats());

    // The first day of the month of kToday. Using the same fixed day for the inserted rows and for
    // the expected counts keeps both on one date even if midnight passes during the run.
    const QString monthStart = QStringLiteral("date_trunc('month', %1)::date").arg(kToday);
    EXPECT_EQ(stats.totalStudents, count(server, "SELECT count(*) FROM students"));
    EXPECT_EQ(stats.totalUsers, count(server, "SELECT count(*) FROM users"));
    // Students 1 to 4 by NIS get the four statuses in turn. The two "hadir" count as present,
    // while "hadir_mulai" and "sakit" only enter the total, which gives 2 of 4 and so 50 percent.
    EXPECT_EQ(stats.hadirToday, 2);
    EXPECT_EQ(stats.totalToday, 4);
    EXPECT_EQ(stats.attendancePercent(), 50);
    EXPECT_EQ(stats.permissionMenunggu,
              count(server, "SELECT count(*) FROM permission_requests WHERE status = 'menunggu'"));
    EXPECT_EQ(stats.assetCount, count(server, "SELECT count(*) FROM class_assets"));
    EXPECT_EQ(stats.memorizationMonth,
              count(server, QStringLiteral("SELECT count(*) FROM memorizations WHERE date >= %1").arg(monthStart)));
    EXPECT_EQ(stats.achievementCount, count(server, "SELECT count(*) FROM student_records WHERE type = 'prestasi'"));
    EXPECT_EQ(stats.teacherAttendanceToday,
              count(server, QStringLiteral("SELECT count(*) FROM teacher_attendance WHERE date = %1").arg(kToday)));
    // Income less spending over the three inserted rows: 100000 - 30000 + 5000 = 75000. The older
    // cash rows were deleted first, so nothing else enters the sum.
    EXPECT_EQ(stats.cashBalance, 75000);
    EXPECT_GT(stats.totalStudents, 250); // counted, not read: past the reply cap
}

TEST(KmDashboardStatsTest, AttendancePercentRoundsHalvesUpAndNeverDividesByZero)
{
    struct Case {
        qint64 present, total;
        int percent;
    };
    // The pairs pin the rounding: 2 of 3 is 66.7 and gives 67, 1 of 3 is 33.3 and gives 33, and 1
    // of 8 is exactly 12.5 and must give 13, where rounding halves to even would give 12. With no
    // rows at all the result is 0.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 3, 67}, Case{1, 8, 13}, Case{1, 3, 33}, Case{5, 5, 100}}) {
        KmDashboardStats stats;
        stats.hadirToday = c.present;
        stats.totalToday = c.total;
        EXPECT_EQ(stats.attendancePercent(), c.percent) << c.present << "/" << c.total;
    }
}

TEST_F(MonitoringServiceTest, TheStaffListHoldsEveryTeacherOnceUnderOneTeachingRole)
{
    TestServer& server = localbase();
    // The headmaster also teaches a subject; a homeroom teacher also does duty; the homeroom
    // teacher of 12B gives up his class.
    server.db().exec(
        QStringLiteral(
            "INSERT INTO user_roles (user_id, role) SELECT id, 'guru_mapel' FROM users WHERE email = '%1';"
            "INSERT INTO user_roles (user_id, role) SELECT id, 'piket' FROM users WHERE email = 'walikelas@demo.wiramani.id';"
            "UPDATE classes SET wali_kelas_id = NULL WHERE name = '12B';")
            .arg(kHeadmaster));
    KepalaMadrasahService service(clientAs(server, kHeadmaster));
    const QList<KmTeacher> teachers = ts::waitFor(service.getTeachers());

    QSet<QString> ids;
    for (const KmTeacher& t : teachers) {
        // A person with several roles has several rows in user_roles, so a list built by a plain
        // join would repeat them. The id may turn up once only.
        EXPECT_FALSE(ids.contains(t.id)) << t.fullName.value_or("").toStdString();
        ids.insert(t.id);
        EXPECT_TRUE(KepalaMadrasahService::teachingRoles().contains(t.role));
        // A class name is present exactly for homeroom teachers. One who leads no class still has
        // the field set, but to an empty text, which is not the same as std::nullopt.
        EXPECT_EQ(t.className.has_value(), t.role == QStringLiteral("wali_kelas"));
    }
    for (qsizetype i = 1; i < teachers.size(); ++i) {
        const KmTeacher& a = teachers[i - 1];
        const KmTeacher& b = teachers[i];
        // The list is ordered by role and then by name without regard to case. Equal names are
        // allowed, so the comparison is not strict.
        EXPECT_TRUE(a.role < b.role
                    || (a.role == b.role && a.fullName.value_or("").toLower() <= b.fullName.value_or("").toLower()));
    }
    // Looks a teacher up by full name and returns a pointer into `teachers`, which must therefore
    // stay unchanged while the pointer is used. An entry without a name matches nothing.
    auto find = [&](const QString& name) -> const KmTeacher* {
        for (const KmTeacher& t : teachers)
            if (t.fullName == name)
                return &t;
        return nullptr;
    };
    struct Expected {
        const char* name;
        const char* role;
        std::optional<QString> className;
    };
    // Each line covers one way of choosing the role. The headmaster appears only through the
    // "guru_mapel" role inserted above, Siti Aminah keeps "wali_kelas" although "piket" was added,
    // and Taufik Ismail has an empty class because 12B lost its teacher.
    const Expected expected[] = {
        {"H. Abdul Karim Nasution", "guru_mapel", std::nullopt}, // headmaster by main role
        {"Siti Aminah", "wali_kelas", QStringLiteral("7A")},     // keeps the main role over "piket"
        {"Yusuf Hasibuan", "guru_mapel", std::nullopt},          // main role first of three
        {"Taufik Ismail", "wali_kelas", QString()},              // leads no class
        {"Nurhayati Siregar", "kurikulum", std::nullopt},
    };
    for (const Expected& e : expected) {
        const KmTeacher* t = find(QString::fromUtf8(e.name));
        ASSERT_NE(t, nullptr) << e.name;
        EXPECT_EQ(t->role, QString::fromLatin1(e.role)) << e.name;
        EXPECT_EQ(t->className, e.className) << e.name;
    }
    // Staff of no teaching role are left out.
    for (const char* name : {"Rina Marlina", "Dewi Sartika", "Rahmat Hidayat", "H. Syamsul Bahri"})
        EXPECT_EQ(find(QString::fromUtf8(name)), nullptr) << name;
}

// The two tables get opposite orders on purpose: among records the lowest id is the newest, among
// memorizations the highest. A service that sorted by id in one fixed direction, or not at all,
// could not satisfy both comparisons.
TEST_F(MonitoringServiceTest, RecentListsAreTheFiveNewest)
{
    TestServer& server = localbase();
    // Creation times a minute apart, so that "newest" has one answer.
    server.db().exec(QStringLiteral(
        "UPDATE student_records r SET created_at = now() - k * interval '1 minute'"
        "  FROM (SELECT id, row_number() OVER (ORDER BY id) AS k FROM student_records) o WHERE o.id = r.id;"
        "UPDATE memorizations m SET created_at = now() - k * interval '1 minute'"
        "  FROM (SELECT id, row_number() OVER (ORDER BY id DESC) AS k FROM memorizations) o WHERE o.id = m.id;"));
    KepalaMadrasahService service(clientAs(server, kHeadmaster));
    // Reads the first column of a query in row order. The lists are compared as sequences, so the
    // order is checked together with the contents.
    auto ids = [&](const QString& sql) {
        QStringList list;
        for (const QStringList& row : server.db().query(sql))
            list << row.value(0);
        return list;
    };
    QStringList achievements, memorizations;
    for (const StudentRecordModel& r : ts::waitFor(service.getRecentAchievements())) {
        achievements << r.id;
        EXPECT_TRUE(r.studentName.has_value());
    }
    for (const MemorizationModel& m : ts::waitFor(service.getRecentMemorizations())) {
        memorizations << m.id;
        EXPECT_TRUE(m.studentName.has_value());
    }
    // The type filter applies before the limit: these are the five newest achievements, not the
    // achievements among the five newest records.
    EXPECT_EQ(achievements,
              ids("SELECT id FROM student_records WHERE type = 'prestasi' ORDER BY created_at DESC LIMIT 5"));
    EXPECT_EQ(memorizations, ids("SELECT id FROM memorizations ORDER BY created_at DESC LIMIT 5"));
    // Makes sure the demo school really fills the list; with fewer rows the limit would not be
    // tested.
    EXPECT_EQ(achievements.size(), 5);
}

// ---- Month windows -----------------------------------------------------------------------------------

TEST(MonthWindowTest, TheMonthRunsFromItsFirstMidnightUpToTheNextOnesInTheDevicesZone)
{
    struct Case {
        int year, month;
        const char* first;
        const char* last;
        QDate next;
    };
    // The three months are a February of 29 days, one of 28, and a December whose end falls in the
    // next year: for 2025-12 the window ends before 2026-01-01.
    for (const Case& c : {Case{2024, 2, "2024-02-01", "2024-02-29", QDate(2024, 3, 1)},
                          Case{2023, 2, "2023-02-01", "2023-02-28", QDate(2023, 3, 1)},
                          Case{2025, 12, "2025-12-01", "2025-12-31", QDate(2026, 1, 1)}}) {
        const MonthWindow w = MonthWindow::of(c.year, c.month);
        EXPECT_EQ(w.firstDayText(), QString::fromLatin1(c.first));
        EXPECT_EQ(w.lastDayText(), QString::fromLatin1(c.last));
        // Each text reads back as the local midnight it stands for, whatever zone reads it.
        EXPECT_EQ(QDateTime::fromString(w.startText(), Qt::ISODate), QDateTime(QDate(c.year, c.month, 1), QTime(0, 0)));
        EXPECT_EQ(QDateTime::fromString(w.endBeforeText(), Qt::ISODate), QDateTime(c.next, QTime(0, 0)));
        // The text must end in a numeric offset such as -03:00. Without one the database would
        // read the time in its own zone and move the window by the difference between the two.
        EXPECT_TRUE(w.startText().contains(QRegularExpression(QStringLiteral("[+-]\\d\\d:\\d\\d$"))))
            << w.startText().toStdString();
    }
}

TEST_F(MonitoringServiceTest, MonthlyPermissionsKeepTheFirstAndLastMomentsOfTheMonthAndNothingBeyond)
{
    // A device ten hours behind the school's database: the window must travel with its offset.
    ts::ScopedTimeZone zone("America/Sao_Paulo");
    TestServer& server = localbase();
    // Departures in the device's local time: inside are 00:30 on the first and 23:59:59.5 on the
    // last day; outside are the half second before and the first moment after.
    struct Departure {
        QDateTime at;
        bool inside;
    };
    // São Paulo is three hours behind UTC, so the third departure is 02:59:59.5 UTC on 1 February,
    // already February in the database's zone. A window without its offset would let it in, and
    // would lose the second one, which by then is in March there.
    const Departure departures[] = {
        {QDateTime(QDate(2024, 2, 1), QTime(0, 30)), true},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 500)), true},
        {QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 500)), false},
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), false},
    };
    server.db().exec(QStringLiteral("DELETE FROM permission_requests;"));
    int k = 0;
    for (const Departure& d : departures) {
        // Milliseconds are kept because two departures lie half a second from the month's edge;
        // whole seconds would blur the case. The UTC form carries its own zone mark, so the insert
        // does not depend on the database's setting.
        const QString at = d.at.toUTC().toString(Qt::ISODateWithMs);
        // The first argument fills every '%1', so departure, expected and actual return derive
        // from one instant. The growing OFFSET gives each departure a different student.
        server.db().exec(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time,"
                                        " expected_return_time, actual_return_time, status, description)"
                                        " SELECT id, 'pangkas', '%1', '%1'::timestamptz + interval '2 hours',"
                                        " '%1'::timestamptz + interval '1 hour', 'tepat_waktu', '%2'"
                                        " FROM students ORDER BY nis OFFSET %3 LIMIT 1")
                             .arg(at)
                             .arg(d.inside ? "inside" : "outside")
                             .arg(k++));
    }
    // Both services are asked for the same month under different accounts, since each has its own
    // monthly read and both must cut the month at the same moments.
    KepalaMadrasahService headmaster(clientAs(server, kHeadmaster));
    ReportingService reporting(clientAs(server, kFoundation));
    const QList<KmPermission> own = ts::waitFor(headmaster.getPermissionsMonthly(2024, 2));
    const QList<PermissionRequestModel> shared = ts::waitFor(reporting.getPermissionsMonthly(2024, 2));
    ASSERT_EQ(own.size(), 2);
    ASSERT_EQ(shared.size(), 2);
    // Latest departure first.
    EXPECT_EQ(own[0].permission.departureTime, departures[1].at);
    EXPECT_EQ(own[1].permission.departureTime, departures[0].at);
    for (const PermissionRequestModel& p : shared)
        EXPECT_EQ(p.description, QStringLiteral("inside"));
    EXPECT_EQ(ts::waitFor(reporting.countPermissionsMonthly(2024, 2)), 2);
    EXPECT_TRUE(own[0].gender.has_value());
    // The table holds only the four departures above, so December must be empty. It also takes the
    // window across the end of a year.
    EXPECT_TRUE(ts::waitFor(headmaster.getPermissionsMonthly(2024, 12)).isEmpty());
}

TEST_F(MonitoringServiceTest, AClassesAttendanceOfAMonthHoldsItsDaysOnly)
{
    TestServer& server = sharedLocalbase();
    KepalaMadrasahService service(clientAs(server, kHeadmaster));
    const QString classId = server.db().scalar(QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));
    // The date is parsed back from kToday instead of asking the clock again, so the month passed
    // to the service and the month in the SQL cannot differ.
    const QDate today = QDate::fromString(server.db().scalar(QStringLiteral("SELECT %1").arg(kToday)), Qt::ISODate);
    const QList<AttendanceModel> rows =
        ts::waitFor(service.getStudentAttendanceByClassMonthly(classId, today.year(), today.month()));
    EXPECT_EQ(rows.size(), count(server, QStringLiteral("SELECT count(*) FROM attendance WHERE class_id = '%1'"
                                                        " AND date_trunc('month', date) = date_trunc('month', %2)")
                                             .arg(classId, kToday)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The equal row count alone would not show that the right days were read, so each row's
        // month is checked too.
        EXPECT_EQ(rows[i].date.date().month(), today.month());
        EXPECT_TRUE(rows[i].studentName.has_value());
        if (i > 0)
            EXPECT_GE(rows[i - 1].date, rows[i].date);
    }
}

// ---- Notes on teachers -----------------------------------------------------------------------------

TEST_F(MonitoringServiceTest, EachKeeperOfNotesChangesAndRemovesAnyNoteAndTheAuthorStays)
{
    TestServer& server = localbase();
    // The author's id is read from the database so that it can be compared with the stored column
    // after another keeper has edited the note.
    const QString headmasterId =
        server.db().scalar(QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(kHeadmaster));
    const QString teacherId =
        server.db().scalar(QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(kSubjectTeacher));
    // The demo's notes, newest first, each with its teacher.
    KepalaMadrasahService reader(clientAs(server, kHeadmaster));
    const QList<KmGuruJournalModel> seeded = ts::waitFor(reader.getGuruJournals());
    QStringList ids;
    for (const QStringList& row :
         server.db().query(QStringLiteral("SELECT id FROM km_guru_journals ORDER BY created_at DESC")))
        ids << row.value(0);
    // An empty demo table would make the comparison below pass without checking a single note.
    ASSERT_FALSE(ids.isEmpty());
    ASSERT_EQ(seeded.size(), ids.size());
    for (qsizetype i = 0; i < seeded.size(); ++i) {
        EXPECT_EQ(seeded[i].id, ids[i]);
        EXPECT_TRUE(seeded[i].teacherName.has_value());
    }
    // The seeded notes go, so that from here on the table holds one note at most and the queries
    // below need no filter.
    server.db().exec(QStringLiteral("DELETE FROM km_guru_journals"));
    // Each pass has two halves: the keeper edits and removes a note by the headmaster, then writes
    // one of their own. In the first pass the keeper is the headmaster, signed in through two
    // separate clients.
    for (const QString& keeper : {kHeadmaster, kCoordinator, kCounsellor, kAdmin}) {
        SCOPED_TRACE(keeper.toStdString());
        // A note by the headmaster that each keeper then edits and removes.
        KepalaMadrasahService author(clientAs(server, kHeadmaster));
        ts::waitFor(author.createGuruJournal(teacherId, QStringLiteral("Catatan dari ") + keeper));
        KepalaMadrasahService service(clientAs(server, keeper));
        QList<KmGuruJournalModel> notes = ts::waitFor(service.getGuruJournals());
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0].teacherName, QStringLiteral("Dedi Kurniawan"));
        EXPECT_EQ(notes[0].teacherRole, QStringLiteral("guru_mapel"));
        ts::waitFor(service.updateGuruJournal(notes[0].id, QStringLiteral("Diubah")));
        // Text and author are joined into one value, so a single comparison shows that the edit
        // arrived and that the headmaster is still the author, even when another keeper made the
        // change.
        EXPECT_EQ(server.db().scalar(QStringLiteral("SELECT notes || '|' || kepala_madrasah_id FROM km_guru_journals")),
                  QStringLiteral("Diubah|") + headmasterId);
        ts::waitFor(service.deleteGuruJournal(notes[0].id));
        EXPECT_EQ(count(server, "SELECT count(*) FROM km_guru_journals"), 0);
        // The keeper's own note is stamped with the keeper as author, whatever the client sends.
        ts::waitFor(service.createGuruJournal(teacherId, QStringLiteral("Sendiri")));
        // The author is resolved to an address through the stored id. For all keepers but the
        // headmaster this shows that the column follows the signed-in account, despite being named
        // for one role.
        EXPECT_EQ(server.db().scalar(QStringLiteral("SELECT u.email FROM km_guru_journals j"
                                                    " JOIN users u ON u.id = j.kepala_madrasah_id")),
                  keeper);
        // Clears the keeper's note, since the next pass expects to find exactly one.
        server.db().exec(QStringLiteral("DELETE FROM km_guru_journals"));
    }
}

TEST_F(MonitoringServiceTest, ASubjectTeacherCanNeitherWriteNorChangeNotesAndNobodySignedInSendsNothing)
{
    TestServer& server = localbase();
    const QString teacherId =
        server.db().scalar(QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(kSubjectTeacher));
    server.db().exec(QStringLiteral("DELETE FROM km_guru_journals"));
    KepalaMadrasahService author(clientAs(server, kHeadmaster));
    ts::waitFor(author.createGuruJournal(teacherId, QStringLiteral("Asli")));
    // The id comes from the database because the subject teacher cannot see the note. Update and
    // delete must be tried on a note that exists, or the refusal would prove nothing.
    const QString noteId = server.db().scalar(QStringLiteral("SELECT id FROM km_guru_journals"));

    KepalaMadrasahService teacher(clientAs(server, kSubjectTeacher));
    EXPECT_TRUE(ts::waitFor(teacher.getGuruJournals()).isEmpty()); // confidential
    struct Case {
        const char* what;
        QString outcome;
        const char* prefix;
    };
    // The attempts run one after another while the table is being built, before any is checked.
    // Only the beginning of each message is compared, which is enough to tell which of the three
    // operations failed.
    const Case cases[] = {
        {"create", outcome(teacher.createGuruJournal(teacherId, QStringLiteral("Tidak boleh"))),
         "Exception: Gagal menyimpan data: "},
        {"update", outcome(teacher.updateGuruJournal(noteId, QStringLiteral("Tidak boleh"))),
         "Exception: Gagal mengubah data: "},
        {"delete", outcome(teacher.deleteGuruJournal(noteId)), "Exception: Gagal menghapus data: "},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.outcome.startsWith(QString::fromLatin1(c.prefix))) << c.what << ": " << c.outcome.toStdString();
    // Joining all notes into one text covers the three attempts at once: an added note would
    // lengthen it, an edit would change it and a deletion would leave nothing.
    EXPECT_EQ(server.db().scalar(QStringLiteral("SELECT string_agg(notes, ',') FROM km_guru_journals")),
              QStringLiteral("Asli"));

    // An empty address makes clientAs skip the sign-in, so this client has no session. The message
    // differs from the "Gagal menyimpan data" of a refused write, which tells the two failures
    // apart.
    KepalaMadrasahService nobody(clientAs(server, QString()));
    EXPECT_EQ(outcome(nobody.createGuruJournal(teacherId, QStringLiteral("x"))), "Exception: Sesi tidak valid");
    EXPECT_EQ(count(server, "SELECT count(*) FROM km_guru_journals"), 1);
}

// ---- Reporting reads as the roles whose screens use them ------------------------------------------------

TEST_F(MonitoringServiceTest, ReportingReadsGiveTheSameRowsToEveryWatchingRole)
{
    TestServer& server = sharedLocalbase();
    const QDate today = QDate::fromString(server.db().scalar(QStringLiteral("SELECT %1").arg(kToday)), Qt::ISODate);
    const QString classId = server.db().scalar(QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));
    // The statuses that count as an absence. The SQL below spells out the same six, so the set and
    // the query must be changed together.
    const QSet<QString> absences{"absen", "sakit", "izin", "pulang_izin", "pulang_sakit", "skor"};
    const qint64 monthAbsences =
        count(server, QStringLiteral("SELECT count(*) FROM attendance WHERE status IN ("
                                     "'absen','sakit','izin','pulang_izin','pulang_sakit','skor')"
                                     " AND date_trunc('month', date) = date_trunc('month', %1)")
                          .arg(kToday));
    // The expected numbers are read past the services and are the same for each role, so an
    // account whose rights hide some rows fails here under its own trace.
    for (const QString& role : {kFoundation, kBoardingHead, kStudentAffairs, kOffice, kHeadmaster}) {
        SCOPED_TRACE(role.toStdString());
        ReportingService service(clientAs(server, role));
        const QList<AttendanceModel> absent = ts::waitFor(service.getStudentAbsentMonthly(today.year(), today.month()));
        EXPECT_EQ(absent.size(), monthAbsences);
        for (const AttendanceModel& a : absent)
            EXPECT_TRUE(absences.contains(a.status)) << a.status.toStdString();
        // The count is a separate call from the list, and the two must agree for the same month.
        EXPECT_EQ(ts::waitFor(service.countStudentAbsentMonthly(today.year(), today.month())), monthAbsences);

        // The first argument narrows by class and the second by type; std::nullopt leaves that
        // filter off. This call tests the type alone and the one further down the class alone.
        const QList<StudentRecordModel> misconduct =
            ts::waitFor(service.getStudentRecordsRecent(std::nullopt, QStringLiteral("pelanggaran")));
        EXPECT_EQ(misconduct.size(), count(server, "SELECT count(*) FROM student_records WHERE type = 'pelanggaran'"));
        for (const StudentRecordModel& r : misconduct)
            EXPECT_TRUE(r.isPelanggaran());
        const QList<StudentRecordModel> ofClass = ts::waitFor(service.getStudentRecordsRecent(classId, std::nullopt));
        EXPECT_EQ(ofClass.size(), count(server, QStringLiteral("SELECT count(*) FROM student_records r JOIN students s"
                                                               " ON s.id = r.student_id WHERE s.class_id = '%1'")
                                                    .arg(classId)));

        // Counselling of one class lists only that class's students.
        const QList<BkLayananModel> services = ts::waitFor(service.getBkKonseling(classId, 300));
        // DISTINCT is needed because a group service joins to one row per student: a service with
        // three students of the class would otherwise count three times.
        EXPECT_EQ(
            services.size(),
            count(server, QStringLiteral("SELECT count(DISTINCT l.id) FROM bk_layanan l JOIN bk_layanan_siswa ls"
                                         " ON ls.layanan_id = l.id JOIN students s ON s.id = ls.student_id"
                                         " WHERE s.class_id = '%1' AND l.jenis_layanan IN ('perorangan', 'kelompok')")
                              .arg(classId)));
        for (const BkLayananModel& s : services) {
            EXPECT_TRUE(s.jenisLayanan == "perorangan" || s.jenisLayanan == "kelompok");
            // A group service may reach beyond one class, so it is not enough that the service
            // belongs here; each student id it carries must be of the class asked for.
            for (const QString& id : s.studentIds)
                EXPECT_EQ(server.db().scalar(QStringLiteral("SELECT class_id FROM students WHERE id = '%1'").arg(id)),
                          classId);
        }

        const QList<StudentModel> students = ts::waitFor(service.getStudents());
        // The list is compared with the service's own count. With more students than fit in one
        // reply, equal numbers mean that all pages were read.
        EXPECT_EQ(students.size(), ts::waitFor(service.countStudents()));
        // Names are in order without regard to case; neighbours may be equal.
        for (qsizetype i = 1; i < students.size(); ++i)
            EXPECT_LE(students[i - 1].fullName.toLower(), students[i].fullName.toLower());
        EXPECT_EQ(ts::waitFor(service.getTahfidzAll()).size(), ts::waitFor(service.countTahfidz()));
        EXPECT_EQ(ts::waitFor(service.getClassAssets()).size(), count(server, "SELECT count(*) FROM class_assets"));
        EXPECT_EQ(ts::waitFor(service.getBkPrograms()).size(), count(server, "SELECT count(*) FROM bk_program"));
        // Yesterday is used on both sides: addDays(-1) for the service and the date less 1 in SQL,
        // both starting from kToday.
        EXPECT_EQ(
            ts::waitFor(service.countPrayerAttendanceOn(today.addDays(-1))),
            count(server, QStringLiteral("SELECT count(*) FROM prayer_attendance WHERE date = %1 - 1").arg(kToday)));
    }
}

TEST_F(MonitoringServiceTest, DayAndMonthCountsCountEveryRowNotTheNewestFiveHundred)
{
    TestServer& server = localbase();
    // 600 readings today and 520 misconduct records this month, beside older ones.
    server.db().exec(
        QStringLiteral("INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date)"
                       " SELECT s.id, 30, 'An-Naba', 1, 10, %1 FROM students s, generate_series(1, 2) g"
                       "  ORDER BY s.nis LIMIT 600;"
                       "INSERT INTO student_records (student_id, type, title, date)"
                       " SELECT s.id, 'pelanggaran', 'Terlambat', date_trunc('month', %1)::date FROM students s,"
                       "  generate_series(1, 2) g ORDER BY s.nis LIMIT 520;")
            .arg(kToday));
    const QDate today = QDate::fromString(server.db().scalar(QStringLiteral("SELECT %1").arg(kToday)), Qt::ISODate);
    // More than 500 rows are needed for each count. Every student is doubled by generate_series to
    // have enough rows, and the records are dated the first of the month so that they fall inside
    // it on whatever day the test runs.
    ReportingService service(clientAs(server, kBoardingHead));
    EXPECT_EQ(ts::waitFor(service.countQuranReadingsOn(today)),
              count(server, QStringLiteral("SELECT count(*) FROM quran_readings WHERE date = %1").arg(kToday)));
    // The equality above would also hold for a small number. This shows that the inserted rows are
    // there and that the count went past 500.
    EXPECT_GE(ts::waitFor(service.countQuranReadingsOn(today)), 600);
    EXPECT_EQ(
        ts::waitFor(service.countStudentRecordsMonthly(QStringLiteral("pelanggaran"), today.year(), today.month())),
        count(server, QStringLiteral("SELECT count(*) FROM student_records WHERE type = 'pelanggaran'"
                                     " AND date_trunc('month', date) = date_trunc('month', %1)")
                          .arg(kToday)));
    // The recent list, unlike the counts, does stop at 500, so a day's or a month's figure must
    // not be taken from its length.
    EXPECT_EQ(ts::waitFor(service.getQuranReadingsRecent()).size(), 500);
}

TEST_F(MonitoringServiceTest, PrayerMarksCarryTheStudentsRoomAndSupervisorInCharacterOrder)
{
    TestServer& server = localbase();
    // The fixture's rows supply the rooms, students and marks that `expected` spells out below, so
    // the two must be kept in step.
    server.db().exec(prayer_fixture::sql());
    // The fields of a mark that the test compares. The defaulted operator covers all of them, and
    // an unset optional differs from an empty text, so a missing room name must really be missing.
    struct Mark {
        QString name;
        QString prayer;
        QString status;
        std::optional<QString> roomId;
        std::optional<QString> roomName;
        std::optional<QString> musrif;
        bool operator==(const Mark&) const = default;
    };
    const QString fauzan = QStringLiteral("Ustadz Fauzan Lubis");
    const QString a = prayer_fixture::kRoomA;
    // Capitals sort before lower case; a room without a name or supervisor and a student without a
    // room keep those fields empty.
    const QList<Mark> expected{
        {"Budi Uji", "Isya", "skor", a, "Kamar Uji A", fauzan},
        {"Budi Uji", "Subuh", "hadir", a, "Kamar Uji A", fauzan},
        {"Budi Uji", "Tahajud", "mm", a, "Kamar Uji A", fauzan},
        {"Citra Uji", "Subuh", "absen", prayer_fixture::kNamelessRoom, std::nullopt, std::nullopt},
        {"Dewi Uji", "Subuh", "hadir", std::nullopt, std::nullopt, std::nullopt},
        {"adi uji", "Subuh", "sakit", a, "Kamar Uji A", fauzan},
        {"adi uji", "Tahajud", "izin", a, "Kamar Uji A", fauzan},
    };
    // The supervisor, the foundation and the boarding head must all see the same marks, including
    // those of the nameless room and of the student without a room.
    for (const QString& role : {QStringLiteral("musrif@demo.wiramani.id"), kFoundation, kBoardingHead}) {
        SCOPED_TRACE(role.toStdString());
        ReportingService service(clientAs(server, role));
        // Only the local calendar day counts, whatever the time.
        const QList<PrayerAttendanceModel> records =
            ts::waitFor(service.getPrayerAttendance(QDateTime(prayer_fixture::kFirstDay, QTime(23, 59, 59))));
        QList<Mark> got;
        for (const PrayerAttendanceModel& r : records)
            got << Mark{r.studentName.value_or(QString()), r.prayerType, r.status, r.roomId, r.roomName, r.musrifName};
        // The service orders by name only; the prayers of one student are put in order here.
        std::stable_sort(got.begin(), got.end(), [](const Mark& x, const Mark& y) {
            // Sorts by name and then by prayer with plain character comparison, so "Dewi Uji"
            // comes before "adi uji" and "Isya" before "Subuh", as in `expected`.
            return std::tie(x.name, x.prayer) < std::tie(y.name, y.prayer);
        });
        EXPECT_EQ(got, expected);
        // The service's own order is checked on `records`, because `got` has been sorted here and
        // would hide a wrong one.
        for (qsizetype i = 1; i < records.size(); ++i)
            EXPECT_LE(records[i - 1].studentName.value_or(QString()), records[i].studentName.value_or(QString()));
        // A day without marks gives an empty list and not an error.
        EXPECT_TRUE(ts::waitFor(service.getPrayerAttendance(QDateTime(QDate(2024, 3, 4), QTime(8, 0)))).isEmpty());
    }

    // Either read refused fails the call.
    ReportingService service(clientAs(server, kBoardingHead));
    // Only the room assignments are closed, while the marks themselves stay readable. The call has
    // to fail as a whole instead of returning marks whose rooms look empty, which would pass for
    // students without a room.
    server.db().exec(QStringLiteral("REVOKE SELECT ON public.student_rooms FROM authenticated"));
    EXPECT_NE(outcome(service.getPrayerAttendance(QDateTime(prayer_fixture::kFirstDay, QTime(8, 0)))), "ok");
}

} // namespace
