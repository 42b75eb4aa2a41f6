// The counselling data service against the demo school on the local backend, signed in as the
// demo counsellor: the general reads against the seed's rows (past a small reply cap), the class
// and student sorts, the party users with the roles in turn, the school's newest student records,
// and the loading of the suspension lists and of the proposal form.
#include "models/row_reader.h"
#include "screens/shared/skorsing_states.h"
#include "services/bk_service.h"
#include "services/realtime_service.h"

#include "app_support/app_client.h"
#include "bk/bk_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/realtime_channel.h"
#include "supabase/supabase_client.h"
#include "toolkit/providers.h"

#include "support/async.h"

#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

const QString kCounsellor = QStringLiteral("bk@demo.wiramani.id");

// Runs a task to its end and gives "ok" or the text of the exception it threw. The task's value is
// dropped, and an exception not derived from std::exception passes through to the test.
template <typename T> QString outcome(QCoro::Task<T> task)
{
    try {
        ts::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

// Sessions come from clientAs in the base class; the first client a test makes also stands as the
// process's client. The screen states tested below are given no client of their own, so a test
// signs in before it uses them.
class BkServiceTest : public ts::BkSessionTest {
protected:
    // The demo school behind a reply cap of 250 rows, so that whole-table reads must page.
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o = ts::demoSchoolOptions();
        // Must stay below the number of students the first test creates, or a read that sends a
        // single request would pass as well.
        o.maxRows = 250;
        return o;
    }
    // Expected values come from SQL run on the server's own database and not through the service,
    // so the service is not compared with itself. The value arrives as text; counts go through
    // toInt.
    static QString scalar(TestServer& server, const QString& sql) { return server.db().scalar(sql); }
};

TEST_F(BkServiceTest, ReadsGiveEveryRowOfTheSeedPastTheReplyCapInTheirOrder)
{
    TestServer& server = localbase();
    // More students than the reply cap, one of them in lower case, so the sort ignores case.
    server.db().exec("INSERT INTO students (full_name, nis, gender, class_id) SELECT 'Siswa Tambahan ' || g, "
                     "'T' || g, 'L', (SELECT id FROM classes WHERE name = '7A') FROM generate_series(1, 260) g");
    // In plain character order "a" comes after "S", so this row would land behind the "Siswa
    // Tambahan" rows. Ignoring case it belongs before them.
    server.db().exec("INSERT INTO students (full_name, nis, gender, class_id) "
                     "VALUES ('aaron kecil', 'T0', 'L', (SELECT id FROM classes WHERE name = '7A'))");
    // Two rows a page: the 261 students added above alone need 131 pages, and a table of three
    // rows already crosses a page border.
    BkService service(clientAs(server, kCounsellor, 2));
    // Stops the test here if there is no id, because the next line dereferences the optional.
    ASSERT_TRUE(service._uid().has_value());
    EXPECT_EQ(*service._uid(), scalar(server, "SELECT id FROM users WHERE email = 'bk@demo.wiramani.id'"));

    const QList<StudentModel> students = ts::waitFor(service.getStudents());
    ASSERT_EQ(students.size(), scalar(server, "SELECT count(*) FROM students").toInt());
    // The equal counts above would also hold for a small table; this shows that the read really
    // went past the 250 rows of one reply.
    EXPECT_GT(students.size(), 250);
    // Compares neighbours, so it starts at the second row. Equal names may stand in either order,
    // and the index of the first wrong pair is printed.
    for (qsizetype i = 1; i < students.size(); ++i)
        ASSERT_LE(students.at(i - 1).fullName.toLower(), students.at(i).fullName.toLower()) << i;
    EXPECT_TRUE(students.first().className.has_value());

    const QString classId = scalar(server, "SELECT id FROM classes WHERE name = '8A'");
    const QList<StudentModel> ofClass = ts::waitFor(service.getStudentsByClass(classId));
    EXPECT_EQ(ofClass.size(),
              scalar(server, "SELECT count(*) FROM students WHERE class_id = '" + classId + "'").toInt());
    // The count alone would accept the right number of students from the wrong class.
    for (const StudentModel& s : ofClass)
        ASSERT_EQ(s.classId.value_or(QString()), classId);

    const QList<BkLayananModel> services = ts::waitFor(service.getLayanan());
    ASSERT_EQ(services.size(), scalar(server, "SELECT count(*) FROM bk_layanan").toInt());
    ASSERT_GE(services.size(), 3) << "paged two rows at a time";
    // Adds up the students linked to each service. The sum must equal the whole link table, so a
    // link lost or doubled between pages shows even when the number of services is right.
    int links = 0;
    for (qsizetype i = 0; i < services.size(); ++i) {
        links += int(services.at(i).studentIds.size());
        // Newest first; two services created at the same moment may stand in either order.
        if (i > 0)
            ASSERT_GE(services.at(i - 1).createdAt, services.at(i).createdAt);
    }
    EXPECT_EQ(links, scalar(server, "SELECT count(*) FROM bk_layanan_siswa").toInt());

    const QList<BkProgramModel> programs = ts::waitFor(service.getPrograms());
    ASSERT_EQ(programs.size(), scalar(server, "SELECT count(*) FROM bk_program").toInt());
    // first() on an empty list is not allowed, so the test ends here if the seed has no programme.
    ASSERT_FALSE(programs.isEmpty());
    EXPECT_TRUE(programs.first().className.has_value());
    // Taking the class from a programme just read guarantees that the filtered read below has at
    // least one match.
    const QString programClass = programs.first().classId;
    const QList<BkProgramModel> ofProgramClass = ts::waitFor(service.getProgramsByClass(programClass));
    EXPECT_EQ(ofProgramClass.size(),
              scalar(server, "SELECT count(*) FROM bk_program WHERE class_id = '" + programClass + "'").toInt());
    for (const BkProgramModel& p : ofProgramClass)
        EXPECT_EQ(p.classId, programClass);

    // Without an argument the read takes suspensions of any status; with true it takes those with
    // status "aktif" alone.
    const QList<SkorsingModel> suspensions = ts::waitFor(service.getSkorsing());
    EXPECT_EQ(suspensions.size(), scalar(server, "SELECT count(*) FROM bk_skorsing").toInt());
    EXPECT_EQ(ts::waitFor(service.getSkorsing(true)).size(),
              scalar(server, "SELECT count(*) FROM bk_skorsing WHERE status = 'aktif'").toInt());
}

TEST_F(BkServiceTest, ClassesGoByGradeWithoutGradeLastThenByNameInCharacterOrder)
{
    TestServer& server = localbase();
    // "10a" and "10C" separate character order from an order that ignores case: by character "C"
    // comes before "a". The two classes without a grade test the end of the list, and their empty
    // and NULL codes must not matter.
    server.db().exec("INSERT INTO classes (name, code, grade) VALUES ('10a', 'X-a', 10), ('10C', '', 10), "
                     "('Alumni', '', NULL), ('Akselerasi', NULL, NULL)");
    BkService service(clientAs(server, kCounsellor));
    QStringList names;
    for (const ClassModel& c : ts::waitFor(service.getClasses()))
        names << c.name;
    // Grades compare as numbers, so 7 comes before 10, where text would put "10A" first. Within
    // grade 10 the capitals A, B, C precede "a". "Akselerasi" and "Alumni" have no grade and come
    // last, by name.
    EXPECT_EQ(names, QStringList({"7A", "7B", "8A", "8B", "9A", "9B", "10A", "10B", "10C", "10a", "11A", "11B", "12A",
                                  "12B", "Akselerasi", "Alumni"}));
}

// The hosted reply cap, above the 300 records the read asks for.
class BkRecordsTest : public BkServiceTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
};

TEST_F(BkRecordsTest, StudentRecordsAreTheSchoolsThreeHundredNewest)
{
    TestServer& server = localbase();
    // 320 records of one student, dated 2021-01-02 to 2021-11-17, one a day. Whatever the seed
    // holds, at least 20 records must then be left out of a read of 300.
    server.db().exec("INSERT INTO student_records (student_id, type, title, date) "
                     "SELECT (SELECT id FROM students ORDER BY nis LIMIT 1), 'pelanggaran', 'Lama ' || g, "
                     "DATE '2021-01-01' + g FROM generate_series(1, 320) g");
    BkService service(clientAs(server, kCounsellor));
    const QList<StudentRecordModel> records = ts::waitFor(service.getStudentRecords());
    ASSERT_EQ(records.size(), 300);
    // Skipping 299 rows of the newest-first order leaves the 300th, whose date is the oldest one
    // the read may contain.
    const QString cutoff = scalar(server, "SELECT date FROM student_records ORDER BY date DESC LIMIT 1 OFFSET 299");
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Judged by date and not by id, since records that share the cutoff date may replace one
        // another without being wrong.
        ASSERT_GE(records.at(i).date.date(), QDate::fromString(cutoff, Qt::ISODate)) << i;
        if (i > 0)
            ASSERT_GE(records.at(i - 1).date, records.at(i).date);
    }
    EXPECT_TRUE(records.first().studentName.has_value());
}

TEST_F(BkServiceTest, PartyUsersAreAskedRoleByRoleAndTheFirstFailureEndsTheRead)
{
    TestServer& server = localbase();
    BkService service(clientAs(server, kCounsellor));

    // The procedure as the backend has it: each role's users.
    const PihakUsers real = ts::waitFor(service.getPihakUsers());
    ASSERT_EQ(real.size(), 3);
    // The order matters as well as the names: the result lists the roles in the order in which
    // they were asked.
    const QStringList roles{"guru_mapel", "kepala_madrasah", "wali_kelas"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(real.at(i).first, roles.at(i));
        // A user has a role through users.role or through a row in user_roles. The EXISTS test
        // counts someone who has it both ways once, where a join could count them twice.
        EXPECT_EQ(real.at(i).second.size(),
                  scalar(server, "SELECT count(*) FROM users u WHERE u.role = '" + roles.at(i)
                                     + "' OR EXISTS (SELECT 1 FROM user_roles r WHERE r.user_id = u.id AND r.role = '"
                                     + roles.at(i) + "')")
                      .toInt())
            << roles.at(i).toStdString();
    }

    // A procedure that logs each call: a user without a name, a role without users, and a refusal
    // of the second role.
    server.db().exec("CREATE TABLE public.pihak_calls (n serial, role text)");
    // The replacement below is not SECURITY DEFINER, so it runs with the rights of the signed-in
    // caller, who must be able to write the log.
    server.db().exec("GRANT INSERT ON public.pihak_calls TO authenticated");
    // The serial column takes its number from this sequence, so an insert without this right would
    // be refused too.
    server.db().exec("GRANT USAGE ON SEQUENCE public.pihak_calls_n_seq TO authenticated");
    // The placeholder takes "false" or "true" and decides whether the second role is refused. The
    // function is VOLATILE because it writes a log row, and a role that reaches no branch gets an
    // empty result instead of an error.
    const QString replaced = R"(
        CREATE OR REPLACE FUNCTION public.get_users_by_role(p_role text)
        RETURNS TABLE (id uuid, full_name text, role text) LANGUAGE plpgsql VOLATILE AS $$
        BEGIN
          INSERT INTO public.pihak_calls (role) VALUES (p_role);
          IF p_role = 'guru_mapel' THEN
            RETURN QUERY SELECT gen_random_uuid(), NULL::text, p_role;
          ELSIF p_role = 'kepala_madrasah' AND %1 THEN
            RAISE EXCEPTION 'ditolak';
          ELSIF p_role = 'wali_kelas' THEN
            RETURN QUERY SELECT u.id, u.full_name, u.role FROM users u WHERE u.role = 'wali_kelas';
          END IF;
        END $$)";
    // With "false" the second role falls through all branches and returns no rows.
    server.db().exec(replaced.arg("false"));
    const PihakUsers logged = ts::waitFor(service.getPihakUsers());
    ASSERT_EQ(logged.size(), 3);
    ASSERT_EQ(logged.at(0).second.size(), 1);
    // The procedure returned NULL as this user's name; the service shows a dash for it.
    EXPECT_EQ(logged.at(0).second.first().fullName, "-");
    EXPECT_EQ(logged.at(1).first, "kepala_madrasah");
    EXPECT_TRUE(logged.at(1).second.isEmpty()) << "a role without users is present, empty";
    EXPECT_EQ(logged.at(2).second.size(),
              scalar(server, "SELECT count(*) FROM users WHERE role = 'wali_kelas'").toInt());

    // Clears the three calls logged by the read above, so the log holds the next read alone.
    server.db().exec("TRUNCATE public.pihak_calls");
    server.db().exec(replaced.arg("true"));
    // The kind of failure does not matter here, just that the read did not end normally.
    EXPECT_NE(outcome(service.getPihakUsers()), "ok");
    // The refused call's own log row goes with its transaction; a call for the third would stay.
    EXPECT_EQ(scalar(server, "SELECT string_agg(role, ',' ORDER BY n) FROM public.pihak_calls"), "guru_mapel")
        << "the third role is not asked after the second fails";
}

TEST_F(BkServiceTest, WithNobodySignedInThereIsNoUserId)
{
    // An empty e-mail makes clientAs skip the sign-in. The test writes nothing, so the shared
    // server is enough.
    BkService service(clientAs(sharedLocalbase(), QString()));
    EXPECT_FALSE(service._uid().has_value());
}

// ---- The suspension screens' loading --------------------------------------------------------------

TEST_F(BkServiceTest, TheSuspensionListReadsIntoThreeGroupsAndKeepsItsListOnAFailure)
{
    TestServer& server = localbase();
    // Removes the seed's suspensions so that the empty list and the exact counts below hold.
    server.db().exec("DELETE FROM bk_skorsing");
    supabase::SupabaseClient& client = clientAs(server, kCounsellor);
    SkorsingListState empty(QStringLiteral("Menunggu Persetujuan Kesiswaan"));
    // Fetching and storing are two steps: read() returns the rows and setItems() puts them in the
    // state. The failure case at the end relies on this.
    empty.setItems(ts::waitFor(empty.read()));
    EXPECT_TRUE(empty.groups().isEmpty());
    EXPECT_EQ(SkorsingListState::emptyText(), "Belum ada data skorsing");

    // Each status, and two proposals on the same first day.
    server.db().exec(R"(
        INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status, alasan)
        SELECT s.id, s.class_id, DATE '2026-03-01' + v.d, DATE '2026-03-03' + v.d, v.status, v.alasan
          FROM (SELECT id, class_id FROM students ORDER BY nis LIMIT 1) s,
               (VALUES (0, 'diajukan', 'a'), (0, 'diajukan', 'b'), (5, 'aktif', 'c'), (3, 'selesai', 'd'),
                       (9, 'diajukan', 'e')) AS v(d, status, alasan))");
    // The text given here becomes the heading of the first group; the other two headings are the
    // state's own.
    SkorsingListState list(QStringLiteral("Menunggu Persetujuan"));
    list.setItems(ts::waitFor(list.read()));
    ASSERT_EQ(list.items().size(), 5);
    const QList<SkorsingListState::Group> groups = list.groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].heading, "Menunggu Persetujuan");
    EXPECT_EQ(groups[1].heading, "Sedang Skorsing");
    EXPECT_EQ(groups[2].heading, "Riwayat");
    QStringList waiting;
    for (const SkorsingModel& s : groups[0].items)
        waiting << s.alasan.value_or(QString());
    EXPECT_EQ(waiting.size(), 3);
    // "e" begins on 03-10, the others on 03-01. The order of "a" and "b" is left open because they
    // share their first day.
    EXPECT_EQ(waiting.first(), "e") << "latest first day first";
    EXPECT_EQ(groups[1].items.size(), 1);
    EXPECT_EQ(groups[2].items.size(), 1);

    // A refused read hands the failure to the screen's load; the list stays.
    server.db().exec("REVOKE SELECT ON public.bk_skorsing FROM authenticated");
    QString failure;
    try {
        // When the read throws, setItems() is not reached, so the five rows stay in place.
        list.setItems(ts::waitFor(list.read()));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(list.items().size(), 5);
    (void)client;
}

TEST_F(BkServiceTest, TheProposalFormReadsStudentsAndClassesTogetherAndAgainOnChanges)
{
    TestServer& server = localbase();
    supabase::SupabaseClient& client = clientAs(server, kCounsellor);
    RealtimeService realtime(client);
    realtime.setQuietTime(50);
    toolkit::Providers providers;
    // Registered before the form state is made, since the form is not handed the service directly.
    providers.registerValue<RealtimeService>(&realtime);

    int notices = 0;
    QObject counter;
    realtime.addListener(&counter, [&] { ++notices; });
    realtime.start();
    // A change made before the channel has joined could go unnoticed, so nothing is written until
    // then. The channel is tested for null first because it may not exist right after start().
    ASSERT_TRUE(ts::waitUntil(
        [&] { return realtime.channel() && realtime.channel()->state() == supabase::ChannelState::Joined; }, 10000));

    SkorsingFormState form;
    // By default the last day lies 72 hours, that is three days, after the first.
    EXPECT_EQ(form.tanggalMulai.secsTo(form.tanggalSelesai), 72 * 3600);
    ts::waitFor(form.loadData());
    EXPECT_EQ(form.students().size(), scalar(server, "SELECT count(*) FROM students").toInt());
    EXPECT_EQ(form.classes().size(), scalar(server, "SELECT count(*) FROM classes").toInt());
    const QString classId = scalar(server, "SELECT id FROM classes WHERE name = '8A'");
    EXPECT_EQ(form.studentsOfClass(classId).size(),
              scalar(server, "SELECT count(*) FROM students WHERE class_id = '" + classId + "'").toInt());

    // A master-data change reads again; while a save runs it does not.
    server.db().exec("INSERT INTO students (full_name, nis, gender, class_id) VALUES ('Siswa Baru', 'B1', 'P', '"
                     + classId + "')");
    // Set before the wait below, so that the notice of the insert finds a save running.
    form.saving = true;
    ASSERT_TRUE(ts::waitUntil([&] { return notices == 1; }, 10000));
    ts::settle(300); // the change is not read while the save runs
    // The database already has the new student while the form still holds the old list: hence one
    // fewer.
    EXPECT_EQ(form.studentsOfClass(classId).size(),
              scalar(server, "SELECT count(*) FROM students WHERE class_id = '" + classId + "'").toInt() - 1);
    form.saving = false;
    // Writes the row without changing a value, which still counts as a change. The reload it
    // causes also brings in the student passed over during the save.
    server.db().exec("UPDATE classes SET code = code WHERE id = '" + classId + "'");
    EXPECT_TRUE(ts::waitUntil([&] {
        return form.studentsOfClass(classId).size()
               == scalar(server, "SELECT count(*) FROM students WHERE class_id = '" + classId + "'").toInt();
    }));

    // A refused read keeps what the lists held.
    const qsizetype before = form.students().size();
    server.db().exec("REVOKE SELECT ON public.classes FROM authenticated");
    // Students stay readable and the classes alone are refused, yet the whole load must throw and
    // leave both lists as they were.
    EXPECT_ANY_THROW(ts::waitFor(form.loadData()));
    EXPECT_EQ(form.students().size(), before);
    EXPECT_FALSE(form.classes().isEmpty());
}

} // namespace
