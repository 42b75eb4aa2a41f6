// The boarding data service against the demo school on the local backend, signed in as the demo
// supervisor (and as the second supervisor, a homeroom teacher and the boarding head where a
// write must be refused): the reads of his rooms past a small reply cap, the room places with
// their conflict messages, a permission and its attendance days as one save, the prayer marks
// and the "mm" flag, the tahfidz fill-in, the doa items, and the empty lists that ask nothing.
#include "data/quran_data.h"
#include "services/musrif_service.h"
#include "services/wali_kelas_service.h"

#include "app_support/app_client.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

// Four seed accounts. The first is the account the tests normally work as, and the other three
// sign in where the same write has to be refused to somebody else. All of them sign in with
// ts::kDemoPassword, so an account added here must exist in the seed with that password.
const QString kMusrif = QStringLiteral("musrif@demo.wiramani.id");
const QString kMusrifah = QStringLiteral("musrifah@demo.wiramani.id");
const QString kHomeroom = QStringLiteral("walikelas@demo.wiramani.id");
const QString kHead = QStringLiteral("kepalaasrama@demo.wiramani.id");

// The failure's what() text of `task`, or "ok".
template <typename T> QString outcome(QCoro::Task<T> task)
{
    try {
        // The task is moved because a QCoro task cannot be copied. Its result is dropped, so "ok"
        // says only that nothing was thrown. A test that cares about the rows must call
        // ts::waitFor itself.
        ts::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

// The fixture owns what the services lean on: the clients, their session store and the one global
// client instance. The test that only reads takes sharedLocalbase(), while those that write take
// localbase(). A new test that changes rows belongs with the second group.
class MusrifServiceTest : public localbase::testing::LocalbaseTest {
protected:
    // The demo school behind a reply cap of 25 rows, so that the lists must page.
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o = ts::demoSchoolOptions();
        // The cap must stay below the number of students in the supervisor's rooms, or the first
        // test has nothing to page. It also goes together with fetchAllPageSize in serviceAs,
        // which is set to the same 25.
        o.maxRows = 25;
        return o;
    }
    void TearDown() override
    {
        // The order matters. The scoped instance refers to the first client and must go before the
        // clients do, and the clients talk to a server of the base fixture, so they go before its
        // TearDown.
        m_instance.reset();
        m_clients.clear();
        LocalbaseTest::TearDown();
    }

    // Signs in as `email` and returns a service that works on the new client. The client stays in
    // m_clients, so the service is usable only until TearDown. A test may call this several times
    // and hold services of different accounts side by side.
    MusrifService serviceAs(TestServer& server, const QString& email)
    {
        supabase::SupabaseClientOptions o;
        o.sessionStore = &m_sessionStore;
        o.persistSession = false;
        // A request for more rows than the server's maxRows would come back cut short, so the page
        // size is kept equal to the cap set in options().
        o.fetchAllPageSize = 25;
        auto client = std::make_unique<supabase::SupabaseClient>(server.endpoint(), server.anonKey(), o);
        ts::waitFor(client->auth().ready());
        QString login = email;
        QString password = QString::fromLatin1(ts::kDemoPassword);
        ts::waitFor(client->auth().signInWithPassword(std::move(login), std::move(password)));
        // Only the first account signed in during a test becomes the global instance. Later
        // clients leave it alone, so the services of the other accounts have to work through the
        // client they were constructed with.
        if (!m_instance)
            m_instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        m_clients.push_back(std::move(client));
        // The local pointer is empty after the move above, so the client is reached through the
        // vector. The vector holds pointers, so when it grows for a later sign-in the client
        // itself stays where it is and earlier services keep a valid reference.
        return MusrifService(*m_clients.back());
    }
    // Asks the database directly instead of the service, which gives the tests an expected value
    // that owes nothing to the code under test or to the reply cap. The answer is text: counts
    // need toInt() or a comparison with "0", and a true boolean reads "t".
    static QString scalar(TestServer& server, const QString& sql) { return server.db().scalar(sql); }
    static QString userId(TestServer& server, const QString& email)
    {
        return scalar(server, QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(email));
    }
    static QString roomId(TestServer& server, const QString& code)
    {
        return scalar(server, QStringLiteral("SELECT id FROM rooms WHERE code = '%1'").arg(code));
    }
    // A student of the demo school in none of the rooms, of the gender given.
    static QString roomless(TestServer& server, const QString& gender, int skip = 0)
    {
        // The order by nis makes `skip` pick the same student on each run. The list shrinks as
        // students are placed: once the student at skip 0 has a room, skip 0 gives the next one.
        // Students with any permission request are left out, so that an open one from the seed
        // cannot disturb a save.
        return scalar(server, QStringLiteral("SELECT s.id FROM students s WHERE s.gender = '%1' AND NOT EXISTS "
                                             "(SELECT 1 FROM student_rooms r WHERE r.student_id = s.id) "
                                             "AND NOT EXISTS (SELECT 1 FROM permission_requests p "
                                             "WHERE p.student_id = s.id) ORDER BY s.nis OFFSET %2 LIMIT 1")
                                  .arg(gender)
                                  .arg(skip));
    }
    // The school's today (the database's own, in Western Indonesian Time) plus `days`, at `time`.
    static QDateTime schoolTime(TestServer& server, int days, const QTime& time)
    {
        // The date comes from the database in the school's zone, not from the clock of the machine
        // running the test. At 20:00 UTC it is already 03:00 of the next day in Jakarta, and a
        // date taken in UTC would shift the expected attendance days by one.
        const QDate today = QDate::fromString(
            scalar(server, QStringLiteral("SELECT (now() AT TIME ZONE 'Asia/Jakarta')::date")), Qt::ISODate);
        return QDateTime(today.addDays(days), time, QTimeZone("Asia/Jakarta"));
    }

private:
    platform::MemoryCredentialStore m_sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> m_instance;
};

// ---- Reads of the seed --------------------------------------------------------------------------

TEST_F(MusrifServiceTest, TheSupervisorsRoomsStudentsAndCountsComeWholePastTheReplyCap)
{
    TestServer& server = sharedLocalbase();
    MusrifService service = serviceAs(server, kMusrif);
    const QString me = userId(server, kMusrif);
    // A piece of SQL from FROM to the end of WHERE, put behind different SELECT lists below. It
    // yields one row per room place, so its count equals the number of students only while each
    // student has one place and each room is assigned to this supervisor once.
    const QString mine = QStringLiteral("FROM student_rooms sr JOIN musrif_room_assignments m ON m.room_id = "
                                        "sr.room_id WHERE m.user_id = '%1'")
                             .arg(me);

    const QList<RoomModel> rooms = ts::waitFor(service.getMyRooms(me));
    QStringList names;
    for (const RoomModel& room : rooms)
        names << room.name;
    // The rooms come Z to A by name: Umar, Ali, Abu Bakar. Comparing the whole list checks the
    // order as well as the content.
    EXPECT_EQ(names, QStringList({"Kamar Umar bin Khattab", "Kamar Ali bin Abi Thalib", "Kamar Abu Bakar"}));
    // The seed leaves PA-03 empty. The writing tests build on this: they place their own students
    // there and then expect to find nobody else in it.
    EXPECT_TRUE(ts::waitFor(service.getRoomStudents(roomId(server, "PA-03"))).isEmpty());

    const QList<StudentModel> students = ts::waitFor(service.getMyStudents(me));
    const int placed = scalar(server, "SELECT count(*) " + mine).toInt();
    // Guards the point of the test. With 25 students or fewer one reply would hold them all, and a
    // service that never asked for a second page would still pass.
    ASSERT_GT(placed, 25);
    EXPECT_EQ(students.size(), placed);
    // Names are compared in lower case, so the order expected is the one a reader sees: "ahmad"
    // comes before "Budi", although plain character order puts capitals first.
    EXPECT_TRUE(std::is_sorted(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    }));
    EXPECT_TRUE(students.first().className.has_value());
    const QStringList ids = ts::waitFor(service.getMyStudentIds(me));
    EXPECT_EQ(ids.size(), placed);

    const QHash<QString, int> counts = ts::waitFor(service.getCounts(me));
    // The empty third room counts too, so this is the number of assigned rooms and not of rooms
    // with students in them.
    EXPECT_EQ(counts.value("rooms"), 3);
    EXPECT_EQ(counts.value("students"), placed);
    EXPECT_EQ(
        counts.value("memorization"),
        scalar(server, "SELECT count(*) FROM memorizations WHERE student_id IN (SELECT sr.student_id " + mine + ")")
            .toInt());

    const QList<StudentModel> without = ts::waitFor(service.getStudentsWithoutRoom());
    EXPECT_EQ(without.size(), scalar(server, "SELECT count(*) FROM students s WHERE NOT EXISTS (SELECT 1 FROM "
                                             "student_rooms r WHERE r.student_id = s.id)")
                                  .toInt());
    EXPECT_GT(without.first().fullName, without.last().fullName); // Z to A, as asked of the backend

    const QList<ClassModel> classes = ts::waitFor(service.getClasses());
    // A class without a grade is compared as 9999 and must therefore come last. Grades 7, 8, none
    // are in order; none, 7, 8 are not.
    EXPECT_TRUE(std::is_sorted(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        return a.grade.value_or(9999) < b.grade.value_or(9999);
    }));

    // The seed's morning: today's Subuh saved for every boarder, the suspended one "skor", the
    // one on family leave "pulang_izin".
    const QList<PrayerAttendanceModel> subuh =
        ts::waitFor(service.getPrayerAttendance(schoolTime(server, 0, QTime(5, 0)).date(), ids, "Subuh"));
    // One mark per student means more than 25 rows again, so this read has to get past the reply
    // cap as well, here with a filter of ids and prayer.
    EXPECT_EQ(subuh.size(), placed);
    QStringList statuses;
    for (const PrayerAttendanceModel& mark : subuh)
        statuses << mark.status;
    EXPECT_GE(statuses.count("skor"), 1);
    EXPECT_GE(statuses.count("pulang_izin"), 1);

    const QList<PermissionRequestModel> permissions = ts::waitFor(service.getPermissions(ids));
    EXPECT_EQ(permissions.size(), scalar(server, "SELECT count(*) FROM permission_requests WHERE student_id IN "
                                                 "(SELECT sr.student_id "
                                                     + mine + ")")
                                      .toInt());
    // Keeps the comparison of counts above from passing on nothing, since zero rows on both sides
    // would also be equal.
    EXPECT_GE(permissions.size(), 5);
    // Newest first. The comparison is strict, so two requests created at the same moment may stand
    // in either order.
    EXPECT_TRUE(std::is_sorted(
        permissions.begin(), permissions.end(),
        [](const PermissionRequestModel& a, const PermissionRequestModel& b) { return a.createdAt > b.createdAt; }));
    for (const PermissionRequestModel& p : ts::waitFor(service.getActivePermissionsForStudents(ids)))
        EXPECT_FALSE(p.actualReturnTime.has_value());

    // The flagged girl lives in the second supervisor's rooms.
    const QStringList girls = ts::waitFor(service.getMyStudentIds(userId(server, kMusrifah)));
    // The client is still signed in as the first supervisor. Reading another supervisor's students
    // by user id works, whereas the later tests show that writing to them is refused.
    EXPECT_EQ(ts::waitFor(service.getMmStudents(girls)).size(), 1);
    EXPECT_TRUE(ts::waitFor(service.getMmStudents(ids)).isEmpty());
}

TEST_F(MusrifServiceTest, EmptyListsAnswerAtOnceWithoutAskingTheBackend)
{
    // A client of an address nobody listens on: any request would fail.
    supabase::SupabaseClient dead(QStringLiteral("http://127.0.0.1:9"), QByteArray("anon"));
    // Built directly on the dead client and not through serviceAs, because a sign-in would itself
    // need a backend. The calls below therefore run without a session and without a global
    // instance.
    MusrifService service(dead);
    EXPECT_EQ(outcome(service.getPermissions({})), "ok");
    EXPECT_EQ(outcome(service.getActivePermissionsForStudents({})), "ok");
    EXPECT_EQ(outcome(service.getPrayerAttendance(QDate(2026, 3, 2), {}, "Subuh")), "ok");
    EXPECT_EQ(outcome(service.upsertPrayerAttendanceBatch({})), "ok");
    EXPECT_EQ(outcome(service.deletePrayerAttendance(QDate(2026, 3, 2), "Subuh", {})), "ok");
    EXPECT_EQ(outcome(service.getMmStudents({})), "ok");
    EXPECT_EQ(outcome(service.getStudentRoomConflicts({}, "r")), "ok");
    EXPECT_EQ(outcome(service.getQuranReadingStudentIds({})), "ok");
    EXPECT_EQ(outcome(service.getQuranReadings({})), "ok");
    EXPECT_EQ(outcome(service.getQuranReadingsByStudentsOnDate({}, QDate(2026, 3, 2))), "ok");
    EXPECT_EQ(outcome(service.getMemorizations({})), "ok");
    EXPECT_EQ(outcome(service.getTahfidzByStudents({})), "ok");
    EXPECT_EQ(outcome(service.getDoaMemorizationsByStudents({})), "ok");
    // The same read with an id does ask, and fails.
    EXPECT_NE(outcome(service.getPermissions({"00000000-0000-0000-0000-000000000001"})), "ok");
    // A failed check of open permissions stops a save rather than answer no.
    EXPECT_TRUE(outcome(service.hasActivePermission("00000000-0000-0000-0000-000000000001"))
                    .startsWith("Exception: Gagal memeriksa izin aktif: "));
}

// ---- Room places ----------------------------------------------------------------------------------

TEST_F(MusrifServiceTest, ASecondRoomIsRefusedWithItsNamesAndAnotherSupervisorsRoomIsClosed)
{
    TestServer& server = localbase();
    MusrifService musrif = serviceAs(server, kMusrif);
    const QString third = roomId(server, "PA-03");
    const QString girlsRoom = roomId(server, "PI-01");
    // A boys' room nobody looks after, holding one boy.
    const QString guestRoom = scalar(server, "INSERT INTO rooms (name, code, gender, capacity) VALUES "
                                             "('Kamar Tamu', 'PA-09', 'L', 4) RETURNING id");
    // Skip 5 takes a boy from further down the list, so that the picks at skip 0, 1 and 2 in the
    // rest of the test never land on the guest.
    const QString guest = roomless(server, "L", 5);
    server.db().exec(
        QStringLiteral("INSERT INTO student_rooms (student_id, room_id) VALUES ('%1', '%2')").arg(guest, guestRoom));
    const QString aisyahGirl = scalar(
        server, QStringLiteral("SELECT student_id FROM student_rooms WHERE room_id = '%1' LIMIT 1").arg(girlsRoom));

    const QString newcomer = roomless(server, "L");
    // This place succeeds and stays for the whole test. It is the single student expected in the
    // room after the refused cases, and the one taken out again at the end.
    ASSERT_EQ(outcome(musrif.assignStudentToRoom(newcomer, third)), "ok");
    struct Case {
        const char* what;
        QString email;
        QString student;
        QString room;
        QString expected;
    };
    // The cases cover two different refusals. The first two students already have a room, and the
    // conflict message names that room and its supervisor, with "-" where there is none. The last
    // three have no room, so no conflict can answer first and the refusal comes from the missing
    // access to the room. The students are picked here, before any case runs, so the two using
    // skip 1 share one boy, which works because neither attempt may place him.
    const Case cases[] = {
        {"a girl of another room", kMusrif, aisyahGirl, third,
         "Exception: siswa tersebut telah berada di kamar Kamar Aisyah dengan musrif/musrifah Ustadzah Halimah "
         "Harahap"},
        {"a boy of a room without a supervisor", kMusrif, guest, third,
         "Exception: siswa tersebut telah berada di kamar Kamar Tamu dengan musrif/musrifah -"},
        {"another supervisor's room", kMusrif, roomless(server, "P"), girlsRoom,
         "Exception: Gagal menambah siswa ke kamar: Anda tidak memiliki akses ke kamar ini"},
        {"the homeroom teacher", kHomeroom, roomless(server, "L", 1), third,
         "Exception: Gagal menambah siswa ke kamar: Anda tidak memiliki akses ke kamar ini"},
        {"the boarding head", kHead, roomless(server, "L", 1), third,
         "Exception: Gagal menambah siswa ke kamar: Anda tidak memiliki akses ke kamar ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The supervisor's cases reuse his service. The other accounts sign in here, with the
        // supervisor's client remaining the global instance.
        MusrifService service = c.email == kMusrif ? musrif : serviceAs(server, c.email);
        EXPECT_EQ(outcome(service.assignStudentToRoom(c.student, c.room)), c.expected);
    }

    const QList<StudentModel> inThird = ts::waitFor(musrif.getRoomStudents(third));
    // Still one student: none of the five refused calls left a row behind. This is an assertion
    // that stops the test, because first() on an empty list is not allowed.
    ASSERT_EQ(inThird.size(), 1);
    EXPECT_EQ(inThird.first().id, newcomer);
    // The conflict check groups the placed students by room, in the order given.
    const QList<MusrifService::RoomConflict> conflicts =
        ts::waitFor(musrif.getStudentRoomConflicts({roomless(server, "L", 2), guest, newcomer}, third));
    // Three ids give two conflicts, as the boy without a room makes none. The guest is given
    // before the newcomer, so his room leads. The newcomer's entry shows that the check also
    // reports a student who is already in the very room asked for.
    ASSERT_EQ(conflicts.size(), 2);
    EXPECT_EQ(conflicts[0].roomName, "Kamar Tamu");
    EXPECT_EQ(conflicts[0].musrifName, "-");
    EXPECT_EQ(conflicts[1].roomId, third);
    EXPECT_EQ(conflicts[1].studentIds, QStringList{newcomer});

    // Out again: only by the room's supervisor.
    MusrifService musrifah = serviceAs(server, kMusrifah);
    // The other supervisor must get an error here. A delete that touched no row and was reported
    // as done would leave her believing the boy was out of the room.
    EXPECT_TRUE(outcome(musrifah.unassignStudent(newcomer)).startsWith("Exception: Gagal menghapus data: "));
    EXPECT_EQ(outcome(musrif.unassignStudent(newcomer)), "ok");
    const QList<StudentModel> free = ts::waitFor(musrif.getStudentsWithoutRoom());
    EXPECT_TRUE(std::any_of(free.begin(), free.end(), [&](const StudentModel& s) { return s.id == newcomer; }));
}

// ---- Leave permissions ----------------------------------------------------------------------------

TEST_F(MusrifServiceTest, APermissionIsSavedWithItsAttendanceDaysInOneCall)
{
    TestServer& server = localbase();
    MusrifService service = serviceAs(server, kMusrif);
    const QString third = roomId(server, "PA-03");
    // Boys of the third room: one per case, one without a class.
    QStringList boys;
    for (int i = 0; i < 5; ++i) {
        // Skip stays 0 on purpose. Each insert below takes the boy off the list of the roomless,
        // so the next round finds a new one.
        boys << roomless(server, "L", 0);
        server.db().exec(QStringLiteral("INSERT INTO student_rooms (student_id, room_id) VALUES ('%1', '%2')")
                             .arg(boys.last(), third));
    }
    // Index 4 belongs to the last entry of the case table, since case i uses boys[i]. Moving or
    // adding cases means changing this index and the number of boys along with them.
    server.db().exec(QStringLiteral("UPDATE students SET class_id = NULL WHERE id = '%1'").arg(boys[4]));

    struct Case {
        const char* what;
        int departDay;
        QTime depart;
        int returnDay;
        QTime expected;
        const char* reason;
        QStringList days; // "<offset from today>:<status>"
    };
    // Days from the departure to the expected return, that day included, get the leave status:
    // pulang_sakit for "sakit", pulang_izin for the other reasons that yield days here. Days after
    // it up to today are "absen", and nothing is written for the future. Leaving at -3 and due at
    // -1 gives three sick days and "0:absen"; leaving today and due tomorrow gives today only. A
    // student without a class gets no attendance rows.
    const Case cases[] = {
        {"departure after today", 1, QTime(8, 0), 2, QTime(17, 0), "keperluan", {}},
        {"today to tomorrow", 0, QTime(8, 0), 1, QTime(17, 0), "pangkas", {"0:pulang_izin"}},
        {"three days ago to yesterday",
         -3,
         QTime(8, 0),
         -1,
         QTime(17, 0),
         "sakit",
         {"-3:pulang_sakit", "-2:pulang_sakit", "-1:pulang_sakit", "0:absen"}},
        {"the expected day itself",
         -1,
         QTime(8, 0),
         0,
         QTime(23, 30),
         "acara_keluarga",
         {"-1:pulang_izin", "0:pulang_izin"}},
        {"a student without a class", -1, QTime(8, 0), 0, QTime(20, 0), "keperluan", {}},
    };
    const QDate today = schoolTime(server, 0, QTime(0, 0)).date();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        PermissionRequestModel p;
        p.studentId = boys[i];
        p.reason = QString::fromLatin1(c.reason);
        p.departureTime = schoolTime(server, c.departDay, c.depart);
        p.expectedReturnTime = schoolTime(server, c.returnDay, c.expected);
        p.companionType = QStringLiteral("sendiri");
        // The model has no id, so this save creates the permission. The same method updates
        // further down, where the model read back carries its id.
        const PermissionRequestModel stored = ts::waitFor(service.savePermission(p));
        ASSERT_FALSE(stored.id.isEmpty());
        EXPECT_EQ(stored.status, "menunggu");
        // Subtracting two dates in PostgreSQL gives whole days, which yields the "-3:pulang_sakit"
        // form of the table. With no rows string_agg is null, and coalesce makes it the empty text
        // that joining an empty list also gives.
        const QString days = scalar(
            server, QStringLiteral("SELECT coalesce(string_agg((date - '%1'::date) || ':' || status, ',' ORDER BY "
                                   "date), '') FROM attendance WHERE permission_id = '%2'")
                        .arg(today.toString(Qt::ISODate), stored.id));
        EXPECT_EQ(days, c.days.join(','));
    }

    // The same trip given in another zone's times is the same trip: the days are the school's.
    {
        const QString boy = roomless(server, "L", 0);
        server.db().exec(
            QStringLiteral("INSERT INTO student_rooms (student_id, room_id) VALUES ('%1', '%2')").arg(boy, third));
        PermissionRequestModel p;
        p.studentId = boy;
        p.reason = QStringLiteral("sakit");
        const QTimeZone newYork("America/New_York");
        // 08:00 in Jakarta is 01:00 UTC, which is still the evening before in New York. A service
        // taking the date as given would start the leave at -4 instead of -3, one row too many.
        p.departureTime = schoolTime(server, -3, QTime(8, 0)).toTimeZone(newYork);
        p.expectedReturnTime = schoolTime(server, -1, QTime(17, 0)).toTimeZone(newYork);
        const PermissionRequestModel stored = ts::waitFor(service.savePermission(p));
        EXPECT_EQ(scalar(server, QStringLiteral("SELECT string_agg((date - '%1'::date) || ':' || status, ',' ORDER BY "
                                                "date) FROM attendance WHERE permission_id = '%2'")
                                     .arg(today.toString(Qt::ISODate), stored.id)),
                  "-3:pulang_sakit,-2:pulang_sakit,-1:pulang_sakit,0:absen");
    }

    // A second open permission is refused in the form's words; the check sees the first.
    EXPECT_TRUE(ts::waitFor(service.hasActivePermission(boys[2])));
    // The new trip is today and the first was due back yesterday, so their planned times do not
    // overlap. It is refused all the same, because a permission stays open until a return is
    // recorded, however long overdue it is.
    PermissionRequestModel again;
    again.studentId = boys[2];
    again.reason = QStringLiteral("pangkas");
    again.departureTime = schoolTime(server, 0, QTime(9, 0));
    again.expectedReturnTime = schoolTime(server, 0, QTime(11, 0));
    EXPECT_EQ(outcome(service.savePermission(again)),
              "Exception: Siswa ini masih memiliki izin aktif yang belum kembali");

    // An edit to a later departure takes back the days it no longer covers.
    PermissionRequestModel edited = ts::waitFor(service.getActivePermissionsForStudents({boys[2]})).value(0);
    // value(0) on an empty list gives a default model. Its empty id would turn the edit below into
    // the creation of a new permission, so the test stops here instead.
    ASSERT_FALSE(edited.id.isEmpty());
    // The departure moves from -3 to -1 while the return stays due at -1. Of the four stored days
    // -3 and -2 must disappear, leaving one sick day and today's "absen".
    edited.departureTime = schoolTime(server, -1, QTime(8, 0));
    ts::waitFor(service.savePermission(edited));
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT string_agg(status, ',' ORDER BY date) FROM attendance WHERE "
                                            "permission_id = '%1'")
                                 .arg(edited.id)),
              "pulang_sakit,absen");

    // The return is one call; a deletion takes the days along.
    EXPECT_EQ(
        outcome(service.recordPermissionReturn(edited.id, schoolTime(server, 0, QTime(0, 1)), QStringLiteral("Macet"))),
        "ok");
    EXPECT_FALSE(ts::waitFor(service.hasActivePermission(boys[2])));
    // He was due yesterday at 17:00 and is recorded back today at 00:01, seven hours and one
    // minute late, which makes the status "terlambat".
    EXPECT_EQ(ts::waitFor(service.getPermissionById(edited.id))->status, "terlambat");
    ASSERT_EQ(outcome(service.deletePermission(edited.id)), "ok");
    EXPECT_EQ(
        scalar(server, QStringLiteral("SELECT count(*) FROM attendance WHERE permission_id = '%1'").arg(edited.id)),
        "0");

    // Another supervisor's student's permission is out of reach: refused, not answered as done.
    const QString girl = scalar(server, "SELECT sr.student_id FROM student_rooms sr JOIN rooms r ON r.id = "
                                        "sr.room_id WHERE r.code = 'PI-02' ORDER BY sr.student_id LIMIT 1");
    // Written straight into the database, since the supervisor signed in here has no access to
    // this student and could not create the row through his service.
    const QString foreign = scalar(
        server, QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, "
                               "expected_return_time) VALUES ('%1', 'pangkas', now(), now() + interval '2 hours') "
                               "RETURNING id")
                    .arg(girl));
    EXPECT_TRUE(outcome(service.deletePermission(foreign)).startsWith("Exception: Gagal menghapus data: "));
    EXPECT_TRUE(outcome(service.updatePermission(foreign, {{"late_notes", "x"}}))
                    .startsWith("Exception: Gagal mengubah data: "));
    // Counted in the database, so the result does not depend on what this account is allowed to
    // see. The row must have survived the refused deletion.
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT count(*) FROM permission_requests WHERE id = '%1'").arg(foreign)),
              "1");
}

// ---- Prayer marks and the flag --------------------------------------------------------------------

TEST_F(MusrifServiceTest, PrayerMarksAreReplacedAndResetByPrayerDayAndStudent)
{
    TestServer& server = localbase();
    MusrifService service = serviceAs(server, kMusrif);
    const QString me = userId(server, kMusrif);
    const QStringList ids = ts::waitFor(service.getMyStudentIds(me));
    ASSERT_GE(ids.size(), 2);
    const QDate day = schoolTime(server, 0, QTime(0, 0)).date();
    // The name holds characters that have a meaning of their own in a request: "&" separates query
    // parameters and "," separates the items of a list filter. Sent without escaping, the filter
    // would match the wrong prayer or none.
    const QString custom = QStringLiteral("Sholawat & Dzikir, Malam");
    const auto mark = [&](const QString& student, const QString& type, const QString& status) {
        return QJsonObject{
            {"student_id", student}, {"date", day.toString(Qt::ISODate)}, {"prayer_type", type}, {"status", status}};
    };
    ts::waitFor(service.upsertPrayerAttendanceBatch(
        {mark(ids[0], custom, "hadir"), mark(ids[1], custom, "sakit"), mark(ids[0], "Isya", "hadir")}));
    // Same student, day and prayer as the first row above, so it must replace that row. An added
    // row would make three marks for this prayer instead of two, and a replacement keyed too
    // loosely would change the other student's "sakit".
    ts::waitFor(service.upsertPrayerAttendanceBatch({mark(ids[0], custom, "izin")}));
    QList<PrayerAttendanceModel> marks = ts::waitFor(service.getPrayerAttendance(day, ids, custom));
    ASSERT_EQ(marks.size(), 2);
    for (const PrayerAttendanceModel& m : marks)
        EXPECT_EQ(m.status, m.studentId == ids[0] ? "izin" : "sakit");

    // The reset of the custom prayer for one student leaves the other student and the other prayer.
    ts::waitFor(service.deletePrayerAttendance(day, custom, {ids[0]}));
    marks = ts::waitFor(service.getPrayerAttendance(day, ids, custom));
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.first().studentId, ids[1]);
    // The deletion named the same student and day, so this mark survives only because the prayer
    // is part of the filter.
    EXPECT_EQ(ts::waitFor(service.getPrayerAttendance(day, {ids[0]}, "Isya")).size(), 1);

    // Another supervisor's girl: the marks and the flag are out of reach, and so is the boarding
    // head's write.
    const QStringList girls = ts::waitFor(service.getMyStudentIds(userId(server, kMusrifah)));
    ASSERT_FALSE(girls.isEmpty());
    EXPECT_TRUE(outcome(service.upsertPrayerAttendanceBatch({mark(girls[0], "Subuh", "hadir")}))
                    .startsWith("Exception: Gagal menyimpan data: "));
    EXPECT_TRUE(outcome(service.setMmStatus(girls[0], true)).startsWith("Exception: Gagal update status MM: "));
    // The head tries the write on the first supervisor's own student, for whom that supervisor's
    // saves have just succeeded. The refusal is thus down to the account and not to the student or
    // the row.
    MusrifService head = serviceAs(server, kHead);
    EXPECT_TRUE(outcome(head.upsertPrayerAttendanceBatch({mark(ids[0], "Subuh", "hadir")}))
                    .startsWith("Exception: Gagal menyimpan data: "));
    MusrifService musrifah = serviceAs(server, kMusrifah);
    // The call refused a few lines above succeeds for the girl's own supervisor, which shows that
    // the arguments were fine and only the account was wrong.
    ASSERT_EQ(outcome(musrifah.setMmStatus(girls[0], true)), "ok");
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT mm_active FROM students WHERE id = '%1'").arg(girls[0])), "t");
}

// ---- Quran records --------------------------------------------------------------------------------

TEST_F(MusrifServiceTest, MarkingAJuzFillsInTheSegmentsItLacksAndUnmarkingRemovesOnlyThose)
{
    TestServer& server = localbase();
    MusrifService service = serviceAs(server, kMusrif);
    const QString student = roomless(server, "L");
    server.db().exec(QStringLiteral("INSERT INTO student_rooms (student_id, room_id) VALUES ('%1', '%2')")
                         .arg(student, roomId(server, "PA-03")));
    // Enters a record the way a person would, leaving `source` unset. That is what tells these
    // rows from the filled-in ones, which carry the source 'tahfidz'.
    const auto hand = [&](int juz, const QString& surah, int from, int to) {
        MemorizationModel m;
        m.studentId = student;
        m.juz = juz;
        m.surah = surah;
        m.fromAyat = from;
        m.toAyat = to;
        m.date = QDate(2026, 1, 5);
        ts::waitFor(service.createMemorization(m));
    };
    // Juz 1 is covered completely, but the part of Al-Baqarah comes in two rows, 1-70 and 71-141.
    // The check has to join ranges, as neither row covers 1-141 alone.
    hand(1, "Al-Fatihah", 1, 7);
    hand(1, "Al-Baqarah", 1, 70);
    hand(1, "Al-Baqarah", 71, 141);
    // Juz 3 lacks a single ayat: its second segment is Ali Imran 1-92 and the row below ends at
    // 91.
    hand(3, "Al-Baqarah", 253, 286);
    hand(3, "Ali Imran", 1, 91);
    // The range is the full one for juz 4, only the surah is written with an apostrophe. Names are
    // matched as spelt, so this row does not count towards the segment.
    hand(4, "Ali 'Imran", 93, 200);
    hand(4, "An-Nisa", 1, 23);

    struct Case {
        const char* what;
        int juz;
        QString added; // the rows the mark adds, "surah from-to"
    };
    // The fill-in works by whole segments. For juz 3 it adds Ali Imran 1-92, not just ayat 92, and
    // keeps the row 1-91 beside it. For juz 4 it adds Ali Imran 93-200 because of the spelling,
    // but no An-Nisa, which matches.
    const Case cases[] = {
        {"nothing memorised", 2, "Al-Baqarah 142-252"},
        {"all covered", 1, ""},
        {"one ayat missing", 3, "Ali Imran 1-92"},
        {"a surah spelt otherwise", 4, "Ali Imran 93-200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::waitFor(service.markTahfidzWithMemorizations(student, c.juz, userId(server, kMusrif)));
        // Only rows with the source 'tahfidz' are listed, so the hand-made ones stay out of the
        // comparison. Each case expects one row at most, hence no ordering in string_agg.
        EXPECT_EQ(scalar(server, QStringLiteral("SELECT coalesce(string_agg(surah || ' ' || from_ayat || '-' || "
                                                "to_ayat, ','), '') FROM memorizations WHERE student_id = '%1' AND "
                                                "juz = %2 AND source = 'tahfidz'")
                                     .arg(student)
                                     .arg(c.juz)),
                  c.added);
    }
    // Juz 1 is in the set although its mark added no rows: the mark is stored separately from the
    // memorised segments.
    EXPECT_EQ(ts::waitFor(service.getTahfidzJuzForStudent(student)), (QSet<int>{1, 2, 3, 4}));

    // Taking juz 3 back removes the filled-in row and keeps the two entered by hand.
    ts::waitFor(service.removeMemorizationsForJuz(student, 3));
    ts::waitFor(service.unmarkTahfidz(student, 3));
    EXPECT_EQ(
        scalar(server,
               QStringLiteral("SELECT count(*) FROM memorizations WHERE student_id = '%1' AND juz = 3").arg(student)),
        "2");
    EXPECT_EQ(ts::waitFor(service.getTahfidzJuzForStudent(student)), (QSet<int>{1, 2, 4}));
    // Seven rows entered by hand plus the filled-in ones of juz 2 and juz 4 make nine. The one
    // added for juz 3 is gone again, and juz 1 never got one.
    EXPECT_EQ(ts::waitFor(service.getMemorizationsByStudent(student)).size(), 9);

    // Doa: the progress replaces its notes; a deleted item takes its progress; another
    // supervisor's item stays.
    const DoaItemModel item =
        ts::waitFor(service.createDoaItem("Doa Masuk Asrama", "hafalan_lain", std::nullopt, std::nullopt));
    EXPECT_EQ(item.categoryLabel(), "Hafalan Lain");
    ts::waitFor(service.setDoaMemorization(student, item.id, "sedang", std::nullopt));
    // The note is set through the database so that the second save has something to replace.
    // Without it the null checked below would prove nothing.
    server.db().exec(
        QStringLiteral("UPDATE doa_memorizations SET notes = 'catatan' WHERE doa_item_id = '%1'").arg(item.id));
    ts::waitFor(service.setDoaMemorization(student, item.id, "lengkap", std::nullopt));
    EXPECT_EQ(ts::waitFor(service.getDoaMemorizationsByStudent(student)).value(item.id), "lengkap");
    // coalesce turns a missing note into the word "null", so that it cannot be confused with a
    // note that is present but empty.
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT coalesce(notes, 'null') FROM doa_memorizations WHERE doa_item_id = "
                                            "'%1'")
                                 .arg(item.id)),
              "null");
    MusrifService musrifah = serviceAs(server, kMusrifah);
    // The refused deletion comes before the successful one, while the item still exists, so the
    // error comes from the account and not from a missing row.
    EXPECT_TRUE(outcome(musrifah.deleteDoaItem(item.id)).startsWith("Exception: Gagal menghapus doa: "));
    ts::waitFor(service.deleteDoaItem(item.id));
    EXPECT_EQ(
        scalar(server, QStringLiteral("SELECT count(*) FROM doa_memorizations WHERE doa_item_id = '%1'").arg(item.id)),
        "0");
}

} // namespace
