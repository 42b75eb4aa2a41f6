// The prayer attendance sheet against the demo school: the precedence of suspensions, leave
// permissions and the standing "mm" flag on chosen dates, unsaved marks that survive a reload,
// the flag written before the row changes (and a refused write leaving the row), "Absensi Semua"
// leaving flagged girls alone, saving and resetting, failed lock queries keeping the sheet
// read-only until they are in, and another prayer's rows never kept under the sheet asked for.
#include "providers/prayer_attendance_provider.h"
#include "services/musrif_service.h"

#include "app_support/app_client.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

class PrayerSheetTest : public localbase::testing::LocalbaseTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    void TearDown() override
    {
        m_instance.reset();
        m_clients.clear();
        LocalbaseTest::TearDown();
    }
    supabase::SupabaseClient& clientAs(const QString& email)
    {
        supabase::SupabaseClientOptions o;
        o.sessionStore = &m_sessionStore;
        o.persistSession = false;
        auto client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), o);
        ts::waitFor(client->auth().ready());
        QString login = email;
        QString password = QString::fromLatin1(ts::kDemoPassword);
        ts::waitFor(client->auth().signInWithPassword(std::move(login), std::move(password)));
        if (!m_instance)
            m_instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        m_clients.push_back(std::move(client));
        return *m_clients.back();
    }
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    void exec(const QString& query) { localbase().db().exec(query); }
    QList<StudentModel> roomStudents(supabase::SupabaseClient& client, const QString& code)
    {
        MusrifService service(client);
        return ts::waitFor(
            service.getRoomStudents(sql(QStringLiteral("SELECT id FROM rooms WHERE code = '%1'").arg(code))));
    }
    // Clears what the seed put on these students, so that each case states its own.
    void clearLocks(const QList<StudentModel>& students)
    {
        for (const StudentModel& s : students) {
            exec(QStringLiteral("DELETE FROM bk_skorsing WHERE student_id = '%1'").arg(s.id));
            exec(QStringLiteral("DELETE FROM permission_requests WHERE student_id = '%1'").arg(s.id));
            exec(QStringLiteral("UPDATE students SET mm_active = false WHERE id = '%1'").arg(s.id));
        }
    }

private:
    platform::MemoryCredentialStore m_sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> m_instance;
};

QDateTime march(int day) { return QDateTime(QDate(2026, 3, day), QTime(12, 0)); }

TEST_F(PrayerSheetTest, SuspensionsPermissionsAndTheFlagGiveEachDateItsStatusAndLock)
{
    supabase::SupabaseClient& client = clientAs(QStringLiteral("musrif@demo.wiramani.id"));
    QList<StudentModel> sheet = roomStudents(client, "PA-01").mid(0, 4);
    sheet << roomStudents(client, "PI-01").first();
    ASSERT_EQ(sheet.size(), 5);
    clearLocks(sheet);
    const QString a = sheet[0].id, b = sheet[1].id, d = sheet[2].id, e = sheet[3].id, girl = sheet[4].id;
    const auto suspend = [&](const QString& id, const char* first, const char* last) {
        exec(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status) "
                            "SELECT id, class_id, '%2', '%3', 'aktif' FROM students WHERE id = '%1'")
                 .arg(id, QLatin1String(first), QLatin1String(last)));
    };
    const auto leave = [&](const QString& id, const char* reason, const char* depart, const char* expected,
                           const char* actual) {
        exec(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, "
                            "expected_return_time, actual_return_time, status) VALUES ('%1', '%2', '%3+07', '%4+07', "
                            "%5, '%6')")
                 .arg(id, QLatin1String(reason), QLatin1String(depart), QLatin1String(expected),
                      actual ? QStringLiteral("'%1+07'").arg(QLatin1String(actual)) : QStringLiteral("NULL"),
                      actual ? QStringLiteral("tepat_waktu") : QStringLiteral("menunggu")));
    };
    suspend(a, "2026-03-10", "2026-03-12");
    leave(b, "sakit", "2026-03-10 18:00", "2026-03-12 07:00", nullptr);
    leave(d, "pangkas", "2026-03-10 08:00", "2026-03-10 10:00", "2026-03-10 09:30"); // back already
    suspend(e, "2026-03-01", "2026-03-02");
    leave(e, "keperluan", "2026-03-11 08:00", "2026-03-14 08:00", nullptr);
    suspend(girl, "2026-03-10", "2026-03-12");
    exec(QStringLiteral("UPDATE students SET mm_active = true WHERE id = '%1'").arg(girl));

    // Per date: "status/lock reason" of a, b, d, e and the girl ("-" for no lock).
    const struct {
        int day;
        QStringList rows;
    } cases[] = {
        {9, {"/-", "/-", "/-", "/-", "mm/-"}},
        {10, {"skor/BO", "pulang_sakit/Izin", "/-", "/-", "mm/BO"}},
        {12, {"skor/BO", "pulang_sakit/Izin", "/-", "pulang_izin/BO", "mm/BO"}},
        {13, {"/-", "absen/Izin", "/-", "pulang_izin/BO", "mm/-"}},
    };
    PrayerAttendanceProvider provider(client);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        ts::waitFor(provider.loadPrayerAttendance(sheet, march(c.day), QStringLiteral("Subuh")));
        ASSERT_TRUE(provider.locksLoaded());
        QStringList rows;
        for (const StudentModel& s : sheet)
            rows << provider.getStatusForStudent(s.id) + "/" + provider.lockReasonFor(s.id).value_or("-");
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(provider.isMm(girl));
        // A locked row takes no edit.
        ts::waitFor(provider.setStatus(b, QStringLiteral("hadir")));
        EXPECT_EQ(provider.getStatusForStudent(b),
                  c.rows[1].section('/', 0, 0).isEmpty() ? QStringLiteral("hadir") : c.rows[1].section('/', 0, 0));
    }
    // A reset leaves the automatic rows (the suspension, the leave, the flag) as unsaved marks.
    ts::waitFor(provider.loadPrayerAttendance(sheet, march(10), QStringLiteral("Subuh")));
    ts::waitFor(provider.resetAttendance());
    EXPECT_EQ(provider.filledCount(), 3); // skor, pulang_sakit, mm
    EXPECT_FALSE(provider.hasSavedRecords());
}

TEST_F(PrayerSheetTest, UnsavedMarksSurviveAReloadAndTheFlagIsWrittenBeforeTheRowChanges)
{
    supabase::SupabaseClient& client = clientAs(QStringLiteral("musrifah@demo.wiramani.id"));
    QList<StudentModel> sheet = roomStudents(client, "PI-02").mid(0, 3);
    ASSERT_EQ(sheet.size(), 3);
    clearLocks(sheet);
    const QString flagged = sheet[0].id, other = sheet[1].id, third = sheet[2].id;
    exec(QStringLiteral("UPDATE students SET mm_active = true WHERE id = '%1'").arg(flagged));
    const QDateTime today = QDateTime::currentDateTime();
    const QString type = QStringLiteral("Sholawat");
    PrayerAttendanceProvider provider(client);
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, type));
    EXPECT_EQ(ts::waitFor(provider.saveAll()), 1) << "only the flagged girl's row is filled";
    exec(QStringLiteral("DELETE FROM prayer_attendance WHERE prayer_type = 'Sholawat'"));

    provider.markAllHadir();
    EXPECT_EQ(provider.getStatusForStudent(flagged), "mm");
    EXPECT_EQ(provider.getStatusForStudent(other), "hadir");
    EXPECT_EQ(sql(QStringLiteral("SELECT mm_active FROM students WHERE id = '%1'").arg(flagged)), "t");
    ts::waitFor(provider.setStatus(third, QStringLiteral("sakit")));

    // Another client's write reloads the sheet: the unsaved marks stay; another type drops them.
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, type));
    EXPECT_EQ(provider.getStatusForStudent(third), "sakit");
    EXPECT_EQ(provider.getStatusForStudent(other), "hadir");
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, QStringLiteral("Tahajud")));
    EXPECT_EQ(provider.getStatusForStudent(third), "");
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, type));

    // Taking the girl off "mm" clears her flag first.
    ts::waitFor(provider.setStatus(flagged, QStringLiteral("hadir")));
    EXPECT_EQ(sql(QStringLiteral("SELECT mm_active FROM students WHERE id = '%1'").arg(flagged)), "f");
    EXPECT_FALSE(provider.isMm(flagged));
    EXPECT_EQ(provider.getStatusForStudent(flagged), "hadir");

    // A flag write the backend refuses (a boy of another supervisor on this sheet) leaves the row.
    QList<StudentModel> mixed = sheet;
    MusrifService service(client);
    const QList<StudentModel> boys =
        ts::waitFor(service.getRoomStudents(sql("SELECT id FROM rooms WHERE code = 'PA-01'")));
    mixed << boys.first();
    clearLocks({boys.first()});
    ts::waitFor(provider.loadPrayerAttendance(mixed, today, type));
    try {
        ts::waitFor(provider.setStatus(boys.first().id, QStringLiteral("mm")));
        ADD_FAILURE() << "the refused flag write passed";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Exception: Gagal update status MM: ")) << e.what();
    }
    EXPECT_EQ(provider.getStatusForStudent(boys.first().id), "");
    EXPECT_FALSE(provider.isMm(boys.first().id));

    // Saving sends the filled rows (the marks made before the switch to "Isya" went with it); the
    // refused boy's row makes the whole save fail, named once.
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, type));
    ts::waitFor(provider.setStatus(third, QStringLiteral("izin")));
    EXPECT_EQ(ts::waitFor(provider.saveAll()), 2);
    EXPECT_EQ(
        sql("SELECT string_agg(status, ',' ORDER BY status) FROM prayer_attendance WHERE prayer_type = 'Sholawat'"),
        "hadir,izin");
    ts::waitFor(provider.loadPrayerAttendance(mixed, today, type));
    ts::waitFor(provider.setStatus(boys.first().id, QStringLiteral("hadir")));
    try {
        ts::waitFor(provider.saveAll());
        ADD_FAILURE() << "the refused save passed";
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.startsWith("Exception: Gagal menyimpan: ") && !text.contains("Gagal menyimpan data: "))
            << e.what();
        EXPECT_EQ(text.count("Gagal menyimpan: "), 1);
    }
}

TEST_F(PrayerSheetTest, FailedLockQueriesKeepTheSheetReadOnlyUntilTheyAreIn)
{
    supabase::SupabaseClient& client = clientAs(QStringLiteral("musrif@demo.wiramani.id"));
    const QList<StudentModel> sheet = roomStudents(client, "PA-02").mid(0, 2);
    clearLocks(sheet);
    exec("ALTER TABLE public.bk_skorsing RENAME TO bk_skorsing_hidden");
    PrayerAttendanceProvider provider(client);
    ts::waitFor(provider.loadPrayerAttendance(sheet, QDateTime::currentDateTime(), QStringLiteral("Witir")));
    EXPECT_FALSE(provider.locksLoaded());
    EXPECT_FALSE(provider.lockError().isEmpty());
    EXPECT_TRUE(provider.isReadOnly());
    ts::waitFor(provider.setStatus(sheet[0].id, QStringLiteral("hadir")));
    EXPECT_EQ(provider.getStatusForStudent(sheet[0].id), "");
    EXPECT_ANY_THROW(ts::waitFor(provider.saveAll()));

    exec("ALTER TABLE public.bk_skorsing_hidden RENAME TO bk_skorsing");
    localbase().reloadSchema();
    ts::waitFor(provider.retryLocks());
    EXPECT_TRUE(provider.locksLoaded());
    EXPECT_FALSE(provider.isReadOnly());
    ts::waitFor(provider.setStatus(sheet[0].id, QStringLiteral("hadir")));
    EXPECT_EQ(ts::waitFor(provider.saveAll()), 1);
}

// Another prayer asked for drops the last one's rows at once, so that neither a save during its
// load nor a failed read of it can put them under the new prayer; the same prayer read again keeps
// its rows when that read fails.
TEST_F(PrayerSheetTest, AnotherPrayersRowsNeverStandUnderTheSheetAskedFor)
{
    supabase::SupabaseClient& client = clientAs(QStringLiteral("musrif@demo.wiramani.id"));
    const QList<StudentModel> sheet = roomStudents(client, "PA-02").mid(0, 2);
    clearLocks(sheet);
    const QDateTime today = QDateTime::currentDateTime();
    PrayerAttendanceProvider provider(client);
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, QStringLiteral("Witir")));
    ts::waitFor(provider.setStatus(sheet[0].id, QStringLiteral("sakit")));
    EXPECT_EQ(ts::waitFor(provider.saveAll()), 1);
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, QStringLiteral("Witir")));
    ASSERT_TRUE(provider.hasSavedRecords());
    const auto stored = [&] {
        return sql(QStringLiteral("SELECT string_agg(prayer_type || '=' || status, ',' ORDER BY prayer_type) FROM "
                                  "prayer_attendance WHERE student_id = '%1'")
                       .arg(sheet[0].id));
    };
    const QString before = stored();

    // Asked for, Rawatib holds none of Witir's rows, also before its own arrive.
    QCoro::Task<> loading = provider.loadPrayerAttendance(sheet, today, QStringLiteral("Rawatib"));
    EXPECT_TRUE(provider.records().isEmpty());
    EXPECT_FALSE(provider.rowsLoaded());
    EXPECT_ANY_THROW(ts::waitFor(provider.saveAll())) << "a save while Rawatib is read";
    ts::waitFor(std::move(loading));
    EXPECT_TRUE(provider.rowsLoaded());

    // Witir's read refused after Rawatib: no rows, the reason, read-only, and nothing saved.
    exec("REVOKE SELECT ON public.prayer_attendance FROM authenticated");
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, QStringLiteral("Witir")));
    EXPECT_FALSE(provider.rowsLoaded());
    EXPECT_TRUE(provider.records().isEmpty());
    EXPECT_FALSE(provider.loadError().isEmpty());
    EXPECT_TRUE(provider.isReadOnly());
    ts::waitFor(provider.setStatus(sheet[1].id, QStringLiteral("hadir")));
    EXPECT_EQ(provider.getStatusForStudent(sheet[1].id), "");
    EXPECT_ANY_THROW(ts::waitFor(provider.saveAll()));
    EXPECT_EQ(stored(), before);

    // Read again once allowed; a later failed read of the same sheet keeps its rows.
    exec("GRANT SELECT ON public.prayer_attendance TO authenticated");
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, QStringLiteral("Witir")));
    ASSERT_TRUE(provider.rowsLoaded());
    EXPECT_TRUE(provider.loadError().isEmpty());
    EXPECT_EQ(provider.getStatusForStudent(sheet[0].id), "sakit");
    exec("REVOKE SELECT ON public.prayer_attendance FROM authenticated");
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, QStringLiteral("Witir")));
    EXPECT_TRUE(provider.rowsLoaded());
    EXPECT_FALSE(provider.loadError().isEmpty());
    EXPECT_EQ(provider.getStatusForStudent(sheet[0].id), "sakit");
}

// A tap that comes while the sheet reloads (another supervisor's save, the refresh) waits for the
// reloaded rows and is applied to them; only a row the reload finds locked refuses it, and a
// move to another day drops it with the sheet it was made on.
TEST_F(PrayerSheetTest, ATapDuringAReloadIsAppliedToTheReloadedRows)
{
    supabase::SupabaseClient& client = clientAs(QStringLiteral("musrif@demo.wiramani.id"));
    const QList<StudentModel> sheet = roomStudents(client, "PA-02").mid(0, 3);
    ASSERT_EQ(sheet.size(), 3);
    clearLocks(sheet);
    const QString free = sheet[0].id, suspended = sheet[1].id, third = sheet[2].id;
    const QDateTime today = QDateTime::currentDateTime();
    const QString type = QStringLiteral("Dhuha");
    PrayerAttendanceProvider provider(client);
    ts::waitFor(provider.loadPrayerAttendance(sheet, today, type));
    ASSERT_FALSE(provider.isLocked(suspended));
    exec(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status) "
                        "SELECT id, class_id, current_date, current_date, 'aktif' FROM students WHERE id = '%1'")
             .arg(suspended));

    QCoro::Task<> reload = provider.loadPrayerAttendance(sheet, today, type);
    ASSERT_TRUE(provider.isLoading());
    QCoro::Task<> tapFree = provider.setStatus(free, QStringLiteral("izin"));
    QCoro::Task<> tapSuspended = provider.setStatus(suspended, QStringLiteral("hadir"));
    ts::waitFor(std::move(reload));
    ts::waitFor(std::move(tapFree));
    ts::waitFor(std::move(tapSuspended));
    EXPECT_EQ(provider.getStatusForStudent(free), "izin") << "kept through the reload";
    EXPECT_EQ(provider.getStatusForStudent(suspended), "skor") << "the reload found the row locked";
    EXPECT_EQ(provider.unsavedMarks().value(free), "izin");
    EXPECT_FALSE(provider.unsavedMarks().contains(suspended));

    QCoro::Task<> again = provider.loadPrayerAttendance(sheet, today, type);
    QCoro::Task<> tapThird = provider.setStatus(third, QStringLiteral("sakit"));
    provider.setDate(today.addDays(-1));
    ts::waitFor(std::move(again));
    ts::waitFor(std::move(tapThird));
    EXPECT_EQ(provider.getStatusForStudent(third), "") << "made on today's sheet, not on yesterday's";
    EXPECT_TRUE(provider.unsavedMarks().isEmpty());
}

} // namespace
