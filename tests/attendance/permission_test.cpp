// Leave permissions through the homeroom service and the permission state against a local
// backend: recording one with its attendance days, the refusal of a second open one, returns on
// time and late, edits, deletion, the open-permission check, and the change channel.
#include "attendance_fixture.h"

#include "helpers/app_exception.h"
#include "models/permission_request_model.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "providers/permission_provider.h"
#include "services/wali_kelas_service.h"
#include "supabase/realtime_channel.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <optional>

using namespace attendance_tests;

namespace {

// A fixed offset of 25,200 seconds east of UTC, so times built with it mean the same instant
// whatever zone the test machine runs in.
const QTimeZone kWib(7 * 3600);

// Takes a day of March 2026 and a time at UTC+7: wib(7, 13) is 7 March 13:00 there, which is 06:00
// UTC. Tests name days by number alone, and the clock overrides below use the same month.
QDateTime wib(int d, int h, int m = 0, int s = 0) { return QDateTime(QDate(2026, 3, d), QTime(h, m, s), kWib); }

// Every test starts with four students and a provider working as the homeroom teacher: ani and
// budi are in klass, zaki is in another class, and loner has no class. The two outsiders exist to
// show where class boundaries and the fallback class matter.
class PermissionTest : public SchoolTest {
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        ani = student(QStringLiteral("Ani Rahma"), klass, QStringLiteral("1001"));
        budi = student(QStringLiteral("Budi Santoso"), klass, QStringLiteral("1002"));
        zaki = student(QStringLiteral("Zaki Other"), otherClass, QStringLiteral("2001"));
        // The empty class is deliberate: it lets a test see which class an attendance row gets
        // when the student has none.
        loner = student(QStringLiteral("Lina Tanpa Kelas"), QString(), QStringLiteral("3001"));
        provider = std::make_unique<PermissionProvider>(as(kHomeroom));
    }
    void TearDown() override
    {
        // The provider goes before the base class tears down, the reverse of the order in SetUp,
        // so it does not outlive what it was built on.
        provider.reset();
        SchoolTest::TearDown();
    }

    // Builds a model in memory only. Its id stays unset, so a test that needs the id must read it
    // from the provider's list after createPermission.
    PermissionRequestModel trip(const QString& studentId, const QString& reason, const QDateTime& departure,
                                const QDateTime& expected)
    {
        PermissionRequestModel p;
        p.studentId = studentId;
        p.reason = reason;
        p.description = QStringLiteral("Pulang ke rumah");
        // Converting to local time changes how the time is expressed, not the instant, so
        // comparisons with stored values still hold in any machine zone.
        p.departureTime = departure.toLocalTime();
        p.expectedReturnTime = expected.toLocalTime();
        p.createdBy = homeroom;
        p.companionType = QStringLiteral("orang_tua");
        p.companionDetail = QStringLiteral("ayah");
        p.companionName = QStringLiteral("Bapak Ahmad");
        return p;
    }
    // Flattens a student's attendance into one string ordered by date, each day as
    // day=status:is_manual:class, so a single comparison catches missing, extra and wrong days
    // alike. A student without rows compares equal to an empty string.
    QString days(const QString& studentId)
    {
        // Without the coalesce a null class_id would turn that day's whole text into null, and
        // string_agg skips nulls, so the day would silently disappear from the result.
        return scalar(QStringLiteral("SELECT string_agg(to_char(date, 'DD') || '=' || status || ':' || is_manual || ':'"
                                     " || coalesce(class_id::text, '-'), ' ' ORDER BY date) FROM attendance"
                                     " WHERE student_id = '%1'")
                          .arg(studentId));
    }
    // The columns argument is pasted in as an SQL expression, so callers can join several columns
    // or ask for count(*). One null operand of || makes the whole result null, which is why
    // callers wrap nullable columns in coalesce.
    QString permissionRow(const QString& id, const QString& columns)
    {
        return scalar(QStringLiteral("SELECT %1 FROM permission_requests WHERE id = '%2'").arg(columns, id));
    }

    QString ani, budi, zaki, loner;
    std::unique_ptr<PermissionProvider> provider;
};

} // namespace

TEST_F(PermissionTest, RecordedPermissionWritesEveryTripDayToTodayAndASecondOpenOneIsRefused)
{
    // Today is held at 10 March 09:00 until the end of the test. The day lists expected below
    // depend on it, because attendance is written up to today and not beyond.
    platform::ScopedOverride<platform::ManualClock> clock(wib(10, 9).toLocalTime());
    testing_support::waitFor(provider->loadPermissions(klass));
    ASSERT_FALSE(provider->error());
    WaliKelasService& service = provider->service();
    EXPECT_FALSE(testing_support::waitFor(service.hasActivePermission(ani)));

    // A trip from the 7th to the 8th that is still open on the 10th, two days past its expected
    // return.
    const PermissionRequestModel away = trip(ani, QStringLiteral("pangkas"), wib(7, 13), wib(8, 17));
    ASSERT_TRUE(testing_support::waitFor(provider->createPermission(away)));
    ASSERT_EQ(provider->permissions().size(), 1);
    const PermissionRequestModel& listed = provider->permissions().first();
    EXPECT_FALSE(listed.id.isEmpty());
    EXPECT_EQ(listed.studentName, QStringLiteral("Ani Rahma"));
    // The departure of 13:00 at UTC+7 must be stored as 06:00 UTC; a lost or doubled zone
    // conversion would show here as a shifted hour.
    EXPECT_EQ(permissionRow(listed.id, "status || ',' || created_by || ',' || (departure_time AT TIME ZONE 'UTC')"),
              QStringLiteral("menunggu,%1,2026-03-07 06:00:00").arg(homeroom));
    EXPECT_TRUE(testing_support::waitFor(service.hasActivePermission(ani)));

    // This model never received the stored id, so the sync has to work from its student, reason
    // and times.
    testing_support::waitFor(service.syncAttendanceForPermission(away, klass));
    // The 7th and 8th lie within the trip and take the status that goes with its reason. The 9th
    // and 10th come after the expected return with the student still away, so they count as
    // absent.
    EXPECT_EQ(
        days(ani),
        QStringLiteral("07=pulang_izin:true:%1 08=pulang_izin:true:%1 09=absen:true:%1 10=absen:true:%1").arg(klass));

    // The same student cannot be away twice; the refusal speaks of the open permission. The error
    // is taken when it is announced: the reload that the first permission's change notice starts
    // may end after it and clear it.
    std::optional<QString> refusal;
    // Declared after refusal, so it is destroyed before it; the listener writes to refusal by
    // reference.
    QObject context;
    provider->addListener(&context, [&] {
        if (provider->error())
            refusal = provider->error();
    });
    // The new trip, on the 10th from 08:00 to 12:00, does not overlap the first one, which was due
    // back on the 8th. The refusal therefore rests on the first still being open, not on clashing
    // times.
    EXPECT_FALSE(testing_support::waitFor(provider->createPermission(trip(ani, "sakit", wib(10, 8), wib(10, 12)))));
    EXPECT_EQ(refusal, QStringLiteral("Siswa ini masih memiliki izin aktif yang belum kembali"));
    EXPECT_EQ(provider->permissions().size(), 1);

    // Sick today only: one day; a student without a class is written under the teacher's class;
    // a departure tomorrow writes nothing.
    const PermissionRequestModel sick = trip(loner, QStringLiteral("sakit"), wib(10, 7), wib(10, 23, 59));
    testing_support::waitFor(service.syncAttendanceForPermission(sick, klass));
    EXPECT_EQ(days(loner), QStringLiteral("10=pulang_sakit:true:%1").arg(klass));
    // Departure is on the 11th while today is the 10th, so there is no day to write yet.
    testing_support::waitFor(service.syncAttendanceForPermission(trip(budi, "sakit", wib(11, 7), wib(12, 7)), klass));
    EXPECT_EQ(days(budi), QString());

    // Another class's permission is not the class's; a refused one is not open.
    sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time,"
                       " status) VALUES ('%1', 'sakit', now(), now(), 'menunggu'), ('%2', 'sakit', now(), now(),"
                       " 'ditolak')")
            .arg(zaki, budi));
    const QList<PermissionRequestModel> open = testing_support::waitFor(service.getActivePermissionsByClass(klass));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().studentId, ani);
    const auto summary = testing_support::waitFor(service.getPermissionSummary(klass));
    // The total counts ani's open permission and budi's refused one; zaki's belongs to the other
    // class. Only ani's is still waiting, hence 2 and 1.
    EXPECT_EQ(summary.value("total"), 2);
    EXPECT_EQ(summary.value("menunggu"), 1);
}

// Lateness counts in whole minutes: 59 seconds give 0 and are on time, 60 seconds give 1 and are
// late. The second half shows which expected return the count starts from.
TEST_F(PermissionTest, ReturnVerdictIsAgainstTheStoredExpectedReturnAtTheOneMinuteBoundary)
{
    testing_support::waitFor(provider->loadPermissions(klass));
    ASSERT_TRUE(testing_support::waitFor(provider->createPermission(trip(ani, "keperluan", wib(10, 8), wib(10, 10)))));
    ASSERT_TRUE(testing_support::waitFor(provider->createPermission(trip(budi, "sakit", wib(10, 8), wib(10, 10)))));
    // The newest entry stands first in the list, so ani's, created before budi's, is the last.
    const QString aniTrip = provider->permissions().last().id;
    const QString budiTrip = provider->permissions().first().id;

    struct Case {
        const char* label;
        QString id;
        QDateTime actual;
        const char* status;
        int lateMinutes;
    } cases[] = {
        {"59 seconds after the expected return", aniTrip, wib(10, 10, 0, 59), "tepat_waktu", 0},
        {"60 seconds after", budiTrip, wib(10, 10, 1, 0), "terlambat", 1},
    };
    for (const Case& c : cases) {
        const std::optional<PermissionReturn> back =
            testing_support::waitFor(provider->recordReturn(c.id, c.actual, QString()));
        ASSERT_TRUE(back && back->recorded) << c.label;
        EXPECT_EQ(back->status, QLatin1String(c.status)) << c.label;
        // An empty note is expected to be stored as null, which the coalesce shows as a dash.
        EXPECT_EQ(permissionRow(c.id, "status || ',' || late_minutes || ',' || coalesce(late_notes, '-')"),
                  QStringLiteral("%1,%2,-").arg(QLatin1String(c.status)).arg(c.lateMinutes))
            << c.label;
        for (const PermissionRequestModel& p : provider->permissions()) {
            if (p.id == c.id)
                EXPECT_EQ(p.status, QLatin1String(c.status)) << c.label << ": the entry is re-read";
        }
    }
    // A recorded return closes the permission, and this is also what lets the next one for ani be
    // created.
    EXPECT_FALSE(testing_support::waitFor(provider->service().hasActivePermission(ani)));

    // The expected return was moved on another computer after this one loaded: the verdict goes by
    // the stored one, and the stored status, late minutes and expected return agree.
    PermissionRequestModel edited = trip(ani, "pangkas", wib(11, 8), wib(11, 10));
    ASSERT_TRUE(testing_support::waitFor(provider->createPermission(edited)));
    const QString third = provider->permissions().first().id;
    // Written straight to the database, past the provider. Measured from the 10:00 it was created
    // with, a return at 11:30 would be 90 minutes late; from the stored 11:00 it is 30.
    sql(QStringLiteral("UPDATE permission_requests SET expected_return_time = '2026-03-11 11:00+07' WHERE id = '%1'")
            .arg(third));
    const std::optional<PermissionReturn> late =
        testing_support::waitFor(provider->recordReturn(third, wib(11, 11, 30), QStringLiteral("Macet")));
    ASSERT_TRUE(late && late->recorded);
    EXPECT_EQ(late->lateMinutes, 30);
    EXPECT_EQ(permissionRow(third, "status || ',' || late_minutes || ',' || late_notes || ','"
                                   " || to_char(expected_return_time AT TIME ZONE 'Asia/Jakarta', 'HH24:MI')"),
              QStringLiteral("terlambat,30,Macet,11:00"));
    // The actual return comes first and the expected one second: 09:00 against 10:00.
    EXPECT_EQ(PermissionRequestModel::verdictFor(wib(11, 9), wib(11, 10)).status, QStringLiteral("tepat_waktu"))
        << "an early return is on time";
}

TEST_F(PermissionTest, EditRewritesTheTripDeleteKeepsItsAttendanceDays)
{
    // Today is 12 March, one day after the trip, so the first sync yields a trip day and an absent
    // day.
    platform::ScopedOverride<platform::ManualClock> clock(wib(12, 9).toLocalTime());
    testing_support::waitFor(provider->loadPermissions(klass));
    PermissionRequestModel p = trip(ani, "pangkas", wib(11, 8), wib(11, 12));
    ASSERT_TRUE(testing_support::waitFor(provider->createPermission(p)));
    // The later update, delete and row checks address the stored permission by this id, which the
    // local model lacks until now.
    p.id = provider->permissions().first().id;
    testing_support::waitFor(provider->service().syncAttendanceForPermission(p, klass));
    EXPECT_EQ(days(ani), QStringLiteral("11=pulang_izin:true:%1 12=absen:true:%1").arg(klass));

    // Edited to an illness with a later return: the trip's days are written again.
    p.reason = QStringLiteral("sakit");
    // The new return is on the 13th, but today is still the 12th: the 12th changes from absent to
    // sick leave and no row appears for the 13th.
    p.expectedReturnTime = wib(13, 12).toLocalTime();
    p.companionType = QStringLiteral("sendiri");
    ASSERT_TRUE(testing_support::waitFor(provider->updatePermission(p.id, p.tripValues())));
    EXPECT_EQ(provider->permissions().first().reason, QStringLiteral("sakit"));
    // The model still carries the companion's name and detail from trip(), yet with the companion
    // type now sendiri both columns must end up null.
    EXPECT_EQ(permissionRow(p.id, "coalesce(companion_name, '-') || ',' || coalesce(companion_detail, '-')"),
              QStringLiteral("-,-"));
    testing_support::waitFor(provider->service().syncAttendanceForPermission(p, klass));
    EXPECT_EQ(days(ani), QStringLiteral("11=pulang_sakit:true:%1 12=pulang_sakit:true:%1").arg(klass));

    ASSERT_TRUE(testing_support::waitFor(provider->deletePermission(p.id)));
    EXPECT_TRUE(provider->permissions().isEmpty());
    EXPECT_EQ(permissionRow(p.id, "count(*)"), QStringLiteral("0"));
    EXPECT_EQ(days(ani), QStringLiteral("11=pulang_sakit:true:%1 12=pulang_sakit:true:%1").arg(klass))
        << "the attendance days stay";

    // Another class's homeroom teacher may not change it.
    ASSERT_TRUE(testing_support::waitFor(provider->createPermission(trip(ani, "pangkas", wib(12, 8), wib(12, 9)))));
    const QString kept = provider->permissions().first().id;
    PermissionProvider other(as(kOtherHomeroom));
    // The result is ignored on purpose; the row still being in the database is the evidence.
    testing_support::waitFor(other.deletePermission(kept));
    EXPECT_EQ(permissionRow(kept, "count(*)"), QStringLiteral("1"));
}

// A failed check must throw, since a plain false would read as "no open permission" and hide the
// failure.
TEST_F(PermissionTest, AFailingOpenPermissionCheckIsAnErrorNotANo)
{
    // Declared before the client because the options hold a pointer to it; locals are destroyed in
    // reverse order, so the store outlives the client.
    platform::MemoryCredentialStore store;
    supabase::SupabaseClientOptions options;
    options.sessionStore = &store;
    supabase::SupabaseClient unreachable(QStringLiteral("http://127.0.0.1:9"), localbase().anonKey(), options);
    WaliKelasService service(unreachable);
    try {
        testing_support::waitFor(service.hasActivePermission(ani));
        // Reached only if the call returns normally, so either answer, yes or no, fails the test.
        ADD_FAILURE() << "answered although the backend cannot be reached";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Gagal memeriksa izin aktif: "))) << e.what();
    }
}

TEST_F(PermissionTest, ChangesOfTheClassReloadSilentlyOthersAreIgnoredAndDisposeClosesTheChannel)
{
    testing_support::waitFor(provider->loadPermissions(klass));
    ASSERT_TRUE(provider->hasChannel());
    int notices = 0;
    QObject context;
    // Added after the first load has finished, so that load's notices are not counted.
    provider->addListener(&context, [&] { ++notices; });
    // Rows inserted before the channel has joined might not be heard, so the inserts wait for it,
    // for up to ten seconds.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return provider->channel() && provider->channel()->state() == supabase::ChannelState::Joined; }, 10000));

    // Another class's permission, then one of this class: the channel hears them in that order,
    // so once the second is shown, the first would have set a reload going already.
    const int loads = provider->loadsBegun();
    sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)"
                       " VALUES ('%1', 'sakit', now(), now() + interval '1 hour')")
            .arg(zaki));
    sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)"
                       " VALUES ('%1', 'sakit', now(), now() + interval '1 hour')")
            .arg(budi));
    // Both conditions are needed: the list shows the new row, and no load is still running that
    // could change the counts checked next.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return provider->permissions().size() == 1 && provider->loadsRunning() == 0; }, 10000));
    EXPECT_EQ(provider->loadsBegun(), loads + 1) << "another class's permission is not announced";
    EXPECT_EQ(notices, 1) << "a silent reload tells its listeners once, when it ends";
    EXPECT_FALSE(provider->isLoading()) << "a silent reload";

    provider->dispose();
    EXPECT_FALSE(provider->hasChannel());
    // Deletes the very row the list shows. If the change were still heard, a reload would empty
    // the list, so a size of 1 proves the silence.
    sql(QStringLiteral("DELETE FROM permission_requests WHERE student_id = '%1'").arg(budi));
    testing_support::settle(1500); // nothing is heard after dispose
    EXPECT_EQ(provider->permissions().size(), 1) << "nothing is heard after dispose";
}

// Storing the update and refreshing the list succeed or fail separately: the return value tells of
// the first, the error message of the second.
TEST_F(PermissionTest, AStoredUpdateIsReportedAsStoredWhenOnlyTheReReadFails)
{
    testing_support::waitFor(provider->loadPermissions(klass));
    // The channel has to be joined before the insert, or the reload awaited further down might
    // never start.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return provider->channel() && provider->channel()->state() == supabase::ChannelState::Joined; }, 10000));
    // Taken before the creation so that the wait below can tell that a newer load has begun, not
    // merely that none is running.
    const int loads = provider->loadsBegun();
    ASSERT_TRUE(testing_support::waitFor(provider->createPermission(trip(ani, "pangkas", wib(10, 8), wib(10, 9)))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !provider->permissions().isEmpty(); }));
    const QString id = provider->permissions().first().id;
    // The reload the channel sets going for the insert ends before the right is taken away.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return provider->loadsBegun() > loads && provider->loadsRunning() == 0; }, 10000));
    // The re-read embeds the student; without the right to read students it fails, the update does not.
    sql(QStringLiteral("REVOKE SELECT ON students FROM authenticated"));
    QJsonObject values{{"description", "Potong rambut"}};
    // True although the list could not be refreshed; a false here would invite the user to save
    // again what is already stored.
    EXPECT_TRUE(testing_support::waitFor(provider->updatePermission(id, values)));
    EXPECT_EQ(permissionRow(id, "description"), QStringLiteral("Potong rambut"));
    // Checked with ASSERT because the next line dereferences the optional.
    ASSERT_TRUE(provider->error());
    EXPECT_TRUE(provider->error()->startsWith(QStringLiteral("Izin tersimpan, tetapi daftar belum diperbarui: ")))
        << provider->error()->toStdString();
}
