// The curriculum data service against the demo school on the local backend, signed in as the demo
// curriculum coordinator: every read against the seed's rows (past a small reply cap), the writes
// of subjects, lesson periods and timetable entries, the replacement of a level's periods in one
// transaction, the period time checks, and the writes the database refuses to a homeroom teacher.
#include "models/row_reader.h"
#include "models/teacher_attendance_model.h"
#include "services/kurikulum_service.h"

#include "app_support/app_client.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

// Accounts that the demo school already holds. The tests sign in as them by address alone, with
// the password all demo accounts share, so the two differ only in what the database lets their
// role do.
const QString kCoordinator = QStringLiteral("kurikulum@demo.wiramani.id");
const QString kHomeroom = QStringLiteral("walikelas@demo.wiramani.id");
// A piece of SQL, not a date: the tests splice it into queries so that "today" is the calendar day
// in Jakarta by the database's clock. Jakarta is seven hours ahead of UTC, so at 18:30 UTC it is
// already the next day there, and the plain date of a UTC session would select the wrong rows.
const QString kToday = QStringLiteral("(now() AT TIME ZONE 'Asia/Jakarta')::date");

using ts::outcome;
// Turns a task with a result into one without, so that it fits a table of
// std::function<QCoro::Task<>()>. The task is taken by value: the coroutine then owns it while
// suspended, where a reference would dangle once the caller's expression ends. An exception from
// the awaited task passes through unchanged.
template <typename T> QCoro::Task<> withoutAnswer(QCoro::Task<T> task) { co_await std::move(task); }

// Builds a period with only times and break flag set; sortOrder keeps the model's default. Callers
// that need a real level or position set those fields themselves.
PeriodSettingModel period(const QString& start, const QString& end, bool isBreak = false)
{
    PeriodSettingModel p;
    // A marker that should not reach the table through savePeriodSettingsForLevel(), which files
    // each row under its level argument. createPeriodSetting() has no such argument, so a test
    // that expects it to store a row must set levelName first.
    p.levelName = QStringLiteral("ignored");
    p.startTime = start;
    p.endTime = end;
    p.isBreak = isBreak;
    return p;
}

// Owns the clients behind the services it hands out, since a service is only built over a client
// and must not be used after it. Tests that only read take sharedLocalbase(); those that change
// rows, triggers or grants take localbase(), so that the reads can rely on the seed's exact
// counts.
class KurikulumServiceTest : public localbase::testing::LocalbaseTest {
protected:
    // The demo school behind a reply cap of 250 rows, so that whole-table reads must page.
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o = ts::demoSchoolOptions();
        o.maxRows = 250;
        return o;
    }
    void TearDown() override
    {
        // The scoped instance was built on the first client, so it goes before the clients do. The
        // clients follow while the server still stands, and the base class takes its turn last.
        m_instance.reset();
        m_clients.clear();
        LocalbaseTest::TearDown();
    }

    // A service over a client of `server` signed in as the demo account `email`; the first one
    // made is the process's backend client.
    KurikulumService serviceAs(TestServer& server, const QString& email, int pageSize = 100)
    {
        supabase::SupabaseClientOptions o;
        // Each client gets the same in-memory store by raw pointer, which is why the store has to
        // outlive them.
        o.sessionStore = &m_sessionStore;
        o.persistSession = false;
        // The default of 100 stays under the server's cap of 250, so a table of 576 rows takes six
        // pages. A page size above the cap would ask for more rows than a reply can carry.
        o.fetchAllPageSize = pageSize;
        auto client = std::make_unique<supabase::SupabaseClient>(server.endpoint(), server.anonKey(), o);
        // Waits until the client has finished starting up, so that the sign-in does not run
        // alongside it.
        ts::waitFor(client->auth().ready());
        QString login = email;
        QString password = QString::fromLatin1(ts::kDemoPassword);
        ts::waitFor(client->auth().signInWithPassword(std::move(login), std::move(password)));
        // A second client leaves the instance on the first. That lets takeLastClient() give the
        // second away for destruction without the process's instance pointing at a dead object.
        if (!m_instance)
            m_instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        m_clients.push_back(std::move(client));
        // The service is built over the heap object, not over the vector's slot. A later push_back
        // may move the unique_ptrs, but the client itself keeps its address, so earlier services
        // stay usable.
        return KurikulumService(*m_clients.back());
    }
    // Asks the database directly instead of going through the signed-in client, so expected values
    // do not come from the code under test. The answer is text; toInt() on it gives 0 when it is
    // not a number.
    static QString scalar(TestServer& server, const QString& sql) { return server.db().scalar(sql); }
    // Hands the test the client that serviceAs() made last, to destroy when it chooses.
    std::unique_ptr<supabase::SupabaseClient> takeLastClient()
    {
        // The pointer is moved out first and the emptied slot removed after, so m_clients.back()
        // never yields a null client. At least one serviceAs() call must come before, since back()
        // on an empty vector is undefined.
        std::unique_ptr<supabase::SupabaseClient> client = std::move(m_clients.back());
        m_clients.pop_back();
        return client;
    }

private:
    // Declared before the clients so that it is destroyed after them: members go in reverse order,
    // first the instance, then the clients, then this store they point to.
    platform::MemoryCredentialStore m_sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> m_instance;
};

// ---- Reads of the seed ------------------------------------------------------------------------

TEST_F(KurikulumServiceTest, ReadsGiveEveryRowOfTheSeedPastTheReplyCapInTheAskedOrder)
{
    TestServer& server = sharedLocalbase();
    KurikulumService service = serviceAs(server, kCoordinator);

    const QList<ScheduleModel> schedules = ts::waitFor(service.getSchedules());
    // An ASSERT, because first(), last() and the loops below need a full list to mean anything.
    ASSERT_EQ(schedules.size(), scalar(server, "SELECT count(*) FROM schedules").toInt());
    // Equality with the table's count would also hold for a small table that fits in one reply.
    // This floor keeps the test honest: 576 is more than twice the cap of 250, so an unpaged read
    // could not pass.
    EXPECT_GE(schedules.size(), 576);
    // A matching count alone can hide a paging mistake: if one row came twice at a page border and
    // another was lost, the size would still agree, but the set would hold one id fewer.
    QSet<QString> ids;
    for (const ScheduleModel& s : schedules)
        ids.insert(s.id);
    EXPECT_EQ(ids.size(), schedules.size()) << "every row exactly once";
    EXPECT_EQ(schedules.first().day, 6);
    EXPECT_EQ(schedules.last().day, 1);
    // Days run from high to low, and within a day the start times do too, with ties allowed
    // because many classes start together. Day 6 at 08:00 before day 6 at 07:00 passes; day 5
    // before day 6 stops the test at that index.
    for (qsizetype i = 1; i < schedules.size(); ++i) {
        const ScheduleModel& a = schedules.at(i - 1);
        const ScheduleModel& b = schedules.at(i);
        ASSERT_TRUE(a.day > b.day || (a.day == b.day && a.startTime >= b.startTime)) << i;
    }
    // An entry is looked up by kind rather than by position, since the order among entries with
    // equal day and start is not fixed here. A lesson must arrive with its class, subject and
    // teacher names filled in from the related rows.
    const auto lesson = std::find_if(schedules.begin(), schedules.end(),
                                     [](const ScheduleModel& s) { return s.subjectId.has_value(); });
    ASSERT_NE(lesson, schedules.end());
    EXPECT_TRUE(lesson->className && lesson->subjectName && lesson->teacherName);
    // The other kind of entry has a text of its own and no subject, and the missing subject must
    // read as no value rather than as an empty name.
    const auto activity =
        std::find_if(schedules.begin(), schedules.end(), [](const ScheduleModel& s) { return s.activity.has_value(); });
    ASSERT_NE(activity, schedules.end());
    EXPECT_EQ(*activity->activity, "Upacara / Kultum");
    EXPECT_FALSE(activity->subjectName.has_value());

    const QList<SubjectModel> subjects = ts::waitFor(service.getSubjects());
    ASSERT_EQ(subjects.size(), 12);
    // First and last name together show that subjects come Z to A.
    EXPECT_EQ(subjects.first().name, "Tahfidz");
    EXPECT_EQ(subjects.last().name, "Akidah Akhlak");

    // The thirty period rows read below belong to only three levels, so each level name must be
    // given once, in ascending order.
    EXPECT_EQ(ts::waitFor(service.getPeriodLevels()), QStringList({"Default", "MA", "MTs"}));
    const QList<PeriodSettingModel> mts = ts::waitFor(service.getPeriodSettings(QStringLiteral("MTs")));
    ASSERT_EQ(mts.size(), 10);
    // The ten periods of the level come last one first: position 9 leads, and the list ends with
    // the period that opens the day at 07:30. startTimeShort() leaves off the seconds.
    EXPECT_EQ(mts.first().sortOrder, 9);
    EXPECT_EQ(mts.last().startTimeShort(), "07:30");
    EXPECT_EQ(ts::waitFor(service.getPeriodSettings()).size(), 30);

    QStringList classNames;
    for (const ClassModel& c : ts::waitFor(service.getClasses()))
        classNames << c.name;
    // Grades are ordered as numbers. Sorted as text, "10A" would come before "7A" because '1' is
    // less than '7'.
    EXPECT_EQ(classNames, QStringList({"7A", "7B", "8A", "8B", "9A", "9B", "10A", "10B", "11A", "11B", "12A", "12B"}));

    const QList<UserModel> teachers = ts::waitFor(service.getTeachers());
    EXPECT_EQ(teachers.size(), scalar(server, "SELECT count(*) FROM users WHERE role <> 'yayasan'").toInt());
    // Here names run A to Z without regard to case. When the same call has to use its fallback
    // read, the order is Z to A instead, as a later test shows, so callers cannot assume one
    // direction.
    for (qsizetype i = 1; i < teachers.size(); ++i)
        ASSERT_LE(teachers.at(i - 1).fullName.toLower(), teachers.at(i).fullName.toLower());
    // The count could still agree if one foundation member replaced a teacher, so the role is
    // checked on the rows themselves.
    EXPECT_TRUE(std::none_of(teachers.begin(), teachers.end(),
                             [](const UserModel& u) { return u.role == QLatin1String("yayasan"); }));
}

TEST_F(KurikulumServiceTest, TheDaysTeacherAttendanceAndAbsentStudentsAreTheRowsOfThatDay)
{
    TestServer& server = sharedLocalbase();
    KurikulumService service = serviceAs(server, kCoordinator);
    // The day is taken from the database and not from the machine running the test, because the
    // rows it is compared with were dated by that clock.
    const QDate today = QDate::fromString(scalar(server, "SELECT " + kToday), Qt::ISODate);
    // Pins the process's clock to nine o'clock on the database's today.
    // getAllAbsentStudentsWithSubject() is given no day, so without this the client and the SQL
    // counts could mean different dates near midnight or on a machine in another zone.
    platform::ScopedOverride<platform::ManualClock> clock(QDateTime(today, QTime(9, 0)));

    for (const int daysBack : {0, 1}) {
        const QDate day = today.addDays(-daysBack);
        // The argument is a date with a time, and 13:45 must make no difference: the call has to
        // answer for the whole calendar day.
        const QList<TeacherAttendanceModel> rows =
            ts::waitFor(service.getTeacherAttendance(QDateTime(day, QTime(13, 45))));
        EXPECT_EQ(rows.size(),
                  scalar(server, QStringLiteral("SELECT count(*) FROM teacher_attendance WHERE date = '%1'")
                                     .arg(day.toString(Qt::ISODate)))
                      .toInt())
            << daysBack;
        // Teachers come Z to A. A row without a name counts as the empty string and therefore
        // belongs at the end.
        for (qsizetype i = 1; i < rows.size(); ++i)
            ASSERT_GE(rows.at(i - 1).teacherName.value_or(QString()), rows.at(i).teacherName.value_or(QString()));
        // Every row must carry the asked date, and both the name and the role that are joined in
        // from the teacher's user row.
        for (const TeacherAttendanceModel& row : rows) {
            ASSERT_EQ(row.date.date(), day);
            ASSERT_TRUE(row.teacherName && row.teacherRole);
        }
    }
    // The counts above also agree when both sides are zero, and then the loops check nothing. This
    // makes sure that today, at least, has rows.
    EXPECT_GT(ts::waitFor(service.getTeacherAttendance(QDateTime(today, QTime(7, 0)))).size(), 0)
        << "the seed keeps today's teacher attendance for the coordinator's home";

    const QList<QJsonObject> absent = ts::waitFor(service.getAllAbsentStudentsWithSubject());
    // The seven statuses are the ones that count as absence. "hadir_tidak_lengkap" is left out,
    // because a student who was present for part of the day is not absent, and the loop checks
    // that none slips in.
    EXPECT_EQ(
        absent.size(),
        scalar(server, "SELECT count(*) FROM attendance WHERE date = " + kToday
                           + " AND status IN ('sakit', 'izin', 'absen', 'cuti', 'pulang_izin', 'pulang_sakit', 'skor')")
            .toInt());
    ASSERT_FALSE(absent.isEmpty());
    for (qsizetype i = 0; i < absent.size(); ++i) {
        const QJsonObject row = absent.at(i);
        EXPECT_EQ(row.value("date").toString(), today.toString(Qt::ISODate));
        EXPECT_NE(row.value("status").toString(), "hadir_tidak_lengkap");
        // The class name sits two levels deep, students then classes. Qt answers a missing object
        // with an empty one, so a lost join shows up here as an empty name instead of a crash.
        const QJsonObject student = row.value("students").toObject();
        EXPECT_FALSE(student.value("classes").toObject().value("name").toString().isEmpty());
        // Full names run Z to A; the first row has no predecessor to compare with.
        if (i > 0)
            EXPECT_GE(absent.at(i - 1).value("students").toObject().value("full_name").toString(),
                      student.value("full_name").toString());
    }
}

// ---- The coordinator's writes -------------------------------------------------------------------

TEST_F(KurikulumServiceTest, TheCoordinatorWritesSubjectsPeriodsAndTimetableEntries)
{
    TestServer& server = localbase();
    KurikulumService service = serviceAs(server, kCoordinator);
    auto count = [&](const QString& sql) { return scalar(server, sql).toInt(); };

    SubjectModel subject;
    subject.name = QStringLiteral("Informatika");
    ts::waitFor(service.createSubject(subject));
    // Asking for code IS NULL proves that a code left unset is stored as NULL and not as an empty
    // string.
    const QString subjectId = scalar(server, "SELECT id FROM subjects WHERE name = 'Informatika' AND code IS NULL");
    ASSERT_FALSE(subjectId.isEmpty());
    // The map names database columns, and only those in it are written.
    ts::waitFor(service.updateSubject(subjectId, {{"code", "INF"}}));
    EXPECT_EQ(scalar(server, "SELECT code FROM subjects WHERE id = '" + subjectId + "'"), "INF");

    PeriodSettingModel extra = period("14:00:00", "14:40:00");
    extra.levelName = QStringLiteral("MTs");
    // The seeded periods of this level take positions 0 to 9, so 10 is the next free one. Unlike
    // the replacement of a whole level, this call stores the position it is given.
    extra.sortOrder = 10;
    ts::waitFor(service.createPeriodSetting(extra));
    const QString periodId = scalar(server, "SELECT id FROM period_settings WHERE start_time = '14:00'");
    ASSERT_FALSE(periodId.isEmpty());
    ts::waitFor(service.updatePeriodSetting(periodId, {{"end_time", "14:45:00"}, {"is_break", true}}));
    // The end time and the break flag are new while the position is still 10, which shows that an
    // update leaves columns outside its map alone.
    EXPECT_EQ(scalar(server, "SELECT end_time || ' ' || is_break || ' ' || sort_order FROM period_settings WHERE id = '"
                                 + periodId + "'"),
              "14:45:00 true 10");

    const QString klass = scalar(server, "SELECT id FROM classes WHERE name = '9A'");
    const QString teacher = scalar(server, "SELECT id FROM users WHERE email = 'gurumapel@demo.wiramani.id'");
    // The subject has to exist before this entry can name it. The returned id is what the later
    // update and delete work with.
    const QString entryId = ts::waitFor(service.createScheduleReturningId({{"class_id", klass},
                                                                           {"subject_id", subjectId},
                                                                           {"teacher_id", teacher},
                                                                           {"day", 6},
                                                                           {"start_time", "14:00:00"},
                                                                           {"end_time", "14:45:00"}}));
    EXPECT_EQ(scalar(server, "SELECT class_id FROM schedules WHERE id = '" + entryId + "'"), klass);
    ts::waitFor(service.updateSchedule(entryId, {{"activity", "Praktikum"}}));
    EXPECT_EQ(scalar(server, "SELECT activity FROM schedules WHERE id = '" + entryId + "'"), "Praktikum");

    // A subject still named by timetable entries stays; once they are gone it goes.
    EXPECT_TRUE(outcome(service.deleteSubject(subjectId)).startsWith("Exception: Gagal menghapus data: "));
    // The order matters: the entry names the subject, so the subject can be deleted only after it.
    ts::waitFor(service.deleteSchedule(entryId));
    ts::waitFor(service.deleteSubject(subjectId));
    ts::waitFor(service.deletePeriodSetting(periodId));
    // Counts cannot be negative, so a sum of zero means that each of the three rows is gone.
    EXPECT_EQ(count("SELECT count(*) FROM subjects WHERE id = '" + subjectId + "'")
                  + count("SELECT count(*) FROM period_settings WHERE id = '" + periodId + "'")
                  + count("SELECT count(*) FROM schedules WHERE id = '" + entryId + "'"),
              0);

    // A row that is already gone is reported, not taken for a success.
    EXPECT_EQ(
        outcome(service.deleteSchedule(entryId)),
        "Exception: Gagal menghapus data: data sudah diubah atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya");
    // To the database, an update or delete that matches no row is no error, so the service has to
    // notice the empty result itself. A row the user may not change looks just the same from the
    // client, which is why one message names both causes.
    EXPECT_EQ(
        outcome(service.updateSubject(subjectId, {{"name", "X"}})),
        "Exception: Gagal mengubah data: data sudah diubah atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya");
}

TEST_F(KurikulumServiceTest, ALevelsPeriodsAreReplacedInOneTransactionAndBadTimesAreRefusedBeforeSending)
{
    TestServer& server = localbase();
    KurikulumService service = serviceAs(server, kCoordinator);
    // The query stops after "level_name = " and each use appends a quoted name. It folds a level
    // into one line, such as "07:40-08:00#1B" for a break at position 1, so that a single
    // comparison covers times, order, numbering and breaks.
    const QString levelRows = QStringLiteral(
        "SELECT string_agg(to_char(start_time, 'HH24:MI') || '-' || to_char(end_time, 'HH24:MI') || '#' || sort_order "
        "|| CASE WHEN is_break THEN 'B' ELSE '' END, ' ' ORDER BY sort_order) FROM period_settings WHERE level_name = ");
    const QString mtsBefore = scalar(server, levelRows + "'MTs'");
    const QString maBefore = scalar(server, levelRows + "'MA'");

    // Sorted by start, numbered from 0, all under the given level; the other level is untouched.
    ts::waitFor(service.savePeriodSettingsForLevel(
        QStringLiteral("MTs"),
        {period("08:30:00", "09:10:00"), period("07:00:00", "07:40:00"), period("07:40:00", "08:00:00", true)}));
    // The periods went in as 08:30, 07:00, 07:40 and come out numbered 0, 1, 2 by start. The break
    // flag moves with its own row, and the gap from 08:00 to 08:30 is accepted.
    EXPECT_EQ(scalar(server, levelRows + "'MTs'"), "07:00-07:40#0 07:40-08:00#1B 08:30-09:10#2");
    EXPECT_EQ(scalar(server, levelRows + "'MA'"), maBefore);
    EXPECT_EQ(scalar(server, "SELECT count(*) FROM period_settings WHERE level_name = 'ignored'"), "0");

    // A row the database refuses after the old periods were deleted: the whole replace is undone.
    server.db().exec("CREATE FUNCTION public.refuse_13h() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "IF NEW.start_time = '13:00' THEN RAISE EXCEPTION 'jam 13:00 ditolak'; END IF; RETURN NEW; END $$;"
                     "CREATE TRIGGER refuse_13h BEFORE INSERT ON public.period_settings FOR EACH ROW "
                     "EXECUTE FUNCTION public.refuse_13h();");
    // The state after the first, successful save; the refused saves below are all measured against
    // it.
    const QString mtsSaved = scalar(server, levelRows + "'MTs'");
    EXPECT_EQ(outcome(service.savePeriodSettingsForLevel(
                  QStringLiteral("MTs"), {period("12:00:00", "12:40:00"), period("13:00:00", "13:40:00")})),
              "Exception: Gagal menyimpan data: jam 13:00 ditolak");
    // The trigger lets the 12:00 row in and raises on the 13:00 one, when the old rows are already
    // deleted. Without one transaction around both steps the level would now be empty or hold only
    // the 12:00 period.
    EXPECT_EQ(scalar(server, levelRows + "'MTs'"), mtsSaved);

    // Times that are no period are refused with their text before anything is sent.
    struct Case {
        const char* start;
        const char* end;
        QString error;
    };
    // The checks are stricter than the column type: PostgreSQL reads both 24:00:00 and 7:00:00 as
    // times, yet both are refused. In the first case start and end are both out of range and the
    // start's text is expected, so the start is judged first. Equal times are refused as well,
    // because a period needs some length.
    const QList<Case> cases = {
        {"24:00:00", "24:40:00", KurikulumService::kStartTimeInvalid},
        {"07:60:00", "08:10:00", KurikulumService::kStartTimeInvalid},
        {"7:00:00", "07:40:00", KurikulumService::kStartTimeInvalid},
        {"07:00:00", "07:99:00", KurikulumService::kEndTimeInvalid},
        {"08:00:00", "07:00:00", KurikulumService::kEndNotAfterStart},
        {"08:00:00", "08:00:00", KurikulumService::kEndNotAfterStart},
    };
    for (const Case& c : cases) {
        const QString expected = "Exception: Gagal menyimpan data: " + c.error;
        // The bad period follows a valid one, so a single bad row must refuse the whole list and
        // not just itself.
        EXPECT_EQ(outcome(service.savePeriodSettingsForLevel(QStringLiteral("MTs"),
                                                             {period("06:00:00", "06:30:00"), period(c.start, c.end)})),
                  expected)
            << c.start << " " << c.end;
        // The same times must be refused on the other two ways in. Creating shares the "menyimpan"
        // prefix with the level save, while updating answers with "mengubah".
        PeriodSettingModel single = period(c.start, c.end);
        single.levelName = QStringLiteral("MTs");
        EXPECT_EQ(outcome(service.createPeriodSetting(single)), expected) << c.start;
        // Any row will do as the target, since the refusal comes before a write. Both times are in
        // the map, so the check can compare them with each other.
        EXPECT_EQ(outcome(service.updatePeriodSetting(scalar(server, "SELECT id FROM period_settings LIMIT 1"),
                                                      {{"start_time", c.start}, {"end_time", c.end}})),
                  "Exception: Gagal mengubah data: " + c.error)
            << c.start;
    }
    // Six cases with three refused calls each lie behind this line, and the level still reads as
    // it did after the one good save.
    EXPECT_EQ(scalar(server, levelRows + "'MTs'"), mtsSaved);
    // Thirty periods at the start, less the ten the level had, plus the three saved for it, make
    // 23.
    EXPECT_EQ(scalar(server, "SELECT count(*) FROM period_settings"), "23");

    // An empty list leaves the level without periods, and its name leaves the levels.
    ts::waitFor(service.savePeriodSettingsForLevel(QStringLiteral("MTs"), {}));
    EXPECT_EQ(scalar(server, "SELECT count(*) FROM period_settings WHERE level_name = 'MTs'"), "0");
    // The list of levels comes from the period rows themselves, so a level has to have at least
    // one period to be offered.
    EXPECT_EQ(ts::waitFor(service.getPeriodLevels()), QStringList({"Default", "MA"}));
    EXPECT_EQ(scalar(server, levelRows + "'MA'"), maBefore);
    // Guards the start of the test: if the level had been empty, the replacement would have had
    // nothing to delete.
    EXPECT_FALSE(mtsBefore.isEmpty());
}

TEST_F(KurikulumServiceTest, AHomeroomTeachersWritesAreRefusedAndChangeNothing)
{
    TestServer& server = localbase();
    KurikulumService service = serviceAs(server, kHomeroom);
    // Digests whole rows of three tables, so a change in any column shows. Ordering by id keeps
    // the digest independent of how the rows are stored. Joining with || gives NULL as soon as one
    // part is NULL, so each table must hold rows; the seed sees to that.
    const QString everything =
        QStringLiteral("SELECT (SELECT md5(string_agg(s::text, '' ORDER BY id)) FROM subjects s) || "
                       "(SELECT md5(string_agg(p::text, '' ORDER BY id)) FROM period_settings p) || "
                       "(SELECT md5(string_agg(e::text, '' ORDER BY id)) FROM schedules e)");
    const QString before = scalar(server, everything);
    const QString subjectId = scalar(server, "SELECT id FROM subjects LIMIT 1");
    const QString periodId = scalar(server, "SELECT id FROM period_settings LIMIT 1");
    const QString entryId = scalar(server, "SELECT id FROM schedules LIMIT 1");
    const QString klass = scalar(server, "SELECT id FROM classes WHERE name = '7A'");
    SubjectModel subject;
    subject.name = QStringLiteral("Titipan");
    // The times are valid on purpose: the period check would otherwise refuse the call before it
    // reached the database, and the test is about the database's refusal.
    PeriodSettingModel extra = period("14:00:00", "14:40:00");

    struct Case {
        const char* name;
        // A function and not a ready task, because a QCoro task starts running as soon as it is
        // created. Stored as tasks, all ten writes would be under way together before the loop
        // looked at the first.
        std::function<QCoro::Task<>()> write;
        const char* prefix;
    };
    const QList<Case> cases = {
        {"createSubject", [&] { return service.createSubject(subject); }, "Gagal menyimpan data: "},
        {"updateSubject",
         [&] {
             return service.updateSubject(subjectId, {{"name", "X"}});
         },
         "Gagal mengubah data: "},
        {"deleteSubject", [&] { return service.deleteSubject(subjectId); }, "Gagal menghapus data: "},
        {"createPeriodSetting", [&] { return service.createPeriodSetting(extra); }, "Gagal menyimpan data: "},
        {"updatePeriodSetting",
         [&] {
             return service.updatePeriodSetting(periodId, {{"is_break", true}});
         },
         "Gagal mengubah data: "},
        {"deletePeriodSetting", [&] { return service.deletePeriodSetting(periodId); }, "Gagal menghapus data: "},
        {"savePeriodSettingsForLevel",
         [&] { return service.savePeriodSettingsForLevel(QStringLiteral("MTs"), {extra}); }, "Gagal menyimpan data: "},
        {"createScheduleReturningId",
         [&] {
             // This write answers with an id, so withoutAnswer() drops it to match the other nine.
             return withoutAnswer(service.createScheduleReturningId(
                 {{"class_id", klass}, {"day", 6}, {"start_time", "14:00:00"}, {"end_time", "14:40:00"}}));
         },
         "Gagal menyimpan data: "},
        {"updateSchedule",
         [&] {
             return service.updateSchedule(entryId, {{"activity", "X"}});
         },
         "Gagal mengubah data: "},
        {"deleteSchedule", [&] { return service.deleteSchedule(entryId); }, "Gagal menghapus data: "},
    };
    // Only the start of each message is compared, since what follows depends on how the database
    // turned that write down. Each write ends before the next begins, so the digest afterwards
    // covers all of them.
    for (const Case& c : cases)
        EXPECT_TRUE(outcome(c.write()).startsWith(QStringLiteral("Exception: ") + c.prefix)) << c.name;
    EXPECT_EQ(scalar(server, everything), before);
    // Reading stays open to every member of staff.
    EXPECT_EQ(ts::waitFor(service.getSubjects()).size(), 12);
}

TEST_F(KurikulumServiceTest, TeachersFallBackToTheUsersReadAndClassesSortByGradeThenName)
{
    TestServer& server = localbase();
    // Taking the procedure away from signed-in users makes the first teacher read fail and forces
    // the fallback. The two new classes supply the awkward sort keys: one has no grade, the other
    // has a grade and a lower-case name.
    server.db().exec("REVOKE EXECUTE ON FUNCTION public.get_all_teachers_for_piket() FROM authenticated;"
                     "INSERT INTO classes (name, code) VALUES ('Kelas Khusus', 'KK');"
                     "INSERT INTO classes (name, code, grade) VALUES ('7a', '7a', 7);");
    KurikulumService service = serviceAs(server, kCoordinator);

    const QList<UserModel> teachers = ts::waitFor(service.getTeachers());
    // The fallback must give the same people as the procedure, again without foundation members.
    EXPECT_EQ(teachers.size(), scalar(server, "SELECT count(*) FROM users WHERE role <> 'yayasan'").toInt());
    for (qsizetype i = 1; i < teachers.size(); ++i)
        ASSERT_GE(teachers.at(i - 1).fullName, teachers.at(i).fullName) << "Z to A as the backend ordered";

    QStringList names;
    for (const ClassModel& c : ts::waitFor(service.getClasses()))
        names << c.name;
    // Within a grade, names compare by character code, so "7B" comes before "7a": 'B' is 66 and
    // 'a' is 97.
    EXPECT_EQ(names.mid(0, 3), QStringList({"7A", "7B", "7a"}));
    // A class without a grade goes behind grade 12, not in front of grade 7 as it would if the
    // missing grade counted as 0.
    EXPECT_EQ(names.last(), "Kelas Khusus");

    // A client destroyed while the call runs (a screen's read at sign-out or at exit): the fallback
    // read fails with the client's shut-down error instead of using the destroyed client.
    KurikulumService doomed = serviceAs(server, kCoordinator);
    // This is the second client made here, so the process's instance still refers to the first and
    // survives the reset.
    std::unique_ptr<supabase::SupabaseClient> client = takeLastClient();
    // The call runs up to its first wait at once, so its request is already under way when the
    // client is destroyed on the next line. After that the service must not be called again.
    QCoro::Task<QList<UserModel>> call = doomed.getTeachers();
    client.reset();
    EXPECT_EQ(outcome(std::move(call)), "Aplikasi sedang ditutup; permintaan ke server dibatalkan.");
}

// ---- Records and checks without a backend -------------------------------------------------------

TEST(KurikulumRecords, TeacherAttendanceRowsReadBothShapesAndFailWithoutTheirKeys)
{
    // The row holds both shapes: an embedded users object and a flat teacher_name. It also has no
    // status at all.
    const QJsonObject embedded{{"id", "a1"},
                               {"teacher_id", "t1"},
                               {"date", "2025-03-04"},
                               {"users", QJsonObject{{"full_name", QJsonValue()}, {"role", "guru_mapel"}}},
                               {"teacher_name", "Flat"},
                               {"updated_by_name", "Piket"}};
    const TeacherAttendanceModel a = TeacherAttendanceModel::fromMap(embedded);
    // A missing status is read as empty text, whereas a status of the wrong type is an error, as
    // the last of the broken rows below shows.
    EXPECT_EQ(a.status, "");
    // A plain date becomes midnight at the start of that day.
    EXPECT_EQ(a.date, QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
    EXPECT_FALSE(a.teacherName.has_value()) << "the embedded object wins even with a null name";
    EXPECT_EQ(a.teacherRole, "guru_mapel");
    EXPECT_EQ(a.updatedByName, "Piket");

    // The shape without an embedded object: name and role come from columns of the row itself.
    const TeacherAttendanceModel flat = TeacherAttendanceModel::fromMap({{"id", "a2"},
                                                                         {"teacher_id", "t2"},
                                                                         {"date", "2025-03-04"},
                                                                         {"status", "sakit"},
                                                                         {"teacher_name", "Ani"},
                                                                         {"teacher_role", "piket"},
                                                                         {"created_at", "2025-03-04T07:00:00+07:00"}});
    EXPECT_EQ(flat.teacherName, "Ani");
    EXPECT_EQ(flat.teacherRole, "piket");
    EXPECT_TRUE(flat.createdAt && flat.createdAt->isValid());

    // Six rows, each with a single defect: no id, no teacher_id, no date, a date in another
    // notation, a created_at that is no time, and a numeric status. created_at may be absent, as
    // in the embedded row above, but if present it has to parse.
    for (const char* broken : {R"({"teacher_id":"t","date":"2025-03-04"})", R"({"id":"a","date":"2025-03-04"})",
                               R"({"id":"a","teacher_id":"t"})", R"({"id":"a","teacher_id":"t","date":"04/03/2025"})",
                               R"({"id":"a","teacher_id":"t","date":"2025-03-04","created_at":"kemarin"})",
                               R"({"id":"a","teacher_id":"t","date":"2025-03-04","status":1})"})
        EXPECT_THROW(TeacherAttendanceModel::fromMap(QJsonDocument::fromJson(broken).object()), RowFormatException)
            << broken;

    // The two functions are each other's inverse: one joins class names behind "Kelas: ", the
    // other splits them again. Reading is tolerant about spaces and empty pieces but strict about
    // the prefix, capital letter included, so that an ordinary note is not taken for a list of
    // classes.
    EXPECT_EQ(TeacherAttendanceModel::missedClassesNotes({"7A", "8B"}), "Kelas: 7A, 8B");
    EXPECT_EQ(TeacherAttendanceModel::missedClasses(QStringLiteral("Kelas: 7A, , 8B ")), QStringList({"7A", "8B"}));
    EXPECT_TRUE(TeacherAttendanceModel::missedClasses(QStringLiteral("Tidak lengkap")).isEmpty());
    EXPECT_TRUE(TeacherAttendanceModel::missedClasses(QStringLiteral("kelas: 7A")).isEmpty());
    EXPECT_TRUE(TeacherAttendanceModel::missedClasses(std::nullopt).isEmpty());
}

TEST(KurikulumRecords, PeriodTimesNeedValidHoursAndMinutesAndAStartBeforeTheEnd)
{
    struct Case {
        const char* start;
        const char* end;
        // No value means that the times are acceptable.
        std::optional<QString> error;
    };
    // Seconds may be given or left out, and the two forms may be mixed. The last case depends on
    // that: as text "07:45:00" is greater than "07:45", but as times they are equal, so a
    // comparison of strings would wrongly accept it. The latest time allowed is 23:59:59, and an
    // empty start fails the format check like any other bad text.
    const QList<Case> cases = {
        {"07:00", "07:45", std::nullopt},
        {"00:00:00", "23:59:59", std::nullopt},
        {"23:00", "24:00", KurikulumService::kEndTimeInvalid},
        {"12:60", "13:00", KurikulumService::kStartTimeInvalid},
        {"7:00", "07:45", KurikulumService::kStartTimeInvalid},
        {"", "07:45", KurikulumService::kStartTimeInvalid},
        {"07:00", "07:45:60", KurikulumService::kEndTimeInvalid},
        {"07:45", "07:00", KurikulumService::kEndNotAfterStart},
        {"07:45", "07:45:00", KurikulumService::kEndNotAfterStart},
    };
    // periodTimeError() is called without a service object, so these cases need neither a server
    // nor a sign-in.
    for (const Case& c : cases)
        EXPECT_EQ(KurikulumService::periodTimeError(QString::fromLatin1(c.start), QString::fromLatin1(c.end)), c.error)
            << c.start << " " << c.end;
}

} // namespace
